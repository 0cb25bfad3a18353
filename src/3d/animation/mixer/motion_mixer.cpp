/*
 * Turns motions into bone poses through a table of readers indexed by bone. A motion source and a
 * character are attached first, then a mapping call gives readers their motion and track.
 * ApplyMotion samples the readers that play a track and writes the results to their bones; other
 * poses stay as they are unless a reader asks for the reference pose. Posing by hand detaches a
 * reader, so the next ApplyMotion does not overwrite that pose.
 */
#include "3d/animation/mixer/motion_mixer.h"

#include <algorithm>
#include <cmath>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"

namespace ruvi {

namespace {

// A motion of this name (or beginning with it) holds every bone it maps at its reference pose.
constexpr std::string_view kDefaultMotion = "DefaultMotion";
// Lowers the cycle count of times before the loop's start, so that truncation floors them.
constexpr double kBeforeStart = 0.9999;
constexpr float kNoStart = 1e30f;
// Readers are made for bone indices, which come from files and scripts.
constexpr int32_t kMostReaders = 1 << 16;

bool isDefaultMotion(const QLXMotion& motion) { return motion.name().starts_with(kDefaultMotion); }

}  // namespace

void QLXMotionReader::Reset() { *this = QLXMotionReader{}; }

// The cycle number n is found first and its whole cycles are then taken off. With a loop from 0 of
// length 2, a time of 5 gives d = 2.5, n = 2 and a result of 1. Ping-pong wraps even when the loop
// flag is off, and a zero length or a time that is not finite passes through unwrapped.
float QLXMotionReader::WarpTime(float t) const {
  float w = timeScale * t + timeOffset;
  if (!loop && !pingPong) return w;
  const float s = loopStart, length = loopLength;
  if (!(length != 0) || !std::isfinite(w)) return w;
  double d = (double(w) - s) / length;
  // Truncation goes towards zero, so times before the start need this shift. In a loop from 0 of
  // length 2, -0.5 gives -0.25 - 0.9999 = -1.2499, n = -1 and a result of 1.5. A shift of a full 1
  // would take -2 to the loop's end, where 0.9999 takes it to the start.
  if (w < s) d -= kBeforeStart;
  // Casting a value beyond the 64-bit range is undefined, so a huge cycle count returns the
  // unwrapped time. The negated test also catches NaN.
  if (!(std::fabs(d) < 9e18)) return w;
  const int64_t n = int64_t(d);
  w = float(double(w) - double(length) * double(n));
  if (pingPong) {
    // Even cycles from the start play forwards; every cycle before it plays backwards.
    const bool forwards = n >= 0 && n % 2 == 0;
    // Mirrors the time within the loop: 2.5 in a loop from 0 of length 2 falls in cycle 1 at 0.5
    // and comes out as 1.5.
    if (!forwards) w = (s + length) - (w - s);
  }
  return w;
}

bool QLXMotionReader::playsTrack() const { return motion && track < motion->tracks().size(); }

bool QLXMotionReader::GetTimeLimits(float* start, float* end) const {
  if (!motion) return false;
  if (!playsTrack() || motion->tracks()[track].keys().empty()) return false;
  const auto& keys = motion->tracks()[track].keys();
  if (start) *start = WarpTime(keys.front().time);
  if (end) *end = WarpTime(keys.back().time);
  return true;
}

bool QLXMotionReader::Read(float t, QLXInstant* out) const {
  if (!playsTrack()) {
    if (out) *out = QLXInstant{};
    return false;
  }
  if (out) *out = motion->tracks()[track].GetInterpolatedFrame(WarpTime(t));
  return true;
}

void QLXMotionMixerImpl::Reset() {
  manager_ = nullptr;
  motions_ = nullptr;
  motionCount_ = 0;
  character_ = nullptr;
  timeOffset_ = 0;
  readers_.clear();
}

QLXRESULT QLXMotionMixerImpl::SetMotionManager(QLXMotionManagerInterface* manager) {
  if (!manager) return qlx::kNullPointer;
  // Motions come from a manager or from an array, not both. Setting the same manager again is
  // allowed, and Reset clears either choice.
  if (motions_ || (manager_ && manager_ != manager)) return qlx::kWrongState;
  manager_ = manager;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::UseCustomMotionArray(uint32_t count, QLXMotion* motions) {
  if (!motions) return qlx::kNullPointer;
  if (manager_) return qlx::kWrongState;
  motionCount_ = count;
  motions_ = motions;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::AssociateWithBonesManager(QLXBonesManagerInterface* bones) {
  if (!bones) return qlx::kNullPointer;
  return AssociateWithCharacter(bones->GetCharacter());
}

QLXRESULT QLXMotionMixerImpl::AssociateWithCharacter(QLXCharacter* character) {
  if (!character) return qlx::kNullPointer;
  if (character_ && character_ != character) return qlx::kWrongState;
  character_ = character;
  return qlx::kOk;
}

QLXMotion* QLXMotionMixerImpl::findMotion(int32_t id) {
  if (id < 0) return nullptr;
  if (manager_) {
    QLXMotion* motion = nullptr;
    return qlxFailed(manager_->GetMotion(id, &motion)) ? nullptr : motion;
  }
  return motions_ && uint32_t(id) < motionCount_ ? &motions_[id] : nullptr;
}

QLXMotionReader& QLXMotionMixerImpl::readerAt(int32_t boneIndex) {
  if (size_t(boneIndex) >= readers_.size()) readers_.resize(size_t(boneIndex) + 1);
  return readers_[size_t(boneIndex)];
}

QLXRESULT QLXMotionMixerImpl::MapMotionTrackToBone(int32_t motionId, const std::string& trackName, int32_t boneIndex) {
  if (!character_) return qlx::kNotInitialised;
  if (motionId < 0) return qlx::kOutOfRange;
  // The limit is tested before readerAt grows the table. The bone itself need not exist, as
  // ApplyMotion skips readers without a bone.
  if (boneIndex < 0 || boneIndex >= kMostReaders) return qlx::kBadArgument;
  QLXMotion* motion = findMotion(motionId);
  if (!motion) return qlx::kNotInitialised;
  QLXMotionReader& reader = readerAt(boneIndex);
  // The old settings, goal mode included, go before the track is looked up, so a bone whose track
  // is missing is left with a reader that plays nothing.
  reader.Reset();
  if (isDefaultMotion(*motion)) {
    reader.referencePose = true;
    return qlx::kOk;
  }
  int32_t track = 0;
  if (trackName.empty()) {
    if (motion->tracks().empty()) return qlx::kNotFound;
  } else {
    track = motion->GetTrackIndexByName(trackName);
    if (track < 0) return qlx::kNotFound;
  }
  reader.motion = motion;
  reader.track = uint32_t(track);
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::MapFullMotionToCharacter(int32_t motionId) {
  if (!character_) return qlx::kNotInitialised;
  if (motionId < 0) return qlx::kOutOfRange;
  QLXMotion* motion = findMotion(motionId);
  if (!motion) return qlx::kNotInitialised;
  if (isDefaultMotion(*motion)) {
    // The table grows to the bone count, so bones that had no reader get the reference pose too.
    readers_.resize(std::max(readers_.size(), size_t(character_->GetBoneCount())));
    for (QLXMotionReader& reader : readers_) {
      reader.Reset();
      reader.referencePose = true;
    }
    return qlx::kOk;
  }
  // Bones that no track names keep their readers, so one motion can be laid over another.
  for (const QLXKeyTrack& track : motion->tracks()) {
    QLXCoreNode* node = character_->FindDescendentByName(track.name());
    if (QLXBoneNode* bone = node ? node->asBone() : nullptr)
      MapMotionTrackToBone(motionId, track.name(), bone->index());
  }
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::SubMapMotionToCharacter(int32_t motionId, int32_t boneIndex) {
  if (!character_) return qlx::kNotInitialised;
  QLXCoreNode* start = character_;
  if (boneIndex >= 0) {
    start = character_->GetBone(boneIndex);
    if (!start) return qlx::kBadArgument;
  }
  QLXRESULT result = qlx::kOk;
  // Parents first through the start node's subtree.
  std::vector<QLXCoreNode*> pending{start};
  while (!pending.empty()) {
    QLXCoreNode* node = pending.back();
    pending.pop_back();
    // After the first failure the walk runs on without mapping: bones reached earlier keep their
    // new tracks and later ones keep what they had.
    if (QLXBoneNode* bone = node->asBone(); bone && !qlxFailed(result)) {
      const QLXRESULT mapped = MapMotionTrackToBone(motionId, bone->name(), bone->index());
      if (qlxFailed(mapped)) result = mapped;
    }
    const auto& kids = node->children();
    // Pushed in reverse so that the first child is popped first.
    for (auto child = kids.rbegin(); child != kids.rend(); ++child) pending.push_back(*child);
  }
  return result;
}

QLXRESULT QLXMotionMixerImpl::SetPositionExplicitly(int32_t boneIndex, const QLXVector3* location,
                                                    const QLXQuaternion* rotation, const QLXVector3* scale) {
  if (!character_) return qlx::kNotInitialised;
  if (boneIndex < 0 || boneIndex >= kMostReaders) return qlx::kBadArgument;
  QLXMotionReader& reader = readerAt(boneIndex);
  // Goal mode outlives the reset because it decides below whether the location moves the bone's
  // goal or its pose.
  const bool goalMode = reader.goalMode;
  reader.Reset();
  reader.goalMode = goalMode;
  QLXBoneNode* bone = character_->GetBone(boneIndex);
  if (!bone) return qlx::kBadArgument;
  if (location) (goalMode ? bone->goal : bone->pose.displacement) = *location;
  if (rotation) bone->pose.rotation = *rotation;
  if (scale) bone->pose.scale = *scale;
  reader.posedByHand = true;
  // The pose is recorded after the writes, so parts passed as null are held at their present
  // values. In goal mode the displacement recorded is the pose's, not the goal.
  reader.handDisplacement = bone->pose.displacement;
  reader.handRotation = bone->pose.rotation;
  reader.handScale = bone->pose.scale;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::GetPositionExplicitly(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation,
                                                    QLXVector3* scale) {
  if (!character_) return qlx::kNotInitialised;
  QLXCoreNode* node = boneIndex == -1 ? static_cast<QLXCoreNode*>(character_) : character_->GetBone(boneIndex);
  if (!node) return qlx::kBadArgument;
  if (location) *location = node->pose.displacement;
  if (rotation) *rotation = node->pose.rotation;
  if (scale) *scale = node->pose.scale;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::GetAbsoluteBoneMatrix(int32_t boneIndex, float out[16]) {
  if (!character_) return qlx::kNotInitialised;
  if (!out) return qlx::kNullPointer;
  QLXCoreNode* node = boneIndex == -1 ? static_cast<QLXCoreNode*>(character_) : character_->GetBone(boneIndex);
  if (!node) return qlx::kBadArgument;
  const QLXMatrix4x4& matrix = node->transform.matrix();
  std::copy(matrix.m.begin(), matrix.m.end(), out);
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::CalcBonePositionAtTime(int32_t boneIndex, QLXVector3* location, QLXQuaternion* rotation,
                                                     QLXVector3* scale, float time) {
  if (!character_) return qlx::kNotInitialised;
  QLXBoneNode* bone = character_->GetBone(boneIndex);
  if (!bone) return qlx::kOutOfRange;
  // The reference pose stands in when the bone's reader plays no track, even for a bone posed by
  // hand. The bone itself is not changed.
  QLXInstant instant{bone->share().referenceDisplacement, bone->share().referenceRotation, {1, 1, 1}};
  if (size_t(boneIndex) < readers_.size() && readers_[size_t(boneIndex)].playsTrack()) {
    readers_[size_t(boneIndex)].Read(time - timeOffset_, &instant);
  }
  if (location) *location = instant.location;
  if (rotation) *rotation = instant.rotation;
  if (scale) *scale = instant.scale;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::GetMotionTimeLimits(float* start, float* end) {
  if (!start || !end) return qlx::kNullPointer;
  float low = kNoStart, high = -kNoStart;
  bool any = false;
  for (const QLXMotionReader& reader : readers_) {
    float s = 0, e = 0;
    if (!reader.playsTrack() || !reader.GetTimeLimits(&s, &e)) continue;
    any = true;
    low = std::min(low, s);
    high = std::max(high, e);
  }
  *start = any ? low : 0;
  *end = any ? high : 0;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::SetGoalMode(int32_t boneIndex, bool on) {
  if (boneIndex < 0 || boneIndex >= kMostReaders) return qlx::kBadArgument;
  readerAt(boneIndex).goalMode = on;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::GetTimeOffset(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = timeOffset_;
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::ApplyMotion(bool toSecondPose, float time) {
  if (!character_) return qlx::kNotInitialised;
  const float t = time - timeOffset_;
  const auto& bones = character_->bones();
  for (size_t b = 0; b < bones.size(); ++b) {
    // Written for every bone before sampling, so one whose reader left goal mode, or that has no
    // reader, loses its flag.
    if (bones[b]) bones[b]->goalFlag = b < readers_.size() && readers_[b].goalMode;
  }
  const size_t count = std::min(readers_.size(), bones.size());
  for (size_t i = 0; i < count; ++i) {
    QLXBoneNode* bone = bones[i];
    if (!bone) continue;
    const QLXMotionReader& reader = readers_[i];
    QLXCoreNode::Pose& target = toSecondPose ? bone->secondPose : bone->pose;
    if (reader.referencePose) {
      target = {bone->share().referenceDisplacement, bone->share().referenceRotation, {1, 1, 1}};
    }
    // Without a track the pose is left as it stands, which is what keeps a pose set by hand.
    if (!reader.playsTrack()) continue;
    QLXInstant instant;
    reader.Read(t, &instant);
    // In goal mode only the location is used: the sampled rotation and scale are dropped, and the
    // goal is written whichever pose is the target.
    if (reader.goalMode) {
      bone->goal = instant.location;
    } else {
      target = {instant.location, instant.rotation, instant.scale};
    }
  }
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::ApplyIK() {
  if (character_) character_->ApplyIK();
  return qlx::kOk;
}

QLXRESULT QLXMotionMixerImpl::GetMotionReader(int32_t boneIndex, QLXMotionReader** out) {
  if (!out) return qlx::kNullPointer;
  // The pointer handed out leads into the reader table, so it must not be used after a call that
  // grows or clears the table.
  if (boneIndex < 0 || size_t(boneIndex) >= readers_.size()) return qlx::kBadArgument;
  *out = &readers_[size_t(boneIndex)];
  return qlx::kOk;
}

}  // namespace ruvi
