/*
 * Script commands for sound pass through here to the player's channels, with numbers put in range
 * and script units converted on the way. Channel numbers go through one helper, except where 0 or
 * a negative number has a meaning of its own. The device functions share no stored list: they
 * fetch the engine names afresh and match them by position.
 */
#include "player/properties/script_sounds.h"

#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/modules/notifications.h"
#include "platform/text/text.h"
#include "player/score/effect_channels.h"
#include "player/sound/sound_entries.h"
#include "script/collections/list.h"
#include "script/core/conversions.h"
#include "sound/sound_channels.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

constexpr int kHighestChannel = 32;
// A tick is a sixtieth of a second, rounded up here to whole milliseconds.
constexpr int kMillisecondsPerTick = 17;
constexpr int kFullLevel = 255;
// Spreads 0 to 255 over 16 bits: 255 * 257 = 65535.
constexpr int kVolumePerLevel = 257;
constexpr int kDefaultEngine = -2;

int validChannel(int channel) { return channel >= 1 && channel <= kHighestChannel ? channel : 1; }

}  // namespace

int vm_SoundChannel(int channel) { return validChannel(channel); }

void vm_PuppetSound(MovieScriptEnv& env, int channel, MovieMemberRef member) {
  const PlayerMemberRef sound = plr_CastLibPosToId(*env.movie, member);
  // Tested before validChannel, which would turn 0 into channel 1.
  if (channel == 0) return puppetScoreSound(env.stage(), sound);
  // A movie that plays in a sprite plays the sound as its own, so that its sound objects report it.
  plr_PuppetSound(*env.movieContext, &env.stage(), sound, validChannel(channel));
}

void vm_SoundFade(MovieScriptEnv& env, int channel, int period, int step) {
  // The period is clamped before it is multiplied, so the product cannot overflow: at most
  // 126322567 ticks, which gives 2147483639. A negative period becomes 0, while the step keeps its
  // sign, so a fade can go either way.
  plr_FadeChannelLevel(*env.movieContext, validChannel(channel),
                       std::clamp(period, 0, INT32_MAX / kMillisecondsPerTick) * kMillisecondsPerTick,
                       std::clamp(step, -kFullLevel, kFullLevel) * kVolumePerLevel);
}

void vm_SoundPlayFile(MovieScriptEnv& env, int channel, std::string_view name) {
  PathRef path = path_FromText(name);
  if (!mov_LocateFile(*env.movie, nullptr, path, FileKind::Sound, {})) return;
  plr_PlaySoundFileOnChannel(env.stage(), validChannel(channel), path);
}

// A movie that plays in a sprite stops the channel as its own, as its puppet sounds play there.
void vm_SoundStop(MovieScriptEnv& env, int channel) { plr_StopSoundChannel(*env.stage().movie, validChannel(channel)); }

// As stopping, a sound object that plays on the channel hears of it, so that its queue ends too.
void vm_SoundClose(MovieScriptEnv& env, int channel) { vm_SoundStop(env, channel); }

bool vm_SoundBusy(MovieScriptEnv& env, int channel) { return plr_IsSoundBusy(env.stage(), validChannel(channel)); }

int vm_GetChannelVolume(MovieScriptEnv& env, int channel) {
  return plr_GetChannelLevel(*env.movieContext, validChannel(channel));
}

int vm_GetChannelFadeLevel(MovieScriptEnv& env, int channel, bool in) {
  return plr_GetChannelFadeLevel(*env.movieContext, validChannel(channel), in);
}

void vm_SetChannelVolume(MovieScriptEnv& env, int channel, int volume) {
  plr_SetChannelLevel(*env.movieContext, validChannel(channel), std::clamp(volume, 0, kFullLevel));
}

// The sound layer counts channels from 0, so channel 3 asks for 2, and an invalid 40 becomes 1 and
// asks for 0.
int vm_ChannelTime(int channel) { return snd_GetChannelTime(validChannel(channel) - 1); }

int vm_MostRecentCuePoint(MovieScriptEnv& env, int channel) {
  // The negated number marks a sound channel, as a positive one would mean a sprite. The cue point
  // before the next one is the latest passed: next 3 gives 2, and next 1 gives 0.
  return std::max(plr_NextCuePointNumber(*env.movieContext, -validChannel(channel)) - 1, 0);
}

int vm_IsPastCuePoint(MovieScriptEnv& env, int channel, const ScriptValue& numberOrName) {
  // The channel goes on unchecked, since validChannel would turn a negative number into 1. A value
  // that does not convert to an integer counts as cue point 0.
  if (numberOrName.isString()) return plr_CountPassedCuePoints(*env.movie, channel, numberOrName.text());
  return plr_IsPastCuePoint(*env.movie, channel, static_cast<int>(val_ToInteger(env.vm(), numberOrName).value_or(0)));
}

ScriptValue vm_SoundDeviceList(VmContext& vm) {
  const std::vector<std::string> names = snd_ListSoundEngines();
  return val_NewList(vm, {names.begin(), names.end()});
}

ScriptValue vm_GetSoundDevice() {
  const std::vector<std::string> names = snd_ListSoundEngines();
  const int index = snd_GetSoundEngine();
  // An index outside the list, such as a negative one, answers void.
  return index >= 0 && index < std::ssize(names) ? names[index] : kVoid;
}

void vm_SetSoundDevice(MovieScriptEnv& env, std::optional<std::string_view> name) {
  const std::vector<std::string> names = snd_ListSoundEngines();
  const auto found = std::ranges::find_if(names, [&](auto& each) { return name && txt_EqualNoCaseAscii(each, *name); });
  // The position in the list is the engine's number. An unknown name leaves the selection as it
  // is, but the notification below still goes out.
  if (!name || found != names.end()) snd_SelectSoundEngine(name ? found - names.begin() : kDefaultEngine);
  reg_NotifyPlixByIndex(*env.movieContext, static_cast<int32_t>(NotificationKind::SoundDeviceChosen), nullptr);
}

}  // namespace ruvi
