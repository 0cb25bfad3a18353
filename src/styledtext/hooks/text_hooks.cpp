/*
 * Classifies characters, fills in positions and types, passes text on for drawing and finds where
 * tabs lead. The functions read the style, font and paragraph that the walker currently stands on,
 * so it must already be placed at the text in question. Special characters come from the
 * document's globals rather than from fixed codes. Classes are bit sets cut down to the caller's
 * mask, and a document's own hooks may replace a class or add the decorations.
 */
#include "styledtext/hooks/text_hooks.h"

#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/hooks/piece_drawing.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"

namespace ruvi {

namespace {

constexpr char kAnchorChar = 7;
constexpr uint64_t kNotTextClasses = kClassNotText | kClassNotText2;
constexpr uint64_t kWordUnderlineExcluded = 0x1000;
constexpr uint64_t kNoneOfSpecial = 0x7C540000;
constexpr uint64_t kControlSpecialRequest = 0xC780;
constexpr uint64_t kUnitFirst = 0x2000806;
constexpr uint64_t kUnitMiddle = 0x2002000;
constexpr uint64_t kUnitLast = 0x2000836;
constexpr uint64_t kFontChange = 0x36;
constexpr uint64_t kPunctuation = 0x14;
constexpr uint64_t kHyphenPunctuation = 0x16;
constexpr uint64_t kWordChar = 0x30;
constexpr uint64_t kHyphenWord = 0x32;
constexpr uint64_t kCharStringRequestMask = 0x30006;
constexpr uint64_t kNoHookAnswer = 0x2003000;
// Marks a tab index as found, so that stop 0 (0x8000) differs from no stop (0); stop 2 gives
// 0x8002.
constexpr uint16_t kTabIndexFlag = 0x8000;

// Kind 0 is handled as a left tab. A decimal tab is placed like a right tab whose text ends at the
// decimal character.
enum TabKind : int64_t { kTabLeft = 1, kTabCentre = 2, kTabRight = 3, kTabDecimal = 4 };

// Only a string of exactly one byte can match; an empty or longer one matches no character.
bool matches(const SteCharString& string, uint8_t byte) { return string.length == 1 && string.bytes[0] == byte; }

bool isNotText(const SteStyleRecord& style) { return (style.classFlags & kNotTextClasses) != 0; }

// The characters with a role are tested first. Other control characters give 0x47, or 0xC6 when
// the mask has a bit of kControlSpecialRequest; the unit separator gives 0x7A or 0xF9.
uint64_t controlClass(const SteGlobals& g, uint8_t ch, uint64_t mask) {
  if (ch == g.paraBreakChar) return 0x147;
  if (ch == g.lineBreakChar) return 0x247;
  if (ch == g.tabChar) return 0x447;
  if (ch == g.cellTabChar) return 0x4047;
  if (ch == g.formFeedChar) return 0x8047;
  const uint64_t base = (mask & kControlSpecialRequest) ? 0xC0 : 0x41;
  return base + (ch == g.unitSeparatorChar ? 0x39 : 0x6);
}

// A word ends at a change of font face.
bool fontChangesAfter(SteDocument& document, const SteStyleWalker& walker, int64_t offset) {
  // Only the last character of a style run can qualify. At the end of the text this returns before
  // the next run is looked up.
  if (offset + 1 != walker.nextStyleRunStart() || offset + 1 >= document.textLength) return false;
  const SteRun& next = document.styleRuns[walker.curStyleRun + 1];
  const SteStyleRecord& nextStyle = document.styleTable[next.runIndex];
  return ste_FontOfStyle(document, nextStyle).defaultFace != ste_FontOfStyle(document, *walker.curStyle).defaultFace;
}

// The mask changes the result as well as filtering it: a decimal character is left out of the
// punctuation when its bit is requested, but counts as punctuation again when word bits are
// requested too.
uint64_t printableClass(const SteGlobals& g, uint8_t ch, uint64_t mask) {
  const bool words = (mask & kClassWordRequest) != 0;
  const bool hyphen = (mask & kClassHyphenRequest) && matches(g.charStrings[kHyphenString], ch);
  const bool decimal = (mask & kClassDecimal) && matches(g.charStrings[kDecimalString], ch);
  const bool straightSingle = ch == '\'';
  bool punctuation = (ch >= 33 && ch <= 47 && !straightSingle && !decimal && !hyphen) ||
                     matches(g.charStrings[kOpenDoubleQuote], ch) || matches(g.charStrings[kCloseDoubleQuote], ch);
  // Code 95, the underscore, falls between these ranges and so stays a word character.
  if (words && (straightSingle || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 94) || ch == 96 ||
                (ch >= 123 && ch <= 126) || decimal)) {
    punctuation = true;
  }
  // A hyphen character within 33 to 47, such as '-' (45), gives 0x16; one outside that range gives
  // 0x32.
  if (hyphen && words) {
    const bool wouldPunctuate = ch >= 33 && ch <= 47;
    return wouldPunctuate ? kHyphenPunctuation : kHyphenWord;
  }
  if (punctuation) return kPunctuation;
  return words ? kWordChar : 0;
}

// Bits combine: 0x4000000 marks a straight quote, 0x8000000 a single one, 0x10000000 an opening
// and 0x20000000 a closing one. An opening single quote is therefore 0x18000000.
uint64_t quoteBits(const SteGlobals& g, uint8_t ch) {
  if (ch == '\'') return 0xC000000;
  if (ch == '"') return 0x4000000;
  if (matches(g.charStrings[kOpenSingleQuote], ch)) return 0x18000000;
  if (matches(g.charStrings[kCloseSingleQuote], ch)) return 0x28000000;
  if (matches(g.charStrings[kOpenDoubleQuote], ch)) return 0x10000000;
  if (matches(g.charStrings[kCloseDoubleQuote], ch)) return 0x20000000;
  return 0;
}

}  // namespace

