// Numbered items of bytes with a flags word: the information kept with a movie and with each member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"

namespace ruvi {

// A length byte (255 for 255 bytes or more), the text, and perhaps a NUL.
Bytes toCountedItem(std::string_view text, bool terminate);
std::string_view fromCountedItem(ByteSpan item);

template <class Item, class Flag>
struct InfoList {
  uint32_t flags = 0;
  std::vector<Bytes> items;

  // Empty when the item is missing.
  ByteSpan item(Item which) const { return index(which) < items.size() ? items[index(which)] : ByteSpan{}; }
  void setItem(Item which, ByteSpan bytes) {
    Bytes copy(bytes.begin(), bytes.end());
    if (index(which) >= items.size()) items.resize(index(which) + 1);
    items[index(which)] = std::move(copy);
  }

  // An item that is plain text.
  std::string_view text(Item which) const { return asText(item(which)); }
  void setText(Item which, std::string_view text) { setItem(which, asBytes(text)); }

  // An item that is text behind a length byte.
  std::string_view countedText(Item which) const { return fromCountedItem(item(which)); }
  void setCountedText(Item which, std::string_view text, bool terminate = true) {
    setItem(which, toCountedItem(text, terminate));
  }

  bool flag(Flag bit) const { return flags >> static_cast<int>(bit) & 1; }
  void setFlag(Flag bit, bool on) {
    const uint32_t mask = 1u << static_cast<int>(bit);
    flags = on ? flags | mask : flags & ~mask;
  }

 private:
  static size_t index(Item which) { return static_cast<size_t>(which); }
};

}  // namespace ruvi
