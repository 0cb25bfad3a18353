// The chains of access into a mesh (mesh.face[2].vertices, mesh.face[1].textureLayer[2].textureCoordinates): each
// step a fresh reference that holds the face and layer reached, and the corners and shader of a face.
#include <array>
#include <memory>
#include <optional>

#include "3d/base/shader.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/resources/chain_step.h"
#include "3d/script/resources/mesh_object.h"
#include "3d/script/support/conversions.h"
#include "3d/script/values/held_color.h"
#include "3d/script/values/held_vector.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {

using namespace mesh_index;

// Each step of a chain is answered with a new reference object that pairs this mesh with a
// MeshPlace, so the mesh itself keeps no record of where a script stands. AccessPropRef makes the
// first place, stepInto adds a layer below a face, and callAt fills in a number that a step left
// open. getAt and setAt resolve the finished place, turn script numbers from 1 into engine indexes
// from 0, and reach the face records through faceIndex and setFaceIndex. A script can hold a
// reference after the mesh is detached, so these entry points test alive() before they touch
// mesh_.
ZunResult CZun3dGenMesh::makePlace(const MeshPlace& place, ScriptValue& out) {
  const auto reference =
      makeRef<CZun3dChainStep<CZun3dGenMesh, MeshPlace>>(callback(), Ref<CZun3dGenMesh>(this), place);
  return wrap(*reference, out);
}

ZunResult CZun3dGenMesh::AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // The list branches below need exactly one index. A list named without an index, or a colour or
  // coordinate list while usable_ is false, falls through to the refusal further down.
  const int32_t index = LookupPropertyIndex(kind(), property);
  if ((index == kVertexList || index == kNormalList) && indexes.size() == 1)
    return vectorStep(index, property, indexes[0], out);
  // So does a colour or a texture coordinate's pair, written back whole.
  if (index == kColorList && indexes.size() == 1 && usable_) {
    return HeldColorOf(callback(), *this, self, property, indexes, out);
  }
  if (isCoordinateList(index) && indexes.size() == 1 && usable_) {
    return HeldListOf(callback(), *this, self, property, indexes, out);
  }
  if (index != kFace && index != kTextureLayer) return kErrAccessNotSupported;
  int64_t number = 0;
  if (indexes.size() == 1) {
    if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
  }
  // mesh.face[2] gives face = true and faceNumber = 2. A bare mesh.face gives faceNumber = 0 with
  // awaitsNumber set, and the number comes later through callAt.
  MeshPlace place;
  (index == kFace ? place.face : place.layer) = true;
  (index == kFace ? place.faceNumber : place.layerNumber) = number;
  place.awaitsNumber = indexes.empty();
  return makePlace(place, out);
}

