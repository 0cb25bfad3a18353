// The inks, as routines that combine a source row into a destination row of the same working format.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/blit/ink.h"

namespace ruvi {

// One copy's constants. The three colours are in the working format: a pixel without alpha, or a destination index.
struct InkConstants {
  uint32_t foreColor = 0;
  uint32_t backColor = 0;
  uint32_t keyColor = 0;
  uint32_t blendLevel = 0;
  uint32_t sourceAlphaFill = 0;             // Makes a source without alpha opaque, so that it can be read in place.
  std::array<uint32_t, 3> lightenFactor{};  // Red, green and blue, 0 to 256.
  std::array<uint32_t, 3> lightenAddend{};
  const uint32_t* dstPalette32 = nullptr;
  const uint8_t* dstInverse = nullptr;
};

template <typename Pixel>
using InkRow = void (*)(Pixel* dst, const Pixel* src, int count, const InkConstants& constants);

struct InkRoutines {
  Ink ink;
  bool readsDestination;
  bool usesForeColor;  // A fore colour other than black makes the copy colourise.
  bool usesBackColor;  // So does a back colour other than white.
  // Null where the ink does not work in that format.
  InkRow<uint32_t> plain32, colorizing32;
  InkRow<uint8_t> plain8, colorizing8;
  InkRow<uint16_t> plain16;
};

// Null for a code that is no ink.
const InkRoutines* findInkRoutines(Ink ink);

constexpr bool isKeyedInk(Ink ink) {
  return ink == Ink::BackgroundTransparent || ink == Ink::BlendBackgroundTransparent;
}

constexpr bool isBlendInk(Ink ink) { return ink == Ink::Blend || ink == Ink::BlendBackgroundTransparent; }

}  // namespace ruvi
