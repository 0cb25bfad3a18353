// The layers that make a world's defaults, added for the 3D module's worlds: rendering's factory (the default material,
// shader and texture, the texture manager), the geometry layer's default model, a plane generator, and the player's
// image and language tools.
#pragma once

#include "3d/scene/core/engine_factory.h"

namespace ruvi {

class CZun3dEngineFactory final : public QLXEngineFactory {
 public:
  QLXRESULT MakeDefaultModel(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeImageTools(Ref<QLXUnknown>* out) override;
  QLXRESULT MakeLanguageTools(Ref<QLXUnknown>* out) override;
};

// The factories are added while any of these lives, so that worlds of the module get their defaults and nothing
// else in the process sees them afterwards.
class QLXScriptFactoryUse {
 public:
  QLXScriptFactoryUse();
  ~QLXScriptFactoryUse();
  QLXScriptFactoryUse(const QLXScriptFactoryUse&) = delete;
  QLXScriptFactoryUse& operator=(const QLXScriptFactoryUse&) = delete;
};

}  // namespace ruvi
