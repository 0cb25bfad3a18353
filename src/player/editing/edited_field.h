// The field that has the keyboard focus, for the length of one event: its caret, its selection and the changes that
// typing makes. Points and rectangles are those of its text as it is drawn, scaled with the stage.
#pragma once

#include "movie/media/field_data.h"
#include "movie/member/residency.h"
#include "player/records/script_env.h"
#include "stage/sprites/sprite_types.h"
#include "stage/view/presentation.h"

namespace ruvi {

class EditedField {
 public:
  explicit EditedField(MovieScriptEnv& env);
  // False when the field or its sprite is gone; nothing else may then be used.
  explicit operator bool() const { return data_ != nullptr; }

  MovieScriptEnv& env() const { return env_; }
  FieldEditState& state() const { return env_.fieldEdit; }
  FieldText& text() const { return *data_->text; }
  FieldText& drawnText() const { return *mbr_GetStageScaledText(*member_, stage_.get()); }
  int32_t length() const { return text().length(); }
  int32_t caret() const { return fld_CharStart(text(), data_->caret); }
  FieldRange selection() const { return data_->selection; }
  // Inside the sprite's frame and margin, where the text is drawn.
  GfxRect textRect() const { return spr_GetFieldTextRect(stage_->sprites[channel_ - 1], *member_); }
  GfxRect caretRect(int32_t offset) const { return fld_CaretRect(drawnText(), offset).value_or(GfxRect{}); }
  // The nearest gap between characters.
  std::optional<int32_t> offsetAt(GfxPoint point) const;

  void setCaret(int32_t offset) { fld_SetMaxLength(stage_.get(), *member_, offset); }
  // The ends may come in either order.
  void select(int32_t from, int32_t to);
  void showCaret(int32_t offset);
  void hideCaret();
  // These two move only a box that scrolls, and the second also lines that are not wrapped sideways.
  void scroll(ScrollKind kind, bool up, int32_t amount = 1);
  void scrollTo(int32_t offset);
  void scrollSideways(int32_t offset);
  // Lines that are not wrapped are back at the box's left edge, as a field not being edited shows them.
  void unscrollSideways();
  // Shows the caret there, in view.
  void moveCaret(int32_t offset);
  void redraw();

  // False, with nothing changed, for ill-formed text and for more than a limited box holds.
  bool insert(std::string_view chars, int32_t position);
  // Inserts at the caret and moves it on.
  bool type(std::string_view chars);
  FieldRange wholeChars(FieldRange range) const;
  // Widened to whole characters. The caret goes to its start.
  void deleteRange(FieldRange range);
  // Puts back, selected, the range that `taken` was copied from before it was deleted.
  void putBack(const FieldText& taken, FieldRange range);
  bool limited() const { return data_->boxType == BoxType::Limit; }
  // From an input method: `composing` text replaces what was being composed, and other text ends the composition.
  void compose(std::string_view chars, bool composing);
  void offerInputPlace(int32_t offset);

 private:
  bool overflows() const;
  void textChanged();

  MovieScriptEnv& env_;
  Ref<StageContext> stage_;
  int channel_;
  MemberRecord* member_ = nullptr;
  std::optional<MediaLock> lock_;
  FieldData* data_ = nullptr;
};

}  // namespace ruvi
