/*
 * Builds up stored constructs and gives a playing entry its matrix view of the bones. A construct
 * takes its duration and type from its motion and raises them as sub-constructs are added,
 * refusing one that would close a cycle. The skeleton mixer passes bone calls to the motion mixer
 * it owns, converting between matrices and location and rotation on the way. That mixer needs a
 * character before those calls can succeed.
 */
#include "3d/animation/mixer/mixer_construct.h"

#include <algorithm>

#include "3d/base/sg_matrix.h"
#include "3d/base/transform.h"
#include "3d/scene/nodes/node.h"

namespace ruvi {

QLXRESULT CQLXMixerConstruct::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXMixerConstruct::SetMotionResource(QLXMotionResource* motion) {
  motion_ = motion;
  if (!motion) {
    duration_ = 0;
    return qlx::kOk;
  }
  float duration = 0;
  uint32_t tracks = 0;
  // A failed query counts as zero, so a resource that cannot tell its track count gives the type
  // kNothing.
  if (qlxFailed(motion->GetDuration(&duration))) duration = 0;
  if (qlxFailed(motion->GetTrackCount(&tracks))) tracks = 0;
  duration_ = duration;
  type_ = tracks == 0 ? kNothing : tracks == 1 ? kOneTrack : kSeveralTracks;
  return qlx::kOk;
}

bool CQLXMixerConstruct::Contains(const QLXMixerConstruct* construct) {
  // Iterative over the entries, remembering what was seen, so that a cycle made elsewhere cannot loop here.
  std::vector<QLXMixerConstruct*> pending{this}, seen;
  while (!pending.empty()) {
    QLXMixerConstruct* next = pending.back();
    pending.pop_back();
    if (next == construct) return true;
    if (std::find(seen.begin(), seen.end(), next) != seen.end()) continue;
    seen.push_back(next);
    for (const QLXMapEntry& entry : next->GetEntryList()) {
      if (entry.construct) pending.push_back(entry.construct.get());
    }
  }
  return false;
}

QLXRESULT CQLXMixerConstruct::AddConstruct(QLXMixerConstruct* sub, const std::string& boneName) {
  if (!sub) return qlx::kNullPointer;
  // The search tests its starting point first, so this also refuses adding a construct to itself.
  if (sub->Contains(this)) return qlx::kBadArgument;
  if (boneName.empty()) {
    // Setting the motion again drops the old entries' share of the duration. With a motion of 2
    // and an old entry of 5, adding a construct of 3 takes the duration from 5 to 2 and then to 3.
    entries_.clear();
    SetMotionResource(motion_.get());
  }
  duration_ = std::max(duration_, sub->GetDuration());
  entries_.push_back({Ref<QLXMixerConstruct>(sub), boneName});
  if (sub->GetType() == kOneTrack && type_ == kNothing) type_ = kOneTrack;
  if (sub->GetType() == kSeveralTracks) type_ = kSeveralTracks;
  return QLXRESULT(sub->GetType());
}

QLXRESULT CQLXSkeletonMixer::GetMotionTimeLimits(float* start, float* end) {
  if (!mixer_) return qlx::kNotInitialised;
  mixer_->GetMotionTimeLimits(start, end);
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonMixer::GetBoneLocalMatrix(uint32_t boneIndex, QLXMatrix4x4* out) {
  if (!out) return qlx::kNullPointer;
  QLXVector3 location;
  QLXQuaternion rotation;
  const QLXRESULT result = mixer_->GetPositionExplicitly(int32_t(boneIndex), &location, &rotation, nullptr);
  if (qlxFailed(result)) return result;
  QLXMatrix4x4 matrix;
  matrix.SetRotation(rotation);
  // Column by column, these cells and the 1 below form the bottom row, which keeps the matrix
  // affine.
  matrix[3] = matrix[7] = matrix[11] = 0;
  matrix[15] = 1;
  matrix.setTranslationPart(location);
  *out = matrix;
  return result;
}

QLXRESULT CQLXSkeletonMixer::SetBoneLocalMatrix(uint32_t boneIndex, const QLXMatrix4x4* in) {
  if (!in) return qlx::kNullPointer;
  // The quaternion conversion expects a pure rotation: a scaled matrix gives its turn once the scale is off, and one
  // that cannot be taken apart converts as it is.
  QLXQuaternion rotation;
  QLXVector3 translation, scale;
  if (qlxFailed(in->Decompose(&translation, &rotation, &scale))) rotation.SetFromMatrix(*in);
  // The location comes from the matrix itself, so it holds even when the decomposition failed. The
  // null scale below leaves the bone's own scale in place.
  const QLXVector3 location = in->translationPart();
  return mixer_->SetPositionExplicitly(int32_t(boneIndex), &location, &rotation, nullptr);
}

QLXRESULT CQLXSkeletonMixer::GetBoneWorldMatrix(uint32_t boneIndex, float out[16]) {
  if (!out) return qlx::kNullPointer;
  QLXMatrix4x4 place;
  // Without a node, or when its matrix cannot be had, the place keeps its default value and the
  // call goes on.
  if (node_) {
    QLXSGMatrix local;
    if (qlxSucceeded(node_->GetLocalMatrix(&local))) place = local.toMatrix4x4();
  }
  float bone[16];
  const QLXRESULT result = mixer_->GetAbsoluteBoneMatrix(int32_t(boneIndex), bone);
  if (qlxFailed(result)) return result;
  QLXMatrix4x4 boneMatrix;
  std::copy(bone, bone + 16, boneMatrix.m.begin());
  QLXTransform world(place);
  QLXTransform second(boneMatrix);
  world.Multiply(second);
  const QLXMatrix4x4& product = world.matrix();
  std::copy(product.m.begin(), product.m.end(), out);
  return qlx::kOk;
}

QLXRESULT CQLXSkeletonMixer::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

}  // namespace ruvi
