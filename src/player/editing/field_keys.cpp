// The keys and the pointer in a focused field. The field is in one of four states, each with its handler: it has a
// caret, it has a selection, or a selection is being dragged by characters or by words.
#include "platform/text/normalize.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "player/editing/edited_field.h"
#include "player/editing/field_editing.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using Handler = bool (*)(MovieScriptEnv&, const EventRecord&);

// A pointer moving sooner than this after a press starts no drag, so a slightly shaky click only
// places the caret: a move after 249 ms is ignored, one after 250 ms begins the selection.
constexpr uint32_t kDragDelayMs = 250;

// Either button will do, and so will a touch, which is what the left button arrives as.
EventType typeOf(const EventRecord& event) {
  switch (event.type) {
    case EventType::TouchEnded:
    case EventType::RightMouseUp: return EventType::MouseUp;
    case EventType::TouchMoved: return EventType::MouseMoved;
    case EventType::TouchBegan: return event.doubleClick ? EventType::DoubleClick : EventType::MouseDown;
    case EventType::RightMouseDown: return EventType::MouseDown;
    case EventType::RightDoubleClick: return EventType::DoubleClick;
    default: return event.type;
  }
}

bool hasShift(const EventRecord& event) { return event.modifiers & kModifierShift; }

// The letter of an editing shortcut, or 0.
char shortcutOf(const EventRecord& event) {
  // Without the bound the cast would fold wide characters onto letters: U+0163 would be cut to
  // 0x63 and pass for 'c'. The zero used instead is not found in the list below.
  const char letter = event.character <= 'z' ? txt_ToLowerAscii(static_cast<char>(event.character)) : '\0';
  return (event.modifiers & kModifierCommand) && std::string_view("acvxz").find(letter) != std::string::npos ? letter
                                                                                                             : 0;
}

bool shortcutsEnabled(const EditedField& field) { return field.env().movie->info.flag(MovieInfoFlag::EditShortcuts); }

bool passOn(EditedField& field, Handler state, const EventRecord& event) {
  // Installed before the call, so that a handler which switches to yet another state has the last
  // word.
  field.env().editHandler = state;
  return state(field.env(), event);
}

std::optional<int32_t> offsetOfPress(const EditedField& field, const EventRecord& event) {
  return field.offsetAt(event.point - field.textRect().topLeft());
}

// Leaves the caret's offset as it is, which matters for fld_KeyDragChars: it takes the caret as
// the end that stays fixed. Callers that want it elsewhere set it first.
void startSelection(EditedField& field, int32_t from, int32_t to, Handler state = fld_KeySelection) {
  field.select(from, to);
  field.hideCaret();
  field.env().editHandler = state;
  field.redraw();
}

// Looks for the offset on the neighbouring line that lies nearest to the caret's right edge, so
// the caret keeps roughly its place across the box.
int32_t offsetOnNextLine(const EditedField& field, int32_t offset, bool up) {
  FieldText& text = field.drawnText();
  const int32_t line = fld_LineOfOffset(text, offset) + (up ? -1 : 1);
  const std::optional<FieldHit> hit = fld_NearestOffsetOnLine(text, line, field.caretRect(offset).right);
  // There is no such line above the first or below the last; the caret then goes to the very start
  // or end of the text.
  if (!hit) return up ? 0 : field.length();
  // The nearest gap at the end of a line can count as the start of the line after it. Stepping
  // back over the line end keeps the caret on the line that was asked for.
  return fld_LineOfOffset(text, hit->offset) == line ? hit->offset : fld_BackOverLineEnd(text, hit->offset);
}

// The text moves under a caret that stays where it is in the box.
int32_t offsetOnNextPage(EditedField& field, int32_t offset, bool up) {
  // Measured before the scroll, because the same point in the box is looked up afterwards. Half
  // the height down puts that point inside a line and not on its edge: a caret with top 40 and
  // height 12 gives 46.
  const GfxRect caret = field.caretRect(offset);
  field.scroll(ScrollKind::Page, up);
  return field.offsetAt({caret.right, caret.top + caret.height() / 2}).value_or(offset);
}

