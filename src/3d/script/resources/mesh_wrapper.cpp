#include "3d/script/resources/mesh_wrapper.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "3d/base/shader.h"
#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/chain_step.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/conversions.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"
#include "platform/base/log.h"

namespace ruvi {
namespace {

enum MeshProperty : int32_t {
  kFace = 3,
  kVertexList,
  kNormalList,
  kColorList,
  kTextureCoordinateList,
  kTextureLayer,
  kVertices,
  kNormals,
  kColors,
  kTextureCoordinates,
  kShader,
  kTexcoordList,
  kTexcoords,
};
enum MeshMethod : int32_t { kBuild = 6, kAllocate, kGenerateNormals };

constexpr int32_t kModifierProperty = 2;
constexpr int32_t kMeshType = 64;
constexpr GeneratorClass kMeshClass{Kind3d::Mesh, kMeshType, "mesh"};
constexpr int64_t kMostLayers = kQlxAuthorSets;
constexpr uint32_t kCorners = 3;

bool isCoordinateList(int32_t index) { return index == kTextureCoordinateList || index == kTexcoordList; }
bool isCoordinates(int32_t index) { return index == kTextureCoordinates || index == kTexcoords; }

// What a face's corner names, one list each.
enum class Corner : uint8_t { Vertex, Normal, Color, Coordinate };

Corner cornerOf(int32_t index) {
  switch (index) {
    case kVertices: return Corner::Vertex;
    case kNormals: return Corner::Normal;
    case kColors: return Corner::Color;
    default: return Corner::Coordinate;
  }
}

// The vertex and normal lists, which share their handling.
struct VectorList {
  QLXVector3* (CQLXMeshGenerator::*get)(uint32_t);
  QLXRESULT (CQLXMeshGenerator::*set)(uint32_t, const QLXVector3&);
  uint32_t QLXAuthorMeshDesc::*count;
};
constexpr VectorList kPositionRows{&CQLXMeshGenerator::GetPosition, &CQLXMeshGenerator::SetPosition,
                                   &QLXAuthorMeshDesc::numPositions};
constexpr VectorList kNormalRows{&CQLXMeshGenerator::GetNormal, &CQLXMeshGenerator::SetNormal,
                                 &QLXAuthorMeshDesc::numNormals};

uint32_t colorCount(const QLXAuthorMeshDesc& desc) { return desc.numColorSets ? desc.numColors[0] : 0; }

// A script's number from 1 as an engine index, or nothing when it names no element.
std::optional<uint32_t> engineIndex(int64_t number) {
  if (number < 1 || number > INT64_C(0x100000000)) return std::nullopt;
  return static_cast<uint32_t>(number - 1);
}

// Where a chain of access stands: on a face (from 1), on a texture layer (from 1), or on a layer of a face.
struct MeshPlace {
  bool face = false;
  int64_t faceNumber = 0;
  bool layer = false;
  int64_t layerNumber = 0;
};

class CZun3dGenMesh final : public CZun3dGenerator {
 public:
  CZun3dGenMesh(CZun3dWorld& world, CQLXMeshGenerator& mesh) : CZun3dGenerator(world, mesh, kMeshClass), mesh_(&mesh) {}

  void detach() override {
    mesh_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;

  // The chain's last step, at the place its earlier steps reached.
  ZunResult getAt(const MeshPlace& place, Symbol property, ValueSpan indexes, ScriptValue& out);
  ZunResult setAt(const MeshPlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value);
  // A layer step below a face, taken from the place the face step made.
  ZunResult stepInto(const MeshPlace& from, Symbol property, ValueSpan indexes, ScriptValue& out);

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }

 private:
  const QLXAuthorMeshDesc& desc() const { return *mesh_->GetMeshDesc(); }
  ZunResult makePlace(const MeshPlace& place, ScriptValue& out);

  // One corner's index from 1 into the list it names; 0 when the face or that list is not there.
  int64_t faceIndex(uint32_t face, uint32_t corner, Corner which, uint32_t layer);
  // Ignored when the face, the corner or the index is not there.
  void setFaceIndex(uint32_t face, uint32_t corner, Corner which, uint32_t layer, uint32_t index);
  ZunResult faceShader(uint32_t face, ScriptValue& out);
  ZunResult setFaceShader(uint32_t face, const ScriptValue& value);

