// A random-access iterator over any container that reaches its items by place: it keeps the container and a place,
// and each step moves the place, so the container may keep its items however it likes.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace ruvi {

// Lets standard algorithms run over a container whose items do not lie in one stretch of memory,
// since an item is reached through the container's own operator[] only when it is asked for.
// Moving and comparing work on the place alone and never touch the container. An iterator so
// survives a container that moves its items, but after an insertion or removal it means whatever
// item is now at its place. The container must outlive it.
template <class Container, class Value, bool Const>
class SteIndexIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using reference = std::conditional_t<Const, const Value&, Value&>;
  using pointer = std::conditional_t<Const, const Value*, Value*>;
  using Owner = std::conditional_t<Const, const Container, Container>;

  // A default iterator has no container: it can be assigned to or compared, but not dereferenced.
  SteIndexIterator() = default;
  SteIndexIterator(Owner* owner, size_t index) : owner_(owner), index_(index) {}
  // Goes one way only, so a const iterator never turns into one that can write.
  operator SteIndexIterator<Container, Value, true>() const requires(!Const) { return {owner_, index_}; }

  reference operator*() const { return (*owner_)[index_]; }
  pointer operator->() const { return &(*owner_)[index_]; }
  reference operator[](difference_type n) const { return (*owner_)[index_ + n]; }
  SteIndexIterator& operator++() { return ++index_, *this; }
  SteIndexIterator& operator--() { return --index_, *this; }
  SteIndexIterator operator++(int) { return {owner_, index_++}; }
  SteIndexIterator operator--(int) { return {owner_, index_--}; }
  // A negative n works through unsigned wrap-around: place 5 with n = -2 becomes 3.
  SteIndexIterator& operator+=(difference_type n) { return index_ += n, *this; }
  SteIndexIterator& operator-=(difference_type n) { return index_ -= n, *this; }
  friend SteIndexIterator operator+(SteIndexIterator it, difference_type n) { return it += n; }
  friend SteIndexIterator operator+(difference_type n, SteIndexIterator it) { return it += n; }
  friend SteIndexIterator operator-(SteIndexIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const SteIndexIterator& a, const SteIndexIterator& b) {
    // Both places become signed before the subtraction, so 2 minus 5 gives -3 and not a huge
    // unsigned number.
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  // The containers are not compared, so equality and order mean something only between iterators
  // of the same container.
  friend bool operator==(const SteIndexIterator& a, const SteIndexIterator& b) { return a.index_ == b.index_; }
  friend auto operator<=>(const SteIndexIterator& a, const SteIndexIterator& b) { return a.index_ <=> b.index_; }
  size_t index() const { return index_; }

 private:
  Owner* owner_ = nullptr;
  size_t index_ = 0;
};

}  // namespace ruvi
