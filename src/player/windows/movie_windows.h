// Movies that play in windows of their own, as the engine and the shell see them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void win_NewStageWindow(ScriptRuntime& runtime);
// When a movie closes: a stage that an authoring host took out of its dock into a window of its own is docked again,
// with the authoring style (visible at start only when asked), no rectangle and the document type, and shown as the
// stage again.
void win_LeaveStageWindowMode(ScriptRuntime& runtime, bool visibleAtStart);
void win_CloseAll(ScriptRuntime& runtime);
void win_DisposeWindows(ScriptRuntime& runtime);
// One engine step of every window's movie.
void win_StepAll(ScriptRuntime& runtime);
// Answers whether the event was for one of these windows.
bool win_DispatchEvent(ScriptRuntime& runtime, const EventRecord& record);
// A press on the stage, or its activation, brings it to the front.
void win_NoteStageEvent(ScriptRuntime& runtime, const EventRecord& record);
// To the frame script and the movie scripts of each.
void win_BroadcastMessage(ScriptRuntime& runtime, Symbol message);
// Turns the trace on or off in every movie but the caller's.
void win_SetDebugModeAll(MovieScriptEnv& caller, bool on);

}  // namespace ruvi
