// Keeps the compiled script of a member in step with its text.
#pragma once

#include "movie/records/cast_lib_record.h"
#include "player/records/script_env.h"

namespace ruvi {

// How a compiled script names its member: castLib << 16 | member.
constexpr int32_t memberWordOf(PlayerMemberRef ref) { return ref.castLib << 16 | static_cast<uint16_t>(ref.member); }
constexpr PlayerMemberRef memberOfWord(int32_t word) {
  return {static_cast<int16_t>(word >> 16), static_cast<int16_t>(word)};
}

// The cast's script context, made when it has none.
int ensureScriptContext(VmContext& vm, CastLibRecord& cast);
// That of the movie's active cast, where the primary handlers and loose text are compiled.
int activeScriptContext(MovieScriptEnv& env);

void evt_CompileMemberScript(MovieScriptEnv& env, PlayerMemberRef member);
void evt_ClearMemberScript(MovieScriptEnv& env, PlayerMemberRef member);
// Before the member's text changes: its script, when a handler still runs it, keeps the text it was made from.
void evt_KeepMemberScriptInUse(MovieScriptEnv& env, PlayerMemberRef member);

}  // namespace ruvi
