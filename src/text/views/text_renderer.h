// The renderer of one engine paragraph: it turns the paragraph's text, style runs and paragraph formats into the
// line layout's runs, one layout for each part between line breaks, and answers where characters and lines lie.
// A part under a table format is a table row: its cells, split at tabs, lay out side by side in their columns
// and the row is as high as its tallest cell. A table nested in a cell, the engine's nested text at an anchor
// character, is laid out in the cell's width and stands in the room of its anchor, a line of the cell. Lines are
// numbered through each cell of a row in turn, so that a row's lines are those of its cells. Positions are characters
// from the paragraph's first character; coordinates are points from its top left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fonts/line_layout.h"
#include "styledtext/geometry/shape.h"

namespace ruvi {

struct SteDocument;
struct SteParagraphRecord;

class CTextRenderer {
 public:
  // A fraction of a pixel less than a glyph's coverage can show: an edge this far into a pixel does not reach it.
  static constexpr double kBelowNoise = 1.0 / 64;

  struct Options {
    double width = -1;  // negative: no wrapping
    bool links = true;  // hyperlinks show in their link styles' colours
    bool kerning = false;
    double kerningFrom = 0;  // the smallest size in points that is kerned
    // The text object's anti-alias mode and threshold (in points) and its hinting mode.
    int64_t antiAliasMode = 2;
    int64_t antiAliasThreshold = 0;
    int64_t hintingMode = 1;
    // Each part of a paragraph between line breaks takes the paragraph format at its own start; otherwise all
    // take the one at the paragraph's start.
    bool splitFormats = true;
    // Tables are laid out as plain text, their cells one after the other.
    bool plainOnly = false;
  };
  // Lays the paragraph (an engine text block) out from its byte `from`: what comes before it was laid out with the
  // block before, whose paragraph went on into this one as far as the end of the line they meet on. A paragraph that
  // goes on into the next block is laid out in the same way with the text of that block, up to the end of that line;
  // where the line is the paragraph's last, up to its break.
  void Layout(SteDocument& document, size_t blockIndex, const Options& options, int64_t from = 0);
  // Where the layout ends, and how far it read the text, in bytes from the block's start: past its end for a
  // paragraph that went on into the blocks after it.
  int64_t rangeEnd() const { return rangeEnd_; }
  int64_t readEnd() const { return readEnd_; }

  bool laidOut() const { return !parts_.empty(); }
  double height() const { return height_; }
  // Where the box of the last paragraph ends, its bottom line and the room inside it; 0 when it draws none.
  double boxBottom() const;
  double width() const { return width_; }
  int64_t length() const { return length_; }

  int64_t GetLineCount() const { return static_cast<int64_t>(lines_.size()); }
  // Lines count from 1 within the paragraph.
  int64_t LineOfChar(int64_t offset) const;
  SteRect GetLineRect(int64_t line) const;
  // The line's room: as high as the line, across the paragraph's width between its indents, or the cell's.
  SteRect GetLineRoom(int64_t line) const;
  void GetLineRange(int64_t line, int64_t& start, int64_t& end) const;
  int64_t CharOffsetAtPoint(double x, double y) const;
  // The caret's rectangle before a character, a line high; -1: after the last character.
  SteRect GetCharRect(int64_t offset) const;
  // The character's own box.
  SteRect GetCharBox(int64_t offset) const;
  // Whether the character is drawn right to left.
  bool DrawnRightToLeft(int64_t offset) const;
  // Where the characters [from, to) of a line are drawn when some of its text runs right to left: a box for each
  // stretch of them drawn in one direction, left to right. Empty for a line drawn left to right throughout, where
  // they run from the caret before the first to the caret after the last.
  std::vector<SteRect> GetMixedRangeBoxes(int64_t line, int64_t from, int64_t to) const;
  // The characters around `offset` that the caret steps over together (a letter and its marks, a flag, an emoji
  // sequence): [start, end) holds it.
  void GetClusterBounds(int64_t offset, int64_t& start, int64_t& end) const;
  // The line above or below a line (0 or past the last when there is none here). A table row is left from the
  // first or last line of a cell, and a row is entered at the line of the cell under `h` that is next to where
  // the move comes from.
  int64_t MoveLine(int64_t line, double h, int direction) const;
  // The line where a move in `direction` enters the row that holds `line`: the first or last of the cell under
  // `h`. Any other line is its own.
  int64_t LineEntering(int64_t line, double h, int direction) const;

  // The left edge of the first cell of the table row that holds `offset`, then each cell's right edge; false where
  // no row holds it.
  bool RowCellEdges(int64_t offset, std::vector<double>& edges) const;

  // A table nested in a cell, where it stands in the paragraph: its anchor character, the top left of its box and
  // how high and wide it is drawn, and the width its text is laid out in.
  struct NestedPlace {
    int64_t index = 0;
    double left = 0, top = 0;
    double width = 0, height = 0;
    double layoutWidth = 0;
  };
  // The nested table whose box holds the point, and the one anchored at a character.
  std::optional<NestedPlace> NestedAtPoint(double x, double y) const;
  std::optional<NestedPlace> NestedAtChar(int64_t offset) const;

  void Draw(uint8_t* pixels, int width, int height, int stride, double x, double y, double scale) const;
  // The outlines of the paragraph's glyphs at (x, y), in points, y downwards.
  void Outline(double x, double y, std::vector<OutlineStep>& out) const;

