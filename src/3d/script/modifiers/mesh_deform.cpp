/*
 * Lets scripts read and change the vertices, normals, colours and texture coordinates of a model's
 * meshes. A chain such as m.meshDeform.mesh[1].vertexList starts at CZun3dGenDeform, which makes a
 * CZun3dDeformStep for the mesh; that step answers the lists or makes a further step for a face or
 * texture layer. Steps hold no mesh data, only a counted reference to the modifier and numbers
 * from 0, and they ask the modifier afresh each time. Reads go through the mesh view, while writes
 * go through pointers from the engine followed by MarkDirty, which tells the model data what
 * changed.
 */
#include "3d/script/modifiers/mesh_deform.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "3d/geometry/deform/deform_modifier.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/models/model_data.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/kind_hooks.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/resources/mesh_view.h"
#include "3d/script/support/chain_steps.h"
#include "3d/script/support/conversions.h"
#include "3d/script/values/held_color.h"
#include "3d/script/values/held_vector.h"
#include "interfaces/host/rich_values.h"

namespace ruvi {
namespace {

// The values are indexes in the name table of the MeshDeform kind. The modifier and its steps
// share that table, so a name has the same number at each level of a chain.
enum DeformProperty : int32_t {
  kFace = 3,
  kMesh = 4,
  kVertexList = 5,
  kNormalList = 6,
  kColorList = 7,
  kTextureCoordinateList = 8,
  kNeighbor = 9,
  kTextureLayer = 10,
};
enum DeformMethod : int32_t { kAdd = 7 };
// What a write tells the model data changed.
constexpr uint32_t kPositionsChanged = 1, kNormalsChanged = 2, kColorsChanged = 4, kTexCoordsChanged = 8;
constexpr uint32_t kMaxTextureLayers = 8;
constexpr int32_t kMeshDeformType = 70;
constexpr uint32_t kRgbMask = 0xFFFFFF;

// Clamping first keeps the result within a byte, and rounding puts a level on the nearest value:
// 0.5 gives 127.5 and so 128, while 1.2 gives 255.
uint8_t channelOf(float level) { return uint8_t(std::lround(std::clamp(level, 0.0f, 1.0f) * 255.0f)); }

class CZun3dGenDeform final : public CZun3dGenerator {
 public:
  CZun3dGenDeform(CZun3dWorld& world, CQLXDeformModifier& deform)
      : CZun3dGenerator(world, deform, {Kind3d::MeshDeform, kMeshDeformType, "genDeform"}), deform_(&deform) {}

  // Null once the wrapper is dead. The writing methods test this before they touch deform_, and
  // view() passes the null on to the mesh view.
  QLXDeformModifier* deform() const { return alive() ? deform_ : nullptr; }

  // Reading, through the view that a model resource offers too.
  CZun3dMeshView view() const { return CZun3dMeshView(deform()); }
  ZunResult face(uint32_t mesh, uint32_t face, int64_t out[3]) { return view().face(mesh, face, out); }
  ZunResult vector(uint32_t mesh, uint32_t index, bool normal, QLXVector3& out) {
    return view().vector(mesh, index, normal, out);
  }
  ZunResult color(uint32_t mesh, uint32_t index, ColorRecord& out) { return view().color(mesh, index, out); }
  ZunResult texCoord(uint32_t mesh, uint32_t layer, uint32_t index, QLXVector2& out) {
    return view().texCoord(mesh, layer, index, out);
  }
  uint32_t meshCount() { return view().meshCount(); }
  uint32_t faceCount(uint32_t mesh) { return view().faceCount(mesh); }
  uint32_t layerCount(uint32_t mesh) { return view().layerCount(mesh); }
  uint32_t vectorCount(uint32_t mesh, bool normal) { return view().vectorCount(mesh, normal); }
  uint32_t colorCount(uint32_t mesh) { return view().colorCount(mesh); }
  uint32_t texCoordCount(uint32_t mesh, uint32_t layer) { return view().texCoordCount(mesh, layer); }

