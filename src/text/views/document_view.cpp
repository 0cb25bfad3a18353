/*
 * Shows a styled-text document as a stack of paragraph layouts, one child per text block. Engine
 * notices and setting changes only mark children as out of date; a question about a character,
 * line or point then lays out and places the children it needs, from the top down, because where a
 * child starts, its top and its first line number come from the one before. Places inside a child
 * are relative to its top and its first character, and are moved to document terms by its offsets,
 * the page origin and, where asked, the scroll. Most questions go first to the view of a nested
 * text when one is current. Drawing sets a canvas that the engine's callbacks paint through, and
 * clears it at the end.
 */
#include "text/views/document_view.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/fonts/line_layout.h"
#include "platform/fonts/platform_font.h"
#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/style_record.h"
#include "styledtext/runs/run_lookup.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/subrefs/sub_ref.h"
#include "styledtext/view/layout_bridge.h"

namespace ruvi {
namespace {

// Takes edges in unscaled units and overwrites the pixels without blending. Both edges are
// floored, so two rectangles that share an edge neither overlap nor leave a gap: at scale 2, top
// 1.25 and bottom 3 give rows 2 to 5. What lies outside the bitmap is clamped away. Left must not
// exceed right, since the fill needs an ordered range.
void fillRect(const TextBitmap& target, double top, double left, double bottom, double right, uint32_t pixel) {
  const auto clampTo = [](double value, int limit) {
    return static_cast<int>(std::clamp<double>(std::floor(value), 0, limit));
  };
  const int y0 = clampTo(top * target.scale, target.height), y1 = clampTo(bottom * target.scale, target.height);
  const int x0 = clampTo(left * target.scale, target.width), x1 = clampTo(right * target.scale, target.width);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(target.pixels + static_cast<ptrdiff_t>(y) * target.stride);
    std::fill(row + x0, row + x1, pixel);
  }
}

// The engine's colours are 8-bit channels with red in the low byte.
uint32_t pixelOf(int64_t color) {
  // Red and blue change places and the alpha is set to opaque: 0x336699, whose red is 0x99,
  // becomes 0xFF996633. Bits above the low 24 are dropped.
  return 0xFF000000u | static_cast<uint32_t>(color & 0xFF) << 16 | static_cast<uint32_t>(color & 0xFF00) |
         static_cast<uint32_t>(color >> 16 & 0xFF);
}

// A flag tested in a segment's pattern; the other bits of the pattern are not looked at.
constexpr int64_t kDottedPattern = 0x1000000;
constexpr uint32_t kMarkPixel = 0xFF8C8C8C;
// The side of the square dot, in units before the bitmap's scale.
constexpr double kBlankDot = 2;
// Stands in for a style whose size truncates to zero.
constexpr double kDefaultMarkPoints = 12;

}  // namespace

// Building the view takes the document's view slot from whichever view held it. Code that builds a
// second view on the same document, as OpenLevel does, has to put the first one back.
CDocumentView::CDocumentView(SteDocument& document) : document_(document) {
  resync();
  document_.textView = this;
}

CDocumentView::~CDocumentView() {
  // The slot is emptied only if it still names this view: a nested view that goes away must leave
  // the outer one in place.
  if (document_.textView == this) document_.textView = nullptr;
}

// A negative width means that lines are not wrapped, as unwrappedWidth reads it. Nothing is laid
// out here; the children are marked and the next question does the work.
void CDocumentView::SetLayoutWidth(double width) {
  if (width == layoutWidth_) return;
  layoutWidth_ = width;
  for (auto& child : children_) child->laidOut = false;
  placed_ = 0;
}

// While held, the children follow the blocks notice by notice, which keeps the layouts of
// untouched paragraphs. Otherwise a notice only marks the view stale.
void CDocumentView::SetHeld(bool held) { held_ = held; }

// The count catches blocks that came or went without a notice. A change that leaves the count as
// it was goes unseen here and has to be told through paragraphChanged or stylesChanged.
bool CDocumentView::outOfStep() const { return stale_ || children_.size() != document_.textBlocks.size(); }

// Replaces the children, so finished layouts are lost and references into children_ end. Callers
// therefore bring the view into step before they take a reference to a child.
void CDocumentView::resync() {
  stale_ = false;
  children_.clear();
  for (size_t i = 0; i < document_.textBlocks.size(); ++i) children_.push_back(std::make_unique<CParagraphView>());
  placed_ = 0;
}

