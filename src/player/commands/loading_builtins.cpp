// Loading and unloading members, frames and whole movies ahead of their use.
#include "movie/cast/cast_table.h"
#include "movie/preloading.h"
#include "movie/records/entry_scope.h"
#include "player/commands/builtin_tables.h"
#include "player/core/player_core.h"
#include "player/facade/script_paths.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/value_conversions.h"
#include "player/playback/movie_switching.h"

namespace ruvi {
namespace {

// Given to the script as the result of `preloadMovie` and `unloadMovie`, where 0 means success. A
// movie that cannot be had raises no script error.
constexpr int kMovieNotAvailable = 209;

// Any idle load mode but 0 makes the preload commands pass on that loading should wait for idle
// time.
bool loadsWhenIdle(MovieScriptEnv& env) { return mov_GetIdleLoadSettings(*env.runtime->player).mode != 0; }

// The arguments are tested before the entry scope opens, so a bad range returns without touching
// the movie.
ScriptValue preloadFrames(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = val_FrameRangeArgs(call, true);
  if (call.failed()) return {};
  const EntryScope scope(env.stage());
  return mov_PreloadFrames(*env.stage().movie, first, last, loadsWhenIdle(env));
}

ScriptValue unloadFrames(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = val_FrameRangeArgs(call, false);
  const EntryScope scope(env.stage());
  if (!call.failed()) mov_UnloadFrames(*env.stage().movie, first, last);
  return {};
}

// A failed argument cuts the test short, so `first` and `last` are used only when they were read
// properly. The answer is then false.
ScriptValue frameReady(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = val_FrameRangeArgs(call, false);
  const EntryScope scope(env.stage());
  ZunResult status = kOk;
  return !call.failed() && mov_FramesReady(*env.stage().movie, first, last, true, false, status);
}

ScriptValue ramNeeded(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = val_FrameRangeArgs(call, false);
  const EntryScope scope(env.stage());
  return call.failed() ? 0 : mov_FramesSize(*env.stage().movie, first, last);
}

// Reads one end of a member range. After an earlier failure the argument is not parsed. The caller
// must test `call.failed()` before using the result.
MovieMemberRef memberWithinCast(ScriptCall& call, int position) {
  MovieMemberRef ref;
  if (!call.failed()) val_ParseMemberRef(call.vm, call[position], ref);
  plr_DefaultCastLib(call.vm, ref);
  // The cast library is filled in first because the upper limit is that library's own member
  // count. In a library of 10 members, 0 and 10 pass, while -1 and 11 fail.
  if (ref.member < 0 || ref.member > plr_MemberCountOfCastLib(call.vm, ref.castLib)) {
    call.fail(ScriptError::NoSuchMember, call[position]);
  }
  return ref;
}

// Without arguments the range runs from member 1 of castLib 1 to the movie's last member. With one
// argument both ends are the same, so `preloadMember 5` gives 5 to 5.
std::pair<MovieMemberRef, MovieMemberRef> plr_ReadMemberRangeArgs(MovieScriptEnv& env, ScriptCall& call) {
  if (call.count() == 0) return {{1, 1}, mov_GetLastMemberRef(*env.stage().movie)};
  const MovieMemberRef first = memberWithinCast(call, 1);
  return {first, call.has(2) ? memberWithinCast(call, 2) : first};
}

// The result is the reference that `plr_PreloadMembers` returns, turned into an integer.
ScriptValue preloadMembers(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = plr_ReadMemberRangeArgs(env, call);
  if (call.failed()) return {};
  return plr_MemberRefToInt(plr_PreloadMembers(call.vm, first, last, loadsWhenIdle(env)));
}

ScriptValue unloadMembers(MovieScriptEnv& env, ScriptCall& call) {
  const auto [first, last] = plr_ReadMemberRangeArgs(env, call);
  if (!call.failed()) plr_UnloadMembers(call.vm, first, last);
  return {};
}

// The first frame defaults to 1 and the last to the first, so a name alone preloads frame 1, and a
// name with 5 preloads only frame 5.
ScriptValue preloadMovie(MovieScriptEnv& env, ScriptCall& call) {
  const std::string_view name = call.text(1);
  const int32_t first = int32Argument(call, 2, 1), last = int32Argument(call, 3, first);
  if (call.failed()) return {};
  const auto path = locateForScript(call.vm, name, FileKind::Movie);
  if (!path) return kMovieNotAvailable;
  // As the running movie was loaded: a blank one, for instance, may not preload protected casts.
  const PreloadRequest request{.path = *path,
                               .firstFrame = first,
                               .lastFrame = last,
                               .queueOnly = loadsWhenIdle(env),
                               .flags = plr_GetMovieLoadFlags(*env.movieContext) & ~uint32_t{kLoadAgain}};
  if (plr_PreloadMovie(*env.movieContext, request) != LoadResult::Failed) return 0;
  // Takes the error off the player and drops it, since the script learns of the failure from the
  // returned number.
  plr_TakeLastError(*env.runtime->player);
  return kMovieNotAvailable;
}

// Answers 0 only when a preloaded movie was found at the path and unloaded. A name that cannot be
// located and a movie that was not preloaded give the same number.
ScriptValue unloadMovie(MovieScriptEnv& env, ScriptCall& call) {
  if (!call.expectCount(1)) return {};
  const std::string_view name = call.text(1);
  if (call.failed()) return {};
  const auto path = locateForScript(call.vm, name, FileKind::Movie);
  if (!path || !plr_FindPreloadedMovie(*env.runtime->player, *path)) return kMovieNotAvailable;
  plr_UnloadPreloadedMovie(*env.runtime->player, *path);
  return 0;
}

// Finishing and cancelling differ only in the function given as `End`. A missing tag counts as 0.
template <void (*End)(PlayerRecord&, int32_t)>
ScriptValue endIdleLoad(MovieScriptEnv& env, ScriptCall& call) {
  const int32_t tag = int32Argument(call, 1, 0);
  if (call.failed()) return {};
  // The scope has to be open before `End` runs, because the result is what `ok()` reports
  // afterwards.
  const EntryScope scope(env.stage());
  End(*env.runtime->player, tag);
  return scope.ok();
}

ScriptValue idleLoadDone(MovieScriptEnv& env, ScriptCall& call) {
  return mov_IsIdleLoadDone(*env.runtime->player, int32Argument(call, 1));
}

// The cast and member spellings share one function, so a change to `preloadMembers` or
// `unloadMembers` reaches both names.
constexpr BuiltinRecord kBuiltins[] = {
    {sym::preload, inMovie<preloadFrames>, "-"},
    {sym::unload, inMovie<unloadFrames>, "-"},
    {sym::frameReady, inMovie<frameReady>, "x"},
    {sym::ramNeeded, inMovie<ramNeeded>, "x2"},
    {sym::preloadCast, inMovie<preloadMembers>, "-"},
    {sym::preloadMember, inMovie<preloadMembers>, "-"},
    {sym::unloadCast, inMovie<unloadMembers>, "-"},
    {sym::unloadMember, inMovie<unloadMembers>, "-"},
    {sym::preloadMovie, inMovie<preloadMovie>, "-"},
    {sym::unloadMovie, inMovie<unloadMovie>, "-"},
    {sym::finishIdleLoad, inMovie<endIdleLoad<mov_FinishIdleLoad>>, "-"},
    {sym::cancelIdleLoad, inMovie<endIdleLoad<mov_CancelIdleLoad>>, "-"},
    {sym::idleLoadDone, inMovie<idleLoadDone>, "d1d"},
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid after the return.
BuiltinTable loadingBuiltins() { return kBuiltins; }

}  // namespace ruvi