// A vertex or normal that the mesh has goes on where it lives, so that what a chain sets in it reaches the mesh.
// One past the list reads vector(0, 0, 0), as the list read does, and what a chain sets in it is refused as setting
// that item of the list is, in the mesh's words.
ZunResult CZun3dGenMesh::vectorStep(int32_t index, Symbol property, const ScriptValue& number, ScriptValue& out) {
  // desc() and the stored rows are not consulted while the last allocation stands as failed.
  if (!usable_) return kErrAccessNotSupported;
  std::optional<uint32_t> at;
  if (const ZunResult result = placeOf(number, at); failed(result)) return result;
  const VectorList list = index == kNormalList ? kNormalRows : kPositionRows;
  // A number that names no element, such as 0 or -1, is refused here. It differs from a number
  // past the list's end, which still gets a vector below.
  if (!at) return kErrAccessNotSupported;
  // The lambdas hold this reference, so the wrapper lives as long as the vector handed to the
  // script. That does not keep the engine mesh attached, which is why they test alive() again on
  // each call.
  const Ref<CZun3dGenMesh> self(this);
  // Engine indexes run from 0, so an index equal to the count is already past the end: with 4
  // vertices, number 5 becomes index 4 and takes this branch.
  if (*at >= desc().*list.count) {
    IZunCallback* host = &callback();
    const auto past = std::make_shared<const CZun3dHeldVector::Home>(
        CZun3dHeldVector::Home{[self](CZun3dHeldVector::Vector& vector) -> ZunResult {
                                 if (!self->alive()) return kErr3dGone;
                                 vector = {0, 0, 0, 1};
                                 return kOk;
                               },
                               [self, host, property, number](const CZun3dHeldVector::Vector& vector) -> ZunResult {
                                 // SetProp takes a script value, so the changed vector is
                                 // converted back before it is handed over with the item's
                                 // original number.
                                 const auto vectors = query<IZunMmVectorServices>(*host);
                                 ScriptValue value;
                                 if (!vectors) return kErrNoInterface;
                                 if (const ZunResult result = vectors->VectorToValue(vector, value); failed(result))
                                   return result;
                                 // Going through SetProp rather than the engine setter gives the
                                 // same result code as a direct assignment to that item.
                                 return self->SetProp(property, ValueSpan(&number, 1), value);
                               },
                               [self, property](ZunResult result) { return self->FailureText(result, property); }});
    return wrap(*makeRef<CZun3dHeldVector>(callback(), past), out);
  }
  // The home keeps the list and the index, not a pointer to the row. The row is looked up afresh
  // on each read and write, so a list that is reallocated or shortened in between is not reached
  // through an old address.
  const uint32_t entry = *at;
  const auto home = std::make_shared<const CZun3dHeldVector::Home>(
      CZun3dHeldVector::Home{[self, list, entry](CZun3dHeldVector::Vector& vector) -> ZunResult {
                               if (!self->alive()) return kErr3dGone;
                               // The row was there when the step was made, but may be gone by now;
                               // a null answer becomes a bad index error.
                               const QLXVector3* stored = (self->mesh_->*list.get)(entry);
                               if (!stored) return kErr3dBadIndex;
                               vector = {stored->x, stored->y, stored->z, 1};
                               return kOk;
                             },
                             [self, list, entry](const CZun3dHeldVector::Vector& vector) -> ZunResult {
                               if (!self->alive()) return kErr3dGone;
                               // The engine row has three components, so the fourth one of the
                               // script's vector is dropped here and read back as 1.
                               const QLXVector3 value{vector[0], vector[1], vector[2]};
                               return qlxFailed((self->mesh_->*list.set)(entry, value)) ? kErr3dBadIndex : kOk;
                             }});
  const auto vector = makeRef<CZun3dHeldVector>(callback(), home);
  return wrap(*vector, out);
}

// Takes a chain one level deeper from a place already reached. Two moves are accepted: from a
// numbered layer of the mesh into one coordinate pair, and from a numbered face into a texture
// layer. Anything else is refused as an unsupported access.
ZunResult CZun3dGenMesh::stepInto(const MeshPlace& from, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  // A coordinate's pair of a layer's list goes on where it lives, as that of the mesh's own list does.
  if (!from.face && from.layer && !from.awaitsNumber && isCoordinateList(LookupPropertyIndex(kind(), property)) &&
      indexes.size() == 1 && usable_) {
    // The pair needs an owner to be read from and written back to. That owner is a new reference
    // at the same layer, since the coordinates belong to the layer and not to the mesh's own list
    // property.
    const auto layer = makeRef<CZun3dChainStep<CZun3dGenMesh, MeshPlace>>(callback(), Ref<CZun3dGenMesh>(this), from);
    return HeldListOf(callback(), *layer, ScriptValue(), property, indexes, out);
  }
  // Only a face takes one more step, and only into one of its layers.
  if (!from.face || from.layer || from.awaitsNumber || LookupPropertyIndex(kind(), property) != kTextureLayer ||
      indexes.size() > 1) {
    return kErrAccessNotSupported;
  }
  // Copying the place keeps the face number while the layer is added: mesh.face[1].textureLayer[2]
  // ends as faceNumber 1 with layerNumber 2.
  MeshPlace place = from;
  place.awaitsNumber = indexes.empty();
  if (!indexes.empty()) {
    // The number is only converted here. Whether the mesh has such a layer is checked when getAt
    // or setAt uses the place.
    if (const ZunResult result = utils().ValueToInteger(indexes[0], place.layerNumber); failed(result)) return result;
  }
  place.layer = true;
  return makePlace(place, out);
}

