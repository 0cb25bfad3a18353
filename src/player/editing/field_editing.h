// Which sprite has the keyboard focus: an editable field, or a module sprite that takes keys. Channels count from 1.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// False when the sprite cannot take the focus, and for a field that has it already.
bool fld_BeginSpriteEdit(MovieScriptEnv& env, StageContext& stage, int channel, bool selectAll, EditKind kind);
// Without `force`, only when the sprite no longer takes the focus.
void fld_EndSpriteEdit(MovieScriptEnv& env, bool force);
// Closes the in-place editor that shows a field. A module sprite hears of it unless `silently`.
void fld_StopEditing(MovieScriptEnv& env, bool silently = false);

// Records which channel shows a caret, if `on`, and moves its member's text position there.
bool plr_SetChannelEditing(StageContext& stage, int channel, int32_t position, bool on);

// The handlers of a focused field, one for each state. Each answers whether it consumed the event.
bool fld_KeyCaret(MovieScriptEnv& env, const EventRecord& event);
bool fld_KeySelection(MovieScriptEnv& env, const EventRecord& event);
bool fld_KeyDragChars(MovieScriptEnv& env, const EventRecord& event);
bool fld_KeyDragWords(MovieScriptEnv& env, const EventRecord& event);

}  // namespace ruvi
