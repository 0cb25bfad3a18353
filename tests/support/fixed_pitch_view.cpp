/*
 * Answers a styled-text document's layout questions by arithmetic on a character grid. Line and
 * point questions start from lines(), which splits the current text afresh, so nothing is cached
 * between calls. Character indices count from 0 and line numbers from 1. Rectangles have the
 * scroll position taken off unless noScroll is set.
 */
#include "support/fixed_pitch_view.h"

#include <algorithm>

#include "platform/text/text.h"
#include "styledtext/blocks/block_table.h"

namespace ruvi {

FixedPitchView::FixedPitchView(SteDocument& document, int64_t columns, int64_t pitch, int64_t lineHeight)
    : document_(document), columns_(columns), pitch_(pitch), lineHeight_(lineHeight) {
  document_.textView = this;
}

FixedPitchView::~FixedPitchView() {
  // Another view may have attached itself since, and its pointer must stay. The document has to
  // outlive this view, as it is read here.
  if (document_.textView == this) document_.textView = nullptr;
}

std::vector<FixedPitchView::Line> FixedPitchView::lines() const {
  const std::string text = ste_DocumentText(document_);
  std::vector<Line> out{{0, 0, false}};
  int64_t index = 0;
  for (size_t at = 0; at < text.size(); at = txt_NextChar(text, at)) {
    // A full line is followed by a new one only when another character comes. With 2 columns,
    // "abc\rde" gives 0-2, 2-4 and 4-6, the second with `breaks` set.
    if (out.back().end - out.back().first == columns_) out.push_back({index, index, false});
    ++index;
    out.back().end = index;
    if (text[at] == 13) {
      out.back().breaks = true;
      out.push_back({index, index, false});
    }
  }
  if (out.size() > 1 && out.back().first == out.back().end && !text.empty() && text.back() != 13) out.pop_back();
  return out;
}

StePoint FixedPitchView::origin() const {
  const SteRect page = document_.pageShape.bounds();
  return {page.top, page.left};
}

int64_t FixedPitchView::hitTest(StePoint point, bool includesScroll) {
  if (!includesScroll) {
    point.v += document_.scroll.position.v;
    point.h += document_.scroll.position.h;
  }
  const std::vector<Line> all = lines();
  const StePoint at = origin();
  const auto row =
      static_cast<size_t>(std::clamp<int64_t>((point.v - at.v) / lineHeight_, 0, static_cast<int64_t>(all.size()) - 1));
  const Line& line = all[row];
  // Half a pitch is added so that the nearer character edge wins: at pitch 10, an offset of 14
  // gives column 1 and 15 gives column 2.
  const int64_t column = std::max<int64_t>((point.h - at.h + pitch_ / 2) / pitch_, 0);
  // On a line that breaks, the last position is before its paragraph character, since the index
  // after it belongs to the next line.
  return std::min(line.first + column, line.breaks ? line.end - 1 : line.end);
}

int64_t FixedPitchView::charRect(int64_t index, bool noScroll, int64_t, SteRect& rect) {
  const std::vector<Line> all = lines();
  size_t row = all.size() - 1;
  // An index at a wrap belongs to the line that starts there; only the last line takes its own
  // end, which yields the cell after its last character.
  for (size_t i = 0; i < all.size(); ++i)
    if (index < all[i].end || (index == all[i].end && i + 1 == all.size())) {
      row = i;
      break;
    }
  const StePoint at = origin();
  const int64_t column = std::clamp<int64_t>(index - all[row].first, 0, all[row].end - all[row].first);
  rect = {at.v + static_cast<int64_t>(row) * lineHeight_, at.h + column * pitch_,
          at.v + static_cast<int64_t>(row + 1) * lineHeight_, at.h + (column + 1) * pitch_};
  if (!noScroll) ste_OffsetRect(rect, -document_.scroll.position.h, -document_.scroll.position.v);
  return 1;
}

int64_t FixedPitchView::lineOf(int64_t index, bool) {
  const std::vector<Line> all = lines();
  for (size_t i = 0; i < all.size(); ++i)
    if (index < all[i].end) return static_cast<int64_t>(i) + 1;
  return static_cast<int64_t>(all.size());
}

void FixedPitchView::lineRect(int64_t line, bool noScroll, SteRect& rect) {
  const std::vector<Line> all = lines();
  const int64_t row = std::clamp<int64_t>(line, 1, static_cast<int64_t>(all.size())) - 1;
  const StePoint at = origin();
  const Line& l = all[static_cast<size_t>(row)];
  rect = {at.v + row * lineHeight_, at.h, at.v + (row + 1) * lineHeight_, at.h + (l.end - l.first) * pitch_};
  if (!noScroll) ste_OffsetRect(rect, -document_.scroll.position.h, -document_.scroll.position.v);
}

void FixedPitchView::lineBounds(int64_t line, int64_t& first, int64_t& end) {
  const std::vector<Line> all = lines();
  const int64_t row = std::clamp<int64_t>(line, 1, static_cast<int64_t>(all.size())) - 1;
  first = all[static_cast<size_t>(row)].first;
  end = all[static_cast<size_t>(row)].end;
}

void FixedPitchView::charBounds(int64_t index, int64_t& start, int64_t& end) {
  start = index;
  end = index + 1;
}

int64_t FixedPitchView::lineFrom(int64_t line, int64_t, bool, int direction) {
  // Goes through lineCount(), so each call also adds to lineCountQueries.
  return std::clamp<int64_t>(line + direction, 1, lineCount());
}

int64_t FixedPitchView::lineCount() {
  ++lineCountQueries;
  return static_cast<int64_t>(lines().size());
}

}  // namespace ruvi
