// The records a render layer keeps of hardware state: one per light, the current material, one per texture it
// knows and one per texture unit. They are counted and released, never deleted directly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/ref.h"

namespace ruvi {

class QLXGPUProgramSourceInfo;
class QLXShaderProgramSet;

namespace gl_enum {
// The few hardware enumeration values that the cache holds and that callers pass, fixed by OpenGL ES.
inline constexpr uint32_t kNever = 0x0200;
inline constexpr uint32_t kLess = 0x0201;
inline constexpr uint32_t kLessOrEqual = 0x0203;
inline constexpr uint32_t kSourceAlpha = 0x0302;
inline constexpr uint32_t kOneMinusSourceAlpha = 0x0303;
inline constexpr uint32_t kSourceColor = 0x0300;
inline constexpr uint32_t kZero = 0;
inline constexpr uint32_t kOne = 1;
inline constexpr uint32_t kFront = 0x0404;
inline constexpr uint32_t kBack = 0x0405;
inline constexpr uint32_t kClockwise = 0x0900;
inline constexpr uint32_t kCounterClockwise = 0x0901;
inline constexpr uint32_t kExp = 0x0800;
inline constexpr uint32_t kExp2 = 0x0801;
inline constexpr uint32_t kLinear = 0x2601;
inline constexpr uint32_t kNearest = 0x2600;
inline constexpr uint32_t kNearestMipmapNearest = 0x2700;
inline constexpr uint32_t kLinearMipmapLinear = 0x2703;
inline constexpr uint32_t kTexture2D = 0x0DE1;
inline constexpr uint32_t kAmbient = 0x1200;
inline constexpr uint32_t kDiffuse = 0x1201;
inline constexpr uint32_t kSpecular = 0x1202;
inline constexpr uint32_t kEmission = 0x1600;
inline constexpr uint32_t kSpotExponent = 0x1205;
inline constexpr uint32_t kSpotCutoff = 0x1206;
inline constexpr uint32_t kConstantAttenuation = 0x1207;
inline constexpr uint32_t kLinearAttenuation = 0x1208;
inline constexpr uint32_t kQuadraticAttenuation = 0x1209;
inline constexpr uint32_t kLine = 0x1B01;
inline constexpr uint32_t kFill = 0x1B02;
}  // namespace gl_enum

class IRLUnknown : public RefCounted {};

struct IRLLightData : IRLUnknown {
  int32_t type = 1;  // 2 is a spot
  std::array<float, 4> ambient{0, 0, 0, 0};
  std::array<float, 4> diffuse{1, 1, 1, 1};
  std::array<float, 4> specular{0, 0, 0, 0};
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 3> direction{0, 0, -1};
  float spotCutoff = 180;  // degrees
  float spotExponent = 0;
  float range = 1000000;
  float constantAttenuation = 1, linearAttenuation = 0, quadraticAttenuation = 0;
  bool spotFalloff = false;
  float cosineOfCutoff = 0;
};

struct IRLMaterialData : IRLUnknown {
  std::array<float, 4> ambient{1, 1, 1, 0};
  std::array<float, 4> diffuse{1, 1, 1, 1};
  std::array<float, 4> specular{0, 0, 0, 0};
  std::array<float, 4> emission{0, 0, 0, 0};
  float shininess = 0;  // 0 to 1
};

// A texture known to a layer. The hardware realisation derives its own records, render textures among them.
class IRLTextureObject : public IRLUnknown {
 public:
  uint32_t magFilter = gl_enum::kNearest;
  uint32_t minFilter = gl_enum::kNearest;
  uint32_t name = 0;  // the hardware texture name
  bool renderTexture = false;
  bool compressed = false;         // its data is PVRTC, whose rows run bottom up
  bool ready = true;               // a render texture that is not being drawn into
  uint32_t width = 0, height = 0;  // of a render texture
};

struct IRLTextureUnit : IRLUnknown {
  int32_t blendSource = 1;  // 1: the unit's constant
  float blendConstant = 0.5F;
  int32_t wrapS = 1;  // 0 clamp to edge, 1 repeat
  int32_t wrapT = 1;
  int32_t function = 2;  // 0 replace, 1 add, 2 modulate, 3 decal
  uint32_t textureId = 0;
  uint32_t coordinateSet = 0;
  bool enabled = false;
  bool usedInPass = false;
  uint32_t target = gl_enum::kTexture2D;
  int32_t coordinateSource = 0;
  bool flipT = false;  // while the bound texture is compressed
};

// A GPU program known to a layer, with the program sets that use it. This system records no program.
struct IRLShaderProgramObject : IRLUnknown {
  QLXGPUProgramSourceInfo* program = nullptr;
  std::vector<uint32_t> programSetIds;
  // The index of the id, added when it is not there yet.
  uint32_t AddProgramSet(uint32_t id);
};

struct IRLShaderProgramSetObject : IRLUnknown {
  QLXShaderProgramSet* programSet = nullptr;
};

}  // namespace ruvi
