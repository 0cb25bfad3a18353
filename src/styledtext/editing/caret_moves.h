// Moving the caret by the arrow keys: left and right by one character as the view groups characters, up and down
// to the line above or below at the caret's horizontal position, and extending the selection with them.
#pragma once

#include <cstdint>
#include <utility>

namespace ruvi {

struct SteDocument;

// A negative count moves left. Without drawing and without extending it only computes the offset.
int64_t ste_MoveCaret(SteDocument& document, int64_t count, uint16_t modifiers, bool draw);
void ste_MoveCaretVertically(SteDocument& document, uint16_t modifiers, int direction);
// The unit of a style whose characters take several bytes (an embedded object's two placeholder bytes) is one
// character to the caret: the unit that holds the offset, as [start, start + size); {offset, offset} elsewhere.
std::pair<int64_t, int64_t> ste_UnitAt(SteDocument& document, int64_t offset);
// One character on from the offset, backward or forward, as the caret and the editing keys step: a UTF-8
// character, the unit of a style whose characters take several bytes, or the view's cluster around it.
int64_t ste_CharacterStep(SteDocument& document, int64_t offset, bool backward);
// The start of the character that ends at the offset; 0 at 0.
int64_t ste_PrevCharStart(SteDocument& document, int64_t offset);
// The offset after the character that starts at the offset.
int64_t ste_NextCharStart(SteDocument& document, int64_t offset);
void ste_MoveSelectionBy(SteDocument& document, int64_t delta, uint16_t modifiers, bool throughPointer);
void ste_PlaceCaret(SteDocument& document, int64_t offset);

}  // namespace ruvi
