// `QLXMaterialResource`, one material of the scene's material palette: the colours and coefficients that files
// fill, scripts read and write, and shaders hand to the render layer.
#pragma once

#include <cstdint>

#include "3d/base/marker.h"
#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

// Set in the attribute word while the material is not transparent.
inline constexpr uint32_t kQlxMaterialOpaqueBit = 0x100;

class QLXMaterialResource : public virtual QLXMarker {
 public:
  virtual uint32_t GetAttributes() = 0;
  virtual void SetAttributes(uint32_t attributes) = 0;
  virtual QLXRESULT GetAmbient(QLXVector3* out) = 0;
  virtual QLXRESULT SetAmbient(float r, float g, float b) = 0;
  virtual QLXRESULT GetDiffuse(QLXVector3* out) = 0;
  virtual QLXRESULT SetDiffuse(float r, float g, float b) = 0;
  virtual QLXRESULT GetSpecular(QLXVector3* out) = 0;
  virtual QLXRESULT SetSpecular(float r, float g, float b) = 0;
  virtual QLXRESULT GetEmission(QLXVector3* out) = 0;
  virtual QLXRESULT SetEmission(float r, float g, float b) = 0;
  // 0 to 1; other values are refused with kOutOfRange and the old one kept.
  virtual QLXRESULT GetOpacity(float* out) = 0;
  virtual QLXRESULT SetOpacity(float opacity) = 0;
  virtual QLXRESULT GetTransparent(bool* out) = 0;
  virtual QLXRESULT SetTransparent(bool transparent) = 0;
  virtual QLXRESULT GetShininess(float* out) = 0;
  virtual QLXRESULT SetShininess(float shininess) = 0;
  virtual QLXRESULT GetElasticity(float* out) = 0;
  virtual QLXRESULT SetElasticity(float elasticity) = 0;
};

}  // namespace ruvi
