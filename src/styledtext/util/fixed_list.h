// A list of at most N plain values kept inside its owner, with the vector operations that the block table's pages
// use. Its values never move to memory of their own: the lists of one page lie in the page, side by side, so that
// the place of a value follows from the page's address alone. Putting more than N values in is a fault of the
// caller.
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace ruvi {

template <class T, size_t N>
class SteFixedList {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }
  T& front() { return items_[0]; }
  const T& front() const { return items_[0]; }
  T* begin() { return items_; }
  T* end() { return items_ + size_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + size_; }

  void insert(T* at, const T& value) {
    std::copy_backward(at, end(), end() + 1);
    *at = value;
    ++size_;
  }
  void erase(T* first, T* last) {
    std::copy(last, end(), first);
    size_ -= static_cast<size_t>(last - first);
  }
  void assign(const T* first, const T* last) {
    size_ = static_cast<size_t>(last - first);
    std::copy(first, last, items_);
  }
  void resize(size_t count) {
    if (count > size_) std::fill(end(), items_ + count, T{});
    size_ = count;
  }
  void push_back(const T& value) { items_[size_++] = value; }

 private:
  size_t size_ = 0;  // first, on the cache line of the first values
  T items_[N];
};

}  // namespace ruvi
