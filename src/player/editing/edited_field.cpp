#include "player/editing/edited_field.h"

#include <algorithm>

#include "graphics/port/window_port.h"
#include "movie/member/member_store.h"
#include "platform/input/system_events.h"
#include "platform/text/text.h"
#include "player/editing/field_editing.h"
#include "player/playback/playback.h"

namespace ruvi {

EditedField::EditedField(MovieScriptEnv& env) : env_(env), stage_(env.editStage), channel_(env.focusChannel) {
  if (!stage_ || !stage_->hasChannel(channel_ - 1)) return;
  member_ = mbr_FindMember(*stage_->player, state().member);
  if (!member_ || !isTextMember(*member_) || !lock_.emplace(stage_.get(), *member_)) return;
  if (member_->data<FieldData>().text) data_ = &member_->data<FieldData>();
}

std::optional<int32_t> EditedField::offsetAt(GfxPoint point) const {
  const std::optional<FieldHit> hit = fld_NearestOffsetAtPoint(drawnText(), point);
  return hit ? std::optional(hit->offset) : std::nullopt;
}

void EditedField::select(int32_t from, int32_t to) {
  mbr_SetFieldSelection(stage_.get(), *member_, std::min(from, to), std::max(from, to));
}

void EditedField::showCaret(int32_t offset) {
  plr_SetChannelEditing(*stage_, channel_, offset, true);
  const GfxRect area = caretRect(offset).offset(textRect().topLeft()).intersection(textRect());
  gfx_SetUpdateArea(plr_GetStageView(*env_.movieContext), area);
}

void EditedField::hideCaret() {
  plr_SetChannelEditing(*stage_, channel_, caret(), false);
  gfx_SetUpdateArea(plr_GetStageView(*env_.movieContext), {});
}

void EditedField::scroll(ScrollKind kind, bool up, int32_t amount) {
  if (data_->boxType == BoxType::Scroll) fld_ScrollMember(stage_.get(), *member_, kind, up, amount);
}

// The text moves sideways to bring the caret into the box: past the right edge by as little as does it, a column
// short of the edge so that the caret does not cover the last glyph's ink, as typing goes on there; past the left edge
// a third of the box further, so that what lies before the caret shows too, as after a move to a shorter line. It
// never moves further than shows the end of the widest line, and lines that all fit in the box, as in one limited to
// its size, do not move.
void EditedField::scrollSideways(int32_t offset) {
  FieldText& drawn = drawnText();
  const std::optional<GfxPoint> pen = fld_PointOfOffset(drawn, offset);
  const int32_t line = fld_LineOfOffset(drawn, offset);
  if (drawn.layout.wrap || !pen || line < 0) return;
  constexpr int32_t kCaretRoom = 2;
  const int32_t width = drawn.layout.width;
  const int64_t x = int64_t{drawn.lines[line].x} + pen->x;
  int64_t left = drawn.scrollLeft;
  if (x < left) left = x - width / 3;
  if (x + kCaretRoom > left + width) left = x + kCaretRoom - width;
  int64_t first = 0;
  int64_t last = 0;
  for (const FieldLine& each : drawn.lines) {
    first = std::min<int64_t>(first, each.x);
    if (each.width > width) last = std::max(last, int64_t{each.x} + each.width + kCaretRoom - width);
  }
  left = std::clamp(left, first, std::max(first, last));
  // The member's own text keeps the place in its own pixels, for a copy scaled from it again.
  text().scrollLeft = static_cast<int32_t>(left * text().layout.width / std::max(width, 1));
  drawn.scrollLeft = static_cast<int32_t>(left);
}

void EditedField::unscrollSideways() {
  text().scrollLeft = 0;
  drawnText().scrollLeft = 0;
}

void EditedField::scrollTo(int32_t offset) {
  scrollSideways(offset);
  if (caretRect(offset).top < 0) return scroll(ScrollKind::ToLine, false, fld_LineOfOffset(drawnText(), offset));
  for (int32_t bottom = caretRect(offset).bottom; bottom > textRect().height();) {
    scroll(ScrollKind::Line, false);
    const int32_t before = std::exchange(bottom, caretRect(offset).bottom);
    if (bottom >= before) break;
  }
}

void EditedField::moveCaret(int32_t offset) {
  scrollTo(offset);
  showCaret(offset);
  redraw();
}

void EditedField::redraw() { plr_UpdateStage(*env_.movieContext, kUpdateRedraw); }

void EditedField::textChanged() { mbr_NoteMediaChange(stage_.get(), *member_); }

bool EditedField::overflows() const {
  if (data_->boxType != BoxType::Limit) return false;
  FieldText& drawn = drawnText();
  const int32_t room = std::max(fld_CountFullLinesInHeight(drawn, 0, true, textRect().height()), 1);
  const int32_t lines = fld_LineOfOffset(drawn, length()) + 1;
  return lines > room || (lines == room && fld_PointOfOffset(drawn, length())->x > textRect().width());
}

bool EditedField::insert(std::string_view chars, int32_t position) {
  if (chars.empty() || !txt_IsValidUtf8(chars.substr(0, txt_NextChar(chars, 0)))) return false;
  position = fld_CharStart(text(), position);
  const auto count = static_cast<int32_t>(chars.size());
  if (!fld_InsertText(text(), chars, position)) return false;
  if (const auto style = std::exchange(state().pendingStyle, {})) fld_SetStyle(text(), *style, position, count);
  textChanged();
  if (!overflows()) return true;
  fld_DeleteText(text(), position, count);
  textChanged();
  return false;
}

bool EditedField::type(std::string_view chars) {
  const int32_t position = caret();
  if (!insert(chars, position)) return false;
  moveCaret(position + static_cast<int32_t>(chars.size()));
  return true;
}

FieldRange EditedField::wholeChars(FieldRange range) const {
  return {fld_CharStart(text(), range.start), fld_NextCharOffset(text(), fld_PrevCharOffset(text(), range.end))};
}

void EditedField::deleteRange(FieldRange range) {
  if (range.empty()) return;
  const auto [start, end] = wholeChars(range);
  if (!fld_DeleteText(text(), start, end - start)) return;
  textChanged();
  select(start, start);
  scrollTo(start);
  showCaret(start);
}

void EditedField::putBack(const FieldText& taken, FieldRange range) {
  if (!fld_InsertRange(text(), taken, range.start, 0, taken.length())) return;
  textChanged();
  select(range.start, range.end);
}

void EditedField::compose(std::string_view chars, bool composing) {
  FieldEditState& edit = state();
  if (!edit.mark) {
    const FieldRange selected = selection().empty() ? FieldRange{} : wholeChars(selection());
    edit.mark = selection().empty() ? FieldRange{caret(), caret()} : selection();
    edit.markStyle = fld_GetStyleAt(text(), edit.mark->start);
    edit.composedOver =
        limited() && !selected.empty() ? fld_CopyText(text(), selected.start, selected.end - selected.start) : nullptr;
    edit.caretBeforeComposing = caret();
  }
  deleteRange(*edit.mark);
  const int32_t start = caret();
  edit.pendingStyle = edit.markStyle;
  if (composing) edit.pendingStyle->face |= kFaceMarked;
  const bool inserted = insert(chars, start);
  const int32_t end = inserted ? start + static_cast<int32_t>(chars.size()) : start;
  edit.pendingStyle.reset();
  // A box too small for a text of the composition refuses the whole composition: the selection that it replaced
  // stays, still selected. A composition given up, whose last text is empty, has nothing for the box to refuse.
  if (edit.composedOver && !inserted && !chars.empty()) {
    const Ref<FieldText> taken = std::exchange(edit.composedOver, nullptr);
    edit.mark.reset();
    putBack(*taken, {start, start + taken->length()});
    setCaret(edit.caretBeforeComposing);
    hideCaret();
    return redraw();
  }
  edit.mark = composing ? std::optional(FieldRange{start, end}) : std::nullopt;
  if (!composing) edit.composedOver = nullptr;
  select(end, end);
  moveCaret(end);
  if (composing) offerInputPlace(start);
}

// The input method shows its words at the composed text, where the field draws it: from a line the height of the
// text's size above its baseline to just below it.
void EditedField::offerInputPlace(int32_t offset) {
  FieldText& drawn = drawnText();
  const std::optional<GfxPoint> pen = fld_PointOfOffset(drawn, offset);
  const int32_t line = fld_LineOfOffset(drawn, offset);
  if (!pen || line < 0) return;
  constexpr int32_t kRoom = 2;
  // The pen is measured from the start of its line, which the field's alignment moves along.
  const GfxPoint at = *pen + GfxPoint{drawn.lines[line].x - drawn.scrollLeft, -drawn.scrollTop} + textRect().topLeft();
  ui_SetTextInputRect({at.x, at.y - fld_GetStyleAt(drawn, offset).size - kRoom, at.x, at.y + kRoom});
}

}  // namespace ruvi
