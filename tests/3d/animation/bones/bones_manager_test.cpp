// The bones manager: its properties, cross-fades on the stepped clock, root locks, IK chains and skinning, and
// the skeleton's debug display.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/bones/skeleton_display.h"
#include "3d/animation/character/character.h"
#include "3d/animation/mixer/motion_mixer.h"
#include "3d/base/render_layer.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"
#include "3d/render/recording/recording_layer.h"

namespace ruvi {
namespace {

using namespace bones;

// One track under the bone's name holds two keys ten seconds apart, so x runs evenly between them:
// slide("Hip", 0, 10) stands at 2 at time 2, and slide("Hip", 100, 110) at 102. The track's name
// has to match the name given to the bone in Rig.
QLXMotion slide(const std::string& bone, float from, float to) {
  QLXMotion motion;
  motion.SetName("slide");
  QLXKeyTrack track;
  track.SetName(bone);
  QLXKeyFrame a, b;
  a.location = {from, 0, 0};
  b.location = {to, 0, 0};
  b.time = 10;
  track.InsertKeyFrame(a, 0);
  track.InsertKeyFrame(b, 10);
  motion.tracks().push_back(track);
  return motion;
}

// A manager whose character has a root "Hip" and "Knee" under it; two mixers slide Hip along x, one from 0 and
// one from 100, a unit a second.
struct Rig {
  // The members' order matters: character is bound through manager, so manager has to be declared
  // first. Destruction runs backwards, so the mixers go before the motions and the manager they
  // were given.
  QLXBonesManagerImpl manager;
  QLXCharacter& character = *manager.GetCharacter();
  QLXBoneNode* hip;
  QLXBoneNode* knee;
  // The mixers are handed pointers to these elements, so the vector must not grow once the
  // constructor has run.
  std::vector<QLXMotion> motions{slide("Hip", 0, 10), slide("Hip", 100, 110)};
  QLXMotionMixerImpl walk, run;

