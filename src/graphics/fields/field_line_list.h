// The lines of a field, kept with a gap where the last edit dropped lines.
//
// The lines after the gap hold their starts as they were before the edits since the gap last moved; `shift_` brings
// them up to date. An edit therefore moves only the lines between its place and the gap and changes one number,
// instead of moving every later line. Lines are read by value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace ruvi {

struct FieldLine {
  int32_t x = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t baseline = 0;
  int32_t start = 0;
  int32_t visible = 0;  // the bytes that are drawn
  int32_t length = 0;   // with the white space at a break, and the line end

  int32_t end() const { return start + length; }
  bool operator==(const FieldLine&) const = default;
};

class FieldLineList {
 public:
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = FieldLine;
    using difference_type = std::ptrdiff_t;
    using reference = FieldLine;

    Iterator() = default;
    Iterator(const FieldLineList* list, difference_type index) : list_(list), index_(index) {}
    FieldLine operator*() const { return (*list_)[static_cast<size_t>(index_)]; }
    FieldLine operator[](difference_type offset) const { return *(*this + offset); }
    Iterator& operator++() { return ++index_, *this; }
    Iterator operator++(int) { return {list_, index_++}; }
    Iterator& operator--() { return --index_, *this; }
    Iterator operator--(int) { return {list_, index_--}; }
    Iterator& operator+=(difference_type offset) { return index_ += offset, *this; }
    Iterator& operator-=(difference_type offset) { return index_ -= offset, *this; }
    friend Iterator operator+(Iterator at, difference_type offset) { return at += offset; }
    friend Iterator operator+(difference_type offset, Iterator at) { return at += offset; }
    friend Iterator operator-(Iterator at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.index_ - b.index_; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }
    difference_type index() const { return index_; }

   private:
    const FieldLineList* list_ = nullptr;
    difference_type index_ = 0;
  };

  size_t size() const { return lines_.size() - gapLength(); }
  bool empty() const { return size() == 0; }
  FieldLine operator[](size_t index) const {
    if (index < gapStart_) return lines_[index];
    FieldLine line = lines_[index + gapLength()];
    line.start += shift_;
    return line;
  }
  FieldLine back() const { return (*this)[size() - 1]; }

  // The heights of the lines before `index`, summed exactly. Walks from the line asked for last, so that asking near
  // it costs little however many lines come before.
  int64_t topOf(size_t index) const {
    index = std::min(index, size());
    for (; known_.index < index; ++known_.index) known_.top += (*this)[known_.index].height;
    for (; known_.index > index; known_.top -= (*this)[known_.index].height) --known_.index;
    return known_.top;
  }
  // The line that holds the height, or the number of lines when they end above it; from the line asked for last.
  size_t lineAtHeight(int64_t y) const {
    while (known_.index > 0 && known_.top > y) known_.top -= (*this)[--known_.index].height;
    while (known_.index < size() && known_.top + (*this)[known_.index].height <= y) {
      known_.top += (*this)[known_.index++].height;
    }
    return known_.index;
  }
  // At least every line's height and baseline.
  int32_t tallest() const { return tallest_; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, static_cast<std::ptrdiff_t>(size())}; }

  void clear() { *this = {}; }
  // Removes the lines [first, last) and moves the starts of those after them by `shift`.
  void erase(size_t first, size_t last, int32_t shift) {
    forgetTopsFrom(first);
    moveGap(first);
    gapEnd_ += last - first;
    shift_ = gapEnd_ == lines_.size() ? 0 : shift_ + shift;
  }
  void insert(size_t index, const FieldLine& line) {
    forgetTopsFrom(index);
    tallest_ = std::max({tallest_, line.height, line.baseline});
    if (gapLength() == 0) widenGap();
    moveGap(index);
    lines_[gapStart_++] = line;
  }
  // The last line comes and goes with every edit, so these leave the gap where it is.
  void push_back(FieldLine line) {
    if (gapEnd_ == lines_.size()) return insert(size(), line);
    tallest_ = std::max({tallest_, line.height, line.baseline});
    line.start -= shift_;
    lines_.push_back(line);
  }
  void pop_back() {
    forgetTopsFrom(size() - 1);
    gapEnd_ < lines_.size() ? lines_.pop_back() : void(--gapStart_);
  }

  // An edit removed the lines [first, last): the next layout measures from there until its lines meet those kept.
  void dropEdited(size_t first, size_t last, int32_t shift) {
    for (size_t& index : edited_) index = index > last ? index - (last - first) : std::min(index, first);
    edited_.push_back(first);
    std::ranges::sort(edited_);
    edited_.erase(std::ranges::unique(edited_).begin(), edited_.end());
    erase(first, last, shift);
  }
  // Where lines were dropped since the last layout, in order.
  std::vector<size_t> takeEdited() { return std::exchange(edited_, {}); }

  bool operator==(const FieldLineList& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }

 private:
  size_t gapLength() const { return gapEnd_ - gapStart_; }

  // A change from a line on leaves that line's top as it was, so it is what stays known.
  void forgetTopsFrom(size_t index) {
    if (index < known_.index) topOf(index);
  }

  // Lines that cross the gap take or lose the shift of those after it.
  void moveGap(size_t index) {
    while (gapStart_ > index) {
      lines_[--gapEnd_] = lines_[--gapStart_];
      lines_[gapEnd_].start -= shift_;
    }
    while (gapStart_ < index) {
      lines_[gapStart_] = lines_[gapEnd_++];
      lines_[gapStart_++].start += shift_;
    }
    if (gapEnd_ == lines_.size()) shift_ = 0;
  }

  void widenGap() {
    const size_t added = std::max<size_t>(kLeastGap, size() / 8);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), added, FieldLine{});
    gapEnd_ += added;
  }

  static constexpr size_t kLeastGap = 16;

  struct KnownTop {
    size_t index = 0;
    int64_t top = 0;
  };

  std::vector<FieldLine> lines_;
  std::vector<size_t> edited_;
  mutable KnownTop known_;
  int32_t tallest_ = 0;
  size_t gapStart_ = 0;
  size_t gapEnd_ = 0;
  int32_t shift_ = 0;
};

}  // namespace ruvi
