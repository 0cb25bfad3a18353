#include "player/editing/edited_field.h"

#include "graphics/port/window_port.h"
#include "movie/member/member_store.h"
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
  const GfxRect area = caretRect(offset).offset(spriteRect().topLeft()).intersection(spriteRect());
  gfx_SetUpdateArea(plr_GetStageView(*env_.movieContext), area);
}

void EditedField::hideCaret() {
  plr_SetChannelEditing(*stage_, channel_, caret(), false);
  gfx_SetUpdateArea(plr_GetStageView(*env_.movieContext), {});
}

void EditedField::scroll(ScrollKind kind, bool up, int32_t amount) {
  if (data_->boxType == BoxType::Scroll) fld_ScrollMember(stage_.get(), *member_, kind, up, amount);
}

void EditedField::scrollTo(int32_t offset) {
  if (caretRect(offset).top < 0) return scroll(ScrollKind::ToLine, false, fld_LineOfOffset(drawnText(), offset));
  for (int32_t bottom = caretRect(offset).bottom; bottom > spriteRect().height();) {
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
  const int32_t room = std::max(fld_CountFullLinesInHeight(drawn, 0, true, spriteRect().height()), 1);
  const int32_t lines = fld_LineOfOffset(drawn, length()) + 1;
  return lines > room || (lines == room && fld_PointOfOffset(drawn, length())->x > spriteRect().width());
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

void EditedField::deleteRange(FieldRange range) {
  if (range.empty()) return;
  const int32_t start = fld_CharStart(text(), range.start);
  const int32_t end = fld_NextCharOffset(text(), fld_PrevCharOffset(text(), range.end));
  if (!fld_DeleteText(text(), start, end - start)) return;
  textChanged();
  select(start, start);
  scrollTo(start);
  showCaret(start);
}

namespace {

bool leadsTo(std::string text, std::span<const TextEdit> edits, std::string_view result) {
  for (const TextEdit& edit : edits) {
    if (edit.start > text.size() || edit.removed > text.size() - edit.start) return false;
    text.replace(edit.start, edit.removed, edit.inserted);
  }
  return text == result;
}

// A stretch of the editor's text that the field did not take: `editorBytes` there stand for `fieldBytes` of the
// field's text, which kept what it had.
struct RefusedStretch {
  size_t start = 0;  // in the editor's text as it stands
  size_t editorBytes = 0;
  size_t fieldBytes = 0;
  size_t end() const { return start + editorBytes; }
};

// Where a place in the editor's text that lies outside the stretches, or at an end of one, lies in the field's. A
// stretch that the editor has emptied lies at one place; `pastEmpty` puts that place after its bytes in the field.
size_t fieldPlace(std::span<const RefusedStretch> refused, size_t place, bool pastEmpty) {
  size_t shifted = place;
  for (const RefusedStretch& stretch : refused) {
    if (stretch.end() < place || (stretch.end() == place && (stretch.editorBytes > 0 || pastEmpty))) {
      shifted = shifted - stretch.editorBytes + stretch.fieldBytes;
    }
  }
  return shifted;
}

// Whether the change removes or inserts within the stretch, not only beside it.
bool touches(const RefusedStretch& stretch, const TextEdit& edit) {
  if (edit.removed == 0) return stretch.start < edit.start && edit.start < stretch.end();
  return edit.start < stretch.end() && edit.start + edit.removed > stretch.start;
}

}  // namespace

// Each change is made as the user made it, so that the text around it keeps its styles, wherever the changes lie. A
// change that a limited box refuses is left out, as a key typed there would be, and so is a later one within what was
// left out; the others are made where they fall in the field's text. Changes that do not lead from the field's text
// to the editor's (the text was set behind the editor) leave it to one replacement of the part that differs.
void EditedField::takeEdited(std::string_view chars, std::span<const TextEdit> edits) {
  if (!leadsTo(std::string(text().chars.view()), edits, chars)) {
    replaceWhatDiffers(chars);
    setCaret(length());
    scrollTo(length());
    return;
  }
  std::vector<RefusedStretch> refused;  // in order and apart
  for (const TextEdit& edit : edits) {
    const size_t editEnd = edit.start + edit.removed;
    const auto grows = static_cast<ptrdiff_t>(edit.inserted.size()) - static_cast<ptrdiff_t>(edit.removed);
    const auto first = std::ranges::find_if(refused, [&](const RefusedStretch& each) { return touches(each, edit); });
    auto last = first;
    while (last != refused.end() && touches(*last, edit)) ++last;
    if (first != last) {
      // Left out with what it changes: the stretches it reaches become one.
      const size_t start = std::min(edit.start, first->start);
      const size_t end = std::max(editEnd, std::prev(last)->end());
      const RefusedStretch merged{start, static_cast<size_t>(static_cast<ptrdiff_t>(end - start) + grows),
                                  fieldPlace(refused, end, false) - fieldPlace(refused, start, true)};
      auto each = refused.insert(refused.erase(first, last), merged);
      for (++each; each != refused.end(); ++each) each->start += grows;
      continue;
    }
    // A change beside an emptied stretch is made after what the stretch kept.
    const bool taken = replace(static_cast<int32_t>(fieldPlace(refused, edit.start, true)),
                               static_cast<int32_t>(edit.removed), edit.inserted);
    auto later = std::ranges::find_if(refused, [&](const RefusedStretch& each) { return each.end() > edit.start; });
    for (auto each = later; each != refused.end(); ++each) each->start += grows;
    if (!taken) refused.insert(later, {edit.start, edit.inserted.size(), edit.removed});
  }
  setCaret(length());
  scrollTo(length());
}

// Takes nothing when the box refuses the new text.
bool EditedField::replace(int32_t start, int32_t count, std::string_view chars) {
  const std::optional<TextStyle> style = count > 0 ? std::optional(fld_GetStyleAt(text(), start)) : std::nullopt;
  const Ref<FieldText> removed = count > 0 ? fld_CopyText(text(), start, count) : nullptr;
  if (count > 0) {
    fld_DeleteText(text(), start, count);
    textChanged();
  }
  state().pendingStyle = style;
  const bool inserted = chars.empty() || insert(chars, start);
  state().pendingStyle.reset();
  if (!inserted && removed) {
    fld_InsertRange(text(), *removed, start, 0, removed->length());
    textChanged();
  }
  return inserted;
}

// Only the part between the longest same start and end is replaced.
void EditedField::replaceWhatDiffers(std::string_view chars) {
  const std::string_view old = text().chars.view();
  size_t same = 0;
  while (same < old.size() && same < chars.size() && old[same] == chars[same]) ++same;
  while (same > 0 && ((same < old.size() && txt_IsContinuation(old[same])) ||
                      (same < chars.size() && txt_IsContinuation(chars[same]))))
    --same;
  size_t sameEnd = 0;
  while (sameEnd < old.size() - same && sameEnd < chars.size() - same &&
         old[old.size() - 1 - sameEnd] == chars[chars.size() - 1 - sameEnd])
    ++sameEnd;
  while (sameEnd > 0 && txt_IsContinuation(old[old.size() - sameEnd])) --sameEnd;
  if (same == old.size() && same == chars.size()) return;

  const auto start = static_cast<int32_t>(same);
  const auto replaced = static_cast<int32_t>(old.size() - same - sameEnd);
  const std::optional<TextStyle> style = replaced > 0 ? std::optional(fld_GetStyleAt(text(), start)) : std::nullopt;
  if (!replace(start, replaced, chars.substr(same, chars.size() - same - sameEnd)) &&
      data_->boxType == BoxType::Limit) {
    // A limited box keeps as much of the edited text as it holds, from where the change begins: the old text after
    // the change goes, and the new follows a character at a time, each after the first in the style of the one
    // before it.
    fld_DeleteText(text(), start, length() - start);
    textChanged();
    state().pendingStyle = style;
    for (std::string_view rest = chars.substr(same); !rest.empty(); rest.remove_prefix(txt_NextChar(rest, 0))) {
      if (!insert(rest.substr(0, txt_NextChar(rest, 0)), length())) break;
    }
    state().pendingStyle.reset();
  }
}

void EditedField::compose(std::string_view chars, bool composing) {
  FieldEditState& edit = state();
  if (!edit.mark) {
    edit.mark = selection().empty() ? FieldRange{caret(), caret()} : selection();
    edit.markStyle = fld_GetStyleAt(text(), edit.mark->start);
  }
  deleteRange(*edit.mark);
  const int32_t start = caret();
  edit.pendingStyle = edit.markStyle;
  if (composing) edit.pendingStyle->face |= kFaceMarked;
  const int32_t end = insert(chars, start) ? start + static_cast<int32_t>(chars.size()) : start;
  edit.pendingStyle.reset();
  edit.mark = composing ? std::optional(FieldRange{start, end}) : std::nullopt;
  select(end, end);
  moveCaret(end);
}

}  // namespace ruvi