  ZunResult getVectors(const VectorList& list, ValueSpan indexes, ScriptValue& out);
  ZunResult setVectors(const VectorList& list, ValueSpan indexes, const ScriptValue& value);
  ZunResult colorValue(uint32_t index, ScriptValue& out);
  ZunResult getColors(ValueSpan indexes, ScriptValue& out);
  ZunResult setColors(ValueSpan indexes, const ScriptValue& value);
  ZunResult setColor(uint32_t index, const ColorRecord& color);
  ZunResult coordinateValue(uint32_t index, uint32_t layer, ScriptValue& out);
  ZunResult setCoordinateFromList(uint32_t index, uint32_t layer, const ScriptValue& value);
  ZunResult getLayerCoordinates(int64_t layer, ValueSpan indexes, ScriptValue& out);
  ZunResult setLayerCoordinates(int64_t layer, ValueSpan indexes, const ScriptValue& value);
  ZunResult getCorners(uint32_t face, Corner which, uint32_t layer, ScriptValue& out);
  ZunResult setCorners(uint32_t face, Corner which, uint32_t layer, const ScriptValue& value);

  ZunResult allocate(ZunMmCallInfo& call);
  ZunResult generateNormals(ZunMmCallInfo& call);

  CQLXMeshGenerator* mesh_;
  // Cleared by a failed allocation until one succeeds.
  bool usable_ = true;
};

ZunResult CZun3dGenMesh::makePlace(const MeshPlace& place, ScriptValue& out) {
  const auto reference =
      makeRef<CZun3dChainStep<CZun3dGenMesh, MeshPlace>>(callback(), Ref<CZun3dGenMesh>(this), place);
  return wrap(*reference, out);
}

ZunResult CZun3dGenMesh::CountElements(Symbol property, int32_t& count) {
  if (!alive()) return kErr3dGone;
  switch (LookupPropertyIndex(kind(), property)) {
    case kFace: return count = static_cast<int32_t>(std::min<uint32_t>(desc().numFaces, INT32_MAX)), kOk;
    case kTextureLayer: return count = desc().numTexLayers, kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenMesh::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (index != kFace && index != kTextureLayer) return kErrAccessNotSupported;
  int64_t number = 0;
  if (indexes.size() == 1) {
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
  }
  MeshPlace place;
  (index == kFace ? place.face : place.layer) = true;
  (index == kFace ? place.faceNumber : place.layerNumber) = number;
  return makePlace(place, out);
}

ZunResult CZun3dGenMesh::stepInto(const MeshPlace& from, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // Only a face takes one more step, and only into one of its layers.
  if (!from.face || from.layer || LookupPropertyIndex(kind(), property) != kTextureLayer || indexes.size() != 1) {
    return kErrAccessNotSupported;
  }
  MeshPlace place = from;
  if (const ZunResult result = utils().ValueToInteger(indexes[0], place.layerNumber); failed(result)) return result;
  place.layer = true;
  return makePlace(place, out);
}

ZunResult CZun3dGenMesh::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kModifierProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
  if (!usable_) return kErrReadOnlyProperty;
  switch (index) {
    case kVertexList: return getVectors(kPositionRows, indexes, out);
    case kNormalList: return getVectors(kNormalRows, indexes, out);
    case kColorList: return getColors(indexes, out);
    case kTextureCoordinateList:
    case kTexcoordList: return getLayerCoordinates(1, indexes, out);
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenMesh::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kModifierProperty) return CZun3dGenerator::SetProp(property, indexes, value);
  if (!usable_) return kErrReadOnlyProperty;
  switch (index) {
    case kVertexList: return setVectors(kPositionRows, indexes, value);
    case kNormalList: return setVectors(kNormalRows, indexes, value);
    case kColorList: return setColors(indexes, value);
    case kTextureCoordinateList:
    case kTexcoordList: return setLayerCoordinates(1, indexes, value);
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenMesh::getAt(const MeshPlace& place, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (!usable_) return kErrReadOnlyProperty;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!place.face) {
    if (!isCoordinateList(index)) return kErrNoSuchProperty;
    return getLayerCoordinates(place.layerNumber, indexes, out);
  }
  const bool allowed =
      place.layer ? isCoordinates(index) : (index >= kVertices && index <= kShader) || index == kTexcoords;
  if (!allowed) return kErrNoSuchProperty;
  const std::optional<uint32_t> face = engineIndex(place.faceNumber);
  if (!face || *face >= desc().numFaces) return kErrOutOfRange;
  if (index == kShader) return faceShader(*face, out);
  int64_t layer = 1;
  if (place.layer) {
    layer = place.layerNumber;
    if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  }
  return getCorners(*face, cornerOf(index), static_cast<uint32_t>(layer - 1), out);
}

ZunResult CZun3dGenMesh::setAt(const MeshPlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!alive()) return kErr3dGone;
  if (!usable_) return kErrReadOnlyProperty;
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!place.face) {
    if (!isCoordinateList(index)) return kErrNoSuchProperty;
    return setLayerCoordinates(place.layerNumber, indexes, value);
  }
  const bool allowed =
      place.layer ? isCoordinates(index) : (index >= kVertices && index <= kShader) || index == kTexcoords;
  if (!allowed) return kErrNoSuchProperty;
  // A face that is not there takes nothing, without an error.
  const std::optional<uint32_t> face = engineIndex(place.faceNumber);
  const uint32_t engineFace = face ? *face : UINT32_MAX;
  if (index == kShader) return setFaceShader(engineFace, value);
  // The layer is the one the chain stepped into, or the one the property's own index names.
  int64_t layer = 1;
  if (place.layer) {
    layer = place.layerNumber;
    if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  } else if (isCoordinates(index) && indexes.size() == 1) {
    if (const ZunResult result = utils().ValueToInteger(indexes[0], layer); failed(result)) return result;
  }
  const uint32_t engineLayer = layer >= 1 && layer <= kMostLayers ? static_cast<uint32_t>(layer - 1) : UINT32_MAX;
  return setCorners(engineFace, cornerOf(index), engineLayer, value);
}

int64_t CZun3dGenMesh::faceIndex(uint32_t face, uint32_t corner, Corner which, uint32_t layer) {
  QLXAuthorFace record(nullptr, nullptr, nullptr);
  if (corner >= kCorners || qlxFailed(mesh_->GetFace(face, &record))) return 0;
  switch (which) {
    case Corner::Vertex: return int64_t{record.position(corner)} + 1;
    case Corner::Normal: return int64_t{record.normal(corner)} + 1;
    case Corner::Color: return desc().numColorSets ? int64_t{record.color(0, corner)} + 1 : 0;
    case Corner::Coordinate: return layer < desc().numTexLayers ? int64_t{record.texCoord(layer, corner)} + 1 : 0;
  }
  return 0;
}

void CZun3dGenMesh::setFaceIndex(uint32_t face, uint32_t corner, Corner which, uint32_t layer, uint32_t index) {
  QLXAuthorFace record(nullptr, nullptr, nullptr);
  if (corner >= kCorners || qlxFailed(mesh_->GetFace(face, &record))) return;
  const QLXAuthorMeshDesc& counts = desc();
  switch (which) {
    case Corner::Vertex:
      if (index < counts.numPositions) record.position(corner) = index;
      return;
    case Corner::Normal:
      if (index < counts.numNormals) record.normal(corner) = index;
      return;
    case Corner::Color:
      // Not held to the colour count: a build refuses what names no colour.
      if (counts.numColorSets) record.color(0, corner) = index;
      return;
    case Corner::Coordinate:
      if (layer < counts.numTexLayers && index < counts.numTexCoords[layer]) record.texCoord(layer, corner) = index;
      return;
  }
}

ZunResult CZun3dGenMesh::getCorners(uint32_t face, Corner which, uint32_t layer, ScriptValue& out) {
  std::array<int64_t, kCorners> numbers{};
  for (uint32_t corner = 0; corner < kCorners; ++corner) numbers[corner] = faceIndex(face, corner, which, layer);
  return IntegersToList(callback(), numbers, out);
}

ZunResult CZun3dGenMesh::setCorners(uint32_t face, Corner which, uint32_t layer, const ScriptValue& value) {
  if (lists().Count(value) != static_cast<int32_t>(kCorners)) return kErrTypeMismatch;
  std::array<int64_t, kCorners> numbers{};
  for (uint32_t corner = 0; corner < kCorners; ++corner) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, corner + 1, item); failed(result)) return result;
    if (const ZunResult result = utils().ValueToInteger(item, numbers[corner]); failed(result)) return result;
  }
  for (uint32_t corner = 0; corner < kCorners; ++corner) {
    if (const std::optional<uint32_t> index = engineIndex(numbers[corner])) {
      setFaceIndex(face, corner, which, layer, *index);
    }
  }
  return kOk;
}

