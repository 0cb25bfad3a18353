// A document's text is cut into blocks of at most a few kilobytes, kept in order in the block table: block k+1
// starts where block k ends, and the table always holds one block. Each block keeps its bytes, its line records
// and the sub-references anchored in it, one for each character 7 of its text, in text order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "styledtext/blocks/line_record.h"
#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;
struct SteSubRefSet;
using SteSubRefPtr = std::shared_ptr<SteSubRefSet>;

enum SteBlockFlag : uint16_t {
  kBlockRebuildLines = 0x0001,
  kBlockMoved = 0x0002,
  kBlockPartialRebuild = 0x0004,
  kBlockMergeNext = 0x0010,
  kBlockKept = 0x0180,  // survive an invalidation
  kBlockFromFirstLine = 0x4000,
  kBlockNew = 0x4001,
};

enum SteBlockLoad : uint16_t {
  kBlockResident = 0x0001,
  kBlockInSource = 0x0002,
  kBlockUnits16 = 0x0004,
};

inline constexpr int64_t kDefaultBlockLimit = 4096;
inline constexpr char kSubRefAnchor = 7;

// What an edit adds at once to the offsets of a page of consecutive blocks after it. A page whose blocks had their
// starts set one by one is marked, so that what the page keeps of them is read again.
struct SteBlockShift {
  int64_t bytes = 0;
  int64_t chars = 0;
  bool startsMoved = false;
};

// Everything of a block but its offsets.
struct SteBlockContent {
  int64_t reserved = 0;  // the text member's own per-block word
  SteRect bounds;
  std::string text;  // UTF-8; meaningful while loadState has kBlockResident
  std::vector<SteLineRecord> lines;
  uint16_t flags = kBlockNew;
  int16_t layoutWord1 = 0;
  int16_t layoutWord2 = 0;
  uint16_t loadState = kBlockResident;
  int64_t sourcePosition = 0;
  int64_t translated = 1;  // 1: no high characters left to translate
  int64_t layoutValue1 = 0;
  int64_t layoutValue2 = 0;
  SteLineRecord endLine;
  std::vector<SteSubRefPtr> subRefs;
  int64_t layoutValue3 = 0;
};

// A block's offsets are its own values plus the shift of the page it belongs to, if any. A copy, or a block made
// by moving one, is a block of its own with the offsets it had; assigning to a block keeps the page of the place
// assigned to, so that its offsets are those assigned.
class SteTextBlock : public SteBlockContent {
 public:
  SteTextBlock() = default;
  SteTextBlock(const SteTextBlock& other) : SteBlockContent(other) { joinFrom(other, nullptr); }
  SteTextBlock(SteTextBlock&& other) noexcept : SteBlockContent(std::move(other)) { joinFrom(other, nullptr); }
  SteTextBlock& operator=(const SteTextBlock& other) {
    if (this == &other) return *this;
    SteBlockContent::operator=(other);
    joinFrom(other, shift_);
    markStartsMoved();
    return *this;
  }
  SteTextBlock& operator=(SteTextBlock&& other) noexcept {
    if (this == &other) return *this;
    joinFrom(other, shift_);
    markStartsMoved();
    SteBlockContent::operator=(std::move(other));
    return *this;
  }
  ~SteTextBlock() = default;

  int64_t start() const { return start_ + shiftBytes(); }
  int64_t end() const { return end_ + shiftBytes(); }
  int64_t charStart() const { return charStart_ + shiftChars(); }
  int64_t charEnd() const { return charEnd_ + shiftChars(); }
  void setStart(int64_t value) {
    start_ = value - shiftBytes();
    markStartsMoved();
  }
  void setEnd(int64_t value) { end_ = value - shiftBytes(); }
  void setCharStart(int64_t value) {
    charStart_ = value - shiftChars();
    markStartsMoved();
  }
  void setCharEnd(int64_t value) { charEnd_ = value - shiftChars(); }

  int64_t length() const { return end_ - start_; }
  bool resident() const { return (loadState & kBlockResident) != 0; }
  bool inShift(const SteBlockShift* shift) const { return shift_ == shift; }

 private:
  friend class SteBlockTable;

  int64_t shiftBytes() const { return shift_ ? shift_->bytes : 0; }
  int64_t shiftChars() const { return shift_ ? shift_->chars : 0; }
  void markStartsMoved() {
    if (shift_) shift_->startsMoved = true;
  }
  // Moves the block into a page, or out of any with none, keeping its offsets.
  void joinShift(SteBlockShift* shift) { joinFrom(*this, shift); }
  // Takes the offsets of `other` as they read, in the page given.
  void joinFrom(const SteTextBlock& other, SteBlockShift* shift) {
    const int64_t start = other.start(), end = other.end();
    const int64_t charStart = other.charStart(), charEnd = other.charEnd();
    shift_ = shift;
    start_ = start - shiftBytes();
    end_ = end - shiftBytes();
    charStart_ = charStart - shiftChars();
    charEnd_ = charEnd - shiftChars();
  }

  SteBlockShift* shift_ = nullptr;
  int64_t start_ = 0;
  int64_t end_ = 0;
  int64_t charStart_ = 0;
  int64_t charEnd_ = 0;
};

// A new block's two line records: an empty display line and the terminator.
std::vector<SteLineRecord> ste_InitialLines();

}  // namespace ruvi
