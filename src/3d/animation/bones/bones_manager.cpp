/*
 * Runs a character's animation frame: it samples one or two motions, blends them, moves root
 * motion out to the model, places links and deforms the skin. Settings live in three arrays
 * addressed by index, and some entries stand for fields of the selected bone or for values
 * measured on demand. Update is the frame's path, and its stages build on each other's poses: the
 * incoming motion normally fills a bone's pose and the outgoing one its second pose. PrepareSkin
 * is the separate setup path that makes weights, joints and links before skinning.
 */
#include "3d/animation/bones/bones_manager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "3d/animation/bones/bone_links.h"
#include "3d/animation/character/character.h"
#include "3d/animation/mixer/motion_mixer.h"
#include "3d/animation/skin/joint_fitting.h"
#include "3d/animation/skin/weight_generation.h"
#include "3d/mesh/group/mesh_group.h"

namespace ruvi {

namespace {

using namespace bones;

// Stage timers.
enum Timer : uint32_t {
  // Timers may overlap: link time is also counted as posing time, and posing adds up two spans of
  // one update.
  kSkinToSkin = 0,
  kBetweenUpdates = 2,
  kSkinning = 3,
  kPosing = 4,
  kBlendSetUp = 5,
  kBlending = 6,
  kIK = 7,
  kLinks = 8,
};
// Averages are published once the skin-to-skin timer has gathered this much.
constexpr float kAveragingPeriod = 1000;

QLXMatrix4x4 matrixOf(QLXVector3 t, const QLXQuaternion& r, QLXVector3 s) {
  QLXTransform transform(r);
  transform.setScale(s);
  transform.setTranslation(t);
  return transform.matrix();
}

// (t, r, s) := outer * (t, r, s), decomposed back.
void compose(const QLXMatrix4x4& outer, QLXCoreNode::Pose& pose) {
  const QLXMatrix4x4 product = outer * matrixOf(pose.displacement, pose.rotation, pose.scale);
  product.Decompose(&pose.displacement, &pose.rotation, &pose.scale);
}

// Roots are the bones directly under the character; bones further down get their movement through
// them.
std::vector<QLXBoneNode*> rootBones(QLXCharacter& character) {
  std::vector<QLXBoneNode*> roots;
  for (QLXBoneNode* child : character.children()) {
    if (child->isBone()) roots.push_back(child);
  }
  return roots;
}

}  // namespace

QLXBonesManagerImpl::QLXBonesManagerImpl(QLXBonesManagerImpl* other)
    : character_(std::make_unique<QLXCharacter>(other ? other->character_.get() : nullptr)) {
  // The stage hook below reaches the manager through this pointer, so it is set before the hook is
  // installed.
  character_->manager = this;
  // Every manager installs the same hook, which finds the manager through the character.
  qlxSetSkinStageHook([](QLXCharacter& character, uint32_t stage, bool start) {
    if (auto* manager = dynamic_cast<QLXBonesManagerImpl*>(character.manager)) manager->OnStage(stage, start);
  });
  // The last point repeats the first exactly, because the modulo brings its angle back to 0, so a
  // line through the points closes. With 5 points the angles are 0, 90, 180, 270 and 0 degrees, in
  // the plane across the bone's x axis.
  for (int i = 0; i < kCirclePoints; ++i) {
    const double a = double(i % (kCirclePoints - 1)) * 2 * std::numbers::pi / double(kCirclePoints - 1);
    circle_[size_t(i)] = {0, float(std::cos(a)), float(std::sin(a))};
  }
  ResetToDefaults();
}

QLXBonesManagerImpl::~QLXBonesManagerImpl() = default;

// The fills come before the individual defaults, which they would otherwise wipe out. Bone 0 ends
// up selected, and the character itself is left alone.
void QLXBonesManagerImpl::ResetToDefaults() {
  ResetMotion();
  bools_.fill(false);
  integers_.fill(0);
  floats_.fill(0);
  jointsCalculated_ = false;
  samples_ = 0;
  timerStart_.fill(0);
  timerTotal_.fill(0);
  timerAverage_.fill(0);
  floats_[kJointSizePerLength] = 0.125f;
  floats_[kLargestJointSize] = 2.0f;
  floats_[kGridSpacing] = 12.0f;
  floats_[kAxisLength] = 1.0f;
  floats_[kWorldAxesLength] = 36.0f;
  floats_[kIKMaxAngularVelocity] = 1.0f;
  integers_[kIKIterations] = 1;
  bools_[kIKIncremental] = bools_[kInUseOnly] = bools_[kAutoBlendWeight] = true;
  savedWeights_.clear();
}

void QLXBonesManagerImpl::ResetMotion() {
  accumulatedA_ = accumulatedB_ = Accumulation{};
  current_ = outgoing_ = nullptr;
}

// Null when the selected index names no bone, so callers test the result before touching the
// bone's record.
QLXBoneNode* QLXBonesManagerImpl::selectedBone() const { return character_->GetBone(integers_[kSelectedBone]); }

// A value for the selected bone goes both into its record and into the array, where it serves as
// the fallback for reads made with no bone selected.
QLXRESULT QLXBonesManagerImpl::SetBool(uint32_t index, bool value) {
  if (index >= kBoolCount) return qlx::kOutOfRange;
  // Set by the timers alone, so callers get kDefaultEntry and nothing changes.
  if (index == kAveragesReady) return qlx::kDefaultEntry;
  bools_[index] = value;
  QLXBoneNode* bone = selectedBone();
  switch (index) {
    case kShowJointRings:
    case kShowJointBands:
      // Joints are worked out on first demand, which also puts the character back in its rest
      // pose.
      if (value && !jointsCalculated_) calculateJoints();
      break;
    case kSelectedJointFitting:
      if (bone) bone->bone().jointFitting = value;
      break;
    case kSelectedAutoLink:
      if (bone) bone->bone().autoLink = value;
      break;
    case kSelectedWeightable:
      if (bone) bone->bone().weightable = value;
      break;
    default: break;
  }
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetBool(uint32_t index, bool* out) {
  if (!out) return qlx::kNullPointer;
  if (index >= kBoolCount) return qlx::kOutOfRange;
  const QLXBoneNode* bone = selectedBone();
  switch (index) {
    case kAveragesReady:
      *out = bools_[index];
      // Reading the flag clears it, so each published set of averages is announced once.
      bools_[index] = false;
      return qlx::kOk;
    case kSelectedJointFitting: *out = bone ? bone->bone().jointFitting : bools_[index]; return qlx::kOk;
    case kSelectedAutoLink: *out = bone ? bone->bone().autoLink : bools_[index]; return qlx::kOk;
    case kSelectedWeightable: *out = bone ? bone->bone().weightable : bools_[index]; return qlx::kOk;
    default: *out = bools_[index]; return qlx::kOk;
  }
}

QLXRESULT QLXBonesManagerImpl::SetInteger(uint32_t index, int32_t value) {
  if (index >= kIntegerCount) return qlx::kOutOfRange;
  switch (index) {
    case kSelectedBone:
      // -1 is allowed and means that no bone is selected. The comparison is made in 64 bits so
      // that the bone count is not narrowed.
      if (value < -1 || int64_t(value) >= int64_t(character_->GetBoneCount())) return qlx::kOutOfRange;
      break;
    case kBoneCount: return qlx::kDefaultEntry;
    case kSelectedLinkCount:
      // The count is stored as given; qlxCreateLinks clamps it, and replaces it if the bone has
      // auto-link.
      if (QLXBoneNode* bone = selectedBone()) bone->bone().links.count = value;
      break;
    default: break;
  }
  integers_[index] = value;
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetInteger(uint32_t index, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (index >= kIntegerCount) return qlx::kOutOfRange;
  const QLXBoneNode* bone = selectedBone();
  if (index == kBoneCount) {
    *out = int32_t(character_->GetBoneCount());
  } else if (index == kSelectedLinkCount && bone) {
    *out = bone->bone().links.count;
  } else {
    *out = integers_[index];
  }
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::SetFloat(uint32_t index, float value) {
  if (index >= kFloatCount) return qlx::kOutOfRange;
  QLXBoneNode* bone = selectedBone();
  // Each bone has two joints, and this flag decides which one the centre and scale entries read
  // and write.
  const int joint = bools_[kJointSelector] ? 1 : 0;
  switch (index) {
    case kStraightExtent: return qlx::kDefaultEntry;
    case kBlendStart:
      // The time base moves with the start so that the outgoing motion does not jump. At rate 1,
      // moving the start from 10 to 12 leaves time 13 at 10 + 3 = 12 + 1 = 13. The old start must
      // be read before it is overwritten.
      outgoingTimeBase_ += value - blend_.blendStart;
      blend_.blendStart = value;
      break;
    case kSelectedLinkLength:
      if (bone) bone->bone().linkLength = value;
      break;
    case kSelectedJointCentreY:
      if (bone) bone->bone().jointCentre[joint].y = value;
      break;
    case kSelectedJointCentreZ:
      if (bone) bone->bone().jointCentre[joint].z = value;
      break;
    case kSelectedJointScaleY:
      if (bone) bone->bone().jointScale[joint].y = value;
      break;
    case kSelectedJointScaleZ:
      if (bone) bone->bone().jointScale[joint].z = value;
      break;
    default: break;
  }
  floats_[index] = value;
  return qlx::kOk;
}

// Derived entries are refreshed in the array first and then read from it, so without a motion or a
// selected bone the last stored value is returned.
QLXRESULT QLXBonesManagerImpl::GetFloat(uint32_t index, float* out) {
  if (!out) return qlx::kNullPointer;
  if (index >= kFloatCount) return qlx::kOutOfRange;
  const QLXBoneNode* bone = selectedBone();
  const int joint = bools_[kJointSelector] ? 1 : 0;
  switch (index) {
    case kMotionStart:
    case kMotionEnd:
      // Both limits are fetched whichever one was asked for.
      if (current_) current_->GetMotionTimeLimits(&floats_[kMotionStart], &floats_[kMotionEnd]);
      break;
    case kBlendStart: floats_[index] = blend_.blendStart; break;
    case kStraightExtent: floats_[index] = character_->MeasureStraightExtent(); break;
    case kSelectedLinkLength:
      if (bone) floats_[index] = bone->bone().linkLength;
      break;
    case kSelectedJointCentreY:
      if (bone) floats_[index] = bone->bone().jointCentre[joint].y;
      break;
    case kSelectedJointCentreZ:
      if (bone) floats_[index] = bone->bone().jointCentre[joint].z;
      break;
    case kSelectedJointScaleY:
      if (bone) floats_[index] = bone->bone().jointScale[joint].y;
      break;
    case kSelectedJointScaleZ:
      if (bone) floats_[index] = bone->bone().jointScale[joint].z;
      break;
    default: break;
  }
  *out = floats_[index];
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::SetInputMeshGroup(QLXMeshGroup* input, const QLXVertexMapGroup* map) {
  if (!input) return qlx::kNullPointer;
  QLXSkin& skin = *character_->skin();
  // A null map means keep the present one, so binding the same mesh again costs nothing.
  if (skin.input == input && (!map || map == skin.vertexMap)) return qlx::kOk;
  // Until the next deformation the output is the undeformed input.
  skin.input = skin.output = input;
  if (!map || map == skin.vertexMap) return qlx::kOk;
  skin.vertexMap = map;
  const QLXRESULT adopted = skin.AdoptVertexMap();
  // The joint references depend on the skin's binding, so they are captured again whenever a new
  // map comes in, even if adopting it failed.
  character_->CaptureJointReferences();
  return adopted;
}

QLXRESULT QLXBonesManagerImpl::DeformMesh(QLXMeshGroup* input, QLXMeshGroup** output) {
  if (!input || !output) return qlx::kNullPointer;
  QLXSkin& skin = *character_->skin();
  if (input != skin.input) {
    const QLXRESULT bound = SetInputMeshGroup(input, nullptr);
    if (qlxFailed(bound)) return bound;
  }
  // Stopping and restarting at once makes this timer span the time from one skinning call to the
  // next.
  stopTimer(kSkinToSkin);
  startTimer(kSkinToSkin);
  startTimer(kSkinning);
  skin.DeformMesh(bools_[kRenormalize], bools_[kInUseOnly]);
  stopTimer(kSkinning);
  *output = skin.output;
  return qlx::kOk;
}

// Strips from both accumulations the axes that are not kept, then applies them to the roots. The
// stripped parts are gone for good, so an axis whose flag is off gathers nothing from frame to
// frame.
void QLXBonesManagerImpl::accumulateRoots(bool snapshot) {
  for (int axis = 0; axis < 3; ++axis) {
    if (bools_[kKeepDisplacementX + uint32_t(axis)]) continue;
    for (Accumulation* a : {&accumulatedA_, &accumulatedB_}) (&a->displacement.x)[axis] = 0;
  }
  const bool keep[3] = {bools_[kKeepRotationX], bools_[kKeepRotationX + 1], bools_[kKeepRotationX + 2]};
  if (!keep[0] && !keep[1] && !keep[2]) {
    accumulatedA_.rotation = accumulatedB_.rotation = QLXQuaternion{};
  } else if (!(keep[0] && keep[1] && keep[2])) {
    // Single axes can be dropped only as Euler angles. The cases of none or all kept skip this, so
    // a fully kept rotation is not altered by the conversion there and back.
    for (Accumulation* a : {&accumulatedA_, &accumulatedB_}) {
      float angles[3];
      a->rotation.GetEulerAngles(angles[0], angles[1], angles[2]);
      for (int axis = 0; axis < 3; ++axis) {
        if (!keep[axis]) angles[axis] = 0;
      }
      a->rotation.SetFromEulerAngles(angles[0], angles[1], angles[2]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (bools_[kKeepScaleX + uint32_t(axis)]) continue;
    for (Accumulation* a : {&accumulatedA_, &accumulatedB_}) (&a->scale.x)[axis] = 1;
  }
  const Accumulation& A = accumulatedA_;
  const Accumulation& B = accumulatedB_;
  for (QLXBoneNode* root : rootBones(*character_)) {
    // In a snapshot blend the incoming motion was sampled into the second pose, so its
    // accumulation A goes there and the first pose is left as it stands. Otherwise A belongs to
    // the first pose and B to the outgoing motion in the second.
    if (snapshot) {
      QLXCoreNode::Pose& second = root->secondPose;
      second.displacement = A.displacement + A.rotation.rotate(second.displacement);
      second.rotation = second.rotation * A.rotation;
      second.scale = {second.scale.x * A.scale.x, second.scale.y * A.scale.y, second.scale.z * A.scale.z};
    } else {
      compose(matrixOf(A.displacement, A.rotation, A.scale), root->pose);
      compose(matrixOf(B.displacement, B.rotation, B.scale), root->secondPose);
    }
  }
}

// A root that the motion has no track for stands where it rests, as it stood when the motion began, or where a script
// posed it: the locks take its place out to the model every frame, so that without this the next frame would find it
// at the origin and move the model back by that place. A motion that is fading out stands its roots so in the second
// pose, which the fade starts from.
void QLXBonesManagerImpl::standIdleRoots(QLXMotionMixerInterface& mixer, bool toSecondPose) {
  for (QLXBoneNode* root : rootBones(*character_)) {
    QLXMotionReader* reader = nullptr;
    const bool found = qlxSucceeded(mixer.GetMotionReader(root->index(), &reader)) && reader;
    // A root driven by a track or a goal already has its pose from the mixer.
    if (found && (reader->playsTrack() || reader->goalMode)) continue;
    QLXCoreNode::Pose& pose = toSecondPose ? root->secondPose : root->pose;
    if (found && reader->posedByHand) {
      pose = {reader->handDisplacement, reader->handRotation, reader->handScale};
    } else {
      pose = {root->share().referenceDisplacement, root->share().referenceRotation, {1, 1, 1}};
    }
  }
}

void QLXBonesManagerImpl::lockRoots() {
  unlockedPoses_.clear();
  const bool lockTranslation = bools_[kLockTranslation];
  const bool lockRotation = bools_[kLockRotation];
  const std::vector<QLXBoneNode*> roots = rootBones(*character_);
  if ((lockTranslation || lockRotation) && !roots.empty()) {
    const QLXBoneNode* first = roots.front();
    // The full poses are saved before the roots are cleared; UnlockedPose hands them out until the
    // next frame.
    for (const QLXBoneNode* root : roots) unlockedPoses_.emplace_back(uint32_t(root->index()), root->pose);
    // The model takes over the motion of the first root alone, while all roots are cleared below.
    // With the translation lock and the first root at (5, 0, 2), the model gets (5, 0, 2) and the
    // root stands at the origin.
    modelTransform_ = QLXTransform{};
    if (lockTranslation) modelTransform_.setTranslation(first->pose.displacement);
    if (lockRotation) {
      const QLXQuaternion rotation = modelTransform_.rotation();
      const QLXVector3 scale = modelTransform_.scale();
      modelTransform_.setRotation(rotation * first->pose.rotation);
      modelTransform_.setScale(
          {scale.x * first->pose.scale.x, scale.y * first->pose.scale.y, scale.z * first->pose.scale.z});
    }
    for (QLXBoneNode* root : roots) {
      if (lockTranslation) root->pose.displacement = {};
      if (lockRotation) {
        root->pose.rotation = {};
        root->pose.scale = {1, 1, 1};
      }
    }
  } else if (bools_[kRootsAtReference]) {
    // Applies only when no lock took effect, and resets the place but not the rotation or scale.
    for (QLXBoneNode* root : roots) root->pose.displacement = root->share().referenceDisplacement;
  }
}

// Null when no lock acted in the last update or the bone is no root. The pointer holds until the
// next update or ForgetUnlockedPose changes the list.
const QLXCoreNode::Pose* QLXBonesManagerImpl::UnlockedPose(uint32_t bone) const {
  for (const auto& [index, pose] : unlockedPoses_) {
    if (index == bone) return &pose;
  }
  return nullptr;
}

void QLXBonesManagerImpl::ForgetUnlockedPose(uint32_t bone) {
  std::erase_if(unlockedPoses_, [bone](const auto& entry) { return entry.first == bone; });
}

QLXRESULT QLXBonesManagerImpl::Update(QLXMeshGroup* input, QLXMeshGroup** output) {
  stopTimer(kBetweenUpdates);
  if (bools_[kReferencePose]) {
    character_->ResetToReference();
    modelTransform_ = QLXTransform{};
  } else if (!current_) {
    // With nothing to blend towards, the outgoing motion is dropped and the bones keep the pose
    // they have.
    outgoing_ = nullptr;
  } else {
    startTimer(kBlendSetUp);
    const float t = floats_[kTime];
    const float elapsed = t - blend_.blendStart;
    // The weight of the incoming motion: below 0 before the blend starts, 1 or more once it is
    // over.
    float w = 1;
    if (!outgoing_) {
      floats_[kBlendWeight] = 1;
    } else if (bools_[kAutoBlendWeight]) {
      w = blend_.duration > 0 ? elapsed / blend_.duration : 1;
      floats_[kBlendWeight] = w;
    } else {
      w = floats_[kBlendWeight];
      // With a weight set by hand the duration is derived to match it, so the timing below still
      // works: 0.5 elapsed at weight 0.25 gives a duration of 2. A weight of 0 or less would
      // divide badly and gives 1.
      blend_.duration = w > 0 ? elapsed / w : 1;
    }
    bool snapshot = false;
    float incoming = t;
    if (w < 1 && outgoing_) {
      // A snapshot blend fades from the pose the bones already have, so the outgoing motion is not
      // sampled once the blend has started.
      if (!(blend_.snapshotBlend && w >= 0)) {
        const float base = outgoingTimeBase_;
        // From the start on, a frozen motion holds its base time and a moving one runs at the
        // blend's rate; before the start it runs at normal speed.
        const float g = blend_.freezeOutgoing && elapsed >= 0 ? base
                        : elapsed > 0                         ? base + elapsed * rateFactor_
                                                              : base + elapsed;
        outgoing_->ApplyMotion(true, g);
        standIdleRoots(*outgoing_, true);
      }
      snapshot = w > 0 && blend_.snapshotBlend;
      // Counted back from the blend's end, so that the incoming motion meets real time there. With
      // start 10, duration 2 and rate 1.5 it begins at 12 - 3 = 9, stands at 10.5 halfway and
      // reaches 12 at time 12, after which plain time takes over without a jump.
      incoming = blend_.blendStart + blend_.duration - (blend_.duration - elapsed) * rateFactor_;
    }
    stopTimer(kBlendSetUp);
    startTimer(kPosing);
    if (w > 0) current_->ApplyMotion(snapshot, incoming);
    if (w > 0 && !snapshot) standIdleRoots(*current_, false);
    // Must follow the sampling, which writes the root poses, and come before IK and blending,
    // which use the moved roots.
    accumulateRoots(snapshot);
    stopTimer(kPosing);
    character_->ikModes = {bools_[kIKLimitAngularVelocity], floats_[kIKMaxAngularVelocity], bools_[kIKIncremental],
                           uint32_t(std::max(integers_[kIKIterations], 0))};
    if (bools_[kRunIK]) {
      startTimer(kIK);
      current_->ApplyIK();
      stopTimer(kIK);
    }
    if (outgoing_ && w < 1) {
      startTimer(kBlending);
      float eased = w;
      // A negative weight skips the power, which for a fractional exponent would not be a number.
      if (w > 0) {
        eased = std::pow(w, blend_.exponent);
        // In a snapshot blend the incoming motion sits in the second pose, so the share is turned
        // round: an eased weight of 0.25 is passed as 0.75.
        if (snapshot) eased = 1 - eased;
      }
      character_->BlendPoses(eased);
      stopTimer(kBlending);
    } else {
      // A weight of 1 ends the blend for good; lowering it later does not bring the outgoing
      // motion back.
      outgoing_ = nullptr;
    }
  }
  startTimer(kPosing);
  // Root locks act on the finished, blended pose. Links follow, since they lie between rest and
  // present poses, and the transforms come last because skinning needs them to include both.
  lockRoots();
  if (bools_[kBoneLinks]) {
    startTimer(kLinks);
    character_->RecalcLinks();
    stopTimer(kLinks);
  }
  character_->ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  stopTimer(kPosing);
  if (!bools_[kNoSkinning] && input && output) DeformMesh(input, output);
  startTimer(kBetweenUpdates);
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::SetMotionMixer(QLXMotionMixerInterface* mixer) {
  const QLXRESULT result = mixer ? mixer->AssociateWithCharacter(character_.get()) : qlx::kOk;
  if (!mixer || qlxFailed(result)) {
    accumulatedB_ = Accumulation{};
    current_ = outgoing_ = nullptr;
    return result;
  }
  // Accumulated travel survives a change from one motion to another and restarts only when no
  // motion was playing.
  if (!current_) accumulatedA_ = Accumulation{};
  accumulatedB_ = Accumulation{};
  current_ = mixer;
  outgoing_ = nullptr;
  // Bones that the new motion does not drive would otherwise keep the last motion's pose.
  character_->ResetToReference();
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::BlendToMotionMixer(QLXMotionMixerInterface* mixer, const QLXBlendParam* param) {
  // SetMotionMixer clears the outgoing motion and replaces the current one, so the old one is
  // noted first and put back as outgoing afterwards.
  QLXMotionMixerInterface* remembered = current_;
  std::array<bool, 9> kept;
  std::copy_n(bools_.begin() + kKeepDisplacementX, kept.size(), kept.begin());
  // The nine flags from kKeepDisplacementX on read false while the mixer is being attached, and
  // get their values back right after.
  std::fill_n(bools_.begin() + kKeepDisplacementX, kept.size(), false);
  SetMotionMixer(mixer);
  std::copy(kept.begin(), kept.end(), bools_.begin() + kKeepDisplacementX);
  outgoingTimeBase_ = floats_[kTime];
  outgoing_ = remembered;
  if (param) blend_ = *param;
  // Both motions start the blend from the same accumulated travel. This has to come after
  // SetMotionMixer, which resets B.
  accumulatedB_ = accumulatedA_;
  // How much faster motions run during the blend: duration 2 with lead time 1 gives 1.5. A zero
  // duration gives 1 instead of dividing by zero.
  rateFactor_ = blend_.duration > 0 ? (blend_.duration + blend_.leadTime) / blend_.duration : 1;
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::CreateIKChain(int32_t root, int32_t effector) {
  QLXBoneNode* top = character_->GetBone(root);
  QLXBoneNode* end = character_->GetBone(effector);
  if (!top || !end) return qlx::kBadArgument;
  // The effector is noted on itself and on each bone above it, up to but not including the root.
  // If the root is no ancestor, the walk ends at the first node that is not a bone. Repeated calls
  // add no duplicates.
  for (QLXCoreNode* node = end; node && node != top && node->isBone(); node = node->parent()) {
    auto& list = node->effections();
    if (std::find(list.begin(), list.end(), end) == list.end()) list.push_back(end);
  }
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetModelTransform(QLXTransform* out) {
  if (!out) return qlx::kNullPointer;
  *out = modelTransform_;
  return qlx::kOk;
}

void QLXBonesManagerImpl::AddAccumulatedDisplacement(const QLXVector3& delta, bool setB) {
  if (setB) {
    accumulatedB_.displacement = accumulatedB_.displacement + delta;
    return;
  }
  Accumulation& a = accumulatedA_;
  // For A the step is taken in the accumulated frame: after a half turn about y and a scale of 2,
  // a step of (1, 0, 0) moves it by (-2, 0, 0). B takes the step unchanged.
  const QLXVector3 turned = a.rotation.rotate(delta);
  a.displacement = a.displacement + QLXVector3{turned.x * a.scale.x, turned.y * a.scale.y, turned.z * a.scale.z};
}

void QLXBonesManagerImpl::AddAccumulatedRotation(const QLXQuaternion& delta, bool setB) {
  set(setB).rotation = set(setB).rotation * delta;
}

void QLXBonesManagerImpl::MultiplyAccumulatedScale(const QLXVector3& factor, bool setB) {
  QLXVector3& s = set(setB).scale;
  s = {s.x * factor.x, s.y * factor.y, s.z * factor.z};
}

QLXRESULT QLXBonesManagerImpl::InitializeSkin(const bool* flag) {
  if (!flag) return qlx::kNullPointer;
  if (!character_->skin()->input) return qlx::kNotInitialised;
  // Old links go before the skin is prepared, and the bones return to rest because the weights are
  // made from there.
  if (bools_[kRemoveLinks]) {
    character_->RemoveBoneLinks();
    character_->ResetToReference();
  }
  PrepareSkin();
  return qlx::kOk;
}

void QLXBonesManagerImpl::calculateJoints() {
  progress("Final Calc Joints");
  // Joints are fitted to the rest pose, so pose and transforms must both be at rest first. The
  // character stays that way until something poses it again.
  character_->ResetToReference();
  character_->ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  qlxCalcJoints(*character_->skin(), false, true);
  jointsCalculated_ = true;
}

QLXRESULT QLXBonesManagerImpl::PrepareSkin() {
  QLXSkin& skin = *character_->skin();
  // Weights a loader packed are the ones to work on.
  if (skin.weights.empty() && !skin.packed.empty()) skin.UnpackWeights();
  QLXWeightOptions options;
  options.regenerate = bools_[kRegenerateWeights];
  options.removeRogue = bools_[kRemoveRogueWeights];
  options.smooth = bools_[kSmoothWeights];
  options.falloff = floats_[kWeightFalloff];
  options.toleranceA = floats_[kWeightToleranceA];
  options.toleranceB = floats_[kWeightToleranceB];
  const QLXRESULT generated = qlxRegenerateWeights(*character_, options);
  // Joints fitted to the earlier weights no longer match, so they are marked stale even if the
  // generation failed.
  jointsCalculated_ = false;
  if (generated != qlx::kOk) return generated;
  // Saved before links are made, so the copy holds the weights as they were before links took
  // their share.
  if (bools_[kKeepSavedWeights]) savedWeights_ = skin.weights;
  if (bools_[kBoneLinks]) {
    // The joints must be fitted before links are made, because automatic link length is computed
    // from the joint's size.
    if (!jointsCalculated_) calculateJoints();
    progress("Create BoneLinks");
    qlxGenerateBoneLinks(*character_, integers_[kLinksPerBone]);
  }
  // Packing takes the sorted order. The working weights are then dropped unless they are to be
  // kept, and a later call unpacks them again.
  skin.SortWeights();
  skin.PackWeights();
  if (!bools_[kKeepSavedWeights]) skin.weights.clear();
  progress("");
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::ValidateSavedWeights() {
  if (!bools_[kKeepSavedWeights]) return qlx::kNotInitialised;
  character_->ResetToReference();
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetBoneIndex(const std::string& name, int32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = -1;
  QLXCoreNode* node = character_->FindDescendentByName(name);
  QLXBoneNode* bone = node ? node->asBone() : nullptr;
  if (!bone) return qlx::kNotFound;
  *out = bone->index();
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetBoneName(int32_t index, std::string* out) {
  if (!out) return qlx::kNullPointer;
  const QLXBoneNode* bone = character_->GetBone(index);
  if (!bone) return qlx::kBadArgument;
  *out = bone->name();
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::GetSkinOutput(const bool* request, QLXMeshGroup** out) {
  if (!request || !out) return qlx::kNullPointer;
  if (!renderable_) return qlx::kNotInitialised;
  // The renderable is handed to the skin at this point, and the caller gets the input group, not
  // the deformed one.
  character_->skin()->renderable = renderable_;
  *out = character_->skin()->input;
  return qlx::kOk;
}

QLXRESULT QLXBonesManagerImpl::VisitSkinVertex(QLXSkinVertexVisitor* visitor, int32_t index) {
  if (!visitor) return qlx::kNullPointer;
  const QLXVertexWeights& weights = character_->skin()->weights;
  // Weights are absent after PrepareSkin unless kKeepSavedWeights was on.
  if (weights.empty()) return qlx::kNotInitialised;
  if (index < 0 || size_t(index) >= weights.size()) return qlx::kBadArgument;
  visitor->Visit(weights[size_t(index)], index);
  return qlx::kOk;
}

void QLXBonesManagerImpl::SetProgressCallback(std::function<void(const char*)> callback) {
  qlxSetSkinProgressCallback(std::move(callback));
}

void QLXBonesManagerImpl::progress(const char* stage) { qlxReportSkinProgress(stage); }

void QLXBonesManagerImpl::startTimer(uint32_t timer) {
  // Without a clock nothing is timed, and the totals stay at zero.
  if (now_ && timer < bones::kTimerCount) timerStart_[timer] = now_();
}

void QLXBonesManagerImpl::stopTimer(uint32_t timer) {
  if (!now_ || timer >= bones::kTimerCount) return;
  const float now = now_();
  // A clock that stands still or runs back adds nothing.
  if (now > timerStart_[timer]) timerTotal_[timer] += now - timerStart_[timer];
  // Stopping the skin-to-skin timer counts as one sample, and that alone can publish averages.
  if (timer != kSkinToSkin) return;
  ++samples_;
  if (timerTotal_[kSkinToSkin] <= kAveragingPeriod) return;
  for (uint32_t i = 0; i < bones::kTimerCount; ++i) {
    // All timers are divided by the same number of skinning calls, so each average is time per
    // skinned frame. Frames of 40 units publish at the 26th sample, when the total of 1040 passes
    // 1000, and give 40.
    timerAverage_[i] = timerTotal_[i] / float(samples_);
    timerTotal_[i] = 0;
  }
  samples_ = 0;
  bools_[kAveragesReady] = true;
}

QLXRESULT QLXBonesManagerImpl::GetTimerAverage(uint32_t timer, float* out) {
  if (!out) return qlx::kNullPointer;
  if (timer >= bones::kTimerCount) return qlx::kOutOfRange;
  *out = timerAverage_[timer];
  // The averages stand until the next set is published, and are zero before the first.
  return qlx::kOk;
}

}  // namespace ruvi
