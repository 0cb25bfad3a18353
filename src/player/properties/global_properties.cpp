/*
 * Reads and writes movie-wide and system-wide properties by numeric code. A table pairs each code
 * with a getter and, where the property can be written, a setter. scr_GetMovieProp and
 * scr_SetMovieProp find the row through rowFor, which also insists on an environment whose movie
 * has a stage, so the row functions can rely on both. Values leave the table as 64-bit integers
 * and enter it as 32-bit ones. Plain fields get their rows from templates over member pointers,
 * while properties whose write must redraw, notify or restart something have functions of their
 * own.
 */
#include "player/properties/global_properties.h"

#include <utility>

#include "movie/modules/hosting.h"
#include "platform/base/error_word.h"
#include "platform/text/text.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "player/bridge/system_services.h"
#include "player/commands/play_stack.h"
#include "player/editing/edited_field.h"
#include "player/playback/playback.h"
#include "player/sound/sound_commands.h"
#include "registry/registry.h"
#include "script/core/conversions.h"
#include "script/core/script_error.h"
#include "script/values/color.h"
#include "sound/sound_channels.h"
#include "stage/cycle/frame_advance.h"
#include "stage/view/presentation.h"
#include "stage/view/stage_palette.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

using enum GlobalPropCode;

constexpr ZunID kNetworkClassId = ZunID("5ACE8E76-8011-11D0-B787-000502183E13");

// A null `set` makes the property read-only: scr_SetMovieProp then drops the write without an
// error. `get` is called unchecked, so a row must always supply it.
struct GlobalRow {
  GlobalPropCode code;
  int64_t (*get)(MovieScriptEnv&);
  void (*set)(MovieScriptEnv&, int32_t) = nullptr;
};

// `field` is a member of the environment, or a function that answers a reference.
template <auto field>
constexpr GlobalRow stored(GlobalPropCode code) {
  // std::invoke takes a pointer to a data member as well as a function, so fields of the
  // environment and helpers such as fixStageSize share this template.
  return {code, [](MovieScriptEnv& env) { return static_cast<int64_t>(std::invoke(field, env)); },
          [](MovieScriptEnv& env, int32_t value) {
            auto& target = std::invoke(field, env);
            // The cast goes to the type of the field itself, so for a bool any nonzero number
            // becomes true.
            target = static_cast<std::remove_reference_t<decltype(target)>>(value);
          }};
}

// The ticks since a moment, which a write moves.
template <int64_t MovieScriptEnv::*start>
constexpr GlobalRow stopwatch(GlobalPropCode code) {
  // Only the starting moment is stored, never the count. Writing 60 at tick 1000 puts the start at
  // 940, so a read at tick 1010 gives 70.
  return {code, [](MovieScriptEnv& env) { return vm_Ticks() - env.*start; },
          [](MovieScriptEnv& env, int32_t ticks) { env.*start = vm_Ticks() - ticks; }};
}

// With several moments the latest one counts, which gives the shortest time. A key at 500 and a
// click at 700, read at 760, give 60.
template <int64_t ScriptRuntime::*... moments>
int64_t ticksSince(MovieScriptEnv& env) {
  return vm_Ticks() - std::max({env.runtime->*moments...});
}

template <int64_t value>
int64_t always(MovieScriptEnv&) {
  return value;
}

int64_t scr_GetScreenDepth(MovieScriptEnv& env) { return stage_GetScreenDepth(plr_GetStageView(*env.movieContext)); }

// Maps a depth to its bit in the mask that ui_GetSupportedDepths answers. Depths 1, 2, 4, 8 and 16
// use the bit of their own number, 32 has a named bit and 24 the bit just below that. Others, such
// as 15, give 0 and so never pass the test in setScreenDepth.
uint32_t screenDepthBit(int32_t depth) {
  constexpr uint32_t kDirectDepths = 1 << 1 | 1 << 2 | 1 << 4 | 1 << 8 | 1 << 16;
  constexpr int32_t kDepth24 = 24, kDepth32 = 32;
  // The range is tested before the shift, because shifting by a negative count or by 32 and more
  // is undefined.
  if (depth > 0 && depth < kDepth24 && (kDirectDepths >> depth & 1)) return 1u << depth;
  return depth == kDepth24 ? kScreenDepthBit32 >> 1 : depth == kDepth32 ? kScreenDepthBit32 : 0;
}

