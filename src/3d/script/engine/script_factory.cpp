#include "3d/script/engine/script_factory.h"

#include "3d/animation/factory/animation_factory.h"
#include "3d/geometry/factory/geometry_factory.h"
#include "3d/geometry/primitives/primitive_generators.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/script/host/image_tools.h"
#include "3d/script/host/language_tools.h"
#include "3d/script/module/module_hold.h"

namespace ruvi {

QLXRESULT CZun3dEngineFactory::MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  return qlxMakeDefaultModelGenerator(graph, out);
}

// The module's kept callback reaches the player's image import.
QLXRESULT CZun3dEngineFactory::MakeImageTools(Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  *out = Ref<QLXUnknown>(makeRef<CQLXZunImageTools>(ModuleCallback()).get());
  return qlx::kOk;
}

QLXRESULT CZun3dEngineFactory::MakeLanguageTools(Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  *out = Ref<QLXUnknown>(static_cast<QLXNameConverter*>(makeRef<CQLXZunLanguageTools>().get()));
  return qlx::kOk;
}

namespace {

// Made when first wanted, which may be before this file's objects are, and never destroyed, so that a world that
// goes at exit still finds it.
CZun3dEngineFactory& scriptFactory() {
  static auto& factory = *new CZun3dEngineFactory;
  return factory;
}
// Worlds are made and go on the player's one thread.
int factoryUsers = 0;

}  // namespace

QLXScriptFactoryUse::QLXScriptFactoryUse() {
  if (factoryUsers++ > 0) return;
  qlxAddEngineFactory(&qlxAnimationFactory());
  qlxAddEngineFactory(&qlxRenderFactory());
  qlxAddEngineFactory(&qlxGeometryFactory());
  qlxAddEngineFactory(&scriptFactory());
}

QLXScriptFactoryUse::~QLXScriptFactoryUse() {
  if (--factoryUsers > 0) return;
  qlxRemoveEngineFactory(&scriptFactory());
  qlxRemoveEngineFactory(&qlxGeometryFactory());
  qlxRemoveEngineFactory(&qlxRenderFactory());
  qlxRemoveEngineFactory(&qlxAnimationFactory());
}

}  // namespace ruvi
