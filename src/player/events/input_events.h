// Turns input records into script events: clicks, drags, touches, gestures, keys and composed text.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void evt_MouseEvent(MovieScriptEnv& env, const EventRecord& record);
void evt_TouchEvent(MovieScriptEnv& env, const EventRecord& record);
// The topmost sprite under the pointer that wants rollovers, on the window's stage or on a film loop or movie that a
// sprite of it plays, hears mouseEnter as the pointer comes onto it, mouseWithin at each new frame while the pointer
// stays, and mouseLeave as the pointer, or the sprite, goes, before the next one hears mouseEnter. `env` is the
// window's movie's.
void evt_TrackRollover(MovieScriptEnv& env, GfxPoint point, bool newFrame);
// The pointer is in the window of `env`'s movie; a sprite of another window's movie that had the rollover hears it go.
void evt_NotePointerIn(MovieScriptEnv& env);
// A sprite whose scripts are about to end hears mouseLeave first when it has the rollover, as does the sprite of a
// film loop or movie that it plays.
void evt_EndRollover(StageContext& stage, int channel);
// Scrolls the scroll box under the pointer a line a notch, as its scroll bar would; answers whether there was one.
bool evt_WheelEvent(MovieScriptEnv& env, const EventRecord& record);
// Clamps a point into the rectangle of the channel's constraint.
GfxPoint evt_ConstrainPoint(MovieScriptEnv& env, int channel, GfxPoint point);

// These answer whether the record was handled.
bool evt_PassToFieldEditor(MovieScriptEnv& env, const EventRecord& record);
bool evt_KeyDownEntry(MovieScriptEnv& env, const EventRecord& record);
bool evt_KeyUpEntry(MovieScriptEnv& env, const EventRecord& record);
bool evt_TextInputEntry(MovieScriptEnv& env, const EventRecord& record);
void evt_NoteKey(MovieScriptEnv& env, int16_t keyCode, uint32_t character);
// Puts off the timeout of the env's movie, whose input came on `stage`, and of each movie around that stage that it
// plays in, as far as their setting `counts` says this kind of input does.
void evt_NoteUserEvent(MovieScriptEnv& env, const StageContext& stage, bool MovieScriptEnv::*counts);
// Where the keys of `env`'s window go: the movie playing in a sprite, at any depth, whose field or module sprite has
// the keyboard focus, while `env`'s own movie gives it to none; otherwise `env`.
MovieScriptEnv& evt_KeyFocusEnv(MovieScriptEnv& env);

// Picks the cursor of the frontmost sprite under the pointer that has one, or else the movie's.
void evt_ChooseCursor(MovieScriptEnv& env);
// Shows the env's cursor on the platform; nothing for no env.
void evt_ShowCursor(MovieScriptEnv* env);

}  // namespace ruvi
