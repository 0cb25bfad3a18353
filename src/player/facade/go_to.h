// Going to a frame or to another movie on behalf of a script or a module, with all the events that belong to it.
#pragma once

#include <optional>
#include <string>

#include "platform/base/result.h"
#include "platform/files/path_ref.h"
#include "player/records/script_env.h"

namespace ruvi {

struct GoTarget {
  std::optional<std::string> movie;
  std::optional<std::string> label;  // in place of the frame
  int64_t frame = 1;
};

// Not once the player has stopped, nor from prepareMovie, beginSprite or endSprite.
inline bool mayMovePlayhead(const MovieScriptEnv& env) {
  return env.player->state != PlayState::Stopped && !env.inSystemEvent;
}

// False only for a label that the movie lacks. A movie that cannot be opened is reported in an alert.
bool plr_GoToFrame(VmContext& vm, const GoTarget& target);
// `target` is a label, a number, #next, #previous or #loop. Anything else, and a missing label, is a script error.
void play_GoToValue(VmContext& vm, const ScriptValue& target, std::optional<std::string> movie = {});
// Leaves the current frame, and runs the new one up to its enterFrame.
void scr_JumpToFrame(MovieScriptEnv& env, int frame);

// What a caller of plr_GoToMovieAsync keeps from one call to the next.
using PreloadSlot = std::optional<PathRef>;
// Without a slot it switches at once. With one it preloads the movie, and is called again until it sets `done`.
ZunResult plr_GoToMovieAsync(MovieScriptEnv& env, const GoTarget& target, PreloadSlot* slot, bool& done);
void plr_ReleasePreloadSlot(PlayerRecord& player, PreloadSlot& slot);

}  // namespace ruvi
