// The motion mixer: time warps, mapping motions onto bones by name, and posing a character.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/mixer/motion_mixer.h"
#include "3d/animation/motion/key_frames.h"

namespace ruvi {
namespace {

// Follows motions from a time value to the poses of a character's bones. A mixer needs its motion
// array and its character first; mapping then ties tracks to bones by name through one reader for
// each bone, and ApplyMotion samples the tracks into the first or second pose, or into a goal.
// Readers bend time by scale, offset, looping and ping-pong before a track is sampled. The last
// tests cover the layers above: constructs that nest other constructs, and skeleton mixers that
// exchange poses as matrices.
TEST(MotionReaders, WarpTimeScalesOffsetsLoopsAndPingPongs) {
  struct Case {
    float scale, offset;
    bool loop, pingPong;
    float start, length, t, expected;
  };
  const Case cases[] = {
      {1, 0, false, false, 0, 1, 5.5f, 5.5f},
      {2, 1, true, false, 0, 4, 3, 3},  // 7 wraps to 3 (one cycle)
      {2, 1, false, true, 0, 4, 3, 1},  // the odd cycle plays backwards: 4 - 3
      {1, 0, true, false, 0, 1, -0.5f, 0.5f},
      {1, 0, false, true, 0, 1, -0.5f, 0.5f},    // before the start: backwards, 1 - 0.5
      {1, 0, false, true, 0, 1, -0.25f, 0.25f},  // every cycle before it too, odd (n = -1) and even (n = -2)
      {1, 0, false, true, 0, 1, -1.25f, 0.25f},
      {1, 0, false, true, 0, 1, 2.25f, 0.25f},  // an even cycle plays forwards
      {1, 0, true, false, 1, 2, 6, 2},
  };
  // Scale comes before offset: 2 * 3 + 1 = 7. Without loop or ping-pong the time passes unbounded,
  // as 5.5 does. Wrapping counts from the loop's start: in the last case (6 - 1) leaves 1 after
  // cycles of 2, and 1 + 1 = 2.
  for (const Case& c : cases) {
    QLXMotionReader reader;
    reader.timeScale = c.scale;
    reader.timeOffset = c.offset;
    reader.loop = c.loop;
    reader.pingPong = c.pingPong;
    reader.loopStart = c.start;
    reader.loopLength = c.length;
    EXPECT_FLOAT_EQ(reader.WarpTime(c.t), c.expected) << c.t;
  }
}

using testing_motion::key;

// Track i runs from x = i at time 0 to x = i + 10 at time 2, so a sampled value tells which track
// it came from: at time 1 it is i + 5.
QLXMotion motionOf(const std::string& name, const std::vector<std::string>& tracks) {
  QLXMotion motion;
  motion.SetName(name);
  for (size_t i = 0; i < tracks.size(); ++i) {
    QLXKeyTrack track;
    track.SetName(tracks[i]);
    track.InsertKeyFrame(key(0, float(i)), 0);
    track.InsertKeyFrame(key(2, float(i) + 10, 1), 2);
    motion.tracks().push_back(track);
  }
  return motion;
}

// Hip (0) with Leg (1) and Foot (2) under it, and Tail (3) on the character.
struct Skeleton {
  QLXCharacter character;
  QLXMotionMixerImpl mixer;
  // Filled before its data pointer goes to the mixer and not grown afterwards, since growth could
  // move the elements.
  std::vector<QLXMotion> motions;
  Skeleton() {
    const char* names[] = {"Hip", "Leg", "Foot", "Tail"};
    for (int i = 0; i < 4; ++i) {
      QLXBoneNode* bone = character.CreateBone();
      bone->SetName(names[i]);
      bone->bone().index = i;
      // References differ in y while the motions move along x, so a test can tell which of the two
      // reached a bone.
      bone->share().referenceDisplacement = {0, float(i), 0};
      // Bone 0 is already in the table when 1 and 2 look it up, so the loop has to run upwards.
      // The cast gives both branches one pointer type.
      QLXCoreNode* parent = i == 1 || i == 2 ? character.GetBone(0) : static_cast<QLXCoreNode*>(&character);
      parent->AppendChild(bone);
      character.SetBoneAtIndex(i, bone);
    }
    // Differs from the bone names in case, has a track without a bone (Wing) and lacks one for
    // Foot. Tail is track 3, which is also its bone's index.
    motions.push_back(motionOf("walk", {"hip", "LEG", "Wing", "Tail"}));
    motions.push_back(motionOf("DefaultMotion", {}));
    motions.push_back(motionOf("partial", {"Hip", "Leg"}));
    EXPECT_EQ(mixer.UseCustomMotionArray(uint32_t(motions.size()), motions.data()), qlx::kOk);
    // Both the motions and the character have to be in place before a test maps anything.
    EXPECT_EQ(mixer.AssociateWithCharacter(&character), qlx::kOk);
  }
  float x(int bone) { return character.GetBone(bone)->pose.displacement.x; }
};

TEST(MotionMixers, MapTracksOntoBonesByNameAndSampleThem) {
  Skeleton s;
  EXPECT_EQ(s.mixer.MapFullMotionToCharacter(0), qlx::kOk);  // "Wing" finds no bone
  EXPECT_EQ(s.mixer.ApplyMotion(false, 1), qlx::kOk);
  EXPECT_FLOAT_EQ(s.x(0), 5);
  EXPECT_FLOAT_EQ(s.x(1), 6);
  EXPECT_FLOAT_EQ(s.x(2), 0);  // no track of its name
  // Track 3 at time 1: 3 + 5.
  EXPECT_FLOAT_EQ(s.x(3), 8);
  float start = -1, end = -1;
  EXPECT_EQ(s.mixer.GetMotionTimeLimits(&start, &end), qlx::kOk);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);

