// What the tour's world shows where its script placed it, however it is drawn: headless, or in a window on a display.
// Pixels are 0xRRGGBB, with anything above.
#pragma once

#include <cstdint>

#include "platform/base/geometry.h"

namespace ruvi {

struct Landmark {
  const char* what;
  GfxRect box;
  bool (*matches)(uint32_t pixel);
  int least;  // pixels of the box that match
};

constexpr uint8_t redOf(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 16); }
constexpr uint8_t greenOf(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 8); }
constexpr uint8_t blueOf(uint32_t pixel) { return static_cast<uint8_t>(pixel); }

// The word extruded from the text member in gold, the inker's dark line down the box's left edge against the floor,
// and the pyramid's white side.
inline constexpr Landmark kTourWorldLandmarks[] = {
    {"the word",
     {70, 120, 215, 180},
     [](uint32_t p) { return redOf(p) > 180 && greenOf(p) > 140 && blueOf(p) < 120; },
     1000},
    {"the box's ink",
     {110, 225, 126, 295},
     [](uint32_t p) { return redOf(p) < 40 && greenOf(p) < 40 && blueOf(p) < 40; },
     40},
    {"the pyramid",
     {200, 285, 270, 350},
     [](uint32_t p) { return redOf(p) > 220 && greenOf(p) > 220 && blueOf(p) > 220; },
     1000},
};

}  // namespace ruvi