bool movesBack(uint8_t key) { return key == kKeyHome || key == kKeyPageUp || key == kKeyLeft || key == kKeyUp; }
bool moves(uint8_t key) {
  return movesBack(key) || key == kKeyEnd || key == kKeyPageDown || key == kKeyRight || key == kKeyDown;
}
bool pages(uint8_t key) { return key == kKeyPageUp || key == kKeyPageDown; }
bool deletes(uint8_t key) { return key == kKeyBackspace || key == kKeyForwardDelete; }
// Escape and Enter on the keypad type nothing: they end the editing, as a press outside the field does, once no
// script has kept them.
bool endsEditing(uint8_t key) { return key == kKeyEscape || key == kKeyEnter; }

// Answers true, so the key counts as consumed although the field has lost the focus.
bool endEditing(MovieScriptEnv& env) {
  fld_DropSpriteEdit(env);
  return true;
}

// Callers must have tested the key with moves(), since any other key would be taken for Down. A
// page key also scrolls the box as it is worked out, so this is to be asked once for each key
// press.
int32_t destinationOf(EditedField& field, uint8_t key, int32_t offset) {
  switch (key) {
    case kKeyHome: return 0;
    case kKeyEnd: return field.length();
    case kKeyLeft: return fld_PrevCharOffset(field.text(), offset);
    case kKeyRight: return fld_NextCharOffset(field.text(), offset);
    default:
      return pages(key) ? offsetOnNextPage(field, offset, movesBack(key))
                        : offsetOnNextLine(field, offset, movesBack(key));
  }
}

void moveFromCaret(EditedField& field, const EventRecord& event) {
  const int32_t from = field.caret();
  const int32_t to = destinationOf(field, event.keyCode, from);
  if (!hasShift(event)) return field.moveCaret(to);
  field.scrollTo(to);
  // With single-unit characters, Shift and Left at 5 select 4 to 5 and put the caret at 4, while
  // Shift and Right select 5 to 6 and leave it at 5. For both keys the caret ends up at the start
  // of the selection.
  if (event.keyCode != kKeyRight) field.setCaret(to);
  startSelection(field, pages(event.keyCode) ? to : from, to);
}

void typeAtCaret(EditedField& field, const EventRecord& event) {
  const char shortcut = shortcutOf(event);
  // The letter of a shortcut is never typed, not even when the movie has shortcuts turned off;
  // only a paste goes further than the next line.
  if (!shortcut) field.type(txt_UnpackChar(event.character));
  if (shortcut != 'v' || !shortcutsEnabled(field)) return;
  // Lines in the field end in CR, so the clipboard's LF is converted first. A clipboard without
  // text gives an empty string.
  field.type(txt_ConvertLineEnds(ui_ClipboardGetText().value_or(""), LineEnd::Lf, LineEnd::Cr));
}

bool keyAtCaret(EditedField& field, const EventRecord& event) {
  const uint8_t key = event.keyCode;
  const int32_t caret = field.caret();
  // With no text there is nothing to move over or delete, and the key is left for others to
  // handle.
  if ((moves(key) || deletes(key)) && field.length() == 0) return false;
  if (moves(key)) {
    moveFromCaret(field, event);
  } else if (deletes(key)) {
    // Both keys go by whole characters. With the caret at 5 and single-unit characters, Backspace
    // removes 4 to 5 and forward delete 5 to 6.
    field.deleteRange(key == kKeyBackspace ? FieldRange{fld_PrevCharOffset(field.text(), caret), caret}
                                           : FieldRange{caret, fld_NextCharOffset(field.text(), caret)});
    field.redraw();
  } else if (key != kKeyTab && event.character != 0) {
    typeAtCaret(field, event);
  }
  // Shift makes a selection only with the keys that move; what it types or deletes leaves the caret alone.
  if (!hasShift(event) || !moves(key)) field.select(field.caret(), field.caret());
  // Tab and keys without a character do nothing above but still count as consumed, unlike in
  // keyInSelection.
  return true;
}

