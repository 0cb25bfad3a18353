// The seven kinds of post-processing effect. Five work on the picture alone (a colour matrix, up to seven blended
// textures, bloom, a 3x3 convolution, night vision); motion blur and depth of field render the scene again into
// a texture of their own, with every view's shaders overridden, and blur the picture by it.
#pragma once

#include "3d/render/post/post_effect.h"

namespace ruvi {

class CQLXPPEffectAdjustColor final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectAdjustColor();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectBlendTextures final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectBlendTextures();
  bool AcceptsTextureList() override { return true; }
  bool AcceptsOpList() override { return true; }
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectBloom final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectBloom();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectConvolution final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectConvolution();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectNightVision final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectNightVision();
  // Only the first two textures are read: a shadow frame and a noise image.
  bool AcceptsTextureList() override { return true; }
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectBlurMotion final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectBlurMotion();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

class CQLXPPEffectDepthOfField final : public CQLXPPEffect, public QLXPPEffectRender {
 public:
  CQLXPPEffectDepthOfField();
  QLXRESULT Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view, QLXRenderLayer2* layer,
                  QLXTextureObject* destination) override;
};

}  // namespace ruvi
