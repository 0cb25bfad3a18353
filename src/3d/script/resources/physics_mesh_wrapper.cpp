#include "3d/script/resources/physics_mesh_wrapper.h"

#include "3d/geometry/physics/physics_modifier.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/generator_wrapper.h"

namespace ruvi {
namespace {

constexpr int32_t kMeshTypeProperty = 3;
constexpr int32_t kLastCommonMethod = 5;
constexpr int32_t kDbgPropList = 6;
constexpr int32_t kPhysicsMeshType = 141;
constexpr GeneratorClass kPhysicsMeshClass{Kind3d::PhysicsMesh, kPhysicsMeshType, "physicsmesh"};
// Mesh types by their engine number.
constexpr std::string_view kMeshTypes[] = {"convex", "concave"};

class CZun3dPhysicsMesh final : public CZun3dGenerator {
 public:
  CZun3dPhysicsMesh(CZun3dWorld& world, CQLXPhysicsMesh& mesh)
      : CZun3dGenerator(world, mesh, kPhysicsMeshClass), mesh_(&mesh) {}

  void detach() override {
    mesh_ = nullptr;
    CZun3dGenerator::detach();
  }

  ZunResult GetProp(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& out) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (!alive()) return kErr3dGone;
    if (index < kMeshTypeProperty) return CZun3dGenerator::GetProp(self, property, indexes, out);
    if (index != kMeshTypeProperty) return kErr3dNotSupported;
    const uint32_t type = mesh_->GetMeshValue();
    if (type >= std::size(kMeshTypes)) return kErr3dNotSupported;
    out = symbolValue(kMeshTypes[type]);
    return kOk;
  }

  // Only the common properties can be set: the mesh type is the world file's.
  ZunResult SetProp(Symbol property, ValueSpan indexes, const ScriptValue& value) override {
    const int32_t index = LookupPropertyIndex(kind(), property);
    if (!alive()) return kErr3dGone;
    if (index < kMeshTypeProperty) return CZun3dGenerator::SetProp(property, indexes, value);
    return kErr3dNotSupported;
  }

  // While alive only the property list is answered; once dead the common methods are.
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    const int32_t index = LookupMethodIndex(kind(), call.method);
    if (!alive()) {
      return index <= kLastCommonMethod ? CallGeneratorCommonMethod(callback(), *this, kind(), call) : kErr3dGone;
    }
    if (index != kDbgPropList) return kErrNoSuchMethod;
    return CZun3dGenerator::CallMethod(call);
  }

 protected:
  ZunResult getOwn(int32_t, ScriptValue&) override { return kErr3dNotSupported; }
  ZunResult setOwn(int32_t, const ScriptValue&) override { return kErr3dNotSupported; }

 private:
  CQLXPhysicsMesh* mesh_;
};

struct PhysicsMeshKind {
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
