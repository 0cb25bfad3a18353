// One paragraph of styled text laid out in lines of a given width: where each character lies, which character lies
// at a point, and drawing into a 32-bit premultiplied bitmap. Positions are characters (Unicode scalar values)
// from the paragraph's start, never bytes or UTF-16 units; lengths are in points.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fonts/platform_font.h"

namespace ruvi {

enum class LineUnderline { None, Single, Double, Dotted };

// Letters drawn in another case than the text holds them, the text's positions staying those of its own letters.
enum class LineCase { AsWritten, Capitals, SmallLetters };

// One step of a glyph outline: a move, a line or a cubic curve to the last of its points, or the close of a contour.
struct OutlineStep {
  enum class Kind : uint8_t { Move, Line, Curve, Close };
  Kind kind = Kind::Move;
  double x[3] = {}, y[3] = {};  // a curve's two control points, then its end; else only the first
};

// The mark a list item's object draws in its room: a disc, a ring or a square.
enum class LineMark { None, Disc, Circle, Square };

// A picture an object shows: 32-bit premultiplied pixels, rows from the top, and the rectangle it is shown in, from
// the left of the object's room and from the baseline (negative above), in points.
struct LinePicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  double left = 0, top = 0, shownWidth = 0, shownHeight = 0;

  bool operator==(const LinePicture&) const = default;
};

// An object that sits in the text in place of its characters: each character takes `width` on the line, stands
// `ascent` above the baseline and `descent` below it, and leaves no glyph. A mark of `markSize` is drawn centred in
// the room of the object, which begins at an opening bracket.
struct LineObjectRoom {
  double width = 0;
  double ascent = 0;
  double descent = 0;
  LineMark mark = LineMark::None;
  double markSize = 0;
  // The line that holds it is never lower than it, whatever line height its paragraph fixes.
  bool keepsItsHeight = false;
  // Drawn over the room of the object, which begins at an opening bracket.
  std::shared_ptr<const LinePicture> picture;

  bool operator==(const LineObjectRoom& other) const {
    const bool samePicture = picture == other.picture || (picture && other.picture && *picture == *other.picture);
    return width == other.width && ascent == other.ascent && descent == other.descent && mark == other.mark &&
           markSize == other.markSize && keepsItsHeight == other.keepsItsHeight && samePicture;
  }
};

struct LineStyleRun {
  size_t start = 0;  // byte of the paragraph's text where the run begins
  std::string family;
  double size = 12;
  FontTraits traits;
  uint32_t color = 0;                  // 0xRRGGBB
  std::optional<uint32_t> background;  // 0xRRGGBB behind the run's letters, as a highlight; none: nothing drawn
  double letterSpacing = 0;
  double rise = 0;  // above the baseline; negative below it
  bool kerning = true;
  bool inked = true;  // false: the run takes its room on the line but leaves no mark
  LineUnderline underline = LineUnderline::None;
  bool strikeout = false;
  bool overline = false;
  bool smallCaps = false;  // small letters drawn as smaller capitals, on the line of the full size
  // Every letter drawn in that case where some font draws it so, also where the case takes other letters or another
  // number of them, as ß drawn SS, ﬁ drawn FI and ı drawn I.
  LineCase letterCase = LineCase::AsWritten;
  std::optional<LineObjectRoom> object;

  bool operator==(const LineStyleRun&) const = default;
};

enum class LineTabKind { Left, Center, Right, Decimal };

struct LineTabStop {
  double position = 0;
  LineTabKind kind = LineTabKind::Left;
  // What a tab to this stop draws over the room it leaves: '.' dots, '\xB7' dots at the height of a hyphen, '-'
  // dashes, '_' a line or '=' a double line; 0 nothing.
  char leader = 0;

  bool operator==(const LineTabStop&) const = default;
};

enum class LineAlignment { Left, Center, Right, Justify };

// How glyph edges are smoothed, and how far outlines are fitted to the pixel grid. Neither changes a measure.
enum class LineSmoothing { None, Gray, Subpixel };
enum class LineHinting { None, Slight, Full };

