// Copies an area pixel by pixel in the pseudo-random order of a maximal-length Galois shift register, whose state
// splits into an x and a y.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/pixmap/pixmap.h"

namespace ruvi {

struct DissolveRecord {
  int areaWidth = 0;
  int areaHeight = 0;
  PixmapInfo source;  // Of the destination's depth.
  GfxPoint sourceStart{};
  PixmapInfo destination;
  GfxPoint destinationStart{};
  uint32_t lfsrState = 0;
  uint32_t lfsrTaps = 0;  // Also the state at which the walk ends.
  uint32_t xMask = 0;
  int yShift = 0;
  int pixelsPerCall = 0;  // States outside the area count too; 0 runs to the end.
  std::array<uint8_t, 256> byteMap{};
  bool useMap = false;  // Translates each source byte through byteMap.
};

// Chooses a register for the record's area and rewinds it. Gives the number of states in the walk.
uint32_t prepareDissolve(DissolveRecord& record);
// Copies the next pixels. True when the walk is complete.
bool stepDissolve(DissolveRecord& record);

}  // namespace ruvi
