// Writing a progressive mesh: its declaration, sync tables and exact texture coordinates, then the resolution
// stream cut into blocks of growing size and priority. The stream walks the meshes from empty to full one global
// step at a time and predicts every new value from a corner of a face that the step touches. The coding is
// closed-loop: each quantised value replaces the mesh's own, so that later predictions start where the decoder's
// will, and a saved mesh keeps its quantised values.
#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/worldfile/models/modifier_coding.h"

namespace ruvi {

namespace {

constexpr uint32_t kNeighborFlag = 2, kMirrorFlag = 4;
// The bits of an adjacency record that travel: the collapse corner and pin of a face, each corner's neighbour
// corner and direction. The marks of the edge finders are made again where they are needed.
constexpr uint8_t kCarriedFaceFlags = QLXNeighborResController::kCollapseMask | QLXNeighborResController::kPinned;
constexpr uint8_t kCarriedCornerFlags = QLXNeighborFace::kEdgeMask | QLXNeighborFace::kDescending;
// The colour bits of a mesh's layout are not carried.
constexpr uint32_t kCarriedAttributes = 0xF3;
// Priority of a resource that is not a marker.
constexpr uint32_t kDefaultPriority = 256;
constexpr uint32_t kSavedLayers = kQlxTextureLayers;

QLXRESULT endCompressed(CQLXBitStream& out) {
  // The coder's pending bits ride in a trailing word that is never read back.
  QLX_TRY(out.WriteU32(0));
  return out.AlignToNibble();
}

// Whether the sphere that a file declared for a mesh is written again in place of the one its vertices give. Its
// radius sets the position step, and the vertices that a read quantised to that step give a sphere a rounding away
// from it, so keeping it makes a second save of a read world write what the first did. A sphere that no longer fits
// the vertices, as one a damaged file declared, would code them far too finely or far too coarsely.
bool keepsDeclared(const QLXSphere& declared, const QLXSphere& computed) {
  constexpr float kMostRatio = 2;
  for (const float value : {declared.x, declared.y, declared.z, declared.radius}) {
    if (!std::isfinite(value)) return false;
  }
  return declared.radius >= computed.radius / kMostRatio && declared.radius <= computed.radius * kMostRatio;
}

// The widest spread of the texture coordinates of one layer of one mesh, along u or v, counting the middle of the
// texture that a vertex without a touched face is predicted from.
float textureSpread(QLXMeshGroup& group, uint32_t meshCount) {
  constexpr float kMiddle = 0.5f;
  float widest = 0;
  for (uint32_t m = 0; m < meshCount; ++m) {
    QLXMesh* mesh = group.GetMesh(m);
    if (!mesh) continue;
    for (uint32_t layer = 0; layer < vertex::layerCount(mesh->GetAttributes()); ++layer) {
      QLXVector2Iter coordinates;
      if (qlxFailed(mesh->GetTexCoordIter(coordinates, layer))) continue;
      QLXVector2 low{kMiddle, kMiddle}, high{kMiddle, kMiddle};
      for (uint32_t v = 0; v < mesh->GetMaxNumVertices(); ++v) {
        const QLXVector2* uv = coordinates.Index(v);
        if (!uv) break;
        low = {std::min(low.u, uv->u), std::min(low.v, uv->v)};
        high = {std::max(high.u, uv->u), std::max(high.v, uv->v)};
      }
      widest = std::max({widest, high.u - low.u, high.v - low.v});
    }
  }
  return widest;
}

// The vertices of a mesh as they were before the coding replaced their values with the quantised ones.
struct KeptVertices {
  QLXMeshInterleaved* mesh;
  std::vector<uint8_t> bytes;

  void putBack() const { std::copy(bytes.begin(), bytes.end(), mesh->GetVertexData()); }
};

std::vector<KeptVertices> keptVertices(QLXModifier& member) {
  std::vector<KeptVertices> kept;
  const Ref<QLXModelData> data = member.GetInput();
  QLXMeshGroup* group = nullptr;
  if (!data || qlxFailed(data->GetMeshGroup(&group)) || !group) return kept;
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    void* found = nullptr;
    QLXMesh* mesh = group->GetMesh(m);
    if (!mesh || qlxFailed(mesh->QueryImplementation(QLXMesh::kInterleavedId, &found)) || !found) continue;
    auto* interleaved = static_cast<QLXMeshInterleaved*>(found);
    const uint8_t* vertices = interleaved->GetVertexData();
    if (!vertices) continue;
    const size_t size = size_t(interleaved->GetMaxNumVertices()) * interleaved->GetVertexSize();
    kept.push_back({interleaved, std::vector<uint8_t>(vertices, vertices + size)});
  }
  return kept;
}

}  // namespace

