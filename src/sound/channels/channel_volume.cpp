// The volumes of the channels, their fades, and the master sound level.
#include <algorithm>
#include <array>

#include "platform/base/clock.h"
#include "platform/base/engine_lock.h"
#include "sound/channels/channel_table.h"

namespace ruvi {

using namespace channels;

namespace channels {

void snd_UpdateFadeTimer() {
  SoundChannelTable& state = table();
  const bool anyFade = std::any_of(state.channels.begin(), state.channels.begin() + state.channelCount,
                                   [](auto& c) { return c.fadeChange != VolumePair{}; });
  if (anyFade && !state.fadeTimer) {
    state.fadeTimer = std::make_unique<Timer>(kTimerMilliseconds, &fadeTick);
  } else if (!anyFade) {
    for (SoundChannel& channel : state.channels) channel.fadeChange = {};
    state.fadeTimer.reset();
  }
}

namespace {

bool reachedTarget(int32_t change, int32_t value, int32_t target) {
  return (change < 0 && value <= target) || (change > 0 && value >= target);
}

}  // namespace

void fadeTick() {
  if (!lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  SoundChannelTable& state = table();
  const uint32_t now = time_Milliseconds();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (channel.fadeChange == VolumePair{}) continue;
    // Measured from the start of the fade, so that a slow fade is not rounded to no change at every tick.
    const uint32_t elapsed = now - channel.fadeLastTick;
    const uint32_t sinceStart = now - channel.fadeStartTick;
    channel.fadeLastTick = now;
    auto sideAt = [&](int32_t start, int32_t change) {
      const int64_t moved = channel.fadeDuration ? int64_t{change} * sinceStart / channel.fadeDuration : 0;
      return static_cast<int32_t>(std::clamp<int64_t>(start + moved, 0, kFullVolume));
    };
    VolumePair next = {sideAt(channel.fadeStart.left, channel.fadeChange.left),
                       sideAt(channel.fadeStart.right, channel.fadeChange.right)};
    // Each side stops at its target, a mono sound's right side too, since it is heard on both. The fade ends once
    // every side that moves is there: a side already at its target, as the silent side of a panned sound, ends
    // nothing while the side that is heard still moves.
    bool leftThere = channel.fadeChange.left == 0;
    bool rightThere = channel.fadeChange.right == 0;
    if (reachedTarget(channel.fadeChange.left, next.left, channel.fadeTarget.left)) {
      next.left = channel.fadeTarget.left;
      leftThere = true;
    }
    if (reachedTarget(channel.fadeChange.right, next.right, channel.fadeTarget.right)) {
      next.right = channel.fadeTarget.right;
      rightThere = true;
    }
    const bool reached = leftThere && rightThere;
    setEngineVolume(channel, next);
    channel.current = next;
    // A side is done at the limit that it moves towards; a slow fade that has not left its start yet is not.
    auto atLimit = [](int32_t change, int32_t value) {
      return change == 0 || (change < 0 && value == 0) || (change > 0 && value == kFullVolume);
    };
    if (reached ||
        (elapsed > 0 && atLimit(channel.fadeChange.left, next.left) && atLimit(channel.fadeChange.right, next.right))) {
      // Silence is the volume to come back to only for a fade to it that keeps none, as a fade to a volume of 0.
      if (next != VolumePair{} || !channel.restoreAfterFade) channel.resting = next;
      channel.fadeChange = {};
      // A fade out on a channel that plays nothing, its sound ended, stopped or queued and not yet started, has no
      // sound to stop and bring the volume back when it ends: it comes back now, or the sound played next on the
      // channel would be silent.
      if (channel.restoreAfterFade && (snd_IsChannelDone(channel) || channel.state == ChannelState::Queued)) {
        setEngineVolume(channel, channel.resting);
        channel.current = channel.resting;
        channel.restoreAfterFade = false;
      }
      snd_UpdateFadeTimer();
    }
  }
}

}  // namespace channels

namespace {

constexpr std::array<int32_t, 8> kSoundLevelTable = {0, 24770, 35030, 42903, 49540, 55388, 60674, 65535};

}  // namespace

bool snd_SetChannelVolume(int channelIndex, VolumePair volume) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  volume = {std::clamp(volume.left, 0, kFullVolume), std::clamp(volume.right, 0, kFullVolume)};
  setEngineVolume(*channel, volume);
  channel->current = volume;
  // The fade that this ends leaves no other volume to come back to: the channel rests at the one set.
  channel->resting = volume;
  channel->fadeChange = {};
  channel->restoreAfterFade = false;
  snd_UpdateFadeTimer();
  return true;
}

bool snd_GetChannelVolume(int channelIndex, VolumePair* engineOut, VolumePair* resting) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  const VolumePair present = engineVolume(*channel);
  if (engineOut) *engineOut = present;
  if (resting) *resting = channel->fadeChange != VolumePair{} ? present : channel->resting;
  return true;
}

bool snd_GetRestingVolume(int channelIndex, VolumePair* resting) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  *resting = channel->resting;
  return true;
}

bool snd_FadeChannel(int channelIndex, int32_t milliseconds, VolumePair change, const VolumePair* target,
                     bool restore) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel || milliseconds == 0) return false;
  channel->fadeChange = {std::clamp(change.left, -kFullVolume, kFullVolume),
                         std::clamp(change.right, -kFullVolume, kFullVolume)};
  channel->fadeDuration = milliseconds;
  channel->fadeLastTick = channel->fadeStartTick = time_Milliseconds();
  channel->fadeStart = engineVolume(*channel);
  channel->fadeTarget = target ? *target
                               : VolumePair{channel->fadeChange.left <= 0 ? 0 : channel->fadeStart.left,
                                            channel->fadeChange.right <= 0 ? 0 : channel->fadeStart.right};
  channel->restoreAfterFade = restore && target && *target == VolumePair{};
  // A fade to a volume, as a fade in from silence or a fade to 0, leaves the channel at that volume, also when a fade
  // out cuts it short and the channel takes back its volume as it stops. A fade out keeps the volume it comes back to.
  if (target && !channel->restoreAfterFade) channel->resting = *target;
  snd_UpdateFadeTimer();
  return true;
}

int snd_GetSoundLevel() {
  const EngineLock lock;
  SoundChannelTable& state = table();
  int64_t pair = packed(state.master);
  if (!engine() || failed(engine()->GetEngineProp(EngineProp::MasterVolume, pair))) pair = packed(state.master);
  const auto left = static_cast<int32_t>(volumeLeft(pair));
  for (int level = 0; level < 7; ++level) {
    const int32_t upper = (kSoundLevelTable[level] + kSoundLevelTable[level + 1]) / 2 + 1;
    if (left < upper) return level;
  }
  return 7;
}

void snd_SetSoundLevel(int level) {
  const EngineLock lock;
  const int32_t volume = kSoundLevelTable[static_cast<size_t>(std::clamp(level, 0, 7))];
  table().master = {volume, volume};
  if (engine()) engine()->SetEngineProp(EngineProp::MasterVolume, packed(table().master));
}

}  // namespace ruvi
