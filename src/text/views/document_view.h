// The view tree of a text engine object: the root lays the document out paragraph by paragraph (one child for
// each engine text block), places the paragraphs one under the other, draws the visible ones into a 32-bit
// bitmap and answers the engine's geometric questions. A block that ends without a line break lays its last
// paragraph out on into the next block, as far as the end of the line the two meet on, and the next block's layout
// begins after that line. A paragraph is laid out again only when the engine says that it or a block its layout read
// changed, when the layout width changes, or when the layout before it ends elsewhere in its block.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "styledtext/blocks/text_block.h"
#include "styledtext/view/text_view.h"
#include "text/views/text_renderer.h"

namespace ruvi {

struct SteDocument;

class CParagraphView {
 public:
  CTextRenderer renderer;
  bool laidOut = false;
  SteRect rect;  // from the page's top left
  int64_t firstLine = 1;
  // In bytes from its block's start: where its layout begins (after what the layout before took of the block, past
  // the block's end when that took all of it), where it ends and how far it read the text. And the characters of
  // the block before its layout.
  int64_t from = 0;
  int64_t end = 0;
  int64_t readEnd = 0;
  int64_t fromChars = 0;
};

struct TextBitmap {
  uint8_t* pixels = nullptr;  // premultiplied 0xAARRGGBB words
  int width = 0;
  int height = 0;
  int stride = 0;
  double scale = 1;
};

class CDocumentView final : public SteTextView {
 public:
  explicit CDocumentView(SteDocument& document);
  ~CDocumentView() override;
  CDocumentView(const CDocumentView&) = delete;
  CDocumentView& operator=(const CDocumentView&) = delete;

  // Negative: no wrapping. A change lays every paragraph out again.
  void SetLayoutWidth(double width);
  double layoutWidth() const { return layoutWidth_; }
  void SetLinksVisible(bool visible) {
    if (visible != linksVisible_) stylesChanged();
    linksVisible_ = visible;
  }
  // Runs from the threshold's size up are kerned while kerning is on.
  void SetKerning(bool on, int64_t threshold) {
    if (on == kerningOn_ && threshold == kerningThreshold_) return;
    kerningOn_ = on;
    kerningThreshold_ = threshold;
    stylesChanged();
  }
  void SetRendering(int64_t antiAliasMode, int64_t antiAliasThreshold, int64_t hintingMode) {
    if (antiAliasMode == antiAliasMode_ && antiAliasThreshold == antiAliasThreshold_ && hintingMode == hintingMode_)
      return;
    antiAliasMode_ = antiAliasMode;
    antiAliasThreshold_ = antiAliasThreshold;
    hintingMode_ = hintingMode;
    stylesChanged();
  }
  // The text object's view flag: every paragraph is plain and takes one format.
  void SetPlainView(bool plain) {
    if (plain == plainView_) return;
    plainView_ = plain;
    stylesChanged();
  }
  void SetRedrawHandler(std::function<void()> handler) { redraw_ = std::move(handler); }
  // Held (the text object's hold flag), the view follows the engine's paragraph changes one by one; otherwise
  // it ignores them and lays the document out afresh when next asked.
  void SetHeld(bool held);

  // Draws what lies in the bitmap, whose top left is `origin` in the page's coordinates (scroll included).
  // Opaque: the bitmap is filled with `background` first; otherwise it is cleared.
  // `underlay`: more boxes, in the page's coordinates without the scroll, filled with the highlight under the text.
  void Draw(const TextBitmap& target, StePoint origin, uint32_t background, bool opaque, int64_t selectionStart,
            int64_t selectionEnd, uint32_t highlight, const std::vector<SteRect>& underlay = {});
  // The boxes that the highlight of the characters [low, high) fills, in the page's coordinates without the scroll.
  std::vector<SteRect> SelectionBoxes(int64_t low, int64_t high);

  // Text nested in a table's cell is worked on with its content swapped into the document (the engine enters it).
  // While it is entered, the view answers the engine's questions about it from a view of its own, laid out as the
  // cell lays it out and placed where the cell draws it: one for each level opened, from the outermost in.
  struct NestedBox {
    SteSubRefPtr subRef;
    StePoint origin;   // its top left in the page's coordinates, without the scroll
    double width = 0;  // what its text is laid out in
  };
  // At the level entered: the nested table whose box holds a point of the page (the scroll included), and the box of
  // a nested table anchored in that level's text.
  std::optional<NestedBox> NestedAt(StePoint point);
  std::optional<NestedBox> NestedBoxOf(const SteSubRefPtr& subRef);
  // Call with the nested text entered.
  void OpenLevel(const NestedBox& box);
  void CloseLevels() { levels_.clear(); }

  // The outlines of every paragraph's glyphs, in the page's points, y downwards.
  void Outline(std::vector<OutlineStep>& out);

