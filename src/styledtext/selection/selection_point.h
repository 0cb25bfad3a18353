// A point of the selection: two per range, or two equal ones for the caret. Beyond the offset, the unit it was
// set by and its state, the layout fields are whatever the view's hit test fills in.
#pragma once

#include <cstdint>
#include <memory>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteSubRefSet;

enum SteSelectionPointState : uint16_t {
  kPointNeedsRedraw = 0x1,
  kPointAtLineEnd = 0x2,
  kPointShape = 0x4,
  kPointShapeModified = 0x8,
  kPointByUnit = 0x10,
  kPointInClickRun = 0x20,
};

struct SteSelectionPoint {
  int64_t offset = 0;
  std::shared_ptr<SteSubRefSet> subRef;  // current when the point was set
  int64_t unitStart = 0;
  int64_t unitEnd = 0;
  int16_t lineIndex = 0;
  int64_t hitOffset = 0;
  int64_t h = 0;  // horizontal position within the line
  int64_t blockIndex = 0;
  StePoint pointer;  // where the pointer stood, in document coordinates, when the hit test made the point
  uint16_t state = 0;

  bool sameOffset(const SteSelectionPoint& other) const { return offset == other.offset; }
};

// Click modifiers of pointer tracking and of ste_SetSelection.
enum SteClickModifier : uint16_t {
  kClickExtend = 0x1,
  kClickWord = 0x2,
  kClickParagraph = 0x4,
  kClickLine = 0x8,
  kClickShape = 0x10,
  kClickAddRange = 0x20,
  kClickRun = 0x40,
  kClickClassUnit = 0x80,
  kClickEdge = 0x100,
  kClickKeyboard = 0x4000,
  kClickNoHandlers = 0x8000,
  kClickUnits = kClickWord | kClickParagraph | kClickLine | kClickRun | kClickClassUnit,
};

}  // namespace ruvi
