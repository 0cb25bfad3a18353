// A light resource is the shared description of a light: its type, attribute bits, colour, attenuation, spot angle
// and the range derived from them. Light nodes name one by its id in the light-resource palette; the views use the
// range to choose the lights that reach a model.
#pragma once

#include <array>
#include <cstdint>

#include "3d/scene/palette/marker.h"

namespace ruvi {

class QLXRenderLayer2;

enum class QLXLightType : uint32_t { Ambient = 0, Directional = 1, Point = 2, Spot = 3 };

// Attribute bits of a light resource.
namespace qlx_light {
inline constexpr uint8_t kSpecular = 0x2;   // the specular colour is the light's colour, else black
inline constexpr uint8_t kSpotDecay = 0x4;  // the spot light fades towards its edge
}  // namespace qlx_light

// The cone of a spot light in degrees, as the render layer can draw it: what is no angle, NaN, an infinity or more
// than 90, widens it all the way, and less than the narrowest narrows it that far. A cone outside the layer's range
// would be refused there and keep the one that its hardware light last drew, another light's.
inline constexpr float kNarrowestSpotAngle = 0.000001f, kWidestSpotAngle = 90;
inline double ClampedSpotAngle(double degrees) {
  return !(degrees <= kWidestSpotAngle)  ? kWidestSpotAngle
         : degrees < kNarrowestSpotAngle ? kNarrowestSpotAngle
                                         : degrees;
}

using QLXColor = std::array<float, 4>;        // red, green, blue, alpha
using QLXAttenuation = std::array<float, 3>;  // constant, linear, quadratic

class QLXLightResource : virtual public QLXMarker {
 public:
  virtual uint32_t GetType() = 0;
  virtual void SetType(uint32_t type) = 0;
  virtual uint8_t GetAttributes() = 0;
  virtual void SetAttributes(uint8_t attributes) = 0;
  virtual QLXColor GetColor() = 0;
  virtual void SetColor(float red, float green, float blue) = 0;
  virtual float GetSpotAngle() = 0;
  virtual void SetSpotAngle(float degrees) = 0;
  virtual QLXRESULT GetAttenuation(QLXAttenuation* out) = 0;
  // Refuses a negative factor, or all three zero, with 0x80000006.
  virtual QLXRESULT SetAttenuation(const QLXAttenuation* attenuation) = 0;
  virtual uint32_t GetLightValue() = 0;
  virtual void SetLightValue(uint32_t value) = 0;
  // The distance at which the light falls to a tenth, times its brightest colour channel.
  virtual float GetRange() = 0;
  virtual void DrawShape(QLXRenderLayer2* layer) = 0;
  virtual void DrawRange(QLXRenderLayer2* layer) = 0;
};

class CQLXLightResource final : public CQLXMarker, public QLXLightResource {
 public:
  CQLXLightResource() { computeRange(); }

  uint32_t GetType() override { return type_; }
  void SetType(uint32_t type) override { type_ = type; }
  uint8_t GetAttributes() override { return attributes_; }
  void SetAttributes(uint8_t attributes) override { attributes_ = attributes; }
  QLXColor GetColor() override { return color_; }
  void SetColor(float red, float green, float blue) override;
  float GetSpotAngle() override { return spotAngle_; }
  void SetSpotAngle(float degrees) override { spotAngle_ = degrees; }
  QLXRESULT GetAttenuation(QLXAttenuation* out) override;
  QLXRESULT SetAttenuation(const QLXAttenuation* attenuation) override;
  uint32_t GetLightValue() override { return lightValue_; }
  void SetLightValue(uint32_t value) override { lightValue_ = value; }
  float GetRange() override { return range_; }
  void DrawShape(QLXRenderLayer2* layer) override;
  void DrawRange(QLXRenderLayer2* layer) override;

 private:
  void computeRange();

  uint32_t type_ = static_cast<uint32_t>(QLXLightType::Point);
  uint8_t attributes_ = 3;
  QLXColor color_{0.75f, 0.75f, 0.75f, 1.0f};
  QLXAttenuation attenuation_{1, 0, 0};
  float spotAngle_ = 90;
  uint32_t lightValue_ = 1;
  float range_ = 0;
};

}  // namespace ruvi