void setScreenDepth(MovieScriptEnv& env, int32_t depth) {
  // Asking for the present depth or for one that is not supported does nothing and raises no
  // error.
  if (depth == scr_GetScreenDepth(env) || !(screenDepthBit(depth) & ui_GetSupportedDepths())) return;
  // A negative index means that no screen was found for the stage's window, and the depth is left
  // alone.
  if (const WindowScreen screen = ui_GetWindowScreen(plr_GetStageView(*env.movieContext)); screen.index >= 0) {
    ui_SetScreenDepth(screen.index, depth);
  }
}

void setPaused(MovieScriptEnv& env, int32_t paused) {
  if (paused) {
    // Only the pause that begins a halt records whether it came from exitFrame. Pausing again
    // while pausedFrame is 0 or more must not overwrite that, since resuming depends on it.
    if (env.pausedFrame < 0) env.pausedInExitFrame = env.inExitFrame;
    env.pausedFrame = stage_GetCurrentFrame(env.stage());
    // Like a jump, so that a pause in exitFrame keeps the frame.
    env.abort = true;
    snd_PauseAllChannels();
  } else {
    if (plr_IsNotStarted(*env.movieContext)) play_DoneIfAny(env.vm(), false);
    // Resuming a movie that is not paused leaves pausedFrame as it is, though the sound channels
    // are told to play either way. kResumedAfterExitFrame keeps the fact that exitFrame had
    // already begun when the pause came.
    if (env.pausedFrame >= 0) env.pausedFrame = env.pausedInExitFrame ? kResumedAfterExitFrame : kNotPaused;
    snd_PlayAllChannels();
  }
  err_Take();
}

// As offsets; a caret is an empty selection.
FieldRange scr_GetEditSelection(const EditedField& field) {
  // A stored selection of 0 to 0 stands for none, so the caret supplies both edges: with the caret
  // at 5 the result is 5 to 5.
  const FieldRange selection = field.selection();
  return selection.start == 0 && selection.end == 0 ? FieldRange{field.caret(), field.caret()} : selection;
}

// Scripts count characters, as the member's `selection` does; the field keeps byte offsets.
template <int32_t FieldRange::*edge>
int64_t getSelectionEdge(MovieScriptEnv& env) {
  const EditedField field(env);
  if (!field) return 0;
  const std::string_view chars = field.text().chars;
  // Counts the characters in front of the edge. If the first character takes two bytes and the
  // rest one, an edge at byte 3 reads as 2.
  return static_cast<int64_t>(txt_CountChars(chars.substr(0, scr_GetEditSelection(field).*edge)));
}

template <int32_t FieldRange::*edge>
void setSelectionEdge(MovieScriptEnv& env, int32_t character) {
  EditedField field(env);
  if (!field) return;
  FieldRange selection = scr_GetEditSelection(field);
  // A negative position counts as 0 before it is turned into a byte offset.
  selection.*edge = static_cast<int32_t>(txt_CharsToBytes(field.text().chars, std::max(character, 0)));
  // The start wins when the edges cross, whichever one was written. In single-byte text with 3 to
  // 5 selected, a start of 8 gives 8 to 8, and an end of 1 gives 3 to 3.
  selection.end = std::max(selection.start, selection.end);
  field.setCaret(selection.end);
  // Where the caret goes, lines that are not wrapped follow it as they do a key.
  field.scrollSideways(selection.end);
  field.select(selection.start, selection.end);
}

