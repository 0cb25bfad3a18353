/*
 * Looks up settings by key in a static row table and copies their values between caller buffers
 * and the owner's fields. Init comes first and gives every row a binding of the same index;
 * BindValue and BindText then point a row at its field. A row left unbound still answers valid
 * reads and writes with success, but nothing is copied. Lookups by key or name walk the rows in
 * order.
 */
#include "3d/render/textures/attributes.h"

#include <algorithm>
#include <cstring>

namespace ruvi {

// The rows are kept by pointer, not copied, so they must outlive the table's use of them. A null
// pointer is accepted only with a count of 0.
QLXRESULT QLXAttributeTable::Init(const QLXAttributeRow* rows, uint32_t count) {
  if (!rows && count) return qlx::kAttributeRowsMissing;
  rows_ = rows;
  count_ = count;
  bindings_.assign(count, {});
  return qlx::kOk;
}

int QLXAttributeTable::find(int32_t key) const {
  for (uint32_t i = 0; i < count_; ++i) {
    if (rows_[i].key == key) return static_cast<int>(i);
  }
  return -1;
}

// The field's type is not checked: it must have at least the row's size in bytes, since reads and
// writes copy that many.
QLXRESULT QLXAttributeTable::BindValue(int32_t key, void* field) {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  bindings_[row] = {field, nullptr};
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::BindText(int32_t key, std::optional<std::string>* field) {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  bindings_[row] = {nullptr, field};
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::GetAttribute(int32_t key, uint32_t size, void* buffer) const {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  const QLXAttributeRow& info = rows_[row];
  if (info.type == AttributeType::Unavailable) return qlx::kNotSupported;
  if (size < info.size) return qlx::kAttributeSizeWrong;
  if (!buffer) return qlx::kNullPointer;
  const Binding& bound = bindings_[row];
  if (info.type == AttributeType::Text) {
    if (!bound.text || !*bound.text) return qlx::kOk;
    const std::string& text = **bound.text;
    // A size equal to the text's length takes the terminator along: for "stone" and size 5, six
    // bytes are copied.
    std::memcpy(buffer, text.c_str(), std::min<size_t>(text.size() + 1, static_cast<size_t>(size) + 1));
    return qlx::kOk;
  }
  if (bound.value) std::memcpy(buffer, bound.value, info.size);
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::SetAttribute(int32_t key, uint32_t size, const void* value) {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  const QLXAttributeRow& info = rows_[row];
  if (info.type == AttributeType::Unavailable) return qlx::kNotSupported;
  if (!value) return qlx::kNullPointer;
  const Binding& bound = bindings_[row];
  if (info.type == AttributeType::Text) {
    if (!bound.text) return qlx::kOk;
    // The value carries its terminator; the text is what comes before it.
    const char* text = static_cast<const char*>(value);
    *bound.text = std::string(text, strnlen(text, size));
    return qlx::kOk;
  }
  // Unlike a read, which accepts a larger buffer, a write needs the exact size.
  if (size != info.size) return qlx::kAttributeSizeWrong;
  if (bound.value) std::memcpy(bound.value, value, size);
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::GetAttributeType(int32_t key, uint32_t* type) const {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  if (!type) return qlx::kNullPointer;
  *type = static_cast<uint32_t>(rows_[row].type);
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::FindAttributeKeys(const char* const* names, uint32_t count, int32_t* keys) const {
  if (!names || !keys || !rows_) return qlx::kNullPointer;
  for (uint32_t i = 0; i < count; ++i) {
    // Set before the search so that a null name gets 0 too; the call succeeds even when no name is
    // found.
    keys[i] = 0;
    if (!names[i]) continue;
    for (uint32_t r = 0; r < count_; ++r) {
      if (std::strcmp(rows_[r].name, names[i]) == 0) {
        keys[i] = rows_[r].key;
        break;
      }
    }
  }
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::GetAttributeName(uint32_t index, const char** name) const {
  if (index >= count_) return qlx::kOutOfRange;
  if (!name) return qlx::kNullPointer;
  *name = rows_[index].name;
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::GetAttributeSize(int32_t key, uint32_t* size) const {
  const int row = find(key);
  if (row < 0) return qlx::kAttributeNotFound;
  const QLXAttributeRow& info = rows_[row];
  if (info.type == AttributeType::Unavailable) return qlx::kNotSupported;
  if (!size) return qlx::kNullPointer;
  if (info.type == AttributeType::Text) {
    const Binding& bound = bindings_[row];
    *size = bound.text && *bound.text ? static_cast<uint32_t>((*bound.text)->size()) : 0;
  } else {
    *size = info.size;
  }
  return qlx::kOk;
}

QLXRESULT QLXAttributeTable::GetAttributeCount(uint32_t* count) const {
  if (!count) return qlx::kNullPointer;
  *count = count_;
  return qlx::kOk;
}

void QLXAttributeTable::Clear() {
  // The owner's fields keep their values; only the table lets go of them.
  rows_ = nullptr;
  count_ = 0;
  bindings_.clear();
}

// Bound texts are reset through their pointers, so the owner's fields must still exist here. The
// rows stay while the bindings go, so Init must run again before values are bound, read or
// written.
void QLXAttributeTable::DestroyTable() {
  for (uint32_t r = 0; r < bindings_.size(); ++r) {
    if (bindings_[r].text) bindings_[r].text->reset();
  }
  bindings_.clear();
}

}  // namespace ruvi
