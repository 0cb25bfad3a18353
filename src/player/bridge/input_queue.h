// A script that runs long gives the shell its turn now and then. Input that arrives meanwhile waits here, and may
// abort the script.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

bool evt_IsAbortKey(const EventRecord& record);
// Answers whether the shell wants the script to stop.
bool evt_YieldToShell(ScriptRuntime& runtime);
inline bool evt_IsBusy(const ScriptRuntime& runtime) { return runtime.busyCount > 0; }

// Holds a click, key, window close or menu choice for later, and answers whether it did. The mouse's touches and
// gestures are its clicks; other input is never held.
bool evt_QueueInputEvent(MovieScriptEnv& env, const EventRecord& record);
std::optional<QueuedEvent> evt_TakeQueuedEvent(ScriptRuntime& runtime);
void evt_DropQueuedEventsOf(ScriptRuntime& runtime, const Window* window);
void dropQueuedClicks(ScriptRuntime& runtime);
// Answers whether there were any.
bool evt_FlushInputEvents(MovieScriptEnv& env);

}  // namespace ruvi
