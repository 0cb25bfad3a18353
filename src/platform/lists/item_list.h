// Numbered items of any length, as scores and information lists store them. Items count from 0.
//
// Both stored forms are big-endian:
//   ItemList  u32 total size, u32 header size (12), u32 count, count + 1 u32 offsets from the first item, the items
//   StrList   u32 prefix size, the prefix, then an ItemList
#pragma once

#include <optional>
#include <string>

#include "platform/base/bytes.h"

namespace ruvi {

class ItemList {
 public:
  ItemList() = default;
  explicit ItemList(std::vector<Bytes> items) : items_(std::move(items)) {}

  // Fails unless the sizes and offsets agree with each other and lie within the data.
  static std::optional<ItemList> read(ByteSpan stored);
  Bytes write() const;

  size_t count() const { return items_.size(); }
  // An item that does not exist reads as empty.
  ByteSpan item(size_t index) const { return index < count() ? ByteSpan(items_[index]) : ByteSpan(); }
  // Both extend the list with empty items up to the index.
  Bytes& edit(size_t index);
  void set(size_t index, ByteSpan bytes) { edit(index) = toBytes(bytes); }

  bool operator==(const ItemList&) const = default;

 private:
  std::vector<Bytes> items_;
};

// Items behind a prefix whose layout is its owner's.
class StrList : public ItemList {
 public:
  static std::optional<StrList> read(ByteSpan stored);
  Bytes write() const;

  // An item that holds a length byte (255 for 255 and more), the text and a zero.
  std::string countedText(size_t index) const;
  void setCountedText(size_t index, std::string_view text);

  bool operator==(const StrList&) const = default;

  Bytes prefix;
};

}  // namespace ruvi
