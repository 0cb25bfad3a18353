// Rows for the property tables of the top-level objects, whose subject is the running movie's script environment.
#pragma once

#include "player/properties/global_properties.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/interpreter/invoke.h"

namespace ruvi {

using EnvRow = PropertyRow<MovieScriptEnv>;

// Without a movie there are no properties.
inline bool accessProperty(std::span<const EnvRow> rows, VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  MovieScriptEnv* env = envOf(vm);
  if (!env || !env->movie->stage) return false;
  return isSet ? writeProperty(rows, *env, vm, name, value, ReadOnly::Refused)
               : readProperty(rows, *env, vm, name, value);
}

// `get` takes the environment, the interpreter, or nothing.
template <auto get>
ScriptValue read(VmContext& vm, MovieScriptEnv& env) {
  if constexpr (std::is_invocable_v<decltype(get), MovieScriptEnv&>) {
    return std::invoke(get, env);
  } else if constexpr (std::is_invocable_v<decltype(get), VmContext&>) {
    return get(vm);
  } else {
    return get();
  }
}

// `set` takes the environment and the value as an integer.
template <auto set>
void writeInteger(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  if (const auto number = val_ToIntegerOrError(vm, value)) set(env, static_cast<int32_t>(*number));
}

// An integer or a flag that is only kept; `field` answers a reference to it.
template <auto field>
constexpr EnvRow storedRow(Symbol name) {
  return {name, &read<field>, [](VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
            auto& stored = field(env);
            if (const auto number = val_ToIntegerOrError(vm, value)) {
              stored = static_cast<std::remove_reference_t<decltype(stored)>>(*number);
            }
          }};
}

template <auto member>
constexpr auto& runtimeSetting(MovieScriptEnv& env) {
  return env.runtime->*member;
}

template <auto member>
constexpr EnvRow runtimeRow(Symbol name) {
  return storedRow<&runtimeSetting<member>>(name);
}

template <GlobalPropCode code>
ScriptValue readSetting(VmContext& vm, MovieScriptEnv&) {
  return scr_GetMovieProp(vm, code);
}

template <GlobalPropCode code>
constexpr EnvRow settingRow(Symbol name) {
  return {name, &readSetting<code>,
          [](VmContext& vm, MovieScriptEnv&, const ScriptValue& value) { scr_SetMovieProp(vm, code, value); }};
}

// What the built-in function of that name answers.
template <Symbol name>
constexpr EnvRow builtinRow() {
  return {name, [](VmContext& vm, MovieScriptEnv&) {
            ScriptValue result = kVoid;
            zvq_CallHandler(vm, name, {}, &result, {.builtinsOnly = true});
            return result;
          }};
}

}  // namespace ruvi