  int64_t GetParagraphCount() const { return static_cast<int64_t>(children_.size()); }
  // Paragraphs and lines count from 1; a paragraph is a text block.
  int64_t ParagraphOfChar(int64_t index);
  void ParagraphRange(int64_t paragraph, int64_t& start, int64_t& end);
  SteRect ParagraphRect(int64_t paragraph);
  void GetSize(int64_t& width, int64_t& height);
  // Where the box that the last paragraph draws ends, unscrolled, in whole pixels; 0 when it draws none.
  int64_t boxBottom();
  // The height of the line that holds the insertion point.
  double InsertionLineHeight(int64_t index);
  // How many paragraph layouts ran: what an unchanged document must not add to.
  int64_t layoutCount() const { return layoutCount_; }

  int64_t hitTest(StePoint point, bool includesScroll) override;
  int64_t charRect(int64_t index, bool noScroll, int64_t value, SteRect& rect) override;
  int64_t lineOf(int64_t index, bool noScroll) override;
  void lineRect(int64_t line, bool noScroll, SteRect& rect) override;
  bool lineRoom(int64_t line, bool noScroll, SteRect& rect) override;
  void lineBounds(int64_t line, int64_t& first, int64_t& end) override;
  void charBounds(int64_t index, int64_t& start, int64_t& end) override;
  int64_t lineFrom(int64_t line, int64_t h, bool noScroll, int direction) override;
  int64_t lineCount() override;
  bool linksVisible() override { return linksVisible_; }
  void requestRedraw(int kind, bool refreshImage) override;
  bool wantsParagraphNotices() const override {
    const CDocumentView* level = levelView();
    return level ? level->held_ : held_;
  }
  void paragraphChanged(int64_t blockIndex, SteParagraphNotice kind) override;
  void textRemoved(int64_t) override {}
  void stylesChanged() override;
  // The text object's render modes 7 and 8 draw no decorations.
  bool wantsDecorations() override { return antiAliasMode_ != kNoDecorationsMode && antiAliasMode_ != kDeferredMode; }
  bool fontAvailable(SteFontRecord& font, bool byAlternate) override;
  bool rowCellEdges(int64_t index, std::vector<double>& edges) override;
  std::optional<int64_t> unwrappedWidth() override;
  bool drawnRightToLeft(int64_t index) override;
  // The engine's own lines and marks, asked for while Draw runs, go into the bitmap being drawn; at any other time
  // there is nothing to draw them into.
  void drawSegment(StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern) override;
  void drawMark(SteMark mark, const SteRect& place) override;
  void drawListMark(std::string_view mark, const SteRect& place, const SteStyleRecord& style) override;

 private:
  // The view of the level entered, when one is open for it.
  CDocumentView* levelView() const;
  // A nested table of child i's layout as a box of the page.
  std::optional<NestedBox> boxOf(size_t i, const CTextRenderer::NestedPlace& place);
  // The boxes child i's highlight fills for the characters [low, high), from the child's top left.
  void childSelectionBoxes(size_t i, int64_t low, int64_t high, std::vector<SteRect>& out) const;
  // Lays out and places every paragraph up to `last` (an index; clamped).
  void ensurePlaced(size_t last);
  void placeAll() { ensurePlaced(children_.size()); }
  void resync();
  bool outOfStep() const;
  size_t childOfChar(int64_t index);
  size_t childOfLine(int64_t line);
  // The child whose layout holds a character, laid out and placed.
  size_t layoutOfChar(int64_t index);
  // The character where child i's layout begins, and the one after it ends.
  int64_t firstCharOf(size_t i) const;
  int64_t endCharOf(size_t i) const;
  // Marks for layout the children before block `i` whose layouts read its text; answers the first of them, or i.
  size_t readersOf(size_t i);
  StePoint pageOrigin() const;
  // A rectangle of a child's renderer in the document, moved by the scroll unless told not to.
  SteRect inDocument(const SteRect& r, const CParagraphView& child, bool noScroll) const;
  StePoint scroll() const;
  // The engine's drawing over the text drawn, the bytes [from, to): decorations of each piece; and page frames.
  void drawEngineParts(int64_t from, int64_t to);

  static constexpr int64_t kNoDecorationsMode = 7;
  static constexpr int64_t kDeferredMode = 8;

  // Set while Draw runs: the bitmap, and where the document's point {0, 0} falls in it, in points.
  struct Canvas {
    const TextBitmap* target = nullptr;
    double dh = 0;
    double dv = 0;
  };
  Canvas canvas_;

  SteDocument& document_;
  StePoint offset_;  // a level's view: where its text stands in the page
  struct Level {
    SteSubRefPtr subRef;
    std::unique_ptr<CDocumentView> view;
  };
  std::vector<Level> levels_;
  std::vector<std::unique_ptr<CParagraphView>> children_;
  size_t placed_ = 0;  // children below this have their rect and first line
  double layoutWidth_ = -1;
  bool linksVisible_ = true;
  bool kerningOn_ = false;
  int64_t kerningThreshold_ = 0;
  int64_t antiAliasMode_ = 2;
  int64_t antiAliasThreshold_ = 0;
  int64_t hintingMode_ = 1;
  bool plainView_ = false;
  int64_t layoutCount_ = 0;
  bool held_ = true;
  bool stale_ = false;  // changes went by while not held
  std::function<void()> redraw_;
};

}  // namespace ruvi