// The level itself is set without reference to a movie; the notice goes to the stage of the movie
// whose script wrote it.
void setSoundLevel(MovieScriptEnv& env, int32_t level) {
  snd_SetSoundLevel(level);
  mov_NotifyMovieChange(env.movie->stage, MovieChange::SoundLevel);
}

// The movie keeps a color record, but this property is a palette index, so the color is matched
// through the graphics of the movie's context.
int64_t getStageColor(MovieScriptEnv& env) {
  return clr_ColorToIndex(env.movieContext->graphics, env.movie->config.stageColor);
}

void setStageColor(MovieScriptEnv& env, int32_t index) {
  // The index is cut to 8 bits, so 256 becomes 0 and -1 becomes 255.
  plr_SetStageColor(*env.movie, ColorRecord::fromIndex(static_cast<uint8_t>(index)));
  plr_UpdateStage(*env.movieContext, kUpdateRedraw);
}

// Setting the length also restarts the wait, so the new length counts from now and not from the
// last user event.
void setTimeoutLength(MovieScriptEnv& env, int32_t ticks) {
  env.timeoutLength = ticks;
  env.lastUserEventTime = vm_Ticks();
}

int64_t isNetPresent(MovieScriptEnv& env) {
  return reg_GetNetManager(*env.runtime->player) && reg_IsClassRegistered(kNetworkClassId);
}

// Check boxes that are on show their mark in the new style at once, not only once something else redraws them.
void setCheckBoxType(MovieScriptEnv& env, int32_t type) {
  const auto style = static_cast<uint8_t>(type);
  // The exchange stores the new style before either early return, so a movie without a stage still
  // keeps it, and an unchanged style costs no redraw.
  if (std::exchange(env.movie->checkBoxType, style) == style || !env.movie->stage) return;
  stage_InvalidateAll(*env.movie->stage);
  plr_UpdateStage(*env.movieContext, kUpdateRedraw | kUpdateNotFirstDraw);
}

bool& fixStageSize(MovieScriptEnv& env) { return env.movie->settings.fixStageSize; }
int32_t& fullColorPermit(MovieScriptEnv& env) { return env.runtime->fullColorPermit; }

