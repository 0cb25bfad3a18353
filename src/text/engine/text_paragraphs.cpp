// Paragraph formats of the text engine object.
#include <algorithm>
#include <cstdlib>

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
// Paragraphs.

ZunResult CZunTextParagraphs::GetAlignment(const TextRange* range, int32_t& alignment, bool& uniform) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  alignment = t.formatOver(range, mask).alignment;
  // formatOver reports through the mask which fields hold one value over the whole range; the
  // getters here all take their uniform answers from it.
  uniform = mask.has(paragraph_field::alignment);
  return kOk;
}

ZunResult CZunTextParagraphs::SetAlignment(const TextRange* range, int32_t alignment) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.alignment = static_cast<int16_t>(alignment);
  SteParagraphMask mask;
  // The mask names alignment alone, so the other fields of the fresh record, which hold only
  // defaults, are not asked for.
  mask.set(paragraph_field::alignment);
  return t.applyParagraph(range, format, mask);
}

ZunResult CZunTextParagraphs::GetLineSpacing(const TextRange* range, int32_t& kind, int64_t& value, bool& uniform) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  // Kind 1 is a fixed spacing, kind 2 a proportional one; a uniform fixed spacing that is not 0 wins.
  // A least spacing, held as a negative height, reads as its height.
  const int64_t fixed = std::abs(format.lineSpacing1), proportional = format.lineSpacing2;
  // A fixed spacing of 0 throughout gives way when the proportional one is uniform too: fixed 0
  // with proportional 2 reads as kind 2, value 2. If the proportional one is mixed, the same 0
  // reads as kind 1, value 0, and uniform.
  const bool fixedUniform =
      mask.has(paragraph_field::lineSpacing1) && (fixed != 0 || !mask.has(paragraph_field::lineSpacing2));
  const bool proportionalUniform = mask.has(paragraph_field::lineSpacing2);
  if (fixedUniform) {
    kind = 1, value = fixed, uniform = true;
  } else if (proportionalUniform) {
    kind = 2, value = proportional, uniform = true;
  } else {
    // Neither kind is uniform, so the values formatOver gave stand in: a fixed spacing held as -14
    // reads as kind 1, value 14, and one of 0 falls to the proportional value.
    uniform = false;
    kind = fixed != 0 ? 1 : 2;
    value = fixed != 0 ? fixed : proportional;
  }
  // Only a proportional value can still be negative here, as the fixed one has lost its sign; -3
  // reads as 0.
  value = std::max<int64_t>(value, 0);
  return kOk;
}

ZunResult CZunTextParagraphs::SetLineSpacing(const TextRange* range, int32_t kind, int64_t value) {
  CZunText& t = self();
  SteParagraphRecord format;
  // A negative value becomes 0, so a least spacing, which is held as a negative height, cannot be
  // set by this call.
  value = std::max<int64_t>(value, 0);
  // One kind is set and the other zeroed, and any kind but 1 counts as proportional.
  format.lineSpacing1 = kind == 1 ? value : 0;
  format.lineSpacing2 = kind == 1 ? 0 : value;
  SteParagraphMask mask;
  // Both fields are applied even though one is 0: a fixed spacing left behind would win over a new
  // proportional one when GetLineSpacing reads it back.
  mask.set(paragraph_field::lineSpacing1);
  mask.set(paragraph_field::lineSpacing2);
  const ZunResult result = t.applyParagraph(range, format, mask);
  // The result is held back until after the scroll, which runs whether or not the format was
  // applied, unless drawing is off.
  if (t.drawMode_ != kTextDrawNone) t.ScrollToSelection();
  return result;
}

ZunResult CZunTextParagraphs::GetIndents(const TextRange* range, int64_t& left, int64_t& right, int64_t& first,
                                         uint32_t& uniformBits) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  left = format.leftIndent;
  right = format.rightIndent;
  first = format.firstIndent;
  // One bit for each indent: 1 left, 2 right, 4 first line. With left and first uniform and right
  // mixed, the answer is 5.
  uniformBits = (mask.has(paragraph_field::leftIndent) ? 1u : 0u) | (mask.has(paragraph_field::rightIndent) ? 2u : 0u) |
                (mask.has(paragraph_field::firstIndent) ? 4u : 0u);
  return kOk;
}

