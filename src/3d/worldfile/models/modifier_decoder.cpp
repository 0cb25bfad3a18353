// Reading a model resource's chain: each block is routed by its type to the reader of its kind, which finds or
// makes the member and puts it in its place in the chain; generators read their shader lists with them.
#include "3d/worldfile/models/modifier_coding.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/base/blocks/block_types.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/geometry/deform/deform_modifier.h"
#include "3d/geometry/mapping/uv_generator.h"
#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/geometry/particles/particle_generator.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/geometry/subdivision/subdiv_modifier.h"
#include "3d/geometry/text/text_modifier.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/models/style.h"
#include "3d/scene/palette/palette.h"
#include "3d/worldfile/manager/loader.h"
#include "3d/worldfile/models/generator_bodies.h"
#include "3d/worldfile/models/progressive_state.h"

namespace ruvi {

namespace {

QLXKindSymbolSource gKindSymbols = nullptr;

constexpr uint32_t kModelResources = uint32_t(QLXPaletteType::ModelResources);
constexpr uint32_t kShaders = uint32_t(QLXPaletteType::Shaders);
// Shader lists are named after the models that use them.
constexpr uint32_t kShaderListNames = uint32_t(QLXPaletteType::Nodes);
// The vertices of a grid of rows by columns, checked against the limit.
QLXRESULT checkGrid(uint64_t rows, uint64_t columns, uint64_t grids = 1) {
  return rows * columns * grids <= kMaxLoadedVertices ? qlx::kOk : qlx::kBadGeometry;
}

// A primitive's size from a file, held to what the script's setter takes: finite, and above 0 where a shape of no
// size would be no shape (a plane's sides, a sphere's radius), else at least 0.
QLXRESULT checkSize(float size, bool positive) {
  return std::isfinite(size) && (positive ? size > 0 : size >= 0) ? qlx::kOk : qlx::kOutOfRange;
}
// A plane takes two vertices along each side at least, as a box does.
constexpr uint32_t kFewestPlaneVertices = 2;

// A subdivision error is a percentage: more counts as all.
constexpr float kMostError = 100;

uint32_t typeOf(QLXDataBlock& block) {
  uint32_t type = 0;
  block.GetBlockType(&type);
  return type;
}

// The place in a chain of the resource that heads it. A chain headed by a modifier has no geometry to change, draws
// nothing and cannot be saved: a modifier's block that claims the place, or one before it, takes the place right behind
// the resource, and with no resource to take it the chain is damaged.
constexpr int32_t kResourcePlace = 0;

int32_t chainIndexOf(QLXModifier& member) {
  int32_t index = 0;
  member.GetChainIndex(&index);
  return index;
}

QLXRESULT readFacing(CQLXBitStream& in, QLXPrimitive& primitive) {
  using namespace facing_field;
  uint32_t facing = 0;
  QLX_TRY(in.ReadU32(&facing));
  if (const uint32_t kept = facing >> kOrientationShift & kOrientationBits;
      facing >> kMarkShift == kMark && kept != 0 && kept - 1 <= kLastOrientation) {
    QLX_TRY(primitive.SetPrimitiveOrientation(kept - 1));
  }
  return primitive.SetFacing(uint8_t(facing & kFacingBits));
}

QLXRESULT readSwitch(CQLXBitStream& in, bool* on) {
  uint8_t value = 0;
  QLX_TRY(in.ReadU8(&value));
  *on = value != 0;
  return qlx::kOk;
}

}  // namespace

QLXKindSymbolSource qlxSetKindSymbolSource(QLXKindSymbolSource source) { return std::exchange(gKindSymbols, source); }

uint32_t qlxKindSymbol(std::string_view constant) { return gKindSymbols ? gKindSymbols(constant) : 0; }

const CQLXModifierDecoder::Route CQLXModifierDecoder::kRoutes[] = {
    {block::kSyncTablesFirst, block::kSyncTablesFirst, &CQLXModifierDecoder::DecodeSyncTables},
    {block::kModelDeclaration, block::kModelDeclaration, &CQLXModifierDecoder::DecodeResourceDeclaration},
    {block::kResolutionStreamFirst, block::kResolutionStreamFirst, &CQLXModifierDecoder::StartResolutionStream},
    {block::kSyncTables, block::kSyncTables, &CQLXModifierDecoder::DecodeSyncTables},
    {block::kResolutionStream, block::kResolutionStream, &CQLXModifierDecoder::StartResolutionStream},
    {block::kNeighborLinks, block::kNeighborLinks, &CQLXModifierDecoder::DecodeNeighborLinks},
    {block::kBones, block::kBones, &CQLXModifierDecoder::DecodeBones},
    {block::kNeighborLinksFirst, block::kNeighborLinksFirst, &CQLXModifierDecoder::DecodeNeighborLinks},
    {block::kMeshGenerator, block::kMeshGenerator, &CQLXModifierDecoder::decodeMesh},
    {block::kPlaneGenerator, block::kPlaneGenerator, &CQLXModifierDecoder::decodePlane},
    {block::kBoxGenerator, block::kBoxGenerator, &CQLXModifierDecoder::decodeBox},
    {block::kSphereGenerator, block::kSphereGenerator, &CQLXModifierDecoder::decodeSphere},
    {block::kCylinderFirst, block::kCylinderFirst, &CQLXModifierDecoder::decodeCylinder},
    {block::kParticleFirst, block::kParticleFirst, &CQLXModifierDecoder::decodeParticles},
    {block::kGlyphGenerator, block::kGlyphGenerator, &CQLXModifierDecoder::decodeText},
    {block::kParticleGenerator, block::kParticleGenerator, &CQLXModifierDecoder::decodeParticles},
    {block::kCylinderGenerator, block::kCylinderGenerator, &CQLXModifierDecoder::decodeCylinder},
    {block::kPhysicsMesh, block::kPhysicsMesh, &CQLXModifierDecoder::decodePhysicsMesh},
    {block::kUVModifier, block::kUVModifier, &CQLXModifierDecoder::decodeUVMapper},
    {block::kSubdivModifier, block::kSubdivModifier, &CQLXModifierDecoder::decodeSubdivision},
    {block::kInkerModifierFirst, block::kInkerModifierFirst, &CQLXModifierDecoder::decodeInker},
    {block::kPhysicsModifier, block::kPhysicsModifier, &CQLXModifierDecoder::decodePhysics},
    {block::kDeformModifier, block::kDeformModifier, &CQLXModifierDecoder::decodeDeform},
    {block::kInkerModifier, block::kInkerModifier, &CQLXModifierDecoder::decodeInker},
};

CQLXModifierDecoder::CQLXModifierDecoder() = default;
CQLXModifierDecoder::~CQLXModifierDecoder() = default;

QLXRESULT CQLXModifierDecoder::Initialize(QLXCoreServices* services, CQLXNameMap* names) {
  if (!services) return qlx::kNullPointer;
  if (services_) return qlx::kWrongState;
  Ref<QLXSceneGraph> graph;
  if (const QLXRESULT found = services->GetSceneGraph(&graph); qlxFailed(found)) return found;
  graph_ = graph;
  services_ = services;
  names_ = names;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::QueueBlock(QLXDataBlock* block) {
  if (!services_) return qlx::kNotInitialised;
  if (!block) return qlx::kNullPointer;
  const uint32_t type = typeOf(*block);
  const bool resourceBlock =
      type == block::kModelDeclaration || (type >= block::kFirstGenerator && type <= block::kLastGenerator);
  if (resourceBlock) {
    if (resourceType_ != 0) return qlx::kWrongState;
    resourceType_ = type;
  }
  queue_.emplace_back(block);
  processed_ = false;
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::HasDecoded(bool* out) const {
  if (!out) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  *out = decoded_;
  return qlx::kOk;
}

bool CQLXModifierDecoder::HasWork() const { return !processed_ || (progressive_ && progressive_->stream); }

QLXRESULT CQLXModifierDecoder::insert(QLXModifier* modifier) {
  if (!modifier) return qlx::kNullPointer;
  const int32_t index = chainIndexOf(*modifier);
  const auto after = std::find_if(chain_.begin(), chain_.end(),
                                  [index](const Ref<QLXModifier>& m) { return chainIndexOf(*m) > index; });
  chain_.insert(after, Ref<QLXModifier>(modifier));
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::Decode(Ref<QLXModifier>* resource, bool* changed) {
  if (!resource || !changed) return qlx::kNullPointer;
  if (!services_) return qlx::kNotInitialised;
  chain_.clear();
  const Ref<QLXModifier> passed = *resource;
  if (passed) {
    passed->SetChainIndex(kResourcePlace);
    // A modifier that a script added has no place of its own (-1), which would sort it before the resource that the
    // file brings: each keeps its place in the chain behind the resource, at least right behind it.
    int32_t behind = kResourcePlace + 1;
    for (Ref<QLXModifier> member = passed->GetNextModifier(); member; member = member->GetNextModifier()) {
      if (chainIndexOf(*member) < behind) member->SetChainIndex(behind);
      behind = chainIndexOf(*member);
      insert(member.get());
    }
    for (const Ref<QLXModifier>& member : chain_) member->SetNextModifier(nullptr);
    passed->SetNextModifier(nullptr);
  }
  QLXRESULT result = qlx::kOk;
  placeClaimed_ = false;
  if (!processed_) result = DecodeQueuedBlocks();
  const bool resourceDecoded = !chain_.empty() && chainIndexOf(*chain_.front()) == kResourcePlace;
  if (placeClaimed_ && !resourceDecoded && !passed && qlxSucceeded(result)) result = qlx::kBadGeometry;
  Ref<QLXModifier> head;
  if (resourceDecoded && qlxSucceeded(result)) {
    head = chain_.front();
    *changed = head != passed;
  } else if (passed) {
    head = passed;
    chain_.insert(chain_.begin(), passed);
  }
  if (head && resourceType_ == block::kModelDeclaration && qlxSucceeded(result)) {
    const QLXRESULT handed = UpdateModelResource(*head, changed);
    if (qlxFailed(handed)) result = handed;
  }
  if (head) {
    for (size_t i = 0; i < chain_.size(); ++i) {
      chain_[i]->SetNextModifier(i + 1 < chain_.size() ? chain_[i + 1].get() : nullptr);
    }
  }
  chain_.clear();
  *resource = head;
  if (qlxSucceeded(result) && progressive_ && progressive_->stream) return qlx::kMoreWork;
  return result;
}

QLXRESULT CQLXModifierDecoder::DecodeQueuedBlocks() {
  // Blocks behind an open resolution stream wait until it ends; one call decodes a bounded share of the steps.
  uint32_t budget = pmesh::kStepsPerDecode;
  QLXRESULT result = qlx::kOk;
  for (;;) {
    if (progressive_ && progressive_->stream) {
      result = DecodeResolutionSteps(&budget);
      if (qlxFailed(result) || progressive_->stream) return result;
      continue;
    }
    if (queue_.empty()) break;
    // A block that fails comes off all the same: a later call goes on with those behind it.
    const Ref<QLXDataBlock> block = queue_.front();
    queue_.pop_front();
    result = handle(*block);
    if (qlxFailed(result)) return result;
  }
  processed_ = true;
  return result;
}

QLXRESULT CQLXModifierDecoder::handle(QLXDataBlock& block) {
  const uint32_t type = typeOf(block);
  for (const Route& route : kRoutes) {
    if (type < route.first || type > route.last) continue;
    Ref<QLXNameConverter> converter;
    services_->GetLanguageTools(&converter);
    CQLXBitStream in;
    in.SetNameMap(converter.get());
    if (type == block::kSyncTablesFirst || type == block::kNeighborLinksFirst) in.SetCountLimit(kQlxGeometryCountLimit);
    in.SetDataBlock(&block);
    decoded_ = true;
    return (this->*route.handler)(block, in);
  }
  // Blocks of other types in the geometry ranges carry nothing for the chain.
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::mapName(uint32_t palette, std::string* name) const {
  if (!names_) return qlx::kOk;
  CQLXNameMapTable* table = names_->GetTable(palette);
  return table ? table->MapName(name) : qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::readHead(CQLXBitStream& in, QLXModifier& member) {
  std::string name;
  uint32_t index = 0;
  QLX_TRY(in.ReadString(&name));
  QLX_TRY(mapName(kModelResources, &name));
  resourceName_ = name;
  QLX_TRY(in.ReadU32(&index));
  return member.SetChainIndex(int32_t(index));
}

QLXRESULT CQLXModifierDecoder::readModifierHead(CQLXBitStream& in, QLXModifier& member) {
  QLX_TRY(readHead(in, member));
  if (chainIndexOf(member) > kResourcePlace) return qlx::kOk;
  placeClaimed_ = true;
  return member.SetChainIndex(kResourcePlace + 1);
}

QLXRESULT CQLXModifierDecoder::readShading(CQLXBitStream& in, QLXModifier& generator) {
  const Ref<QLXModelData> data = generator.GetInput();
  if (!data) return qlx::kFailed;
  QLXMeshGroup* meshes = nullptr;
  data->GetMeshGroup(&meshes);
  const uint32_t meshCount = meshes ? meshes->GetNumMeshes() : 0;
  uint32_t listCount = 0, nameCount = 0;
  QLX_TRY(in.ReadU32(&listCount));
  QLX_TRY(in.ReadU32(&nameCount));
  std::vector<QLXShaderListNames> lists;
  // Counted loops end once they run past the bits the block holds, so a huge count cannot spin or allocate.
  for (uint32_t i = 0; i < listCount; ++i) {
    QLX_TRY(readShaderList(in, nameCount, &lists.emplace_back()));
  }
  QLX_TRY(ApplyResourceShaderLists(*data, meshCount, lists));
  // A mesh built from its lists gives each shader list its faces' shaders until a model names a list; the lists read
  // here name the models' own.
  if (const auto mesh = qlxQuery<CQLXMeshGenerator>(&generator)) mesh->KeepShaderLists();
  generator.SetInput(data.get());
  return qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::readShaderList(CQLXBitStream& in, uint32_t shaderCount, QLXShaderListNames* list) {
  QLX_TRY(in.ReadString(&list->name));
  QLX_TRY(mapName(kShaderListNames, &list->name));
  for (uint32_t k = 0; k < shaderCount; ++k) {
    std::string shader;
    QLX_TRY(in.ReadString(&shader));
    QLX_TRY(mapName(kShaders, &shader));
    if (in.PastEnd()) return qlx::kBadFileData;
    list->shaders.push_back(std::move(shader));
  }
  return in.PastEnd() ? qlx::kBadFileData : qlx::kOk;
}

QLXRESULT CQLXModifierDecoder::ApplyResourceShaderLists(QLXModelData& data, uint32_t meshCount,
                                                        const std::vector<QLXShaderListNames>& lists) {
  Ref<QLXPalette> palette;
  QLX_TRY(data.GetShaderListPalette(&palette));
  for (const QLXShaderListNames& list : lists) {
    uint32_t id = 0;
    if (qlxFailed(palette->Find(list.name, &id))) QLX_TRY(palette->Add(list.name, &id));
    Ref<QLXStyle> style;
    palette->GetResourcePtr(id, &style);
    if (!style) {
      const auto made = makeRef<CQLXStyle>();
      QLX_TRY(id == 0 ? palette->SetDefaultResourcePtr(made.get()) : palette->SetResourcePtr(id, made.get()));
      style = made.get();
    }
    QLX_TRY(style->SetShaderCount(meshCount, graph_.get()));
    for (uint32_t k = 0; k < meshCount; ++k) {
      uint32_t shader = 0;
      if (k < list.shaders.size()) QLX_TRY(qlxFindOrAdd(*graph_, kShaders, list.shaders[k], &shader));
      QLX_TRY(style->SetShaderId(k, shader));
    }
  }
  return qlx::kOk;
}

template <class Generator, class Body>
QLXRESULT CQLXModifierDecoder::decodeGenerator(CQLXBitStream& in, std::string_view kind, Body body) {
  const auto generator = makeRef<Generator>();
  QLXModifier& member = *generator;
  QLX_TRY(member.SetSceneGraph(graph_.get()));
  QLX_TRY(readHead(in, member));
  // The generator is the resource: it heads its chain whatever place its block gives it, as a resolution stream's does.
  QLX_TRY(member.SetChainIndex(kResourcePlace));
  QLX_TRY(body(*generator));
  QLX_TRY(member.SetKind(qlxKindSymbol(kind)));
  QLX_TRY(readShading(in, member));
  return insert(&member);
}

template <class Generator, class Body>
QLXRESULT CQLXModifierDecoder::decodePrimitive(CQLXBitStream& in, std::string_view kind, Body body) {
  return decodeGenerator<Generator>(in, kind, [&in, &body](Generator& primitive) {
    QLX_TRY(readFacing(in, primitive));
    QLX_TRY(body(primitive));
    // The generator holds the default shape from the moment it is made: settings that cannot be built, such as a
    // sphere of no radius, would leave that shape in the world, so they are refused as a setter's value is.
    return primitive.Build();
  });
}

QLXRESULT CQLXModifierDecoder::decodePlane(QLXDataBlock&, CQLXBitStream& in) {
  return decodePrimitive<CQLXPlaneGenerator>(in, "plane", [&in](CQLXPlaneGenerator& plane) {
    float length = 0, width = 0;
    uint32_t lengthVertices = 0, widthVertices = 0;
    QLX_TRY(in.ReadF32(&length));
    QLX_TRY(checkSize(length, true));
    QLX_TRY(plane.SetLength(length));
    QLX_TRY(in.ReadF32(&width));
    QLX_TRY(checkSize(width, true));
    QLX_TRY(plane.SetWidth(width));
    QLX_TRY(in.ReadU32(&lengthVertices));
    QLX_TRY(in.ReadU32(&widthVertices));
    if (lengthVertices < kFewestPlaneVertices || widthVertices < kFewestPlaneVertices) return qlx::kOutOfRange;
    QLX_TRY(plane.SetLengthVertices(lengthVertices));
    QLX_TRY(plane.SetWidthVertices(widthVertices));
    return checkGrid(plane.GetLengthVertices(), plane.GetWidthVertices());
  });
}

QLXRESULT CQLXModifierDecoder::decodeBox(QLXDataBlock&, CQLXBitStream& in) {
  return decodePrimitive<CQLXBoxGenerator>(in, "box", [&in](CQLXBoxGenerator& box) {
    using Side = QLXRESULT (CQLXBoxGenerator::*)(bool);
    for (const Side side : {&CQLXBoxGenerator::SetTop, &CQLXBoxGenerator::SetBottom, &CQLXBoxGenerator::SetFront,
                            &CQLXBoxGenerator::SetBack, &CQLXBoxGenerator::SetLeft, &CQLXBoxGenerator::SetRight}) {
      bool on = false;
      QLX_TRY(readSwitch(in, &on));
      QLX_TRY((box.*side)(on));
    }
    using Size = QLXRESULT (CQLXBoxGenerator::*)(float);
    for (const Size size : {&CQLXBoxGenerator::SetWidth, &CQLXBoxGenerator::SetHeight, &CQLXBoxGenerator::SetLength}) {
      float value = 0;
      QLX_TRY(in.ReadF32(&value));
      QLX_TRY(checkSize(value, false));
      QLX_TRY((box.*size)(value));
    }
    using Count = QLXRESULT (CQLXBoxGenerator::*)(uint32_t);
    for (const Count count : {&CQLXBoxGenerator::SetHeightVertices, &CQLXBoxGenerator::SetWidthVertices,
                              &CQLXBoxGenerator::SetLengthVertices}) {
      uint32_t value = 0;
      QLX_TRY(in.ReadU32(&value));
      QLX_TRY((box.*count)(value));
    }
    const uint64_t height = box.GetHeightVertices(), width = box.GetWidthVertices(), length = box.GetLengthVertices();
    return checkGrid(1, height * width + width * length + height * length, 2);
  });
}

QLXRESULT CQLXModifierDecoder::decodeSphere(QLXDataBlock&, CQLXBitStream& in) {
  return decodePrimitive<CQLXSphereGenerator>(in, "sphere", [&in](CQLXSphereGenerator& sphere) {
    float radius = 0, start = 0, end = 0;
    uint32_t resolution = 0;
    QLX_TRY(in.ReadF32(&radius));
    QLX_TRY(checkSize(radius, true));
    QLX_TRY(sphere.SetRadius(radius));
    QLX_TRY(in.ReadF32(&start));
    QLX_TRY(sphere.SetStartAngle(start));
    QLX_TRY(in.ReadF32(&end));
    QLX_TRY(sphere.SetEndAngle(end));
    QLX_TRY(in.ReadU32(&resolution));
    QLX_TRY(sphere.SetResolution(resolution));
    // The sweep takes the resolution and three more segments, the profile two thirds of them.
    const uint64_t sweep = uint64_t(sphere.GetResolution()) + 3;
    return checkGrid(sweep + 1, 2 * sweep / 3 + 1);
  });
}

QLXRESULT CQLXModifierDecoder::decodeCylinder(QLXDataBlock& block, CQLXBitStream& in) {
  const bool withResolution = typeOf(block) == block::kCylinderGenerator;
  return decodePrimitive<CQLXCylinderGenerator>(in, "cylinder", [&in, withResolution](CQLXCylinderGenerator& c) {
    bool cap = false;
    QLX_TRY(readSwitch(in, &cap));
    QLX_TRY(c.SetTopCap(cap));
    QLX_TRY(readSwitch(in, &cap));
    QLX_TRY(c.SetBottomCap(cap));
    using Scalar = QLXRESULT (CQLXCylinderGenerator::*)(float);
    for (const Scalar scalar : {&CQLXCylinderGenerator::SetTopRadius, &CQLXCylinderGenerator::SetBottomRadius,
                                &CQLXCylinderGenerator::SetHeight, &CQLXCylinderGenerator::SetStartAngle,
                                &CQLXCylinderGenerator::SetEndAngle}) {
      float value = 0;
      QLX_TRY(in.ReadF32(&value));
      const bool sized =
          scalar != &CQLXCylinderGenerator::SetStartAngle && scalar != &CQLXCylinderGenerator::SetEndAngle;
      if (sized) QLX_TRY(checkSize(value, false));
      QLX_TRY((c.*scalar)(value));
    }
    uint32_t segments = 0, resolution = 0;
    QLX_TRY(in.ReadU32(&segments));
    QLX_TRY(c.SetNumSegments(segments));
    if (withResolution) {
      QLX_TRY(in.ReadU32(&resolution));
      QLX_TRY(c.SetResolution(resolution));
    }
    // The sweep takes the resolution and two more segments; the caps add a ring each.
    return checkGrid(uint64_t(c.GetResolution()) + 3, uint64_t(c.GetNumSegments()) + 3);
  });
}

QLXRESULT CQLXModifierDecoder::decodeMesh(QLXDataBlock&, CQLXBitStream& in) {
  return decodeGenerator<CQLXMeshGenerator>(in, "mesh",
                                            [&in](CQLXMeshGenerator& mesh) { return qlxReadMeshBody(in, mesh); });
}

QLXRESULT CQLXModifierDecoder::decodeParticles(QLXDataBlock& block, CQLXBitStream& in) {
  const bool extended = typeOf(block) == block::kParticleGenerator;
  return decodeGenerator<CQLXParticleGenerator>(in, "particle", [&in, extended](CQLXParticleGenerator& particles) {
    return qlxReadParticleBody(in, particles, extended);
  });
}

QLXRESULT CQLXModifierDecoder::decodeText(QLXDataBlock&, CQLXBitStream& in) {
  return decodeGenerator<CQLXModifier3DGlyphGen>(
      in, "extruder", [&in](CQLXModifier3DGlyphGen& text) { return qlxReadGlyphBody(in, text); });
}

QLXRESULT CQLXModifierDecoder::decodePhysicsMesh(QLXDataBlock&, CQLXBitStream& in) {
  return decodeGenerator<CQLXPhysicsMesh>(in, "physicsmesh",
                                          [&in](CQLXPhysicsMesh& mesh) { return qlxReadPhysicsMeshBody(in, mesh); });
}

template <class Modifier>
QLXRESULT CQLXModifierDecoder::findOrMake(Ref<Modifier>* out, bool* found) {
  *out = findInChain<Modifier>();
  *found = bool(*out);
  if (*found) return qlx::kOk;
  *out = makeRef<Modifier>();
  return static_cast<QLXModifier*>(out->get())->SetSceneGraph(graph_.get());
}

QLXRESULT CQLXModifierDecoder::decodeUVMapper(QLXDataBlock&, CQLXBitStream& in) {
  Ref<CQLXModifierUVGenerator> mapper;
  bool found = false;
  QLX_TRY(findOrMake(&mapper, &found));
  QLXModifier& member = *mapper;
  QLX_TRY(readModifierHead(in, member));
  uint32_t source = 0, mode = 0, layer = 0;
  std::array<float, 16> transform{};
  QLX_TRY(in.ReadU32(&source));
  mapper->SetProjectionSource(source);
  QLX_TRY(in.ReadU32(&mode));
  mapper->SetMappingMode(mode);
  for (float& value : transform) QLX_TRY(in.ReadF32(&value));
  mapper->SetTextureTransform(transform);
  QLX_TRY(in.ReadU32(&layer));
  mapper->SetTextureLayer(layer);
  QLX_TRY(member.SetKind(qlxKindSymbol("uvMapper")));
  return found ? qlx::kOk : insert(&member);
}

QLXRESULT CQLXModifierDecoder::decodeSubdivision(QLXDataBlock&, CQLXBitStream& in) {
  Ref<CQLXSubdivModifier> subdivision;
  bool found = false;
  QLX_TRY(findOrMake(&subdivision, &found));
  QLXModifier& member = *subdivision;
  QLX_TRY(readModifierHead(in, member));
  bool enabled = false, adaptive = false;
  uint32_t depth = 0;
  float tension = 0, error = 0;
  QLX_TRY(readSwitch(in, &enabled));
  QLX_TRY(subdivision->SetEnabled(enabled));
  QLX_TRY(in.ReadU32(&depth));
  QLX_TRY(subdivision->SetDepth(depth));
  QLX_TRY(in.ReadF32(&tension));
  QLX_TRY(subdivision->SetTension(tension));
  QLX_TRY(in.ReadF32(&error));
  QLX_TRY(subdivision->SetError(std::min(error, kMostError)));
  QLX_TRY(readSwitch(in, &adaptive));
  QLX_TRY(subdivision->SetAdaptive(adaptive));
  QLX_TRY(member.SetKind(qlxKindSymbol("sds")));
  return found ? qlx::kOk : insert(&member);
}

QLXRESULT CQLXModifierDecoder::decodePhysics(QLXDataBlock&, CQLXBitStream& in) {
  // The physics modifier moves to the place the block gives it.
  Ref<CQLXPhysicsModifier> physics = findInChain<CQLXPhysicsModifier>();
  QLXModifier* member = physics.get();
  if (physics) {
    chain_.erase(std::find(chain_.begin(), chain_.end(), Ref<QLXModifier>(member)));
  } else {
    physics = makeRef<CQLXPhysicsModifier>();
    member = physics.get();
    QLX_TRY(member->SetSceneGraph(graph_.get()));
  }
  QLX_TRY(readModifierHead(in, *member));
  QLX_TRY(member->SetKind(qlxKindSymbol("collision")));
  return insert(member);
}

QLXRESULT CQLXModifierDecoder::decodeDeform(QLXDataBlock&, CQLXBitStream& in) {
  Ref<CQLXDeformModifier> deform;
  bool found = false;
  QLX_TRY(findOrMake(&deform, &found));
  QLXModifier* member = deform.get();
  QLX_TRY(readModifierHead(in, *member));
  QLX_TRY(member->SetKind(qlxKindSymbol("meshDeform")));
  return found ? qlx::kOk : insert(member);
}

QLXRESULT CQLXModifierDecoder::decodeInker(QLXDataBlock& block, CQLXBitStream& in) {
  Ref<CQLXModifierInker> inker;
  bool found = false;
  QLX_TRY(findOrMake(&inker, &found));
  // A damaged head or a refused crease angle keeps the inker's previous values; the inker is still made.
  float crease = 0;
  if (qlxSucceeded(readModifierHead(in, *inker)) && qlxSucceeded(in.ReadF32(&crease))) {
    inker->SetCreaseThreshold(crease);
  }
  uint32_t kind = qlxKindSymbol("inker");
  if (typeOf(block) == block::kInkerModifier) {
    // The stored kind is a symbol of the program that wrote it: taken where it is one of the kinds that an inker
    // stands for here, so that a toon stays a toon, and the inker's own otherwise. The toons' names are built-in
    // words, whose numbers are the same in every run.
    uint32_t stored = 0;
    QLX_TRY(in.ReadU32(&stored));
    for (const std::string_view name : {"toon", "toon1", "toon2"}) {
      if (stored != 0 && stored == qlxKindSymbol(name)) kind = stored;
    }
  }
  QLX_TRY(inker->SetKind(kind));
  return found ? qlx::kOk : insert(inker.get());
}

}  // namespace ruvi