  // Writing: an entry the mesh does not have is left alone, and the result is still success.
  ZunResult setVector(uint32_t mesh, uint32_t index, bool normal, const QLXVector3& value) {
    // The pointer is asked for at each write and never kept, because addTextureLayer can replace
    // the whole mesh and free the one that an older pointer led into.
    QLXVector3* found = nullptr;
    if (!deform()) return kErr3dGone;
    const QLXRESULT got =
        normal ? deform_->GetNormalPointer(mesh, index, &found) : deform_->GetPositionPointer(mesh, index, &found);
    if (qlxFailed(got) || !found) return kOk;
    *found = value;
    // Marked only after a real write, and only for the kind of data written, so a write that found
    // no entry reports no change.
    deform_->MarkDirty(normal ? kNormalsChanged : kPositionsChanged);
    return kOk;
  }
  ZunResult setColor(uint32_t mesh, uint32_t index, const ColorRecord& value) {
    uint32_t* found = nullptr;
    uint8_t swizzled = 0;
    if (!deform()) return kErr3dGone;
    if (qlxFailed(deform_->GetDiffuseColorPointer(mesh, index, &swizzled, &found)) || !found) return kOk;
    // An index colour is the player's colour of that index.
    const std::array<float, 3> levels = ColorToFloats(callback(), value);
    // The engine says which way round the entry holds its channels. Levels of 255, 128 and 0 are
    // written as 0xFF8000 when it is swizzled and as 0x0080FF when not.
    const uint32_t r = channelOf(levels[0]), g = channelOf(levels[1]), b = channelOf(levels[2]);
    // The top byte is the vertex's opacity, which the render layer reads: it stays.
    *found = (*found & ~kRgbMask) | ((swizzled ? (r << 16 | g << 8 | b) : (b << 16 | g << 8 | r)) & kRgbMask);
    deform_->MarkDirty(kColorsChanged);
    return kOk;
  }
  ZunResult setTexCoord(uint32_t mesh, uint32_t layer, uint32_t index, float u, float v) {
    QLXVector2* found = nullptr;
    if (!deform()) return kErr3dGone;
    // The engine's calls take the vertex index before the layer, the other way round from this
    // method's own parameters. The pointer also shows whether the entry exists: without one
    // nothing is set.
    if (qlxFailed(deform_->GetTexCoordPointer(mesh, index, layer, &found)) || !found) return kOk;
    *found = {u, v};
    deform_->SetTexCoord(mesh, index, layer, u, v);
    deform_->MarkDirty(kTexCoordsChanged);
    return kOk;
  }

  // One more texture layer on a mesh, its coordinates all 0; a mesh with eight is left as it is.
  ZunResult addTextureLayer(uint32_t mesh) {
    // A mesh cannot gain a layer in place, as its vertex layout is fixed when it is allocated. A
    // larger mesh is built beside the old one and filled, and only then put in its place, so a
    // failure before that leaves the model unchanged.
    if (!deform()) return kOk;
    const Ref<QLXModelData> input = engine()->GetInput();
    QLXMeshGroup* group = nullptr;
    if (!input || qlxFailed(input->GetMeshGroup(&group)) || !group) return kOk;
    if (mesh >= group->GetNumMeshes()) return kErrOutOfRange;
    QLXMesh* old = group->GetMesh(mesh);
    if (!old) return kOk;
    const QLXVertexAttributes flags = old->GetAttributes();
    const uint32_t layers = vertex::layerCount(flags);
    // Being full is not an error: the script gets success and the mesh keeps its eight layers.
    if (layers >= kMaxTextureLayers) return kOk;
    auto grown = std::make_unique<QLXMeshInterleaved>();
    const uint32_t maxVertices = old->GetMaxNumVertices(), maxFaces = old->GetMaxNumFaces();
    // The new mesh gets the old one's full capacity and everything within it, not just the part in
    // use. The counts in use are set separately below, so room for growth is kept.
    if (qlxFailed(grown->Allocate(vertex::withLayers(flags, layers + 1), maxVertices, maxFaces)) ||
        qlxFailed(grown->CopyRange(*old, 0, maxVertices - 1, 0, maxFaces - 1))) {
      return kErrOutOfMemory;
    }
    // The channel order is part of a mesh's state. It is matched to the old mesh for diffuse and
    // specular colours separately, as either may differ.
    if (grown->IsDiffuseSwizzled() != old->IsDiffuseSwizzled()) grown->SwizzleDiffuseColors();
    if (grown->IsSpecularSwizzled() != old->IsSpecularSwizzled()) grown->SwizzleSpecularColors();
    grown->SetNumVertices(old->GetNumVertices());
    grown->SetNumFaces(old->GetNumFaces());
    // The mesh's render record follows it to the grown one: the old one is freed as the group lets it go, and the
    // texture mappers would read it at the next draw and map the new layer over what scripts wrote into it.
    std::vector<QLXRenderRecord>* records = nullptr;
    // This must come before SetMesh: afterwards the old mesh is gone and grown, having been moved
    // from, gives null. The record is changed only if it really names the old mesh.
    if (qlxSucceeded(input->GetRenderRecords(&records)) && records && mesh < records->size() &&
        static_cast<QLXMesh*>((*records)[mesh].mesh) == old) {
      (*records)[mesh].mesh = grown.get();
    }
    group->SetMesh(mesh, std::move(grown));
    // The reference in input keeps the model data alive while it is handed back to the modifier.
    engine()->SetInput(input.get());
    // The mesh is a new object, so all four kinds of data are marked as changed and not only the
    // texture coordinates.
    deform_->MarkDirty(kPositionsChanged | kNormalsChanged | kColorsChanged | kTexCoordsChanged);
    return kOk;
  }

