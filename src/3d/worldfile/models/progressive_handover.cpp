// Handing a progressive mesh over to its model resource while it streams: what is new since the last hand-over is
// copied into the model data's meshes and updates, with the bones' weights and the faces' adjacency, and the
// resource is set to show everything decoded so far.
#include <algorithm>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/worldfile/models/modifier_coding.h"
#include "3d/worldfile/models/progressive_state.h"

namespace ruvi {

QLXRESULT CQLXModifierDecoder::handBones(QLXModelData& data, bool* changed) {
  Progressive& p = *progressive_;
  Ref<CQLXSkeletonModifier> skeleton = findInChain<CQLXSkeletonModifier>();
  if (skeleton && p.bonesPending) {
    chain_.erase(std::find(chain_.begin(), chain_.end(), Ref<QLXModifier>(skeleton.get())));
    skeleton = nullptr;
  }
  if (!skeleton) {
    skeleton = makeRef<CQLXSkeletonModifier>();
    // The bones of a mesh are a bones player's skeleton: the resource counts them and finds them by name.
    QLX_TRY(skeleton->ChooseMode(CQLXSkeletonModifier::Mode::kBones));
    QLXModifier& member = *skeleton;
    *changed = true;
    QLX_TRY(member.SetSceneGraph(graph_.get()));
    QLX_TRY(member.SetKind(qlxKindSymbol("bonesPlayer")));
    QLX_TRY(member.SetChainIndex(1));
    QLX_TRY(insert(&member));
    p.bonesPending = true;
  }
  QLXSkeletonDescription& description = skeleton->description();
  if (p.bonesPending) {
    p.bonesPending = false;
    for (uint32_t i = 0; i < p.bones.size(); ++i) QLX_TRY(description.SetBoneInfo(i, p.bones[i]));
    static_cast<QLXModifier&>(*skeleton).SetInput(&data);
    for (uint32_t m = 0; m < p.meshes.size(); ++m) {
      Progressive::Mesh& mesh = p.meshes[m];
      QLX_TRY(description.AllocateVertexWeights(m, mesh.maxVertices, mesh.skeletonWeights));
      mesh.weightsHanded = 0;
    }
  }
  for (uint32_t m = 0; m < p.meshes.size(); ++m) {
    Progressive::Mesh& mesh = p.meshes[m];
    for (; mesh.weightsHanded < mesh.vertices; ++mesh.weightsHanded) {
      const uint32_t v = mesh.weightsHanded;
      if (v >= mesh.weightCounts.size() || mesh.weightCounts[v] == 0) continue;
      for (const uint32_t bone : mesh.weightBones[v]) {
        if (bone >= p.bones.size()) return qlx::kBadGeometry;
      }
      const QLXRESULT given =
          description.SetVertexWeights(v, m, mesh.weightCounts[v], mesh.weightBones[v].data(), mesh.weights[v].data());
      // More weights than the skeleton keeps for the mesh.
      if (given == qlx::kOutOfRange) return qlx::kBadGeometry;
      if (qlxFailed(given) && given != qlx::kWrongState) return given;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::handAdjacency(QLXModelResource& resource, QLXMeshGroup& group) {
  // The controller stands where the rings of the faces already handed over are; the new faces' records are those
  // of the base resolution, which the controller's steps up expect to find.
  Progressive& p = *progressive_;
  QLXNeighborMesh* neighbors = group.GetNeighborMesh();
  QLXNeighborResController* controller = nullptr;
  if (!neighbors || qlxFailed(resource.GetNeighborResController(&controller)) || !controller) return qlx::kOk;
  controller->SetResolution(p.handed);
  if (p.linksRead && controller != p.linkedController) {
    for (uint32_t r = 0; r < p.links.size(); ++r) {
      QLXCrackRecord* head = nullptr;
      QLXCrackRecord* tail = nullptr;
      for (const Progressive::Link& link : p.links[r]) {
        QLXCrackRecord* record = controller->NewCrackRecord();
        if (!record) return qlx::kOutOfMemory;
        record->first = link.first;
        record->second = link.second;
        (tail ? tail->next : head) = record;
        tail = record;
      }
      controller->SetCrackList(r, head);
    }
    p.linkedController = controller;
  }
  for (uint32_t m = 0; m < p.meshes.size(); ++m) {
    const Progressive::Mesh& w = p.meshes[m];
    const std::vector<QLXNeighborFace>& records = p.adjacency[m];
    const auto last = std::min<uint32_t>(w.faces, uint32_t(records.size()));
    QLX_TRY(neighbors->Grow(m, last));
    for (uint32_t f = w.handedFaces; f < last; ++f) {
      QLXNeighborFace* target = neighbors->GetFace(m, f);
      if (!target) return qlx::kBadGeometry;
      *target = records[f];
    }
  }
  return qlx::kOk;
}

// The meshes, neighbour records and updates that a model data gets in place of geometry it got elsewhere; all that
// is decoded is handed over again.
QLXRESULT CQLXModifierDecoder::handNewGeometry(QLXModelData& data, QLXModifier& head) {
  Progressive& p = *progressive_;
  const auto count = uint32_t(p.meshes.size());
  QLXMeshInterleavedFactory* factory = nullptr;
  QLX_TRY(graph_->GetMeshFactory(&factory));
  auto meshes = std::make_unique<QLXMeshGroup>();
  QLX_TRY(meshes->Allocate(count));
  for (uint32_t i = 0; i < count; ++i) {
    const QLXMesh* working = p.group.GetMesh(i);
    std::unique_ptr<QLXMesh> made = factory->CreateMesh();
    if (!made || !working) return qlx::kOutOfMemory;
    QLX_TRY(made->Allocate(working->GetAttributes(), working->GetMaxNumVertices(), working->GetMaxNumFaces()));
    made->SetNumVertices(0);
    made->SetNumFaces(0);
    meshes->SetMesh(i, std::move(made));
  }
  if (p.neighbors) {
    // Records for the faces that the working meshes have room for, which grow with what arrives: a declaration's
    // counts are only the file's word, and the records grow with the faces handed over.
    std::vector<uint32_t> faceCounts;
    for (uint32_t i = 0; i < count; ++i) faceCounts.push_back(p.group.GetMesh(i)->GetMaxNumFaces());
    auto neighbors = std::make_unique<QLXNeighborMesh>();
    QLX_TRY(neighbors->Allocate(meshes.get(), faceCounts));
    meshes->SetNeighborMesh(std::move(neighbors));
    p.linkedController = nullptr;
  }
  auto steps = std::make_unique<QLXUpdatesGroup>();
  steps->meshes.resize(count);
  steps->sync.resize(count);
  steps->finalResolution = p.finalResolution;
  QLXMeshGroup* group = meshes.get();
  QLXUpdatesGroup* updates = steps.get();
  QLX_TRY(data.SetMeshGroup(std::move(meshes), graph_.get()));
  QLX_TRY(data.SetUpdatesGroup(std::move(steps)));
  p.handedGroup = group;
  p.handedUpdates = updates;
  p.handed = 0;
  p.syncCopied = false;
  for (Progressive::Mesh& mesh : p.meshes) {
    mesh.handedVertices = mesh.handedFaces = mesh.handedChanges = mesh.handedUpdates = 0;
  }
  // The resource makes its resolution manager for the new geometry, at its base.
  head.SetInput(&data);
  return qlx::kOk;
}

// What the declaration says of the whole resource: its shader lists, level-of-detail bias, bounds and mirroring.
QLXRESULT CQLXModifierDecoder::handDeclaration(QLXModelData& data, QLXModelResource& resource) {
  Progressive& p = *progressive_;
  QLX_TRY(ApplyResourceShaderLists(data, uint32_t(p.meshes.size()), p.shaderLists));
  resource.SetLODBias(p.bias);
  data.SetBoundingSphere(p.sphere.x, p.sphere.y, p.sphere.z, p.sphere.radius);
  data.SetAutoBounds(false);
  data.SetMirrorCorrection(p.mirrorCorrection);
  return qlx::kOk;
}

// The vertices, faces, changes and face updates of one mesh decoded since the last hand-over.
QLXRESULT CQLXModifierDecoder::handMesh(uint32_t i, QLXMeshGroup& group, QLXUpdatesGroup& updates) {
  Progressive& p = *progressive_;
  Progressive::Mesh& w = p.meshes[i];
  QLXMesh* target = group.GetMesh(i);
  QLXMesh* source = p.group.GetMesh(i);
  if (!target || !source) return qlx::kFailed;
  const bool newVertices = w.vertices > w.handedVertices, newFaces = w.faces > w.handedFaces;
  if (newVertices || newFaces) {
    const QLXRESULT copied =
        target->CopyRange(*source, newVertices ? w.handedVertices : 1, newVertices ? w.vertices - 1 : 0,
                          newFaces ? w.handedFaces : 1, newFaces ? w.faces - 1 : 0);
    if (qlxFailed(copied) && copied != qlx::kOutOfRange) return copied;
  }
  const QLXUpdates& from = p.updates.meshes[i];
  QLXUpdates& to = updates.meshes[i];
  if (w.handedChanges > from.changes.size() || w.handedUpdates > from.faceUpdates.size()) {
    return qlx::kBadGeometry;
  }
  to.changes.insert(to.changes.end(), from.changes.begin() + w.handedChanges, from.changes.end());
  to.faceUpdates.insert(to.faceUpdates.end(), from.faceUpdates.begin() + w.handedUpdates, from.faceUpdates.end());
  if (!p.syncCopied) updates.sync[i] = p.updates.sync[i];
  w.handedVertices = w.vertices;
  w.handedFaces = w.faces;
  w.handedChanges = uint32_t(from.changes.size());
  w.handedUpdates = uint32_t(from.faceUpdates.size());
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::UpdateModelResource(QLXModifier& head, bool* changed) {
  const Ref<QLXModelResource> resource = qlxQuery<QLXModelResource>(&head);
  if (!resource) return qlx::kNotSupported;
  Progressive* state = progressive_.get();
  if (!state || !decoded_ || !state->syncRead) return head.SetKind(qlxKindSymbol("lod"));
  Progressive& p = *state;
  const Ref<QLXModelData> data = head.GetInput();
  if (!data) return qlx::kNullPointer;
  QLXMeshGroup* group = nullptr;
  QLXUpdatesGroup* updates = nullptr;
  data->GetMeshGroup(&group);
  data->GetUpdatesGroup(&updates);
  if (!group || group != p.handedGroup || !updates || updates != p.handedUpdates) {
    QLX_TRY(handNewGeometry(*data, head));
    group = p.handedGroup;
    updates = p.handedUpdates;
  }
  if (p.shaderListsPending) {
    p.shaderListsPending = false;
    QLX_TRY(handDeclaration(*data, *resource));
  }
  // Once whole, the bounds are those of the vertices; a save still writes the sphere that the file declares.
  if (std::all_of(p.meshes.begin(), p.meshes.end(),
                  [](const Progressive::Mesh& mesh) { return mesh.vertices == mesh.maxVertices; })) {
    data->SetAutoBounds(true);
  }
  data->SetDeclaredSphere(p.sphere);
  // Both sides stand at the resolution of the previous hand-over while the new faces are copied, so that
  // their corners are those the resource's manager expects there.
  p.manager->SetResolution(p.handed);
  QLXMultiResManager* own = nullptr;
  if (qlxSucceeded(resource->GetMultiResManager(&own)) && own) own->SetResolution(p.handed);
  if (p.neighbors) QLX_TRY(handAdjacency(*resource, *group));
  for (uint32_t i = 0; i < p.meshes.size(); ++i) QLX_TRY(handMesh(i, *group, *updates));
  p.syncCopied = true;
  updates->availableResolution = p.current;
  updates->finalResolution = p.finalResolution;
  p.handed = p.current;
  data->AddChangeBits(qlx_change::kMeshStructure);
  data->InvalidateBounds();
  // The resource shows everything decoded so far.
  const float level = p.finalResolution ? float(p.current) / float(p.finalResolution) : 1.0f;
  QLX_TRY(resource->SetLODLevel(std::min(level, 1.0f)));
  if (own && own->GetResolution() != p.current) {
    own->SetResolution(p.current);
    QLXNeighborResController* controller = nullptr;
    if (qlxSucceeded(resource->GetNeighborResController(&controller)) && controller)
      controller->SetResolution(p.current);
  }
  if (p.bonesPresent) QLX_TRY(handBones(*data, changed));
  return head.SetKind(qlxKindSymbol("lod"));
}

}  // namespace ruvi
