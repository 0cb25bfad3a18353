// A document's page and print information: a block of 624 bytes whose words sit at fixed byte positions, as the
// native format stores them. The engine itself reads the flag word, the paper and the margins.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "styledtext/geometry/shape.h"

namespace ruvi {

inline constexpr size_t kStePageInfoBytes = 624;

enum StePageFlag : int64_t {
  kPageRepeats = 0x1,              // the page area repeats downward
  kPageEmptyKeepsFirstLine = 0x4,  // the empty text keeps the position of its first line
  kPageDefault = 0x40,
  kPageCaretFollows = 0x400,
  kPageUsesRect = 0x40000000,
};

// Positions of the named words.
inline constexpr size_t kPageFlagsAt = 0;
inline constexpr size_t kPagePaperAt = 72;
inline constexpr size_t kPageMarginsAt = 104;
inline constexpr size_t kPageCountAt = 168;
// The colour of the frame drawn around each page, and the page's border flags (one byte a side).
inline constexpr size_t kPageFrameColorAt = 176;
inline constexpr size_t kPageBorderFlagsAt = 184;
// A repeating page area: the gaps between repeats {vertical, horizontal} and the vertical offset of the first.
inline constexpr size_t kPageGapVAt = 56;
inline constexpr size_t kPageGapHAt = 64;
inline constexpr size_t kPageOffsetVAt = 40;

struct StePageInfo {
  std::array<uint8_t, kStePageInfoBytes> bytes{};

  int64_t word(size_t at) const {
    int64_t value = 0;
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  }
  void setWord(size_t at, int64_t value) {
    if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
  }
  int16_t word16(size_t at) const {
    int16_t value = 0;
    if (at + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  }
  void setWord16(size_t at, int16_t value) {
    if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
  }
  SteRect rect(size_t at) const { return {word(at), word(at + 8), word(at + 16), word(at + 24)}; }
  void setRect(size_t at, const SteRect& r) {
    setWord(at, r.top);
    setWord(at + 8, r.left);
    setWord(at + 16, r.bottom);
    setWord(at + 24, r.right);
  }

  int64_t flags() const { return word(kPageFlagsAt); }
  void setFlags(int64_t value) { setWord(kPageFlagsAt, value); }
  int64_t pageCount() const { return word(kPageCountAt); }

  bool operator==(const StePageInfo&) const = default;
};

}  // namespace ruvi