// On return, children 0 to last are laid out and have their rectangle and first line number; a
// last beyond the end means the final child. With no blocks there is nothing to place, so callers
// must not index children_ unless they know that it has entries.
void CDocumentView::ensurePlaced(size_t last) {
  if (outOfStep()) resync();
  if (children_.empty()) return;
  last = std::min(last, children_.size() - 1);
  // Children below placed_ are laid out and placed, and a change to one of them lowers placed_ to it, so the walk
  // starts there: a question about a line costs nothing for the text before the last change.
  for (size_t i = placed_; i <= last; ++i) {
    CParagraphView& child = *children_[i];
    const SteTextBlock& block = document_.textBlocks[i];
    // A block goes on from where the layout before it ended, and is laid out again when that moves.
    const int64_t offered =
        i == 0 ? 0 : std::max<int64_t>(document_.textBlocks[i - 1].start() + children_[i - 1]->end - block.start(), 0);
    // Counted in bytes: if the block before starts at 0 and its layout ended at 130 while this
    // block starts at 100, the first 30 bytes are already shown and this layout begins at byte 30.
    // A layout that ended at or before 100 gives 0.
    if (offered != child.from) child.laidOut = false;
    if (!child.laidOut) {
      const CTextRenderer::Options options{.width = layoutWidth_,
                                           .links = linksVisible_,
                                           .kerning = kerningOn_,
                                           .kerningFrom = static_cast<double>(kerningThreshold_),
                                           .antiAliasMode = antiAliasMode_,
                                           .antiAliasThreshold = antiAliasThreshold_,
                                           .hintingMode = hintingMode_,
                                           .splitFormats = !plainView_,
                                           .plainOnly = plainView_};
      child.renderer.Layout(document_, i, options, offered);
      child.from = offered;
      // The end is where the next layout takes over, while readEnd is how far the text was looked
      // at, which readersOf uses to find the layouts that a later change touches. Both count from
      // the block's start.
      child.end = child.renderer.rangeEnd();
      child.readEnd = child.renderer.readEnd();
      // Questions come in characters while layouts start at bytes, so the skipped bytes are kept
      // as a character count too. The cut stops at the block's size because the layout before may
      // have run past the whole block.
      child.fromChars = static_cast<int64_t>(txt_CountChars(
          std::string_view(block.text)
              .substr(0, static_cast<size_t>(std::min<int64_t>(offered, static_cast<int64_t>(block.text.size()))))));
      child.laidOut = true;
      ++layoutCount_;
      placed_ = std::min(placed_, i);
    }
    if (i < placed_) continue;
    int64_t top = 0;
    child.firstLine = 1;
    if (i > 0) {
      const CParagraphView& before = *children_[i - 1];
      top = before.rect.bottom;
      child.firstLine = before.firstLine + before.renderer.GetLineCount();
    }
    // As high as the pixels its last line reaches into, as the renderer's rectangles of that line are.
    const double height = child.renderer.height();
    // The small allowance keeps rounding noise from adding a pixel: a height a hair over 36 stays
    // 36 instead of becoming 37. The next child's top is this bottom, so an extra pixel would push
    // down everything after it.
    child.rect = {top, 0, top + static_cast<int64_t>(std::ceil(height - CTextRenderer::kBelowNoise)),
                  std::lround(child.renderer.width())};
    placed_ = i + 1;
  }
}

// The first character that this child's layout holds, which is later than the block's own first
// when the layout before took some: a block starting at character 50 with 12 taken gives 62. The
// child must have been placed, or the count of taken characters is out of date.
int64_t CDocumentView::firstCharOf(size_t i) const {
  return document_.textBlocks[i].charStart() + children_[i]->fromChars;
}

int64_t CDocumentView::endCharOf(size_t i) const { return firstCharOf(i) + children_[i]->renderer.length(); }

// Finds the layout that shows a character, which may belong to an earlier block than the one that
// stores it. With the 12 characters from 50 on taken by the layout before, character 55 is stored
// in this block but lies before 62, so the walk steps back. The answer 0 for an empty view is no
// valid child; callers rule out an empty text first.
size_t CDocumentView::layoutOfChar(int64_t index) {
  size_t i = childOfChar(index);
  ensurePlaced(i);
  if (children_.empty()) return 0;
  // A character that the layout of a block before took, with the rest of the line its paragraph met this block on.
  while (i > 0 && (!children_[i]->renderer.laidOut() || index < firstCharOf(i))) --i;
  return i;
}

// Marks the layouts before block i that read into it and returns the first child that must be
// placed again. If block 2 starts at byte 150 and the layout of block 1, starting at 100, read 80
// bytes, it reached 180 and is marked. The walk ends at the first layout that stopped short of the
// block. An index out of range comes back unchanged.
size_t CDocumentView::readersOf(size_t i) {
  const auto& blocks = document_.textBlocks;
  if (i >= blocks.size() || i > children_.size()) return i;
  const int64_t start = blocks[i].start();
  while (i > 0 && blocks[i - 1].start() + children_[i - 1]->readEnd > start) {
    children_[i - 1]->laidOut = false;
    --i;
  }
  return i;
}

void CDocumentView::paragraphChanged(int64_t blockIndex, SteParagraphNotice kind) {
  // While a nested text is current, the notice and its block index are for that text, so the outer
  // children must not be changed by it.
  if (CDocumentView* level = levelView()) return level->paragraphChanged(blockIndex, kind);
  // Not held, the view does not follow the blocks: it starts again from them when next asked.
  if (!held_) {
    stale_ = true;
    return;
  }
  // A negative index counts as 0, since the cast to an unsigned type would otherwise make it huge.
  const auto index = static_cast<size_t>(std::max<int64_t>(blockIndex, 0));
  // A block comes or goes when the engine splits one or merges two: the text of its neighbours changes too.
  const auto neighboursChanged = [&] {
    // Runs after the child has been inserted or erased, so index names the new child after an
    // insertion and the one that followed the removed block after a removal.
    if (index > 0 && index - 1 < children_.size()) children_[index - 1]->laidOut = false;
    if (index < children_.size()) children_[index]->laidOut = false;
  };
  // The layouts before a changed block that read its text, with the line their paragraph met it on, change too.
  switch (kind) {
    case kParagraphInserted:
      if (index <= children_.size()) {
        children_.insert(children_.begin() + static_cast<ptrdiff_t>(index), std::make_unique<CParagraphView>());
      }
      neighboursChanged();
      // Looks from the block before, not from the new one, because that block's text changed with
      // the split; a layout still further up may have read it and has to go as well.
      placed_ = std::min(placed_, readersOf(index > 0 ? index - 1 : 0));
      return;
    case kParagraphRemoved:
      if (index < children_.size()) children_.erase(children_.begin() + static_cast<ptrdiff_t>(index));
      neighboursChanged();
      placed_ = std::min(placed_, readersOf(index > 0 ? index - 1 : 0));
      return;
    case kParagraphChanged:
      if (index < children_.size()) children_[index]->laidOut = false;
      placed_ = std::min(placed_, readersOf(index));
      break;
    case kParagraphsAll:
      // The engine says this when it scrolls or keeps the scroll inside the text: the paragraphs are placed
      // again, but only a change of the blocks themselves lays them out again.
      if (outOfStep()) resync();
      // Placing starts from the top, but children still marked as laid out keep their layouts, so
      // this costs only the new rectangles and line numbers.
      placed_ = 0;
      return;
  }
  placed_ = std::min(placed_, index);
}