bool pressAtCaret(EditedField& field, const EventRecord& event) {
  // Noted even for a press that selects nothing, since fld_KeyCaret measures the delay of a drag
  // from it.
  field.state().mouseDownTime = event.time;
  if (field.length() == 0) return false;
  field.state().mouseDownInField = true;
  const std::optional<int32_t> offset = offsetOfPress(field, event);
  if (!offset) return false;
  field.scrollTo(*offset);
  // The caret is already there, so neither it nor the selection needs to change.
  if (*offset == field.caret()) return true;
  if (hasShift(event)) {
    // The caret stays put as the fixed end, and the drag handler takes over at once without
    // waiting for the delay.
    startSelection(field, field.caret(), *offset, fld_KeyDragChars);
  } else {
    field.select(0, 0);
    field.showCaret(*offset);
  }
  return true;
}

// Goes by the caret and not by the pointer, so it relies on an earlier press having put the caret
// in the word.
void selectWordAtCaret(EditedField& field) {
  const std::optional<FieldRange> word = fld_WordBounds(field.text(), field.caret());
  if (!word || field.length() == 0) return;
  field.setCaret(word->start);
  // Together with mouseDownInField this makes the next move in fld_KeySelection a drag by words
  // that never lets go of this word.
  field.state().wordAnchor = *word;
  field.state().mouseDownInField = true;
  startSelection(field, word->start, word->end);
}

// Keys that go back move the start of the selection, and the others its end.
void extendSelection(EditedField& field, uint8_t key) {
  FieldRange range = field.selection();
  // Page keys start from the caret, the others from the end they move. With 4 to 7 selected, a
  // page that lands on 2 gives 2 to 7, one that lands on 5 gives 4 to 5, and one that lands on 20
  // gives 4 to 20.
  const int32_t to = destinationOf(field, key, pages(key) ? field.caret() : movesBack(key) ? range.start : range.end);
  ((pages(key) ? to < range.start : movesBack(key)) ? range.start : range.end) = to;
  field.select(range.start, range.end);
  // Follows the end that moved, so that a further page key carries on from there.
  field.setCaret(to);
  field.scrollTo(to);
  field.redraw();
}

bool collapseAndPassOn(EditedField& field, int32_t offset, const EventRecord& event) {
  // The selection has to be empty before the event is passed on. While there is one, fld_KeyCaret
  // sends events back to fld_KeySelection, and the two would call each other without end.
  field.select(offset, offset);
  field.showCaret(offset);
  return passOn(field, fld_KeyCaret, event);
}

bool typeOverSelection(EditedField& field, const EventRecord& event) {
  const FieldRange range = field.selection();
  const char shortcut = shortcutOf(event);
  // These shortcuts count as consumed but leave the text alone; going on would delete the
  // selection.
  if (shortcut && (shortcut == 'a' || shortcut == 'z' || !shortcutsEnabled(field))) return true;
  if (shortcut == 'c' || shortcut == 'x') {
    // Copied before the deletion below, which a cut shares with typing.
    ui_ClipboardSetText(fld_GetChars(field.text(), range.start, range.end - range.start));
  }
  if (shortcut == 'c') return true;
  // Read while the selected text is still there, so that what replaces it takes the style of its
  // first character.
  field.state().pendingStyle = fld_GetStyleAt(field.text(), range.start);
  const int32_t caret = field.caret();
  const FieldRange whole = field.wholeChars(range);
  const Ref<FieldText> taken =
      shortcut == 'x' ? nullptr : fld_CopyText(field.text(), whole.start, whole.end - whole.start);
  field.deleteRange(range);
  if (shortcut == 'x') field.redraw();
  // The length shows whether the key put anything in. Of ten characters with three selected seven
  // remain, and if there are still seven after the key, the box refused it.
  const int32_t left = field.length();
  // Nothing is selected now, so the event is handled as one at a caret: a character is typed, 'v'
  // pastes, and 'x' adds nothing more.
  const bool consumed = passOn(field, fld_KeyCaret, event);
  // The style is for what this key types; a cut types nothing, and what is typed later elsewhere keeps its own.
  field.state().pendingStyle.reset();
  // A box too small for what replaces the selection refuses the whole edit: the selected text stays, still selected.
  if (taken && field.limited() && field.length() == left) {
    field.putBack(*taken, whole);
    // deleteRange moved the caret to the start of the range, so the offset saved earlier is
    // restored.
    field.setCaret(caret);
    // Also puts back fld_KeySelection, which passing the key on had replaced.
    startSelection(field, whole.start, whole.end);
  }
  return consumed;
}

