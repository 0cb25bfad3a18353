// Decoding a progressive mesh: the declaration that sizes it, the sync tables that say at which global step each
// mesh changes, the resolution stream read a bounded share at a time, and the hand-over that copies what is new
// into the model resource's data so that a mesh shows while it is still streaming.
//
// Every count and index read here is checked against what it indexes before it is used; the offenders answer
// kBadGeometry, impossible kinds kFailed, and a loop over a count stops once the block has run out of bits.
#include <algorithm>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/worldfile/manager/loader.h"
#include "3d/worldfile/models/modifier_coding.h"
#include "3d/worldfile/models/progressive_state.h"

namespace ruvi {

namespace {

constexpr uint32_t kModelResources = uint32_t(QLXPaletteType::ModelResources);
constexpr uint32_t kShaders = uint32_t(QLXPaletteType::Shaders);
constexpr uint32_t kShaderListNames = uint32_t(QLXPaletteType::Nodes);
constexpr uint32_t kNeighborFlag = 2, kMirrorFlag = 4;
constexpr uint32_t kAttributeByte = 0xFF;
// Texture layers a mesh may carry.
constexpr uint32_t kMaxLayers = 8;
// Working buffers start this small and double as the stream fills them.
constexpr uint32_t kInitialCapacity = 64;

}  // namespace

QLXRESULT CQLXModifierDecoder::readResourceName(CQLXBitStream& in) {
  std::string name;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kModelResources, &name));
  return name == resourceName_ ? qlx::kOk : qlx::kFailed;
}

