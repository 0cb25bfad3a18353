// `CQLXShaderParticle` draws the living particles that a particle system publishes as textured, blended
// billboards, each sized and coloured between the system's start and end values by its age or by its speed.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/shaders/shader_base.h"

namespace ruvi {

class QLXShaderParticle : public virtual QLXShader {};

class CQLXShaderParticle final : public QLXShaderParticle, public CQLXShader {
 public:
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) override;

  // The size and the four colour components of every particle, or one of each when start and end agree.
  static void Interpolate(const QLXParticleData& particles, std::vector<float>* sizes, std::vector<float>* colours);

 private:
  QLXRESULT bindTexture(QLXRenderLayer2* layer, int32_t texture);
};

}  // namespace ruvi
