// Lines and paragraphs of the text engine object by number.
#include <algorithm>

#include "styledtext/blocks/block_table.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/links/links.h"
#include "styledtext/records/font_record.h"
#include "styledtext/records/named_style.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/tabs/tab_sets.h"
#include "styledtext/view/layout_bridge.h"
#include "text/engine/zun_text.h"

namespace ruvi {
// Lines and paragraphs, as the view tree lays them out.

ZunResult CZunTextLineNumbers::GetLineCount(int64_t* count) {
  CZunText& t = self();
  // A null pointer is accepted as a call that wants nothing: it succeeds and writes nothing.
  if (!count) return kOk;
  *count = t.document_ ? t.EnsureView().lineCount() : 0;
  return kOk;
}

ZunResult CZunTextLineNumbers::PositionToLine(int64_t position, int32_t, int64_t& line) {
  CZunText& t = self();
  line = 1;
  if (!t.document_ || t.document_->textLength == 0) return kOk;
  // A position outside the text is pulled to its nearer end: -5 asks for the line of 0, and one
  // past TextEnd() asks for the line of TextEnd().
  line = t.EnsureView().lineOf(std::clamp<int64_t>(position, 0, t.TextEnd()), true);
  return kOk;
}

ZunResult CZunTextLineNumbers::LineToRange(int64_t line, int64_t& start, int64_t& end) {
  CZunText& t = self();
  // Both ends are cleared first, so without a document the answer is the empty range at 0, still
  // with success.
  start = end = 0;
  if (!t.document_) return kOk;
  t.EnsureView().lineBounds(line, start, end);
  return kOk;
}

ZunResult CZunTextLineNumbers::LineToRect(int64_t line, int32_t flags, SteRect& rect) {
  CZunText& t = self();
  rect = {};
  if (!t.document_) return kOk;
  t.EnsureView().lineRect(line, flags != 0, rect);
  return kOk;
}

// The paragraph calls read view_ as it stands and do not go through EnsureView() as the line calls
// do, so with no view the count is 0.
ZunResult CZunTextLineNumbers::GetParagraphCount(int64_t& count) {
  CZunText& t = self();
  count = t.view_ ? t.view_->GetParagraphCount() : 0;
  return kOk;
}

ZunResult CZunTextLineNumbers::PositionToParagraph(int64_t position, int64_t& paragraph) {
  CZunText& t = self();
  paragraph = 0;
  if (!t.document_ || !t.view_ || t.document_->textLength == 0) return kOk;
  paragraph = t.view_->ParagraphOfChar(position);
  return kOk;
}

ZunResult CZunTextLineNumbers::ParagraphToRange(int64_t paragraph, int64_t& start, int64_t& end) {
  CZunText& t = self();
  start = end = 0;
  if (!t.view_) return kOk;
  t.view_->ParagraphRange(paragraph, start, end);
  return kOk;
}

ZunResult CZunTextLineNumbers::ParagraphToRect(int64_t paragraph, int32_t flags, SteRect& rect) {
  CZunText& t = self();
  rect = {};
  if (!t.view_) return kOk;
  // Without a view the rectangle has already been answered as empty. With flags 0 and a vertical
  // scroll of 40, a top of 100 comes out as 60.
  rect = t.view_->ParagraphRect(paragraph);
  // As every rectangle of lines, moved by the scroll unless the flags ask for the document's own.
  if (flags == 0 && t.document_) ste_OffsetRect(rect, -t.document_->scroll.position.h, -t.document_->scroll.position.v);
  return kOk;
}

}  // namespace ruvi
