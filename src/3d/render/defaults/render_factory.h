// What rendering gives a world: its texture manager, the default material, shader and texture of every new
// scene graph, the level-of-detail scale of the render device, and which texture layers a shader draws. A layer
// above that makes worlds adds it among the engine factories.
#pragma once

#include "3d/scene/core/engine_factory.h"

namespace ruvi {

class QLXRenderFactory : public QLXEngineFactory {
 public:
  QLXRESULT MakeTextureManager(Ref<QLXUnknown>* out) override;
  QLXRESULT MakeDefaultMaterial(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeDefaultShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  QLXRESULT MakeDefaultTexture(QLXSceneGraph* graph, Ref<QLXUnknown>* manager, Ref<QLXMarker>* out) override;
  QLXRESULT MakeParticleShader(QLXSceneGraph* graph, Ref<QLXMarker>* out) override;
  bool GetFrameRateQuality(float* factor) override;
  bool ShaderUsesTextureLayer(QLXShader* shader, uint32_t layer) override;
};

// The one rendering factory of the process, for adding with `qlxAddEngineFactory`.
QLXRenderFactory& qlxRenderFactory();

}  // namespace ruvi
