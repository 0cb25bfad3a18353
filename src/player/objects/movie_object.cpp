// The properties of `_movie`.
#include "movie/preloading.h"
#include "movie/trace_settings.h"
#include "platform/system/user_defaults.h"
#include "player/bridge/system_services.h"
#include "player/facade/frame_labels.h"
#include "player/facade/go_to.h"
#include "player/facade/movie_info.h"
#include "player/facade/script_paths.h"
#include "player/facade/stage_functions.h"
#include "player/members/member_lookup.h"
#include "player/objects/property_rows.h"
#include "player/objects/top_level_properties.h"
#include "player/playback/playback.h"
#include "player/properties/host_lists.h"
#include "player/properties/movie_properties.h"
#include "player/score/effect_channels.h"
#include "player/score/markers.h"
#include "player/score/score_recording.h"
#include "player/score/timing_commands.h"
#include "player/windows/window_list.h"
#include "script/builtins/upcalls.h"
#include "script/collections/list.h"
#include "script/core/script_context.h"
#include "script/image/image_object.h"
#include "script/trace/trace.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"
#include "script/values/media.h"
#include "script/values/upcalls.h"
#include "stage/cycle/frame_advance.h"
#include "stage/sprites/sprite_media.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

using enum GlobalPropCode;
using enum MoviePropCode;

// These two values are the whole range that getImageCompression and setImageCompression trade for
// the symbols #standard and #jpeg.
constexpr int kStandardCompression = 254;
constexpr int kJpegCompression = 253;
constexpr int kBestImageQuality = 100;

// This only reports the error and does not stop the setter that calls it, so a caller returns with
// it or makes it its last step.
void refuse(VmContext& vm, Symbol name) { zvq_SetError(vm, ScriptError::CannotSetProperty, name); }

template <MoviePropCode code, auto selector = 0>
ScriptValue readMovie(VmContext&, MovieScriptEnv& env) {
  const ScriptValue value = plr_GetMovieProp(*env.movie, code, static_cast<int32_t>(selector));
  return value.isNone() ? kVoid : value;
}

// The setter runs only after writeInteger has converted the value, so a value that is not a number
// reports its error there and the movie property stays as it was. The answer of plr_SetMovieProp
// is dropped, unlike in setScore.
template <MoviePropCode code>
constexpr EnvRow integerRow(Symbol name) {
  constexpr auto set = [](MovieScriptEnv& env, int32_t value) { plr_SetMovieProp(*env.movie, code, value); };
  return {name, &readMovie<code>, &writeInteger<set>};
}

// The movie stores what is disallowed while the script sees what is allowed, so both directions
// invert the bit. With stored bits 0110 and a row for 0010, the property reads as false; writing 1
// stores 0100, and writing 0 then brings back 0110. The other bits are carried over, because the
// whole mask is written at once.
template <MovieDisallow bit>
constexpr EnvRow allowRow(Symbol name) {
  constexpr auto get = [](MovieScriptEnv& env) { return !(env.movie->config.disallowed & bit); };
  constexpr auto set = [](MovieScriptEnv& env, bool allow) {
    const int bits = env.movie->config.disallowed;
    // The write goes through plr_SetMovieProp instead of the config field that the getter reads,
    // so keep it that way if the row changes.
    plr_SetMovieProp(*env.movie, Disallowed, allow ? bits & ~bit : bits | bit);
  };
  return {name, &read<get>, &writeInteger<set>};
}

// The settings hang on the player and not on the movie, so a write through one movie is seen by
// any other movie that runs in the same player. The answer is a reference, which storedRow needs
// in order to assign to it.
template <auto member>
constexpr auto& idleLoadSetting(MovieScriptEnv& env) {
  return mov_GetIdleLoadSettings(*env.runtime->player).*member;
}

template <auto member>
constexpr EnvRow idleLoadRow(Symbol name) {
  return storedRow<&idleLoadSetting<member>>(name);
}

bool& updateMovieEnabledOf(MovieScriptEnv& env) { return env.movie->updateMovieEnabled; }

