// Progressive meshes made step by step for tests and benchmarks, without a simplifier: every resolution change adds
// a vertex to a wavy strip with one or two faces, and every third one moves a corner of an older face onto the new
// vertex. The faces are kept at full resolution, as the resolution managers expect, with the update records that
// take them back down.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/bit_stream.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/multires/updates_group.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/palette/palette.h"

namespace ruvi::testing_pmesh {

struct MeshPlan {
  uint32_t changes = 8;
  // Change k of the mesh is applied above group resolution stride * k + offset.
  uint32_t stride = 1, offset = 0;
  QLXVertexAttributes flags = vertex::withLayers(vertex::kPositions | vertex::kNormals, 1);
};

struct Parts {
  std::unique_ptr<QLXMeshGroup> group;
  std::unique_ptr<QLXUpdatesGroup> updates;
};

inline std::unique_ptr<QLXMeshInterleaved> makeStrip(const MeshPlan& plan, uint32_t seed, QLXUpdates& steps) {
  struct Face {
    uint16_t v[3];
  };
  std::vector<Face> faces;
  uint32_t vertices = 0;
  for (uint32_t k = 0; k < plan.changes; ++k) {
    QLXResolutionChange change;
    if (k == 0) {
      change.numVertices = 3;
      faces.push_back({{0, 1, 2}});
      change.numFaces = 1;
    } else {
      const auto v = uint16_t(vertices);
      change.numVertices = 1;
      faces.push_back({{uint16_t(v - 2), uint16_t(v - 1), v}});
      change.numFaces = 1;
      if (k % 2 == 0) {
        faces.push_back({{uint16_t(v - 1), v, uint16_t(v - 3 + (k % 3 == 0))}});
        change.numFaces = 2;
      }
      if (k % 3 == 0) {
        // A corner of an older face moves onto the new vertex.
        const uint32_t face = (k * 7 + seed) % (uint32_t(faces.size()) - change.numFaces);
        const uint32_t corner = k % 3 == 0 ? (k / 3) % 3 : 0;
        steps.faceUpdates.push_back({face, corner, v, faces[face].v[corner]});
        faces[face].v[corner] = v;
        change.numFaceUpdates = 1;
      }
    }
    vertices += change.numVertices;
    steps.changes.push_back(change);
  }
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  if (qlxFailed(mesh->Allocate(plan.flags, vertices, uint32_t(faces.size())))) return nullptr;
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (uint32_t v = 0; v < vertices; ++v, it.Next()) {
    const float t = 0.3f * float(v) + float(seed);
    *it.GetPosition() = {std::cos(t) * (1 + 0.01f * float(v)), std::sin(t), 0.05f * float(v % 17)};
    if (QLXVector3* normal = it.GetNormal()) {
      const QLXVector3 n{std::cos(t) * 0.3f, std::sin(1.7f * t) * 0.4f, 0.8f + 0.1f * std::cos(2.3f * t)};
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      *normal = {n.x / length, n.y / length, n.z / length};
    }
    for (uint32_t layer = 0; layer < vertex::layerCount(plan.flags); ++layer) {
      *it.GetTexCoord(layer) = {0.01f * float(v) + 0.1f * float(layer), std::fmod(0.37f * float(v), 1.0f)};
    }
  }
  QLXMeshFace* out = mesh->GetFaceData();
  for (const Face& face : faces) *out++ = {{face.v[0], face.v[1], face.v[2]}};
  return mesh;
}

// A group of strips at full resolution and its updates, all data present.
inline Parts makeParts(const std::vector<MeshPlan>& plans) {
  Parts parts{std::make_unique<QLXMeshGroup>(), std::make_unique<QLXUpdatesGroup>()};
  parts.group->Allocate(uint32_t(plans.size()));
  parts.updates->meshes.resize(plans.size());
  parts.updates->sync.resize(plans.size());
  uint32_t final = 0;
  for (uint32_t i = 0; i < plans.size(); ++i) {
    parts.group->SetMesh(i, makeStrip(plans[i], i, parts.updates->meshes[i]));
    for (uint32_t k = 0; k < plans[i].changes; ++k) {
      const uint32_t sync = plans[i].stride * k + plans[i].offset;
      parts.updates->sync[i].push_back(sync);
      final = std::max(final, sync + 1);
    }
  }
  parts.updates->availableResolution = parts.updates->finalResolution = final;
  return parts;
}

// A model resource of the world under `name` showing the parts at full resolution.
inline Ref<CQLXModelResource> addResource(QLXSceneGraph& graph, const std::string& name, Parts parts) {
  auto resource = makeRef<CQLXModelResource>();
  QLXModifier& head = *resource;
  head.SetSceneGraph(&graph);
  const Ref<QLXModelData> data = head.GetInput();
  QLXMeshGroup* group = parts.group.get();
  QLXUpdatesGroup* updates = parts.updates.get();
  data->SetMeshGroup(std::move(parts.group), &graph);
  data->SetUpdatesGroup(std::move(parts.updates));
  auto manager = QLXMultiResManager::Create();
  manager->Initialize(group, updates);
  resource->SetInputWithManagers(data.get(), std::move(manager), nullptr);
  Ref<QLXPalette> palette;
  graph.GetPalette(uint32_t(QLXPaletteType::ModelResources), &palette);
  uint32_t id = 0;
  palette->Add(name, &id);
  palette->SetResourcePtr(id, static_cast<QLXMarker*>(&head));
  return resource;
}

// Gives a resource's progressive geometry its rings, built at full resolution, and a controller that keeps them in
// step with its resolution.
inline QLXRESULT addAdjacency(QLXModelResource& resource) {
  const Ref<QLXModelData> data = static_cast<QLXModifier&>(resource).GetInput();
  QLXMeshGroup* group = nullptr;
  QLXUpdatesGroup* updates = nullptr;
  data->GetMeshGroup(&group);
  data->GetUpdatesGroup(&updates);
  if (!group || !updates) return qlx::kNullPointer;
  auto manager = QLXMultiResManager::Create();
  QLXRESULT result = manager->Initialize(group, updates);
  if (qlxFailed(result)) return result;
  manager->SetResolution(updates->availableResolution);
  auto neighbors = std::make_unique<QLXNeighborMesh>();
  if (qlxFailed(result = neighbors->Allocate(group))) return result;
  if (qlxFailed(result = QLXNeighborMeshBuilder().Build(neighbors.get(), group, nullptr))) return result;
  auto controller = std::make_unique<QLXNeighborResController>();
  if (qlxFailed(result = controller->Build(group, manager.get(), neighbors.get(), updates, nullptr))) return result;
  group->SetNeighborMesh(std::move(neighbors));
  return resource.SetInputWithManagers(data.get(), std::move(manager), std::move(controller));
}

// Two bones: a root with limits and joints, and an arm hanging from it.
inline QLXBoneInfo rootBone() {
  QLXBoneInfo root;
  root.name = "root";
  root.displacement = {1, 2, 3};
  root.flags = QLXBoneInfo::kActiveX | QLXBoneInfo::kLimitedX | QLXBoneInfo::kNoJointFitting;
  root.maximum[0] = 40;
  root.minimum[0] = -30;
  for (uint32_t i = 0; i < 8; ++i) root.joints[i] = float(i) / 4;
  return root;
}

inline QLXBoneInfo armBone() {
  QLXBoneInfo arm;
  arm.name = "arm";
  arm.parent = 0;
  arm.length = 2.5f;
  arm.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
  arm.flags = QLXBoneInfo::kNoAutoLink;
  return arm;
}

// A skeleton of those bones behind the resource, weighting the vertices of its first mesh: every other vertex
// hangs from both bones (the arm's share growing with the index), the rest from the arm alone.
inline bool addSkeleton(QLXSceneGraph& graph, QLXModifier& resource) {
  auto skeleton = makeRef<CQLXSkeletonModifier>();
  static_cast<QLXModifier&>(*skeleton).SetSceneGraph(&graph);
  resource.AppendModifier(skeleton.get());
  QLXSkeletonDescription& bones = skeleton->description();
  if (qlxFailed(bones.SetBoneInfo(0, rootBone())) || qlxFailed(bones.SetBoneInfo(1, armBone()))) return false;
  QLXMeshGroup* group = nullptr;
  resource.GetInput()->GetMeshGroup(&group);
  const uint32_t vertices = group->GetMesh(0)->GetMaxNumVertices();
  if (qlxFailed(bones.AllocateVertexWeights(0, vertices, 2 * vertices))) return false;
  for (uint32_t v = 0; v < vertices; ++v) {
    const uint32_t both[] = {0, 1}, one[] = {1};
    const float split[] = {1 - float(v) / 64, float(v) / 64}, whole[] = {1};
    const QLXRESULT set =
        v % 2 ? bones.SetVertexWeights(v, 0, 1, one, whole) : bones.SetVertexWeights(v, 0, 2, both, split);
    if (qlxFailed(set)) return false;
  }
  return true;
}

// In a resolution stream of one triangle, the records of its three new vertices, vertex v predicted from the origin
// at (v, 1, 0), and of its three corners, corner c on vertex c.
inline void writeTriangleVertices(CQLXBitStream& stream) {
  for (uint32_t v = 0; v < 3; ++v) {
    stream.WriteCompressedU8(6, 4);  // predicted from the origin
    stream.WriteCompressedU8(7, 0);
    for (const uint32_t d : {v, 1u, 0u}) stream.WriteCompressedU32(8, d);
    stream.WriteCompressedU32(18, 0);
  }
  for (uint32_t c = 0; c < 3; ++c) {
    stream.WriteCompressedU8(25, 1);
    stream.WriteCompressedU32(26, c);
  }
}

}  // namespace ruvi::testing_pmesh