  // The mixer's offset is taken away from the time: 1 - 1 samples at 0. Added, it would sample at
  // 2 and give 10.
  s.mixer.SetTimeOffset(1);
  s.mixer.ApplyMotion(true, 1);  // at 0, into the second pose
  EXPECT_FLOAT_EQ(s.character.GetBone(0)->secondPose.displacement.x, 0);
  // The first pose keeps the value of the earlier call, so both poses can be filled at different
  // times and then blended.
  EXPECT_FLOAT_EQ(s.x(0), 5);
}

TEST(MotionMixers, SubMappingStopsAtTheFirstBoneWithoutItsTrack) {
  Skeleton s;
  // Parents first: Hip, Leg, then Foot finds no track; Tail comes after and is not mapped.
  EXPECT_EQ(s.mixer.SubMapMotionToCharacter(2, -1), qlx::kNotFound);
  // The failed mapping keeps what it had done before it stopped, so Hip and Leg still move: 0 + 10
  // and 1 + 10 at time 2.
  s.mixer.ApplyMotion(false, 2);
  EXPECT_FLOAT_EQ(s.x(0), 10);
  EXPECT_FLOAT_EQ(s.x(1), 11);
  EXPECT_FLOAT_EQ(s.x(3), 0);
  // The second argument is the bone to start from, and -1 takes the whole character; 9 names no
  // bone.
  EXPECT_EQ(s.mixer.SubMapMotionToCharacter(2, 9), qlx::kBadArgument);
}

TEST(MotionMixers, TheDefaultMotionHoldsTheReferencePose) {
  Skeleton s;
  // Something for the motion to overwrite; a mapping that did nothing would leave the sevens in
  // place.
  s.character.GetBone(3)->pose.displacement = {7, 7, 7};
  EXPECT_EQ(s.mixer.MapFullMotionToCharacter(1), qlx::kOk);
  s.mixer.ApplyMotion(false, 0);
  EXPECT_EQ(s.character.GetBone(3)->pose.displacement, (QLXVector3{0, 3, 0}));
}

TEST(MotionMixers, GoalModeWritesTheLocationIntoTheGoal) {
  Skeleton s;
  EXPECT_EQ(s.mixer.MapMotionTrackToBone(0, "Tail", 3), qlx::kOk);
  EXPECT_EQ(s.mixer.SetGoalMode(3, true), qlx::kOk);
  s.mixer.ApplyMotion(false, 2);
  EXPECT_TRUE(s.character.GetBone(3)->goalFlag);
  // Track 3 at time 2: 3 + 10. The bone's own displacement stays at 0, as the location goes to the
  // goal instead.
  EXPECT_FLOAT_EQ(s.character.GetBone(3)->goal.x, 13);
  EXPECT_FLOAT_EQ(s.x(3), 0);
  EXPECT_FALSE(s.character.GetBone(0)->goalFlag);
}

TEST(MotionMixers, RefuseWhatTheyCannotUse) {
  Skeleton s;
  // Has neither motions nor a character.
  QLXMotionMixerImpl idle;
  EXPECT_EQ(idle.ApplyMotion(false, 0), qlx::kNotInitialised);
  EXPECT_EQ(idle.MapFullMotionToCharacter(0), qlx::kNotInitialised);
  QLXCharacter other;
  // A mixer that already has a character does not take a second one.
  EXPECT_EQ(s.mixer.AssociateWithCharacter(&other), qlx::kWrongState);
  EXPECT_EQ(s.mixer.MapFullMotionToCharacter(-1), qlx::kOutOfRange);
  // Past the end of the array is reported differently from a negative index.
  EXPECT_EQ(s.mixer.MapFullMotionToCharacter(7), qlx::kNotInitialised);
  EXPECT_EQ(s.mixer.MapMotionTrackToBone(0, "Nose", 0), qlx::kNotFound);
  EXPECT_EQ(s.mixer.MapMotionTrackToBone(0, "", -1), qlx::kBadArgument);
  // A huge index has to be refused like a negative one, not answered by growing a table to that
  // size.
  EXPECT_EQ(s.mixer.MapMotionTrackToBone(0, "", 1 << 30), qlx::kBadArgument);
  EXPECT_EQ(s.mixer.GetPositionExplicitly(4, nullptr, nullptr, nullptr), qlx::kBadArgument);
  EXPECT_EQ(s.mixer.CalcBonePositionAtTime(-1, nullptr, nullptr, nullptr, 0), qlx::kOutOfRange);
  QLXMotionReader* reader = nullptr;
  EXPECT_EQ(s.mixer.GetMotionReader(0, &reader), qlx::kOk);  // made by the mapping that failed
  EXPECT_EQ(s.mixer.GetMotionReader(3, &reader), qlx::kBadArgument);
}

TEST(MotionMixers, ExplicitPosesDetachTheReader) {
  Skeleton s;
  s.mixer.MapFullMotionToCharacter(0);
  const QLXVector3 location{4, 5, 6};
  EXPECT_EQ(s.mixer.SetPositionExplicitly(0, &location, nullptr, nullptr), qlx::kOk);
  s.mixer.ApplyMotion(false, 1);
  // Were the reader still attached, time 1 would have put x at 5.
  EXPECT_EQ(s.character.GetBone(0)->pose.displacement, location);
  QLXVector3 at;
  // Without a reader the answer comes from the bone's reference, not from the explicit pose (4, 5,
  // 6) it now holds.
  EXPECT_EQ(s.mixer.CalcBonePositionAtTime(0, &at, nullptr, nullptr, 1), qlx::kOk);
  EXPECT_EQ(at, (QLXVector3{0, 0, 0}));  // its reference displacement
  // Leg was not touched and still follows its track: 1 + 5.
  EXPECT_EQ(s.mixer.CalcBonePositionAtTime(1, &at, nullptr, nullptr, 1), qlx::kOk);
  EXPECT_FLOAT_EQ(at.x, 6);
}

TEST(MixerConstructs, TakeTheWidestTypeAndRefuseToContainThemselves) {
  auto make = [](uint32_t tracks, float span) {
    auto resource = makeRef<CQLXMotionResource>();
    // Readies the resource even without a graph; until then AddTrack refuses with kNotInitialised.
    resource->SetSceneGraph(nullptr);
    for (uint32_t i = 0; i < tracks; ++i) {
      uint32_t index = 0;
      resource->AddTrack("T" + std::to_string(i), &index);
      const QLXKeyFrame keys[] = {key(0, 0), key(span, 1)};
      resource->InsertKeyFrames(index, 2, keys);
    }
    auto construct = makeRef<CQLXMixerConstruct>();
    construct->SetMotionResource(resource.get());
    return construct;
  };
  auto top = makeRef<CQLXMixerConstruct>();
  auto one = make(1, 3), two = make(2, 1), none = make(0, 0);
  EXPECT_EQ(one->GetType(), QLXMixerConstruct::kOneTrack);
  EXPECT_FLOAT_EQ(one->GetDuration(), 3);
  // The return value is the type of the construct added, not of the one receiving it: the third
  // call gives 1 although top already stands at 2. Errors share this return value.
  EXPECT_EQ(top->AddConstruct(one.get(), "Hip"), 1);
  EXPECT_EQ(top->GetType(), 1u);
  EXPECT_EQ(top->AddConstruct(two.get(), "Leg"), 2);
  EXPECT_EQ(top->AddConstruct(one.get(), "Arm"), 1);
  EXPECT_EQ(top->GetType(), 2u);
  // The longest entry counts, 3 against 1.
  EXPECT_FLOAT_EQ(top->GetDuration(), 3);
  // One construct may be entered twice under different names.
  EXPECT_EQ(top->GetEntryList().size(), 3u);
  EXPECT_EQ(top->AddConstruct(none.get(), ""), 0);  // a whole remap drops the entries
  EXPECT_EQ(top->GetEntryList().size(), 1u);
  EXPECT_FLOAT_EQ(top->GetDuration(), 0);

  EXPECT_GE(one->AddConstruct(top.get(), "Hip"), 0);
  // This would close the ring none, one, top, none, so the check has to look through nested
  // constructs and not just at direct entries.
  EXPECT_EQ(none->AddConstruct(one.get(), "Hip"), qlx::kBadArgument);  // none is in top, which is in one
  EXPECT_EQ(top->AddConstruct(top.get(), "Hip"), qlx::kBadArgument);
  one->GetEntryList().clear();  // lets go of top, which holds none
}

TEST(SkeletonMixers, StartWithTheirDefaultsAndTurnPosesIntoMatrices) {
  auto entry = makeRef<CQLXSkeletonMixer>();
  EXPECT_EQ(entry->GetName(), "<no motion>");
  EXPECT_FLOAT_EQ(*entry->GetEndTime(), -0.001f);
  EXPECT_FLOAT_EQ(*entry->GetRate(), 1);
  EXPECT_EQ(*entry->GetPendingNotice(), QLXSkeletonMixer::kStartNotice);

  QLXCharacter character;
  QLXBoneNode* bone = character.CreateBone();
  character.AppendChild(bone);
  character.SetBoneAtIndex(0, bone);
  // The slanted axis gives a turn about x, y and z at once, so a transposed matrix would show in
  // the round trip. The scale of 2 is there to be left out.
  bone->pose = {{1, 2, 3}, QLXQuaternion::axisAngle(QLXVector3{1, 2, 2}.normalized(), 0.7f), {2, 2, 2}};
  ASSERT_EQ(entry->GetMotionMixer()->AssociateWithCharacter(&character), qlx::kOk);
  QLXMatrix4x4 local;
  ASSERT_EQ(entry->GetBoneLocalMatrix(0, &local), qlx::kOk);
  EXPECT_EQ(local.translationPart(), (QLXVector3{1, 2, 3}));
  EXPECT_NEAR(local.column(0).length(), 1, 1e-6f);  // no scale
  const QLXQuaternion before = bone->pose.rotation;
  ASSERT_EQ(entry->SetBoneLocalMatrix(0, &local), qlx::kOk);
  // The dot product of equal rotations is 1 or -1, because q and -q turn alike.
  EXPECT_NEAR(std::fabs(bone->pose.rotation.dot(before)), 1, 1e-6f);
  // The matrix carries no scale, so setting it must leave the bone's scale alone.
  EXPECT_EQ(bone->pose.scale, (QLXVector3{2, 2, 2}));
  EXPECT_EQ(entry->GetBoneLocalMatrix(5, &local), qlx::kBadArgument);

  // The world matrix is read from the stored transform, so the walk has to follow the change of
  // pose.
  character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  float world[16];
  ASSERT_EQ(entry->GetBoneWorldMatrix(0, world), qlx::kOk);  // no model node: the bone's own matrix
  // The translation sits in elements 12 to 14.
  EXPECT_FLOAT_EQ(world[12], 1);
  EXPECT_FLOAT_EQ(world[14], 3);
}

}  // namespace
}  // namespace ruvi