// The running script's context is then saved with the movie, and only turning the setting on keeps it marked modified.
void setUpdateMovieEnabled(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // Conversion comes first, so that a bad value leaves both the movie and the script context
  // untouched.
  const auto on = val_ToIntegerOrError(vm, value);
  if (!on) return;
  env.movie->updateMovieEnabled = *on != 0;
  const ScriptBlock* running = vm.runningScript();
  // The running script's own slot is preferred; the selected slot stands in when no script is
  // running or its script has no slot. If neither exists, the movie setting above has still been
  // changed.
  ScriptContextSlot* slot = running && running->slot ? running->slot : vm.globals.slotAt(vm.selectedSlot);
  if (!slot) return;
  uint32_t& flags = slot->context.flags;
  // kContextChanged is set in both cases, while kContextModified follows the value: turning the
  // setting on adds it, and turning it off removes it even if it was set before.
  flags = (*on ? flags | kContextModified : flags & ~kContextModified) | kContextChanged;
}
bool& preloadEventAbortOf(MovieScriptEnv& env) { return env.movie->preloadEventAbort; }

// The effect channels of the current frame can be written only while the score is being recorded.
template <Symbol name, EffectChannel channel>
constexpr EnvRow frameMemberRow() {
  return {name,
          [](VmContext& vm, MovieScriptEnv& env) -> ScriptValue {
            return plr_MemberRefToInt(plr_MemberRefToScript(vm, plr_GetEffectChannel(env.stage(), channel)));
          },
          [](VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
            const auto number = val_ToIntegerOrError(vm, value);
            if (!number) return;
            // Scripts deal in one integer for a member, while the score stores a PlayerMemberRef,
            // so the number is converted here just as the getter converts back.
            const PlayerMemberRef member = plr_MemberRefToId(vm, plr_IntToMemberRef(vm, static_cast<int32_t>(*number)));
            // The order of the tests matters: outside a recording the edit is not even tried. Both
            // a missing recording and an edit that fails end in the same error, named after the
            // property of the row.
            if (!scr_IsRecording(env) || !plr_EditEffectChannel(env.stage(), channel, member)) refuse(vm, name);
          }};
}

void setFrameTempo(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  const auto tempo = val_ToIntegerOrError(vm, value);
  if (!tempo) return;
  // As with the effect channels, the tempo is edited only during a score recording, and the short
  // circuit keeps editFrameTempo from touching the frame otherwise.
  if (!scr_IsRecording(env) || !editFrameTempo(env.stage(), static_cast<int>(*tempo))) refuse(vm, sym::frameTempo);
}

// A frame without a label reads as void, not as an empty string.
ScriptValue getFrameLabel(VmContext& vm, MovieScriptEnv&) {
  const auto label = plr_GetFrameLabel(vm);
  return label ? ScriptValue(*label) : kVoid;
}

void setFrameLabel(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  const int frame = plr_CurrentFrame(vm);
  // The integer 0 removes the markers of the current frame, the range being that one frame. It has
  // to be tested before the string check, which would otherwise reject it.
  if (value.identical(0)) return plr_DeleteMarkersInRange(*env.movieContext, &env.stage(), frame, frame);
  if (!val_CheckString(vm, value)) return;
  // Frames count from 1, so a smaller number means there is no frame that could carry the label.
  if (frame < 1) return refuse(vm, sym::frameLabel);
  if (!plr_SetFrameLabel(*env.movie, frame, value.text())) refuse(vm, sym::frameLabel);
}

void vm_SetTimeoutList(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // Besides a plain list, 0 is accepted. Anything else reports ListExpected and leaves the former
  // list in place.
  if (!val_IsPlainList(value) && !value.identical(0)) return zvq_SetError(vm, ScriptError::ListExpected, value);
  env.timeoutList = value.object();
}

// The list is made at the first read and stored before it is returned, so the next read gives the
// same list and not another empty one. The same test replaces whatever plr_DetachGlobalScript left
// there if that is not a list.
ScriptValue plr_GetActorList(VmContext& vm, MovieScriptEnv& env) {
  if (!val_AsList(env.actorList)) env.actorList = val_NewList(vm);
  return env.actorList;
}

void plr_SetActorList(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // Unlike the timeout list, 0 is not accepted here.
  if (!val_IsPlainList(value)) return zvq_SetError(vm, ScriptError::ListExpected, value);
  env.actorList = value;
}

// Only the interpreter that runs the assignment is switched. Both `trace` and `traceScript` of the
// movie come here, and both read back through zvq_IsTraceOn.
void setTrace(VmContext& vm, MovieScriptEnv&, const ScriptValue& value) {
  if (const auto on = val_ToIntegerOrError(vm, value)) zvq_SetDebugMode(vm, *on != 0);
}

