// A model resource in a world file is the chain that heads at it: a generator (or a progressive mesh) followed
// by modifiers, each carried by a block that begins with the resource's name and the member's place in the chain.
// The decoder of one resource takes its blocks in file order and builds or updates the chain; the encoder walks a
// chain and writes a block for every member it knows.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/data_block.h"
#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/worldfile/manager/name_map.h"
#include "3d/worldfile/models/progressive_coding.h"

namespace ruvi {

class QLXSceneGraph;
class QLXModelData;
class QLXModelResource;
class QLXMeshGroup;
class QLXMultiResManager;
class QLXNeighborResController;
class CQLXSkeletonModifier;
struct QLXUpdatesGroup;

// A primitive's body begins with a field whose low two bits are its facing, all that other readers take of it: they
// leave the rest alone, whatever another writer put there. Above the facing a primitive built under another axis
// convention than the engine's own keeps that convention, plus one, with a mark in the top three bytes. The mark
// tells our field from another writer's bits, which must load as they always have; files of the engine's convention
// carry the facing alone.
namespace facing_field {
inline constexpr uint32_t kFacingBits = 3;
inline constexpr uint32_t kOrientationShift = 2, kOrientationBits = 0x3F;
inline constexpr uint32_t kMarkShift = 8, kMark = 0x52A7E5;
inline constexpr uint32_t kEngineOrientation = 1, kLastOrientation = 3;
}  // namespace facing_field

// The symbol of a script constant that names a kind of modifier ("sphere", "inker" ...). The scripting layer
// knows the symbols; until it installs its source, kinds read from a file are 0. Answers the source it replaces.
using QLXKindSymbolSource = uint32_t (*)(std::string_view constant);
QLXKindSymbolSource qlxSetKindSymbolSource(QLXKindSymbolSource source);
uint32_t qlxKindSymbol(std::string_view constant);

// A shader list as a block names it: the list's name and one shader name per mesh.
struct QLXShaderListNames {
  std::string name;
  std::vector<std::string> shaders;
};

class CQLXModifierDecoder final : public QLXUnknown {
 public:
  CQLXModifierDecoder();
  ~CQLXModifierDecoder() override;
  QLXRESULT Initialize(QLXCoreServices* services, CQLXNameMap* names);
  // A second resource block (a declaration or a generator) for the same resource is refused with kWrongState.
  QLXRESULT QueueBlock(QLXDataBlock* block);
  // Drains the queue into the chain headed by `*resource` (or a new one) and answers the head in `*resource`;
  // `*changed` tells whether the head is another object than the one passed in.
  QLXRESULT Decode(Ref<QLXModifier>* resource, bool* changed);
  QLXRESULT HasDecoded(bool* out) const;
  // Blocks queued since the last Decode, or a resolution stream still open.
  bool HasWork() const;

 private:
  using Handler = QLXRESULT (CQLXModifierDecoder::*)(QLXDataBlock& block, CQLXBitStream& in);
  struct Route {
    uint32_t first, last;
    Handler handler;
  };
  static const Route kRoutes[];

  QLXRESULT handle(QLXDataBlock& block);
  QLXRESULT readHead(CQLXBitStream& in, QLXModifier& member);
  // The head of a modifier's block. One that claims the place of the resource that heads the chain, or a place before
  // it, is put right behind the resource.
  QLXRESULT readModifierHead(CQLXBitStream& in, QLXModifier& member);
  QLXRESULT readShading(CQLXBitStream& in, QLXModifier& generator);
  // A shader list's name and `shaderCount` shader names, each through the load's name map.
  QLXRESULT readShaderList(CQLXBitStream& in, uint32_t shaderCount, QLXShaderListNames* list);
  QLXRESULT mapName(uint32_t palette, std::string* name) const;
  QLXRESULT insert(QLXModifier* modifier);
  template <class Generator, class Body>
  QLXRESULT decodeGenerator(CQLXBitStream& in, std::string_view kind, Body body);
  // A generator whose body starts with its facing.
  template <class Generator, class Body>
  QLXRESULT decodePrimitive(CQLXBitStream& in, std::string_view kind, Body body);

