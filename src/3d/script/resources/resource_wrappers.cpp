/*
 * Chooses the wrapper for a resource object by asking the modifier manager for a maker, after a
 * one-time setup has registered the resource kinds.
 */
#include "3d/script/resources/resource_wrappers.h"

#include "3d/script/common/modifier_manager.h"
#include "3d/script/resources/extruder_wrapper.h"
#include "3d/script/resources/mesh_wrapper.h"
#include "3d/script/resources/model_resource_wrapper.h"
#include "3d/script/resources/particle_wrapper.h"
#include "3d/script/resources/physics_mesh_wrapper.h"
#include "3d/script/resources/primitive_wrappers.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

ZunResult makeResourceWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  // Stays null when no registered kind claims the object, which then gets the plain wrapper.
  WrapperMaker maker = nullptr;
  CZun3dModifierMgr::Get().findWrapperClass(object, maker);
  return maker ? maker(world, family, object, out) : makePlainWrapper(world, family, object, out);
}

}  // namespace

void InstallResourceWrappers() {
  // A static local is initialised once, even under concurrent calls, so repeated calls register
  // nothing twice.
  static const bool installed = [] {
    CZun3dModifierMgr::Get().init();
    RegisterModelResourceKind();
    RegisterPrimitiveKinds();
    RegisterMeshKind();
    RegisterParticleKind();
    RegisterPhysicsMeshKind();
    RegisterExtruderKind();
    // Comes last, when the kinds that makeResourceWrapper looks up are registered.
    SetWrapperMaker(Family3d::ModelResources, &makeResourceWrapper);
    return true;
  }();
  (void)installed;
}

}  // namespace ruvi
