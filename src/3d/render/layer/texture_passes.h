// How the eight logical texture units of a draw are spread over passes of as many hardware units as there are:
// a replacing unit shuts out those below it, modulating units share a pass where they can, adding and decal units
// that need an untextured lit pass beneath them get one, and a shiny material drawn in several passes gets its
// highlight in a pass of its own.
#pragma once

#include <array>
#include <cstdint>

#include "3d/render/layer/state_objects.h"

namespace ruvi {

struct TexturePassPlan {
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // Per pass, the logical unit that each hardware unit takes.
  std::array<std::array<uint32_t, 8>, 8> rows;
  uint32_t passCount = 0;
  bool basePass = false;
  bool specularPass = false;
  bool replaces = false;

  TexturePassPlan() {
    for (auto& row : rows) row.fill(kNone);
  }
};

TexturePassPlan PlanTexturePasses(const std::array<const IRLTextureUnit*, 8>& units, uint32_t hardwareUnits);

}  // namespace ruvi
