#include "styledtext/runs/text_bounds.h"

#include <algorithm>
#include <string>

#include "platform/text/text.h"

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {

namespace {

constexpr uint64_t kBackwardExtra = 0x3000;
constexpr uint64_t kForwardExtra = 0x3020;
constexpr uint64_t kUnitEnd = 0x20;
constexpr uint64_t kBlankRequest = 0x3041;

uint64_t classify(SteDocument& document, SteStyleWalker& walker, const SteTextBlock& block, int64_t offset,
                  uint64_t mask) {
  ste_SetWalkerOffset(walker, offset);
  const SteStyleHooks* hooks = walker.curStyle->hooks;
  const auto query = hooks && hooks->charClass ? hooks->charClass : ste_DefaultCharClass;
  return query(document, walker, block.text.data(), block.start(), block.length(), offset - block.start(), mask);
}

// The class of the byte at `offset`, asked of the block that holds it.
uint64_t classifyAt(SteDocument& document, SteStyleWalker& walker, int64_t offset, uint64_t mask) {
  size_t index = 0;
  return classify(document, walker, ste_FindBlock(document, offset, &index, true), offset, mask);
}

bool isContinuation(uint64_t bits) { return (bits & kClassContinuation) != 0; }

}  // namespace

bool ste_SeparatesWordsBeyondAscii(SteDocument& document, int64_t offset) {
  constexpr uint8_t kContinuationMask = 0xC0, kContinuation = 0x80;
  constexpr int64_t kLongestCharacter = 4;
  // How many characters drawn as one with the one before them are looked back over.
  constexpr int kLongestCluster = 32;
  const auto byte = [&](int64_t at) { return static_cast<uint8_t>(ste_ByteAt(document, at)); };
  if (offset < 0 || offset >= document.textLength || byte(offset) < kContinuation) return false;
  // The character whose bytes hold `at`, and where they start.
  int64_t start = offset;
  const auto characterAt = [&](int64_t at) {
    start = at;
    while (start > 0 && at - start < kLongestCharacter - 1 && (byte(start) & kContinuationMask) == kContinuation)
      --start;
    std::string character;
    for (int64_t next = start; next < std::min(start + kLongestCharacter, document.textLength); ++next)
      character += static_cast<char>(byte(next));
    return txt_DecodeScalar(character);
  };
  auto scalar = characterAt(offset);
  // A mark, a joiner or a skin tone parts words as the character it is drawn with does, so that no word begins or
  // ends inside what the text draws as one character.
  for (int steps = 0; scalar && txt_ExtendsCharacter(*scalar) && start > 0 && steps < kLongestCluster; ++steps) {
    if (byte(start - 1) < kContinuation) return ste_GetCharClass(document, start - 1, kClassWordSeparator) != 0;
    scalar = characterAt(start - 1);
  }
  // Blanks that keep a line together part words as any blank does.
  constexpr char32_t kNoBreakSpace = 0xA0, kNarrowNoBreakSpace = 0x202F;
  return scalar && (*scalar == kNoBreakSpace || *scalar == kNarrowNoBreakSpace ||
                    (txt_CharClass(*scalar) & (kCharPunctuation | kCharSpace)) != 0);
}

void ste_GetParagraphBounds(SteDocument& document, int64_t offset, int64_t* start, int64_t* end) {
  offset = ste_NormalizeOffset(document, offset);
  SteRange range{offset, offset};
  const auto hook = document.hooks.AtParagraphStartHook ? document.hooks.AtParagraphStartHook : ste_ParagraphBounds;
  hook(document, &range);
  if (start) *start = range.start;
  if (end) *end = range.end;
}

void ste_FindBounds(SteDocument& document, int64_t a, uint64_t flags, int64_t& start, int64_t& end,
                    bool preferBackward) {
  const int64_t length = document.textLength;
  if (length == 0) {
    start = end = 0;
    return;
  }
  a = std::clamp<int64_t>(a, 0, length);
  SteStyleWalker walker;
  ste_OpenWalker(document, a, walker, false);
  const SteStyleRecord& styleAtA = *walker.curStyle;
  const int64_t unit = styleAtA.charUnitStep + 1;
  if ((flags & kBoundsWord) && styleAtA.charUnitStep != 0 && a < length) {
    const int64_t runStart = walker.curStyleRunStart();
    start = runStart + (a - runStart) / unit * unit;
    end = start + unit;
    ste_CloseWalker(document, false);
    return;
  }
  const uint64_t request = flags & ~uint64_t{kBoundsTrailingBlanks};
  // The search goes on into the blocks on either side: a block may end inside a word, where the text draws none.
  start = 0;
  // A word also ends at a dash, quote or blank beyond ASCII, which the byte classes take for letters.
  const auto partsWords = [&](int64_t p) {
    return (flags & kBoundsWord) && ste_SeparatesWordsBeyondAscii(document, p);
  };
  for (int64_t p = a - 1; p >= 0; --p) {
    const uint64_t bits = classifyAt(document, walker, p, request | kBackwardExtra);
    if ((!isContinuation(bits) && (bits & request)) || partsWords(p)) {
      start = p + 1;
      break;
    }
  }
  end = length;
  for (int64_t p = a; p < length; ++p) {
    const uint64_t bits = classifyAt(document, walker, p, request | kForwardExtra);
    if (((bits & request) && !isContinuation(bits)) || partsWords(p)) {
      const bool included = ((bits & kUnitEnd) && (flags & kBoundsWord) && walker.curStyle->charUnitStep != 0) ||
                            (flags & (kBoundsParagraph | kBoundsControl));
      end = included ? p + 1 : p;
      break;
    }
  }
  if (flags & kBoundsTrailingBlanks) {
    while (end < length) {
      const uint64_t bits = classifyAt(document, walker, end, kBlankRequest);
      if (!(((bits & kClassBlank) && !(bits & kClassControl)) || isContinuation(bits))) break;
      ++end;
    }
  }
  if (start == end) {
    // The unit taken where no word was found is a whole character, all of what the text draws as one: a flag, an
    // emoji with its skin tone, a letter with its accent, each of several characters of several bytes.
    const auto drawnAsOne = [&](int64_t at, int64_t& first, int64_t& last) {
      first = last = at;
      ste_ViewCharBounds(document, at, first, last);
      first = std::min(first, at);
      last = std::max({last, at + static_cast<int64_t>(txt_CharLength(ste_ByteAt(document, at)))});
    };
    int64_t first = 0, last = 0;
    if (preferBackward) {
      if (a > 0) start = std::max<int64_t>(0, start - unit);
      if (a > 0 && unit == 1) {
        drawnAsOne(ste_CharStart(document, start), first, last);
        start = first;
      }
    } else if (a < length) {
      if (unit == 1) drawnAsOne(end, first, last);
      end = std::min(length, unit == 1 ? last : end + unit);
    }
  }
  const auto afterContinuation = [&](int64_t at) {
    if (at >= length) return at;
    size_t index = 0;
    const SteTextBlock& block = ste_FindBlock(document, at, &index, true);
    return ste_CharStart(document,
                         ste_SkipContinuation(document, walker, block.text.data(), block.start(), block.length(), at));
  };
  start = afterContinuation(start);
  end = afterContinuation(end);
  ste_CloseWalker(document, false);
}

void ste_FindWord(SteDocument& document, int64_t offset, int64_t& start, int64_t& end, bool preferBackward,
                  bool withTrailingBlanks) {
  const uint64_t flags = withTrailingBlanks ? (kBoundsWord | kBoundsTrailingBlanks) : kBoundsWord;
  ste_FindBounds(document, offset, flags, start, end, preferBackward);
}

void ste_FindWordOrControl(SteDocument& document, int64_t offset, int64_t& start, int64_t& end, bool preferBackward) {
  ste_FindBounds(document, offset, kBoundsControl, start, end, preferBackward);
}

void ste_FindLineBounds(SteDocument& document, int64_t offset, int64_t& start, int64_t& end) {
  const int64_t line = ste_ViewLineOf(document, offset, true);
  ste_ViewLineBounds(document, line, start, end);
}

int64_t ste_SkipContinuation(SteDocument& document, SteStyleWalker& walker, const char*, int64_t blockStart,
                             int64_t blockLength, int64_t offset) {
  const int64_t blockEnd = blockStart + blockLength;
  if (offset < blockStart || offset >= blockEnd) return offset;
  size_t index = 0;
  const SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  while (offset < blockEnd && isContinuation(classify(document, walker, block, offset, kClassContinuation))) {
    ++offset;
  }
  return offset;
}

int64_t ste_TrimTrailingBlanks(SteDocument& document, const SteRange& range) {
  int64_t end = range.end;
  size_t index = 0;
  if (range.empty()) return end;
  const SteTextBlock& block = ste_FindBlock(document, end - 1, &index, true);
  SteStyleWalker walker;
  ste_OpenWalker(document, end - 1, walker, false);
  while (end - 1 > range.start && end - 1 >= block.start()) {
    const uint64_t bits = classify(document, walker, block, end - 1, kBlankRequest);
    if (!(bits & kClassBlank) || (bits & kClassControl)) break;
    --end;
  }
  ste_CloseWalker(document, false);
  return end;
}

}  // namespace ruvi
