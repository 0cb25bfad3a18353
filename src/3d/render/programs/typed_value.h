// A typed copy of a named property's value, as material effects and post effects store them: 1 an integer, 2 a
// float, 3 eight bytes, 6 a 4x4 float matrix. Other types are refused.
#pragma once

#include <cstdint>
#include <vector>

namespace ruvi {

struct QLXTypedValue {
  int32_t type = 0;
  std::vector<uint8_t> bytes;
};

// The bytes a stored value of `type` holds, or 0 for a type that the stores refuse.
constexpr uint32_t qlxStoredValueSize(int32_t type) {
  switch (type) {
    case 1:
    case 2: return 4;
    case 3: return 8;
    case 6: return 64;
    default: return 0;
  }
}

}  // namespace ruvi