// Goes on after telling the nested view, unlike most calls here: the outer layouts depend on the
// styles as well and would otherwise be shown unchanged once the nested text is left.
void CDocumentView::stylesChanged() {
  if (CDocumentView* level = levelView()) level->stylesChanged();
  for (auto& child : children_) child->laidOut = false;
  placed_ = 0;
}

// Both arguments are ignored, so a request for part of the text redraws like one for the whole.
// Without a callback nothing happens.
void CDocumentView::requestRedraw(int, bool) {
  if (redraw_) redraw_();
}

// The size of 12 only serves the lookup; what counts is whether a font of that name is found. An
// empty name answers false without asking the platform.
bool CDocumentView::fontAvailable(SteFontRecord& font, bool byAlternate) {
  const std::string_view name = ste_FontNameText(byAlternate ? font.alternateName : font.name);
  return !name.empty() && PlatformFont::named(name, 12).has_value();
}

// Where the text's top left lies in document coordinates. For a nested view the offset is kept
// relative to the page: a page at v 10 and a box at v 110 store 100, which adds up to 110 again
// here and moves along if the page does.
StePoint CDocumentView::pageOrigin() const {
  const StePoint page = document_.pageShape.bounds().topLeft();
  return {page.v + offset_.v, page.h + offset_.h};
}

// Null means that this view answers for itself: no nested view is open, no nested text is current,
// or the current one has no view here.
CDocumentView* CDocumentView::levelView() const {
  if (levels_.empty() || !document_.currentSubRef) return nullptr;
  for (const Level& level : levels_) {
    if (level.subRef == document_.currentSubRef) return level.view.get();
  }
  return nullptr;
}

void CDocumentView::OpenLevel(const NestedBox& box) {
  // The nested text must already be the document's current one, because the new view fills its
  // children from the document's blocks as they stand when it is built.
  if (!box.subRef || document_.currentSubRef != box.subRef) return;
  auto view = std::make_unique<CDocumentView>(document_);
  // The constructor has just put the nested view in this slot. The outer view takes it back and
  // passes calls on through levelView.
  document_.textView = this;
  const StePoint page = document_.pageShape.bounds().topLeft();
  // Stored relative to the page's corner, because pageOrigin adds that corner again.
  view->offset_ = {box.origin.v - page.v, box.origin.h - page.h};
  view->SetLayoutWidth(box.width);
  // The nested view gets the outer settings before it is first laid out, so that its text is
  // measured and drawn in the same way as the text round it.
  view->linksVisible_ = linksVisible_;
  view->kerningOn_ = kerningOn_;
  view->kerningThreshold_ = kerningThreshold_;
  view->antiAliasMode_ = antiAliasMode_;
  view->antiAliasThreshold_ = antiAliasThreshold_;
  view->hintingMode_ = hintingMode_;
  view->plainView_ = plainView_;
  levels_.push_back({box.subRef, std::move(view)});
}

// Turns a place found by a child's renderer into a box in document coordinates. The place's index
// counts from the layout's first character, so that is added before the lookup by byte; with no
// nested text at that byte there is no box. A child with top 40 and a place at 12.4 give v 52
// below the page origin.
std::optional<CDocumentView::NestedBox> CDocumentView::boxOf(size_t i, const CTextRenderer::NestedPlace& place) {
  const CParagraphView& child = *children_[i];
  const int64_t byte = tmb_CharToByte(document_, firstCharOf(i) + place.index);
  SteSubRefPtr subRef = ste_SubRefAt(document_, byte);
  if (!subRef) return std::nullopt;
  const StePoint origin = pageOrigin();
  return NestedBox{.subRef = std::move(subRef),
                   .origin = {origin.v + child.rect.top + std::lround(place.top), origin.h + std::lround(place.left)},
                   .width = place.layoutWidth};
}

// The point is in document coordinates with the scroll already included; nothing is added for it
// here, unlike in hitTest.
std::optional<CDocumentView::NestedBox> CDocumentView::NestedAt(StePoint point) {
  if (CDocumentView* level = levelView()) return level->NestedAt(point);
  const StePoint origin = pageOrigin();
  const double y = static_cast<double>(point.v - origin.v), x = static_cast<double>(point.h - origin.h);
  if (outOfStep()) resync();
  for (size_t i = 0; i < children_.size(); ++i) {
    ensurePlaced(i);
    const CParagraphView& child = *children_[i];
    // Passes over children that end above the point and those without a layout, whose block was
    // shown by an earlier one.
    if (!child.renderer.laidOut() || y >= static_cast<double>(child.rect.bottom)) continue;
    if (y < static_cast<double>(child.rect.top)) break;
    const auto place = child.renderer.NestedAtPoint(x, y - static_cast<double>(child.rect.top));
    // The child that holds the point decides: if it has no nested box there, the search ends
    // without trying the later ones.
    return place ? boxOf(i, *place) : std::nullopt;
  }
  return std::nullopt;
}

// Gives the same box as NestedAt, but found from the nested text itself, for a caller that has no
// point to go by.
std::optional<CDocumentView::NestedBox> CDocumentView::NestedBoxOf(const SteSubRefPtr& subRef) {
  if (CDocumentView* level = levelView()) return level->NestedBoxOf(subRef);
  if (!subRef || document_.textBlocks.empty()) return std::nullopt;
  const int64_t anchor = ste_SubRefAnchorOffset(document_, subRef);
  // Looks back from the anchor to be sure that it leads to this nested text; one that is not
  // anchored in the current text would give the box of something else.
  if (ste_SubRefAt(document_, anchor) != subRef) return std::nullopt;
  const int64_t index = tmb_ByteToChar(document_, anchor);
  const size_t i = layoutOfChar(index);
  const auto place = children_[i]->renderer.NestedAtChar(index - firstCharOf(i));
  return place ? boxOf(i, *place) : std::nullopt;
}