  ZunResult neighbors(uint32_t mesh, uint32_t face, uint32_t corner, ScriptValue& out) {
    return view().neighbors(callback(), lists(), mesh, face, corner, out);
  }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (!alive()) return kErr3dGone;
    switch (LookupPropertyIndex(kind(), property)) {
      case kFace: {
        // The count covers the faces of all meshes together. It is summed in 64 bits and capped,
        // so a very large total is answered as INT32_MAX and not as a negative number.
        uint64_t total = 0;
        for (uint32_t m = 0, meshes = meshCount(); m < meshes; ++m) total += faceCount(m);
        return count = int32_t(std::min<uint64_t>(total, INT32_MAX)), kOk;
      }
      case kMesh: return count = int32_t(meshCount()), kOk;
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override;

  // A mesh read by its number answers the step a chain takes through it, so that `k = d.mesh[1]` then
  // `k.vertexList` reads what `d.mesh[1].vertexList` reads.
  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    // Only a read with exactly one number becomes a step; a bare d.mesh goes on to the base class.
    if (alive() && indexes.size() == 1 && LookupPropertyIndex(kind(), property) == kMesh) {
      return AccessPropRef(self, property, indexes, out);
    }
    return CZun3dGenerator::GetProp(self, property, indexes, out);
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    // Once dead, the base class answers as it does for other generators; while alive, the modifier
    // itself has no methods, and add belongs to a texture layer step.
    if (!alive()) return CZun3dGenerator::CallMethod(call);
    return kErrNotSupported;
  }

  // The meshes are a step of a chain only: read or set whole, they are refused as a property that is not there, and
  // these words say how a mesh is reached.
  std::string FailureText(ZunResult result, Symbol name) override {
    if (result == kErrNoSuchProperty && alive() && LookupPropertyIndex(kind(), name) == kMesh) {
      return "The mesh of a meshDeform modifier is reached by its number, as in m.meshDeform.mesh[1].vertexList";
    }
    return CZun3dGenerator::FailureText(result, name);
  }

 protected:
  // No property of the modifier itself can be read or set through the base class: the data is
  // reached through the mesh steps.
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErrNoSuchProperty; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErrNoSuchProperty; }

 private:
  QLXDeformModifier* deform_;
};

// One step of a chain through the deform modifier: a mesh, and within it a face or a texture layer.
class CZun3dDeformStep final : public ModuleObject<DefaultValue> {
 public:
  // Tells what index_ counts. With None it has no meaning and stays 0; otherwise it is the number,
  // from 0, of a face or a texture layer within the mesh.
  enum class Inner { None, Face, Layer };

