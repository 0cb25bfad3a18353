// Writing a progressive mesh: its declaration, sync tables and exact texture coordinates, then the resolution
// stream cut into blocks of growing size and priority. The stream walks the meshes from empty to full one global
// step at a time and predicts every new value from a corner of a face that the step touches. The coding is
// closed-loop: each quantised value replaces the mesh's own, so that later predictions start where the decoder's
// will, and a saved mesh keeps its quantised values.
#include <algorithm>
#include <cmath>
#include <limits>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/mesh/group/mesh_group.h"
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

float squared(const QLXVector3& a, const QLXVector3& b) {
  const QLXVector3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

float squared(const QLXVector2& a, const QLXVector2& b) {
  const float du = a.u - b.u, dv = a.v - b.v;
  return du * du + dv * dv;
}

uint32_t stepMagnitude(float difference, float step) {
  // A resource without extent has no position step; its differences are not coded.
  return step > 0 ? pmesh::magnitude(difference, step) : 0;
}

}  // namespace

QLXRESULT CQLXModifierEncoder::encodeProgressive(QLXModelResource& resource, QLXModifier& member) {
  float level = 1;
  resource.GetLODLevel(&level);
  const QLXRESULT written = writeProgressive(resource, member);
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
  skeleton_ = nullptr;
  for (Ref<QLXModifier> behind = member.GetNextModifier(); behind && !skeleton_; behind = behind->GetNextModifier()) {
    if (const auto skeleton = qlxQuery<CQLXSkeletonModifier>(behind.get())) skeleton_ = skeleton.get();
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
  for (const float value : {sphere.x, sphere.y, sphere.z, sphere.radius}) QLX_TRY(out.WriteF32(value));
  steps_ = pmesh::stepsFor(quality_, sphere.radius);
  float bias = 1;
  resource.GetLODBias(&bias);
  QLX_TRY(out.WriteF32(bias));
  for (const float step : {steps_.position, steps_.texture, steps_.normal, steps_.angle, steps_.weight}) {
    QLX_TRY(out.WriteF32(step));
  }
  QLX_TRY(out.WriteU32(updates_ ? updates_->finalResolution : 0));
  return finish(out, block::kModelDeclaration);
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
    if (k > 0) QLX_TRY(out.WriteCompressedU32(pmesh::kWeightValue, uint32_t(weights[k] / steps_.weight)));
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
  const uint32_t steps = updates_->finalResolution;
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

QLXRESULT CQLXModifierEncoder::writeStreamBlock(uint32_t priority, uint32_t limit, QLXRESULT* status) {
  const uint32_t total = updates_ ? updates_->finalResolution : 0;
  CQLXBitStream out;
  QLX_TRY(out.WriteString(name_));
  const uint32_t count = std::min(limit, total - std::min(stepsDone_, total));
  QLX_TRY(out.WriteU32(count));
  for (uint32_t s = 0; s < count; ++s) {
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

QLXRESULT CQLXModifierEncoder::writeChange(CQLXBitStream& out, uint32_t m, uint32_t c) {
  QLXMesh* mesh = group_->GetMesh(m);
  if (!mesh) return qlx::kFailed;
  const QLXUpdates& record = updates_->meshes[m];
  const QLXResolutionChange& change = record.changes[c];
  const uint32_t first = nextFaceUpdate_[m];
  if (uint64_t(first) + change.numFaceUpdates > record.faceUpdates.size()) return qlx::kFailed;
  const uint32_t V0 = vertexCount_[m], F0 = faceCount_[m];
  QLX_TRY(out.WriteCompressedU32(pmesh::kNewVertices, change.numVertices));
  QLX_TRY(out.WriteCompressedU32(pmesh::kFaceUpdates, change.numFaceUpdates));
  QLX_TRY(out.WriteCompressedU32(pmesh::kNewFaces, change.numFaces));

  std::vector<uint32_t> touched;
  for (uint32_t k = 0; k < change.numFaceUpdates; ++k) touched.push_back(record.faceUpdates[first + k].face);
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  QLX_TRY(out.WriteCompressedU32(pmesh::kTouched, uint32_t(touched.size())));
  for (size_t i = 0; i < touched.size(); ++i) {
    const uint32_t previous = i == 0 ? 0 : touched[i - 1];
    QLX_TRY(out.WriteCompressedU32(pmesh::kStatic + (i == 0 ? F0 : F0 - previous), touched[i] - previous));
  }

  QLXFaceIter faces;
  QLXVector3Iter positions, normals;
  mesh->GetFaceIter(faces);
  mesh->GetPositionIter(positions);
  mesh->GetNormalIter(normals);
  // The candidates of every prediction: the corners of the touched faces as they stand at this step.
  struct Candidate {
    uint32_t face, corner, vertex;
  };
  std::vector<Candidate> candidates;
  for (uint32_t i = 0; i < touched.size(); ++i) {
    const QLXMeshFace* face = faces.Index(touched[i]);
    if (!face) return qlx::kFailed;
    for (uint32_t k = 0; k < 3; ++k) candidates.push_back({i, k, (*face)[k]});
  }
  // The nearest candidate by a distance; the first of equal ones wins.
  const auto nearest = [&candidates](auto&& distance) -> const Candidate* {
    const Candidate* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Candidate& candidate : candidates) {
      const float d = distance(candidate.vertex);
      if (!best || d < bestDistance) {
        best = &candidate;
        bestDistance = d;
      }
    }
    return best;
  };
  const auto writePredictor = [&out](const Candidate* from, uint32_t cornerContext, uint32_t faceContext) -> QLXRESULT {
    QLX_TRY(out.WriteCompressedU8(cornerContext, from ? uint8_t(from->corner) : pmesh::kNoFace));
    return from ? out.WriteCompressedU32(faceContext, from->face) : qlx::kOk;
  };

  const uint32_t attributes = mesh->GetAttributes();
  const uint32_t layers = vertex::layerCount(attributes);
  for (uint32_t v = V0; v < V0 + change.numVertices; ++v) {
    if (QLXVector3* position = positions.Index(v)) {
      const Candidate* from = nearest([&](uint32_t vertex) {
        const QLXVector3* at = positions.Index(vertex);
        return at ? squared(*at, *position) : std::numeric_limits<float>::infinity();
      });
      const QLXVector3* at = from ? positions.Index(from->vertex) : nullptr;
      if (from && !at) return qlx::kFailed;
      const QLXVector3 base = at ? *at : QLXVector3{};
      QLX_TRY(writePredictor(from, pmesh::kPositionCorner, pmesh::kPositionFace));
      const QLXVector3 d = *position - base;
      const uint8_t signs = uint8_t((d.x < 0 ? 1 : 0) | (d.y < 0 ? 2 : 0) | (d.z < 0 ? 4 : 0));
      const uint32_t qx = stepMagnitude(d.x, steps_.position), qy = stepMagnitude(d.y, steps_.position),
                     qz = stepMagnitude(d.z, steps_.position);
      QLX_TRY(out.WriteCompressedU8(pmesh::kPositionSigns, signs));
      QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qx));
      QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qy));
      QLX_TRY(out.WriteCompressedU32(pmesh::kPositionMagnitude, qz));
      *position = {pmesh::reconstruct(base.x, qx, steps_.position, signs & 1),
                   pmesh::reconstruct(base.y, qy, steps_.position, signs & 2),
                   pmesh::reconstruct(base.z, qz, steps_.position, signs & 4)};
    }
    if (QLXVector3* normal = normals.Index(v)) {
      const Candidate* from = nearest([&](uint32_t vertex) {
        const QLXVector3* at = normals.Index(vertex);
        return at ? squared(*at, *normal) : std::numeric_limits<float>::infinity();
      });
      const QLXVector3* at = from ? normals.Index(from->vertex) : nullptr;
      if (from && !at) return qlx::kFailed;
      const QLXVector3 p = at ? *at : QLXVector3{0, 0, 1};
      QLX_TRY(writePredictor(from, pmesh::kNormalCorner, pmesh::kNormalFace));
      const QLXVector3 n = *normal;
      QLXVector3 local = n;
      if (std::fabs(p.z) < 1.0f) {
        const float w = std::sqrt((1.0f - p.z) * (1.0f + p.z));
        local = {(p.z * p.x / w) * n.x + (p.z * p.y / w) * n.y - w * n.z, (p.x / w) * n.y - (p.y / w) * n.x,
                 p.x * n.x + p.y * n.y + p.z * n.z};
      }
      const float length = std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z);
      if (length > 0) local = {local.x / length, local.y / length, local.z / length};
      const uint32_t qz = pmesh::magnitude(local.z, steps_.normal);
      uint32_t azimuth = 0;
      if (qz < static_cast<uint32_t>(1.0 / double(steps_.normal) + 0.5)) {
        const double ring =
            std::max(std::fabs(double(local.x)), std::sqrt((1.0 - double(local.z)) * (1.0 + double(local.z))));
        const double cosine = ring > 0 ? std::min(1.0, std::fabs(double(local.x)) / ring) : 1.0;
        azimuth = static_cast<uint32_t>(ring * std::acos(cosine) / double(steps_.angle) + 0.5);
      }
      const uint8_t signs = uint8_t((local.x < 0 ? 1 : 0) | (local.y < 0 ? 2 : 0) | (local.z < 0 ? 4 : 0));
      QLX_TRY(out.WriteCompressedU8(pmesh::kNormalSigns, signs));
      QLX_TRY(out.WriteCompressedU32(pmesh::kNormalPolar, qz));
      const float z = pmesh::polar(qz, steps_.normal);
      QLX_TRY(out.WriteCompressedU32(pmesh::kStatic + pmesh::azimuthSymbols(z, steps_.normal), azimuth));
      *normal = pmesh::reconstructNormal(p, qz, azimuth, signs, steps_);
    }
    for (uint32_t layer = 0; layer < layers; ++layer) {
      QLXVector2Iter coordinates;
      mesh->GetTexCoordIter(coordinates, layer);
      QLXVector2* uv = coordinates.Index(v);
      if (!uv) return qlx::kFailed;
      const Candidate* from = nearest([&](uint32_t vertex) {
        const QLXVector2* at = coordinates.Index(vertex);
        return at ? squared(*at, *uv) : std::numeric_limits<float>::infinity();
      });
      const QLXVector2* at = from ? coordinates.Index(from->vertex) : nullptr;
      if (from && !at) return qlx::kFailed;
      const QLXVector2 base = at ? *at : QLXVector2{0.5f, 0.5f};
      QLX_TRY(writePredictor(from, pmesh::kTexCorner, pmesh::kTexFace));
      const float du = uv->u - base.u, dv = uv->v - base.v;
      const uint8_t signs = uint8_t((du < 0 ? 1 : 0) | (dv < 0 ? 2 : 0));
      const uint32_t qu = stepMagnitude(du, steps_.texture), qv = stepMagnitude(dv, steps_.texture);
      QLX_TRY(out.WriteCompressedU8(pmesh::kTexSigns, signs));
      QLX_TRY(out.WriteCompressedU32(pmesh::kTexMagnitude, qu));
      QLX_TRY(out.WriteCompressedU32(pmesh::kTexMagnitude, qv));
      *uv = {pmesh::reconstruct(base.u, qu, steps_.texture, signs & 1),
             pmesh::reconstruct(base.v, qv, steps_.texture, signs & 2)};
    }
    QLX_TRY(writeWeights(out, m, v));
  }

  for (uint32_t k = 0; k < change.numFaceUpdates; ++k) {
    const QLXFaceUpdate& update = record.faceUpdates[first + k];
    const auto at = std::lower_bound(touched.begin(), touched.end(), update.face);
    const auto listIndex = uint32_t(at - touched.begin());
    QLX_TRY(out.WriteCompressedU32(pmesh::kUpdateFace, listIndex));
    QLX_TRY(out.WriteCompressedU8(pmesh::kUpdateCorner, uint8_t(update.corner)));
    const uint32_t offset = update.newVertex < V0 ? 0 : update.newVertex - V0 + 1;
    QLX_TRY(out.WriteCompressedU32(pmesh::kUpdateVertex, offset));
    if (offset == 0) QLX_TRY(out.WriteU32(update.newVertex));
    const QLXMeshFace* face = faces.Index(update.face);
    if (!face) return qlx::kFailed;
    uint8_t previous = pmesh::kPlainPrevious;
    for (uint8_t corner = 0; corner < 3 && previous == pmesh::kPlainPrevious; ++corner) {
      if ((*face)[corner] == update.oldVertex) previous = corner;
    }
    QLX_TRY(out.WriteCompressedU8(pmesh::kUpdatePrevious, previous));
    if (previous == pmesh::kPlainPrevious) QLX_TRY(out.WriteU32(update.oldVertex));
  }

  for (uint32_t k = 0; k < change.numFaces; ++k) {
    const QLXMeshFace* face = faces.Index(F0 + k);
    if (!face) return qlx::kFailed;
    for (uint32_t corner = 0; corner < 3; ++corner) {
      const uint32_t x = (*face)[corner];
      if (x >= V0) {
        QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, pmesh::kCornerNewVertex));
        QLX_TRY(out.WriteCompressedU32(pmesh::kCornerNew, x - V0));
        continue;
      }
      const Candidate* below = nullptr;
      for (const Candidate& candidate : candidates) {
        if (candidate.vertex <= x && (!below || x - candidate.vertex < x - below->vertex)) below = &candidate;
      }
      if (!below) {
        QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, pmesh::kCornerPlain));
        QLX_TRY(out.WriteU32(x));
        continue;
      }
      QLX_TRY(out.WriteCompressedU8(pmesh::kCornerKind, uint8_t(pmesh::kCornerFromFace + below->corner)));
      QLX_TRY(out.WriteCompressedU32(pmesh::kCornerFace, below->face));
      QLX_TRY(out.WriteCompressedU32(pmesh::kCornerOffset, x - below->vertex));
    }
    if (controller_) QLX_TRY(writeAdjacency(out, m, faceCount_[m]));
    ++faceCount_[m];
  }
  vertexCount_[m] += change.numVertices;
  nextFaceUpdate_[m] += change.numFaceUpdates;
  return qlx::kOk;
}

}  // namespace ruvi