QLXRESULT CQLXModifierDecoder::DecodeResourceDeclaration(QLXDataBlock&, CQLXBitStream& in) {
  auto state = std::make_unique<Progressive>();
  Progressive& p = *state;
  const auto resource = makeRef<CQLXModelResource>();
  QLXModifier& member = *resource;
  QLX_TRY(member.SetSceneGraph(graph_.get()));
  std::string name;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kModelResources, &name));
  resourceName_ = name;
  uint32_t meshCount = 0;
  QLX_TRY(in.ReadU32(&p.attributes));
  QLX_TRY(in.ReadU32(&meshCount));
  p.neighbors = (p.attributes & kNeighborFlag) != 0;
  p.mirrorCorrection = (p.attributes & kMirrorFlag) != 0;
  // Records are kept as they are read, so a count larger than the block costs nothing.
  for (uint32_t i = 0; i < meshCount; ++i) {
    Progressive::Mesh mesh;
    QLX_TRY(in.ReadU32(&mesh.maxVertices));
    QLX_TRY(in.ReadU32(&mesh.maxFaces));
    QLX_TRY(in.ReadU32(&mesh.faceUpdates));
    QLX_TRY(in.ReadU32(&mesh.changes));
    QLX_TRY(in.ReadF32(&mesh.volume));
    QLX_TRY(in.ReadU32(&mesh.attributes));
    if (in.PastEnd()) return qlx::kBadFileData;
    mesh.attributes &= kAttributeByte;
    if (mesh.maxVertices > QLXMesh::kMaxVertices || mesh.maxFaces > QLXMesh::kMaxFaces ||
        vertex::layerCount(mesh.attributes) > kMaxLayers || !(mesh.attributes & vertex::kPositions)) {
      return qlx::kBadGeometry;
    }
    p.meshes.push_back(std::move(mesh));
  }
  uint32_t listCount = 0;
  QLX_TRY(in.ReadU32(&listCount));
  for (uint32_t i = 0; i < listCount; ++i) {
    Progressive::ShaderList list;
    QLX_TRY(in.ReadString(&list.name));
    QLX_TRY(mapName(kShaderListNames, &list.name));
    for (uint32_t k = 0; k < meshCount; ++k) {
      std::string shader;
      QLX_TRY(in.ReadString(&shader));
      QLX_TRY(mapName(kShaders, &shader));
      if (in.PastEnd()) return qlx::kBadFileData;
      list.shaders.push_back(std::move(shader));
    }
    if (in.PastEnd()) return qlx::kBadFileData;
    p.shaderLists.push_back(std::move(list));
  }
  QLX_TRY(in.ReadF32(&p.sphere.x));
  QLX_TRY(in.ReadF32(&p.sphere.y));
  QLX_TRY(in.ReadF32(&p.sphere.z));
  QLX_TRY(in.ReadF32(&p.sphere.radius));
  QLX_TRY(in.ReadF32(&p.bias));
  for (float* step : {&p.steps.position, &p.steps.texture, &p.steps.normal, &p.steps.angle, &p.steps.weight}) {
    QLX_TRY(in.ReadF32(step));
  }
  QLX_TRY(in.ReadU32(&p.finalResolution));
  if (in.PastEnd()) return qlx::kBadFileData;
  // A mesh changes at most once a global step. Steps where nothing changes carry nothing, so a mesh group has no
  // more steps than it could have changes: a vertex or a face at a time, or one of the declared changes.
  uint64_t stepBound = 0;
  for (const Progressive::Mesh& mesh : p.meshes) {
    if (mesh.changes > p.finalResolution) return qlx::kBadGeometry;
    stepBound += uint64_t(mesh.maxVertices) + mesh.maxFaces + mesh.changes;
  }
  if (p.finalResolution > stepBound) return qlx::kBadGeometry;

  QLXMeshInterleavedFactory* factory = nullptr;
  QLX_TRY(graph_->GetMeshFactory(&factory));
  QLX_TRY(p.group.Allocate(meshCount));
  for (uint32_t i = 0; i < meshCount; ++i) {
    const Progressive::Mesh& mesh = p.meshes[i];
    std::unique_ptr<QLXMesh> made = factory->CreateMesh();
    if (!made) return qlx::kOutOfMemory;
    QLX_TRY(made->Allocate(mesh.attributes, std::clamp(mesh.maxVertices, 1u, kInitialCapacity),
                           std::clamp(mesh.maxFaces, 1u, kInitialCapacity)));
    made->SetNumVertices(0);
    made->SetNumFaces(0);
    p.group.SetMesh(i, std::move(made));
  }
  p.updates.meshes.resize(meshCount);
  if (p.neighbors) p.adjacency.resize(meshCount);
  p.updates.sync.resize(meshCount);
  p.updates.finalResolution = p.finalResolution;
  p.manager = QLXMultiResManager::Create();
  if (!p.manager) return qlx::kOutOfMemory;
  QLX_TRY(p.manager->InitializeAtZero(&p.group, &p.updates));
  p.shaderListsPending = true;
  QLX_TRY(member.SetChainIndex(0));
  progressive_ = std::move(state);
  return insert(&member);
}

