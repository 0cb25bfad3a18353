// Everything that can be decided once for a copy: its working format, its row routines and their constants.
#pragma once

#include <array>
#include <optional>

#include "graphics/blit/blitter.h"
#include "graphics/blit/ink_rows.h"
#include "graphics/blit/row_readers.h"
#include "graphics/blit/row_writers.h"

namespace ruvi {

// The narrow formats are the destination's own, and serve the copies that need no colour arithmetic.
enum class WorkFormat { Indices, Rgb16, Rgb32 };

struct BlitState {
  WorkFormat format = WorkFormat::Rgb32;
  const InkRoutines* ink = nullptr;
  bool colorizes = false;
  InkConstants constants;

  bool averagesRows = false;
  bool averagesColumns = false;
  bool compositesAlpha = false;
  bool dithers = false;
  RowWriter writer = nullptr;  // From 32-bit work into a narrower destination.

  const RowPalette* srcPalette = nullptr;
  const RowPalette* dstPalette = nullptr;
  // For index work: the destination index of each source index, unless they are the same.
  std::optional<std::array<uint8_t, kMaxColorCount>> indexMap;

  bool isPlainCopy() const { return ink->ink == Ink::Copy && !colorizes; }
};

// Empty when the copy must be refused.
std::optional<BlitState> planBlit(const BlitRequest& request);

}  // namespace ruvi
