// Movies that play in windows of their own, as the engine and the shell see them.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void win_NewStageWindow(ScriptRuntime& runtime);
void win_CloseAll(ScriptRuntime& runtime);
void win_DisposeWindows(ScriptRuntime& runtime);
// One engine step of every window's movie.
void win_StepAll(ScriptRuntime& runtime);
// Answers whether the event was for one of these windows.
bool win_DispatchEvent(ScriptRuntime& runtime, const EventRecord& record);
// To the frame script and the movie scripts of each.
void win_BroadcastMessage(ScriptRuntime& runtime, Symbol message);

}  // namespace ruvi