uint64_t ste_DefaultCharClass(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t blockStart,
                              int64_t, int64_t position, uint64_t mask) {
  const SteGlobals& g = *document.globals;
  const SteStyleRecord& style = *walker.curStyle;
  if ((document.attributes & kDocHideHidden) && style.attributes[kAttrHidden] != 0) return 0;
  if ((mask & ~uint64_t{0x1800}) == 0) return 0;
  // Such text is classed by its place in a group of charUnitStep + 1 bytes counted from the run's
  // start, whatever the bytes are. With a step of 2, places 0, 1 and 2 give first, middle and
  // last; with a step of 0 each byte is a first.
  if (style.charUnitStep != 0 || isNotText(style)) {
    const int64_t size = style.charUnitStep + 1;
    const int64_t place = (blockStart + position - walker.curStyleRunStart()) % size;
    const uint64_t answer = place == 0 ? kUnitFirst : place == size - 1 ? kUnitLast : kUnitMiddle;
    return answer & mask;
  }
  const auto ch = static_cast<uint8_t>(text[position]);
  if (mask == kClassBlank) return ch < 33 ? 1 : 0;
  if ((mask & ~uint64_t{0x3800}) == 0) return 0;

  uint64_t answer = 0;
  if (ch == ' ') {
    answer = 0x7;
  } else if (ch < 32) {
    answer = controlClass(g, ch, mask);
  } else if (ch == g.forwardDeleteChar) {
    answer = kClassDelete;
  } else if (fontChangesAfter(document, walker, blockStart + position)) {
    answer = kFontChange;
  } else {
    answer = printableClass(g, ch, mask);
  }
  if ((mask & kClassDecimal) && matches(g.charStrings[kDecimalString], ch)) answer |= kClassDecimal;
  if (mask & kClassQuoteRequest) answer |= quoteBits(g, ch);
  // The quote bits belong to kNoneOfSpecial, so they must be in the answer before this test.
  if ((mask & kClassNoSpecial) && !(answer & kNoneOfSpecial)) answer |= kClassNoSpecial;
  // An anchor that controlClass answers with 0x47 becomes 0x46, so it no longer counts as blank.
  if (ch == kAnchorChar) answer &= ~uint64_t{kClassBlank};
  // The hook gets the default answer and its result replaces it, still cut to the mask below. The
  // text pointer is already moved to the character, hence the index 0.
  if ((mask & kCharStringRequestMask) && !(answer & kNoHookAnswer) && document.hooks.CharClassHook) {
    answer = document.hooks.CharClassHook(document, text + position, 0, style, *walker.curFont, answer,
                                          blockStart + position, mask);
  }
  return answer & mask;
}

