// The stage whose channels a running script addresses.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// Null for an interpreter without a movie.
inline StageContext* scriptStage(VmContext& vm) {
  const MovieScriptEnv* env = envOf(vm);
  return env && env->movie->stage ? &env->stage() : nullptr;
}

}  // namespace ruvi
