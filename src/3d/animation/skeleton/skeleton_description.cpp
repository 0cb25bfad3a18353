/*
 * Writes a character's bones and each mesh's packed skin weights, and reads both back. Bone
 * records go straight to the character's table and tree. Weights follow an order: a mesh is given
 * room, its vertices are appended, and their rest positions are filled in later from the skin's
 * input. Reading and overwriting weights share one forward search, which leaves the mesh's cursor
 * on an entry that the caller then compares with the vertex it wants. The cursors live beside the
 * skin's packed tables and can differ from them in number, so both sizes are tested before use.
 */
#include "3d/animation/skeleton/skeleton_description.h"

#include <algorithm>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/skin.h"

namespace ruvi {

// Starting again with four blank cursors also drops the allocated marks, so a mesh must be given
// room anew before it accepts weights for this character.
void QLXSkeletonDescription::SetCharacter(QLXCharacter* character) {
  character_ = character;
  cursors_.assign(4, Cursor{});
}

// A missing parent or link target does not stop the record: the remaining fields are still written
// and kQlxMissingBone is returned at the end. Parents should be described before their children,
// because a later record for an existing bone does not move it in the tree.
QLXRESULT QLXSkeletonDescription::SetBoneInfo(uint32_t boneIndex, const QLXBoneInfo& info) {
  if (!character_) return qlx::kNotInitialised;
  // The index is passed on as a signed 32-bit number below, where a larger one would turn
  // negative.
  if (boneIndex > uint32_t(INT32_MAX)) return qlx::kOutOfRange;
  QLXRESULT result = qlx::kOk;
  QLXBoneNode* bone = character_->GetBone(boneIndex);
  if (!bone) {
    bone = character_->CreateBone();
    character_->SetBoneAtIndex(int32_t(boneIndex), bone);
    // The new bone is already in the table here, so a record for bone 3 that names 3 as its parent
    // finds itself; the comparison keeps a bone from becoming its own child.
    if (info.parent < 0) {
      character_->AppendChild(bone);
    } else if (QLXBoneNode* parent = character_->GetBone(info.parent); parent && parent != bone) {
      parent->AppendChild(bone);
    } else {
      result = kQlxMissingBone;  // stays in the table, outside the tree
    }
  }
  QLXBoneNode::BoneShare& share = bone->bone();
  share.linkTarget = info.linkTarget;
  share.isLink = (info.flags & QLXBoneInfo::kIsLink) != 0;
  if (share.isLink) {
    // The target must already exist and be another bone. With the default linkTarget of 0, a link
    // record for bone 0 points at itself and reports kQlxMissingBone.
    QLXBoneNode* target = character_->GetBone(info.linkTarget);
    if (!target || target == bone) {
      result = kQlxMissingBone;
    } else {
      target->bone().links.SetLink(-1, bone);
    }
  }
  bone->SetName(info.name);
  share.index = int32_t(boneIndex);
  share.length = info.length;
  // Pose and reference get the same values, so the bone starts out in its reference pose.
  // GetBoneInfo reads the reference, which keeps its answer independent of a motion that changes
  // the pose.
  bone->pose.displacement = info.displacement;
  bone->pose.rotation = info.rotation;
  bone->share().referenceDisplacement = info.displacement;
  bone->share().referenceRotation = info.rotation;
  QLXJointConstraint& limits = share.rotationConstraint;
  for (int axis = 0; axis < 3; ++axis) {
    // Shifting the x flag by the axis gives the flags of y and z: for axis 2 these are bit 2
    // (active) and bit 5 (limited).
    limits.active[axis] = (info.flags & (QLXBoneInfo::kActiveX << axis)) != 0;
    limits.limited[axis] = (info.flags & (QLXBoneInfo::kLimitedX << axis)) != 0;
    limits.minimum[axis] = info.minimum[axis];
    limits.maximum[axis] = info.maximum[axis];
  }
  // The eight numbers are taken in pairs, in the order of this table, with x left at 0. For j = 3,
  // joints[6] and joints[7] become the y and z of jointScale[1]. GetBoneInfo uses the same order,
  // so the two tables must change together.
  QLXVector3* joints[4] = {&share.jointCentre[0], &share.jointScale[0], &share.jointCentre[1], &share.jointScale[1]};
  for (int j = 0; j < 4; ++j) *joints[j] = QLXVector3{0, info.joints[2 * j], info.joints[2 * j + 1]};
  share.autoLink = (info.flags & QLXBoneInfo::kNoAutoLink) == 0;
  share.jointFitting = (info.flags & QLXBoneInfo::kNoJointFitting) == 0;
  return result;
}

QLXRESULT QLXSkeletonDescription::GetBoneInfo(uint32_t boneIndex, QLXBoneInfo* out) const {
  if (!out) return qlx::kNullPointer;
  QLXBoneNode* bone = character_ ? character_->GetBone(boneIndex) : nullptr;
  if (!bone) return qlx::kOutOfRange;
  const QLXBoneNode::BoneShare& share = bone->bone();
  // A parent of -1 is reported both for a bone that hangs from the character and for one that
  // stayed outside the tree.
  QLXCoreNode* parent = bone->parent();
  out->parent = parent && parent->isBone() ? parent->asBone()->index() : -1;
  out->name = bone->name();
  out->length = share.length;
  out->displacement = bone->share().referenceDisplacement;
  out->rotation = bone->share().referenceRotation;
  // A fresh record starts with all three active bits set, so they have to be cleared before the
  // bone's own flags are added.
  out->flags = 0;
  const QLXJointConstraint& limits = share.rotationConstraint;
  for (int axis = 0; axis < 3; ++axis) {
    if (limits.active[axis]) out->flags |= QLXBoneInfo::kActiveX << axis;
    if (limits.limited[axis]) out->flags |= QLXBoneInfo::kLimitedX << axis;
    out->minimum[axis] = limits.minimum[axis];
    out->maximum[axis] = limits.maximum[axis];
  }
  if (!share.autoLink) out->flags |= QLXBoneInfo::kNoAutoLink;
  if (!share.jointFitting) out->flags |= QLXBoneInfo::kNoJointFitting;
  if (share.isLink) out->flags |= QLXBoneInfo::kIsLink;
  const QLXVector3* joints[4] = {&share.jointCentre[0], &share.jointScale[0], &share.jointCentre[1],
                                 &share.jointScale[1]};
  for (int j = 0; j < 4; ++j) {
    out->joints[2 * j] = joints[j]->y;
    out->joints[2 * j + 1] = joints[j]->z;
  }
  out->linkTarget = share.linkTarget;
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::AllocateVertexWeights(uint32_t meshIndex, uint32_t vertexCount,
                                                        uint32_t weightCount) {
  if (!character_) return qlx::kNotInitialised;
  // One mesh group holds at most 16-bit mesh indices; a larger one cannot come from a sound file.
  if (meshIndex > 0xFFFF) return qlx::kOutOfRange;
  character_->StoreReferences();
  // The limit on meshIndex above bounds how far this table can grow. Index 6 takes it from four
  // cursors to seven.
  if (cursors_.size() <= meshIndex) cursors_.resize(meshIndex + 1);
  Cursor& cursor = cursors_[meshIndex];
  cursor = Cursor{};
  cursor.weightCount = weightCount;
  QLXSkin& skin = *character_->skin();
  if (skin.packed.size() <= meshIndex) skin.packed.resize(meshIndex + 1);
  QLXPackWeights& packed = skin.packed[meshIndex];
  if (!packed.vertices().empty()) return qlx::kWrongState;
  packed.Allocate(vertexCount, weightCount);
  // This mark opens the mesh to GetWeightCount and SetVertexWeights. Being set last, it stays
  // false when the mesh already held vertices.
  cursor.allocated = true;
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::GetWeightCount(uint32_t meshIndex, uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  if (meshIndex >= cursors_.size() || !cursors_[meshIndex].allocated) return qlx::kOutOfRange;
  *out = cursors_[meshIndex].weightCount;
  // Weights made again (links, smoothing) may outnumber those the mesh was given: a file needs room for them all.
  const QLXSkin* skin = character_ ? character_->skin() : nullptr;
  // A mesh given room for 100 weights reports 100 while 40 are packed, and 120 once its skin holds
  // 120.
  if (skin && meshIndex < skin->packed.size()) {
    *out = std::max(*out, uint32_t(skin->packed[meshIndex].influences().size()));
  }
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::SetVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count,
                                                   const uint32_t* bones, const float* weights) {
  if (count == 0) return qlx::kOk;
  if (!bones || !weights) return qlx::kNullPointer;
  if (!character_) return qlx::kNotInitialised;
  QLXSkin& skin = *character_->skin();
  if (meshIndex >= skin.packed.size() || meshIndex >= cursors_.size() || !cursors_[meshIndex].allocated)
    return qlx::kOutOfRange;
  QLXPackWeights& packed = skin.packed[meshIndex];
  if (vertexIndex > 0xFFFF) return qlx::kOutOfRange;
  // Packed vertex numbers rise, so after n entries the next number is at least n. With 0, 1 and 5
  // packed, vertex 2 is refused here, while 4 passes and is left to Append.
  if (vertexIndex < packed.vertices().size()) return qlx::kWrongState;
  for (uint32_t i = 0; i < count; ++i)
    if (bones[i] > 0xFFFF) return qlx::kOutOfRange;
  // The rest position waits for the mesh to be complete.
  return packed.Append(vertexIndex, {}, {}, count, bones, weights);
}

void QLXSkeletonDescription::RefreshRestPositions() {
  if (!character_) return;
  QLXSkin& skin = *character_->skin();
  // Returning before the counters move means that a refresh without input loses nothing: the same
  // vertices are taken by a later call.
  if (!skin.input) return;
  for (size_t m = 0; m < skin.packed.size() && m < cursors_.size(); ++m) {
    std::vector<QLXPackVertex>& vertices = skin.packed[m].vertices();
    // The loop variable is the cursor's own counter, so the next call resumes with the vertices
    // appended since.
    for (size_t& v = cursors_[m].refreshed; v < vertices.size(); ++v)
      skin.RefreshPackedVertex(uint32_t(m), vertices[v]);
  }
}

// With vertices 2, 5 and 9 packed, seeking 6 steps to the entry of 9 and succeeds, so callers must
// compare the number found. Seeking 10 runs off the end and fails.
QLXRESULT QLXSkeletonDescription::seek(uint32_t meshIndex, uint32_t vertexIndex) {
  if (!character_) return qlx::kNotInitialised;
  const QLXSkin& skin = *character_->skin();
  if (meshIndex >= skin.packed.size() || meshIndex >= cursors_.size()) return qlx::kOutOfRange;
  Cursor& cursor = cursors_[meshIndex];
  const QLXPackWeights& packed = skin.packed[meshIndex];
  // The second test catches a table that has become shorter than the cursor's position, which
  // would otherwise index past its end.
  if (vertexIndex < cursor.lastVertex || cursor.next > packed.vertices().size()) {
    cursor.next = 0;
    cursor.lastVertex = 0;
    cursor.current = -1;
  }
  while (cursor.current < 0 || packed.vertices()[size_t(cursor.current)].vertex < vertexIndex) {
    const QLXPackVertex* vertex = packed.vertexAt(cursor.next);
    if (!vertex) return qlx::kNotInitialised;
    cursor.current = long(cursor.next++);
    cursor.lastVertex = vertex->vertex;
  }
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::GetVertexWeightCount(uint32_t vertexIndex, uint32_t meshIndex, uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = 0;
  if (qlxFailed(seek(meshIndex, vertexIndex))) return qlx::kOk;
  const QLXPackVertex& vertex = character_->skin()->packed[meshIndex].vertices()[size_t(cursors_[meshIndex].current)];
  // A gap counts as 0: with 2 and 5 packed, asking for 3 lands on 5, which is higher.
  if (vertex.vertex <= vertexIndex) *out = vertex.count;
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::GetVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count,
                                                   uint32_t* bones, float* weights) {
  if (!bones || !weights) return qlx::kNullPointer;
  if (const QLXRESULT found = seek(meshIndex, vertexIndex); qlxFailed(found)) return found;
  Cursor& cursor = cursors_[meshIndex];
  const QLXPackWeights& packed = character_->skin()->packed[meshIndex];
  const QLXPackVertex& vertex = packed.vertices()[size_t(cursor.current)];
  if (vertex.vertex != vertexIndex) return qlx::kNotFound;
  // The caller's arrays must match the stored count exactly; GetVertexWeightCount supplies it.
  if (count != vertex.count) return qlx::kWrongState;
  if (size_t(vertex.first) + count > packed.influences().size()) return qlx::kShortRead;
  for (uint32_t i = 0; i < count; ++i) {
    bones[i] = packed.influences()[vertex.first + i].bone;
    weights[i] = packed.influences()[vertex.first + i].weight;
  }
  // Marks the entry as read, so the next search begins by stepping to the entry after it. A
  // vertex's count therefore has to be asked for before its weights.
  cursor.current = -1;
  return qlx::kOk;
}

QLXRESULT QLXSkeletonDescription::ReplaceVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count,
                                                       const uint32_t* bones, const float* weights) {
  if (count == 0) return qlx::kOutOfRange;
  if (!bones || !weights) return qlx::kNullPointer;
  if (const QLXRESULT found = seek(meshIndex, vertexIndex); qlxFailed(found)) return found;
  QLXPackWeights& packed = character_->skin()->packed[meshIndex];
  const QLXPackVertex& vertex = packed.vertices()[size_t(cursors_[meshIndex].current)];
  if (vertex.vertex != vertexIndex) return qlx::kNotFound;
  if (count != vertex.count) return qlx::kWrongState;
  if (size_t(vertex.first) + count > packed.influences().size()) return qlx::kShortWrite;
  // Every bone is checked before the first weight is written, so a refused call leaves the vertex
  // as it was.
  for (uint32_t i = 0; i < count; ++i) {
    if (bones[i] > 0xFFFF) return qlx::kOutOfRange;
  }
  for (uint32_t i = 0; i < count; ++i) packed.influences()[vertex.first + i] = {weights[i], bones[i]};
  return qlx::kOk;
}

}  // namespace ruvi