ScriptValue getTraceLogFile(VmContext& vm, MovieScriptEnv&) {
  // The flag decides, not the path: as long as no trace file has been set, the property reads as
  // an empty string.
  return traceSettings().traceFileSet ? vm_SafeFileName(vm, path_ToString(trace_GetFile())) : "";
}

// A restricted movie could write to any file this way.
void setTraceLogFile(VmContext& vm, MovieScriptEnv&, const ScriptValue& value) {
  // The string check comes first because text() is read right after it. An empty string skips the
  // restriction test, since it names no file and only ends the logging to one.
  if (!val_CheckString(vm, value) || (!value.text().empty() && !checkUnrestricted(vm, sym::traceLogFile))) return;
  const PathRef path = path_MakeAbsolute(path_FromText(value.text()));
  // The current file is closed before the path changes, so nothing more goes to the old file once
  // the new name holds. An empty name then passes null in place of the path worked out above.
  trace_Close();
  trace_SetPath(value.text().empty() ? nullptr : &path);
}

// Clearing nextIdleTime along with the change keeps a due time that was set under the old period
// from outliving it.
void setIdleHandlerPeriod(MovieScriptEnv& env, int32_t period) {
  env.idlePeriod = period;
  env.nextIdleTime = 0;
}

void setScore(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // The frame number is taken before the score is replaced, because scr_JumpToFrame below must
  // return to the place where playback stood. If the new score is refused, there is no jump.
  const int frame = plr_CurrentFrame(vm);
  if (!plr_SetMovieProp(*env.movie, Score, value)) return refuse(vm, sym::score);
  scr_JumpToFrame(env, frame);
}

// The lock is changed first and the sprites are held or released with it. The stage is redrawn
// only on unlocking, as the last step, when neither the lock nor the held sprites stand in its
// way.
void setUpdateLock(MovieScriptEnv& env, bool locked) {
  plr_SetUpdateLock(*env.movie, locked);
  spr_HoldMovieSprites(env.stage(), locked);
  if (!locked) scr_UpdateStage(env);
}

ScriptValue getImageCompression(VmContext& vm, MovieScriptEnv& env) {
  const int stored = env.movie->config.imageCompression;
  // A stored value other than the two known ones reports an error, yet the getter still goes on to
  // answer #standard.
  if (stored != kStandardCompression && stored != kJpegCompression) zvq_SetError(vm, ScriptError::WrongType, stored);
  return stored == kJpegCompression ? sym::jpeg : sym::standard;
}

void setImageCompression(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  // The conversion reports nothing itself, so one test covers both a value that is no symbol and a
  // symbol that is unknown, with a single WrongType error.
  const auto name = val_ToSymbol(vm, value);
  if (name != sym::jpeg && name != sym::standard) return zvq_SetError(vm, ScriptError::WrongType, value);
  plr_SetMovieProp(*env.movie, ImageCompression, name == sym::jpeg ? kJpegCompression : kStandardCompression);
}

// The quality that the movie leaves to each bitmap.
constexpr int kUnsetImageQuality = 252;

// A stored quality of up to 100 is returned as it is. 252 answers the symbol #void, which is not
// the void value; a number such as 180 gives the same answer but reports an error as well.
ScriptValue getImageQuality(VmContext& vm, MovieScriptEnv& env) {
  const int stored = env.movie->config.imageQuality;
  if (stored <= kBestImageQuality) return stored;
  if (stored != kUnsetImageQuality) zvq_SetError(vm, ScriptError::WrongType, stored);
  return sym::void_;
}

void setImageQuality(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  const auto quality = val_ToInteger(vm, value);
  // Values out of range are refused and not clamped: 100 is stored, 101 reports WrongType. As 252
  // is out of range too, a script cannot write the number that leaves the quality to each bitmap.
  if (!quality || quality < 0 || quality > kBestImageQuality) return zvq_SetError(vm, ScriptError::WrongType, value);
  plr_SetMovieProp(*env.movie, ImageQuality, *quality);
}

void setPreferredRenderer(VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
  if (const auto name = val_ToSymbolOrError(vm, value)) plr_SetMovieProp(*env.movie, Preferred3dRenderer, *name);
}

ScriptValue stageImage(VmContext& vm) {
  const ScriptValue window = activeWindowObject(vm);
  // Without an active window there is nothing to take an image of, and the property reads as void.
  return window.isVoid() ? kVoid : img_NewStageImageValue(window, window);
}

