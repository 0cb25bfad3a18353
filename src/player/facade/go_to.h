// Going to a frame or to another movie on behalf of a script or a module, with all the events that belong to it.
#pragma once

#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/files/path_ref.h"
#include "player/records/script_env.h"

namespace ruvi {

// Not once the player has stopped, nor while the movie is left for another, nor from prepareMovie, beginSprite or
// endSprite. A handler that a module calls may: its go waits for the step (see plr_TakeDeferredGo).
inline bool mayMovePlayhead(const MovieScriptEnv& env) {
  return env.player->state != PlayState::Stopped && !env.leavingMovie &&
         (!env.inSystemEvent || env.reportsModuleCallErrors());
}

// False only for a label that the movie lacks. A movie that cannot be opened is reported in an alert.
bool plr_GoToFrame(VmContext& vm, const GoTarget& target);
// `target` is a label, a number, #next, #previous or #loop. Anything else, and a missing label, is a script error.
void play_GoToValue(VmContext& vm, const ScriptValue& target, std::optional<std::string> movie = {});
// Leaves the current frame, and runs the new one up to its enterFrame.
void scr_JumpToFrame(MovieScriptEnv& env, int frame);
// A module calls its handlers in the midst of a frame, as a world steps: the go that one asks for is kept, and taken
// here, where the movie's step begins. The last one asked for wins. True when it took a movie in a sprite to a frame
// that has yet to hear its prepareFrame and enterFrame.
bool plr_TakeDeferredGo(MovieScriptEnv& env);

// What a caller of plr_GoToMovieAsync keeps from one call to the next.
using PreloadSlot = std::optional<PathRef>;
// Without a slot it switches at once. With one it preloads the movie, and is called again until it sets `done`.
ZunResult plr_GoToMovieAsync(MovieScriptEnv& env, const GoTarget& target, PreloadSlot* slot, bool& done);
void plr_ReleasePreloadSlot(PlayerRecord& player, PreloadSlot& slot);

}  // namespace ruvi
