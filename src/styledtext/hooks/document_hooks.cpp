/*
 * Draws the caret, page frames, borders, rules and marks of a styled-text document, and also
 * normalizes font records and finds paragraph bounds. Positions come from the view's character and
 * line rectangles; border sides and rule frames are split into segments that leave through one
 * helper. Page drawing and the offscreen pass share the offscreen fields of the globals: state 1
 * while a pass is being drawn, -1 after its buffer could not be had, and 0 once page drawing has
 * finished with a successful pass. The view copy that the clip is shifted by must be refreshed
 * before the clip is asked for.
 */
#include "styledtext/hooks/document_hooks.h"

#include <algorithm>

#include "platform/base/clock.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/fonts/colors.h"
#include "styledtext/hooks/piece_drawing.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/html/list_marks.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/redisplay/redisplay.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/selection/selection.h"
#include "styledtext/view/layout_bridge.h"
#include "styledtext/view/text_view.h"

namespace ruvi {

namespace {

constexpr int64_t kMultiByteScript = 0x0FFFFF00;
constexpr size_t kFontNameMax = 63;
constexpr uint16_t kSideWidth = 0x07;
constexpr int64_t kDottedPattern = 0x1000000;
constexpr int64_t kDoubleGap = 3;
constexpr int64_t kInvisibleMarkSize = 12;
constexpr int64_t kEndMarkGap = 5;
// Shades, in percent, of frames.
constexpr int kFrameDarker = 27;
constexpr uint16_t kLightChannel = 0x3FFF;
constexpr int64_t kBlack = 0x000000;
constexpr int64_t kWhite = 0xFFFFFF;
constexpr uint64_t kPageNoClip = 0x20000000;
// The verb of an offscreen pass that a page drawing asked for: when it fails the page is drawn directly.
constexpr int kOffscreenFromPage = 5;

// These numbers index the table in sideByte, so a change of order here needs the same change
// there.
enum Side : int { kTop = 0, kLeft = 1, kRight = 2, kBottom = 3 };

int64_t clampCoordinate(int64_t value) { return std::clamp(value, -kSteCoordinateLimit, kSteCoordinateLimit); }

// Into the target's line list, when it keeps one, and to its view, which draws it in the colour and width given.
void appendSegment(SteDocument* target, StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern) {
  // A null target draws nothing, so the border functions can pass theirs on without a test.
  if (target) ste_DrawSegment(*target, from, to, width, color, pattern);
}

StePoint moved(StePoint p, StePoint by) { return {p.v + by.v, p.h + by.h}; }

// The unit step from `from` toward `to`, along a side (which is horizontal or vertical).
StePoint along(StePoint from, StePoint to) {
  const auto sign = [](int64_t x) { return x > 0 ? int64_t{1} : x < 0 ? int64_t{-1} : int64_t{0}; };
  return {sign(to.v - from.v), sign(to.h - from.h)};
}
StePoint times(StePoint p, int64_t k) { return {p.v * k, p.h * k}; }

// Picks the byte of one side out of the packed flags: 0x04030201 holds 1 for left, 2 for right, 3
// for top and 4 for bottom.
uint8_t sideByte(uint32_t flags, int side) {
  // Byte 0 left, 1 right, 2 top, 3 bottom.
  static constexpr int kByteOf[] = {2, 0, 1, 3};
  return static_cast<uint8_t>(flags >> (8 * kByteOf[side]));
}

int64_t sideWidth(uint8_t side) { return side & kSideWidth; }
// The room a side takes when a rectangle is grown or shrunk for it: a width of 2 takes 2, doubled
// it takes 5.
int64_t sideGrowth(uint8_t side) { return sideWidth(side) + ((side & kSideDouble) ? kDoubleGap : 0); }

// The room a list item's mark takes before the item's first line, and the gap between the mark and the text.
constexpr int64_t kListMarkRoom = 36;
constexpr int64_t kListMarkGap = 6;

// Returns the byte as 0 to 255, so that -1 can stand for "no byte here": an offset outside the
// text, or a place for which the found block holds no text.
int byteAt(SteDocument& document, int64_t offset) {
  if (offset < 0 || offset >= document.textLength) return -1;
  size_t index = 0;
  const SteTextBlock& block = ste_FindBlock(document, offset, &index, true);
  const int64_t at = offset - block.start();
  return at >= 0 && at < static_cast<int64_t>(block.text.size()) ? static_cast<uint8_t>(block.text[at]) : -1;
}

// A break character in hidden text, or in a style of the class tested here, does not end a
// paragraph.
bool countsAsBreak(SteDocument& document, int64_t offset) {
  const SteStyleRecord& style = ste_StyleAtOffset(document, offset);
  return !(style.classFlags & kClassNotText2) && style.attributes[kAttrHidden] == 0;
}

}  // namespace

// Works in two steps: the verb first settles the drawn bit and the blink time, then the caret's
// place is looked up and the view asked to redraw. A point that belongs to another sub-reference
// than the current one is ignored.
void ste_DrawCaret(SteDocument& document, SteSelectionPoint* point, int verb) {
  if (document.attributes & kDocReadOnly) return;
  if (point && point->subRef != document.currentSubRef) return;
  const bool shown = (document.attributes & kDocCaretDrawn) != 0;
  bool draw = true;
  switch (verb) {
    // Toggling leaves the blink time alone; only showing and redrawing start a new phase.
    case kCaretToggle: document.attributes ^= kDocCaretDrawn; break;
    case kCaretShow:
      // A caret already shown keeps its phase. kCaretRedraw has no such test and restarts the
      // phase each time.
      if (shown) return;
      // A caret put in place stays a whole phase before it first hides, so it is seen while keys move it.
      document.attributes |= kDocCaretDrawn;
      document.caretBlinkAt = time_Milliseconds();
      break;
    case kCaretRedraw:
      // After a change the caret is shown where the change left it, for a whole phase, so it is seen while typing.
      document.attributes |= kDocCaretDrawn;
      document.caretBlinkAt = time_Milliseconds();
      break;
    case kCaretHide:
    case kCaretHideQuiet:
      if (!shown) return;
      document.attributes &= ~static_cast<uint64_t>(kDocCaretDrawn);
      break;
    case kCaretDrawIfShown:
      if (!shown) return;
      break;
    case kCaretDraw: draw = false; break;
    case kCaretMeasure: break;
    default: return;
  }
  if (!draw) return;
  const int64_t offset =
      point ? point->offset : (document.selectionPoints.empty() ? 0 : document.selectionPoints[0].offset);
  SteRect rect;
  ste_ViewCharRect(document, offset, rect, false, 0);
  if (verb == kCaretMeasure) {
    // An edge at zero is stored as 1, so a measured extent never holds a zero.
    document.caretExtent[0] = rect.top == 0 ? 1 : rect.top;
    document.caretExtent[1] = rect.bottom == 0 ? 1 : rect.bottom;
  }
  ste_ViewRedraw(document, 2, false);
}

void ste_IdleRedraw(SteDocument& document, int verb) {
  if (verb != 1) return;
  if ((document.attributes & kDocInactive) && !(document.stateFlags & kDocInactive1)) return;
  // The style table is searched, not the text, so one blinking style in the table is enough for a
  // redraw at each idle call. An inactive document gets this far only with kDocInactive1 set.
  const bool blinks = std::any_of(document.styleTable.begin(), document.styleTable.end(),
                                  [](const SteStyleRecord& style) { return style.attributes[kAttrBlink] != 0; });
  if (blinks) ste_ViewRedraw(document, 1, false);
}

// Settles which font stands for a record. It tries the font itself, then its alternate, then its
// family number and last the default font of the globals, and notes the outcome in the flags. A
// record without a name is left alone unless it is marked as unnormalized.
void ste_NormalizeFontRecord(SteDocument& document, SteFontRecord& font) {
  if (ste_FontNameText(font.name).empty() && !(font.flags & kFontNameUnnormalized)) return;
  font.flags &= ~kFontAlternateInUse;
  if (font.encoding == 0) font.encoding = 1;
  // Names are normalized before the length is cut and before any lookup, as both work on the
  // normalized name.
  ste_NormalizeFontNames(font);
  const std::string_view name = ste_FontNameText(font.name);
  if (name.size() > kFontNameMax) ste_SetFontNameText(font.name, name.substr(0, kFontNameMax));
  // A record already marked as existing skips the lookup, but its alternate, default-family and
  // family-taken flags have still been cleared.
  const bool known = (font.flags & kFontExists) != 0;
  font.flags &= ~(kFontDefaultFamily | kFontFamilyTaken);
  const bool multiByte = (font.encoding & kMultiByteScript) != 0;
  if (!known) {
    if (tmb_FontAvailable(document, font, false)) {
      font.flags |= kFontExists;
    } else if (tmb_FontAvailable(document, font, true)) {
      font.flags |= kFontAlternateInUse;
    } else {
      // Only a font that is not multi-byte can use its own family number as substitute. A
      // multi-byte font needs the default whenever it has no substitute yet, even if it has a
      // family number.
      if (!multiByte && font.familyNumber != 0) {
        font.substituteFamilyNumber = font.familyNumber;
        font.flags |= kFontFamilyTaken;
      }
      const bool needsDefault =
          multiByte ? font.substituteFamilyNumber == 0 : font.familyNumber == 0 && font.substituteFamilyNumber == 0;
      if (needsDefault) {
        // With a character set given, only the encoding falls back to 1 and no substitute is
        // copied; kFontDefaultFamily is set in both cases.
        if (font.charSet != 0) {
          font.encoding = 1;
        } else {
          const SteFontRecord& fallback = document.globals->defaultFont;
          font.substituteFamilyNumber = fallback.substituteFamilyNumber;
          font.defaultFace = fallback.defaultFace;
          if (multiByte) font.platformWord1 = -1;
        }
        font.flags |= kFontDefaultFamily;
      }
    }
  }
  // Reached on every path past the first test, also when the font was known before.
  tmb_FontNormalized(document, font);
}

// Returns 1 when the position starts a paragraph, else 0, and widens `range` to the paragraph
// around its start; the end passed in is not read. With breaks at 2 and 5 in a text of 6, a start
// of 4 gives 3..6 and returns 0, a start of 3 gives the same range and returns 1.
int ste_ParagraphBounds(SteDocument& document, SteRange* range) {
  const SteGlobals& globals = *document.globals;
  const char breakChar = static_cast<char>(globals.paraBreakChar);
  const int64_t length = document.textLength;
  // Without a range only the question is answered, for the first selection point; the start of the
  // text counts as a paragraph start.
  if (!range) {
    const int64_t caret = document.selectionPoints.empty() ? 0 : document.selectionPoints[0].offset;
    if (caret <= 0) return 1;
    return ste_ByteAt(document, caret - 1) == breakChar && countsAsBreak(document, caret - 1) ? 1 : 0;
  }
  const int64_t from = std::clamp<int64_t>(range->start, 0, length);
  size_t index = 0;
  ste_FindBlock(document, from, &index, true);
  // Backward to just after the previous counting break.
  int64_t start = 0;
  bool found = false;
  // Testing before decrementing lets the unsigned index run down to block 0 and stop there.
  for (size_t b = index + 1; b-- > 0 && !found;) {
    SteTextBlock& block = document.textBlocks[b];
    // A block's text may not be in memory; the hook has to bring it in before its size and bytes
    // are read.
    if (document.hooks.LoadBlockHook && !block.resident()) document.hooks.LoadBlockHook(document, block);
    const int64_t first = block.start();
    // In the block of the position the scan begins just before it, in earlier blocks at their end.
    // A break directly before the position thus makes it a paragraph start.
    const int64_t top = std::min<int64_t>(from, first + static_cast<int64_t>(block.text.size()));
    for (int64_t p = top - 1; p >= first; --p) {
      if (block.text[static_cast<size_t>(p - first)] == breakChar && countsAsBreak(document, p)) {
        start = p + 1;
        found = true;
        break;
      }
    }
  }
  // Without a later break the paragraph runs to the end of the text.
  int64_t end = length;
  found = false;
  for (size_t b = index; b < document.textBlocks.size() && !found; ++b) {
    SteTextBlock& block = document.textBlocks[b];
    if (document.hooks.LoadBlockHook && !block.resident()) document.hooks.LoadBlockHook(document, block);
    const int64_t first = block.start();
    // The scan includes the position itself, so a break standing there closes its own paragraph,
    // and the end lies just after the break.
    for (int64_t p = std::max(from, first); p < first + static_cast<int64_t>(block.text.size()); ++p) {
      if (block.text[static_cast<size_t>(p - first)] == breakChar && countsAsBreak(document, p)) {
        end = p + 1;
        found = true;
        break;
      }
    }
  }
  range->start = start;
  range->end = end;
  return start == from ? 1 : 0;
}

void ste_DrawPage(SteDocument& document, const SteRect& rect, int verb) {
  if (verb != 2 || rect.width() <= 0 || rect.height() <= 0) return;
  SteGlobals& globals = *document.globals;
  // State 1 means that a pass is already being drawn. Testing it keeps a page drawn from within
  // the pass from starting another one.
  if ((document.attributes & kDocClearedAfterRedraw) && globals.offscreenState != 1) {
    // What of the page shows goes through an offscreen pass: the visible area in page coordinates.
    SteRect visible = document.visibleShape.bounds();
    // Scroll position less view origin turns view into page coordinates: with a scroll of 500 and
    // an origin of 20, the view's row 20 is page row 500.
    ste_OffsetRect(visible, document.scroll.position.h - document.view.originH,
                   document.scroll.position.v - document.view.originV);
    SteRect part;
    if (ste_SectRect(&rect, &visible, &part)) {
      SteRect bounds;
      StePoint origin;
      // A failed pass leaves the state at -1, which does not stop the next page drawing from
      // trying again.
      if (ste_OffscreenPass(document, part, bounds, origin, kOffscreenFromPage)) globals.offscreenState = 0;
    }
    return;
  }
  // The clip that the rectangle becomes is the platform's; the view draws the page itself.
  (void)ste_VisibleClip(document, false, nullptr);
}

void ste_DrawPageFrames(SteDocument& document, int verb) {
  if (verb != -1 || (document.attributes & kDocNoFrames)) return;
  const int64_t frameColor = document.pageInfo.word(kPageFrameColorAt);
  const auto borders = static_cast<uint32_t>(document.pageInfo.word(kPageBorderFlagsAt));
  if (frameColor == 0 && borders == 0) return;
  // The visible part, in document coordinates: repeating pages are framed for each repetition that shows.
  SteRect visible = document.visibleShape.bounds();
  ste_OffsetRect(visible, document.scroll.position.h - document.view.originH,
                 document.scroll.position.v - document.view.originV);
  const bool repeats = (document.pageInfo.flags() & kPageRepeats) != 0;
  // Page rectangles are numbered through all repetitions, so repetition n begins at n times this
  // count: 0, 3, 6 for a page area of three. At least 1 keeps the index advancing.
  const size_t count = std::max<size_t>(document.pageShape.count(), 1);
  StePoint last{-1, -1};
  // No more repetitions can show than the drawing has points, however small a page a file gives.
  for (size_t repeat = 0; repeat <= static_cast<size_t>(kSteCoordinateLimit); ++repeat) {
    StePoint by;
    ste_RepeatIndex(document, repeat * count, &by);
    SteRect area = document.pageShape.bounds();
    ste_OffsetRect(area, by.h, by.v);
    // The walk ends when a repetition no longer moves or begins past the visible bottom or right.
    // The first is exempt, as there is nothing yet to compare it with.
    if (repeat > 0 && (by == last || area.top >= visible.bottom || area.left >= visible.right)) break;
    last = by;
    // Repetitions that end before the visible part are skipped without ending the walk. A page
    // that does not repeat is framed without this test.
    const bool shows = !repeats || ste_SectRect(&area, &visible, nullptr);
    // Each rectangle of the page area gets its frame and its borders.
    for (size_t i = 1; shows && i < document.pageShape.rects.size(); ++i) {
      SteRect page = document.pageShape.rects[i];
      ste_OffsetRect(page, by.h, by.v);
      if (frameColor != 0) ste_FrameShape(document, page, frameColor, 0, 1);
      if (borders != 0) ste_DrawBorder(document.globals->drawTarget, borders, 0, document.backColor, page, true, false);
    }
    if (!repeats) break;
  }
}

// Draws what belongs to one piece of text besides its characters: a rule, marks for invisible
// characters, and paragraph-end and list marks. `offset` counts from the walker's position and
// also indexes `text`. The result is the decoration flags of the style.
uint64_t ste_DrawDecorations(SteDocument& document, SteStyleWalker& walker, const char* text, int64_t offset,
                             int64_t length) {
  const SteStyleRecord& style = *walker.curStyle;
  const int64_t start = walker.walkOffset + offset;
  SteTextView* view = document.textView;
  // The attribute is both switch and thickness: positive draws a frame that high, negative a
  // single line that wide.
  if (const int64_t rule = style.attributes[kAttrNotDrawn]; rule != 0 && length > 0) {
    SteRect first, last;
    ste_ViewCharRect(document, start, first, true, 0);
    ste_ViewCharRect(document, start + length - 1, last, true, 0);
    SteRect extent = ste_UnionRect(first, last);
    // A rule runs across the room of its line, as a page draws one, thin and in the middle of the line: a frame as
    // high as the rule's thickness, or a single line that wide. Around its character alone it was a narrow box.
    if (SteRect room; ste_ViewLineRoom(document, ste_ViewLineOf(document, start, true), true, room)) {
      // For a line from 100 to 120 the middle is 110. A rule of 4 becomes a frame from 108 to 112,
      // one of -4 a line at 108 with a width of 4.
      const int64_t middle = (extent.top + extent.bottom) / 2;
      extent.left = room.left;
      extent.right = std::max(room.right - 1, room.left);
      extent.top = rule < 0 ? middle + rule / 2 : middle - (rule + 1) / 2;
      extent.bottom = rule < 0 ? extent.top : extent.top + rule;
    }
    ste_DrawFrame(document, extent.topLeft(), extent.botRight(), rule);
  }
  const SteGlobals& globals = *document.globals;
  const bool showInvisibles = (document.attributes & kDocShowInvisibles) && !(document.attributes & kDocNoFrames);
  // No marks are drawn while the globals have no string for the invisible dot.
  if (showInvisibles && view && globals.charStrings[kInvisibleDotString].length != 0) {
    // Blanks and control characters get a mark over their place.
    for (int64_t i = 0; i < length; ++i) {
      const uint64_t cls = ste_GetCharClass(document, start + i, kClassBlank | kClassControl);
      if (!(cls & (kClassBlank | kClassControl))) continue;
      SteRect place;
      ste_ViewCharRect(document, start + i, place, true, 0);
      place.bottom = std::min(place.bottom, place.top + kInvisibleMarkSize);
      // A character that is both control and blank gets the control mark.
      view->drawMark(cls & kClassControl ? SteMark::Control : SteMark::Blank, place);
    }
    (void)text;
  }
  if (showInvisibles && style.hooks && style.hooks->effectiveStyle && walker.curFont) {
    SteStyleRecord effective = style;
    style.hooks->effectiveStyle(document, style, *walker.curFont, &effective, 0, 0);
  }
  // A piece that begins with a sub-reference anchor gets neither list mark nor end mark.
  const bool anchor = length > 0 && text[offset] == kSubRefAnchor;
  if (view && length > 0 && !anchor && style.attributes[kAttrNotDrawn] == 0 && walker.curParagraph &&
      (walker.curParagraph->formatFlags & kParagraphMarkWidth)) {
    // A list item also shows its mark before its first line, in the room its indent leaves, once: with the
    // line's first piece.
    const int64_t line = ste_ViewLineOf(document, start, true);
    int64_t first = 0, end = 0;
    ste_ViewLineBounds(document, line, first, end);
    const bool opensParagraph = first == 0 || byteAt(document, first - 1) == globals.paraBreakChar;
    // The end mark of a paragraph stands after its last line.
    const bool last = end >= document.textLength || byteAt(document, end - 1) == globals.paraBreakChar;
    if (last) {
      SteRect lineRect;
      ste_ViewLineRect(document, line, true, lineRect);
      // The end mark stands a small gap to the right of the line's text and is as high as the
      // line.
      const int64_t h = lineRect.right + kEndMarkGap;
      view->drawMark(SteMark::ParagraphEnd, {lineRect.top, h, lineRect.bottom, h + globals.markWidth});
    }
    if (opensParagraph && start == first) {
      SteRect lineRect, at;
      ste_ViewLineRect(document, line, true, lineRect);
      ste_ViewCharRect(document, first, at, true, 0);
      const std::string mark = ste_ListMark(document, first);
      if (!mark.empty()) {
        // The box ends short of the text by the gap: for text at 100 it runs from 64 to 94.
        view->drawListMark(mark, {lineRect.top, at.left - kListMarkRoom, lineRect.bottom, at.left - kListMarkGap},
                           style);
      }
    }
  }
  return ste_DecorationFlags(document, style);
}

// Moves the edges by the room their sides take, then draws each side whose byte is not zero.
// `outside` pushes all four edges out, so a double left side of width 1 moves left by 4; `inside`
// pulls in only right and bottom.
void ste_DrawBorder(SteDocument* target, uint32_t flags, int64_t pattern, const SteColor& color, SteRect rect,
                    bool outside, bool inside) {
  const uint8_t top = sideByte(flags, kTop);
  const uint8_t left = sideByte(flags, kLeft);
  const uint8_t right = sideByte(flags, kRight);
  const uint8_t bottom = sideByte(flags, kBottom);
  if (inside) {
    rect.right -= sideGrowth(right);
    rect.bottom -= sideGrowth(bottom);
  }
  if (outside) {
    rect.left -= sideGrowth(left);
    rect.top -= sideGrowth(top);
    rect.right += sideGrowth(right);
    rect.bottom += sideGrowth(bottom);
  }
  // The corners are taken after the edges have moved, so neighbouring sides meet at the same
  // points.
  const StePoint topLeft{rect.top, rect.left};
  const StePoint topRight{rect.top, rect.right};
  const StePoint bottomLeft{rect.bottom, rect.left};
  const StePoint bottomRight{rect.bottom, rect.right};
  if (top) ste_DrawBorderSide(target, topLeft, topRight, flags, top, pattern, color, kTop);
  if (bottom) ste_DrawBorderSide(target, bottomLeft, bottomRight, flags, bottom, pattern, color, kBottom);
  if (left) ste_DrawBorderSide(target, topLeft, bottomLeft, flags, left, pattern, color, kLeft);
  if (right) ste_DrawBorderSide(target, topRight, bottomRight, flags, right, pattern, color, kRight);
}

void ste_DrawBorderSide(SteDocument* target, StePoint from, StePoint to, uint32_t flags, uint8_t side, int64_t pattern,
                        const SteColor& color, int which) {
  const int64_t w = sideWidth(side);
  // One more than the width, so the second line of a double side starts one unit clear of the
  // first.
  const int64_t d = w + 1;
  // Inward: down from the top, up from the bottom, right from the left, left from the right.
  const StePoint inward = which == kTop      ? StePoint{d, 0}
                          : which == kBottom ? StePoint{-d, 0}
                          : which == kLeft   ? StePoint{0, d}
                                             : StePoint{0, -d};
  const StePoint step = along(from, to);
  // A bevel replaces the ordinary line: both its lines are 1 wide, the side's width only sets
  // their distance, and the dotted, shadow and double bits are not looked at.
  if (side & kSideBevel) {
    // Lit from the top left: the outer line of the top and left sides is the light one, of the others the dark one.
    const int64_t light = ste_ShadeColor(color, kBevelLighter);
    const int64_t dark = ste_ShadeColor(color, -kBevelDarker);
    const bool lit = which == kTop || which == kLeft;
    const StePoint a = moved(from, step), b = moved(to, times(step, -1));
    appendSegment(target, a, b, 1, lit ? light : dark, pattern);
    appendSegment(target, moved(a, inward), moved(b, inward), 1, lit ? dark : light, pattern);
    return;
  }
  const int64_t packed = ste_PackColor(color);
  if (side & kSideDotted) pattern |= kDottedPattern;
  appendSegment(target, from, to, w, packed, pattern);
  // Only right and bottom sides cast a shadow: a second line of the same width and colour, moved
  // outward by that width.
  if ((side & kSideShadow) && (which == kRight || which == kBottom)) {
    const StePoint shadow = which == kRight ? StePoint{0, w} : StePoint{w, 0};
    appendSegment(target, moved(from, shadow), moved(to, shadow), w, packed, pattern);
  }
  if (side & kSideDouble) {
    // The inner line stops short of the sides it meets, so that the two lines of each side stay apart.
    const bool horizontal = which == kTop || which == kBottom;
    const bool atFrom = sideByte(flags, horizontal ? kLeft : kTop) != 0;
    const bool atTo = sideByte(flags, horizontal ? kRight : kBottom) != 0;
    // For a top side of width 2 from column 0 to 100, with left and right sides present, the inner
    // line lies 3 lower and runs from 3 to 97. At an end where no side meets it, it keeps the full
    // length.
    const StePoint a = moved(moved(from, inward), times(step, atFrom ? d : 0));
    const StePoint b = moved(moved(to, inward), times(step, atTo ? -d : 0));
    appendSegment(target, a, b, w, packed, pattern);
  }
}

void ste_DrawFrame(SteDocument& document, StePoint from, StePoint to, int64_t thickness) {
  SteDocument* target = &document;
  const SteColor& back = document.backColor;
  if (thickness < 0) {
    // One channel above the threshold is enough to count the background as light and draw in
    // black; only a background dark in all three gets white.
    const bool light = back.red > kLightChannel || back.green > kLightChannel || back.blue > kLightChannel;
    appendSegment(target, from, to, -thickness, light ? kBlack : kWhite, 0);
    return;
  }
  // Four lines around the rectangle, in shades of the background.
  const int64_t e = (thickness + 2) / 2;
  // The line width is half the thickness plus one, rounded down: 1 gives 1 and 4 gives 3. The four
  // lines run round from the first corner and back to it.
  appendSegment(target, from, {from.v, to.h}, e, ste_ShadeColor(back, -kFrameDarker), 0);
  appendSegment(target, {from.v, to.h}, to, e, ste_ShadeColor(back, kBevelLighter), 0);
  appendSegment(target, to, {to.v, from.h}, e, ste_ShadeColor(back, -kFrameDarker), 0);
  appendSegment(target, {to.v, from.h}, from, e, ste_ShadeColor(back, -kBevelDarker), 0);
}

// ste_VisibleClip shifts by this copy and not by the live view, so a changed origin reaches the
// clip only after this call.
void ste_RefreshDrawView(SteDocument& document) { document.drawView = document.view; }

// The bounds of `shape`, or of the visible shape when it is null, limited to what the drawing
// layer takes. A document without frames, or a page flagged for no clip, gets a zero rectangle.
SteRect ste_VisibleClip(SteDocument& document, bool, const SteShape* shape) {
  if ((document.attributes & kDocNoFrames) || (document.pageInfo.flags() & kPageNoClip)) return {};
  SteRect bounds = (shape ? *shape : document.visibleShape).bounds();
  if (document.attributes & kDocOffsetByView) {
    bounds.top += document.drawView.originV;
    bounds.bottom += document.drawView.originV;
    bounds.left += document.drawView.originH;
    bounds.right += document.drawView.originH;
  }
  return {clampCoordinate(bounds.top), clampCoordinate(bounds.left), clampCoordinate(bounds.bottom),
          clampCoordinate(bounds.right)};
}

// Prepares the offscreen buffer for `rect` and has the hook draw into it. `bounds` and `origin`
// are written only on success. On failure with the page verb, the page hook is called at once to
// draw directly.
bool ste_OffscreenPass(SteDocument& document, const SteRect& rect, SteRect& bounds, StePoint& origin, int verb) {
  SteGlobals& globals = *document.globals;
  globals.offscreenBounds = rect;
  // The negated corner brings the top left of `rect` to zero: a top of 300 gives -300.
  globals.offscreenOrigin = {-rect.top, -rect.left};
  constexpr int64_t kUnit = 8;
  const int64_t width = std::max<int64_t>(rect.width(), 0);
  // Rows are rounded up to 16 bytes and get 16 more: a width of 20 gives 32 + 16 = 48, a width of
  // 0 still 16.
  const int64_t rowBytes = ((width + 2 * kUnit - 1) / (2 * kUnit)) * 2 * kUnit + 2 * kUnit;
  const int64_t height = std::max<int64_t>(rect.height(), 0);
  // The buffer is allocated inside an error frame so that a failure comes back as a code and can
  // be answered below.
  const int16_t code = ste_WithFrame(*globals.memGlobals, [&] {
    globals.offscreenBuffer.assign(static_cast<size_t>(rowBytes * height), 0);
    // Asks for the room left over from an earlier, larger pass to be given back.
    globals.offscreenBuffer.shrink_to_fit();
  });
  if (code != kSteOk) {
    globals.offscreenOrigin = {};
    globals.offscreenState = -1;
    if (verb == 5 && document.hooks.PageDrawHook) document.hooks.PageDrawHook(document, rect, 2);
    return false;
  }
  globals.offscreenRect = rect;
  if (globals.offscreenOriginFlag) globals.offscreenRect.right = rect.left + width;
  // Must be set before the hook runs, because page drawing called from the hook reads it to know
  // that it is inside a pass.
  globals.offscreenState = 1;
  bounds = globals.offscreenRect;
  origin = globals.offscreenOrigin;
  if (document.hooks.OffscreenDrawHook) document.hooks.OffscreenDrawHook(document, bounds, origin);
  return true;
}

SteDocument& ste_ProbeErrorFrame(SteDocument& document) {
  // Opens and closes an error frame around nothing; the document is handed back as it came.
  ste_WithFrame(ste_DocMemGlobals(document), [] {});
  return document;
}

// Rounds a number with 16 fraction bits to a whole one, halves upward: 0x18000 (1.5) gives
// 0x20000, and -1.5 gives -1.
int64_t ste_RoundFixed(int64_t value) { return (value + 0x8000) & ~int64_t{0xFFFF}; }

void ste_DefaultResolution(SteDocument& document, uint32_t& resolution) {
  // Zero stands for "not given"; any other value is kept.
  if (resolution == 0) resolution = static_cast<uint32_t>(document.resolution);
}

}  // namespace ruvi
