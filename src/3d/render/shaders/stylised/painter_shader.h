// `CQLXShaderPainter` paints a model like a cartoon: at every draw it builds a one-row colour ramp from the
// material, the lights and its own settings, gives each vertex of a copy of the mesh the place on the ramp of how
// much it faces the light, and draws the copy unlit. The ramp is a smooth gradient from shadow to highlight,
// bands of toon shading, or black and white.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "3d/render/shaders/shader_base.h"
#include "3d/render/shaders/stylised/stylised_draw.h"

namespace ruvi {

class QLXSceneGraph;
class QLXMaterialResource;

class QLXShaderPainter : public virtual QLXShader {
 public:
  enum Style : uint32_t { kGradient = 0, kToon = 1, kBlackAndWhite = 2 };

  virtual QLXRESULT GetMaterialId(uint32_t* out) = 0;
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual QLXRESULT GetColorSteps(uint32_t* out) = 0;
  virtual QLXRESULT GetShadowStrength(float* out) = 0;
  virtual QLXRESULT GetHighlightStrength(float* out) = 0;
  virtual QLXRESULT GetStyle(uint32_t* out) = 0;
  virtual QLXRESULT GetShadowPercentage(uint32_t* out) = 0;
  virtual QLXRESULT GetHighlightPercentage(uint32_t* out) = 0;
  // The material that marking and priorities reach; the draw takes the shader data's.
  virtual QLXRESULT SetMaterialId(uint32_t id) = 0;
  // 2, 4, 8 or 16, rounding down from at least 2; the shadow and highlight steps keep their share.
  virtual QLXRESULT SetColorSteps(uint32_t steps) = 0;
  virtual QLXRESULT SetShadowStrength(float strength) = 0;
  virtual QLXRESULT SetHighlightStrength(float strength) = 0;
  virtual QLXRESULT SetStyle(uint32_t style) = 0;
  // 0 to 100; the other share shrinks so that the two never pass 100.
  virtual QLXRESULT SetShadowPercentage(uint32_t percentage) = 0;
  virtual QLXRESULT SetHighlightPercentage(uint32_t percentage) = 0;
};

class CQLXShaderPainter final : public QLXShaderPainter, public CQLXShader {
 public:
  QLXRESULT Mark() override;
  QLXRESULT SetPriority(uint32_t priority, bool recursive, bool promoteOnly) override;
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

  QLXRESULT GetMaterialId(uint32_t* out) override { return get(materialId_, out); }
  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override;
  QLXRESULT GetColorSteps(uint32_t* out) override { return get(colorSteps_, out); }
  QLXRESULT GetShadowStrength(float* out) override { return get(shadowStrength_, out); }
  QLXRESULT GetHighlightStrength(float* out) override { return get(highlightStrength_, out); }
  QLXRESULT GetStyle(uint32_t* out) override { return get(style_, out); }
  QLXRESULT GetShadowPercentage(uint32_t* out) override { return get(shadow_.percentage, out); }
  QLXRESULT GetHighlightPercentage(uint32_t* out) override { return get(highlight_.percentage, out); }
  QLXRESULT SetMaterialId(uint32_t id) override;
  QLXRESULT SetColorSteps(uint32_t steps) override;
  QLXRESULT SetShadowStrength(float strength) override;
  QLXRESULT SetHighlightStrength(float strength) override;
  QLXRESULT SetStyle(uint32_t style) override;
  QLXRESULT SetShadowPercentage(uint32_t percentage) override { return setShare(shadow_, highlight_, percentage); }
  QLXRESULT SetHighlightPercentage(uint32_t percentage) override { return setShare(highlight_, shadow_, percentage); }

  // The ramp's pixels, R, G, B and 0 each, for that material under those lights.
  QLXRESULT BuildRamp(QLXMaterialResource& material, uint32_t lightCount, QLXLight** lights,
                      std::vector<uint8_t>* out) const;
  // Gives layer 0 of every vertex of `copy`, drawn with `model`, the place on the ramp of how much it faces the
  // light.
  QLXRESULT ComputeCoordinates(uint32_t lightCount, QLXLight** lights, const QLXMatrix4x4& model,
                               QLXMeshInterleaved& copy);
  uint32_t GetShadowSteps() const { return shadow_.steps; }
  uint32_t GetHighlightSteps() const { return highlight_.steps; }

 private:
  struct Share {
    uint32_t steps = 1;
    uint32_t percentage = 50;
  };
  template <class T>
  static QLXRESULT get(const T& field, T* out) {
    if (!out) return qlx::kNullPointer;
    *out = field;
    return qlx::kOk;
  }
  QLXRESULT setShare(Share& share, Share& other, uint32_t percentage);
  template <class Visit>
  QLXRESULT eachMaterial(Visit visit);

  uint32_t materialId_ = 0;
  uint32_t colorSteps_ = 2;
  float shadowStrength_ = 1.0f;
  float highlightStrength_ = 1.0f;
  uint32_t style_ = kGradient;
  Share shadow_;
  Share highlight_;
  QLXDrawTexture ramp_;
};

}  // namespace ruvi
