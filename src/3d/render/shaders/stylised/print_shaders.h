// Shaders that draw a model as if printed: `CQLXShaderEngraver` with the diagonal hatching of a line engraving,
// `CQLXShaderNewsprint` with a newspaper's halftone dots. At every draw both make a small texture from the
// material's diffuse colour, copy each mesh with two texture layers whose coordinates follow the light (along v)
// and the vertex's place on the screen (along u), and draw the copy unlit through two texture units.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/shaders/shader_base.h"
#include "3d/render/shaders/stylised/stylised_draw.h"

namespace ruvi {

class QLXSceneGraph;
class QLXMaterialResource;
class QLXMeshInterleaved;
struct QLXShadingLight;

class QLXShaderNewsprint : public virtual QLXShader {
 public:
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  // The brightness added to the lighting term, from 0 to 100.
  virtual QLXRESULT GetBrightness(float* out) = 0;
  virtual QLXRESULT GetDensity(float* out) = 0;
  // 0 to 100 each; kOutOfRange otherwise.
  virtual QLXRESULT SetBrightness(float brightness) = 0;
  virtual QLXRESULT SetDensity(float density) = 0;
};

class QLXShaderEngraver : public virtual QLXShader {
 public:
  virtual QLXRESULT GetSceneGraph(QLXSceneGraph** out) = 0;
  virtual QLXRESULT GetBrightness(float* out) = 0;
  virtual QLXRESULT GetDensity(float* out) = 0;
  // The hatching direction in degrees, from -90 to 90: an angle outside that reads back folded into it.
  virtual QLXRESULT GetRotation(float* out) = 0;
  // The hatching direction unfolded, from -180 to 180 degrees: the angle as it was set, for a world file to keep.
  virtual QLXRESULT GetFullRotation(float* out) = 0;
  virtual QLXRESULT SetBrightness(float brightness) = 0;
  virtual QLXRESULT SetDensity(float density) = 0;
  virtual QLXRESULT SetRotation(float degrees) = 0;
};

// What the two printing shaders share: the draw, with the texture, the units and the coordinates left to each.
class CQLXPrintShader : public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

  // Fills the two coordinate layers of every vertex of `copy`, drawn with `model` on `layer`.
  QLXRESULT ComputeCoordinates(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights,
                               const QLXMatrix4x4& model, QLXMeshInterleaved& copy);
  // The texture's B, G, R, A pixels, row by row, for a material of that diffuse colour.
  std::vector<uint8_t> TexturePixels(const QLXVector3& diffuse) const;
  uint32_t TextureSize() const { return textureSize_; }

 protected:
  CQLXPrintShader(uint32_t textureSize, float density) : textureSize_(textureSize), density_(density) {}

  QLXRESULT brightness(float* out) const;
  QLXRESULT density(float* out) const;
  QLXRESULT setBrightness(float brightness);
  QLXRESULT setDensity(float density);
  QLXRESULT sceneGraphOut(QLXSceneGraph** out) const;

  // The colour for a texel of column x and row y, or the background.
  virtual bool inked(uint32_t x, uint32_t y) const = 0;
  virtual uint8_t backgroundAlpha() const = 0;
  // The settings of unit 1 after both units are bound and enabled.
  virtual QLXRESULT setSecondUnit(QLXRenderLayer2* layer) = 0;
  // The (u, v) of both layers from the lighting term and the screen position.
  virtual void coordinates(float lighting, float sx, float sy, float uv[2][2]) const = 0;

  uint32_t textureSize_;
  float brightness_ = 0.0f;         // the fraction that lightens the lighting term
  float brightnessPercent_ = 0.0f;  // as it was set, so that it reads back exactly
  float density_;

 private:
  QLXRESULT makeTexture(QLXRenderLayer2* layer, QLXMaterialResource& material, uint32_t* id);
  QLXRESULT bindUnits(QLXRenderLayer2* layer, uint32_t texture);

  QLXDrawTexture texture_;
};

class CQLXShaderEngraver final : public QLXShaderEngraver, public CQLXPrintShader {
 public:
  CQLXShaderEngraver() : CQLXPrintShader(32, 40.0f) {}

  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override { return sceneGraphOut(out); }
  QLXRESULT GetBrightness(float* out) override { return brightness(out); }
  QLXRESULT GetDensity(float* out) override { return density(out); }
  QLXRESULT GetRotation(float* out) override;
  QLXRESULT GetFullRotation(float* out) override;
  QLXRESULT SetBrightness(float value) override { return setBrightness(value); }
  QLXRESULT SetDensity(float value) override { return setDensity(value); }
  QLXRESULT SetRotation(float degrees) override;

 private:
  bool inked(uint32_t x, uint32_t y) const override { return x <= y; }
  uint8_t backgroundAlpha() const override { return 255; }
  QLXRESULT setSecondUnit(QLXRenderLayer2* layer) override;
  void coordinates(float lighting, float sx, float sy, float uv[2][2]) const override;

  float rotationSine_ = 0.0f;
  float rotationCosine_ = 1.0f;
  float rotationDegrees_ = 0.0f;  // as it was set, within -180 to 180
};

class CQLXShaderNewsprint final : public QLXShaderNewsprint, public CQLXPrintShader {
 public:
  CQLXShaderNewsprint() : CQLXPrintShader(64, 45.0f) {}

  QLXRESULT GetSceneGraph(QLXSceneGraph** out) override { return sceneGraphOut(out); }
  QLXRESULT GetBrightness(float* out) override { return brightness(out); }
  QLXRESULT GetDensity(float* out) override { return density(out); }
  QLXRESULT SetBrightness(float value) override { return setBrightness(value); }
  QLXRESULT SetDensity(float value) override { return setDensity(value); }

 private:
  bool inked(uint32_t x, uint32_t y) const override;
  uint8_t backgroundAlpha() const override { return 0; }
  QLXRESULT setSecondUnit(QLXRenderLayer2* layer) override;
  void coordinates(float lighting, float sx, float sy, float uv[2][2]) const override;
};

}  // namespace ruvi
