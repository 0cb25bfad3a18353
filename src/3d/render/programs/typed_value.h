// Named values of a few fixed types, as material effects and post effects keep their properties: 1 an integer,
// 2 a float, 3 eight bytes, 6 a 4x4 float matrix. Other types are refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "3d/base/result.h"

namespace ruvi {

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

// Each value under its name and under a key of the caller's choosing, which no two names share.
class QLXTypedStore {
 public:
  // kNotFound for a name without a value; the data stays valid until the name is set again.
  QLXRESULT Get(std::string_view name, int32_t* type, const void** data) const;
  // Replaces the value of the name, and any other name's value under the key. A refused type answers
  // kNotSupported and leaves the name without a value.
  QLXRESULT Set(std::string_view name, uint32_t key, int32_t type, const void* data);
  // An integer converted, another value read as a float, or the fallback when the name has none.
  float FloatValue(std::string_view name, float fallback) const;
  // The names with values, in the order they were first set.
  const std::vector<std::string>& Names() const { return names_; }

 private:
  struct Value {
    int32_t type = 0;
    std::vector<uint8_t> bytes;
  };
  void erase(const std::string& name);

  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> keys_;
  std::unordered_map<uint32_t, Value> values_;
};

}  // namespace ruvi
