// Sorting and binary search under a three-way comparison of script values.
//
// That comparison is no strict weak order (9 < 10, but "10" < "9"), so the standard algorithms could run out of
// bounds. These work by index and stay inside the range whatever it answers; scripts can also see the order in
// which they leave equal elements.
#pragma once

#include <cstddef>
#include <span>
#include <utility>

namespace ruvi {

struct SearchResult {
  bool found;
  size_t position;  // of the first match, or where the value would be inserted
};

// `compareWith(i)` orders the wanted value against element i.
template <typename Compare>
SearchResult binarySearch(size_t count, Compare compareWith) {
  size_t low = 0;
  size_t end = count;
  while (low < end) {
    size_t middle = low + (end - 1 - low) / 2;
    const int order = compareWith(middle);
    if (order == 0) {
      while (middle > 0 && compareWith(middle - 1) == 0) --middle;
      return {true, middle};
    }
    if (order > 0) {
      low = middle + 1;
    } else {
      end = middle;
    }
  }
  return {false, low};
}

template <typename Item, typename Compare>
void bubbleSort(std::span<Item> items, Compare& compare) {
  bool swapped = true;
  for (size_t end = items.size(); swapped && end > 1; --end) {
    swapped = false;
    for (size_t i = 0; i + 1 < end; ++i) {
      if (compare(items[i], items[i + 1]) <= 0) continue;
      std::swap(items[i], items[i + 1]);
      swapped = true;
    }
  }
}

// Moves the element at `pivotIndex` to its final place, which it answers.
template <typename Item, typename Compare>
size_t partitionAround(std::span<Item> items, size_t pivotIndex, Compare& compare) {
  Item& pivot = items.back();
  std::swap(items[pivotIndex], pivot);
  size_t left = 0;
  size_t right = items.size() - 1;
  while (left < right) {
    while (left < right && compare(items[left], pivot) <= 0) ++left;
    while (left < right && compare(pivot, items[right - 1]) <= 0) --right;
    if (left + 1 >= right) break;
    std::swap(items[left++], items[--right]);
  }
  std::swap(items[left], pivot);
  return left;
}

// Moves the elements equal to `pivot` to the end and answers the others.
template <typename Item, typename Compare>
std::span<Item> withoutEqualTo(const Item& pivot, std::span<Item> items, Compare& compare) {
  size_t kept = 0;
  for (Item& item : items) {
    if (compare(item, pivot) != 0) std::swap(items[kept++], item);
  }
  return items.first(kept);
}

// Quicksort down to ranges of `bubbleLimit` elements, which bubble passes finish.
template <typename Item, typename Compare>
void quickSort(std::span<Item> items, size_t bubbleLimit, Compare compare) {
  // Equal elements all go to the left of the pivot, which would take quadratic time on a long range of them.
  constexpr size_t kLongRange = 64;
  while (items.size() > bubbleLimit) {
    const size_t split = partitionAround(items, (items.size() - 1) / 2, compare);
    std::span<Item> smaller = items.first(split);
    std::span<Item> larger = items.subspan(split + 1);
    if (smaller.size() > kLongRange && smaller.size() / 8 > larger.size()) {
      smaller = withoutEqualTo(items[split], smaller, compare);
    }
    if (smaller.size() > larger.size()) std::swap(smaller, larger);
    quickSort(smaller, bubbleLimit, compare);
    items = larger;
  }
  bubbleSort(items, compare);
}

}  // namespace ruvi
