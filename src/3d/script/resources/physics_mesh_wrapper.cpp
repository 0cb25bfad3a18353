/*
 * Puts one object around an engine physics mesh and serves it two ways: scripts through GetProp,
 * SetProp and CallMethod, other components through IZun3dPhysicsMesh. A component fills a local
 * table of declarations and has the engine allocate from it; after that the engine's own
 * declarations, fetched through described, measure the buffers. Work on the mesh first asks
 * alive(), because detach clears the pointer that the operations use. Engine failures are folded
 * into kErr3dGone, so a caller cannot tell a missing mesh from a dead wrapper.
 */
#include "3d/script/resources/physics_mesh_wrapper.h"

#include <string>
#include <utility>

#include <fmt/core.h>

#include "3d/geometry/physics/physics_modifier.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// Indexes below this one go to CZun3dGenerator in GetProp and SetProp, so the number must match
// the place of the mesh type in the list that LookupPropertyIndex searches.
constexpr int32_t kMeshTypeProperty = 3;
constexpr int32_t kDbgPropList = 6;
constexpr int32_t kPhysicsMeshType = 141;
constexpr GeneratorClass kPhysicsMeshClass{Kind3d::PhysicsMesh, kPhysicsMeshType, "physicsmesh"};
// Mesh types by their engine number.
constexpr std::string_view kMeshTypes[] = {"convex", "concave"};

class CZun3dPhysicsMesh final : public CZun3dGenerator, public IZun3dPhysicsMesh {
 public:
  // The base and mesh_ refer to the same engine object, the latter under its full type; detach and
  // rebind have to keep the two in step.
  CZun3dPhysicsMesh(CZun3dWorld& world, CQLXPhysicsMesh& mesh)
      : CZun3dGenerator(world, mesh, kPhysicsMeshClass), mesh_(&mesh) {}

  void detach() override {
    mesh_ = nullptr;
    CZun3dGenerator::detach();
  }
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override {
    // The cast picks the IZun3dPhysicsMesh part of the object: a void pointer carries no type, so
    // a plain this could point at the wrong base.
    if (id == IZun3dPhysicsMesh::kId) return static_cast<IZun3dPhysicsMesh*>(this);
    return CZun3dGenerator::QueryInterface(id, holder);
  }