  QLXRESULT decodePlane(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeBox(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeSphere(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeCylinder(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeMesh(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeParticles(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeText(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodePhysicsMesh(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeUVMapper(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeSubdivision(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeInker(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodePhysics(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT decodeDeform(QLXDataBlock& block, CQLXBitStream& in);
  template <class Modifier>
  Ref<Modifier> findInChain() const {
    for (const Ref<QLXModifier>& member : chain_) {
      if (Ref<Modifier> found = qlxQuery<Modifier>(member.get())) return found;
    }
    return nullptr;
  }
  // The chain's modifier of that kind, or a new one given the scene graph; `*found` tells which.
  template <class Modifier>
  QLXRESULT findOrMake(Ref<Modifier>* out, bool* found);
  QLXRESULT DecodeQueuedBlocks();
  QLXRESULT ApplyResourceShaderLists(QLXModelData& data, uint32_t meshCount,
                                     const std::vector<QLXShaderListNames>& lists);

  // Progressive meshes.
  struct Progressive;
  QLXRESULT readResourceName(CQLXBitStream& in);
  QLXRESULT DecodeResourceDeclaration(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT DecodeSyncTables(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT DecodeBones(QLXDataBlock& block, CQLXBitStream& in);
  // Neighbour links and each new face's adjacency are read and checked; the adjacency is not kept yet.
  QLXRESULT DecodeNeighborLinks(QLXDataBlock& block, CQLXBitStream& in);
  QLXRESULT readAdjacency(CQLXBitStream& in, uint32_t mesh, uint32_t face, const std::vector<uint32_t>& touched);
  QLXRESULT handAdjacency(QLXModelResource& resource, QLXMeshGroup& group);
  QLXRESULT handBones(QLXModelData& data, bool* changed);
  QLXRESULT StartResolutionStream(QLXDataBlock& block, CQLXBitStream& in);
  // Decodes up to `*budget` steps of the open stream, closing it at its end or on a failure.
  QLXRESULT DecodeResolutionSteps(uint32_t* budget);
  uint32_t emptyStepsAhead() const;
  uint32_t nextChangeSync(uint32_t mesh) const;
  // One resolution change of one mesh, read as the stream gives it.
  struct Change;
  QLXRESULT decodeChange(uint32_t mesh);
  QLXRESULT UpdateModelResource(QLXModifier& head, bool* changed);
  QLXRESULT handNewGeometry(QLXModelData& data, QLXModifier& head);
  QLXRESULT handDeclaration(QLXModelData& data, QLXModelResource& resource);
  QLXRESULT handMesh(uint32_t mesh, QLXMeshGroup& group, QLXUpdatesGroup& updates);
  void closeStream();

  std::unique_ptr<Progressive> progressive_;

  Ref<QLXCoreServices> services_;
  Ref<QLXSceneGraph> graph_;
  Ref<CQLXNameMap> names_;
  std::deque<Ref<QLXDataBlock>> queue_;
  // The chain being built, by ascending chain index; members of equal index keep their arrival order.
  std::vector<Ref<QLXModifier>> chain_;
  uint32_t resourceType_ = 0;
  std::string resourceName_;
  bool processed_ = false;
  // A modifier of this decode claimed the resource's place.
  bool placeClaimed_ = false;
  bool decoded_ = false;
};

class CQLXModifierEncoder final : public QLXUnknown {
 public:
  CQLXModifierEncoder();
  ~CQLXModifierEncoder() override;
  QLXRESULT SetObject(QLXModifier* head, const std::string& name);
  // Values above 1000 count as 1000.
  QLXRESULT SetQualityFactor(uint32_t quality);
  uint32_t GetQualityFactor() const { return quality_; }
  // For a copy of what the world has marked: the resource's shader lists are written only for the nodes of `nodes`
  // that carry the mark, and for names that no node has, so that the other models of the resource stay behind.
  void SetMarkedNodesOnly(Ref<QLXPalette> nodes) { markedNodes_ = std::move(nodes); }
  // A progressive mesh is coded as a save codes it, and then given back the values it had before the coding put
  // the quantised ones in their place.
  void SetKeepMeshes(bool keep) { keepMeshes_ = keep; }
  // Writes every block of the chain into the queue; the first GetNextBlock runs it.
  QLXRESULT Encode();
  // The next block; kLastBlock with the last one, kQueueEmpty when the chain gave none.
  QLXRESULT GetNextBlock(Ref<QLXDataBlock>* out);
  QLXRESULT IsDone(bool* out) const;

 private:
  QLXRESULT encodeMember(QLXModifier& member);
  QLXRESULT writeShading(CQLXBitStream& out, QLXModifier& generator);
  QLXRESULT writeShaderLists(CQLXBitStream& out, QLXModelData& data, uint32_t meshCount, bool withNameCount);
  bool writesShaderList(QLXPalette& lists, uint32_t id) const;
  QLXRESULT finish(CQLXBitStream& out, uint32_t type, uint32_t priority = 0);

  // Progressive meshes.
  QLXRESULT encodeProgressive(QLXModelResource& resource, QLXModifier& member);
  QLXRESULT writeProgressive(QLXModelResource& resource, QLXModifier& member);
  QLXRESULT writeDeclaration(QLXModelResource& resource, QLXModifier& member);
  QLXRESULT countSteps();
  QLXRESULT writeSyncTables();
  QLXRESULT writeNeighborLinks();
  QLXRESULT writeAdjacency(CQLXBitStream& out, uint32_t mesh, uint32_t face);
  QLXRESULT writeSavedCoordinates();
  QLXRESULT writeLayerCoordinates();
  // Answers kLastBlock in `*status` once the last step is written.
  uint32_t firstChangingStep(const std::vector<uint32_t>& next, uint32_t from, uint32_t end) const;
  uint32_t stepsInBlock(uint32_t limit) const;
  QLXRESULT writeStreamBlock(uint32_t priority, uint32_t limit, QLXRESULT* status);
  // One resolution change of one mesh, written as the reader takes it.
  struct ChangeWriter;
  QLXRESULT writeChange(CQLXBitStream& out, uint32_t mesh, uint32_t change);
  QLXRESULT writeWeights(CQLXBitStream& out, uint32_t mesh, uint32_t vertex);
  float largestWeight();
  QLXRESULT writeBones(CQLXSkeletonModifier& skeleton);

  Ref<QLXModifier> head_;
  std::string name_;
  std::deque<Ref<QLXDataBlock>> blocks_;
  // The progressive mesh being written: its data, the steps its declaration chose, and per mesh how far the
  // stream has brought the decoder.
  Ref<QLXModelData> data_;
  QLXMeshGroup* group_ = nullptr;
  QLXUpdatesGroup* updates_ = nullptr;
  QLXMultiResManager* manager_ = nullptr;
  CQLXSkeletonModifier* skeleton_ = nullptr;  // behind the progressive mesh, giving its vertex weights
  std::unique_ptr<QLXMultiResManager> ownManager_;
  pmesh::Steps steps_;
  uint32_t meshCount_ = 0, stepsDone_ = 0, totalSteps_ = 0;
  std::vector<uint32_t> nextChange_, vertexCount_, faceCount_, nextFaceUpdate_;
  // With adjacency: every face's record as the resource holds it at its base resolution, and the controller whose
  // crack lists go with it.
  std::vector<std::vector<QLXNeighborFace>> adjacency_;
  QLXNeighborResController* controller_ = nullptr;
  uint32_t quality_ = 100;
  bool keepMeshes_ = false;
  Ref<QLXPalette> markedNodes_;
  bool done_ = true;
  bool encoded_ = false;
};

}  // namespace ruvi