struct LineParagraphStyle {
  double width = -1;  // negative: no wrapping
  LineAlignment alignment = LineAlignment::Left;
  double leftIndent = 0;
  double rightIndent = 0;
  double firstIndent = 0;      // relative to the left indent
  double fixedLineHeight = 0;  // 0: as high as its fonts make it
  double leastLineHeight = 0;  // a line lower than its fonts make it is raised to this
  double lineSpacingFactor = 1;
  LineSmoothing smoothing = LineSmoothing::Gray;
  LineHinting hinting = LineHinting::None;
  std::vector<LineTabStop> tabs;
  bool lineFeedBreaks = false;  // a line feed starts a new line, as in a table's cell; otherwise it is a character

  bool operator==(const LineParagraphStyle&) const = default;
};

struct LineRect {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
};

// A line: its characters [start, end), its box and the baseline, relative to the paragraph's top left.
struct LineBox {
  int64_t start = 0;
  int64_t end = 0;
  double top = 0;
  double bottom = 0;
  double baseline = 0;
  double left = 0;
  double right = 0;
};

class LineLayout {
 public:
  // `text` holds no paragraph break. Runs are in order; the first starts at 0. Only the lines up to the one that holds
  // the last of the first `ownBytes` bytes are kept: the text after them is there to decide where that line ends,
  // as it would in the whole paragraph, and is neither measured nor drawn.
  LineLayout(std::string_view text, std::span<const LineStyleRun> runs, const LineParagraphStyle& style,
             size_t ownBytes = std::string_view::npos);
  ~LineLayout();
  LineLayout(LineLayout&&) noexcept;
  LineLayout& operator=(LineLayout&&) noexcept;

  // The characters of the lines kept.
  int64_t length() const { return static_cast<int64_t>(charBytes_.size()) - 1; }
  // Whether lines of the text were left out after the last one kept.
  bool cut() const { return cut_; }
  double height() const { return height_; }
  // The widest line's right edge.
  double width() const { return width_; }
  const std::vector<LineBox>& lines() const { return lines_; }

  // The line holding a character; the end of the text belongs to the last line.
  size_t lineOf(int64_t index) const;
  // Left of a line gives its start, right of it its end (before a blank that wrapped it); above the text gives
  // the first line, below it the end of the text.
  int64_t charAt(double x, double y) const;
  // The caret's rectangle before a character: zero width, the line's height.
  LineRect caretRect(int64_t index) const;
  // The character's own box; at the end of the text, the caret.
  LineRect charRect(int64_t index) const;
  // Whether the character is drawn right to left, as in Hebrew or Arabic.
  bool rightToLeft(int64_t index) const;
  // Whether some of a line's text is drawn right to left.
  bool holdsRightToLeft(size_t line) const;
  // Where the characters [from, to) of a line are drawn, left to right: one (left, right) stretch for each run of
  // them drawn in one direction, so several where text drawn right to left meets text drawn left to right.
  std::vector<std::pair<double, double>> rangeSpans(size_t line, int64_t from, int64_t to) const;

  // Draws at (x, y) in points onto a bitmap of `scale` pixels a point.
  void draw(uint8_t* pixels, int width, int height, int stride, double x, double y, double scale) const;
  // Appends the outlines of the glyphs placed at (x, y), in points, y downwards.
  void outline(double x, double y, std::vector<OutlineStep>& out) const;

  int64_t byteOf(int64_t index) const;
  int64_t charOfByte(int64_t byte) const;
  // The characters around `index` that a caret never stands between: a letter and the marks set on it, the two
  // letters of a flag, an emoji and what joins or modifies it. [start, end) holds `index`.
  void clusterBounds(int64_t index, int64_t& start, int64_t& end) const;

 private:
  struct Pango;
  std::unique_ptr<Pango> pango_;
  std::vector<int32_t> charBytes_;  // byte of each character, and the text's length at the end
  std::vector<LineBox> lines_;
  std::vector<double> lineOffsets_;  // horizontal shift of each line for the indents
  double height_ = 0;
  double width_ = 0;
  bool cut_ = false;

  // Whether a line belongs to a paragraph that runs right to left: all its text is embedded at odd levels or above,
  // the paragraph's own being the lowest.
  bool runsBackwards(size_t line) const;
  // Where the leading or trailing edge of the character at the byte lies from the start of its line, as Pango places
  // it.
  int plainX(size_t line, int64_t byte, bool trailing) const;
  // The character before which a point at `x` from the start of a line of ASCII text stands, as Pango finds it; none
  // for a line whose edges are not kept.
  std::optional<int64_t> plainCharAt(size_t line, int x) const;
  // Takes the edges of a line's characters, once.
  void takeEdges(size_t line) const;
};

}  // namespace ruvi
