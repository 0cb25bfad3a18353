// Decoding a progressive mesh: the declaration that sizes it, the sync tables that say at which global step each
// mesh changes, its bones and neighbour links, and the resolution stream read a bounded share at a time.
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
    QLXShaderListNames list;
    QLX_TRY(readShaderList(in, meshCount, &list));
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
  // A mesh changes at most once a global step. Steps at which no mesh changes carry no bits and are allowed, any
  // number of them, but where the meshes keep adjacency every step lists its splices, in the file and in what is
  // written of it again: there a mesh group has no more steps than its meshes could change in, a vertex or a face at
  // a time or one of their changes.
  uint64_t stepBound = 0;
  for (const Progressive::Mesh& mesh : p.meshes) {
    if (mesh.changes > p.finalResolution) return qlx::kBadGeometry;
    stepBound += uint64_t(mesh.maxVertices) + mesh.maxFaces + mesh.changes;
  }
  if (p.neighbors && p.finalResolution > stepBound) return qlx::kBadGeometry;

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

// The sync entry of the mesh's next change: 0 while the sync tables have not come, since a stream laid before them
// gives its changes one a step.
uint32_t CQLXModifierDecoder::nextChangeSync(uint32_t m) const {
  const Progressive& p = *progressive_;
  return p.syncRead ? p.updates.SyncAt(m, p.meshes[m].nextChange) : 0;
}

// The steps from the current one on at which no mesh has a change due, up to the end of the open stream.
uint32_t CQLXModifierDecoder::emptyStepsAhead() const {
  const Progressive& p = *progressive_;
  const uint32_t n = p.current;
  uint64_t firstDue = uint64_t(n) + (p.streamSteps - p.streamRead);
  for (uint32_t m = 0; m < p.meshes.size(); ++m) {
    const Progressive::Mesh& mesh = p.meshes[m];
    if (mesh.nextChange >= mesh.changes) continue;
    // The change is due at the step n at which n + 1 reaches its sync entry.
    const uint32_t sync = nextChangeSync(m);
    firstDue = std::min<uint64_t>(firstDue, std::max<uint64_t>(n, sync == 0 ? 0 : sync - 1));
  }
  return uint32_t(firstDue - n);
}

QLXRESULT CQLXModifierDecoder::DecodeResolutionSteps(uint32_t* budget) {
  Progressive& p = *progressive_;
  if (!p.manager) return qlx::kNullPointer;
  QLXRESULT result = qlx::kOk;
  while (p.streamRead<p.streamSteps&& * budget> 0) {
    // Steps at which nothing changes carry no bits: a run of them is passed at once, for one step of the call's
    // share, so that however many a file declares they cost no more than one that changes something.
    if (const uint32_t empty = emptyStepsAhead(); empty > 0) {
      p.current += empty;
      p.streamRead += empty;
      --*budget;
      p.updates.availableResolution = p.current - 1;
      p.manager->SetResolution(p.current - 1);
      p.updates.availableResolution = p.current;
      continue;
    }
    const uint32_t n = p.current;
    p.current = n + 1;
    ++p.streamRead;
    --*budget;
    p.manager->SetResolution(n);
    for (uint32_t m = 0; m < p.meshes.size() && qlxSucceeded(result); ++m) {
      const Progressive::Mesh& mesh = p.meshes[m];
      if (mesh.nextChange < mesh.changes && n + 1 >= nextChangeSync(m)) result = decodeChange(m);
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

}  // namespace ruvi