uint64_t fileSize(MovieScriptEnv& env) { return mov_ContainerFileSize(plr_GetMovieContainer(*env.movie)); }
uint64_t fileFreeSize(MovieScriptEnv& env) { return mov_ContainerFreeSize(plr_GetMovieContainer(*env.movie)); }
// The address comes from the user defaults and not from the movie; with no entry there it reads as
// an empty string.
std::string openedUrl() { return defaults_Get(kOpenUrlDefaultsKey).value_or(""); }

// A row without a setter is read-only, and accessProperty has writes to it refused. Several
// properties have a second name with `movie` in it; both rows must keep the same functions, or the
// two names would drift apart. idleReadChunkSize borrows the getter of a stored row but writes
// through mov_SetIdleReadChunkSize, so its value is not simply assigned as the other idle load
// settings are.
constexpr EnvRow kProperties[] = {
    // The file.
    {sym::name, &read<plr_GetMovieName>},
    {sym::movieName, &read<plr_GetMovieName>},
    {sym::path, &read<plr_GetMovieFolder>},
    {sym::moviePath, &read<plr_GetMovieFolder>},
    {sym::fileSize, &read<fileSize>},
    {sym::movieFileSize, &read<fileSize>},
    {sym::fileFreeSize, &read<fileFreeSize>},
    {sym::movieFileFreeSize, &read<fileFreeSize>},
    {sym::fileVersion, &read<plr_GetMovieFileVersionText>},
    {sym::movieFileVersion, &read<plr_GetMovieFileVersionText>},
    {sym::copyrightInfo, &readMovie<InfoText, MovieInfoItem::Copyright>},
    {sym::movieCopyrightInfo, &readMovie<InfoText, MovieInfoItem::Copyright>},
    {sym::aboutInfo, &readMovie<InfoText, MovieInfoItem::About>},
    {sym::movieAboutInfo, &readMovie<InfoText, MovieInfoItem::About>},
    {sym::plixList, &read<vm_MovieModuleList>},
    {sym::moviePlixList, &read<vm_MovieModuleList>},
    {sym::activeCastLib, &readMovie<ActiveCastLib>},
    {sym::updateMovieEnabled, &read<updateMovieEnabledOf>, &setUpdateMovieEnabled},
    {sym::imageCompression, &getImageCompression, &setImageCompression},
    {sym::movieImageCompression, &getImageCompression, &setImageCompression},
    {sym::imageQuality, &getImageQuality, &setImageQuality},
    {sym::movieImageQuality, &getImageQuality, &setImageQuality},
    allowRow<kDisallowSaveLocal>(sym::allowSaveLocal),
    allowRow<kDisallowVolumeControl>(sym::allowVolumeControl),
    allowRow<kDisallowTransportControl>(sym::allowTransportControl),
    allowRow<kDisallowZooming>(sym::allowZooming),
    allowRow<kDisallowCustomCaching>(sym::allowCustomCaching),
    allowRow<kDisallowGraphicMenu>(sym::allowGraphicMenu),

    // The score.
    {sym::frame, &read<plr_CurrentFrame>},
    {sym::lastFrame, &read<[](MovieScriptEnv& env) { return stage_GetFrameCount(env.stage()); }>},
    {sym::lastChannel, &read<plr_ChannelCount>},
    {sym::frameLabel, &getFrameLabel, &setFrameLabel},
    {sym::markerlist, [](VmContext& vm, MovieScriptEnv& env) { return plr_GetMarkerList(vm, env.movie->labels); }},
    frameMemberRow<sym::framePalette, kPaletteChannel>(),
    frameMemberRow<sym::frameTransition, kTransitionChannel>(),
    frameMemberRow<sym::frameSound1, kSound1Channel>(),
    frameMemberRow<sym::frameSound2, kSound2Channel>(),
    frameMemberRow<sym::frameScript, kScriptChannel>(),
    {sym::frameTempo, &read<[](MovieScriptEnv& env) { return frameTempo(env.stage()); }>, &setFrameTempo},
    {sym::score, &readMovie<Score>, &setScore},
    {sym::scoreSelection, &read<vm_GetScoreSelection>,
     [](VmContext&, MovieScriptEnv& env, const ScriptValue& ranges) { vm_SetScoreSelection(env, ranges); }},

    // The stage.
    {sym::stage, &read<obj_StageWindowObject>},
    {sym::window, &read<activeWindowObject>},
    {sym::displayTemplate, &read<displayTemplate>},
    {sym::image, &read<stageImage>},
    settingRow<FixStageSize>(sym::fixStageSize),
    settingRow<CenterStage>(sym::centerStage),
    {sym::updateLock, &read<[](MovieScriptEnv& env) { return env.movie->settings.updatesLocked; }>,
     &writeInteger<setUpdateLock>},
    integerRow<PaletteMapping>(sym::paletteMapping),
    integerRow<UseFastQuads>(sym::useFastQuads),
    integerRow<InkModeLimitations>(sym::enableInkmodeLimitations),
    {sym::preferred3dRenderer, &readMovie<Preferred3dRenderer>, &setPreferredRenderer},
    {sym::active3dRenderer, &readMovie<Active3dRenderer>},
    {sym::stereoscopyParallaxDiff, &readMovie<StereoscopyParallaxDiff>,
     [](VmContext& vm, MovieScriptEnv& env, const ScriptValue& value) {
       // The value stays a float on its way to the movie, which is why this row cannot use
       // integerRow, whose setter would cut off the fraction.
       if (const auto diff = val_ToFloatOrError(vm, value))
         plr_SetMovieProp(*env.movie, StereoscopyParallaxDiff, *diff);
     }},

    // Scripts.
    integerRow<ScriptExecutionStyle>(sym::scriptExecutionStyle),
    {sym::timeoutList, &read<vm_GetTimeoutList>, &vm_SetTimeoutList},
    {sym::actorList, &plr_GetActorList, &plr_SetActorList},
    {sym::idleHandlerPeriod, &read<&MovieScriptEnv::idlePeriod>, &writeInteger<setIdleHandlerPeriod>},
    settingRow<Timer>(sym::timer),
    settingRow<PauseState>(sym::pauseState),
    runtimeRow<&ScriptRuntime::enableVimboOrmel>(sym::enableVimboOrmel),
    {sym::trace, &read<zvq_IsTraceOn>, &setTrace},
    {sym::traceScript, &read<zvq_IsTraceOn>, &setTrace},
    {sym::traceLoad, &read<trace_GetLevel>, &writeInteger<[](MovieScriptEnv&, int level) { trace_SetLevel(level); }>},
    {sym::traceLogFile, &getTraceLogFile, &setTraceLogFile},

    // Input.
    settingRow<ExitLock>(sym::exitLock),
    settingRow<BeepOn>(sym::beepOn),
    settingRow<GlobalPropCode::ButtonStyle>(sym::buttonStyle),
    settingRow<GlobalPropCode::CheckBoxAccess>(sym::checkBoxAccess),
    settingRow<CheckBoxType>(sym::checkBoxType),
    settingRow<SelStart>(sym::selStart),
    settingRow<SelEnd>(sym::selEnd),
    builtinRow<sym::selection>(),
    {sym::keyboardFocusSprite, &read<scr_GetKeyboardFocusSprite>, &writeInteger<scr_SetKeyboardFocusSprite>},
    integerRow<EditShortcutsEnabled>(sym::editShortcutsEnabled),
    {sym::openURL, &read<openedUrl>},

    // Loading.
    storedRow<preloadEventAbortOf>(sym::preloadEventAbort),
    idleLoadRow<&IdleLoadSettings::tag>(sym::idleLoadTag),
    idleLoadRow<&IdleLoadSettings::period>(sym::idleLoadPeriod),
    idleLoadRow<&IdleLoadSettings::mode>(sym::idleLoadMode),
    {sym::idleReadChunkSize, idleLoadRow<&IdleLoadSettings::readChunkSize>(sym::idleReadChunkSize).get,
     &writeInteger<[](MovieScriptEnv& env, int size) { mov_SetIdleReadChunkSize(*env.runtime->player, size); }>},
};

}  // namespace

// On a read `value` receives the result, on a write it holds the new value. The answer is false
// without a running movie that has a stage, before the table is looked at.
bool obj_HandleMovieProp(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  return accessProperty(kProperties, vm, isSet, name, value);
}

// The list that a movie keeps beside the globals is its actor list.
void plr_DetachGlobalScript(VmContext& vm, ValueObject* replacement) {
  // A null replacement is allowed: the next read through plr_GetActorList finds no list and makes
  // a fresh one. Without a running movie nothing happens.
  if (MovieScriptEnv* env = envOf(vm)) env->actorList = replacement;
}

}  // namespace ruvi