// Children start at the left edge, so only their top is added. A rectangle at 5 in a child at 40,
// with the page at 10 and a scroll of 30, gives 55 without the scroll and 25 with it.
SteRect CDocumentView::inDocument(const SteRect& r, const CParagraphView& child, bool noScroll) const {
  const StePoint origin = pageOrigin();
  SteRect rect{r.top + child.rect.top + origin.v, r.left + origin.h, r.bottom + child.rect.top + origin.v,
               r.right + origin.h};
  if (!noScroll) ste_OffsetRect(rect, -scroll().h, -scroll().v);
  return rect;
}
StePoint CDocumentView::scroll() const { return document_.scroll.position; }

// Uses the blocks alone and so never lays anything out. The blocks must be in text order, since
// the search halves them.
size_t CDocumentView::childOfChar(int64_t index) {
  const auto& blocks = document_.textBlocks;
  if (blocks.empty()) return 0;
  // A negative index stands for the end of the text, and an index at or past the end belongs to
  // the last block as well. With blocks ending at 10, 25 and 40, index 10 gives the second block
  // and 40 the third.
  if (index < 0 || index >= blocks.back().charEnd()) return blocks.size() - 1;
  const auto found = std::upper_bound(blocks.begin(), blocks.end(), index,
                                      [](int64_t value, const SteTextBlock& block) { return value < block.charEnd(); });
  return static_cast<size_t>(found - blocks.begin());
}

size_t CDocumentView::childOfLine(int64_t line) {
  if (outOfStep()) resync();
  // Where each placed child's lines end only grows from child to child (one whose block the layout before took
  // whole has no lines and ends where that one does), so the placed ones are halved.
  const auto endLine = [&](size_t i) { return children_[i]->firstLine + children_[i]->renderer.GetLineCount(); };
  if (placed_ > 0 && line < endLine(placed_ - 1)) {
    size_t low = 0, high = placed_ - 1;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (line < endLine(middle))
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  }
  // Places one child at a time and stops at the line, so that text below it need not be laid out.
  // A line past the end gives the last child.
  for (size_t i = placed_; i < children_.size(); ++i) {
    ensurePlaced(i);
    if (line < endLine(i)) return i;
  }
  return children_.empty() ? 0 : children_.size() - 1;
}

int64_t CDocumentView::hitTest(StePoint point, bool includesScroll) {
  // Passed on before the scroll is added, as the nested view adds it itself; the other way round
  // it would count twice.
  if (CDocumentView* level = levelView()) return level->hitTest(point, includesScroll);
  if (!includesScroll) {
    point.v += scroll().v;
    point.h += scroll().h;
  }
  const StePoint origin = pageOrigin();
  const double y = static_cast<double>(point.v - origin.v), x = static_cast<double>(point.h - origin.h);
  if (outOfStep()) resync();
  // The first layout that reaches below the point, else the last: below it, the end of the text.
  std::optional<size_t> found;
  for (size_t i = 0; i < children_.size(); ++i) {
    ensurePlaced(i);
    if (!children_[i]->renderer.laidOut()) continue;
    found = i;
    if (y < static_cast<double>(children_[i]->rect.bottom)) break;
  }
  // No layout means no text, and character 0 is the only answer there is.
  if (!found) return 0;
  const CParagraphView& child = *children_[*found];
  if (y >= static_cast<double>(child.rect.bottom)) return endCharOf(*found);
  // A point above the first child is treated as lying on its top edge, and the result is kept
  // within the layout's length so that it cannot name a character of the next child.
  const int64_t within = child.renderer.CharOffsetAtPoint(x, std::max(0.0, y - static_cast<double>(child.rect.top)));
  return firstCharOf(*found) + std::min(within, child.renderer.length());
}

// A negative index asks for the end of the text. Returns 1 with the rectangle filled, or 0 with an
// empty one when there are no blocks.
int64_t CDocumentView::charRect(int64_t index, bool noScroll, int64_t, SteRect& rect) {
  if (CDocumentView* level = levelView()) return level->charRect(index, noScroll, 0, rect);
  rect = {};
  if (document_.textBlocks.empty()) return 0;
  const size_t i = layoutOfChar(index < 0 ? document_.textBlocks.back().charEnd() : index);
  const CParagraphView& child = *children_[i];
  // The end of the text is passed to the renderer as -1, not as a position; other indexes are cut
  // to the end of the layout that shows them.
  const int64_t within = index < 0 ? -1 : std::min(index, endCharOf(i)) - firstCharOf(i);
  SteRect r = child.renderer.GetCharRect(within);
  if (within >= 0 && within < child.renderer.length()) {
    const SteRect box = child.renderer.GetCharBox(within);
    // Widens the rectangle to the character's full box, from a right edge of 11 to 18 say, but
    // only when both have the same top: a box on another row says nothing about the width on this
    // one.
    if (box.top == r.top) r.right = std::max(r.right, box.right);
  }
  rect = inDocument(r, child, noScroll);
  return 1;
}

// The edges are the renderer's own, with neither page origin nor scroll added. They are emptied
// first, so a false answer for an empty text or a negative index leaves none from an earlier call.
bool CDocumentView::rowCellEdges(int64_t index, std::vector<double>& edges) {
  if (CDocumentView* level = levelView()) return level->rowCellEdges(index, edges);
  edges.clear();
  if (document_.textBlocks.empty() || index < 0) return false;
  const size_t i = layoutOfChar(index);
  return children_[i]->renderer.RowCellEdges(index - firstCharOf(i), edges);
}

bool CDocumentView::drawnRightToLeft(int64_t index) {
  if (CDocumentView* level = levelView()) return level->drawnRightToLeft(index);
  if (document_.textBlocks.empty() || index < 0) return false;
  const size_t i = layoutOfChar(index);
  return children_[i]->renderer.DrawnRightToLeft(index - firstCharOf(i));
}