bool keyInSelection(EditedField& field, const EventRecord& event) {
  const uint8_t key = event.keyCode;
  if (deletes(key)) {
    field.deleteRange(field.selection());
    // The event is not passed on, or the same key would delete one more character at the caret.
    field.env().editHandler = fld_KeyCaret;
    field.redraw();
    return true;
  }
  if (!moves(key)) return event.character != 0 && key != kKeyTab && typeOverSelection(field, event);
  // The key still acts after the collapse. With 4 to 7 selected, Right collapses to 7 and then
  // moves to 8; the other keys start from the caret.
  if (!hasShift(event))
    return collapseAndPassOn(field, key == kKeyRight ? field.selection().end : field.caret(), event);
  extendSelection(field, key);
  return true;
}

void pressInSelection(EditedField& field, const EventRecord& event) {
  const FieldRange range = field.selection();
  // Collapsing to the start is only a step on the way: pressAtCaret then moves the caret to the
  // place pressed.
  if (!hasShift(event)) return void(collapseAndPassOn(field, range.start, event));
  field.state().mouseDownInField = true;
  const std::optional<int32_t> offset = offsetOfPress(field, event);
  if (!offset) return;
  field.scrollTo(*offset);
  if (*offset < range.start) field.setCaret(*offset);
  // Of the two ends, the one that stays is the far end for a press before the selection and the
  // start for any other. With 4 to 7 selected, a press at 2 gives 2 to 7, one at 5 gives 4 to 5
  // and one at 9 gives 4 to 9.
  startSelection(field, *offset, *offset < range.start ? range.end : range.start, fld_KeyDragChars);
}

// A pointer above or below a box that scrolls moves it by a line, and one beside lines that are not wrapped takes
// the character past that edge into the selection, which moves the text sideways to show it.
std::optional<int32_t> offsetOfDrag(EditedField& field, GfxPoint point) {
  const GfxRect rect = field.textRect();
  // Pulls a value to one unit inside the edge it passed, where there is text to hit. Between 10
  // and 110, a value of 5 becomes 11 and 110 becomes 109.
  const auto inside = [](int32_t value, int32_t low, int32_t high) {
    return value < low ? low + 1 : value >= high ? high - 1 : value;
  };
  if (point.y < rect.top || point.y >= rect.bottom) field.scroll(ScrollKind::Line, point.y < rect.top);
  const bool beside = point.x < rect.left || point.x >= rect.right;
  const bool back = point.x < rect.left;
  point = GfxPoint{inside(point.x, rect.left, rect.right), inside(point.y, rect.top, rect.bottom)} - rect.topLeft();
  // Limited to the layout's width as well, which can be narrower than the rectangle.
  std::optional<int32_t> offset = field.offsetAt({std::min(point.x, field.drawnText().layout.width), point.y});
  if (!offset || field.drawnText().layout.wrap || !beside) return offset;
  FieldText& drawn = field.drawnText();
  const int32_t step = (back ? fld_PrevCharOffset : fld_NextCharOffset)(drawn, *offset);
  const int32_t line = fld_LineOfOffset(drawn, *offset);
  // The step is taken only if it stays on the same line and, going forward, within the visible
  // characters: a line that starts at 20 with 8 visible allows up to 28.
  if (fld_LineOfOffset(drawn, step) == line && (back || step <= drawn.lines[line].start + drawn.lines[line].visible))
    offset = step;
  field.scrollSideways(*offset);
  return offset;
}

