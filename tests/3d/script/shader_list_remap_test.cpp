// Shader lists follow the meshes of a box or cylinder whose faces or caps are switched on and off.
#include <gtest/gtest.h>

#include "3d/script/resources/shader_list_remap.h"

namespace ruvi {
namespace {

TEST(ShaderListRemap, PartsKeepTheirShaders) {
  constexpr bool kBoxAllOn[] = {true, true, true, true, true, true};
  constexpr bool kCylinderAllOn[] = {true, true, true};
  const std::vector<uint32_t> six = {10, 11, 12, 13, 14, 15};
  const std::vector<uint32_t> twelve = {10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  const struct {
    const char* what;
    std::span<const bool> parts;
    uint32_t switched, facing;
    bool on;
    std::vector<uint32_t> old, expected;
  } cases[] = {
      // The back face of a box goes, then comes back with the default shader.
      {"back off", kBoxAllOn, 2, 1, false, six, {10, 11, 13, 14, 15, 15}},
      {"back on", kBoxAllOn, 2, 1, true, {10, 11, 13, 14, 15, 15}, {10, 11, 0, 13, 14, 15}},
      // Built on both sides, the face's front and back sides go together.
      {"back off, both sides", kBoxAllOn, 2, 2, false, twelve, {10, 11, 13, 14, 15, 20, 21, 23, 24, 25, 24, 25}},
      {"back on, both sides",
       kBoxAllOn,
       2,
       2,
       true,
       {10, 11, 13, 14, 15, 20, 21, 23, 24, 25, 24, 25},
       {10, 11, 0, 13, 14, 15, 20, 21, 0, 23, 24, 25}},
      // A facing above 2 moves nothing.
      {"outward only", kBoxAllOn, 2, 3, false, six, six},
      {"top cap off", kCylinderAllOn, 1, 1, false, {7, 8, 9}, {7, 9, 9}},
  };
  for (const auto& c : cases) {
    const std::vector<uint32_t> indexes = SwitchedMeshIndexes(c.parts, c.switched, c.facing);
    EXPECT_EQ(RemapShaderIds(c.old, indexes, c.on, c.old.size()), c.expected) << c.what;
  }
}

TEST(ShaderListRemap, PartsThatAreOffTakeNoPlace) {
  // Front and right are off: the back face is the first mesh.
  constexpr bool kParts[] = {false, false, true, true, true, true};
  EXPECT_EQ(SwitchedMeshIndexes(kParts, 2, 1), std::vector<uint32_t>{0});
  EXPECT_EQ(SwitchedMeshIndexes(kParts, 2, 2), (std::vector<uint32_t>{0, 4}));
}

}  // namespace
}  // namespace ruvi
