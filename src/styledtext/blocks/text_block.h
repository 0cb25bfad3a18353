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
#include "styledtext/util/fixed_list.h"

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

// What an edit adds at once to the offsets of a page of consecutive blocks after it. A page whose first block had
// its start set from outside the table is marked, so that what the table keeps of that start is read again.
struct SteBlockShift {
  int64_t bytes = 0;
  int64_t chars = 0;
  bool headMoved = false;
};

// The most blocks a page of the block table keeps; it is cut in two when one more goes in.
inline constexpr size_t kMostPageBlocks = 64;

// A page of the block table as its blocks see it: the blocks' own starts, their lengths and their flags side by
// side, in the order of the blocks, and the shift that they all add. A block of the page keeps only its place in it,
// so that moving or marking the blocks after an edit changes these numbers and no block, and a lookup reads no block.
// The numbers lie in the page itself, which a lookup reaches in one step.
struct SteBlockPage {
  template <class T>
  using List = SteFixedList<T, kMostPageBlocks + 1>;

  SteBlockShift* shift = nullptr;
  List<int64_t> starts;
  List<int64_t> charStarts;
  List<int64_t> lengths;
  List<int64_t> charLengths;
  List<uint16_t> flags;
};

// Everything of a block but its offsets and its flags.
struct SteBlockContent {
  int64_t reserved = 0;  // the text member's own per-block word
  SteRect bounds;
  std::string text;  // UTF-8; meaningful while loadState has kBlockResident
  std::vector<SteLineRecord> lines;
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

// A block's starts are those its page keeps for its place plus the page's shift, and its lengths and flags those its
// page keeps; a block in no page keeps its own. Its ends are its starts plus its lengths. A copy, or a block made by
// moving one, is a block of its own with the offsets it had; assigning to a block keeps the place assigned to, so that
// its offsets are those assigned.
class SteTextBlock : public SteBlockContent {
 public:
  SteTextBlock() = default;
  SteTextBlock(const SteTextBlock& other) : SteBlockContent(other) { takeKept(other); }
  SteTextBlock(SteTextBlock&& other) noexcept : SteBlockContent(std::move(other)) { takeKept(other); }
  SteTextBlock& operator=(const SteTextBlock& other) {
    if (this == &other) return *this;
    SteBlockContent::operator=(other);
    takeKept(other);
    return *this;
  }
  SteTextBlock& operator=(SteTextBlock&& other) noexcept {
    if (this == &other) return *this;
    takeKept(other);
    SteBlockContent::operator=(std::move(other));
    return *this;
  }
  ~SteTextBlock() = default;

  int64_t start() const { return page_ ? page_->starts[slot_] + page_->shift->bytes : start_; }
  int64_t end() const { return start() + length(); }
  int64_t charStart() const { return page_ ? page_->charStarts[slot_] + page_->shift->chars : charStart_; }
  int64_t charEnd() const { return charStart() + charLength(); }
  // Each setter moves the one offset it names: setting a start keeps the end where it was.
  void setStart(int64_t value) {
    ownLength() = end() - value;
    ownStart() = page_ ? value - page_->shift->bytes : value;
    markHead();
  }
  void setEnd(int64_t value) { ownLength() = value - start(); }
  void setCharStart(int64_t value) {
    ownCharLength() = charEnd() - value;
    ownCharStart() = page_ ? value - page_->shift->chars : value;
    markHead();
  }
  void setCharEnd(int64_t value) { ownCharLength() = value - charStart(); }

  uint16_t& flags() { return page_ ? page_->flags[slot_] : flags_; }
  uint16_t flags() const { return page_ ? page_->flags[slot_] : flags_; }

  int64_t length() const { return page_ ? page_->lengths[slot_] : length_; }
  int64_t charLength() const { return page_ ? page_->charLengths[slot_] : charLength_; }
  bool resident() const { return (loadState & kBlockResident) != 0; }

 private:
  friend class SteBlockTable;

  int64_t& ownStart() { return page_ ? page_->starts[slot_] : start_; }
  int64_t& ownCharStart() { return page_ ? page_->charStarts[slot_] : charStart_; }
  int64_t& ownLength() { return page_ ? page_->lengths[slot_] : length_; }
  int64_t& ownCharLength() { return page_ ? page_->charLengths[slot_] : charLength_; }
  void markHead() {
    if (page_ && slot_ == 0) page_->shift->headMoved = true;
  }
  // The offsets and the flags, which a page keeps for its blocks.
  void takeKept(const SteTextBlock& other) {
    const int64_t start = other.start(), charStart = other.charStart();
    flags() = other.flags();
    ownLength() = other.length();
    ownCharLength() = other.charLength();
    ownStart() = page_ ? start - page_->shift->bytes : start;
    ownCharStart() = page_ ? charStart - page_->shift->chars : charStart;
    markHead();
  }
  // Leaves the block's page, keeping its offsets as its own.
  void leavePage() {
    if (!page_) return;
    start_ = start();
    charStart_ = charStart();
    length_ = length();
    charLength_ = charLength();
    flags_ = flags();
    page_ = nullptr;
    slot_ = 0;
  }

  SteBlockPage* page_ = nullptr;
  size_t slot_ = 0;
  int64_t start_ = 0;
  int64_t charStart_ = 0;
  int64_t length_ = 0;
  int64_t charLength_ = 0;
  uint16_t flags_ = kBlockNew;
};

// A new block's two line records: an empty display line and the terminator.
std::vector<SteLineRecord> ste_InitialLines();

}  // namespace ruvi
