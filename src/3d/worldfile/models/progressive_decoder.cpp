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
// More bones than any skin lets act on one vertex; a larger count is damage, and would cost a loop of that length.
constexpr uint32_t kMaxInfluences = 256;
// Working buffers start this small and double as the stream fills them.
constexpr uint32_t kInitialCapacity = 64;

uint32_t grownCapacity(uint32_t have, uint32_t need, uint32_t limit) {
  uint64_t capacity = std::max<uint32_t>(have, 1);
  while (capacity < need) capacity *= 2;
  return uint32_t(std::min<uint64_t>(capacity, limit));
}

// Room in a working mesh for `vertices` vertices and `faces` faces, both within the declared capacities.
QLXRESULT reserve(QLXMesh& mesh, uint32_t vertices, uint32_t faces, uint32_t maxVertices, uint32_t maxFaces) {
  if (vertices <= mesh.GetMaxNumVertices() && faces <= mesh.GetMaxNumFaces()) return qlx::kOk;
  return mesh.IncreaseSize(grownCapacity(mesh.GetMaxNumFaces(), faces, maxFaces),
                           grownCapacity(mesh.GetMaxNumVertices(), vertices, maxVertices));
}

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

QLXRESULT CQLXModifierDecoder::decodeChange(uint32_t m) {
  Progressive& p = *progressive_;
  Progressive::Mesh& w = p.meshes[m];
  QLXMesh* mesh = p.group.GetMesh(m);
  if (!mesh) return qlx::kFailed;
  CQLXBitStream& in = *p.stream;
  const uint32_t V = w.vertices, F = w.faces;
  uint32_t nv = 0, nu = 0, nf = 0, touchedCount = 0;
  QLX_TRY(in.ReadCompressedU32(pmesh::kNewVertices, &nv));
  QLX_TRY(in.ReadCompressedU32(pmesh::kFaceUpdates, &nu));
  QLX_TRY(in.ReadCompressedU32(pmesh::kNewFaces, &nf));
  QLX_TRY(in.ReadCompressedU32(pmesh::kTouched, &touchedCount));
  // A change moves each corner of the faces it touches at most once.
  if (uint64_t(V) + nv > w.maxVertices || uint64_t(F) + nf > w.maxFaces ||
      uint64_t(w.updatesDone) + nu > w.faceUpdates || touchedCount > w.maxFaces || w.nextChange >= w.changes ||
      uint64_t(nu) > 3 * uint64_t(touchedCount)) {
    return qlx::kBadGeometry;
  }
  std::vector<uint32_t> touched;
  for (uint32_t i = 0; i < touchedCount; ++i) {
    uint32_t value = 0;
    // Each entry is coded in a uniform context over the faces above the previous one; the arithmetic wraps, as
    // the writer's does, so an entry past the faces makes the next context plain.
    const uint32_t previous = i == 0 ? 0 : touched.back();
    QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + (i == 0 ? F : F - previous), &value));
    if (in.PastEnd()) return qlx::kBadFileData;
    const uint64_t entry = uint64_t(previous) + value;
    if (entry >= w.maxFaces) return qlx::kFailed;
    touched.push_back(uint32_t(entry));
  }
  QLX_TRY(reserve(*mesh, V + nv, F + nf, w.maxVertices, w.maxFaces));
  QLXFaceIter faces;
  QLXVector3Iter positions, normals;
  mesh->GetFaceIter(faces);
  mesh->GetPositionIter(positions);
  mesh->GetNormalIter(normals);
  const uint32_t attributes = mesh->GetAttributes();
  const uint32_t layers = vertex::layerCount(attributes);
  // The vertex at a corner of a touched face, which must lie within the mesh.
  const auto cornerVertex = [&](uint32_t listIndex, uint32_t corner, uint32_t* vertexIndex) -> QLXRESULT {
    if (listIndex >= touched.size() || corner > 2) return qlx::kBadGeometry;
    const QLXMeshFace* face = faces.Index(touched[listIndex]);
    if (!face) return qlx::kBadGeometry;
    *vertexIndex = (*face)[corner];
    return qlx::kOk;
  };
  // Reads a predictor: a corner kind, and the touched face when the kind names one.
  const auto predictor = [&](uint32_t cornerContext, uint32_t faceContext, uint32_t* vertexIndex,
                             bool* fromFace) -> QLXRESULT {
    uint8_t kind = 0;
    QLX_TRY(in.ReadCompressedU8(cornerContext, &kind));
    *fromFace = kind != pmesh::kNoFace;
    if (!*fromFace) return qlx::kOk;
    if (kind > 2) return qlx::kFailed;
    uint32_t listIndex = 0;
    QLX_TRY(in.ReadCompressedU32(faceContext, &listIndex));
    return cornerVertex(listIndex, kind, vertexIndex);
  };

  for (uint32_t k = 0; k < nv; ++k) {
    const uint32_t v = w.vertices++;
    if (in.PastEnd()) return qlx::kBadFileData;
    uint32_t from = 0;
    bool fromFace = false;
    QLXVector3* position = positions.Index(v);
    if (position) {
      QLX_TRY(predictor(pmesh::kPositionCorner, pmesh::kPositionFace, &from, &fromFace));
      QLXVector3 base;
      if (fromFace) {
        const QLXVector3* at = positions.Index(from);
        if (!at) return qlx::kBadGeometry;
        base = *at;
      }
      uint8_t signs = 0;
      uint32_t dx = 0, dy = 0, dz = 0;
      QLX_TRY(in.ReadCompressedU8(pmesh::kPositionSigns, &signs));
      QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dx));
      QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dy));
      QLX_TRY(in.ReadCompressedU32(pmesh::kPositionMagnitude, &dz));
      *position = {pmesh::reconstruct(base.x, dx, p.steps.position, signs & 1),
                   pmesh::reconstruct(base.y, dy, p.steps.position, signs & 2),
                   pmesh::reconstruct(base.z, dz, p.steps.position, signs & 4)};
    }
    if (QLXVector3* normal = normals.Index(v)) {
      QLX_TRY(predictor(pmesh::kNormalCorner, pmesh::kNormalFace, &from, &fromFace));
      QLXVector3 base{0, 0, 1};
      if (fromFace) {
        const QLXVector3* at = normals.Index(from);
        if (!at) return qlx::kBadGeometry;
        base = *at;
      }
      uint8_t signs = 0;
      uint32_t qz = 0, azimuth = 0;
      QLX_TRY(in.ReadCompressedU8(pmesh::kNormalSigns, &signs));
      QLX_TRY(in.ReadCompressedU32(pmesh::kNormalPolar, &qz));
      const float z = pmesh::polar(qz, p.steps.normal);
      QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + pmesh::azimuthSymbols(z, p.steps.normal), &azimuth));
      *normal = pmesh::reconstructNormal(base, qz, azimuth, signs, p.steps);
    }
    for (uint32_t layer = 0; layer < layers; ++layer) {
      QLXVector2Iter coordinates;
      mesh->GetTexCoordIter(coordinates, layer);
      QLXVector2* uv = coordinates.Index(v);
      if (!uv) return qlx::kBadGeometry;
      QLX_TRY(predictor(pmesh::kTexCorner, pmesh::kTexFace, &from, &fromFace));
      QLXVector2 base{0.5f, 0.5f};
      if (fromFace) {
        const QLXVector2* at = coordinates.Index(from);
        if (!at) return qlx::kBadGeometry;
        base = *at;
      }
      uint8_t signs = 0;
      uint32_t du = 0, dv = 0;
      QLX_TRY(in.ReadCompressedU8(pmesh::kTexSigns, &signs));
      QLX_TRY(in.ReadCompressedU32(pmesh::kTexMagnitude, &du));
      QLX_TRY(in.ReadCompressedU32(pmesh::kTexMagnitude, &dv));
      *uv = {pmesh::reconstruct(base.u, du, p.steps.texture, signs & 1),
             pmesh::reconstruct(base.v, dv, p.steps.texture, signs & 2)};
    }
    uint32_t weightCount = 0;
    QLX_TRY(in.ReadCompressedU32(pmesh::kWeightCount, &weightCount));
    if (weightCount > kMaxInfluences) return qlx::kBadGeometry;
    std::vector<uint32_t> bones;
    std::vector<float> weights;
    for (uint32_t i = 0; i < weightCount; ++i) {
      uint32_t bone = 0, quantised = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kWeightBone, &bone));
      if (i > 0) QLX_TRY(in.ReadCompressedU32(pmesh::kWeightValue, &quantised));
      if (in.PastEnd()) return qlx::kBadFileData;
      const float weight = i == 0 ? 1.0f : float(quantised) * p.steps.weight;
      if (i > 0) weights[0] -= weight;
      bones.push_back(bone);
      weights.push_back(weight);
    }
    if (weightCount > 0) {
      if (w.weightCounts.size() <= v) {
        w.weightCounts.resize(v + 1);
        w.weightBones.resize(v + 1);
        w.weights.resize(v + 1);
      }
      w.weightCounts[v] = weightCount;
      w.weightBones[v] = std::move(bones);
      w.weights[v] = std::move(weights);
    }
  }

  auto& record = p.updates.meshes[m];
  for (uint32_t k = 0; k < nu; ++k) {
    if (in.PastEnd()) return qlx::kBadFileData;
    uint32_t listIndex = 0, change = 0;
    uint8_t corner = 0, previousKind = 0;
    QLX_TRY(in.ReadCompressedU32(pmesh::kUpdateFace, &listIndex));
    if (listIndex >= touched.size()) return qlx::kFailed;
    QLX_TRY(in.ReadCompressedU8(pmesh::kUpdateCorner, &corner));
    if (corner > 2) return qlx::kBadGeometry;
    QLX_TRY(in.ReadCompressedU32(pmesh::kUpdateVertex, &change));
    QLXFaceUpdate update;
    update.face = touched[listIndex];
    update.corner = corner;
    if (change != 0) {
      if (change > nv) return qlx::kBadGeometry;
      update.newVertex = V + change - 1;
    } else {
      QLX_TRY(in.ReadU32(&update.newVertex));
      if (update.newVertex >= V + nv) return qlx::kBadGeometry;
    }
    QLX_TRY(in.ReadCompressedU8(pmesh::kUpdatePrevious, &previousKind));
    if (previousKind <= 2) {
      QLX_TRY(cornerVertex(listIndex, previousKind, &update.oldVertex));
    } else if (previousKind == pmesh::kPlainPrevious) {
      QLX_TRY(in.ReadU32(&update.oldVertex));
      if (update.oldVertex >= w.maxVertices) return qlx::kBadGeometry;
    } else {
      return qlx::kFailed;
    }
    record.faceUpdates.push_back(update);
    ++w.updatesDone;
  }

  for (uint32_t k = 0; k < nf; ++k) {
    if (in.PastEnd()) return qlx::kBadFileData;
    QLXMeshFace* face = faces.Index(w.faces++);
    if (!face) return qlx::kBadGeometry;
    for (uint32_t c = 0; c < 3; ++c) {
      uint8_t kind = 0;
      uint32_t index = 0;
      QLX_TRY(in.ReadCompressedU8(pmesh::kCornerKind, &kind));
      if (kind == pmesh::kCornerPlain) {
        QLX_TRY(in.ReadU32(&index));
      } else if (kind == pmesh::kCornerNewVertex) {
        uint32_t offset = 0;
        QLX_TRY(in.ReadCompressedU32(pmesh::kCornerNew, &offset));
        index = V + offset;
      } else if (kind <= pmesh::kCornerFromFace + 2) {
        uint32_t listIndex = 0, offset = 0, base = 0;
        QLX_TRY(in.ReadCompressedU32(pmesh::kCornerFace, &listIndex));
        QLX_TRY(in.ReadCompressedU32(pmesh::kCornerOffset, &offset));
        QLX_TRY(cornerVertex(listIndex, kind - pmesh::kCornerFromFace, &base));
        index = base + offset;
      } else {
        return qlx::kFailed;
      }
      // A face names vertices that exist once this change is made.
      if (index >= V + nv) return qlx::kBadGeometry;
      (*face)[c] = uint16_t(index);
    }
    if (p.neighbors) QLX_TRY(readAdjacency(in, m, w.faces - 1, touched));
  }
  record.changes.push_back({nv, nf, nu});
  ++w.nextChange;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::readAdjacency(CQLXBitStream& in, uint32_t m, uint32_t face,
                                             const std::vector<uint32_t>& touched) {
  // The adjacency of a new face: its flags, a corner byte per corner, and per corner the face across it, walked
  // to, counted or named. Every reference is checked before it is kept or followed.
  Progressive& p = *progressive_;
  QLXNeighborFace record;
  QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyFlags, &record.faceFlags));
  for (uint8_t& corner : record.edgeFlags) QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyCorner, &corner));
  uint64_t decodedFaces = 0;
  for (const std::vector<QLXNeighborFace>& faces : p.adjacency) decodedFaces += faces.size();
  for (uint32_t c = 0; c < 3; ++c) {
    uint8_t kind = 0;
    QLX_TRY(in.ReadCompressedU8(pmesh::kAdjacencyKind, &kind));
    uint32_t mesh = 0, value = 0;
    uint64_t across = 0;
    if (kind <= 2) {
      // From a corner of a touched face, around the rings decoded so far. A ring holds no more faces than there
      // are, so a longer walk is damage.
      uint32_t steps = 0;
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyWalkFace, &value));
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyWalkSteps, &steps));
      if (value >= touched.size() || steps > decodedFaces) return qlx::kBadGeometry;
      QLXRingPosition at{m, touched[value], kind};
      for (uint32_t k = 0; k < steps; ++k) {
        // A record's corner byte may name an edge past the third; a walk cannot go on from there.
        if (at.mesh >= p.adjacency.size() || at.face >= p.adjacency[at.mesh].size() || at.corner > 2)
          return qlx::kBadGeometry;
        const QLXNeighborFace& from = p.adjacency[at.mesh][at.face];
        at = {from.mesh[at.corner], from.face[at.corner], from.nextEdge(at.corner)};
      }
      mesh = at.mesh;
      across = at.face;
    } else if (kind == pmesh::kAdjacencyOwnFace - 2) {
      return qlx::kBadGeometry;
    } else {
      QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyMesh, &mesh));
      if (kind == pmesh::kAdjacencyOwnFace) {
        QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyAhead, &value));
        across = uint64_t(face) + value;
      } else if (kind == pmesh::kAdjacencyOwnFace - 1) {
        QLX_TRY(in.ReadCompressedU32(pmesh::kStatic + face, &value));
        across = value;
      } else {
        QLX_TRY(in.ReadCompressedU32(pmesh::kAdjacencyFromTouched, &value));
        if (kind - 6u >= touched.size()) return qlx::kBadGeometry;
        across = uint64_t(touched[kind - 6u]) + value;
      }
    }
    if (mesh >= p.meshes.size() || across >= p.meshes[mesh].maxFaces) return qlx::kBadGeometry;
    record.mesh[c] = mesh;
    record.face[c] = uint32_t(across);
  }
  std::vector<QLXNeighborFace>& faces = p.adjacency[m];
  if (face >= p.meshes[m].maxFaces) return qlx::kBadGeometry;
  if (faces.size() <= face) faces.resize(size_t(face) + 1);
  faces[face] = record;
  return qlx::kOk;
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