ZunResult CZunTextParagraphs::SetIndents(const TextRange* range, int64_t left, int64_t right, int64_t first,
                                         uint32_t mask) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.leftIndent = left;
  format.rightIndent = right;
  format.firstIndent = first;
  SteParagraphMask fields;
  // The bits are those GetIndents answers with: a mask of 5 sets the left and first indents and
  // leaves the right one out. Bits above 4 are ignored, and 0 names no field.
  if (mask & 1) fields.set(paragraph_field::leftIndent);
  if (mask & 2) fields.set(paragraph_field::rightIndent);
  if (mask & 4) fields.set(paragraph_field::firstIndent);
  return t.applyParagraph(range, format, fields);
}

ZunResult CZunTextParagraphs::GetSpacing(const TextRange* range, int64_t& top, int64_t& bottom, uint32_t& uniformBits) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  SteParagraphMask mask;
  const SteParagraphRecord format = t.formatOver(range, mask);
  top = format.spaceBefore;
  bottom = format.spaceAfter;
  // Here bit 1 stands for the space above and bit 2 for the space below, so 3 means that both are
  // uniform.
  uniformBits = (mask.has(paragraph_field::spaceBefore) ? 1u : 0u) | (mask.has(paragraph_field::spaceAfter) ? 2u : 0u);
  return kOk;
}

ZunResult CZunTextParagraphs::SetSpacing(const TextRange* range, int64_t top, int64_t bottom, uint32_t mask) {
  CZunText& t = self();
  SteParagraphRecord format;
  format.spaceBefore = top;
  format.spaceAfter = bottom;
  SteParagraphMask fields;
  // A value whose bit is missing is still copied into the record, but its field is not named in
  // the mask: with mask 2 only bottom is asked for.
  if (mask & 1) fields.set(paragraph_field::spaceBefore);
  if (mask & 2) fields.set(paragraph_field::spaceAfter);
  return t.applyParagraph(range, format, fields);
}

ZunResult CZunTextParagraphs::GetTabCount(const TextRange* range, int64_t& count) {
  CZunText& t = self();
  // Cleared before the document is checked, so a failed call still leaves a count of 0.
  count = 0;
  if (!t.document_) return kErrBadParam;
  std::vector<SteTabUse> tabs;
  ste_GetTabs(*t.document_, t.toBytes(range), tabs, nullptr, nullptr);
  count = static_cast<int64_t>(tabs.size());
  return kOk;
}

ZunResult CZunTextParagraphs::GetTab(const TextRange* range, int64_t index, int32_t& type, int64_t& position,
                                     bool& uniform) {
  CZunText& t = self();
  type = 0;
  position = 0;
  uniform = false;
  if (!t.document_) return kErrBadParam;
  std::vector<SteTabUse> tabs;
  std::vector<int64_t> same;
  // Fills two lists side by side: the tabs, and for each a number that is not 0 when the tab
  // counts as uniform over the range.
  ste_GetTabs(*t.document_, t.toBytes(range), tabs, &same, nullptr);
  // An index past the last tab reads the last one; with no tabs there is none to read.
  if (index < 1 || tabs.empty()) return kErrOutOfRange;
  // Indexes count from 1: of three tabs, index 2 reads tabs[1], and index 7 reads tabs[2].
  const auto i = std::min(static_cast<size_t>(index - 1), tabs.size() - 1);
  type = static_cast<int32_t>(tabs[i].tab.tabKind);
  position = tabs[i].tab.tabPosition;
  // A tab with no entry in the second list is answered as not uniform.
  uniform = i < same.size() && same[i] != 0;
  return kOk;
}

ZunResult CZunTextParagraphs::AddTab(const TextRange* range, int32_t type, int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  // The type goes on as the tab's kind, so a type of 0 makes the very call that RemoveTab makes.
  ste_SetTab(*t.document_, t.toBytes(range), {type, position, 0, 0}, t.drawMode_);
  return kOk;
}

ZunResult CZunTextParagraphs::RemoveTab(const TextRange* range, int64_t position) {
  CZunText& t = self();
  if (!t.document_) return kErrBadParam;
  // Removal is the same engine call as adding, with kind 0 at the position of the tab to take
  // away.
  ste_SetTab(*t.document_, t.toBytes(range), {0, position, 0, 0}, t.drawMode_);
  return kOk;
}

ZunResult CZunTextParagraphs::GetInsertionLineHeight(int64_t& height) {
  CZunText& t = self();
  height = 0;
  if (!t.document_) return kErrBadParam;
  int64_t start = 0, end = 0;
  t.GetSelection(start, end);
  // The selection's ends are taken in either order: for 12 and 5 the height is asked for at 5.
  height = static_cast<int64_t>(t.EnsureView().InsertionLineHeight(std::min(start, end)));
  return kOk;
}

}  // namespace ruvi