  // The skeleton is complete and its references stored before a mixer is tied to the manager and
  // its motion mapped to the character. The checks are EXPECT because gtest's ASSERT macros return
  // from the function, which a constructor does not allow.
  Rig() {
    hip = character.CreateBone();
    hip->SetName("Hip");
    hip->bone().length = 1;
    character.AppendChild(hip);
    character.SetBoneAtIndex(0, hip);
    knee = character.CreateBone();
    knee->SetName("Knee");
    // Knee's own index has to agree with the slot it is put in below; Hip goes into slot 0 with
    // its index left as created.
    knee->bone().index = 1;
    knee->bone().length = 1;
    hip->AppendChild(knee);
    character.SetBoneAtIndex(1, knee);
    character.StoreReferences();
    walk.UseCustomMotionArray(1, &motions[0]);
    run.UseCustomMotionArray(1, &motions[1]);
    EXPECT_EQ(walk.AssociateWithBonesManager(&manager), qlx::kOk);
    EXPECT_EQ(run.AssociateWithBonesManager(&manager), qlx::kOk);
    walk.MapFullMotionToCharacter(0);
    run.MapFullMotionToCharacter(0);
    manager.SetBool(kKeepDisplacementX, true);
  }
  // The time is a point on the clock, not a step length: step(2) and then step(2.25f) moves on by
  // a quarter of a second. No mesh groups are passed, since the callers look at poses and mixers.
  void step(float time) {
    manager.SetFloat(kTime, time);
    manager.Update(nullptr, nullptr);
  }
  // The share of the incoming mixer: at 0.25 the pose is three quarters the old motion and one
  // quarter the new.
  float weight() {
    float w = 0;
    manager.GetFloat(kBlendWeight, &w);
    return w;
  }
};

TEST(BonesManagers, PropertiesKeepToTheirTables) {
  Rig rig;
  bool flag = false;
  int32_t number = 0;
  float value = 0;
  // Rig sets none of these three, so the values read here are the manager's defaults.
  EXPECT_EQ(rig.manager.GetBool(kIKIncremental, &flag), qlx::kOk);
  EXPECT_TRUE(flag);
  EXPECT_EQ(rig.manager.GetInteger(kIKIterations, &number), qlx::kOk);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(rig.manager.GetFloat(kJointSizePerLength, &value), qlx::kOk);
  EXPECT_FLOAT_EQ(value, 0.125f);
  // Indices from pragma text and files.
  EXPECT_EQ(rig.manager.SetBool(47, true), qlx::kOutOfRange);
  EXPECT_EQ(rig.manager.SetInteger(8, 1), qlx::kOutOfRange);
  EXPECT_EQ(rig.manager.SetFloat(20, 1), qlx::kOutOfRange);
  // As an unsigned index, -1 becomes 4294967295, which lies past the end of the table and is
  // turned away like the others.
  EXPECT_EQ(rig.manager.GetFloat(uint32_t(-1), &value), qlx::kOutOfRange);
  EXPECT_EQ(rig.manager.GetBool(0, nullptr), qlx::kNullPointer);
  // Read-only ones.
  EXPECT_EQ(rig.manager.SetBool(kAveragesReady, true), qlx::kDefaultEntry);
  EXPECT_EQ(rig.manager.SetInteger(kBoneCount, 5), qlx::kDefaultEntry);
  EXPECT_EQ(rig.manager.SetFloat(kStraightExtent, 5), qlx::kDefaultEntry);
  // The count still comes from the character's two bones, so the refused write of 5 left nothing
  // behind.
  EXPECT_EQ(rig.manager.GetInteger(kBoneCount, &number), qlx::kOk);
  EXPECT_EQ(number, 2);
  // The selected bone stays within -1 .. bone count - 1.
  EXPECT_EQ(rig.manager.SetInteger(kSelectedBone, 1), qlx::kOk);
  // With two bones the range is -1 to 1, so these are the nearest values outside it on either
  // side. A refused value leaves the earlier selection, 1, in place.
  for (int32_t bad : {-2, 2}) EXPECT_EQ(rig.manager.SetInteger(kSelectedBone, bad), qlx::kOutOfRange);
  rig.manager.GetInteger(kSelectedBone, &number);
  EXPECT_EQ(number, 1);
  // Mirrors of the selected bone's record.
  rig.manager.SetFloat(kSelectedLinkLength, 3.5f);
  EXPECT_FLOAT_EQ(rig.knee->bone().linkLength, 3.5f);
  // The selector decides which of the bone's two joint scales the next write reaches: true stands
  // for entry 1.
  rig.manager.SetBool(kJointSelector, true);
  rig.manager.SetFloat(kSelectedJointScaleZ, 0.75f);
  EXPECT_FLOAT_EQ(rig.knee->bone().jointScale[1].z, 0.75f);
  rig.manager.SetBool(kSelectedWeightable, false);
  EXPECT_FALSE(rig.knee->bone().weightable);
  // Names.
  EXPECT_EQ(rig.manager.GetBoneIndex("knee", &number), qlx::kOk);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(rig.manager.GetBoneIndex("Elbow", &number), qlx::kNotFound);
  EXPECT_EQ(number, -1);
}

TEST(BonesManagers, CrossFadesFollowTheClockAndEnd) {
  Rig rig;
  ASSERT_EQ(rig.manager.SetMotionMixer(&rig.walk), qlx::kOk);
  rig.step(2);
  EXPECT_FLOAT_EQ(rig.hip->pose.displacement.x, 2);
  QLXBlendParam fade;
  fade.blendStart = 2;
  fade.duration = 0.5f;
  // With both flags off, walk plays on during the fade: at 2.25 it gives 2.25, not the 2 it had
  // reached when the fade began.
  fade.freezeOutgoing = false;
  fade.snapshotBlend = false;
  rig.manager.BlendToMotionMixer(&rig.run, &fade);
  // Slot 1 holds the outgoing mixer for as long as the fade lasts, so a null there means that the
  // fade is over.
  EXPECT_EQ(rig.manager.GetMotionMixer(1), &rig.walk);
  // The weight is the elapsed part of the fade, (2.25 - 2) / 0.5 = 0.5, which puts Hip at 1.125 +
  // 51.125 = 52.25.
  rig.step(2.25f);
  EXPECT_FLOAT_EQ(rig.weight(), 0.5f);
  // Half of walk at 2.25 and half of run at 2.25.
  EXPECT_NEAR(rig.hip->pose.displacement.x, 0.5f * 2.25f + 0.5f * 102.25f, 1e-3f);
  // At 2.4 the fade is 0.4 / 0.5 = 0.8 done and walk is still held; at 2.5 it reaches 1, walk is
  // let go and Hip follows run alone, 100 + 2.5.
  rig.step(2.4f);
  EXPECT_NE(rig.manager.GetMotionMixer(1), nullptr);
  rig.step(2.5f);
  EXPECT_EQ(rig.manager.GetMotionMixer(1), nullptr);
  EXPECT_FLOAT_EQ(rig.hip->pose.displacement.x, 102.5f);
}

TEST(BonesManagers, AFadeWithoutDurationEndsAtOnceAndAGivenWeightSetsTheDuration) {
  Rig rig;
  rig.manager.SetMotionMixer(&rig.walk);
  QLXBlendParam fade;
  // There is no span to divide the elapsed time by, so the first update after the call finishes
  // the fade.
  fade.duration = 0;
  rig.manager.BlendToMotionMixer(&rig.run, &fade);
  rig.step(1);
  EXPECT_EQ(rig.manager.GetMotionMixer(1), nullptr);

  Rig manual;
  manual.manager.SetMotionMixer(&manual.walk);
  // The automatic weight is switched off first, so that the 0.25 set below stands instead of one
  // worked out from the clock.
  manual.manager.SetBool(kAutoBlendWeight, false);
  // The parameters are reset because the zero duration of the first half would otherwise carry
  // over.
  fade = QLXBlendParam{};
  fade.freezeOutgoing = fade.snapshotBlend = false;
  manual.manager.BlendToMotionMixer(&manual.run, &fade);
  manual.manager.SetFloat(kBlendWeight, 0.25f);
  manual.step(1);  // elapsed 1 at weight 0.25: a duration of 4; the incoming motion plays at real time
  // This comes to 0.75 + 25.25 = 26.
  EXPECT_NEAR(manual.hip->pose.displacement.x, 0.75f * 1 + 0.25f * 101, 1e-3f);
}

TEST(BonesManagers, LockedRootsHandTheirMotionToTheModel) {
  Rig rig;
  rig.manager.SetMotionMixer(&rig.run);
  rig.manager.SetBool(kLockTranslation, true);
  rig.manager.SetBool(kLockRotation, true);
  // At time 3 run puts Hip at 103. With the root locked, Hip itself stays at zero and the whole
  // 103 turns up in the model transform, so the movement is handed on and not lost.
  rig.step(3);
  EXPECT_EQ(rig.hip->pose.displacement, (QLXVector3{}));
  EXPECT_EQ(rig.hip->pose.rotation, QLXQuaternion{});
  QLXTransform model;
  ASSERT_EQ(rig.manager.GetModelTransform(&model), qlx::kOk);
  EXPECT_FLOAT_EQ(model.translation().x, 103);
  // In the reference pose the motion no longer counts: run would give 104 at time 4, but the model
  // transform goes back to 0.
  rig.manager.SetBool(kReferencePose, true);
  rig.step(4);
  rig.manager.GetModelTransform(&model);
  EXPECT_FLOAT_EQ(model.translation().x, 0);
}

TEST(BonesManagers, ChainsServeTheirEffectorUpToTheRoot) {
  Rig rig;
  EXPECT_EQ(rig.manager.CreateIKChain(0, 1), qlx::kOk);
  // The effector counts as serving itself, so Knee's list holds Knee.
  EXPECT_EQ(rig.knee->effections(), (std::vector<QLXBoneNode*>{rig.knee}));
  EXPECT_TRUE(rig.hip->effections().empty());  // the root is not part of the chain
  // The character has only bones 0 and 1, so 7 cannot be an effector.
  EXPECT_EQ(rig.manager.CreateIKChain(0, 7), qlx::kBadArgument);
}

// A mesh of one vertex there, with room for a normal, and no faces.
std::unique_ptr<QLXMeshInterleaved> onePoint(QLXVector3 at) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  mesh->Allocate(vertex::kPositions | vertex::kNormals, 1, 1);
  mesh->SetNumVertices(1);
  QLXVector3Iter positions;
  mesh->GetPositionIter(positions);
  *positions.Index(0) = at;
  return mesh;
}

TEST(BonesManagers, UpdatesSkinTheInputMeshes) {
  Rig rig;
  QLXMeshGroup group;
  group.Allocate(1);
  group.SetMesh(0, onePoint({0.5f, 1, 0}));
  QLXVector3Iter positions;
  ASSERT_EQ(rig.manager.SetInputMeshGroup(&group, nullptr), qlx::kOk);
  QLXVertexWeight w;
  w.weight = 1;
  // The weight has to be in the skin's list before InitializeSkin, which packs the list into the
  // form used for skinning and empties it.
  rig.character.skin()->weights.push_back(w);
  rig.character.skin()->CacheVertices();
  const bool flag = true;
  ASSERT_EQ(rig.manager.InitializeSkin(&flag), qlx::kOk);
  EXPECT_TRUE(rig.character.skin()->weights.empty());  // packed, not kept
  rig.manager.SetMotionMixer(&rig.walk);
  rig.step(4);
  QLXMeshGroup* out = nullptr;
  // The earlier step passed no group, so the same time is set again and the group is now given to
  // Update. It comes back as the output, its vertices changed in place.
  rig.manager.SetFloat(kTime, 4);
  ASSERT_EQ(rig.manager.Update(&group, &out), qlx::kOk);
  EXPECT_EQ(out, &group);
  group.GetMesh(0)->GetPositionIter(positions);
  // The vertex rests at 0.5 and follows Hip with its full weight, so the slide of 4 at time 4
  // takes it to 4.5.
  EXPECT_FLOAT_EQ(positions.Index(0)->x, 4.5f);  // moved with Hip
}

// Knee rests turned a quarter about z at Hip's tip (1, 0, 0); a vertex half a unit along it rests at (1, 0.5, 0)
// and lies 1.5 from the origin once the arm is straightened.
TEST(BonesManagers, MeasureTheStraightenedExtentAndReturnToRest) {
  QLXBonesManagerImpl manager;
  QLXCharacter& character = *manager.GetCharacter();
  QLXBoneNode* hip = character.CreateBone();
  hip->bone().length = 1;
  character.AppendChild(hip);
  character.SetBoneAtIndex(0, hip);
  QLXBoneNode* knee = character.CreateBone();
  knee->bone().index = 1;
  knee->bone().length = 1;
  // The turn is set before StoreReferences, so that it belongs to the rest pose and the skin takes
  // (1, 0.5, 0) as the vertex's place at rest.
  knee->pose.rotation = QLXQuaternion::axisAngle({0, 0, 1}, float(M_PI / 2));
  hip->AppendChild(knee);
  character.SetBoneAtIndex(1, knee);
  character.StoreReferences();
  QLXMeshGroup group;
  group.Allocate(1);
  group.SetMesh(0, onePoint({1, 0.5f, 0}));
  QLXVector3Iter positions;
  manager.SetInputMeshGroup(&group, nullptr);
  QLXVertexWeight w;
  w.boneIndex = 1;
  w.weight = 1;
  character.skin()->weights.push_back(w);
  character.skin()->CacheVertices();
  character.skin()->PackWeights();
  float extent = 0;
  // Reading this property does the measuring. Straightened, the vertex lies Hip's length and half
  // a unit along Knee from the origin, 1 + 0.5 = 1.5; bent as at rest it would be only about 1.118
  // away, so the test tells the two apart.
  EXPECT_EQ(manager.GetFloat(kStraightExtent, &extent), qlx::kOk);
  EXPECT_NEAR(extent, 1.5f, 1e-5f);
  // The measuring must leave no trace: the vertex has to be back at its rest place afterwards.
  group.GetMesh(0)->GetPositionIter(positions);
  EXPECT_NEAR(positions.Index(0)->x, 1, 1e-5f);
  EXPECT_NEAR(positions.Index(0)->y, 0.5f, 1e-5f);
}

TEST(BonesManagers, PublishTimerAveragesOnceAndClearTheNotice) {
  Rig rig;
  float clock = 0;
  // Each reading is 300 later than the one before, so a timed phase has a length above zero
  // whatever the machine's speed. The averages depend on how many readings a phase takes, so they
  // are only checked to be positive.
  rig.manager.SetTimerFunction([&] { return clock += 300; });
  // The skin's own phases are timed through the manager too.
  rig.character.skin()->weights.push_back({});
  QLXMeshGroup group;
  group.Allocate(1);
  QLXMeshGroup* out = nullptr;
  for (int i = 0; i < 4; ++i) rig.manager.DeformMesh(&group, &out);
  bool ready = false;
  EXPECT_EQ(rig.manager.GetBool(kAveragesReady, &ready), qlx::kOk);
  EXPECT_TRUE(ready);
  // Reading the notice clears it, so a caller has to act on the first true it gets.
  rig.manager.GetBool(kAveragesReady, &ready);
  EXPECT_FALSE(ready);
  float average = 0;
  EXPECT_EQ(rig.manager.GetTimerAverage(0, &average), qlx::kOk);
  EXPECT_GT(average, 0);
  EXPECT_EQ(rig.manager.GetTimerAverage(9, &average), qlx::kOk);
  EXPECT_GT(average, 0);
  EXPECT_EQ(rig.manager.GetTimerAverage(12, &average), qlx::kOutOfRange);
}

// Keeps what the display sends.
struct Capture : QLXSkeletonDisplay {
  std::vector<std::string> texts;
  size_t linePoints = 0, points = 0;
  std::vector<float> sizes;
  void SetPointSize(float size) override { sizes.push_back(size); }
  void DrawPoints(const QLXVector3*, uint32_t count, const Color&) override { points += count; }
  void DrawLines(const QLXVector3*, uint32_t count, LineMode, const Color&) override { linePoints += count; }
  // Shaded and plain lines go into one count, so the tests can compare totals without regard to
  // which call drew a line.
  void DrawShadedLines(const QLXVector3*, const QLXVector3*, uint32_t count, LineMode, const Color&) override {
    linePoints += count;
  }
  // The text is copied into a string, so it stays valid whatever the display does with its buffer
  // after the call.
  void DrawText(const QLXVector3&, const char* text, const Color&) override { texts.push_back(text); }
};

TEST(SkeletonDisplay, SendsLabelsGridsBonesAndWeights) {
  Rig rig;
  EXPECT_EQ(rig.manager.DrawSkeleton(), qlx::kBadArgument);  // no sink
  Capture capture;
  rig.manager.SetDisplaySink(&capture);
  rig.manager.SetBool(kShowLabels, true);
  rig.manager.SetBool(kShowBones, true);
  ASSERT_EQ(rig.manager.DrawSkeleton(), qlx::kOk);
  EXPECT_EQ(capture.texts, (std::vector<std::string>{"0:Hip", "1:Knee"}));
  EXPECT_EQ(capture.linePoints, 2u * 12u);

  // Assigning a fresh Capture empties the counts but keeps the object's address, so the manager's
  // sink need not be set again.
  capture = Capture{};
  rig.manager.SetBool(kShowBones, false);
  rig.manager.SetBool(kShowGrid, true);
  rig.manager.DrawSkeleton();
  EXPECT_EQ(capture.linePoints, 41u * 4u);  // 41 lines each way, two points a line

  capture = Capture{};
  rig.manager.SetBool(kShowGrid, false);
  rig.manager.SetBool(kShowWeights, true);
  // The packed block is filled by hand, so the weights can be shown without a mesh: two vertices,
  // each wholly on bone 0, give two points.
  auto& block = rig.character.skin()->packed.emplace_back();
  block.Allocate(2, 2);
  const uint32_t bones[] = {0};
  const float weights[] = {1};
  block.Append(0, {}, {}, 1, bones, weights);
  block.Append(1, {}, {}, 1, bones, weights);
  rig.manager.DrawSkeleton();
  EXPECT_EQ(capture.points, 2u);
  EXPECT_EQ(capture.sizes.front(), 4);
  // The display ends by setting the point size back to 1, so the 4 used for the weights does not
  // stay on for later drawing.
  EXPECT_EQ(capture.sizes.back(), 1);
}

TEST(SkeletonDisplay, DrawsJointBandsAndConstraintArcs) {
  Rig rig;
  Capture capture;
  rig.manager.SetDisplaySink(&capture);
  rig.manager.SetBool(kShowBones, true);
  rig.manager.SetBool(kShowJointBands, true);
  rig.manager.DrawSkeleton();
  EXPECT_EQ(capture.linePoints, 2u * (12u + 36u));  // two bones, each its shape and 18 lines of band

  capture = Capture{};
  rig.manager.SetBool(kShowJointBands, false);
  rig.manager.SetBool(kShowConstraints, true);
  // Only Knee's limits are changed; Hip keeps its defaults, three free axes. Knee's axis 0 is off
  // and draws nothing, axis 1 draws two arcs and axis 2 a ring. A ring or an arc is 33 points and
  // a mark 2, so the sum is 24 + 99 + 6 + 99 + 4 = 232.
  auto& limits = rig.knee->bone().rotationConstraint;
  limits.active[0] = false;
  limits.limited[1] = true;
  rig.manager.DrawSkeleton();
  // Hip: three rings and three marks; Knee: a limited axis (two arcs), a ring and two marks.
  EXPECT_EQ(capture.linePoints, 2u * 12u + 3u * 33u + 3u * 2u + 3u * 33u + 2u * 2u);
}

TEST(SkeletonDisplay, DrawsItsLinesThroughTheRenderLayer) {
  Rig rig;
  Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
  const QLXRenderLayerInit init;
  ASSERT_EQ(layer->Initialize(layer.get(), &init), qlx::kOk);
  // Initialising the layer may record calls of its own; clearing them leaves only those of the
  // drawing to be counted.
  layer->clearCalls();
  QLXRenderLayerSkeletonDisplay sink(layer.get());
  rig.manager.SetDisplaySink(&sink);
  rig.manager.SetBool(kShowBones, true);
  rig.manager.SetBool(kShowJointRings, true);
  // Capture counts points, but here each line is a call of its own, so the 12 points of a bone
  // shape become 6 calls and the total is 2 * (6 + 128) = 268.
  ASSERT_EQ(rig.manager.DrawSkeleton(), qlx::kOk);
  // Six lines a bone shape, and two rings of 64 segments a bone.
  EXPECT_EQ(layer->callsTo("DrawLines").size(), 2u * (6u + 2u * 64u));
}

}  // namespace
}  // namespace ruvi
