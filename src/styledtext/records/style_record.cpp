#include "styledtext/records/style_record.h"

namespace ruvi {

uint64_t ste_AttributesToBits(const SteStyleRecord& style) {
  uint64_t bits = 0;
  for (int i = 0; i < kStyleAttributeCount; ++i)
    if (style.attributes[i] != 0) bits |= uint64_t{1} << i;
  return bits;
}

void ste_BitsToAttributes(uint64_t bits, SteStyleRecord& style) {
  for (int i = 0; i < kStyleAttributeCount; ++i) style.attributes[i] = (bits >> i) & 1 ? -1 : 0;
}

}  // namespace ruvi
