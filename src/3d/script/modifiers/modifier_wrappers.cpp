/*
 * Fills the modifier manager's rows with the kinds scripts can attach: each family adds its own
 * through a Register or Install call, and the line style shaders are added directly here.
 */
#include "3d/script/modifiers/modifier_wrappers.h"

#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/collision_wrappers.h"
#include "3d/script/modifiers/edge_and_detail.h"
#include "3d/script/modifiers/kind_hooks.h"
#include "3d/script/modifiers/mesh_deform.h"
#include "3d/script/modifiers/skeleton_players.h"
#include "3d/script/modifiers/subdivision.h"
#include "3d/script/motions/motion_wrapper.h"

namespace ruvi {
void InstallModifierWrappers() {
  // A function-local static is initialised once, even when threads race to the first call, so
  // later calls return without registering the kinds again. The manager's init runs first, ahead
  // of the registrations below.
  static const bool installed = [] {
    CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
    manager.init();
    RegisterSkeletonPlayerKinds();
    InstallMotionWrapper();
    RegisterDetailAndEdgeKinds();
    RegisterCollisionKinds();
    RegisterMeshDeformKind();
    RegisterSubdivisionKind();
    // The shaders that line styles append; the shader family wraps them.
    manager.registerKind("painter", KindHooks<CQLXShaderPainter, QLXShader>::hooks);
    manager.registerKind("inker", KindHooks<CQLXShaderInker, QLXShader>::hooks);
    manager.registerKind("engraver", KindHooks<CQLXShaderEngraver, QLXShader>::hooks);
    manager.registerKind("newsprint", KindHooks<CQLXShaderNewsprint, QLXShader>::hooks);
    return true;
  }();
  (void)installed;
}

}  // namespace ruvi
