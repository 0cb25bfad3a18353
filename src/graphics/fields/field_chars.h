// The bytes of a field's text, kept with a gap where the last edit was.
//
// Typing at one place then moves only the bytes between the caret and the gap, however long the text is. A read that
// spans the gap moves the gap to whichever end of the range is nearer, so a view stays valid until the next edit or
// the next read that spans the gap; a view of the whole text leaves the gap at the end, where no read moves it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace ruvi {

class FieldChars {
 public:
  FieldChars() = default;
  explicit FieldChars(std::string_view chars) : bytes_(chars), gapStart_(chars.size()), gapEnd_(chars.size()) {}

  size_t size() const { return bytes_.size() - gapLength(); }
  bool empty() const { return size() == 0; }
  char operator[](size_t offset) const { return bytes_[offset < gapStart_ ? offset : offset + gapLength()]; }

  // What lies of the range within the text.
  std::string_view view(size_t start, size_t count) const {
    start = std::min(start, size());
    count = std::min(count, size() - start);
    if (start < gapStart_ && start + count > gapStart_) {
      moveGap(gapStart_ - start <= start + count - gapStart_ ? start : start + count);
    }
    return {bytes_.data() + (start < gapStart_ ? start : start + gapLength()), count};
  }
  std::string_view view() const { return view(0, size()); }
  operator std::string_view() const { return view(); }

  void insert(size_t position, std::string_view chars) {
    position = std::min(position, size());
    if (chars.size() > gapLength()) widenGap(chars.size());
    moveGap(position);
    chars.copy(bytes_.data() + gapStart_, chars.size());
    gapStart_ += chars.size();
  }
  void append(std::string_view chars) { insert(size(), chars); }
  void erase(size_t start, size_t count) {
    start = std::min(start, size());
    count = std::min(count, size() - start);
    moveGap(start);
    gapEnd_ += count;
  }

  bool operator==(const FieldChars& other) const { return view() == other.view(); }
  bool operator==(std::string_view other) const { return view() == other; }

 private:
  size_t gapLength() const { return gapEnd_ - gapStart_; }

  void moveGap(size_t position) const {
    char* const data = bytes_.data();
    if (position < gapStart_) {
      std::memmove(data + gapEnd_ - (gapStart_ - position), data + position, gapStart_ - position);
    } else if (position > gapStart_) {
      std::memmove(data + gapStart_, data + gapEnd_, position - gapStart_);
    }
    gapEnd_ = position + gapLength();
    gapStart_ = position;
  }

  // Room for `needed` bytes and for typing after them, in proportion to the text so that growing stays linear.
  void widenGap(size_t needed) {
    const size_t added = needed + std::max<size_t>(kLeastGap, size() / 8);
    const size_t tail = bytes_.size() - gapEnd_;
    bytes_.resize(bytes_.size() + added);
    std::memmove(bytes_.data() + gapEnd_ + added, bytes_.data() + gapEnd_, tail);
    gapEnd_ += added;
  }

  static constexpr size_t kLeastGap = 64;

  mutable std::string bytes_;
  mutable size_t gapStart_ = 0;
  mutable size_t gapEnd_ = 0;
};

}  // namespace ruvi
