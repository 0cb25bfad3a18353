/*
 * Keeps a light's range in step with its colour and attenuation, and draws its debug shapes. The
 * range is stored, so both setters end by recomputing it; type and spot angle play no part. The
 * draw methods work in the light's own space under the model matrix that the caller has set.
 */
#include "3d/scene/lights/light_resource.h"

#include <algorithm>
#include <cmath>

#include "3d/base/render_layer.h"

namespace ruvi {

namespace {
constexpr float kFarthest = 1e9f;
constexpr int32_t kShapeSegmentsA = 4, kShapeSegmentsB = 2;
constexpr int32_t kRangeSegments = 15;
constexpr float kDirectionLength = 100;
}  // namespace

void CQLXLightResource::SetColor(float red, float green, float blue) {
  // Alpha keeps its value.
  color_[0] = red, color_[1] = green, color_[2] = blue;
  computeRange();
}

QLXRESULT CQLXLightResource::GetAttenuation(QLXAttenuation* out) {
  if (!out) return qlx::kNullPointer;
  *out = attenuation_;
  return qlx::kOk;
}

QLXRESULT CQLXLightResource::SetAttenuation(const QLXAttenuation* attenuation) {
  if (!attenuation) return qlx::kNullPointer;
  const auto& [c0, c1, c2] = *attenuation;
  // Written as !(sum > 0) so that NaN is refused too. A refusal leaves the old factors and range
  // in place.
  if (c0 < 0 || c1 < 0 || c2 < 0 || !(c0 + c1 + c2 > 0)) return qlx::kOutOfRange;
  attenuation_ = *attenuation;
  computeRange();
  return qlx::kOk;
}

// The distance d at which 1 / (c0 + c1 d + c2 d^2) falls to 0.1. Where no positive distance exists (a constant
// attenuation of 10 or more, which is dimmer than a tenth from the start) the range is 0: the light reaches nothing.
void CQLXLightResource::computeRange() {
  const auto [c0, c1, c2] = attenuation_;
  float distance = kFarthest;
  if (c2 > 0) {
    const float a = -0.1f * c1;
    // Solves 0.1 c2 d^2 + 0.1 c1 d + 0.1 c0 - 1 = 0 for its larger root. Factors 1, 0, 1 give a
    // discriminant of 0.36 and a distance of 0.6 / 0.2 = 3, where 1 / (1 + 9) is 0.1.
    const float discriminant = a * a - 0.4f * c2 * (0.1f * c0 - 1);
    distance = discriminant < 0 ? 0 : std::min((a + std::sqrt(discriminant)) / (0.2f * c2), kFarthest);
  } else if (c1 > 0) {
    // Factors 1, 0.5, 0 give 0.9 / 0.05 = 18.
    distance = std::min((1 - 0.1f * c0) / (0.1f * c1), kFarthest);
  }
  // With c0 above 10 the solution can be negative: 20, 1, 0 gives -10, which becomes 0.
  distance = std::max(distance, 0.0f);
  range_ = distance * std::max({color_[0], color_[1], color_[2]});
}

void CQLXLightResource::DrawShape(QLXRenderLayer2* layer) {
  if (!layer) return;
  // Lighting and texturing would alter the plain light colour; both are on afterwards, whatever
  // they were before.
  layer->Disable(QLXFeature::Lighting, 0);
  layer->Disable(QLXFeature::TextureUnit, 0);
  switch (static_cast<QLXLightType>(type_)) {
    case QLXLightType::Directional: {
      layer->SetCurrentColor(&color_);
      // Runs along -z, the way EnableInRenderLayer makes the light shine.
      const QLXLineRecord line{{0, 0, 0}, {0, 0, -kDirectionLength}};
      layer->DrawLines(&line);
      break;
    }
    case QLXLightType::Point:
    case QLXLightType::Spot:
      layer->SetCurrentColor(&color_);
      layer->DrawSphere(kShapeSegmentsA, kShapeSegmentsB, 1);
      break;
    default: break;
  }
  layer->Enable(QLXFeature::TextureUnit, 0);
  layer->Enable(QLXFeature::Lighting, 0);
}

void CQLXLightResource::DrawRange(QLXRenderLayer2* layer) {
  const auto type = static_cast<QLXLightType>(type_);
  // Ambient and directional lights have no place to centre a sphere on.
  if (!layer || (type != QLXLightType::Point && type != QLXLightType::Spot)) return;
  layer->Disable(QLXFeature::Lighting, 0);
  layer->Disable(QLXFeature::TextureUnit, 0);
  layer->SetCurrentColor(&color_);
  layer->DrawSphere(kRangeSegments, kRangeSegments, range_);
  layer->Enable(QLXFeature::TextureUnit, 0);
  layer->Enable(QLXFeature::Lighting, 0);
}

}  // namespace ruvi