void endDrag(EditedField& field) {
  field.state().mouseDownInField = false;
  const FieldRange range = field.selection();
  // The caret was hidden when the drag began, so a drag that selected nothing has to show it
  // again.
  if (range.empty()) {
    field.showCaret(field.caret());
  } else {
    field.setCaret(std::min(field.caret(), range.end));
  }
  field.env().editHandler = range.empty() ? fld_KeyCaret : fld_KeySelection;
  field.redraw();
}

// Answers false on every path, so the pointer's events go on to others even while they change the
// selection.
bool drag(MovieScriptEnv& env, const EventRecord& event, bool byWords) {
  EditedField field(env);
  if (field && typeOf(event) == EventType::MouseUp) endDrag(field);
  if (!field || typeOf(event) != EventType::MouseMoved) return false;
  const std::optional<int32_t> offset = offsetOfDrag(field, event.point);
  if (!offset) return false;
  const FieldRange here = byWords ? *fld_WordBounds(field.text(), *offset) : FieldRange{*offset, *offset};
  const FieldRange anchor = byWords ? field.state().wordAnchor : FieldRange{field.caret(), field.caret()};
  // The selection spans the anchor and the place under the pointer, whichever comes first. With
  // the word 10 to 15 as anchor, a pointer in the word 3 to 8 gives 3 to 15, and one in 20 to 24
  // gives 10 to 24.
  const FieldRange range{std::min(here.start, anchor.start), std::max(here.end, anchor.end)};
  // Many moves stay within one character or word; these cost no redraw.
  if (range == field.selection()) return false;
  field.select(range.start, range.end);
  field.redraw();
  return false;
}

}  // namespace

bool fld_KeyCaret(MovieScriptEnv& env, const EventRecord& event) {
  EditedField field(env);
  if (!field) return false;
  // The selection can have been made without a change of handler, as when editing begins. Only for
  // text input is the other handler's answer passed back; other events are reported as not
  // consumed.
  if (!field.selection().empty()) return passOn(field, fld_KeySelection, event) && event.type == EventType::TextInput;
  FieldEditState& state = field.state();
  switch (typeOf(event)) {
    case EventType::MouseUp: state.mouseDownInField = false; return false;
    case EventType::MouseDown: return pressAtCaret(field, event);
    case EventType::DoubleClick: selectWordAtCaret(field); return false;
    case EventType::MouseMoved:
      // A move counts only after a press that landed in this field's text, and once the delay is
      // over.
      if (!state.mouseDownInField || event.time - state.mouseDownTime < kDragDelayMs) return false;
      field.hideCaret();
      return passOn(field, fld_KeyDragChars, event);
    case EventType::KeyDown: return endsEditing(event.keyCode) ? endEditing(env) : keyAtCaret(field, event);
    case EventType::KeyUp: return true;
    case EventType::TextInput: field.compose(event.text, event.composing); return true;
    default: return false;
  }
}

bool fld_KeySelection(MovieScriptEnv& env, const EventRecord& event) {
  EditedField field(env);
  if (!field) return false;
  // The selection was emptied while this handler was installed, so the caret returns and its
  // handler takes over.
  if (field.selection().empty()) {
    field.showCaret(field.selection().end);
    passOn(field, fld_KeyCaret, event);
    return false;
  }
  switch (typeOf(event)) {
    case EventType::MouseUp: field.state().mouseDownInField = false; return false;
    case EventType::MouseDown: pressInSelection(field, event); return false;
    // With the button still down, moving on extends by whole words from the word anchor; without
    // it the selection stays as it is.
    case EventType::MouseMoved: return field.state().mouseDownInField && passOn(field, fld_KeyDragWords, event);
    case EventType::KeyDown: return endsEditing(event.keyCode) ? endEditing(env) : keyInSelection(field, event);
    case EventType::TextInput: field.compose(event.text, event.composing); return true;
    default: return false;
  }
}

bool fld_KeyDragChars(MovieScriptEnv& env, const EventRecord& event) { return drag(env, event, false); }
bool fld_KeyDragWords(MovieScriptEnv& env, const EventRecord& event) { return drag(env, event, true); }

}  // namespace ruvi
