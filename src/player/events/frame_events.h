// The script side of the movie's clock: one engine step, and the events of a frame and of a movie's life.
// For a film loop or a movie sprite, call these inside a StageScope.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// False when the score did not advance. `wait` gets the milliseconds until there is more to do.
bool evt_Step(MovieScriptEnv& env, uint32_t* wait);

bool evt_EnterFrame(MovieScriptEnv& env);
// Whether enterFrame would come within the handlers of too many enterFrames already, and not be sent.
bool evt_EnterFrameNestsTooDeep(const MovieScriptEnv& env);
bool evt_ExitFrame(MovieScriptEnv& env);
// For a movie in a sprite. The exitFrame answers whether the stage may move on.
bool evt_EnterNestedFrame(MovieScriptEnv& env);
bool evt_ExitFrameForNested(MovieScriptEnv& env);
// A movie in a sprite steps within the frame of the movie around it and has no time of its own between frames: once a
// step, unless a delay holds it, its due timeouts fire and it hears idle as often as its idle period lets it.
void evt_IdleForNested(MovieScriptEnv& env);
void evt_Idle(MovieScriptEnv& env);

bool evt_PrepareMovie(MovieScriptEnv& env);
bool evt_ResetForPrepareMovie(MovieScriptEnv& env);
void evt_StartMovie(MovieScriptEnv& env);
void evt_StopMovie(MovieScriptEnv& env);

// Sends cuePassed. The channel is a sprite's, or minus the number of a sound channel.
void evt_DeliverCuePoint(MovieScriptEnv& env, int channel, int number, std::string_view name);

}  // namespace ruvi
