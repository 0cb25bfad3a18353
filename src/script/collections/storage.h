// What lists and property lists do alike with their storage, and the pieces of their text forms.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace ruvi {

namespace listText {
constexpr int kOpening = 2230;
constexpr int kClosing = 2231;
constexpr int kSeparator = 2232;
constexpr int kRectOpening = 2233;
constexpr int kGeometryClosing = 2234;
constexpr int kPointOpening = 2235;
constexpr int kEmptyPropList = 2236;
constexpr int kKeySeparator = 2237;
}  // namespace listText

// Releasing a value can run a module's code, so these two release only once the vector is whole again.
template <typename Item>
void removeItem(std::vector<Item>& items, size_t index) {
  // Shrinking any sooner would make a list that grows and shrinks by turns copy itself every time.
  constexpr size_t kSparseFactor = 4, kSmallCapacity = 16;
  const Item removed = std::move(items[index]);
  items.erase(items.begin() + static_cast<ptrdiff_t>(index));
  if (items.capacity() > kSmallCapacity && items.capacity() / kSparseFactor > items.size()) items.shrink_to_fit();
}

template <typename Item>
void removeAllItems(std::vector<Item>& items) {
  std::vector<Item>().swap(items);
}

}  // namespace ruvi
