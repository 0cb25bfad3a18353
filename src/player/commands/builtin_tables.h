// The player's commands and functions, in one table for each subject.
#pragma once

#include <span>

#include "player/records/script_env.h"
#include "script/core/script_call.h"

namespace ruvi {

using BuiltinTable = std::span<const BuiltinRecord>;

BuiltinTable playbackBuiltins();
BuiltinTable spriteBuiltins();
BuiltinTable effectBuiltins();
BuiltinTable loadingBuiltins();
BuiltinTable referenceBuiltins();
BuiltinTable movieBuiltins();
BuiltinTable inputBuiltins();
BuiltinTable systemBuiltins();
BuiltinTable preferenceBuiltins();

// Makes a built-in of one that needs the script's movie. In an interpreter without one it does nothing.
template <ScriptValue (*Builtin)(MovieScriptEnv&, ScriptCall&)>
ScriptValue inMovie(ScriptCall& call) {
  MovieScriptEnv* env = envOf(call.vm);
  return env ? Builtin(*env, call) : kVoid;
}

// The same of an action that has no arguments and no result.
template <void (*Action)(MovieScriptEnv&)>
ScriptValue actOnMovie(ScriptCall& call) {
  if (MovieScriptEnv* env = envOf(call.vm)) Action(*env);
  return {};
}

// For the commands that this platform has nothing for.
inline ScriptValue doNothing(ScriptCall&) { return {}; }

// An argument that is kept in 32 bits.
inline int32_t int32Argument(ScriptCall& call, int position) { return static_cast<int32_t>(call.integer(position)); }
inline int32_t int32Argument(ScriptCall& call, int position, int32_t absent) {
  return static_cast<int32_t>(call.integerOr(position, absent));
}

}  // namespace ruvi
