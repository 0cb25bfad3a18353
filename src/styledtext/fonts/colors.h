// The engine's packed colour value is 0x00BBGGRR, red in the low byte; SteColor keeps 16-bit channels.
#pragma once

#include <cstdint>

#include "styledtext/records/style_record.h"

namespace ruvi {

SteColor ste_UnpackColor(int64_t value);
int64_t ste_PackColor(const SteColor& color);
int ste_ColorGrey(int64_t value);
// Lighter for a positive percentage, darker for a negative one; every changed channel moves by at least 24.
int64_t ste_ShadeColor(const SteColor& color, int percent);
// The shades, in percent, of a bevelled border's lit and shaded lines.
inline constexpr int kBevelLighter = 13;
inline constexpr int kBevelDarker = 54;

}  // namespace ruvi