int64_t CDocumentView::lineOf(int64_t index, bool) {
  if (CDocumentView* level = levelView()) return level->lineOf(index, true);
  if (document_.textBlocks.empty()) return 1;
  const int64_t at = index < 0 ? document_.textBlocks.back().charEnd() : index;
  const size_t i = layoutOfChar(at);
  return children_[i]->firstLine - 1 + children_[i]->renderer.LineOfChar(at - firstCharOf(i));
}

void CDocumentView::lineRect(int64_t line, bool noScroll, SteRect& rect) {
  if (CDocumentView* level = levelView()) return level->lineRect(line, noScroll, rect);
  rect = {};
  if (children_.empty() && document_.textBlocks.empty()) return;
  // lineCount brings the view into step and places the children, so no resync follows that could
  // end the reference taken below. A line out of range becomes the first or last.
  line = std::clamp<int64_t>(line, 1, lineCount());
  const size_t i = childOfLine(line);
  const CParagraphView& child = *children_[i];
  rect = inDocument(child.renderer.GetLineRect(line - child.firstLine + 1), child, noScroll);
}

// Works like lineRect but asks the renderer for the line's room, and reports with false that there
// is no text, where lineRect leaves an empty rectangle.
bool CDocumentView::lineRoom(int64_t line, bool noScroll, SteRect& rect) {
  if (CDocumentView* level = levelView()) return level->lineRoom(line, noScroll, rect);
  if (children_.empty() || document_.textBlocks.empty()) return false;
  line = std::clamp<int64_t>(line, 1, lineCount());
  const size_t i = childOfLine(line);
  const CParagraphView& child = *children_[i];
  rect = inDocument(child.renderer.GetLineRoom(line - child.firstLine + 1), child, noScroll);
  return true;
}

void CDocumentView::lineBounds(int64_t line, int64_t& first, int64_t& end) {
  if (CDocumentView* level = levelView()) return level->lineBounds(line, first, end);
  first = end = 0;
  if (document_.textBlocks.empty()) return;
  line = std::clamp<int64_t>(line, 1, lineCount());
  const size_t i = childOfLine(line);
  const CParagraphView& child = *children_[i];
  child.renderer.GetLineRange(line - child.firstLine + 1, first, end);
  // The renderer's range counts from the layout's first character. The limit keeps the last line
  // of a child from reaching into the text of the next.
  first = std::min(first + firstCharOf(i), endCharOf(i));
  end = std::min(end + firstCharOf(i), endCharOf(i));
}

void CDocumentView::charBounds(int64_t index, int64_t& start, int64_t& end) {
  if (CDocumentView* level = levelView()) return level->charBounds(index, start, end);
  const int64_t length = document_.textBlocks.empty() ? 0 : document_.textBlocks.back().charEnd();
  start = std::clamp<int64_t>(index, 0, length);
  // At the end of the text both bounds are the length, an empty range.
  end = std::min(start + 1, length);
  if (start >= length) return;
  // The characters the paragraph's layout keeps together.
  const size_t i = layoutOfChar(start);
  const int64_t base = firstCharOf(i);
  int64_t first = 0, last = 0;
  children_[i]->renderer.GetClusterBounds(start - base, first, last);
  start = base + first;
  // Never less than one character, so that a caller stepping by these bounds always gets on. With
  // the layout's base at 62, character 65 in a cluster from 2 to 5 gives 64 to 67.
  end = std::max(base + last, start + 1);
}

// Answers the line reached by moving from one line in the given direction near the horizontal
// place h. The child moves within its own lines first, and its answer may lie outside them, which
// means a neighbouring child or the edge of the text.
int64_t CDocumentView::lineFrom(int64_t line, int64_t h, bool, int direction) {
  if (CDocumentView* level = levelView()) return level->lineFrom(line, h, true, direction);
  if (document_.textBlocks.empty()) return 1;
  const int64_t count = lineCount();
  line = std::clamp<int64_t>(line, 1, count);
  const size_t i = childOfLine(line);
  const CParagraphView& child = *children_[i];
  const double x = static_cast<double>(h - pageOrigin().h);
  const int64_t target = child.firstLine - 1 + child.renderer.MoveLine(line - child.firstLine + 1, x, direction);
  // None above answers 0; none below, the line itself.
  if (target < 1) return 0;
  if (target > count) return line;
  const size_t j = childOfLine(target);
  if (j == i) return target;
  const CParagraphView& into = *children_[j];
  // The child being entered settles which of its lines is met at x; the plain line number says
  // nothing about the horizontal place.
  return into.firstLine - 1 + into.renderer.LineEntering(target - into.firstLine + 1, x, direction);
}

int64_t CDocumentView::lineCount() {
  if (CDocumentView* level = levelView()) return level->lineCount();
  if (document_.textBlocks.empty()) return 1;
  placeAll();
  const CParagraphView& last = *children_.back();
  return std::max<int64_t>(1, last.firstLine + last.renderer.GetLineCount() - 1);
}

// Counts from 1 and goes by the block that stores the character, even when the layout of an
// earlier block shows it.
int64_t CDocumentView::ParagraphOfChar(int64_t index) { return static_cast<int64_t>(childOfChar(index)) + 1; }

void CDocumentView::ParagraphRange(int64_t paragraph, int64_t& start, int64_t& end) {
  start = end = 0;
  if (document_.textBlocks.empty()) return;
  // A paragraph number out of range means the first or last one. The range comes from the blocks,
  // so it needs no layout.
  const auto i = static_cast<size_t>(std::clamp<int64_t>(paragraph, 1, GetParagraphCount()) - 1);
  start = document_.textBlocks[i].charStart();
  end = document_.textBlocks[i].charEnd();
}

SteRect CDocumentView::ParagraphRect(int64_t paragraph) {
  if (children_.empty()) return {};
  const auto i = static_cast<size_t>(std::clamp<int64_t>(paragraph, 1, GetParagraphCount()) - 1);
  ensurePlaced(i);
  const StePoint origin = pageOrigin();
  const SteRect& r = children_[i]->rect;
  // The scroll is left out, so this is the place in the document and not where the paragraph is
  // currently shown.
  return {r.top + origin.v, r.left + origin.h, r.bottom + origin.v, r.right + origin.h};
}

