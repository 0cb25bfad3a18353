// Which player, movie and interpreter a module's call is about.
#pragma once

#include <type_traits>

#include "interfaces/host/results.h"
#include "movie/records/entry_scope.h"
#include "player/playback/sprite_input.h"
#include "player/records/script_env.h"
#include "script/interpreter/invoke.h"
#include "stage/stage_context.h"

namespace ruvi {

// Those of the innermost entry point; where that names none, the player's first movie. Null without a player.
PlayerRecord* callingPlayer();
StageContext* callingStage();
VmContext* callingVm();
EngineRecord* callingEngine();

// Host objects keep their stage's record, which outlasts its movie.
inline bool isOpen(const StageContext* stage) { return stage && !stage->disposed && stage->movie; }

// The movie's interpreter, else the player's own.
VmContext* vmOf(const StageContext& stage);

// Runs `work` on behalf of the stage; once its movie has closed the answer is `otherwise`. A movie that a sprite plays
// is played by that sprite's stage meanwhile, as while the sprite steps it, so that what a module's call into it
// changes (a handler that a transfer calls back) is drawn in the sprite.
template <class Work, class Result = std::invoke_result_t<Work, StageContext&>>
Result inMovie(Ref<StageContext> stage, std::type_identity_t<Result> otherwise, Work work) {
  const EngineLock lock;
  if (!isOpen(stage.get())) return otherwise;
  const EntryScope scope(*stage);
  const PlayedMovieStage played(*stage);
  return work(*stage);
}

// The same for work that needs the movie's scripts.
template <class Work>
ZunResult inScriptEnv(Ref<StageContext> stage, Work work) {
  return inMovie(std::move(stage), kErrInternal, [&](StageContext& entered) -> ZunResult {
    return entered.movie->scriptEnv ? work(*entered.movie->scriptEnv) : kErrInternal;
  });
}

// A script error that arises meanwhile does not reach the script that called the module.
class QuietErrors {
 public:
  explicit QuietErrors(VmContext& vm) : vm_(vm), hadFailed_(vm.failed()) {}
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
  ~QuietErrors();

 private:
  VmContext& vm_;
  bool hadFailed_;
};

template <class Work>
ZunResult withCallingVm(Work work) {
  VmContext* vm = callingVm();
  if (!vm) return kErrBadParam;
  const QuietErrors quiet(*vm);
  return work(*vm);
}

// Calls a handler or a built-in. A failure leaves `result` as it was.
ZunResult callByName(Symbol name, std::span<const ScriptValue> arguments, ScriptValue* result,
                     CallOptions options = {});
inline ZunResult callByName(Symbol name, std::initializer_list<ScriptValue> arguments, ScriptValue* result = nullptr) {
  return callByName(name, std::span(arguments.begin(), arguments.size()), result);
}

}  // namespace ruvi