  ZunResult setVertexData(uint32_t mesh, std::span<const float> positions, std::span<const float> normals) override {
    QLXPhysicsMeshDesc declared;
    if (!alive() || !described(mesh, declared)) return kErr3dGone;
    // Widened before multiplying: 1431655766 vertices times 3 would wrap to 2 in 32 bits, and a
    // far too short buffer would pass the test below.
    const uint64_t floats = uint64_t(declared.vertexCount) * 3;
    // A mesh of 4 vertices needs at least 12 floats of positions, and either none or at least 12
    // of normals. Empty normals reach the engine as a null pointer.
    if (positions.size() < floats || (!normals.empty() && normals.size() < floats)) return kErr3dGone;
    return engine(mesh_->SetPositionsAndNormals(mesh, positions.data(), normals.empty() ? nullptr : normals.data()));
  }
  ZunResult setIndices(uint32_t mesh, std::span<const uint16_t> indices) override {
    if (!alive()) return kErr3dGone;
    // Before the meshes are allocated there is nothing to write to; after, a mesh that is not there is refused.
    uint32_t count = 0;
    if (qlxFailed(mesh_->GetMeshCount(&count)) || count == 0) return kOk;
    QLXPhysicsMeshDesc declared;
    if (mesh >= count || !described(mesh, declared)) return kErr3dGone;
    // Three vertex numbers per face: a mesh of 2 faces takes 6 or more.
    if (indices.size() < uint64_t(declared.faceCount) * 3) return kErr3dGone;
    return engine(mesh_->SetFaces(mesh, indices.data()));
  }
  ZunResult createDescriptors(uint32_t count) override {
    if (!alive()) return kErr3dGone;
    // Only the local table changes here. The engine keeps its meshes until allocateMeshes, so
    // getMeshCount can refuse in between.
    descriptors_.assign(count, QLXPhysicsMeshDesc{});
    // Kept apart from the table's size, since a table of 0 rows is still a table: allocateMeshes
    // accepts it, but refuses when none was ever created.
    haveTable_ = true;
    return kOk;
  }
  ZunResult setDescriptor(uint32_t index, uint32_t vertexCount, uint32_t hasNormals, uint32_t faceCount) override {
    if (!alive() || !haveTable_) return kErr3dGone;
    if (index >= descriptors_.size()) return kErr3dBadIndex;
    // The whole row is replaced, and the engine learns of it only at the next allocateMeshes.
    descriptors_[index] = {.faceCount = faceCount, .vertexCount = vertexCount, .hasNormals = hasNormals};
    return kOk;
  }
  ZunResult allocateMeshes() override {
    if (!alive() || !haveTable_) return kErr3dGone;
    // The table is kept after the call, because getMeshCount compares its size with the engine's
    // count.
    return engine(mesh_->Allocate(uint32_t(descriptors_.size()), descriptors_.data()));
  }
  ZunResult getDescriptor(uint32_t mesh, uint32_t& vertexCount, uint32_t& hasNormals, uint32_t& faceCount) override {
    QLXPhysicsMeshDesc declared;
    if (!alive() || !described(mesh, declared)) return kErr3dGone;
    // Written only on success, and from the engine's declaration rather than the table, so a row
    // changed since the last allocation does not show here.
    vertexCount = declared.vertexCount, hasNormals = declared.hasNormals, faceCount = declared.faceCount;
    return kOk;
  }
  ZunResult getPositions(uint32_t mesh, std::vector<float>& out) override {
    QLXPhysicsMeshDesc declared;
    if (!alive() || !described(mesh, declared)) return kErr3dGone;
    // The engine writes through the bare pointer, so the room must be there first. When the engine
    // then refuses, out has already been resized.
    out.resize(size_t(declared.vertexCount) * 3);
    return engine(mesh_->GetPositions(mesh, out.data()));
  }
  // Faces go in as 16-bit numbers through setIndices but are read back as 32-bit ones.
  ZunResult getIndices(uint32_t mesh, std::vector<uint32_t>& out) override {
    QLXPhysicsMeshDesc declared;
    if (!alive() || !described(mesh, declared)) return kErr3dGone;
    out.resize(size_t(declared.faceCount) * 3);
    return engine(mesh_->GetFaces(mesh, out.data()));
  }
  ZunResult getNormals(uint32_t mesh, std::vector<float>& out) override {
    QLXPhysicsMeshDesc declared;
    if (!alive() || !described(mesh, declared) || !declared.hasNormals) return kErr3dGone;
    out.resize(size_t(declared.vertexCount) * 3);
    return engine(mesh_->GetNormals(mesh, out.data()));
  }
  ZunResult getMeshCount(uint32_t& count) override {
    if (!alive()) return kErr3dGone;
    // The count is written before it is compared: 3 engine meshes against a table of 2 rows give
    // kErr3dGone with count already 3.
    if (qlxFailed(mesh_->GetMeshCount(&count))) return kErr3dGone;
    return count == descriptors_.size() ? kOk : kErr3dGone;
  }
  ZunResult setMeshType(uint32_t type) override {
    if (!alive()) return kErr3dGone;
    if (type >= std::size(kMeshTypes)) return kErr3dNotSupported;
    mesh_->SetMeshValue(type);
    return kOk;
  }
  ZunResult getMeshType(uint32_t& type) override {
    if (!alive()) return kErr3dGone;
    const uint32_t value = mesh_->GetMeshValue();
    // An engine value without a name in kMeshTypes is refused, and type keeps what the caller had
    // in it.
    if (value >= std::size(kMeshTypes)) return kErr3dNotSupported;
    type = value;
    return kOk;
  }

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (!alive()) return kErr3dGone;
    if (index < kMeshTypeProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
    if (index != kMeshTypeProperty) return kErr3dNotSupported;
    const uint32_t type = mesh_->GetMeshValue();
    if (type >= std::size(kMeshTypes)) return kErr3dNotSupported;
    // The engine's number is the place in the name table, so 0 reads as #convex and 1 as #concave.
    out = symbolValue(kMeshTypes[type]);
    return kOk;
  }

