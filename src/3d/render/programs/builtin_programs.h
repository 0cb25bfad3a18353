// The GPU programs that the engine carries: the full-screen programs of the post effects and the copy pass, and
// the programs of the material effects. Each is kept as data, a compiled program of its size with a constant table
// made from the program's constant names, and a source text with the entry point "main", so that a render layer
// that runs GPU programs can load either. This player's layer loads none.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "3d/render/programs/gpu_program.h"

namespace ruvi {

enum class QLXBuiltinProgram : uint32_t {
  DepthOfFieldVertex,
  DepthBlurFragment,
  BlendTexturesVertex,
  BlendTexturesFragment,
  BrightPassVertex,
  BloomCombineVertex,
  BrightPassFragment,
  BloomCombineFragment,
  AdjustColorVertex,
  ColorMatrixFragment,
  CopyVertex,
  CopyFragment,
  ConvolutionVertex,
  ConvolutionFragment,
  MotionBlurVertex,
  VelocityBlurFragment,
  NightVisionVertex,
  NightVisionFragment,
  BlurMotionEffectVertex,
  BlurMotionEffectFragment,
  DepthBufferEffectVertex,
  DepthBufferEffectFragment,
  FresnelVertex,
  FresnelFragment,
  NormalMapVertex,
  NormalMapFragment,
};

struct QLXBuiltinProgramRow {
  QLXBuiltinProgram program;
  uint32_t compiledProfile;
  uint32_t compiledSize;
  uint32_t sourceProfile;
  std::span<const std::string_view> constants;
  std::string_view source;
};

// Every program, in the order of the enumeration.
std::span<const QLXBuiltinProgramRow> qlxBuiltinPrograms();
const QLXBuiltinProgramRow& qlxBuiltinProgram(QLXBuiltinProgram program);

// A constant blob ("BATC" and one record a name, with no default values) for the names.
std::vector<uint8_t> qlxConstantBlob(std::span<const std::string_view> names);

// The program data of one built-in program: the compiled program first, then the source text.
QLXRESULT qlxMakeBuiltinProgram(QLXBuiltinProgram program, Ref<QLXShaderProgramData>* out);

}  // namespace ruvi