ZunResult CZun3dGenMesh::faceShader(uint32_t face, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  QLXAuthorFace record(nullptr, nullptr, nullptr);
  const uint32_t id = qlxFailed(mesh_->GetFace(face, &record)) ? 0 : record.material();
  QLXSceneGraph* graph = nullptr;
  Ref<QLXPalette> shaders;
  if (qlxFailed(mesh_->GetSceneGraph(&graph)) || !graph) return kErr3dGone;
  if (const QLXRESULT result = graph->GetPalette(FamilyPalette(Family3d::Shaders), &shaders); qlxFailed(result)) {
    return MapEngineResult(result);
  }
  Ref<QLXUnknown> held;
  if (qlxFailed(shaders->GetResourcePtr(id, &held)) || !held) return kOk;
  const auto shader = qlxQuery<QLXMarker>(held);
  if (!shader) return kOk;
  return world()->valueOf(Family3d::Shaders, shader.get(), out);
}

ZunResult CZun3dGenMesh::setFaceShader(uint32_t face, const ScriptValue& value) {
  Ref<IZun3dShader> shader;
  if (!value.isObject() || failed(unwrap(value, shader)) || !shader) return kErrBadParam;
  Ref<QLXShader> engineShader;
  if (const ZunResult result = shader->getEngineObject(engineShader); failed(result)) return result;
  uint32_t id = 0;
  QLXSceneGraph* graph = nullptr;
  Ref<QLXPalette> shaders;
  if (!qlxFailed(mesh_->GetSceneGraph(&graph)) && graph &&
      !qlxFailed(graph->GetPalette(FamilyPalette(Family3d::Shaders), &shaders)) &&
      qlxFailed(shaders->FindByResourcePtr(static_cast<QLXUnknown*>(engineShader.get()), &id))) {
    id = 0;
  }
  QLXAuthorFace record(nullptr, nullptr, nullptr);
  if (!qlxFailed(mesh_->GetFace(face, &record))) record.material() = id;
  return kOk;
}