  // Only the common properties can be set: the mesh type is the world file's.
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (!alive()) return kErr3dGone;
    if (index < kMeshTypeProperty) return CZun3dGenerator::SetProp(property, indexes, value);
    // FailureText gets only the result and a name, so the refusal is noted here for it. An index
    // above the mesh type's clears the note.
    meshTypeSet_ = index == kMeshTypeProperty;
    return kErr3dNotSupported;
  }

  // The mesh type reads as any property does, so a refused setting of it says why rather than that it is missing.
  std::string FailureText(ZunResult result, Symbol name) override {
    // The exchange stands first so that the note is cleared even when the other tests fail;
    // otherwise it could colour the text of a later, unrelated failure.
    if (std::exchange(meshTypeSet_, false) && result == kErr3dNotSupported && alive()) {
      std::string mesh;
      getName(mesh);
      return fmt::format(
          "The meshtype of the physicsmesh \"{}\" is the one its world file gives it, #convex or #concave: scripts "
          "read it but do not set it",
          mesh);
    }
    return CZun3dGenerator::FailureText(result, name);
  }

  // While alive only the property list is answered; once dead the common methods are.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = CommonMethodIndex(kind(), call.method);
    if (!alive()) {
      return index <= kLastCommonGeneratorMethod ? CallGeneratorCommonMethod(callback(), *this, kind(), call)
                                                 : GoneMethod(kind(), call);
    }
    if (index != kDbgPropList) return kErrNoSuchMethod;
    return CZun3dGenerator::CallMethod(call);
  }

 protected:
  // GetProp and SetProp deal with the mesh type and all higher indexes themselves, so these two
  // hooks have nothing to answer.
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErr3dNotSupported; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErr3dNotSupported; }
  // The table of declarations was made for the old meshes: the handle of a mesh that a file put in this one's place
  // starts with none, as a handle newly given out for it does.
  bool rebind(QLXModifier& replacement) override {
    // The cast is tested before anything is changed, so a replacement of another class leaves the
    // old mesh and its table as they were.
    CQLXPhysicsMesh* const mesh = dynamic_cast<CQLXPhysicsMesh*>(&replacement);
    if (!mesh) return false;
    mesh_ = mesh;
    descriptors_.clear();
    haveTable_ = false;
    return true;
  }

 private:
  // The declaration of a mesh the engine has made; the buffers passed in and out are measured by it.
  bool described(uint32_t mesh, QLXPhysicsMeshDesc& out) { return qlxSucceeded(mesh_->GetMeshDesc(mesh, &out)); }
  static ZunResult engine(QLXRESULT result) { return qlxFailed(result) ? kErr3dGone : kOk; }

  // Null after detach; described uses it without a test, so its callers ask alive() first.
  CQLXPhysicsMesh* mesh_;
  std::vector<QLXPhysicsMeshDesc> descriptors_;
  bool haveTable_ = false;
  bool meshTypeSet_ = false;
};

struct PhysicsMeshKind {
  // The temporary that makeRef returns lives until the end of the full expression, so the new mesh
  // is still held while the outer Ref is built.
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<QLXModifier*>(makeRef<CQLXPhysicsMesh>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<CQLXPhysicsMesh*>(&object) != nullptr; }
  static ZunResult wrapper(CZun3dWorld& world, Family3d, QLXMarker& object, Ref<World3dWrapper>& out) {
    auto* mesh = dynamic_cast<CQLXPhysicsMesh*>(&object);
    if (!mesh) return kErrNotSupported;
    out = makeRef<CZun3dPhysicsMesh>(world, *mesh);
    return kOk;
  }
};

}  // namespace

void RegisterPhysicsMeshKind() {
  CZun3dModifierMgr::Get().registerKind("physicsmesh",
                                        {&PhysicsMeshKind::make, &PhysicsMeshKind::answers, &PhysicsMeshKind::wrapper});
}

}  // namespace ruvi