// Completes a place whose last step came without a number. The sole method accepted is getAt with
// two arguments, of which the second is the number. The result is another reference, so the place
// that was waiting stays as it was and can be indexed again.
ZunResult CZun3dGenMesh::callAt(const MeshPlace& place, ZunMmCallInfo& call) {
  if (!alive()) return kErr3dGone;
  static const Symbol getAt = symbolFor("getAt");
  if (!place.awaitsNumber || call.method != getAt || call.args.size() != 2) return kErrNoSuchMethod;
  MeshPlace numbered = place;
  numbered.awaitsNumber = false;
  // When both flags are set the layer is the later step, so it is the one still waiting for its
  // number. For mesh.face[1].textureLayer followed by [2], the face stays 1 and the layer becomes
  // 2.
  int64_t& number = place.layer ? numbered.layerNumber : numbered.faceNumber;
  if (const ZunResult result = utils().ValueToInteger(call.args[1], number); failed(result)) return result;
  return makePlace(numbered, call.result);
}

// Resolves the last step of a read. A place without a face is a layer of the mesh and answers
// coordinate lists; a place with a face answers that face's corner lists or its shader. The
// property is checked before the face number, so an unknown name is reported as such even on a
// face that does not exist.
ZunResult CZun3dGenMesh::getAt(const MeshPlace& place, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (!usable_) return kErr3dMeshDataUnusable;
  // mesh.face.count read a step at a time.
  static const Symbol count = symbolFor("count");
  // This comes before the face number is examined, because a waiting place has no usable number
  // yet.
  if (place.awaitsNumber && property == count && indexes.empty()) {
    int32_t number = 0;
    if (const ZunResult result = CountElements(symbolFor(place.layer ? "textureLayer" : "face"), number);
        failed(result)) {
      return result;
    }
    return out = int64_t{number}, kOk;
  }
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!place.face) {
    if (!isCoordinateList(index)) return kErrNoSuchProperty;
    return getLayerCoordinates(place.layerNumber, indexes, out);
  }
  // The range test relies on the order of MeshProperty: the corner lists and the shader stand
  // together from kVertices to kShader. kTexcoords lies outside that run and is named separately.
  // Inserting an enumerator into the run would make it readable on a face.
  const bool allowed =
      place.layer ? isCoordinates(index) : (index >= kVertices && index <= kShader) || index == kTexcoords;
  if (!allowed) return kErrNoSuchProperty;
  const std::optional<uint32_t> face = engineIndex(place.faceNumber);
  // Reading a missing face is an error, unlike writing to one. A place still waiting for its face
  // number holds 0 and also ends here.
  if (!face || *face >= desc().numFaces) return kErrOutOfRange;
  if (index == kShader) return faceShader(*face, out);
  // Coordinates read straight from a face come from the first layer unless the chain stepped into
  // another.
  int64_t layer = 1;
  if (place.layer) {
    layer = place.layerNumber;
    if (layer < 1 || layer > desc().numTexLayers) return kErr3dBadIndex;
  }
  if (!holdsCornerItems(index) || indexes.size() != 1) {
    return getCorners(*face, cornerOf(index), static_cast<uint32_t>(layer - 1), out);
  }
  // One corner's number, as the same list read into a variable answers its item.
  ScriptValue corners;
  // Vertices, normals and colours have no layer, so the 0 passed here is ignored by faceIndex.
  if (const ZunResult result = getCorners(*face, cornerOf(index), 0, corners); failed(result)) return result;
  int64_t corner = 0;
  if (const ZunResult result = utils().ValueToInteger(indexes[0], corner); failed(result)) return result;
  // Corner numbers run from 1 to 3.
  if (corner < 1 || corner > int64_t(kCorners)) return kErr3dBadIndex;
  return lists().GetAt(corners, corner, out);
}

