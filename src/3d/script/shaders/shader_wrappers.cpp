#include "3d/script/shaders/shader_wrappers.h"

#include "3d/script/shaders/shader_wrapper.h"
#include "3d/script/world/plain_wrapper.h"

namespace ruvi {
namespace {

// A shader of a kind that has no wrapper class of its own yet keeps the plain one.
ZunResult makeShaderWrapper(CZun3dWorld& world, Family3d family, QLXMarker& object, Ref<World3dWrapper>& out) {
  auto* shader = dynamic_cast<QLXShader*>(&object);
  if (shader && !failed(MakeStandardShaderWrapper(world, *shader, out))) return kOk;
  if (shader && !failed(MakeStylisedShaderWrapper(world, *shader, out))) return kOk;
  if (shader && !failed(MakeProgrammableShaderWrapper(world, *shader, out))) return kOk;
  return makePlainWrapper(world, family, object, out);
}

}  // namespace

void InstallShaderWrappers() {
  SetWrapperMaker(Family3d::Shaders, &makeShaderWrapper);
  SetWrapperMaker(Family3d::Materials, &MakeMaterialWrapper);
  SetWrapperMaker(Family3d::Textures, &MakeTextureWrapper);
}

}  // namespace ruvi
