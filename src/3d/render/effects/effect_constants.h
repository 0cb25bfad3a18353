// What the lit material effects share: program constants set by name on the current program set, the light that
// a pass draws with, and the shared program pair that every instance of an effect class draws through.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "3d/base/matrix.h"
#include "3d/base/render_layer.h"
#include "3d/render/effects/material_effect.h"
#include "3d/render/programs/builtin_programs.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"

namespace ruvi {

class QLXMaterialResource;
class QLXShaderLitTexture;
class QLXShaderProgrammable;

// Constant types of the program setter.
namespace constanttype {
inline constexpr uint32_t kFloat = 2;
inline constexpr uint32_t kFloat2 = 3;
inline constexpr uint32_t kFloat3 = 4;
inline constexpr uint32_t kFloat4 = 5;
inline constexpr uint32_t kMatrix = 6;
inline constexpr uint32_t kSampler = 7;
}  // namespace constanttype

inline constexpr uint32_t kGlOne = 1;
inline constexpr uint32_t kGlEqual = 0x0202;
inline constexpr uint32_t kGlSourceAlpha = 0x0302;
inline constexpr uint32_t kGlOneMinusSourceAlpha = 0x0303;

// Sets constants on the layer's current program set.
class QLXProgramConstants {
 public:
  explicit QLXProgramConstants(QLXRenderLayer2* layer);
  QLXRESULT matrix(uint32_t stage, const char* name, const QLXMatrix4x4& value);
  // Sixteen floats, four a vector.
  QLXRESULT matrix(uint32_t stage, const char* name, const float* sixteen);
  QLXRESULT scalar(uint32_t stage, const char* name, float value);
  QLXRESULT vector2(uint32_t stage, const char* name, std::array<float, 2> value);
  QLXRESULT vector3(uint32_t stage, const char* name, std::array<float, 3> value);
  QLXRESULT vector4(uint32_t stage, const char* name, std::array<float, 4> value);
  QLXRESULT sampler(uint32_t stage, const char* name, int32_t unit);
  QLXRenderLayer2* layer() const { return layer_; }

 private:
  QLXRenderLayer2* layer_;
  uint32_t set_ = 0;
};

// Projection x view x model, from the layer's current matrices.
QLXMatrix4x4 qlxWorldViewProjection(QLXRenderLayer2* layer);

// The light a pass of index n draws with: the n-th of the draw's lights of the directional, point and spot kinds.
struct QLXPassLight {
  QLXLight* light = nullptr;
  Ref<QLXLightResource> resource;
  uint32_t kind = 0;  // a spot light without its spot flag counts as a point light
};
uint32_t qlxCountDirectedLights(uint32_t lightCount, QLXLight** lights);
// False when the pass has no such light, or it is off, or the shader's light lists leave it out.
bool qlxPassLight(uint32_t passIndex, uint32_t lightCount, QLXLight** lights, QLXShader* shader, QLXPassLight* out);

class QLXView;

// The view's fog as (near, far, density, mode), when its fog is on.
void qlxSetFogConstant(QLXProgramConstants& constants, QLXView* view);
// The inverse of each of the first `count` layers' texture transforms, made flat first (elements 2 and 6 are 0
// and element 10 is 1, in the shader's own matrix).
void qlxSetLayerTransforms(QLXProgramConstants& constants, QLXShaderLitTexture* shader, uint32_t count);
// The light's colour, its attenuation and kind, and the cosine of its spot angle.
void qlxSetLightConstants(QLXProgramConstants& constants, const QLXPassLight& light);

// The source shader that holds the layers a programmable shader draws with, or the shader itself.
QLXShaderLitTexture* qlxLayeredShader(QLXShader* shader);
Ref<QLXMaterialResource> qlxShaderMaterial(QLXShader* shader);

// Gives a light pass count to a technique of one pass: as many positions as there are lights, each that pass.
void qlxOnePassALight(QLXMaterialTechnique* technique, uint32_t lights);

// The program pair that all instances of one effect class share: built by the first, forgotten after the last.
class QLXSharedPrograms {
 public:
  QLXSharedPrograms(QLXBuiltinProgram vertex, QLXBuiltinProgram pixel) : vertexProgram_(vertex), pixelProgram_(pixel) {}
  // Counts an instance in and hands out the pair, building it when no instance holds it.
  QLXRESULT Acquire(Ref<QLXShaderProgramData>* vertex, Ref<QLXShaderProgramData>* pixel);
  void Release();
  uint32_t liveCount() const { return live_; }

 private:
  QLXBuiltinProgram vertexProgram_, pixelProgram_;
  QLXShaderProgramData* vertex_ = nullptr;  // held by the instances' passes
  QLXShaderProgramData* pixel_ = nullptr;
  uint32_t live_ = 0;
};

}  // namespace ruvi
