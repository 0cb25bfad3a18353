#include "3d/script/modifiers/modifier_wrappers.h"

#include "3d/render/shaders/stylised/inker_shader.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/script/common/modifier_manager.h"
#include "3d/script/modifiers/collision_wrappers.h"
#include "3d/script/modifiers/edge_and_detail.h"
#include "3d/script/modifiers/mesh_deform.h"
#include "3d/script/modifiers/skeleton_players.h"
#include "3d/script/modifiers/subdivision.h"
#include "3d/script/motions/motion_wrapper.h"

namespace ruvi {
namespace {

// The shaders that toon and inker styles append; their wrappers come from the shader family.
template <class Shader>
struct ModifierShader {
  static Ref<QLXMarker> make() { return Ref<QLXMarker>(static_cast<QLXShader*>(makeRef<Shader>().get())); }
  static bool answers(QLXMarker& object) { return dynamic_cast<Shader*>(&object) != nullptr; }
  static constexpr EngineKindHooks hooks{&make, &answers, nullptr};
};

}  // namespace

void InstallModifierWrappers() {
  static const bool installed = [] {
    CZun3dModifierMgr& manager = CZun3dModifierMgr::Get();
    manager.init();
    RegisterSkeletonPlayerKinds();
    InstallMotionWrapper();
    RegisterDetailAndEdgeKinds();
    RegisterCollisionKinds();
    RegisterMeshDeformKind();
    RegisterSubdivisionKind();
    manager.registerKind("painter", ModifierShader<CQLXShaderPainter>::hooks);
    manager.registerKind("inker", ModifierShader<CQLXShaderInker>::hooks);
    manager.registerKind("engraver", ModifierShader<CQLXShaderEngraver>::hooks);
    manager.registerKind("newsprint", ModifierShader<CQLXShaderNewsprint>::hooks);
    return true;
  }();
  (void)installed;
}

}  // namespace ruvi