void CDocumentView::GetSize(int64_t& width, int64_t& height) {
  width = height = 0;
  placeAll();
  // The width is that of the widest child. The height is simply the last bottom, since the
  // children are stacked without gaps from 0.
  for (const auto& child : children_) width = std::max(width, child->rect.right);
  if (!children_.empty()) height = children_.back()->rect.bottom;
}

int64_t CDocumentView::boxBottom() {
  if (CDocumentView* level = levelView()) return level->boxBottom();
  placeAll();
  if (children_.empty()) return 0;
  const CParagraphView& last = *children_.back();
  const double bottom = last.renderer.boxBottom();
  if (bottom <= 0) return 0;
  // Rounded like the children's bottoms, so that noise does not add a pixel here either.
  const SteRect box{0, 0, static_cast<int64_t>(std::ceil(bottom - CTextRenderer::kBelowNoise)), 0};
  return inDocument(box, last, true).bottom;
}

// Has an answer only when lines are not wrapped and no nested text is current, since a wrapped
// text takes its width from outside.
std::optional<int64_t> CDocumentView::unwrappedWidth() {
  if (layoutWidth_ >= 0 || levelView()) return std::nullopt;
  int64_t width = 0, height = 0;
  GetSize(width, height);
  return width;
}

double CDocumentView::InsertionLineHeight(int64_t index) {
  if (document_.textBlocks.empty()) return 0;
  SteRect rect;
  lineRect(lineOf(index, true), true, rect);
  return static_cast<double>(rect.bottom - rect.top);
}

// Adds the boxes for the selected characters from low up to but not including high, in the child's
// own coordinates. The caller must have placed the child and adds its top.
void CDocumentView::childSelectionBoxes(size_t i, int64_t low, int64_t high, std::vector<SteRect>& out) const {
  const CParagraphView& child = *children_[i];
  const int64_t base = firstCharOf(i);
  if (!(low < high && low < endCharOf(i) && high > base)) return;
  for (int64_t line = 1; line <= child.renderer.GetLineCount(); ++line) {
    int64_t start = 0, end = 0;
    child.renderer.GetLineRange(line, start, end);
    // The part of the selection on this line, counted from the layout's first character: with the
    // base at 62, a selection from 60 to 70 covers all of a line from 0 to 5.
    const int64_t from = std::max(start, low - base), to = std::min(end, high - base);
    if (from >= to) continue;
    // Where some of the line runs right to left, the characters selected are drawn in several stretches.
    const std::vector<SteRect> pieces = child.renderer.GetMixedRangeBoxes(line, from, to);
    out.insert(out.end(), pieces.begin(), pieces.end());
    if (!pieces.empty()) continue;
    const SteRect a = child.renderer.GetCharRect(from);
    // To the line's end when the selection goes on past it, as past the tab that ends a table cell.
    SteRect b = child.renderer.GetCharRect(to);
    // Normally the box ends where the character after the selection begins. If that character is
    // on another row, its left edge means nothing here and the line's right edge is used.
    if (b.top != a.top || to == end) b.left = child.renderer.GetLineRect(line).right;
    out.push_back({a.top, a.left, a.bottom, b.left});
  }
}

std::vector<SteRect> CDocumentView::SelectionBoxes(int64_t low, int64_t high) {
  if (CDocumentView* level = levelView()) return level->SelectionBoxes(low, high);
  std::vector<SteRect> boxes;
  if (outOfStep()) resync();
  if (low >= high || children_.empty()) return boxes;
  const StePoint origin = pageOrigin();
  for (size_t i = layoutOfChar(low); i < children_.size(); ++i) {
    ensurePlaced(i);
    // Children come in text order, so the first one that starts at or after the selection's end
    // finishes the search.
    if (firstCharOf(i) >= high) break;
    std::vector<SteRect> own;
    childSelectionBoxes(i, low, high, own);
    const CParagraphView& child = *children_[i];
    for (const SteRect& r : own)
      boxes.push_back({r.top + child.rect.top + origin.v, r.left + origin.h, r.bottom + child.rect.top + origin.v,
                       r.right + origin.h});
  }
  return boxes;
}