// The caller sets positions[0] to the starting position and provides length + 1 entries; types may
// be null, otherwise it needs length entries.
void ste_DefaultMeasure(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length,
                        int64_t addedSpacing, int64_t* positions, uint16_t* types) {
  const SteGlobals& g = *document.globals;
  const SteStyleRecord& style = *walker.curStyle;
  // Saved first because tmb_MeasurePiece overwrites positions[0] with 0. From a start of 40, three
  // characters end up as 40, 40, 40, 40.
  const int64_t start = positions[0];
  if (isNotText(style)) {
    for (int64_t i = 1; i <= length; ++i) positions[i] = start;
  } else {
    tmb_MeasurePiece(document, *walker.curFont, text, length, addedSpacing, positions);
    for (int64_t i = 0; i <= length; ++i) positions[i] += start;
  }
  if (!types) return;
  // Bytes of embedded or grouped text may equal a control code without meaning one, so they keep
  // type 0.
  const bool plain = !isNotText(style) && style.charUnitStep == 0;
  for (int64_t i = 0; i < length; ++i) {
    const auto ch = static_cast<uint8_t>(text[i]);
    uint16_t type = 0;
    if (plain) {
      // The characters with a role come before the general test below 32, which would otherwise
      // turn a tab into kTypeControl.
      if (ch == ' ')
        type = kTypeSpace;
      else if (ch == g.paraBreakChar)
        type = kTypeParagraph;
      else if (ch == g.lineBreakChar)
        type = kTypeLineBreak;
      else if (ch == g.tabChar)
        type = kTypeTab;
      else if (ch == g.cellTabChar)
        type = kTypeCellTab;
      else if (ch == g.formFeedChar)
        type = kTypeFormFeed;
      else if (ch == g.unitSeparatorChar)
        type = kTypeUnitSeparator;
      else if (ch < 32)
        type = kTypeControl;
    }
    types[i] = type;
  }
}

void ste_DefaultDraw(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t length, int64_t baseline,
                     int64_t left) {
  const SteStyleRecord& style = *walker.curStyle;
  // Returning here skips the decorations as well as the text.
  if (isNotText(style) || style.attributes[kAttrNotDrawn] != 0) return;
  baseline = std::clamp(baseline, -kSteCoordinateLimit, kSteCoordinateLimit);
  left = std::clamp(left, -kSteCoordinateLimit, kSteCoordinateLimit);
  tmb_DrawPiece(text, length, style.charSpacing, document, walker, baseline, left, 0);
  if (tmb_WantsDecorations(document) && document.hooks.DrawDecorationsHook) {
    document.hooks.DrawDecorationsHook(document, walker, text, 0, length);
  }
}

