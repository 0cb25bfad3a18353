// Small records that several of the interfaces between the player and its modules pass.
#pragma once

#include <cstdint>

#include "interfaces/member_refs.h"

namespace ruvi {

struct ColorRecord;

struct RgbTriple {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const RgbTriple&) const = default;
};

}  // namespace ruvi