  CZun3dDeformStep(IZunCallback& callback, Ref<CZun3dGenDeform> owner, uint32_t mesh, Inner inner = Inner::None,
                   uint32_t index = 0)
      : ModuleObject(callback), owner_(std::move(owner)), mesh_(mesh), inner_(inner), index_(index) {}

  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!owner_->alive()) return kErr3dGone;
    const int32_t index = LookupPropertyIndex(Kind3d::MeshDeform, property);
    // Only a mesh step leads to an inner step. In mesh[1].face[2] the name makes a step for face 1
    // counted from 0; asked again on that step, face is read as a value by GetProp.
    if (inner_ == Inner::None && (index == kFace || index == kTextureLayer)) return innerStep(index, indexes, out);
    // A vertex or normal of the mesh goes on where it lives, so that what the chain sets in it reaches the mesh.
    if ((index == kVertexList || index == kNormalList) && indexes.size() == 1) {
      int64_t number = 0;
      if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
      const bool normal = index == kNormalList;
      // A number outside the list is not an error here. It falls through to the plain read at the
      // end, which gives a vector that is not tied to the mesh.
      if (number >= 1 && number <= int64_t(owner_->vectorCount(mesh_, normal))) {
        // The functions below capture copies and a counted reference, not this step, because the
        // held vector may outlive the step. The reference keeps the wrapper but not its engine
        // object, hence the test for alive() in each of them.
        const Ref<CZun3dGenDeform> owner = owner_;
        const uint32_t mesh = mesh_, at = entry(number);
        const auto home = std::make_shared<const CZun3dHeldVector::Home>(
            CZun3dHeldVector::Home{[owner, mesh, at, normal](CZun3dHeldVector::Vector& vector) -> ZunResult {
                                     if (!owner->alive()) return kErr3dGone;
                                     QLXVector3 v{0, 0, 0};
                                     if (const ZunResult result = owner->vector(mesh, at, normal, v); failed(result))
                                       return result;
                                     // A script vector has a fourth part, which is 1 for points
                                     // and normals alike. Writing back uses the first three and
                                     // drops it.
                                     vector = {v.x, v.y, v.z, 1};
                                     return kOk;
                                   },
                                   [owner, mesh, at, normal](const CZun3dHeldVector::Vector& vector) -> ZunResult {
                                     if (!owner->alive()) return kErr3dGone;
                                     return owner->setVector(mesh, at, normal, {vector[0], vector[1], vector[2]});
                                   }});
        const auto vector = makeRef<CZun3dHeldVector>(callback(), home);
        return wrap(*vector, out);
      }
    }
    // So does a colour or a texture coordinate's pair, written back whole.
    if (index == kColorList && indexes.size() == 1 &&
        HeldColorOf(callback(), *this, self, property, indexes, out) == kOk) {
      return kOk;
    }
    if (index == kTextureCoordinateList && indexes.size() == 1 &&
        HeldListOf(callback(), *this, self, property, indexes, out) == kOk) {
      return kOk;
    }
    // A list entry read here lets the chain go on at its value.
    return ValueStep(GetProp(self, property, indexes, out), out);
  }

  ZunResult GetProp(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    if (!owner_->alive()) return kErr3dGone;
    // The answer is void unless a case below fills it, and several cases count on that when they
    // return success for an entry that is not there.
    out = ScriptValue::makeVoid();
    // A texture layer has no value of its own: read by its number it is the step to it, as in a chain.
    if (inner_ == Inner::None && indexes.size() == 1 &&
        LookupPropertyIndex(Kind3d::MeshDeform, property) == kTextureLayer) {
      return innerStep(kTextureLayer, indexes, out);
    }
    // Empty means that the whole list is wanted. That is so without an index and also with more
    // than one, since only a single index is read as a number.
    std::optional<int64_t> n;
    if (indexes.size() == 1) {
      int64_t number = 0;
      if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
      n = number;
    }
    switch (LookupPropertyIndex(Kind3d::MeshDeform, property)) {
      case kFace: {
        int64_t corners[3] = {0, 0, 0};
        // Without a number the first face is read. The result is not looked at, so a face that
        // cannot be read leaves the corners at the 0, 0, 0 they start with, and the script gets
        // that list with success.
        owner_->face(mesh_, entry(n.value_or(1)), corners);
        return IntegersToList(callback(), corners, out);
      }
      case kVertexList:
      case kNormalList: {
        const bool normal = LookupPropertyIndex(Kind3d::MeshDeform, property) == kNormalList;
        const auto read = [&](uint32_t i, ScriptValue& value) -> ZunResult {
          QLXVector3 v{0, 0, 0};
          if (const ZunResult result = owner_->vector(mesh_, i, normal, v); failed(result)) return result;
          return vectorValue(v, value);
        };
        if (n) {
          QLXVector3 v{0, 0, 0};
          // A single vertex or normal is never void: for a number below 1 the read is skipped and
          // the script gets the vector 0, 0, 0. Colours and texture coordinates answer void for
          // such a number.
          if (*n >= 1) owner_->vector(mesh_, entry(*n), normal, v);
          return vectorValue(v, out);
        }
        return listOf(owner_->vectorCount(mesh_, normal), read, out);
      }
      case kColorList: {
        const auto colors = query<IZunMmColor>(callback());
        if (!colors) return kErrNoInterface;
        const auto read = [&](uint32_t i, ScriptValue& value) -> ZunResult {
          ColorRecord c;
          if (const ZunResult result = owner_->color(mesh_, i, c); failed(result)) return result;
          value = colors->ColorToValue(c);
          return kOk;
        };
        if (!n) return listOf(owner_->colorCount(mesh_), read, out);
        if (*n < 1) return kOk;
        ColorRecord c;
        // A colour that cannot be read leaves the answer void with success, while the whole list
        // above stops at the first entry that fails and returns its error.
        if (failed(owner_->color(mesh_, entry(*n), c))) return kOk;
        out = colors->ColorToValue(c);
        return kOk;
      }
      case kTextureCoordinateList: {
        // Asked on the mesh itself, texture coordinates mean the first layer; after
        // textureLayer[2] they mean layer 1 counted from 0. SetProp and CountElements choose the
        // layer in the same way.
        const uint32_t layer = inner_ == Inner::Layer ? index_ : 0;
        const auto read = [&](uint32_t i, ScriptValue& value) -> ZunResult {
          QLXVector2 uv{0, 0};
          if (const ZunResult result = owner_->texCoord(mesh_, layer, i, uv); failed(result)) return result;
          const float pair[] = {uv.u, uv.v};
          return FloatsToList(callback(), pair, value);
        };
        if (!n) return listOf(owner_->texCoordCount(mesh_, layer), read, out);
        if (*n < 1) return kOk;
        return read(entry(*n), out);
      }
      case kNeighbor:
        // Neighbours belong to a face, so on a mesh or layer step the answer is void. The number
        // is the corner: mesh[1].face[2].neighbor[3] asks for mesh 0, face 1, corner 2, and
        // without a number the corner is the first.
        if (inner_ != Inner::Face) return kOk;
        return owner_->neighbors(mesh_, index_, entry(n.value_or(1)), out);
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    if (!owner_->alive()) return kErr3dGone;
    // More than one index changes nothing and counts as success; with that ruled out, n is empty
    // just when the whole list is being set.
    if (indexes.size() > 1) return kOk;
    std::optional<int64_t> n;
    if (indexes.size() == 1) {
      int64_t number = 0;
      if (const ZunResult result = utils().ValueToInteger(indexes[0], number); failed(result)) return result;
      n = number;
    }
    const int32_t index = LookupPropertyIndex(Kind3d::MeshDeform, property);
    switch (index) {
      case kVertexList:
      case kNormalList: {
        const auto write = [&](uint32_t i, const ScriptValue& element) -> ZunResult {
          // The element is converted in full before the mesh is touched, so a value that is no
          // vector, or not a finite one, leaves its entry as it was.
          QLXVector3 v;
          if (const ZunResult result = vectorOf(element, v); failed(result)) return result;
          return owner_->setVector(mesh_, i, index == kNormalList, v);
        };
        return writeEntries(n, value, write);
      }
      case kColorList: {
        const auto colors = query<IZunMmColor>(callback());
        if (!colors) return kErrNoInterface;
        const auto write = [&](uint32_t i, const ScriptValue& element) -> ZunResult {
          ColorRecord c;
          if (const ZunResult result = colors->ValueToColor(element, c); failed(result)) return result;
          return owner_->setColor(mesh_, i, c);
        };
        return writeEntries(n, value, write);
      }
      case kTextureCoordinateList: {
        const uint32_t layer = inner_ == Inner::Layer ? index_ : 0;
        const auto write = [&](uint32_t i, const ScriptValue& element) -> ZunResult {
          // The element must be a list of exactly two numbers. Both are read before either is
          // written, so a bad second number does not leave half a pair behind.
          if (lists().Count(element) != 2) return kErrTypeMismatch;
          float u = 0, v = 0;
          ScriptValue item;
          if (const ZunResult result = lists().GetAt(element, 1, item); failed(result)) return result;
          if (const ZunResult result = ReadFiniteFloat(utils(), item, u); failed(result)) return result;
          if (const ZunResult result = lists().GetAt(element, 2, item); failed(result)) return result;
          if (const ZunResult result = ReadFiniteFloat(utils(), item, v); failed(result)) return result;
          owner_->setTexCoord(mesh_, layer, i, u, v);
          return kOk;
        };
        return writeEntries(n, value, write);
      }
      // Faces, neighbours, the mesh and the texture layer itself cannot be set.
      default: return kErrNoSuchProperty;
    }
  }

  ZunResult CountElements(Symbol property, int32_t& count) override {
    if (!owner_->alive()) return kErr3dGone;
    uint32_t found = 0;
    switch (LookupPropertyIndex(Kind3d::MeshDeform, property)) {
      case kFace: found = owner_->faceCount(mesh_); break;
      case kVertexList: found = owner_->vectorCount(mesh_, false); break;
      case kNormalList: found = owner_->vectorCount(mesh_, true); break;
      case kColorList: found = owner_->colorCount(mesh_); break;
      // The number of layers and the number of coordinates within a layer are separate counts:
      // textureLayer asks for the first and textureCoordinateList for the second.
      case kTextureLayer: found = owner_->layerCount(mesh_); break;
      case kTextureCoordinateList: found = owner_->texCoordCount(mesh_, inner_ == Inner::Layer ? index_ : 0); break;
      default: return kErrNoSuchProperty;
    }
    count = int32_t(found);
    return kOk;
  }

  ZunResult CallMethod(ZunMmCallInfo& call) override {
    // Only a layer step takes add, and it needs no number, since textureLayer without one is the
    // first layer. The layer it is called on does not matter: the new one goes on the mesh as a
    // whole.
    if (inner_ == Inner::Layer && LookupMethodIndex(Kind3d::MeshDeform, call.method) == kAdd) {
      if (!owner_->alive()) return kErr3dGone;
      call.result = 0;
      return owner_->addTextureLayer(mesh_);
    }
    return kErrNotSupported;
  }

  // To a script a step passes for the modifier: its text, kind and failure words are the
  // modifier's own.
  ZunResult StringRep(ScriptValue& text) override { return owner_->StringRep(text); }
  ZunResult GetIlk(Symbol& ilk) override { return ilk = KindSymbol(Kind3d::MeshDeform), kOk; }
  std::string FailureText(ZunResult result, Symbol name) override { return owner_->FailureText(result, name); }

  // A step's number counts from 1 and is kept from 0; a step without exactly one number is the first.
  static ZunResult stepIndex(const ModuleServices& services, ValueSpan indexes, uint32_t& out) {
    // Set before the number is read, so out is 0 both for a missing number and when the conversion
    // fails. Being static with the services passed in, this also serves the modifier, which has no
    // step yet when it reads the mesh number.
    out = 0;
    if (indexes.size() != 1) return kOk;
    int64_t number = 0;
    if (const ZunResult result = services.utils().ValueToInteger(indexes[0], number); failed(result)) return result;
    out = uint32_t(number - 1);
    return kOk;
  }

 private:
  ZunResult stepIndex(ValueSpan indexes, uint32_t& out) const { return stepIndex(*this, indexes, out); }
  ZunResult innerStep(int32_t property, ValueSpan indexes, ScriptValue& out) {
    uint32_t number = 0;
    if (const ZunResult result = stepIndex(indexes, number); failed(result)) return result;
    // The new step shares the owner and the mesh number, so it does not depend on the step it came
    // from and stays usable after that one is gone.
    const auto step =
        makeRef<CZun3dDeformStep>(callback(), owner_, mesh_, property == kFace ? Inner::Face : Inner::Layer, number);
    return wrap(*step, out);
  }
  // Turns a script's number into the engine's, 1 into 0. It tests nothing, and 0 would wrap to
  // 4294967295, so the list entries are tested against 1 before they come here.
  static uint32_t entry(int64_t number) { return uint32_t(number - 1); }

  ZunResult vectorValue(const QLXVector3& v, ScriptValue& out) const {
    const auto vectors = query<IZunMmVectorServices>(callback());
    return vectors ? vectors->VectorToValue({v.x, v.y, v.z, 1}, out) : kErrNoInterface;
  }
  ZunResult vectorOf(const ScriptValue& value, QLXVector3& out) const {
    const auto vectors = query<IZunMmVectorServices>(callback());
    if (!vectors) return kErrNoInterface;
    MmVector v{};
    if (const ZunResult result = vectors->ValueToVector(value, v); failed(result)) return result;
    // Infinite or NaN parts are refused here, which keeps them out of the mesh: setVector stores
    // what it is given.
    if (!IsFiniteVector(v)) return kErrOutOfRange;
    out = {v[0], v[1], v[2]};
    return kOk;
  }

  template <class Read>
  ZunResult listOf(uint32_t count, Read read, ScriptValue& out) {
    // The list is built in out itself, so after a failed read out holds the entries read so far
    // along with the error.
    if (const ZunResult result = lists().NewList(out); failed(result)) return result;
    for (uint32_t i = 0; i < count; ++i) {
      ScriptValue value;
      if (const ZunResult result = read(i, value); failed(result)) return result;
      if (const ZunResult result = lists().Append(out, value); failed(result)) return result;
    }
    return kOk;
  }

  // With a number, that entry (none below 1); without, the value is a list whose element k goes to entry k.
  template <class Write>
  ZunResult writeEntries(std::optional<int64_t> n, const ScriptValue& value, Write write) {
    if (n) {
      // A number below 1 names no entry. The write is skipped with success, in keeping with
      // setVector and the others, which pass over entries past the end.
      if (*n < 1) return kOk;
      return write(entry(*n), value);
    }
    const int32_t count = lists().Count(value);
    // A negative count is taken to mean that the value is not a list.
    if (count < 0) return kErrTypeMismatch;
    for (int32_t k = 1; k <= count; ++k) {
      ScriptValue element;
      if (const ZunResult result = lists().GetAt(value, k, element); failed(result)) return result;
      // Elements are written as they are read, so an error at the third leaves the first two
      // changed. A list shorter than the mesh's leaves the remaining entries alone, and the extra
      // elements of a longer one are converted but find no entry.
      if (const ZunResult result = write(uint32_t(k - 1), element); failed(result)) return result;
    }
    return kOk;
  }

  // Keeps the modifier's wrapper alive while a script holds a step. Its engine object may go
  // sooner, which is why the step's reads and writes test alive() first.
  Ref<CZun3dGenDeform> owner_;
  uint32_t mesh_;
  Inner inner_;
  uint32_t index_;
};

