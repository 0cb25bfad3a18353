// The line records of a text block. The view lays lines out; the engine reads these fields to find display lines
// and to mark lines invalid after a change.
#pragma once

#include <cstdint>

#include "styledtext/geometry/shape.h"

namespace ruvi {

enum SteLineFlag : uint16_t {
  kLineHasTrailing = 0x0040,
  kLineNestingStart = 0x0200,
  kLineFirst = 0x0400,
  kLineValid = 0x0800,
  kLineTrimBlanks = 0x1000,
  kLineBoundary2000 = 0x2000,
  kLineBoundary4000 = 0x4000,
  kLineLast = 0x8000,
  kLineTerminator = 0xFFFF,
};

struct SteLineRecord {
  uint16_t offset = 0;  // from the block's start
  int16_t lineWord1 = 0;
  int16_t lineWord2 = 0;
  uint16_t lineFlags = 0;
  int16_t lineWord3 = 0;
  int16_t lineWord4 = 0;
  int16_t lineWord5 = 0;
  int64_t lineValue = 0;
  SteRect lineBounds;

  bool operator==(const SteLineRecord&) const = default;
  bool isTerminator() const { return lineFlags == kLineTerminator; }
};

}  // namespace ruvi