 private:
  // A table nested in a cell, laid out in the room of its anchor character: its paragraphs, one under the other.
  struct Nested {
    int64_t index = 0;  // the anchor's character in the cell
    double height = 0;
    double width = 0;        // as drawn: its widest paragraph, within the cell
    double layoutWidth = 0;  // what its paragraphs were laid out in
    std::vector<std::unique_ptr<CTextRenderer>> paragraphs;
    std::vector<double> tops;
  };
  struct Cell {
    int64_t start = 0;  // first character, from the paragraph's start
    int64_t end = 0;
    double left = 0;  // of its column
    double width = 0;
    LineLayout layout;
    double textLeft = 0, textTop = 0;  // where its words begin in its box, clear of its borders
    // A table cell's own fill (premultiplied 0xAARRGGBB, 0 for none) and its borders: one byte a side (left, right,
    // top, bottom) with the line width in bits 0..2, and a pixel a side (left, top, right, bottom).
    uint32_t fill = 0;
    int64_t borders = 0;
    std::array<uint32_t, 4> borderPixels{};
    std::vector<Nested> nested;
  };
  struct Part {
    int64_t start = 0;  // first character, from the paragraph's start
    int64_t end = 0;    // after the last, its line break excluded
    double top = 0;
    double height = 0;
    double spaceAbove = 0;  // the paragraph's own space before it, which a point there lies in
    bool tableRow = false;
    std::vector<Cell> cells;  // one for a plain part
    // What a plain part's layout was made of (its text as it stands in the document, and how much of it is its
    // own), so that laying the paragraph out again after an edit can keep the parts that the edit left as they were.
    std::string text;
    size_t ownBytes = std::string_view::npos;
    std::vector<LineStyleRun> runs;
    LineParagraphStyle style;
    // The letters laid out, where capitals or small letters made them other than the text.
    std::optional<std::string> cased;
    // A plain paragraph's borders and shading: the paragraph's own border word, the sides this part draws of it (a
    // paragraph that the next one shares its box with draws no bottom, the next one no top), a pixel a side (left,
    // top, right, bottom), its fill, and the box they stand on, from the layout's top left; the room below its
    // words that its bottom border takes.
    int64_t ownBorders = 0;
    int64_t borders = 0;
    std::array<uint32_t, 4> borderPixels{};
    uint32_t fill = 0;
    double boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
    double roomBelow = 0;
  };
  struct Line {
    size_t part = 0;
    size_t cell = 0;
    size_t line = 0;  // within the cell
    int64_t start = 0;
    int64_t end = 0;  // a break, or the tab that ends a cell, included
  };

  // Where line `line` (from 1, kept within the lines there are) stands: its part, its cell, its box in the cell's
  // layout, and the top left of the cell's words. There must be lines.
  struct LinePlace {
    const Part& part;
    const Cell& cell;
    const LineBox& box;
    double left, top;
  };
  LinePlace placeOfLine(int64_t line) const;

  // Lays out the nested text anchored at `offset` of the document, `width` wide; none when no nested text is there.
  static std::optional<Nested> layOutNested(SteDocument& document, int64_t offset, double width,
                                            const Options& options);
  // Where a cell's nested tables stand in its box, each given to `visit` with its top left.
  template <class Visit>
  static void forEachNested(const Cell& cell, Visit&& visit);
  // Each nested table of the paragraph with where it stands.
  template <class Visit>
  void forEachNestedPlace(Visit&& visit) const;
  // What is known of the columns of a table while laying a paragraph out: the least widths of their words, and the
  // value of the record of a cell of one column that gives its column a width in some row (0 where none does).
  struct TableColumns {
    std::vector<double> leasts;
    std::vector<int64_t> given;
  };
  // The columns of the tables measured while laying a paragraph out, by where each table starts.
  using TableLeasts = std::vector<std::pair<int64_t, TableColumns>>;
  static double layOutRow(SteDocument& document, const SteParagraphRecord& format, std::string_view partText,
                          int64_t partStart, double width, const Options& options, TableLeasts& measured, Part& part);
  // What a column needs for none of its words to break: of one cell (`cell` its index in the row), its widest
  // word and the least widths of the tables nested in it, with its margins; of a table, the most of its cells'
  // in each column; of the table nested at `offset`, the sum of its columns'.
  static double cellLeast(SteDocument& document, const SteParagraphRecord& format, size_t cell, int64_t cellStart,
                          std::string_view text, const Options& options);
  static std::vector<double> tableLeasts(SteDocument& document, int64_t offset, const Options& options);
  static std::vector<int64_t> givenColumns(SteDocument& document, int64_t offset);
  static double nestedLeast(SteDocument& document, int64_t offset, const Options& options);
  const Part& partOf(int64_t offset) const;
  // Whether a paragraph's box goes on from the block before (`above`) or into the block after (`below`), and the
  // space before or after the paragraph that it then covers.
  struct BoxJoins {
    bool above = false;
    bool below = false;
    double spaceAbove = 0;
    double spaceBelow = 0;
  };
  // Places a plain paragraph's borders and shading around part `part`, laid out in `style`, at `top`, which moves up
  // where it shares the box of the part before; answers the room its top border takes above its words.
  double boxParagraph(const SteParagraphRecord& format, const LineParagraphStyle& style, const BoxJoins& joins,
                      double& top, Part& part);
  static const Cell& cellOf(const Part& part, int64_t offset);

  // Each part on its own, so that laying out again hands the parts that it keeps over as they are.
  std::vector<std::unique_ptr<Part>> parts_;
  std::vector<Line> lines_;
  // The last caret and character box answered, since the caret's place is asked for again and again between edits.
  struct Answer {
    int64_t offset = -2;  // none
    SteRect rect;
  };
  mutable Answer caret_;
  mutable Answer box_;
  double height_ = 0;
  double width_ = 0;
  int64_t length_ = 0;
  int64_t rangeEnd_ = 0;
  int64_t readEnd_ = 0;
};

}  // namespace ruvi
