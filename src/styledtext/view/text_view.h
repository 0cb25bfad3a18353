// What the engine asks of the view that lays its text out and draws it. The engine keeps text, formatting and
// blocks; the view owns lines, glyph rectangles and hit testing. Positions here are character indices, as the
// view counts them; the layout bridge converts the engine's byte offsets. A document without a view answers
// every question with the bridge's defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteFontRecord;
struct SteStyleRecord;

// Indices that mean "the end" and pass every conversion unchanged.
inline constexpr int64_t kSteEndIndex = 0x7FFFFFF;
inline constexpr int64_t kSteEndIndexShort = 0x3FFFFFF;
inline constexpr int64_t kSteTextEnd = 0x3FFFFF;

// Kinds of a paragraph notice.
enum SteParagraphNotice : int {
  kParagraphsAll = 0,  // with block index -1: lay every paragraph out again
  kParagraphInserted = 1,
  kParagraphRemoved = 2,
  kParagraphChanged = 3,
};

// Marks the engine places for invisible characters: blanks, control characters, and the end of a paragraph
// whose format reserves room for one.
enum class SteMark : int { Blank = 0, Control = 1, ParagraphEnd = 2 };

class SteTextView {
 public:
  virtual ~SteTextView() = default;

  // The character under a point relative to the page origin; the scroll is added first unless it is included.
  virtual int64_t hitTest(StePoint point, bool includesScroll) = 0;
  // The character's rectangle in document coordinates; without `noScroll` the scroll position is subtracted.
  virtual int64_t charRect(int64_t index, bool noScroll, int64_t value, SteRect& rect) = 0;
  virtual int64_t lineOf(int64_t index, bool noScroll) = 0;
  virtual void lineRect(int64_t line, bool noScroll, SteRect& rect) = 0;
  // The room the line is laid out in, a line high: its paragraph's width between the indents, or its cell's; false
  // when the view knows none.
  virtual bool lineRoom(int64_t /*line*/, bool /*noScroll*/, SteRect& /*rect*/) { return false; }
  virtual void lineBounds(int64_t line, int64_t& first, int64_t& end) = 0;
  // The character (cluster) around an index.
  virtual void charBounds(int64_t index, int64_t& start, int64_t& end) = 0;
  // The line reached from `line` going down (+1) or up (-1) at a horizontal position.
  virtual int64_t lineFrom(int64_t line, int64_t h, bool noScroll, int direction) = 0;
  virtual int64_t lineCount() = 0;
  virtual bool linksVisible() = 0;
  // Kind 1: the next redraws are full; 2: keep the current state; 0: reset it.
  virtual void requestRedraw(int kind, bool refreshImage) = 0;

  // Set while the view lays out lines and follows the text blocks one to one.
  virtual bool wantsParagraphNotices() const = 0;
  virtual void paragraphChanged(int64_t blockIndex, SteParagraphNotice kind) = 0;
  virtual void textRemoved(int64_t offset) = 0;
  virtual void stylesChanged() = 0;
  virtual bool wantsDecorations() = 0;
  // May put a substitute name into the record; answers whether the platform has the font.
  virtual bool fontAvailable(SteFontRecord& font, bool byAlternate) = 0;
  // Where the table row that holds the character is laid out, in points from the text's left edge: the left edge of
  // its first cell, then the right edge of each cell in turn. False where the view lays out no row there.
  virtual bool rowCellEdges(int64_t /*index*/, std::vector<double>& /*edges*/) { return false; }
  // Whether the character is drawn right to left, as in Hebrew or Arabic.
  virtual bool drawnRightToLeft(int64_t /*index*/) { return false; }
  // How wide the widest line runs from the text's left edge, in points, where lines are not wrapped and may run past
  // the page; none where every line keeps within it.
  virtual std::optional<int64_t> unwrappedWidth() { return std::nullopt; }

  // The engine's own drawing, in document coordinates: border and frame lines (a width, a colour 0x00BBGGRR and a
  // pattern word, 0x1000000 dotted), which also go to the document's line list, and marks. A view that draws
  // neither keeps these, which draw nothing.
  virtual void drawSegment(StePoint, StePoint, int64_t /*width*/, int64_t /*color*/, int64_t /*pattern*/) {}
  virtual void drawMark(SteMark, const SteRect&) {}
  // A list item's mark (a bullet or a number, as UTF-8), in the style of the item's text, aligned to the right of
  // its place before the item's first line.
  virtual void drawListMark(std::string_view /*mark*/, const SteRect& /*place*/, const SteStyleRecord& /*style*/) {}
};

}  // namespace ruvi
