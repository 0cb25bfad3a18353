/*
 * Draws the particles of one system in a single layer call. Render binds the texture, switches on
 * transparency, has Interpolate work out sizes and colours, and hands them to the layer with the
 * positions. bindTexture uses the scene graph unchecked, so Render calls it only when there is
 * one. A failure on the way ends the chain of shaders here; a disabled shader just passes control
 * on.
 */
#include "3d/render/shaders/stylised/particle_shader.h"

#include <algorithm>

#include "3d/base/render_layer.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

namespace {
constexpr int32_t kModulate = 2;

// The value stays squared, so progress by speed follows the square: between speeds 1 and 3, a
// speed of 2 gives (4 - 1) / (9 - 1) = 0.375, not 0.5.
float squaredSpeed(const QLXParticleRecord& p) { return p.vx * p.vx + p.vy * p.vy + p.vz * p.vz; }

// Squared speeds this close, relative to the fastest, are one speed: particles sent off at one speed in different
// directions differ by rounding alone.
constexpr float kAlikeSpeeds = 1e-4f;
}  // namespace

void CQLXShaderParticle::Interpolate(const QLXParticleData& data, std::vector<float>* sizes,
                                     std::vector<float>* colours) {
  const uint32_t count = data.particles ? data.count : 0;
  // How far each particle is from start to end: by age over its lifetime, or by its speed between the slowest
  // and the fastest drawn. Particles that all move alike stay at the start.
  float slowest = 1.0e8f, fastest = 0;
  if (!data.tweenByAge) {
    for (uint32_t i = 0; i < count; ++i) {
      slowest = std::min(slowest, squaredSpeed(data.particles[i]));
      fastest = std::max(fastest, squaredSpeed(data.particles[i]));
    }
  }
  const auto progress = [&](const QLXParticleRecord& p) {
    // Age 1 of a lifetime of 4 gives 0.25, which puts a size running from 2 to 10 at 4. Nothing is
    // clamped, so an age past the lifetime goes beyond the end value. A lifetime of 0 stays at the
    // start instead of dividing by zero.
    if (data.tweenByAge) return data.lifetime != 0 ? p.age / data.lifetime : 0.0f;
    // The strict comparison also covers particles at rest, where fastest is 0 and the division
    // would be 0 / 0.
    return fastest - slowest > fastest * kAlikeSpeeds ? (squaredSpeed(p) - slowest) / (fastest - slowest) : 0.0f;
  };
  sizes->clear();
  colours->clear();
  // One value serves for all particles when start and end agree. Render makes the same comparison
  // to tell the layer which form it gets, so the two must change together.
  if (data.sizeStart == data.sizeEnd) {
    sizes->push_back(data.sizeStart);
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      sizes->push_back(data.sizeStart + (data.sizeEnd - data.sizeStart) * progress(data.particles[i]));
    }
  }
  if (data.colorStart == data.colorEnd) {
    colours->assign(data.colorStart.begin(), data.colorStart.end());
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      const float f = progress(data.particles[i]);
      for (int k = 0; k < 4; ++k) colours->push_back(data.colorStart[k] + (data.colorEnd[k] - data.colorStart[k]) * f);
    }
  }
}

QLXRESULT CQLXShaderParticle::bindTexture(QLXRenderLayer2* layer, int32_t texture) {
  // Starting as a failure sends a negative index, a missing entry and a failed bind alike to the
  // untextured case.
  QLXRESULT bound = qlx::kNotFound;
  if (texture >= 0) {
    Ref<QLXPalette> textures;
    Ref<QLXTextureObject> object;
    if (qlxSucceeded(sceneGraph()->GetPalette(QLXPaletteType::Textures, &textures)) &&
        qlxSucceeded(textures->GetResourcePtr(static_cast<uint32_t>(texture), &object)) && object) {
      bound = object->Bind(layer, 0);
    }
  }
  // Without its texture the particles draw untextured.
  QLXRESULT result =
      qlxSucceeded(bound) ? layer->Enable(QLXFeature::TextureUnit, 0) : layer->Disable(QLXFeature::TextureUnit, 0);
  if (qlxSucceeded(result)) result = layer->SetTextureFunc(0, kModulate);
  return result;
}

QLXRESULT CQLXShaderParticle::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  QLXRESULT result = qlx::kOk;
  if (GetEnabled()) {
    QLXShaderData* data = shaderData();
    result = !layer || !lights || !view ? qlx::kNullPointer : !data ? qlx::kNotInitialised : qlx::kOk;
    const QLXParticleData* const* particles = nullptr;
    if (qlxSucceeded(result)) result = data->GetParticleData(&particles);
    const QLXParticleData* drawn = particles ? *particles : nullptr;
    if (qlxSucceeded(result) && sceneGraph() && drawn) result = bindTexture(layer, drawn->texture);
    const QLXMatrix4x4* const* models = nullptr;
    if (qlxSucceeded(result)) result = layer->Enable(QLXFeature::Transparency, 0);
    if (qlxSucceeded(result)) result = data->GetModelMatrices(&models);
    if (qlxFailed(result)) return result;
    if (drawn) {
      if (!models || !models[0]) return qlx::kNullPointer;
      if (qlxFailed(result = layer->SetModelMatrix(models[0]))) return result;
      std::vector<float> sizes, colours;
      Interpolate(*drawn, &sizes, &colours);
      QLXParticleDraw draw;
      draw.count = drawn->particles ? drawn->count : 0;
      // The positions are not copied: the layer gets a pointer to the first record's x and a
      // stride to the next.
      draw.positions = drawn->particles ? &drawn->particles->x : nullptr;
      draw.positionStride = 7;
      draw.perParticleSizes = drawn->sizeStart != drawn->sizeEnd;
      draw.perParticleColors = drawn->colorStart != drawn->colorEnd;
      // A layer may look at the first value even with no particles.
      if (sizes.empty()) sizes.push_back(drawn->sizeStart);
      if (colours.empty()) colours.assign(drawn->colorStart.begin(), drawn->colorStart.end());
      draw.direction = drawn->upVector.data();
      draw.useDirection = drawn->useUpVector != 0;
      draw.aligned = drawn->faceCamera != 0;
      // Both pointers lead into local vectors, which are gone once this block ends.
      draw.sizes = sizes.data();
      draw.colors = colours.data();
      layer->DrawParticles(draw);
      layer->Disable(QLXFeature::TextureUnit, 0);
      layer->Disable(QLXFeature::Transparency, 0);
    }
  }
  if (qlxSucceeded(result)) return RenderNext(layer, lightCount, lights, view);
  return result;
}

}  // namespace ruvi