// The codes that are missing here are those of components that this player lacks.
constexpr GlobalRow kRows[] = {
    stored<&MovieScriptEnv::beepOn>(BeepOn),
    stored<&MovieScriptEnv::buttonStyle>(GlobalPropCode::ButtonStyle),
    {CenterStage, [](MovieScriptEnv& env) -> int64_t { return env.movie->settings.centerStage; },
     [](MovieScriptEnv& env, int32_t on) { plr_SetCenterStage(*env.movie, on); }},
    stored<&MovieScriptEnv::checkBoxAccess>(GlobalPropCode::CheckBoxAccess),
    {CheckBoxType, [](MovieScriptEnv& env) -> int64_t { return env.movie->checkBoxType; }, &setCheckBoxType},
    {ColorDepth, &scr_GetScreenDepth, &setScreenDepth},
    {ColorQd, [](MovieScriptEnv& env) -> int64_t { return scr_GetScreenDepth(env) > 1; }},
    stored<&MovieScriptEnv::exitLock>(ExitLock),
    stored<&fixStageSize>(FixStageSize),
    stored<&fullColorPermit>(FullColorPermit),
    {DoubleClick, [](MovieScriptEnv& env) -> int64_t { return env.doubleClick; }},
    {Key, [](MovieScriptEnv& env) -> int64_t { return env.runtime->lastKeyCharacter; }},
    {LastClick, &ticksSince<&ScriptRuntime::lastMouseDownTime>},
    {LastEvent,
     &ticksSince<&ScriptRuntime::lastMouseDownTime, &ScriptRuntime::lastKeyTime, &ScriptRuntime::lastMouseTime>},
    {KeyCode, [](MovieScriptEnv& env) -> int64_t { return env.runtime->lastKeyCode; }},
    {LastKey, &ticksSince<&ScriptRuntime::lastKeyTime>},
    {LastRoll, &ticksSince<&ScriptRuntime::lastMouseTime>},
    stopwatch<&MovieScriptEnv::lastUserEventTime>(TimeoutLapsed),
    {MultiSound, &always<1>},
    {PauseState, [](MovieScriptEnv& env) -> int64_t { return env.pausedFrame >= 0; }, &setPaused},
    {SelEnd, &getSelectionEdge<&FieldRange::end>, &setSelectionEdge<&FieldRange::end>},
    {SelStart, &getSelectionEdge<&FieldRange::start>, &setSelectionEdge<&FieldRange::start>},
    {SoundEnabled, [](MovieScriptEnv& env) -> int64_t { return !plr_GetSoundDisabled(*env.movie); },
     [](MovieScriptEnv& env, int32_t on) { plr_SetSoundDisabled(*env.movie->stage, !on); }},
    {SoundLevel, [](MovieScriptEnv&) -> int64_t { return snd_GetSoundLevel(); }, &setSoundLevel},
    {StageColor, &getStageColor, &setStageColor},
    stored<&MovieScriptEnv::stopEvent>(StopEvent),
    {SwitchColorDepth, [](MovieScriptEnv& env) -> int64_t { return env.movie->settings.switchColorDepth; },
     [](MovieScriptEnv& env, int32_t on) {
       // Stored before the depth is applied, so the setting is already on when
       // plr_ApplyScreenDepth runs. Switching it off leaves the screen at its present depth.
       env.movie->settings.switchColorDepth = on != 0;
       if (on) plr_ApplyScreenDepth(*env.movie);
     }},
    stored<&MovieScriptEnv::timeoutKeydown>(TimeoutKeydown),
    {TimeoutLength, [](MovieScriptEnv& env) { return env.timeoutLength; }, &setTimeoutLength},
    stored<&MovieScriptEnv::timeoutMouse>(TimeoutMouse),
    stored<&MovieScriptEnv::timeoutPlay>(TimeoutPlay),
    stopwatch<&MovieScriptEnv::movieStartTime>(GlobalPropCode::Timer),
    {NetPresent, &isNetPresent},
    {SafePlayer, [](MovieScriptEnv& env) -> int64_t { return plr_IsWebSafeMode(env.vm()); },
     [](MovieScriptEnv& env, int32_t on) { vm_SetSafePlayer(env, on); }},
    {SoundMixMedia, &always<1>},
};

// Null covers an unknown code, a missing environment and a movie without a stage alike; callers
// need only this one test. The environment is tested before its movie is reached.
const GlobalRow* rowFor(VmContext& vm, GlobalPropCode code) {
  const GlobalRow* row = std::ranges::find(kRows, code, &GlobalRow::code);
  return row != std::end(kRows) && envOf(vm) && envOf(vm)->movie->stage ? row : nullptr;
}

}  // namespace

int64_t scr_GetMovieProp(VmContext& vm, GlobalPropCode code) {
  const GlobalRow* row = rowFor(vm, code);
  return row ? row->get(*envOf(vm)) : 0;
}

void scr_SetMovieProp(VmContext& vm, GlobalPropCode code, const ScriptValue& value) {
  // The stage color alone accepts a color value, and only one that holds a palette index. An RGB
  // color is refused as not being an integer.
  const auto color = code == StageColor ? val_ToColorRecord(value) : std::nullopt;
  if (color && color->isRgb()) return zvq_SetError(vm, ScriptError::IntegerExpected, value);
  // The conversion comes before the row is looked up, so a value that is no number raises its
  // error even for a read-only or unknown code.
  const auto number = color ? std::optional<int64_t>(color->index()) : val_ToIntegerOrError(vm, value);
  const GlobalRow* row = rowFor(vm, code);
  if (number && row && row->set) row->set(*envOf(vm), static_cast<int32_t>(*number));
}

}  // namespace ruvi