// The origin is the point of the text, counted from the top left of its first paragraph, that
// falls on the bitmap's top left. Underlay boxes are in document coordinates, the page origin
// included, and are painted in the highlight colour beneath the text.
void CDocumentView::Draw(const TextBitmap& target, StePoint origin, uint32_t background, bool opaque,
                         int64_t selectionStart, int64_t selectionEnd, uint32_t highlight,
                         const std::vector<SteRect>& underlay) {
  if (!target.pixels || target.width <= 0 || target.height <= 0) return;
  const StePoint page = pageOrigin();
  // The engine's callbacks give document coordinates, which include the page origin, while the
  // children's do not. With the page at 10 and the origin at 30, a callback at 50 and a child at
  // 40 both land on 10.
  canvas_ = {&target, static_cast<double>(-page.h - origin.h), static_cast<double>(-page.v - origin.v)};
  // Starts as an empty range, which stays empty if no paragraph is drawn.
  size_t first = children_.size(), last = 0;
  // One fill for the whole bitmap, before any paragraph: a paragraph never paints over another.
  fillRect(target, 0, 0, target.height / target.scale, target.width / target.scale,
           opaque ? (0xFF000000u | background) : 0);
  for (const SteRect& box : underlay)
    fillRect(target, static_cast<double>(box.top) + canvas_.dv, static_cast<double>(box.left) + canvas_.dh,
             static_cast<double>(box.bottom) + canvas_.dv, static_cast<double>(box.right) + canvas_.dh,
             0xFF000000u | highlight);
  if (outOfStep()) resync();
  const double bottom = static_cast<double>(origin.v) + target.height / target.scale;
  const int64_t low = std::min(selectionStart, selectionEnd), high = std::max(selectionStart, selectionEnd);
  for (size_t i = 0; i < children_.size(); ++i) {
    ensurePlaced(i);
    const CParagraphView& child = *children_[i];
    // Tops only grow from child to child, so nothing further down can show, and it is not laid out
    // for this drawing.
    if (static_cast<double>(child.rect.top) > bottom) break;
    if (child.rect.bottom < origin.v) continue;
    first = std::min(first, i);
    last = i + 1;
    const double x = static_cast<double>(-origin.h);
    const double y = static_cast<double>(child.rect.top - origin.v);
    std::vector<SteRect> boxes;
    childSelectionBoxes(i, low, high, boxes);
    // The highlight goes down before the paragraph's text, because the fill overwrites what is
    // there.
    for (const SteRect& box : boxes)
      fillRect(target, y + static_cast<double>(box.top), x + static_cast<double>(box.left),
               y + static_cast<double>(box.bottom), x + static_cast<double>(box.right), 0xFF000000u | highlight);
    child.renderer.Draw(target.pixels, target.width, target.height, target.stride, x, y, target.scale);
  }
  // From where the first paragraph drawn begins to where the last ends, which may be in a later block.
  if (first < last) {
    const auto& blocks = document_.textBlocks;
    // Limited to the block's length, as a layout's start may lie past the end of a block that the
    // one before took whole.
    const int64_t from = blocks[first].start() + std::min<int64_t>(children_[first]->from, blocks[first].length());
    drawEngineParts(from, blocks[last - 1].start() + children_[last - 1]->end);
  } else {
    // An empty range leaves out the text decorations, but page frames and floating objects may
    // still have something to show.
    drawEngineParts(0, 0);
  }
  // The canvas points at the caller's bitmap, which may be gone after this call. Without it the
  // drawing callbacks do nothing.
  canvas_ = {};
}

// Needs the whole text placed, since each child's outline is moved down by its top. Neither page
// origin nor scroll is added.
void CDocumentView::Outline(std::vector<OutlineStep>& out) {
  if (outOfStep()) resync();
  placeAll();
  for (const auto& child : children_) {
    child->renderer.Outline(0, static_cast<double>(child->rect.top), out);
  }
}

void CDocumentView::drawEngineParts(int64_t from, int64_t to) {
  if (wantsDecorations() && document_.hooks.DrawDecorationsHook && from < to) {
    // Each piece of one style in one paragraph format, as the engine would have drawn it.
    const auto& formats = document_.paragraphRuns;
    size_t first = 0;
    ste_FindBlock(document_, from, &first, false);
    for (size_t i = first; i < document_.textBlocks.size(); ++i) {
      const SteTextBlock& block = document_.textBlocks[i];
      if (block.start() >= to) break;
      const int64_t end = std::min(to, block.start() + static_cast<int64_t>(block.text.size()));
      // Cuts the text at the nearest of four ends: the range or block, the style run, the
      // paragraph format run and the line. If the line ends at 25 and the style changes at 40, the
      // pieces from 0 are 0 to 25 and then 25 to 40.
      for (int64_t at = std::max(from, block.start()); at < end;) {
        SteStyleWalker walker;
        ste_OpenWalker(document_, at, walker, true);
        int64_t next = std::min(end, walker.nextStyleRunStart());
        if (walker.curParagraphRun + 1 < formats.size())
          next = std::min(next, formats[walker.curParagraphRun + 1].start());
        // A run that does not end after this position would leave the loop standing still, so the
        // rest of the block is taken as one piece.
        if (next <= at) next = end;
        // A line at a time, as the engine draws: a frame goes round a piece on its line, and a paragraph's end
        // mark follows the piece on its last line.
        int64_t lineFirst = 0, lineEnd = 0;
        ste_ViewLineBounds(document_, ste_ViewLineOf(document_, at, true), lineFirst, lineEnd);
        if (lineEnd > at) next = std::min(next, lineEnd);
        document_.hooks.DrawDecorationsHook(document_, walker, block.text.data() + (at - block.start()), 0, next - at);
        // The walker is opened anew for each piece and closed before moving on, since it describes
        // the style at one position only.
        ste_CloseWalker(document_, true);
        at = next;
      }
    }
  }
  // Page and floating objects' borders go to the globals' draw target; with none named, to this document.
  SteDocument*& target = document_.globals->drawTarget;
  SteDocument* const named = target;
  // Bound by reference, so this changes the globals themselves; the earlier value is put back at
  // the end, as the globals may serve other drawing.
  if (!named) target = &document_;
  if (document_.hooks.PageFramesHook) document_.hooks.PageFramesHook(document_, -1);
  // Floating objects place themselves where the document's scroll shows them, and the canvas shows the page from
  // the drawing's origin: the scroll is taken back for them, as it would otherwise count twice.
  const Canvas page = canvas_;
  // With a scroll of 30, an object at 100 places itself at 70, and the 30 added here brings it
  // back to 100 before the page's own shift applies.
  canvas_.dh += static_cast<double>(document_.scroll.position.h);
  canvas_.dv += static_cast<double>(document_.scroll.position.v);
  ste_DrawFloatingObjects(document_, kFloatDraw);
  canvas_ = page;
  target = named;
}