// Defined after CZun3dDeformStep because it needs the complete class to make one. It does not
// compare the number with meshCount(): a step is made for any number, and the reads and writes
// made through it deal with a mesh that is not there.
ZunResult CZun3dGenDeform::AccessPropRef(const ScriptValue&, Symbol property, ValueSpan indexes, ScriptValue& out) {
  if (!alive()) return kErr3dGone;
  if (LookupPropertyIndex(kind(), property) != kMesh) return kErrAccessNotSupported;
  uint32_t mesh = 0;
  if (const ZunResult result = CZun3dDeformStep::stepIndex(*this, indexes, mesh); failed(result)) return result;
  // A step takes a counted reference to this object, so that d.mesh[1] kept in a variable still
  // has its owner once the script has let go of d.
  const auto step = makeRef<CZun3dDeformStep>(callback(), Ref<CZun3dGenDeform>(this), mesh);
  return wrap(*step, out);
}

}  // namespace

// Makes the kind known by the name meshDeform, with the engine object made as a QLXModifier and
// wrapped by CZun3dGenDeform.
void RegisterMeshDeformKind() {
  CZun3dModifierMgr::Get().registerKind("meshDeform",
                                        KindHooks<CQLXDeformModifier, QLXModifier, CZun3dGenDeform>::hooks);
}

}  // namespace ruvi
