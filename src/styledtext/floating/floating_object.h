// A floating object: a rectangle placed on the page outside the text flow. Its wrap rectangle is an exclusion
// rectangle of the document, so lines flow around it; it may be anchored to a paragraph and move with the text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;
struct SteEmbedRecord;
struct SteFloatingObject;

enum SteFloatFlag : uint64_t {
  kFloatAnchored = 0x1,
  kFloatHighlighted = 0x2,
  kFloatNeedsDrawing = 0x4,
  kFloatAtLeft = 0x80,
  kFloatAtCentre = 0x100,
  kFloatAtRight = 0x200,
  kFloatDocumentColor = 0x400,
  kFloatFromFile = 0x4000,  // while a file is read: the object has taken its embedded object
  kFloatInsetShift = 16,    // bits 16..23: the data rectangle's inset
};

enum SteFloatMessage : int { kFloatDraw = 1, kFloatRefresh = 2, kFloatDispose = 3 };

using SteFloatHook = int64_t (*)(SteDocument& document, SteFloatingObject& object, const SteRect& exclusion,
                                 StePoint point, int message);

struct SteFloatingObject {
  std::array<char, 32> floatName{};  // all 32 bytes may be used
  int64_t hostValue = 0;             // 0: the engine owns `embed`; otherwise floatData is the host's value
  uint64_t floatFlags = 0;
  int64_t anchorOffset = 0;
  SteFloatHook floatHook = nullptr;
  int64_t floatBorder = 0;
  int64_t floatColor = 0;  // 0x00BBGGRR
  SteRect floatBounds;
  SteRect floatWrap;
  int64_t floatData = 0;  // the host's value; for the engine's own data a number, never an address
  std::shared_ptr<SteEmbedRecord> embed;
};

}  // namespace ruvi
