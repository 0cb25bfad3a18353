/*
 * Keeps small typed values as raw bytes behind two maps, from name to key and from key to bytes,
 * with a list of the names beside them. Set and erase change all three together, so a listed name
 * has an entry in both maps, and FloatValue reads through Get.
 */
#include "3d/render/programs/typed_value.h"

#include <algorithm>
#include <cstring>

namespace ruvi {
namespace {

constexpr int32_t kIntegerType = 1;

}  // namespace

QLXRESULT QLXTypedStore::Get(std::string_view name, int32_t* type, const void** data) const {
  const auto key = keys_.find(std::string(name));
  if (key == keys_.end()) return qlx::kNotFound;
  const auto value = values_.find(key->second);
  if (value == values_.end()) return qlx::kNotFound;
  if (type) *type = value->second.type;
  if (data) *data = value->second.bytes.data();
  return qlx::kOk;
}

void QLXTypedStore::erase(const std::string& name) {
  const auto key = keys_.find(name);
  if (key == keys_.end()) return;
  values_.erase(key->second);
  keys_.erase(key);
  names_.erase(std::find(names_.begin(), names_.end(), name));
}

QLXRESULT QLXTypedStore::Set(std::string_view name, uint32_t key, int32_t type, const void* data) {
  const std::string text(name);
  erase(text);
  const uint32_t size = qlxStoredValueSize(type);
  if (size == 0) return qlx::kNotSupported;
  if (!data) return qlx::kNullPointer;
  // If "a" holds key 7 and "b" is set with key 7, "a" is removed whole. At most one name can
  // match, and erase invalidates the iterator, so the loop must stop here.
  for (auto other = keys_.begin(); other != keys_.end(); ++other) {
    if (other->second == key) {
      erase(std::string(other->first));
      break;
    }
  }
  Value value{type, std::vector<uint8_t>(size)};
  std::memcpy(value.bytes.data(), data, size);
  values_[key] = std::move(value);
  keys_[text] = key;
  names_.push_back(text);
  return qlx::kOk;
}

float QLXTypedStore::FloatValue(std::string_view name, float fallback) const {
  int32_t type = 0;
  const void* data = nullptr;
  if (qlxFailed(Get(name, &type, &data))) return fallback;
  if (type == kIntegerType) {
    int32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return static_cast<float>(value);
  }
  float value = 0;
  // Copied rather than cast, since the bytes have no float alignment of their own; of a longer
  // value only the first four count.
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace ruvi
