// Three material effects. The blur-motion effect draws each model in a colour that encodes its screen-space speed
// since the last frame, the depth-buffer effect in a grey level that says how far it lies outside a focus band
// (the post effects of motion blur and depth of field read these images), and the Fresnel effect draws a lit,
// textured surface one pass a light with a Fresnel mix of a reflected and a refracted environment cube.
#pragma once

#include "3d/render/effects/effect_constants.h"
#include "3d/render/effects/material_effect.h"

namespace ruvi {

// The effect and both callbacks on one object, over the program pair of its class.
class CQLXProgramEffect : public CQLXMaterialEffect, public QLXRenderTechniqueCallback, public QLXRenderPassCallback {
 public:
  QLXRESULT BeginTechnique(const QLXTechniqueContext&) override { return qlx::kOk; }
  QLXRESULT EndTechnique(const QLXTechniqueContext&) override { return qlx::kOk; }
  QLXRESULT BeginPass(const QLXPassContext&) override { return qlx::kOk; }
  QLXRESULT EndPass(const QLXPassContext&) override { return qlx::kOk; }

 protected:
  explicit CQLXProgramEffect(QLXSharedPrograms& programs);
  ~CQLXProgramEffect() override;

 private:
  QLXSharedPrograms& shared_;
  Ref<QLXShaderProgramData> vertex_, pixel_;
};

class CQLXBlurMotionEffect final : public CQLXProgramEffect {
 public:
  CQLXBlurMotionEffect();
  QLXRESULT RenderPass(const QLXPassContext& context) override;
  static uint32_t liveCount();
};

// Reads its float properties "depthstart" and "depthrange", which its user sets before drawing.
class CQLXDepthBufferEffect final : public CQLXProgramEffect {
 public:
  CQLXDepthBufferEffect();
  QLXRESULT RenderPass(const QLXPassContext& context) override;
};

// Its float properties "fresnelBias", "fresnelScale", "fresnelPower", "eta" and "fresnelOpacity" are 0, 1, 1, 0.3
// and 1 while unset.
class CQLXFresnelEffect final : public CQLXProgramEffect {
 public:
  CQLXFresnelEffect();
  QLXRESULT BeginTechnique(const QLXTechniqueContext& context) override;
  QLXRESULT EndTechnique(const QLXTechniqueContext& context) override;
  QLXRESULT BeginPass(const QLXPassContext& context) override;
  QLXRESULT RenderPass(const QLXPassContext& context) override;
  QLXRESULT EndPass(const QLXPassContext& context) override;

 private:
  uint32_t keptSource_ = kGlOne, keptDestination_ = 0, keptDepth_ = 0;
};

}  // namespace ruvi
