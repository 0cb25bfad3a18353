// How a copy combines its source with its destination.
#pragma once

#include <cstdint>

#include "graphics/color/color_record.h"

namespace ruvi {

// The blitter's codes, not the score's or the scripts'. Matte and mask are Copy with a mask.
enum class Ink : int32_t {
  Copy = 0,
  NotCopy = 1,
  BackgroundTransparent = 2,
  Transparent = 4,
  NotTransparent = 5,
  Reverse = 6,
  NotReverse = 7,
  Ghost = 8,
  NotGhost = 9,
  Blend = 10,
  BlendBackgroundTransparent = 12,
  Add = 14,
  Subtract = 16,
  AddPin = 18,
  SubtractPin = 20,
  Darkest = 22,
  Lightest = 24,
  Lighten = 26,
  Darken = 28,
};

inline constexpr int kOpaqueBlend = 256;

struct InkParams {
  Ink ink = Ink::Copy;
  int32_t blendLevel = kOpaqueBlend;      // 0 to 256; read by the two blend inks.
  ColorRecord keyColor = kWhiteColor;     // What the background-transparent inks skip.
  ColorRecord tintColor = kWhiteColor;    // Lighten and darken multiply by this (a sprite's back colour)...
  ColorRecord offsetColor = kBlackColor;  // ...and add this (its fore colour).
};

// How colours are reduced for a destination of 16 bits or less.
enum class DitherMode : int32_t { None = 0, Diffusion = 1, ExactMatch = 2, Patterned = 3 };

}  // namespace ruvi