// Mirrors getAt for writing, with the same split between layers and faces and the same allowed
// properties. A missing face is tolerated when a whole corner list or a shader is set.
ZunResult CZun3dGenMesh::setAt(const MeshPlace& place, Symbol property, ValueSpan indexes, const ScriptValue& value) {
  if (!alive()) return kErr3dGone;
  if (!usable_) return kErr3dMeshDataUnusable;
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
  // UINT32_MAX stands for no face. It is passed on so that the value is still checked before the
  // store is dropped.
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
  // A layer outside 1 to kMostLayers must not be narrowed to 32 bits, where it could land on a
  // real layer. UINT32_MAX fails the layer test in setFaceIndex instead, and the write is ignored.
  const uint32_t engineLayer = layer >= 1 && layer <= kMostLayers ? static_cast<uint32_t>(layer - 1) : UINT32_MAX;
  if (!holdsCornerItems(index) || indexes.size() != 1 || !face) {
    return setCorners(engineFace, cornerOf(index), engineLayer, value);
  }
  // One corner's number, the other two kept, as in the face's list read, changed and set again.
  int64_t corner = 0;
  if (const ZunResult result = utils().ValueToInteger(indexes[0], corner); failed(result)) return result;
  // Setting a single corner does need the face to exist, since the other two corners are read from
  // it.
  if (corner < 1 || corner > int64_t(kCorners) || *face >= desc().numFaces) return kErr3dBadIndex;
  ScriptValue corners, changed;
  if (const ZunResult result = getCorners(*face, cornerOf(index), 0, corners); failed(result)) return result;
  if (const ZunResult result = lists().NewList(changed); failed(result)) return result;
  // With corners 4, 5, 6, setting corner 2 to 9 builds the list 4, 9, 6. The new value goes in
  // unconverted; setCorners converts and checks it.
  for (int64_t at = 1; at <= int64_t(kCorners); ++at) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(corners, at, item); failed(result)) return result;
    if (const ZunResult result = lists().Append(changed, at == corner ? value : item); failed(result)) return result;
  }
  return setCorners(engineFace, cornerOf(index), engineLayer, changed);
}

// Reads one corner as a script number: engine index 0 answers 1, and 0 is left to mean that
// nothing is there. setCorners skips a 0, so a list read from a mesh without colours can be set
// again without effect.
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

// GetFace points the record at the mesh's own data, so assigning through it is the store and no
// call writes the face back. Vertices, normals and coordinates are bounded by their counts to keep
// a face from naming an element that does not exist.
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

// Takes exactly three items; a different count is a type mismatch. The conversion and the store
// are separate loops so that a bad third item cannot leave the first two corners changed.
ZunResult CZun3dGenMesh::setCorners(uint32_t face, Corner which, uint32_t layer, const ScriptValue& value) {
  if (lists().Count(value) != static_cast<int32_t>(kCorners)) return kErrTypeMismatch;
  std::array<int64_t, kCorners> numbers{};
  for (uint32_t corner = 0; corner < kCorners; ++corner) {
    ScriptValue item;
    if (const ZunResult result = lists().GetAt(value, corner + 1, item); failed(result)) return result;
    if (const ZunResult result = utils().ValueToInteger(item, numbers[corner]); failed(result)) return result;
  }
  for (uint32_t corner = 0; corner < kCorners; ++corner) {
    // A number that names no element leaves its corner as it was: 7, 0, 9 changes the first and
    // third corners and keeps the second.
    if (const std::optional<uint32_t> index = engineIndex(numbers[corner])) {
      setFaceIndex(face, corner, which, layer, *index);
    }
  }
  return kOk;
}

// Looks up the face's material id in the scene's shader palette and wraps what it finds.
ZunResult CZun3dGenMesh::faceShader(uint32_t face, ScriptValue& out) {
  // Void is set first, so an id with no resource behind it succeeds with void.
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

// Stores the palette id of the given shader in the face. A value that is not a shader object is a
// bad parameter.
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
    // A failed search may have left something in id, so it is put back to 0. A shader that the
    // palette does not hold therefore sets the face to id 0.
    id = 0;
  }
  QLXAuthorFace record(nullptr, nullptr, nullptr);
  // A missing face is passed over and the call still succeeds, as when its corners are set.
  if (!qlxFailed(mesh_->GetFace(face, &record))) record.material() = id;
  return kOk;
}

}  // namespace ruvi
