/*
 * Gives scripts a mesh generator whose lists they size, fill and build. Property calls go to the
 * base class for the general generator properties and otherwise to the mesh's lists, which stay
 * shut while usable_ is false. A script allocates first, then writes the lists, then builds; a
 * failed allocation clears usable_, and a later successful one or a rebind sets it again. Failures
 * leave traces in overfull_ and refused_, from which FailureText later makes a message that names
 * the mesh.
 */
#include "3d/script/resources/mesh_wrapper.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/core.h>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/mesh_object.h"
#include "3d/script/world/plain_wrapper.h"
#include "platform/base/log.h"

namespace ruvi {

using namespace mesh_index;

namespace {

constexpr int32_t kMeshType = 64;
constexpr GeneratorClass kMeshClass{Kind3d::Mesh, kMeshType, "mesh"};

}  // namespace

CZun3dGenMesh::CZun3dGenMesh(CZun3dWorld& world, CQLXMeshGenerator& mesh)
    : CZun3dGenerator(world, mesh, kMeshClass), mesh_(&mesh) {}

// A replacement that is not a mesh generator is refused with mesh_ and usable_ as they were. An
// accepted one starts out usable, since a failed allocation concerned the mesh it replaces.
bool CZun3dGenMesh::rebind(QLXModifier& replacement) {
  CQLXMeshGenerator* const mesh = dynamic_cast<CQLXMeshGenerator*>(&replacement);
  if (!mesh) return false;
  mesh_ = mesh;
  usable_ = true;
  return true;
}

ZunResult CZun3dGenMesh::CountElements(Symbol property, int32_t& count) {
  if (!alive()) return kErr3dGone;
  switch (LookupPropertyIndex(kind(), property)) {
    // The engine's count is unsigned and the script's is signed, so it is capped: 3000000000 faces
    // would read as 2147483647 instead of a negative number.
    case kFace: return count = static_cast<int32_t>(std::min<uint32_t>(desc().numFaces, INT32_MAX)), kOk;
    case kTextureLayer: return count = desc().numTexLayers, kOk;
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenMesh::GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  // Properties numbered up to kGeneratorModifierProperty belong to the base class. They are passed
  // on before usable_ is tested, so they still answer after a failed allocation.
  if (index <= kGeneratorModifierProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
  if (!usable_) return kErr3dMeshDataUnusable;
  switch (index) {
    case kVertexList: return getVectors(kPositionRows, indexes, out);
    case kNormalList: return getVectors(kNormalRows, indexes, out);
    case kColorList: return getColors(indexes, out);
    case kTextureCoordinateList:
    // Both property names reach the same coordinates, those of the layer numbered 1.
    case kTexcoordList: return getLayerCoordinates(1, indexes, out);
    default: return kErrNoSuchProperty;
  }
}

// Wraps setProp, which does the work, to note a refusal while the property, indexes and value are
// still at hand; FailureText gets only a result and a name. Unknown properties and dead meshes
// leave no note.
ZunResult CZun3dGenMesh::SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const ZunResult result = setProp(property, indexes, value);
  // A list of the mesh that refused an item or a value says which, in the mesh's words.
  if (std::string name; failed(result) && alive() && LookupPropertyIndex(kind(), property) != kNoSuchName) {
    getName(name);
    refused_.note(*this, result, sym_GetName(KindSymbol(kind())), name, property, indexes, value);
  }
  return result;
}

std::string CZun3dGenMesh::FailureText(ZunResult result, Symbol name) {
  // The exchange stands first in the condition so that the flag is cleared by any call, even one
  // about another method. A build that overflowed can then not lend its words to a later failure.
  if (std::exchange(overfull_, false) && alive() && LookupMethodIndex(kind(), name) == kBuild) {
    std::string mesh;
    getName(mesh);
    return fmt::format(
        "The mesh \"{}\" is not built: the faces that wear one shader need more than {} vertices, each "
        "corner's own position, normal and texture coordinates counted once; give some of them "
        "another shader",
        mesh, QLXMesh::kMaxVertices);
  }
  // Words noted by SetProp go before the base class's general text, which serves when there are
  // none.
  std::string words = refused_.take(name);
  return words.empty() ? CZun3dGenerator::FailureText(result, name) : words;
}

ZunResult CZun3dGenMesh::setProp(Symbol property, ValueSpan indexes, const ScriptValue& value) {
  const int32_t index = LookupPropertyIndex(kind(), property);
  if (!alive()) return kErr3dGone;
  if (index <= kGeneratorModifierProperty) return CZun3dGenerator::SetProp(property, indexes, value);
  if (!usable_) return kErr3dMeshDataUnusable;
  switch (index) {
    case kVertexList: return setVectors(kPositionRows, indexes, value);
    case kNormalList: return setVectors(kNormalRows, indexes, value);
    case kColorList: return setColors(indexes, value);
    case kTextureCoordinateList:
    case kTexcoordList: return setLayerCoordinates(1, indexes, value);
    default: return kErrNoSuchProperty;
  }
}

ZunResult CZun3dGenMesh::CallMethod(ZunMmCallInfo& call) {
  const int32_t method = LookupMethodIndex(kind(), call.method);
  // A living mesh lists no properties for debugging; one whose world let it go lists all of them.
  if (method == kMeshDbgPropList) {
    if (const ZunResult result = lists().NewList(call.result); failed(result)) return result;
    if (!alive()) {
      for (const Symbol name : ListPropertyNames(kind(), false)) lists().Append(call.result, name);
    }
    return kOk;
  }
  // The mesh's own methods are taken as one run of numbers from kBuild to kGenerateNormals. The
  // switch below relies on it: whatever in the run is neither build nor allocate is handled as
  // generateNormals.
  if (method < kBuild || method > kGenerateNormals) return CZun3dGenerator::CallMethod(call);
  if (!alive()) return GoneMethod(kind(), call);
  call.result = ScriptValue::makeVoid();
  switch (method) {
    case kBuild:
      // A build of faces that name what is not there keeps the old geometry and still succeeds.
      if (!mesh_->FacesValid()) {
        std::string name;
        getName(name);
        logLine("mesh \"{}\": faces that name missing or repeated elements are not built", name);
      }
      // A build that the engine cannot make, with more render vertices in one material than a mesh holds, keeps
      // the old geometry too, and is reported.
      if (const QLXRESULT built = mesh_->Build(); qlxFailed(built)) {
        // Assigned on each engine failure, not just raised, so a failure of another kind also
        // clears what an earlier build left.
        overfull_ = built == qlx::kOutOfRange;
        return MapEngineResult(built);
      }
      call.result = 0;
      return kOk;
    case kAllocate: return allocate(call);
    default: return generateNormals(call);
  }
}

ZunResult CZun3dGenMesh::allocate(ZunMmCallInfo& call) {
  // The mesh itself is args[0], so the counts start at args[1]. With mesh.allocate(2, 4) there are
  // three arguments and count is 2: faces and vertices are given, and normals, colours,
  // coordinates and layers stay 0.
  const size_t count = call.args.empty() ? 0 : call.args.size() - 1;
  if (count < 2) return kErrArguments5;
  // Numbers past the sixth have no count to fill and are left alone.
  std::array<int64_t, 6> numbers{};
  for (size_t n = 0; n < std::min<size_t>(count, numbers.size()); ++n) {
    if (const ZunResult result = utils().ValueToInteger(call.args[n + 1], numbers[n]); failed(result)) return result;
  }
  const MeshCounts counts{numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
  // Counts beyond what a mesh may take are refused before the old lists go; any other refusal leaves none.
  const ZunResult result = AllocateMesh(*mesh_, counts);
  if (result == kErrOutOfRange) return result;
  // While this is false, GetProp and setProp answer kErr3dMeshDataUnusable for the mesh's own
  // lists, which keeps scripts from indexing lists that are gone.
  usable_ = !failed(result);
  if (failed(result)) return result;
  call.result = 0;
  return kOk;
}

ZunResult CZun3dGenMesh::generateNormals(ZunMmCallInfo& call) {
  if (call.args.size() != 2) {
    // The player's words for this result count the mesh among the arguments.
    call.failure = "generateNormals takes one argument, the way of generating normals: #flat or #smooth";
    return kErrArguments2;
  }
  Symbol style;
  if (const ZunResult result = utils().ValueToSymbol(call.args[1], style); failed(result)) return result;
  const bool flat = style == sym_NameStoreFind("flat");
  if (flat || style == sym_NameStoreFind("smooth")) {
    const ZunResult result = MapEngineResult(flat ? mesh_->CalcFaceNormals() : mesh_->CalcVertexNormals());
    if (failed(result)) {
      std::string name;
      getName(name);
      call.failure = fmt::format(
          "The mesh \"{}\" makes no normals while a face names one vertex twice, or an element it does not hold", name);
    }
    return result;
  }
  call.failure = fmt::format("#{} is not a way of generating normals: #flat or #smooth", sym_GetName(style));
  return kErr3dNotSupported;
}

namespace {

struct MeshKind {
  // The cast selects QLXModifier as the base through which the generator is seen as a QLXMarker.
  // The temporary from makeRef lives to the end of the full expression, so the object is still
  // held when the new Ref takes it.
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
  // Every count is checked before the descriptor is filled, so the narrowing casts below lose
  // nothing: 4294967295 passes and 4294967296 is refused. Layers have a tighter limit of their
  // own, which also bounds the index into numTexCoords.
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
  // Zero layers with 12 coordinates make one layer of 12; three layers with 12 coordinates make
  // three layers of 12 each.
  if (layers == 0 && counts.coordinates >= 1) layers = 1;
  desc.numTexLayers = static_cast<uint8_t>(layers);
  for (int64_t layer = 0; layer < layers; ++layer) desc.numTexCoords[layer] = static_cast<uint32_t>(counts.coordinates);
  const QLXRESULT allocated = mesh.Allocate(&desc);
  // This result must stay apart from the other failures: CZun3dGenMesh::allocate takes
  // kErrOutOfRange to mean that the old lists are still there, and leaves usable_ alone.
  if (allocated == qlx::kOutOfRange) return kErrOutOfRange;
  return qlxFailed(allocated) ? kErrOutOfMemory : kOk;
}

void RegisterMeshKind() {
  CZun3dModifierMgr::Get().registerKind("mesh", {&MeshKind::make, &MeshKind::answers, &MeshKind::wrapper});
}

}  // namespace ruvi