QLXRESULT CQLXModifierDecoder::DecodeSyncTables(QLXDataBlock&, CQLXBitStream& in) {
  if (!progressive_) return qlx::kFailed;
  Progressive& p = *progressive_;
  QLX_TRY(readResourceName(in));
  for (uint32_t m = 0; m < p.meshes.size(); ++m) {
    std::vector<uint32_t> table;
    uint32_t sum = 0;
    for (uint32_t k = 0; k < p.meshes[m].changes; ++k) {
      uint32_t increment = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kSyncIncrement, &increment));
      if (in.PastEnd()) return qlx::kBadFileData;
      sum += increment;
      table.push_back(sum);
    }
    p.updates.sync[m] = std::move(table);
  }
  p.syncRead = true;
  p.syncCopied = false;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::DecodeBones(QLXDataBlock&, CQLXBitStream& in) {
  // Bones behind a generator are read and left: only progressive meshes carry vertex weights in their file.
  QLX_TRY(readResourceName(in));
  uint32_t count = 0;
  QLX_TRY(in.ReadU32(&count));
  std::vector<QLXBoneInfo> bones;
  for (uint32_t i = 0; i < count; ++i) {
    QLXBoneInfo bone;
    QLX_TRY(in.ReadString(&bone.name));
    QLX_TRY(in.ReadI32(&bone.parent));
    if (bone.parent >= int32_t(count) || bone.parent == int32_t(i)) return qlx::kBadGeometry;
    QLX_TRY(in.ReadF32(&bone.length));
    for (float* value : {&bone.displacement.x, &bone.displacement.y, &bone.displacement.z, &bone.rotation.w,
                         &bone.rotation.x, &bone.rotation.y, &bone.rotation.z}) {
      QLX_TRY(in.ReadF32(value));
    }
    QLX_TRY(in.ReadU32(&bone.flags));
    if (bone.flags & QLXBoneInfo::kNoAutoLink) {
      // A link count and length that the skeleton does not keep.
      uint32_t links = 0;
      float length = 0;
      QLX_TRY(in.ReadU32(&links));
      QLX_TRY(in.ReadF32(&length));
    }
    if (bone.flags & QLXBoneInfo::kNoJointFitting) {
      for (float& joint : bone.joints) QLX_TRY(in.ReadF32(&joint));
    }
    for (uint32_t axis = 0; axis < 3; ++axis) {
      const uint32_t both = (QLXBoneInfo::kActiveX | QLXBoneInfo::kLimitedX) << axis;
      if ((bone.flags & both) != both) continue;
      QLX_TRY(in.ReadF32(&bone.maximum[axis]));
      QLX_TRY(in.ReadF32(&bone.minimum[axis]));
    }
    if (in.PastEnd()) return qlx::kBadFileData;
    bones.push_back(std::move(bone));
  }
  if (!progressive_) return qlx::kOk;
  Progressive& p = *progressive_;
  if (count > 0) {
    for (Progressive::Mesh& mesh : p.meshes) QLX_TRY(in.ReadU32(&mesh.skeletonWeights));
    if (in.PastEnd()) return qlx::kBadFileData;
    p.bones = std::move(bones);
    p.bonesPresent = true;
  }
  p.bonesPending = true;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::handBones(QLXModelData& data, bool* changed) {
  Progressive& p = *progressive_;
  Ref<CQLXSkeletonModifier> skeleton = findInChain<CQLXSkeletonModifier>();
  if (skeleton && p.bonesPending) {
    chain_.erase(std::find(chain_.begin(), chain_.end(), Ref<QLXModifier>(skeleton.get())));
    skeleton = nullptr;
  }
  if (!skeleton) {
    skeleton = makeRef<CQLXSkeletonModifier>();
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

QLXRESULT CQLXModifierDecoder::StartResolutionStream(QLXDataBlock& block, CQLXBitStream&) {
  if (!progressive_) return qlx::kNullPointer;
  Progressive& p = *progressive_;
  closeStream();
  Ref<QLXNameConverter> converter;
  services_->GetLanguageTools(&converter);
  const auto stream = makeRef<CQLXBitStream>();
  stream->SetNameMap(converter.get());
  uint32_t type = 0;
  block.GetBlockType(&type);
  if (type == block::kResolutionStreamFirst) stream->SetCountLimit(kQlxGeometryCountLimit);
  QLX_TRY(stream->SetDataBlock(&block));
  QLX_TRY(readResourceName(*stream));
  uint32_t steps = 0;
  QLX_TRY(stream->ReadU32(&steps));
  if (steps > p.finalResolution - std::min(p.current, p.finalResolution)) return qlx::kBadGeometry;
  p.stream = stream;
  p.streamSteps = steps;
  p.streamRead = 0;
  return qlx::kOk;
}

void CQLXModifierDecoder::closeStream() {
  if (!progressive_) return;
  progressive_->stream = nullptr;
  progressive_->streamSteps = progressive_->streamRead = 0;
}

QLXRESULT CQLXModifierDecoder::DecodeResolutionSteps(uint32_t* budget) {
  Progressive& p = *progressive_;
  if (!p.manager) return qlx::kNullPointer;
  QLXRESULT result = qlx::kOk;
  while (p.streamRead<p.streamSteps&& * budget> 0) {
    const uint32_t n = p.current;
    p.current = n + 1;
    ++p.streamRead;
    --*budget;
    p.manager->SetResolution(n);
    for (uint32_t m = 0; m < p.meshes.size() && qlxSucceeded(result); ++m) {
      const Progressive::Mesh& mesh = p.meshes[m];
      if (mesh.nextChange < mesh.changes && n + 1 >= p.updates.SyncAt(m, mesh.nextChange)) result = decodeChange(m);
    }
    p.updates.availableResolution = p.current;
    // A coder that failed has lost its place in the stream: nothing after it can be read.
    if (qlxFailed(result)) break;
  }
  if (qlxFailed(result) || p.streamRead >= p.streamSteps) closeStream();
  processed_ = false;
  decoded_ = true;
  return result;
}

QLXRESULT CQLXModifierDecoder::DecodeNeighborLinks(QLXDataBlock&, CQLXBitStream& in) {
  if (!progressive_) return qlx::kFailed;
  Progressive& p = *progressive_;
  if (!p.neighbors) return qlx::kOutOfMemory;  // no adjacency to link
  QLX_TRY(readResourceName(in));
  uint32_t steps = 0;
  QLX_TRY(in.ReadU32(&steps));
  if (steps > p.finalResolution) return qlx::kBadGeometry;
  std::vector<std::vector<Progressive::Link>> lists;
  for (uint32_t step = 0; step < steps; ++step) {
    uint32_t links = 0;
    QLX_TRY(in.ReadCompressedU32(pmesh::kLinkCount, &links));
    std::vector<Progressive::Link> list;
    for (uint32_t k = 0; k < links; ++k) {
      Progressive::Link link;
      QLX_TRY(in.ReadCompressedU32(pmesh::kLinkFirstMesh, &link.first.mesh));
      QLX_TRY(in.ReadU32(&link.first.face));
      QLX_TRY(in.ReadCompressedU32(pmesh::kLinkFirstCorner, &link.first.corner));
      QLX_TRY(in.ReadCompressedU32(pmesh::kLinkSecondMesh, &link.second.mesh));
      QLX_TRY(in.ReadU32(&link.second.face));
      QLX_TRY(in.ReadCompressedU32(pmesh::kLinkSecondCorner, &link.second.corner));
      if (in.PastEnd()) return qlx::kBadFileData;
      if (link.first.mesh >= p.meshes.size() || link.second.mesh >= p.meshes.size()) return qlx::kBadGeometry;
      link.first.corner %= 3;
      link.second.corner %= 3;
      list.push_back(link);
    }
    if (in.PastEnd()) return qlx::kBadFileData;
    lists.push_back(std::move(list));
  }
  p.links = std::move(lists);
  p.linksRead = true;
  p.linkedController = nullptr;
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
    for (uint32_t f = w.handedFaces; f < last; ++f) {
      QLXNeighborFace* target = neighbors->GetFace(m, f);
      if (!target) return qlx::kBadGeometry;
      *target = records[f];
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::UpdateModelResource(QLXModifier& head, bool* changed) {
  const Ref<QLXModelResource> resource = qlxQuery<QLXModelResource>(&head);
  if (!resource) return qlx::kNotSupported;
  Progressive* state = progressive_.get();
  if (state && decoded_ && state->syncRead) {
    Progressive& p = *state;
    const Ref<QLXModelData> data = head.GetInput();
    if (!data) return qlx::kNullPointer;
    const auto count = uint32_t(p.meshes.size());
    QLXMeshGroup* group = nullptr;
    QLXUpdatesGroup* updates = nullptr;
    data->GetMeshGroup(&group);
    data->GetUpdatesGroup(&updates);
    if (!group || group != p.handedGroup || !updates || updates != p.handedUpdates) {
      // Geometry the data got elsewhere is replaced, and everything decoded so far is handed over again.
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
        // Records for every face the declaration allows, as the resolution controller is sized by them.
        std::vector<uint32_t> faceCounts;
        for (const Progressive::Mesh& mesh : p.meshes) faceCounts.push_back(mesh.maxFaces);
        auto neighbors = std::make_unique<QLXNeighborMesh>();
        QLX_TRY(neighbors->Allocate(meshes.get(), faceCounts));
        meshes->SetNeighborMesh(std::move(neighbors));
        p.linkedController = nullptr;
      }
      auto steps = std::make_unique<QLXUpdatesGroup>();
      steps->meshes.resize(count);
      steps->sync.resize(count);
      steps->finalResolution = p.finalResolution;
      group = meshes.get();
      updates = steps.get();
      QLX_TRY(data->SetMeshGroup(std::move(meshes), graph_.get()));
      QLX_TRY(data->SetUpdatesGroup(std::move(steps)));
      p.handedGroup = group;
      p.handedUpdates = updates;
      p.handed = 0;
      p.syncCopied = false;
      for (Progressive::Mesh& mesh : p.meshes) {
        mesh.handedVertices = mesh.handedFaces = mesh.handedChanges = mesh.handedUpdates = 0;
      }
      // The resource makes its resolution manager for the new geometry, at its base.
      head.SetInput(data.get());
    }
    if (p.shaderListsPending) {
      p.shaderListsPending = false;
      std::vector<QLXShaderListNames> lists;
      for (const Progressive::ShaderList& list : p.shaderLists) lists.push_back({list.name, list.shaders});
      QLX_TRY(ApplyResourceShaderLists(*data, count, lists));
      resource->SetLODBias(p.bias);
      data->SetBoundingSphere(p.sphere.x, p.sphere.y, p.sphere.z, p.sphere.radius);
      data->SetAutoBounds(false);
      data->SetMirrorCorrection(p.mirrorCorrection);
    }
    if (std::all_of(p.meshes.begin(), p.meshes.end(),
                    [](const Progressive::Mesh& mesh) { return mesh.vertices == mesh.maxVertices; })) {
      data->SetAutoBounds(true);
    }
    // Both sides stand at the resolution of the previous hand-over while the new faces are copied, so that
    // their corners are those the resource's manager expects there.
    p.manager->SetResolution(p.handed);
    QLXMultiResManager* own = nullptr;
    if (qlxSucceeded(resource->GetMultiResManager(&own)) && own) own->SetResolution(p.handed);
    if (p.neighbors) QLX_TRY(handAdjacency(*resource, *group));
    for (uint32_t i = 0; i < count; ++i) {
      Progressive::Mesh& w = p.meshes[i];
      QLXMesh* target = group->GetMesh(i);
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
      QLXUpdates& to = updates->meshes[i];
      if (w.handedChanges > from.changes.size() || w.handedUpdates > from.faceUpdates.size()) {
        return qlx::kBadGeometry;
      }
      to.changes.insert(to.changes.end(), from.changes.begin() + w.handedChanges, from.changes.end());
      to.faceUpdates.insert(to.faceUpdates.end(), from.faceUpdates.begin() + w.handedUpdates, from.faceUpdates.end());
      if (!p.syncCopied) updates->sync[i] = p.updates.sync[i];
      w.handedVertices = w.vertices;
      w.handedFaces = w.faces;
      w.handedChanges = uint32_t(from.changes.size());
      w.handedUpdates = uint32_t(from.faceUpdates.size());
    }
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
  }
  return head.SetKind(qlxKindSymbol("lod"));
}

}  // namespace ruvi
