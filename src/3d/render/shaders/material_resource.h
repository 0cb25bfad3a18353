// `CQLXMaterialResource`, the colours and coefficients of one material of the material palette. It keeps no
// hardware state; the shaders hand its values to the render layer when they draw.
#pragma once

#include "3d/base/material.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class CQLXMaterialResource final : public QLXMaterialResource, public CQLXMarker {
 public:
  CQLXMaterialResource();

  uint32_t GetAttributes() override { return attributes_; }
  // Stores the word as given. The transparent flag is not derived from it, so GetTransparent keeps
  // its answer until SetTransparent is called.
  void SetAttributes(uint32_t attributes) override { attributes_ = attributes; }
  QLXRESULT GetAmbient(QLXVector3* out) override { return colour(ambient_, out); }
  QLXRESULT SetAmbient(float r, float g, float b) override { return setColour(ambient_, r, g, b); }
  QLXRESULT GetDiffuse(QLXVector3* out) override { return colour(diffuse_, out); }
  QLXRESULT SetDiffuse(float r, float g, float b) override { return setColour(diffuse_, r, g, b); }
  QLXRESULT GetSpecular(QLXVector3* out) override { return colour(specular_, out); }
  QLXRESULT SetSpecular(float r, float g, float b) override { return setColour(specular_, r, g, b); }
  QLXRESULT GetEmission(QLXVector3* out) override { return colour(emission_, out); }
  QLXRESULT SetEmission(float r, float g, float b) override { return setColour(emission_, r, g, b); }
  QLXRESULT GetOpacity(float* out) override { return value(opacity_, out); }
  QLXRESULT SetOpacity(float opacity) override { return setUnit(opacity_, opacity); }
  QLXRESULT GetTransparent(bool* out) override;
  QLXRESULT SetTransparent(bool transparent) override;
  QLXRESULT GetShininess(float* out) override { return value(shininess_, out); }
  // Goes through the same 0 to 1 limit as the opacity: 1.5 is answered with kOutOfRange, and a new
  // material keeps its 0.3.
  QLXRESULT SetShininess(float shininess) override { return setUnit(shininess_, shininess); }
  QLXRESULT GetElasticity(float* out) override { return value(elasticity_, out); }
  // Takes any float, unlike opacity and shininess, which go through setUnit.
  QLXRESULT SetElasticity(float elasticity) override {
    elasticity_ = elasticity;
    return qlx::kOk;
  }

 private:
  // The field is passed in so that one body serves all four colours; a null out pointer is
  // answered with kNullPointer.
  static QLXRESULT colour(const QLXVector3& held, QLXVector3* out);
  // Components are stored without a range test, so values above 1 or below 0 read back unchanged.
  static QLXRESULT setColour(QLXVector3& held, float r, float g, float b);
  static QLXRESULT value(float held, float* out);
  // Values outside 0 to 1 are refused and the old one kept.
  static QLXRESULT setUnit(float& held, float value);

  uint32_t attributes_ = 0x3F;
  QLXVector3 ambient_{0.25f, 0.25f, 0.25f};
  QLXVector3 diffuse_{0.5f, 0.5f, 0.5f};
  QLXVector3 specular_{1.0f, 1.0f, 1.0f};
  QLXVector3 emission_{0.0f, 0.0f, 0.0f};
  float opacity_ = 1.0f;
  float shininess_ = 0.3f;
  float elasticity_ = 0.5f;
  // On by default, yet this alone does not make a surface transparent:
  // CQLXShaderProgrammable::IsTransparent also wants an opacity below 1 or an enabled texture
  // layer with alpha.
  bool transparent_ = true;
};

}  // namespace ruvi
