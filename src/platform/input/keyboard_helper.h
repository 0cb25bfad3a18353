// The keyboard helper: the one delegate, for the whole process, of the in-place editor while it edits a text sprite.
// It tells the sprite that opened the editor when the editing ends. A desktop shows no keyboard on the screen, so
// there is nothing here to move the editor out of the way of.
#pragma once

#include "platform/base/result.h"

namespace ruvi {

class TextView;

// Told with the caller given to ui_SetTextFieldHandler when the view's editing ends; it may destroy the view.
using TextFieldHandler = void (*)(void* caller, TextView& view);

// Makes the helper once; 0x80040002, and a line in the log, when it cannot be made.
ZunResult ui_CreateKeyboardHelper();
// Makes the helper the view's delegate for this caller; the view then owns the keyboard. An earlier view's editing
// ends first, and its caller is told.
ZunResult ui_SetTextFieldHandler(TextFieldHandler handler, TextView& view, void* caller);
// When the helper serves this caller: the view stops taking input, and the helper forgets view, caller and handler.
void ui_ShutdownKeyboardHelper(TextView& view, void* caller);

}  // namespace ruvi
