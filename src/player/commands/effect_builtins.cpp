// The score: puppeting its effect channels, commanding the sound channels, and recording.
#include <optional>

#include "player/commands/builtin_tables.h"
#include "player/members/member_commands.h"
#include "player/members/member_lookup.h"
#include "player/members/member_object.h"
#include "player/objects/sound_channel_object.h"
#include "player/properties/global_properties.h"
#include "player/properties/script_sounds.h"
#include "player/score/effect_channels.h"
#include "player/score/score_recording.h"
#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/modules/plix_modules.h"

namespace ruvi {

constexpr std::string_view kSoundChannelModule = "SoundChannel";
namespace {

constexpr int kDefaultPaletteRate = 28;

// A cast number holds the castLib in its high half, where 0 is castLib 1.
MovieMemberRef memberOfCastNumber(int64_t number) {
  const auto castLib = static_cast<int16_t>(number >> 16);
  return {castLib != 0 ? castLib : int16_t{1}, static_cast<int16_t>(number)};
}

MovieMemberRef memberNamed(ScriptCall& call, MemberType type, ScriptError notFound) {
  const MovieMemberRef ref = plr_FindMemberByName(call.vm, call[1].text(), 0, type);
  // The system palette is member -1 of the built-in palettes, so only the whole reference says that none was found.
  if (ref == kMemberNotFound) call.fail(notFound, call[1]);
  return ref;
}

ScriptValue puppetTempo(MovieScriptEnv& env, ScriptCall& call) {
  const int32_t tempo = int32Argument(call, 1);
  if (!call.failed()) scr_PuppetTempo(env.stage(), tempo);
  return {};
}

ScriptValue puppetTransitionByMember(ScriptCall& call) {
  MovieMemberRef ref;
  if (call[1].isString()) {
    ref = memberNamed(call, MemberType::Transition, ScriptError::NotATransition);
  } else if (val_MemberRefOrError(call.vm, call[1], ref) && plr_MemberType(call.vm, ref) != MemberType::Transition) {
    call.fail(ScriptError::NotATransition, call[1]);
  }
  if (!call.failed()) plr_PuppetTransitionMember(call.vm, ref);
  return {};
}

ScriptValue puppetTransition(MovieScriptEnv& env, ScriptCall& call) {
  if (call[1].isString() || obj_IsMemberObject(call[1])) return puppetTransitionByMember(call);
  const int32_t code = int32Argument(call, 1), duration = int32Argument(call, 2, 1);
  const int32_t chunkSize = int32Argument(call, 3, 1), changingArea = int32Argument(call, 4, 1);
  if (!call.failed()) scr_PuppetTransition(env.stage(), code, duration, chunkSize, changingArea != 0);
  return {};
}

ScriptValue puppetPalette(MovieScriptEnv& env, ScriptCall& call) {
  if (scr_GetMovieProp(call.vm, GlobalPropCode::ColorQd) == 0) return {};
  const ScriptValue& palette = call.value(1);
  // A member object is taken by its cast number, as `puppetSound` takes one.
  const auto number = palette.isInteger()  ? std::optional(palette.integer())
                      : palette.isObject() ? palette.object()->toInteger(call.vm)
                                           : std::nullopt;
  if (!number && !palette.isString()) return call.fail(ScriptError::WrongType, palette);
  const MovieMemberRef ref = palette.isString() ? memberNamed(call, MemberType::Palette, ScriptError::NoSuchPalette)
                                                : memberOfCastNumber(*number);
  const int32_t rate = ref.isNull() ? 0 : int32Argument(call, 2, kDefaultPaletteRate);
  const int32_t frames = ref.isNull() ? 0 : int32Argument(call, 3, 1);
  if (!call.failed()) scr_PuppetPalette(env.stage(), plr_MemberRefToId(call.vm, ref), rate, frames);
  return {};
}

// `puppetSound channel, member`, or `puppetSound member` for the score's own sound.
ScriptValue puppetSound(MovieScriptEnv& env, ScriptCall& call) {
  const ScriptValue& first = call.value(1);
  int32_t channel = 0;
  MovieMemberRef ref;
  if (first.isNumber()) {
    channel = truncateToInt32(first.number());
    if (channel != 0 && call.has(2) && !call[2].identical(0)) {
      val_MemberIdOrError(call.vm, call[2], ref, ScriptError::NoSuchSound);
    }
  } else if (first.isString()) {
    ref = memberNamed(call, MemberType::Any, ScriptError::NoSuchSound);
  } else if (const auto number = first.isObject() ? first.object()->toInteger(call.vm) : std::nullopt) {
    ref = memberOfCastNumber(*number);
    if (ref.member < 0) call.fail(ScriptError::NoSuchSound, first);
  } else {
    call.fail(ScriptError::WrongType, first);
  }
  if (!call.failed()) vm_PuppetSound(env, channel, ref);
  return {};
}

// The verbs of `sound`. Argument 1 is the verb.

template <bool In>
ScriptValue fade(MovieScriptEnv&, ScriptCall& call) {
  const int32_t channel = int32Argument(call, 2);
  const auto ticks = call.has(3) ? std::optional(call.integer(3)) : std::nullopt;
  if (!call.failed()) fadeSoundChannel(call.vm, channel, In, ticks);
  return {};
}

ScriptValue closeSound(MovieScriptEnv& env, ScriptCall& call) {
  const int32_t channel = int32Argument(call, 2);
  if (!call.failed()) vm_SoundClose(env, channel);
  return {};
}

ScriptValue stopSound(MovieScriptEnv& env, ScriptCall& call) {
  const int32_t channel = int32Argument(call, 2);
  if (!call.failed()) vm_SoundStop(env, channel);
  return {};
}

ScriptValue playFile(MovieScriptEnv& env, ScriptCall& call) {
  if (!call.has(2)) return call.fail(ScriptError::OneArgumentExpected);
  const int32_t channel = call.has(3) ? int32Argument(call, 2) : 1;
  const std::string_view name = call.text(call.has(3) ? 3 : 2);
  if (!call.failed()) vm_SoundPlayFile(env, channel, name);
  return 0;
}

constexpr MethodRow<MovieScriptEnv> kSoundVerbs[] = {
    {sym::close, closeSound},    {sym::stop, stopSound},    {sym::fadeIn, fade<true>},
    {sym::fadeOut, fade<false>}, {sym::playFile, playFile},
};

ScriptValue sound(MovieScriptEnv& env, ScriptCall& call) {
  // The sound channel module, when there is one, gives the sound objects and carries out the verbs.
  const ScriptValue module = findPlixModule(call.vm, kSoundChannelModule);
  if (call.wantsResult && call.has(1)) {
    if (module.isObject() && !call[1].isSymbol() && (call.forward(*module.object(), sym::sound) || call.failed())) {
      return std::move(call.result);
    }
    return bi_SoundChannel(call);
  }
  const auto* verb = call[1].isSymbol() ? findRow(kSoundVerbs, call[1].symbol()) : nullptr;
  if (!verb) return call.fail(ScriptError::BadSoundCommand, call[1]);
  // Stopping, closing and fading keep the command's own rules, its channels 1 to 32 and its fade of 15 times the
  // frame's tempo, on the player's channel entry points, which still hand a channel to the module's object while
  // that plays there. A file goes to the module's object for its channel, so that the object owns what plays.
  if (verb->name == sym::playFile && module.isObject()) {
    if (call.has(3) && call[2].isNumber()) call.replaceArgument(2, vm_SoundChannel(int32Argument(call, 2)));
    if (!call.failed() && call.forward(*module.object(), sym::sound) && !call.failed()) return std::move(call.result);
    // What the module refuses, such as a file for the first channel, the player's own channels carry out.
    zvq_ClearError(call.vm);
  }
  return verb->run(env, call);
}

ScriptValue soundBusy(MovieScriptEnv& env, ScriptCall& call) { return vm_SoundBusy(env, int32Argument(call, 1)); }

constexpr BuiltinRecord kBuiltins[] = {
    {sym::puppetTempo, inMovie<puppetTempo>, "-"},
    {sym::puppetTransition, inMovie<puppetTransition>, "-"},
    {sym::puppetPalette, inMovie<puppetPalette>, "-"},
    {sym::puppetSound, inMovie<puppetSound>, "-"},
    {sym::sound, inMovie<sound>, "*"},
    {sym::soundBusy, inMovie<soundBusy>, "d1d"},
    {sym::doEffects, doNothing, "-"},

    {sym::beginRecording, actOnMovie<scr_BeginRecording>, "-"},
    {sym::endRecording, actOnMovie<scr_EndRecording>, "-"},
    {sym::updateFrame, actOnMovie<scr_UpdateFrame>, "-"},
    {sym::insertFrame, actOnMovie<scr_InsertFrame>, "-"},
    {sym::duplicateFrame, actOnMovie<scr_InsertFrame>, "-"},
    {sym::deleteFrame, actOnMovie<scr_DeleteFrame>, "-"},
    {sym::clearFrame, actOnMovie<scr_ClearFrame>, "-"},
};

}  // namespace

BuiltinTable effectBuiltins() { return kBuiltins; }

}  // namespace ruvi