ZunResult CZun3dGenMesh::getVectors(const VectorList& list, ValueSpan indexes, ScriptValue& out) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  const auto vectorAt = [&](int64_t number, ScriptValue& value) {
    MmVector vector{0, 0, 0, 1};
    const std::optional<uint32_t> index = engineIndex(number);
    if (const QLXVector3* stored = index ? (mesh_->*list.get)(*index) : nullptr) {
      vector = {stored->x, stored->y, stored->z, 1};
    }
    return services->VectorToValue(vector, value);
  };
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    return vectorAt(number, out);
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  const uint32_t count = desc().*list.count;
  for (uint32_t index = 0; index < count; ++index) {
    ScriptValue item;
    if (const ZunResult result = vectorAt(int64_t{index} + 1, item); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenMesh::setVectors(const VectorList& list, ValueSpan indexes, const ScriptValue& value) {
  IZunMmVectorServices* services = vectors();
  if (!services) return kErrNoInterface;
  const auto store = [&](uint32_t index, const MmVector& vector) {
    return qlxFailed((mesh_->*list.set)(index, QLXVector3{vector[0], vector[1], vector[2]})) ? kErr3dBadIndex : kOk;
  };
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    MmVector vector{};
    if (!services->IsVector(value) || failed(services->ValueToVector(value, vector))) return kErrVectorExpected;
    const std::optional<uint32_t> index = engineIndex(number);
    return index ? store(*index, vector) : kOk;
  }
  // Every item is converted before any is written.
  const int32_t count = lists().Count(value);
  if (count < 0) return kErrTypeMismatch;
  std::vector<MmVector> items(static_cast<size_t>(count));
  for (int32_t at = 0; at < count; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (!services->IsVector(item) || failed(services->ValueToVector(item, items[at]))) return kErrTypeMismatch;
  }
  for (size_t index = 0; index < items.size(); ++index) {
    if (const ZunResult result = store(static_cast<uint32_t>(index), items[index]); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenMesh::colorValue(uint32_t index, ScriptValue& out) {
  IZunMmColor* services = colors();
  if (!services) return kErrNoInterface;
  ColorRecord record;  // an index colour 0 beyond the list
  if (const QLXColor4* stored = mesh_->GetColor(index)) {
    const auto channel = [](float level) { return static_cast<uint8_t>(std::clamp(level * 255.0f, 0.0f, 255.0f)); };
    record = ColorRecord::fromRgb(channel(stored->r), channel(stored->g), channel(stored->b));
  }
  out = services->ColorToValue(record);
  return kOk;
}

ZunResult CZun3dGenMesh::getColors(ValueSpan indexes, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    const std::optional<uint32_t> index = engineIndex(number);
    return index ? colorValue(*index, out) : kOk;
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  const uint32_t count = colorCount(desc());
  for (uint32_t index = 0; index < count; ++index) {
    ScriptValue item;
    if (const ZunResult result = colorValue(index, item); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenMesh::setColor(uint32_t index, const ColorRecord& color) {
  if (!mesh_->GetColor(index)) return kOk;
  const std::array<float, 3> levels = ColorToFloats(callback(), color);
  return qlxFailed(mesh_->SetColor(index, QLXColor4{levels[0], levels[1], levels[2], 1.0f})) ? kErr3dBadIndex : kOk;
}

ZunResult CZun3dGenMesh::setColors(ValueSpan indexes, const ScriptValue& value) {
  IZunMmColor* services = colors();
  if (!services) return kErrNoInterface;
  if (indexes.size() > 1) return kOk;
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    ColorRecord color;
    if (const ZunResult result = services->ValueToColor(value, color); failed(result)) return result;
    const std::optional<uint32_t> index = engineIndex(number);
    return index ? setColor(*index, color) : kOk;
  }
  const int32_t count = lists().Count(value);
  if (count < 0) return kErrTypeMismatch;
  std::vector<ColorRecord> items(static_cast<size_t>(count));
  for (int32_t at = 0; at < count; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (failed(services->ValueToColor(item, items[at]))) return kErrTypeMismatch;
  }
  for (size_t index = 0; index < items.size(); ++index) {
    if (const ZunResult result = setColor(static_cast<uint32_t>(index), items[index]); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenMesh::coordinateValue(uint32_t index, uint32_t layer, ScriptValue& out) {
  std::array<float, 2> uv{};
  if (const QLXTexCoord2* stored = mesh_->GetTexCoord(index, layer)) uv = {stored->u, stored->v};
  return FloatsToList(callback(), uv, out);
}

ZunResult CZun3dGenMesh::setCoordinateFromList(uint32_t index, uint32_t layer, const ScriptValue& value) {
  if (lists().Count(value) != 2) return kErrTypeMismatch;
  std::array<double, 2> uv{};
  for (int32_t at = 0; at < 2; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = utils().ValueToFloat(item, uv[at]); failed(result)) return result;
  }
  const QLXTexCoord2 coordinate{static_cast<float>(uv[0]), static_cast<float>(uv[1])};
  return qlxFailed(mesh_->SetTexCoord(index, layer, coordinate)) ? kErr3dBadIndex : kOk;
}

ZunResult CZun3dGenMesh::getLayerCoordinates(int64_t layer, ValueSpan indexes, ScriptValue& out) {
  out = ScriptValue::makeVoid();
  if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  const auto engineLayer = static_cast<uint32_t>(layer - 1);
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    const std::optional<uint32_t> index = engineIndex(number);
    return index ? coordinateValue(*index, engineLayer, out) : kOk;
  }
  if (const ZunResult result = lists().NewList(out); failed(result)) return result;
  for (uint32_t index = 0; index < desc().numTexCoords[engineLayer]; ++index) {
    ScriptValue item;
    if (const ZunResult result = coordinateValue(index, engineLayer, item); failed(result)) return result;
    if (const ZunResult result = lists().Append(out, item); failed(result)) return result;
  }
  return kOk;
}

ZunResult CZun3dGenMesh::setLayerCoordinates(int64_t layer, ValueSpan indexes, const ScriptValue& value) {
  if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  const auto engineLayer = static_cast<uint32_t>(layer - 1);
  if (indexes.size() == 1) {
    int64_t number = 0;
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    const std::optional<uint32_t> index = engineIndex(number);
    return index ? setCoordinateFromList(*index, engineLayer, value) : kOk;
  }
  const int32_t count = lists().Count(value);
  if (count < 0) return kErrTypeMismatch;
  for (int32_t at = 0; at < count; ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, at + 1, item); failed(result)) return result;
    if (const ZunResult result = setCoordinateFromList(static_cast<uint32_t>(at), engineLayer, item); failed(result)) {
      return result;
    }
  }
  return kOk;
}

ZunResult CZun3dGenMesh::CallMethod(ZunMmCallInfo& call) {
  const int32_t method = LookupMethodIndex(kind(), call.method);
  if (method < kBuild || method > kGenerateNormals) return CZun3dGenerator::CallMethod(call);
  if (!alive()) return kErr3dGone;
  call.result = ScriptValue::makeVoid();
  switch (method) {
    case kBuild:
      // A build of faces that name what is not there keeps the old geometry and still succeeds.
      if (!mesh_->FacesValid()) {
        std::string name;
        getName(name);
        logLine("mesh \"{}\": faces that name missing or repeated elements are not built", name);
      }
      mesh_->Build();
      call.result = 0;
      return kOk;
    case kAllocate: return allocate(call);
    default: return generateNormals(call);
  }
}

ZunResult CZun3dGenMesh::allocate(ZunMmCallInfo& call) {
  const size_t count = call.args.empty() ? 0 : call.args.size() - 1;
  if (count < 2) return kErrArguments5;
  // Numbers past the sixth have no count to fill and are left alone.
  std::array<int64_t, 6> numbers{};
  for (size_t n = 0; n < std::min<size_t>(count, numbers.size()); ++n) {
    if (const ZunResult result = utils().ValueToInteger(call.args[n + 1], numbers[n]); failed(result)) return result;
  }
  const MeshCounts counts{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  const ZunResult result = AllocateMesh(*mesh_, counts);
  if (result == kErrOutOfRange) return result;
  usable_ = !failed(result);
  call.result = 0;
  return kOk;
}

ZunResult CZun3dGenMesh::generateNormals(ZunMmCallInfo& call) {
  if (call.args.size() != 2) return kErrArguments2;
  Symbol style;
  if (const ZunResult result = utils().ValueToSymbol(call.args[1], style); failed(result)) return result;
  if (style == sym_NameStoreFind("flat")) return MapEngineResult(mesh_->CalcFaceNormals());
  if (style == sym_NameStoreFind("smooth")) return MapEngineResult(mesh_->CalcVertexNormals());
  return kErr3dNotSupported;
}

struct MeshKind {
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<CQLXMeshGenerator>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<CQLXMeshGenerator*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* mesh = dynamic_cast<CQLXMeshGenerator*>(&object);
    if (!mesh) return kErrNotSupported;
    out = makeRef<CZun3dGenMesh>(world, *mesh);
    return kOk;
  }
};

}  // namespace

ZunResult AllocateMesh(CQLXMeshGenerator& mesh, const MeshCounts& counts) {
  const int64_t all[] = {counts.faces, counts.vertices, counts.normals, counts.colors, counts.coordinates};
  for (const int64_t count : all) {
    if (count < 0 || count > INT64_C(0xffffffff)) return kErrOutOfRange;
  }
  if (counts.layers < 0 || counts.layers > kMostLayers) return kErrOutOfRange;
  QLXAuthorMeshDesc desc;
  desc.numFaces = static_cast<uint32_t>(counts.faces);
  desc.numPositions = static_cast<uint32_t>(counts.vertices);
  desc.numNormals = static_cast<uint32_t>(counts.normals);
  if (counts.colors > 0) {
    desc.numColorSets = 1;
    desc.numColors[0] = static_cast<uint32_t>(counts.colors);
  }
  int64_t layers = counts.layers;
  if (layers == 0 && counts.coordinates >= 1) layers = 1;
  desc.numTexLayers = static_cast<uint8_t>(layers);
  for (int64_t layer = 0; layer < layers; ++layer) desc.numTexCoords[layer] = static_cast<uint32_t>(counts.coordinates);
  return qlxFailed(mesh.Allocate(&desc)) ? kErrOutOfMemory : kOk;
}

void RegisterMeshKind() {
  CZun3dModifierMgr::Get().registerKind("mesh", {&MeshKind::make, &MeshKind::answers, &MeshKind::wrapper});
}

}  // namespace ruvi