// The steps the file declares are those the world holds: a load cut short leaves fewer than its file declared,
// and the changes it read all come within them. Steps at which nothing changes are written as they were read.
QLXRESULT CQLXModifierEncoder::countSteps() {
  totalSteps_ = updates_ ? std::min(updates_->availableResolution, updates_->finalResolution) : 0;
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::encodeProgressive(QLXModelResource& resource, QLXModifier& member) {
  float level = 1;
  resource.GetLODLevel(&level);
  // A motion's pose skins the meshes in place; the file takes the model's own geometry, in the reference pose.
  CQLXSkeletonModifier::SkinnedPose pose;
  CQLXSkeletonModifier* posed = nullptr;
  for (Ref<QLXModifier> behind = member.GetNextModifier(); behind && !posed; behind = behind->GetNextModifier()) {
    const auto skeleton = qlxQuery<CQLXSkeletonModifier>(behind.get());
    if (skeleton && skeleton->restPose(pose)) posed = skeleton.get();
  }
  const std::vector<KeptVertices> kept = keepMeshes_ ? keptVertices(member) : std::vector<KeptVertices>{};
  const QLXRESULT written = writeProgressive(resource, member);
  for (const KeptVertices& mesh : kept) mesh.putBack();
  if (posed) posed->putBackPose(pose);
  if (manager_) manager_->SetResolution(ownManager_ && updates_ ? updates_->availableResolution : 0);
  ownManager_.reset();
  manager_ = nullptr;
  // The resource shows what it showed before, also after a failure.
  const QLXRESULT restored = resource.SetLODLevel(level);
  return qlxFailed(written) ? written : restored;
}

QLXRESULT CQLXModifierEncoder::writeProgressive(QLXModelResource& resource, QLXModifier& member) {
  const uint32_t base = member.GetPriority();
  const uint32_t priority = base ? base : kDefaultPriority;
  QLX_TRY(writeDeclaration(resource, member));
  QLX_TRY(writeSyncTables());
  if (controller_) QLX_TRY(writeNeighborLinks());
  QLX_TRY(writeSavedCoordinates());
  QLX_TRY(writeLayerCoordinates());
  QLXMultiResManager* own = nullptr;
  if (qlxSucceeded(resource.GetMultiResManager(&own)) && own) {
    manager_ = own;  // standing at the base since the level went to 0
  } else if (group_ && updates_) {
    // Geometry that the resource does not manage stands at whatever it was given at: full resolution.
    ownManager_ = QLXMultiResManager::Create();
    if (!ownManager_) return qlx::kOutOfMemory;
    QLX_TRY(ownManager_->Initialize(group_, updates_));
    manager_ = ownManager_.get();
    manager_->SetResolution(0);
  }
  QLXRESULT status = qlx::kOk;
  for (uint32_t k = 0; status != qlx::kLastBlock; ++k) {
    const uint32_t limit = pmesh::kStepsPerBlock[std::min<size_t>(k, std::size(pmesh::kStepsPerBlock) - 1)];
    QLX_TRY(writeStreamBlock((k + 1) * priority, limit, &status));
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::writeDeclaration(QLXModelResource& resource, QLXModifier& member) {
  resource.SetLODLevel(0);
  data_ = member.GetInput();
  if (!data_) return qlx::kFailed;
  group_ = nullptr;
  updates_ = nullptr;
  data_->GetMeshGroup(&group_);
  data_->GetUpdatesGroup(&updates_);
  meshCount_ = group_ ? group_->GetNumMeshes() : 0;
  skeleton_ = nullptr;
  for (Ref<QLXModifier> behind = member.GetNextModifier(); behind && !skeleton_; behind = behind->GetNextModifier()) {
    if (const auto skeleton = qlxQuery<CQLXSkeletonModifier>(behind.get())) skeleton_ = skeleton.get();
  }
  QLX_TRY(countSteps());
  // Adjacency travels when the resource keeps its rings in step with its resolution; the records go as they stand
  // at the base, where a reader's controller starts.
  controller_ = nullptr;
  adjacency_.clear();
  QLXNeighborMesh* neighbors = group_ ? group_->GetNeighborMesh() : nullptr;
  QLXNeighborResController* controller = nullptr;
  if (neighbors && neighbors->GetNumMeshes() == meshCount_ &&
      qlxSucceeded(resource.GetNeighborResController(&controller)) && controller) {
    controller->SetResolution(0);
    controller_ = controller;
    for (uint32_t m = 0; m < meshCount_; ++m) {
      const QLXNeighborFace* records = neighbors->GetFaces(m);
      adjacency_.emplace_back(records, records + neighbors->GetNumFaces(m));
    }
  }
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32((data_->GetMirrorCorrection() ? kMirrorFlag : 0) | (controller_ ? kNeighborFlag : 0)));
  QLX_TRY(out.WriteU32(meshCount_));
  const std::vector<float>* volumes = nullptr;
  data_->GetMeshVolumes(&volumes);
  for (uint32_t i = 0; i < meshCount_; ++i) {
    const QLXMesh* mesh = group_->GetMesh(i);
    if (!mesh) return qlx::kFailed;
    const QLXUpdates* updates = updates_ ? updates_->GetUpdates(i) : nullptr;
    QLX_TRY(out.WriteU32(mesh->GetMaxNumVertices()));
    QLX_TRY(out.WriteU32(mesh->GetMaxNumFaces()));
    QLX_TRY(out.WriteU32(updates ? uint32_t(updates->faceUpdates.size()) : 0));
    QLX_TRY(out.WriteU32(updates ? uint32_t(updates->changes.size()) : 0));
    QLX_TRY(out.WriteF32(volumes && i < volumes->size() ? (*volumes)[i] : 0.0f));
    QLX_TRY(out.WriteU32(mesh->GetAttributes() & kCarriedAttributes));
  }
  // A shader list that cannot be written leaves the rest of the declaration as it is.
  writeShaderLists(out, *data_, meshCount_, false);
  QLXSphere sphere{0, 0, 0, 1};
  resource.SetLODLevel(1);
  data_->GetBoundingSphere(&sphere);
  resource.SetLODLevel(0);
  if (QLXSphere declared; data_->GetDeclaredSphere(&declared) && keepsDeclared(declared, sphere)) sphere = declared;
  for (const float value : {sphere.x, sphere.y, sphere.z, sphere.radius}) QLX_TRY(out.WriteF32(value));
  steps_ = pmesh::stepsFor(quality_, sphere.radius);
  if (group_) steps_.texture = pmesh::countableStep(steps_.texture, textureSpread(*group_, meshCount_));
  steps_.weight = pmesh::countableStep(steps_.weight, largestWeight());
  float bias = 1;
  resource.GetLODBias(&bias);
  QLX_TRY(out.WriteF32(bias));
  for (const float step : {steps_.position, steps_.texture, steps_.normal, steps_.angle, steps_.weight}) {
    QLX_TRY(out.WriteF32(step));
  }
  QLX_TRY(out.WriteU32(totalSteps_));
  return finish(out, block::kModelDeclaration);
}

// The largest weight that the stream writes, one after a vertex's first.
float CQLXModifierEncoder::largestWeight() {
  float largest = 0;
  if (!skeleton_ || !group_) return largest;
  QLXSkeletonDescription& description = skeleton_->description();
  for (uint32_t m = 0; m < meshCount_; ++m) {
    const QLXMesh* mesh = group_->GetMesh(m);
    for (uint32_t v = 0; mesh && v < mesh->GetMaxNumVertices(); ++v) {
      uint32_t count = 0;
      description.GetVertexWeightCount(v, m, &count);
      std::vector<uint32_t> bones(count);
      std::vector<float> weights(count);
      if (count < 2 || qlxFailed(description.GetVertexWeights(v, m, count, bones.data(), weights.data()))) continue;
      for (uint32_t k = 1; k < count; ++k) largest = std::max(largest, weights[k]);
    }
  }
  return largest;
}

QLXRESULT CQLXModifierEncoder::writeWeights(CQLXBitStream& out, uint32_t m, uint32_t v) {
  uint32_t count = 0;
  if (skeleton_) skeleton_->description().GetVertexWeightCount(v, m, &count);
  std::vector<uint32_t> bones(count);
  std::vector<float> weights(count);
  if (count > 0 && qlxFailed(skeleton_->description().GetVertexWeights(v, m, count, bones.data(), weights.data()))) {
    count = 0;
  }
  QLX_TRY(out.WriteCompressedU32(pmesh::kWeightCount, count));
  for (uint32_t k = 0; k < count; ++k) {
    QLX_TRY(out.WriteCompressedU32(pmesh::kWeightBone, bones[k]));
    // The first weight is what the others leave of 1; the others are truncated to their step.
    if (k > 0) QLX_TRY(out.WriteCompressedU32(pmesh::kWeightValue, pmesh::wholeSteps(weights[k], steps_.weight)));
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::writeBones(CQLXSkeletonModifier& skeleton) {
  const QLXSkeletonDescription& description = skeleton.description();
  std::vector<QLXBoneInfo> bones;
  for (QLXBoneInfo bone; qlxSucceeded(description.GetBoneInfo(uint32_t(bones.size()), &bone));) {
    bones.push_back(bone);
  }
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32(uint32_t(bones.size())));
  for (const QLXBoneInfo& bone : bones) {
    QLX_TRY(out.WriteString(bone.name));
    QLX_TRY(out.WriteI32(bone.parent));
    for (const float value : {bone.length, bone.displacement.x, bone.displacement.y, bone.displacement.z,
                              bone.rotation.w, bone.rotation.x, bone.rotation.y, bone.rotation.z}) {
      QLX_TRY(out.WriteF32(value));
    }
    QLX_TRY(out.WriteU32(bone.flags));
    if (bone.flags & QLXBoneInfo::kNoAutoLink) {
      // The link count and length, which the skeleton does not keep, at their defaults.
      QLX_TRY(out.WriteU32(0));
      QLX_TRY(out.WriteF32(1.0f));
    }
    if (bone.flags & QLXBoneInfo::kNoJointFitting) {
      for (const float joint : bone.joints) QLX_TRY(out.WriteF32(joint));
    }
    for (uint32_t axis = 0; axis < 3; ++axis) {
      const uint32_t both = (QLXBoneInfo::kActiveX | QLXBoneInfo::kLimitedX) << axis;
      if ((bone.flags & both) != both) continue;
      QLX_TRY(out.WriteF32(bone.maximum[axis]));
      QLX_TRY(out.WriteF32(bone.minimum[axis]));
    }
  }
  for (uint32_t m = 0; m < meshCount_; ++m) {
    uint32_t weights = 0;
    description.GetWeightCount(m, &weights);
    QLX_TRY(out.WriteU32(weights));
  }
  return finish(out, block::kBones);
}

QLXRESULT CQLXModifierEncoder::writeSyncTables() {
  if (meshCount_ != (updates_ ? updates_->GetNumMeshes() : 0)) return qlx::kFailed;
  nextChange_.assign(meshCount_, 0);
  vertexCount_.assign(meshCount_, 0);
  faceCount_.assign(meshCount_, 0);
  nextFaceUpdate_.assign(meshCount_, 0);
  stepsDone_ = 0;
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  for (uint32_t m = 0; m < meshCount_; ++m) {
    uint32_t previous = 0;
    const auto changes = uint32_t(updates_->meshes[m].changes.size());
    for (uint32_t k = 0; k < changes; ++k) {
      const uint32_t entry = updates_->SyncAt(m, k);
      QLX_TRY(out.WriteCompressedU32(pmesh::kSyncIncrement, entry - previous));
      previous = entry;
    }
  }
  QLX_TRY(endCompressed(out));
  return finish(out, block::kSyncTables);
}

QLXRESULT CQLXModifierEncoder::writeNeighborLinks() {
  // The splices of every step up, in the order the controller makes them.
  const uint32_t steps = totalSteps_;
  size_t faces = 0;
  for (const std::vector<QLXNeighborFace>& records : adjacency_) faces += records.size();
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32(steps));
  for (uint32_t r = 0; r < steps; ++r) {
    std::vector<const QLXCrackRecord*> list;
    for (const QLXCrackRecord* record = controller_->GetCrackList(r); record; record = record->next) {
      // A step splices no more ring positions than the faces have corners.
      if (list.size() > 3 * faces) return qlx::kFailed;
      list.push_back(record);
    }
    QLX_TRY(out.WriteCompressedU32(pmesh::kLinkCount, uint32_t(list.size())));
    for (const QLXCrackRecord* record : list) {
      QLX_TRY(out.WriteCompressedU32(pmesh::kLinkFirstMesh, record->first.mesh));
      QLX_TRY(out.WriteU32(record->first.face));
      QLX_TRY(out.WriteCompressedU32(pmesh::kLinkFirstCorner, record->first.corner));
      QLX_TRY(out.WriteCompressedU32(pmesh::kLinkSecondMesh, record->second.mesh));
      QLX_TRY(out.WriteU32(record->second.face));
      QLX_TRY(out.WriteCompressedU32(pmesh::kLinkSecondCorner, record->second.corner));
    }
  }
  QLX_TRY(endCompressed(out));
  return finish(out, block::kNeighborLinks);
}

QLXRESULT CQLXModifierEncoder::writeAdjacency(CQLXBitStream& out, uint32_t m, uint32_t face) {
  // Each face across a corner is named from this face's own index: behind it absolutely, from it onwards by the
  // distance.
  if (m >= adjacency_.size() || face >= adjacency_[m].size()) return qlx::kFailed;
  const QLXNeighborFace& record = adjacency_[m][face];
  QLX_TRY(out.WriteCompressedU8(pmesh::kAdjacencyFlags, uint8_t(record.faceFlags & kCarriedFaceFlags)));
  for (const uint8_t corner : record.edgeFlags)
    QLX_TRY(out.WriteCompressedU8(pmesh::kAdjacencyCorner, uint8_t(corner & kCarriedCornerFlags)));
  for (uint32_t c = 0; c < 3; ++c) {
    const bool behind = record.face[c] < face;
    QLX_TRY(out.WriteCompressedU8(pmesh::kAdjacencyKind,
                                  behind ? uint8_t(pmesh::kAdjacencyOwnFace - 1) : pmesh::kAdjacencyOwnFace));
    QLX_TRY(out.WriteCompressedU32(pmesh::kAdjacencyMesh, record.mesh[c]));
    if (behind) {
      QLX_TRY(out.WriteCompressedU32(pmesh::kStatic + face, record.face[c]));
    } else {
      QLX_TRY(out.WriteCompressedU32(pmesh::kAdjacencyAhead, record.face[c] - face));
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierEncoder::writeSavedCoordinates() {
  std::vector<QLXRenderRecord>* records = nullptr;
  data_->GetRenderRecords(&records);
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32(meshCount_));
  for (uint32_t m = 0; m < meshCount_; ++m) {
    const QLXRenderRecord* record = records && m < records->size() ? &(*records)[m] : nullptr;
    const bool saved = record && !record->authoredCoordinates.empty();
    const uint32_t count = saved ? group_->GetMesh(m)->GetMaxNumVertices() : 0;
    QLX_TRY(out.WriteU32(count));
    for (uint32_t i = 0; i < 2 * count; ++i) {
      QLX_TRY(out.WriteF32(i < record->authoredCoordinates.size() ? record->authoredCoordinates[i] : 0.0f));
    }
  }
  return finish(out, block::kTexCoords);
}

QLXRESULT CQLXModifierEncoder::writeLayerCoordinates() {
  std::vector<QLXRenderRecord>* records = nullptr;
  data_->GetRenderRecords(&records);
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  QLX_TRY(out.WriteU32(meshCount_));
  for (uint32_t m = 0; m < meshCount_; ++m) {
    QLXMesh* mesh = group_->GetMesh(m);
    const QLXRenderRecord* record = records && m < records->size() ? &(*records)[m] : nullptr;
    const uint32_t layers = vertex::layerCount(mesh->GetAttributes());
    const uint32_t count = mesh->GetMaxNumVertices();
    QLX_TRY(out.WriteU32(layers));
    QLX_TRY(out.WriteU32(count));
    for (uint32_t layer = 0; layer < layers; ++layer) {
      const bool kept = record && layer < kSavedLayers;
      QLX_TRY(out.WriteU8(kept ? record->layerChanged[layer] : 0));
      const std::vector<float>* buffer =
          kept && !record->layerCoordinates[layer].empty() ? &record->layerCoordinates[layer] : nullptr;
      QLXVector2Iter coordinates;
      mesh->GetTexCoordIter(coordinates, layer);
      for (uint32_t v = 0; v < count; ++v) {
        QLXVector2 uv;
        if (buffer) {
          if (2 * v + 1 < buffer->size()) uv = {(*buffer)[2 * v], (*buffer)[2 * v + 1]};
        } else if (const QLXVector2* at = coordinates.Index(v)) {
          uv = *at;
        }
        QLX_TRY(out.WriteF32(uv.u));
        QLX_TRY(out.WriteF32(uv.v));
      }
    }
  }
  return finish(out, block::kTexCoordsSecond);
}

// The first step from `from` on, below `end`, at which a mesh whose next change is `next` changes; `end` when none
// does.
uint32_t CQLXModifierEncoder::firstChangingStep(const std::vector<uint32_t>& next, uint32_t from, uint32_t end) const {
  uint64_t due = end;
  for (uint32_t m = 0; m < meshCount_; ++m) {
    if (next[m] >= updates_->meshes[m].changes.size()) continue;
    // A change comes at the step r at which r + 1 reaches its sync entry.
    const uint32_t sync = updates_->SyncAt(m, next[m]);
    due = std::min<uint64_t>(due, std::max<uint64_t>(from, sync == 0 ? 0 : sync - 1));
  }
  return uint32_t(due);
}

// A block holds `limit` steps that change something, the steps between them that change nothing, and those after the
// last change: steps that change nothing carry no bits, so however many a mesh has they add no blocks.
uint32_t CQLXModifierEncoder::stepsInBlock(uint32_t limit) const {
  std::vector<uint32_t> next = nextChange_;
  uint32_t at = std::min(stepsDone_, totalSteps_);
  for (uint32_t changing = 0; at < totalSteps_; ++changing) {
    const uint32_t due = firstChangingStep(next, at, totalSteps_);
    if (due >= totalSteps_) return totalSteps_ - stepsDone_;
    if (changing == limit) break;
    for (uint32_t m = 0; m < meshCount_; ++m) {
      if (next[m] < updates_->meshes[m].changes.size() && updates_->SyncAt(m, next[m]) <= uint64_t(due) + 1) ++next[m];
    }
    at = due + 1;
  }
  return at - std::min(stepsDone_, at);
}

QLXRESULT CQLXModifierEncoder::writeStreamBlock(uint32_t priority, uint32_t limit, QLXRESULT* status) {
  const uint32_t total = totalSteps_;
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  const uint32_t count = updates_ ? stepsInBlock(limit) : 0;
  QLX_TRY(out.WriteU32(count));
  for (const uint32_t end = stepsDone_ + count; stepsDone_ < end;) {
    // A run of steps that change nothing is passed at once.
    if (const uint32_t due = firstChangingStep(nextChange_, stepsDone_, end); due > stepsDone_) {
      stepsDone_ = due;
      if (manager_) manager_->SetResolution(due - 1);
      continue;
    }
    const uint32_t r = stepsDone_++;
    if (manager_) manager_->SetResolution(r);
    for (uint32_t m = 0; m < meshCount_; ++m) {
      const uint32_t c = nextChange_[m];
      if (c < updates_->meshes[m].changes.size() && updates_->SyncAt(m, c) <= stepsDone_) {
        QLX_TRY(writeChange(out, m, c));
        ++nextChange_[m];
      }
    }
  }
  QLX_TRY(endCompressed(out));
  QLX_TRY(finish(out, block::kResolutionStream, priority));
  *status = stepsDone_ >= total ? qlx::kLastBlock : qlx::kOk;
  return qlx::kOk;
}

}  // namespace ruvi
