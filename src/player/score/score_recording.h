// The commands with which a script writes the score, frame by frame. All but the first need an open recording.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

inline bool scr_IsRecording(const MovieScriptEnv& env) { return env.recordingStage != nullptr; }

void scr_BeginRecording(MovieScriptEnv& env);
void scr_UpdateFrame(MovieScriptEnv& env);
// Both `insertFrame` and `duplicateFrame`.
void scr_InsertFrame(MovieScriptEnv& env);
void scr_DeleteFrame(MovieScriptEnv& env);
void scr_ClearFrame(MovieScriptEnv& env);
void scr_EndRecording(MovieScriptEnv& env);

}  // namespace ruvi