// Paints a line that the engine gives in document coordinates, through the canvas of the drawing
// under way; outside of one it does nothing.
void CDocumentView::drawSegment(StePoint from, StePoint to, int64_t width, int64_t color, int64_t pattern) {
  if (!canvas_.target) return;
  const TextBitmap& target = *canvas_.target;
  const uint32_t pixel = pixelOf(color);
  // The pen hangs below and right of the points it passes, as wide as the line.
  const double pen = static_cast<double>(std::max<int64_t>(width, 1));
  const double h0 = static_cast<double>(from.h) + canvas_.dh, v0 = static_cast<double>(from.v) + canvas_.dv;
  const double h1 = static_cast<double>(to.h) + canvas_.dh, v1 = static_cast<double>(to.v) + canvas_.dv;
  const bool dotted = (pattern & kDottedPattern) != 0;
  // A level or upright solid line is one rectangle. From h 0 to 50 at v 10 with width 1, it covers
  // h 0 to 51 and v 10 to 11, the pen's width included at the far end.
  if (!dotted && (from.v == to.v || from.h == to.h)) {
    fillRect(target, std::min(v0, v1), std::min(h0, h1), std::max(v0, v1) + pen, std::max(h0, h1) + pen, pixel);
    return;
  }
  // Otherwise point by point, every one or every other one when dotted, over the stretch that reaches the bitmap
  // only: a page's border may be far longer than anything shown.
  const double dh = h1 - h0, dv = v1 - v0;
  // One step per unit along the longer axis, so neighbouring points are at most one unit apart and
  // a slanted line has no holes.
  const double steps = std::max(std::abs(dh), std::abs(dv));
  double t0 = 0, t1 = 1;
  // Narrows the stretch from t0 to t1 by one edge of the bitmap, as in Liang-Barsky clipping. A
  // negative p raises the start and a positive one lowers the end; with p zero the line runs along
  // that edge and is wholly in or out. False means that nothing is left.
  const auto keep = [&](double p, double q) {  // keeps the t with p * t <= q
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) t0 = std::max(t0, r);
    if (p > 0) t1 = std::min(t1, r);
    return t0 <= t1;
  };
  const double right = target.width / target.scale, bottom = target.height / target.scale;
  // The left and top edges are let out by the pen's width, because a point just outside them still
  // paints inside. A line from h -10 to 90 with a pen of 1 starts at t 0.09, where h is -1.
  if (!keep(-dh, h0 + pen) || !keep(dh, right - h0) || !keep(-dv, v0 + pen) || !keep(dv, bottom - v0)) return;
  double first = std::ceil(t0 * steps);
  // Starts on an even step, counted from the line's true beginning, so that the dots keep their
  // places however much of the line is cut off.
  if (dotted && std::fmod(first, 2) != 0) first += 1;
  const double last = std::floor(t1 * steps);
  if (first > last) return;
  const auto count = static_cast<int64_t>(last - first);
  for (int64_t i = 0; i <= count; i += dotted ? 2 : 1) {
    // A dotted line whose two ends are the same point has no steps; it is drawn as one dot,
    // without dividing by zero.
    const double t = steps == 0 ? 0 : (first + static_cast<double>(i)) / steps;
    const double h = std::round(h0 + dh * t), v = std::round(v0 + dv * t);
    fillRect(target, v, h, v + pen, h + pen, pixel);
  }
}

void CDocumentView::drawMark(SteMark mark, const SteRect& place) {
  if (!canvas_.target) return;
  const TextBitmap& target = *canvas_.target;
  const double top = static_cast<double>(place.top) + canvas_.dv, left = static_cast<double>(place.left) + canvas_.dh;
  const double bottom = static_cast<double>(place.bottom) + canvas_.dv;
  const double right = static_cast<double>(place.right) + canvas_.dh;
  switch (mark) {
    case SteMark::Blank: {
      // A dot in the middle of the blank.
      const double h = std::floor((left + right - kBlankDot) / 2), v = std::floor((top + bottom - kBlankDot) / 2);
      // Between 10 and 16 the dot runs from 12 to 14.
      fillRect(target, v, h, v + kBlankDot, h + kBlankDot, kMarkPixel);
      break;
    }
    case SteMark::Control:
      // An open box over the character.
      fillRect(target, top, left, top + 1, right, kMarkPixel);
      fillRect(target, bottom - 1, left, bottom, right, kMarkPixel);
      fillRect(target, top, left, bottom, left + 1, kMarkPixel);
      fillRect(target, top, right - 1, bottom, right, kMarkPixel);
      break;
    case SteMark::ParagraphEnd:
      // The room kept after a list item's last line stays empty: the item shows its mark before its text.
      break;
  }
}

// Lays out the mark as a small text of its own, in the one style given, and draws it through the
// canvas like the other callbacks. A mark that yields no lines draws nothing.
void CDocumentView::drawListMark(std::string_view mark, const SteRect& place, const SteStyleRecord& style) {
  if (!canvas_.target) return;
  LineStyleRun run;
  run.family = std::string(ste_FontNameText(ste_FontOfStyle(document_, style).name));
  // The size is in 65536ths of a point; sign and fraction are dropped, so 819200, which is 12.5
  // points, becomes 12.
  const double points = std::trunc(std::abs(static_cast<double>(style.pointSize) / 65536.0));
  run.size = points > 0 ? std::min(points, PlatformFont::kLargestSize) : kDefaultMarkPoints;
  // The style's 16-bit channels keep their high byte, so 0xFFFF becomes 0xFF. Red goes in the high
  // place, as in pixelOf, but no alpha is set here.
  run.color = static_cast<uint32_t>(style.textColor.red >> 8) << 16 |
              static_cast<uint32_t>(style.textColor.green >> 8) << 8 | (style.textColor.blue >> 8);
  run.traits = {.bold = style.attributes[kAttrBold] != 0, .italic = style.attributes[kAttrItalic] != 0};
  const LineLayout layout(mark, std::span(&run, 1), LineParagraphStyle{});
  if (layout.lines().empty()) return;
  // On the line's baseline, its right edge at the place's right.
  const LineBox& line = layout.lines().front();
  const double lineHeight = static_cast<double>(place.bottom - place.top);
  const double top = static_cast<double>(place.top) + std::max(0.0, lineHeight - (line.bottom - line.top));
  // Measured back from the right edge, so a mark wider than its place sticks out to the left and
  // does not run into the item's text.
  const double left = static_cast<double>(place.right) - layout.width();
  const TextBitmap& target = *canvas_.target;
  layout.draw(target.pixels, target.width, target.height, target.stride, left + canvas_.dh, top + canvas_.dv,
              target.scale);
}

}  // namespace ruvi
