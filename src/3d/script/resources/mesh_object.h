// The script object of a mesh resource, shared by the files that give it its own properties and methods, the
// chains of access into its faces and texture layers, and its lists of vertices, normals, colours and texture
// coordinates.
#pragma once

#include <optional>

#include "3d/geometry/authoring/mesh_generator.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/world/plain_wrapper.h"
#include "graphics/color/color_record.h"

namespace ruvi {

namespace mesh_index {

enum MeshProperty : int32_t {
  kFace = kGeneratorModifierProperty + 1,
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
enum MeshMethod : int32_t { kBuild = 6, kAllocate, kGenerateNormals, kMeshDbgPropList };

inline constexpr int64_t kMostLayers = kQlxAuthorSets;
inline constexpr uint32_t kCorners = 3;

inline bool isCoordinateList(int32_t index) { return index == kTextureCoordinateList || index == kTexcoordList; }
inline bool isCoordinates(int32_t index) { return index == kTextureCoordinates || index == kTexcoords; }

// What a face's corner names, one list each.
enum class Corner : uint8_t { Vertex, Normal, Color, Coordinate };

// The corner lists whose index names a corner; a face's textureCoordinates take theirs as the layer when set.
inline bool holdsCornerItems(int32_t index) { return index == kVertices || index == kNormals || index == kColors; }

inline Corner cornerOf(int32_t index) {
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
inline constexpr VectorList kPositionRows{&CQLXMeshGenerator::GetPosition, &CQLXMeshGenerator::SetPosition,
                                          &QLXAuthorMeshDesc::numPositions};
inline constexpr VectorList kNormalRows{&CQLXMeshGenerator::GetNormal, &CQLXMeshGenerator::SetNormal,
                                        &QLXAuthorMeshDesc::numNormals};

inline uint32_t colorCount(const QLXAuthorMeshDesc& desc) { return desc.numColorSets ? desc.numColors[0] : 0; }

// A script's number from 1 as an engine index, or nothing when it names no element.
inline std::optional<uint32_t> engineIndex(int64_t number) {
  if (number < 1 || number > INT64_C(0x100000000)) return std::nullopt;
  return static_cast<uint32_t>(number - 1);
}

}  // namespace mesh_index

// Where a chain of access stands: on a face (from 1), on a texture layer (from 1), or on a layer of a face.
struct MeshPlace {
  bool face = false;
  int64_t faceNumber = 0;
  bool layer = false;
  int64_t layerNumber = 0;
  // The last step named its face or layer without a number, as JavaScript reads mesh.face before the [1] after it:
  // the next index picks it.
  bool awaitsNumber = false;
};

class CZun3dGenMesh final : public CZun3dGenerator {
 public:
  CZun3dGenMesh(CZun3dWorld& world, CQLXMeshGenerator& mesh);

  void detach() override {
    mesh_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult CountElements(Symbol property, int32_t& count) override;
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;
  ZunResult CallMethod(ZunMmCallInfo& call) override;
  std::string FailureText(ZunResult result, Symbol name) override;

  // The chain's last step, at the place its earlier steps reached.
  ZunResult getAt(const MeshPlace& place, Symbol property, ValueSpan indexes, ScriptValue& out);
  ZunResult setAt(const MeshPlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value);
  // A layer step below a face, taken from the place the face step made.
  ZunResult stepInto(const MeshPlace& from, Symbol property, ValueSpan indexes, ScriptValue& out);
  // The step into one vertex or normal, `index` naming the list.
  ZunResult vectorStep(int32_t index, Symbol property, const ScriptValue& number, ScriptValue& out);
  // An index given to a place that awaits its number.
  ZunResult callAt(const MeshPlace& place, ZunMmCallInfo& call);

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }
  bool rebind(QLXModifier& replacement) override;

 private:
  ZunResult setProp(Symbol property, ValueSpan indexes, const ScriptValue& value);

  RefusedSet refused_;
  // Set when the last build was refused for the vertices that the faces of one shader need.
  bool overfull_ = false;
  const QLXAuthorMeshDesc& desc() const { return *mesh_->GetMeshDesc(); }
  ZunResult makePlace(const MeshPlace& place, ScriptValue& out);

  // One corner's index from 1 into the list it names; 0 when the face or that list is not there.
  int64_t faceIndex(uint32_t face, uint32_t corner, mesh_index::Corner which, uint32_t layer);
  // Ignored when the face, the corner or the index is not there.
  void setFaceIndex(uint32_t face, uint32_t corner, mesh_index::Corner which, uint32_t layer, uint32_t index);
  ZunResult faceShader(uint32_t face, ScriptValue& out);
  ZunResult setFaceShader(uint32_t face, const ScriptValue& value);

  // A script's number from 1 as the engine index it names; nothing when it names no element.
  ZunResult placeOf(const ScriptValue& number, std::optional<uint32_t>& index);
  ZunResult getVectors(const mesh_index::VectorList& list, ValueSpan indexes, ScriptValue& out);
  ZunResult setVectors(const mesh_index::VectorList& list, ValueSpan indexes, const ScriptValue& value);
  ZunResult colorValue(uint32_t index, ScriptValue& out);
  ZunResult getColors(ValueSpan indexes, ScriptValue& out);
  ZunResult setColors(ValueSpan indexes, const ScriptValue& value);
  ZunResult setColor(uint32_t index, const ColorRecord& color);
  ZunResult coordinateValue(uint32_t index, uint32_t layer, ScriptValue& out);
  ZunResult setCoordinateFromList(uint32_t index, uint32_t layer, const ScriptValue& value);
  ZunResult getLayerCoordinates(int64_t layer, ValueSpan indexes, ScriptValue& out);
  ZunResult setLayerCoordinates(int64_t layer, ValueSpan indexes, const ScriptValue& value);
  ZunResult getCorners(uint32_t face, mesh_index::Corner which, uint32_t layer, ScriptValue& out);
  ZunResult setCorners(uint32_t face, mesh_index::Corner which, uint32_t layer, const ScriptValue& value);

  ZunResult allocate(ZunMmCallInfo& call);
  ZunResult generateNormals(ZunMmCallInfo& call);

  CQLXMeshGenerator* mesh_;
  // Cleared by a failed allocation until one succeeds.
  bool usable_ = true;
};

}  // namespace ruvi