// Tries the paragraph's own stops first, then the stop at its indent, then the regular interval.
// Tables return the current position unchanged. The result is a position, and tabIndex is nonzero
// only when one of the paragraph's own stops was used.
int64_t ste_DefaultTabPosition(SteDocument& document, SteStyleWalker& walker, int64_t current, int64_t lineLeft,
                               int64_t lineRight, const char* following, int64_t count, const int64_t* positions,
                               int64_t& tabIndex) {
  tabIndex = 0;
  const SteParagraphRecord& paragraph = *walker.curParagraph;
  if (paragraph.isTable()) return current;
  if (document.attributes & kDocTabByInterval) return current + paragraph.tabInterval;
  SteRect page;
  if (document.pageInfo.flags() & kPageUsesRect) page = document.pageInfo.rect(kPageMarginsAt);
  if (document.hooks.PageRectHook) document.hooks.PageRectHook(document, 0, page);
  int64_t origin = document.tabOrigin;
  // An origin of -1 means the left edge of the page shape, any other negative value the line's
  // left edge; zero or more is used as given.
  if (origin == -1) {
    origin = document.pageShape.bounds().left;
  } else if (origin < 0) {
    origin = lineLeft;
  }
  origin += page.left;
  // A negative first indent counts as 0, so with a left indent of 36 and a first indent of -18 the
  // hanging line tabs to 36 from the origin.
  const int64_t firstStop = origin + paragraph.leftIndent + std::max<int64_t>(paragraph.firstIndent, 0);
  int best = -1;
  for (int i = 0; i < paragraph.tabCount && i < kMaxTabs; ++i) {
    const int64_t p = origin + paragraph.tabs[i].tabPosition;
    // The nearest stop wins, whatever the order in the table. It must lie more than one unit
    // ahead, so that a tab standing on a stop moves on to the next.
    if (current + 1 < p && p < lineRight && (best < 0 || p < origin + paragraph.tabs[best].tabPosition)) best = i;
  }
  if (best >= 0) {
    const SteTabRecord& tab = paragraph.tabs[best];
    const int64_t p = origin + tab.tabPosition;
    // The indent acts as a stop of its own when it comes before the chosen one; tabIndex stays 0.
    if (firstStop > current && firstStop < p) return firstStop;
    tabIndex = best | kTabIndexFlag;
    if (tab.tabKind == kTabLeft || tab.tabKind == 0) return p;
    const SteGlobals& g = *document.globals;
    // The text to align runs up to the next control character, or for a decimal tab up to the
    // decimal character if that comes first.
    int64_t stop = count;
    for (int64_t k = 0; k < count; ++k) {
      const auto ch = static_cast<uint8_t>(following[k]);
      if (ch < 32 || (tab.tabKind == kTabDecimal && matches(g.charStrings[kDecimalString], ch))) {
        stop = k;
        break;
      }
    }
    if (stop == 0) return p;
    const int64_t width = positions ? positions[stop] - positions[0] : 0;
    // With the stop at 200 and text 60 wide, a centre tab starts it at 170 and the others at 140.
    // Text too wide to fit starts at the current position instead of moving back.
    return std::max(current, p - (tab.tabKind == kTabCentre ? width / 2 : width));
  }
  if (firstStop > current) return firstStop;
  // An interval of 0 becomes 1 to avoid dividing by zero. With origin 10, interval 28 and current
  // 40, the result is 10 + (30 / 28 + 1) * 28 = 66.
  const int64_t interval = paragraph.tabInterval == 0 ? 1 : paragraph.tabInterval;
  const int64_t relative = current - origin;
  return origin + (relative / interval + 1) * interval;
}

uint64_t ste_DecorationFlags(const SteDocument&, const SteStyleRecord& style) {
  const auto& a = style.attributes;
  uint64_t flags = 0;
  if (a[kAttrDoubleUnderline]) flags |= 0x1;
  if (a[kAttrDottedUnderline]) flags |= 0x2;
  if (a[kAttrWordUnderline] && !style.isEmbedded() && !(style.classFlags & kWordUnderlineExcluded)) flags |= 0x4;
  if (a[kAttrUnderlineVariant]) flags |= 0x10;
  if (a[kAttrUnderline]) flags |= 0x8;
  // Reached with a word underline that was refused above, as on an embedded object: it falls back
  // to the plain underline.
  if (flags == 0 && (a[kAttrUnderline] || a[kAttrWordUnderline])) flags = 0x8;
  return flags;
}

char ste_ByteAt(SteDocument& document, int64_t offset) {
  if (offset < 0 || offset >= document.textLength) return 0;
  size_t index = 0;
  const SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  // The block is found by document offset, while its text is indexed from its own start.
  const int64_t at = offset - block.start();
  return at >= 0 && at < static_cast<int64_t>(block.text.size()) ? block.text[static_cast<size_t>(at)] : 0;
}

}  // namespace ruvi
