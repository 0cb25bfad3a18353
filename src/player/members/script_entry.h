// How the code of this folder enters the player on behalf of a script.
#pragma once

#include "movie/records/entry_scope.h"
#include "player/records/script_env.h"

namespace ruvi {

// Runs `work` with the stage of the script's movie, inside an entry scope. Without a movie the answer is `otherwise`.
template <class Result, class Work>
Result inScriptMovie(VmContext& vm, Result otherwise, Work work) {
  const MovieScriptEnv* env = envOf(vm);
  if (!env || !env->movie->stage) return otherwise;
  const Ref<StageContext> stage(env->movie->stage);
  const EntryScope scope(*stage);
  return work(*stage);
}

}  // namespace ruvi
