// The movie itself: its file, its stage, its frames and markers, and time codes.
#include "platform/base/log.h"
#include "player/commands/builtin_tables.h"
#include "player/core/player_core.h"
#include "player/facade/frame_labels.h"
#include "player/facade/movie_info.h"
#include "player/facade/script_paths.h"
#include "player/facade/stage_functions.h"
#include "player/facade/time_code.h"
#include "player/members/value_conversions.h"
#include "player/playback/movie_switching.h"
#include "script/trace/upcalls.h"

namespace ruvi {
namespace {

// `auto` lets one template take queries with different result types, such as a frame number or a
// name. They need only the interpreter, so these rows do without `inMovie`.
template <auto Query>
ScriptValue answer(ScriptCall& call) {
  return Query(call.vm);
}

template <int32_t GfxRect::*Side>
ScriptValue stageSide(MovieScriptEnv& env, ScriptCall&) {
  return scr_StageEdge(env).*Side;
}

template <uint64_t (*Measure)(const ChunkFile*)>
ScriptValue measureFile(MovieScriptEnv& env, ScriptCall&) {
  return Measure(plr_GetMovieContainer(*env.stage().movie));
}

ScriptValue markerList(MovieScriptEnv& env, ScriptCall& call) {
  return plr_GetMarkerList(call.vm, env.stage().movie->labels);
}

// A string is looked up as a frame label. An integer goes to the function that `go loop`, `go
// next` and `go previous` call with 0, 1 and -1. `label` shares this row function and so takes
// integers too.
ScriptValue marker(ScriptCall& call) {
  if (call[1].isString()) return val_FrameNumber(call.vm, call[1]);
  if (call[1].isInteger()) return plr_FrameOfMarker(call.vm, call[1].integer());
  return call.fail(ScriptError::WrongType, call[1]);
}

// A restricted interpreter is turned away before any path is made. A failed save raises no script
// error here: it is logged, and the script gets false.
ScriptValue saveMovie(MovieScriptEnv& env, ScriptCall& call) {
  if (!checkUnrestricted(call.vm, call.message)) return {};
  const PathRef path = path_MakeAbsolute(path_FromText(call[1].text()));
  // The movie whose script asks is saved: a movie playing in a sprite, not the one that shows it.
  if (plr_SaveMovie(*env.movieContext, call[1].isString() ? &path : nullptr, true, &env.stage())) return true;
  // Taking the error also supplies the text for the log line, so it must be taken once, here.
  logLine("The movie was not saved. {}", plr_TakeLastError(*env.runtime->player).text);
  // The callback is optional, so it is tested before the call.
  if (const auto& noteFailure = env.runtime->engine->callbacks.noteFailure) noteFailure();
  return false;
}

// Reads arguments 2 to 4 for both conversions, which therefore agree on their order. Arguments 3
// and 4 are flags, and any integer but 0 sets them.
TimeCodeFormat timeCodeFormat(ScriptCall& call) {
  return {static_cast<int16_t>(call.integer(2)), call.integer(3) != 0, call.integer(4) != 0};
}

ScriptValue framesToHms(ScriptCall& call) {
  const int32_t frames = int32Argument(call, 1);
  return plr_FramesToHms(frames, timeCodeFormat(call));
}

ScriptValue hmsToFrames(ScriptCall& call) {
  const std::string_view text = call.text(1);
  return plr_HmsToFrames(text, timeCodeFormat(call));
}

// The four stage rows differ only in the `GfxRect` side they name, and the two file size rows only
// in the measuring function.
constexpr BuiltinRecord kBuiltins[] = {
    {sym::frame, answer<plr_CurrentFrame>, "d0"},
    {sym::marker, marker, "x1"},
    {sym::label, marker, "x1"},
    {sym::labelList, answer<plr_GetLabelList>, "x0"},
    {sym::markerlist, inMovie<markerList>, "x0"},
    {sym::stageLeft, inMovie<stageSide<&GfxRect::left>>, "d0"},
    {sym::stageTop, inMovie<stageSide<&GfxRect::top>>, "d0"},
    {sym::stageRight, inMovie<stageSide<&GfxRect::right>>, "d0"},
    {sym::stageBottom, inMovie<stageSide<&GfxRect::bottom>>, "d0"},
    {sym::movie, answer<plr_GetMovieName>, "x0"},
    {sym::pathname, answer<plr_GetMovieFolder>, "x0"},
    {sym::movieFileSize, inMovie<measureFile<mov_ContainerFileSize>>, "d0"},
    {sym::movieFileFreeSize, inMovie<measureFile<mov_ContainerFreeSize>>, "d0"},
    {sym::saveMovie, inMovie<saveMovie>, "-"},
    {sym::framesToHms, framesToHms, "x4"},
    {sym::hmsToFrames, hmsToFrames, "x4"},
};

}  // namespace

BuiltinTable movieBuiltins() { return kBuiltins; }

}  // namespace ruvi
