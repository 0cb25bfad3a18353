// What scripts ask of the application: stopping it, opening documents, the keyboard, and restricted playback.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

int64_t vm_Ticks();

// Halting stops the script's own player; quitting, restarting and shutting down stop the stage's as well.
void vm_Stop(MovieScriptEnv& env, StopCode code);
// The application may be empty.
bool vm_OpenDocument(MovieScriptEnv& env, std::string_view document, std::string_view application);

// No key is ever reported as held, the modifier keys included.
bool vm_CommandDown();
bool vm_OptionDown();
bool vm_ShiftDown();
bool vm_ControlDown();
bool vm_KeyPressedCode(MovieScriptEnv& env, int keyCode);
std::string vm_KeyPressedText(MovieScriptEnv& env);
int vm_KeyCodeOfChar(std::string_view text);
bool evt_InputAllowed(const MovieScriptEnv& env);

bool plr_IsWebSafeMode(VmContext& vm);
// Restricted playback cannot be left again. Answers whether it is on.
bool vm_SetSafePlayer(MovieScriptEnv& env, bool on);
// In restricted playback a script sees a file name only from the movie's folder on.
std::string vm_SafeFileName(VmContext& vm, std::string_view name);

}  // namespace ruvi
