// The seven kinds of post-processing effect. Five work on the picture alone (a colour matrix, up to seven blended
// textures, bloom, a 3x3 convolution, night vision); motion blur and depth of field render the scene again into
// a texture of their own, with every view's shaders overridden, and blur the picture by it. Each kind draws its
// full-screen passes through one program pair that all its instances share.
#pragma once

#include <memory>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/effects/effect_constants.h"
#include "3d/render/effects/material_effects.h"
#include "3d/render/post/post_effect.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/programmable_shader.h"

namespace ruvi {

class CQLXPPProgramEffect : public CQLXPPEffect, public QLXPPEffectRender {
 protected:
  CQLXPPProgramEffect(const PPEffectPropertyDescriptor* descriptors, uint32_t count, QLXSharedPrograms& programs);
  ~CQLXPPProgramEffect() override;

  // The pass of the kind's programs; null when they could not be built.
  Ref<QLXMaterialPass> pass_;
  std::unique_ptr<QLXMeshInterleaved> quad_;

 private:
  QLXSharedPrograms& shared_;
  Ref<QLXShaderProgramData> vertex_, pixel_;
};

class CQLXPPEffectAdjustColor final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectAdjustColor();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectBlendTextures final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectBlendTextures();
  bool AcceptsTextureList() override { return true; }
  bool AcceptsOpList() override { return true; }
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

// A bright pass into a target of its own, then a pass that adds its blur back onto the picture.
class CQLXPPEffectBloom final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectBloom();
  ~CQLXPPEffectBloom() override;
  // The first failure of the bright pass, else the result of the combining pass.
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;

 private:
  Ref<QLXMaterialPass> combine_;
  Ref<QLXShaderProgramData> combineVertex_, combinePixel_;
  Ref<CQLXTextureObject> bright_;
};

class CQLXPPEffectConvolution final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectConvolution();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectNightVision final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectNightVision();
  // Only the first two textures are read: a shadow frame and a noise image.
  bool AcceptsTextureList() override { return true; }
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectBlurMotion final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectBlurMotion();
  ~CQLXPPEffectBlurMotion() override;
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;

  // The velocity images of this frame and the last.
  CQLXTextureObject* currentVelocity() const { return current_.get(); }
  CQLXTextureObject* lastVelocity() const { return last_.get(); }

 private:
  Ref<CQLXTextureObject> current_, last_;
  Ref<CQLXShaderProgrammable> override_;
  Ref<CQLXShaderLitTexture> sourceShader_;
  Ref<CQLXBlurMotionEffect> velocity_;
};

class CQLXPPEffectDepthOfField final : public CQLXPPProgramEffect {
 public:
  CQLXPPEffectDepthOfField();
  ~CQLXPPEffectDepthOfField() override;
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;

 private:
  Ref<CQLXTextureObject> depth_;
  Ref<CQLXShaderProgrammable> override_;
  Ref<CQLXDepthBufferEffect> depthEffect_;
};

// Sets the override shader and material effect on every view of the chain from `view`, and the override flag when
// asked; null ones clear them. The result is that of the last view that failed, or 0.
QLXRESULT qlxSetViewOverrides(QLXRenderLayer2* layer, QLXView* view, QLXShader* shader, QLXMaterialEffect* effect,
                              bool setFlag, bool flag);

}  // namespace ruvi
