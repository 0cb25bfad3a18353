// Shape members have no media: their type data is all there is.
//
//   stored   i16 type, top, left, bottom, right, pattern; u8 fore index, back index, filled, line size, line direction
#pragma once

#include "stage/sprite_record.h"

namespace ruvi {

enum class ShapeType : uint8_t { Rect = 1, RoundRect, Oval, Line };

struct ShapeData {
  ShapeType type = ShapeType::Rect;
  GfxRect rect;
  int8_t pattern = 0;
  ColorRecord foreColor;
  ColorRecord backColor;
  int32_t filled = 0;
  uint8_t lineSizePlusOne = 0;
  SpriteKind lineDirection = SpriteKind::LineDown;

  SpriteKind spriteKind() const;
  bool operator==(const ShapeData&) const = default;
};

}  // namespace ruvi
