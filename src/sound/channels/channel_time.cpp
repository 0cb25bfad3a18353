// A channel's play time, folded into its loop, and the callbacks that wait for a time.
#include <algorithm>
#include <optional>

#include "platform/base/engine_lock.h"
#include "platform/base/scoped_value.h"
#include "sound/channels/channel_table.h"

namespace ruvi {

using namespace channels;

namespace channels {

namespace {

bool inTimeCallbacks = false;

}  // namespace

void snd_CheckTimeCallbacks() {
  if (inTimeCallbacks || !lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  const ScopedValue guard(inTimeCallbacks, true);
  SoundChannelTable& state = table();
  state.timeCallbackTimer.reset();
  std::optional<uint32_t> soonest;
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    while (SoundTimeCallback callback = std::exchange(channel.timeCallback, nullptr)) {
      const bool live =
          channel.state == ChannelState::Queued || channel.state == ChannelState::Paused || !snd_IsChannelDone(channel);
      if (!live) break;
      const uint32_t now = snd_GetChannelTime(at);
      if (now != 0 && now >= channel.timeTarget) {
        callback(at, channel.timeTarget, now, channel.timeValue);
        continue;
      }
      channel.timeCallback = callback;
      // The time read is whole milliseconds cut short, so the target may lie up to a millisecond nearer than it
      // says: the timer is due no later than that, for the first turn of the loop at or after it to serve it.
      const uint32_t remaining = channel.timeTarget > now ? channel.timeTarget - now - 1 : 0;
      soonest = std::min(soonest.value_or(remaining), remaining);
      break;
    }
  }
  if (soonest) state.timeCallbackTimer = std::make_unique<Timer>(std::max(*soonest, 1u), &snd_CheckTimeCallbacks);
}

}  // namespace channels

uint32_t snd_GetChannelTime(int channelIndex, uint32_t* loops) {
  const EngineLock lock;
  if (loops) *loops = 0;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel || snd_IsChannelDone(*channel)) return 0;
  int64_t played = 0;
  if (engine()) engine()->GetChannelProp(channelIndex, ChannelProp::PlayedTime, played);
  uint32_t time = static_cast<uint32_t>(played) + channel->timeOffset;
  if (!channel->cues) return time;
  const uint32_t start = channel->cues->loopStart;
  const uint32_t length = channel->cues->loopEnd - start;
  uint32_t passes = 0;
  if (time > start && channel->looping && !channel->loopBroken) {
    passes = length ? (time - start) / length : 0;
    if (length) time = (time - start) % length + start;
  } else {
    passes = channel->loopsAtBreak;
    time -= length * passes;
  }
  if (loops) *loops = passes;
  return time;
}

bool snd_SetTimeCallback(int channelIndex, uint32_t target, void* value, SoundTimeCallback callback) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  if (channel->state == ChannelState::Stopped) return true;
  channel->timeTarget = target;
  channel->timeValue = value;
  channel->timeCallback = callback;
  snd_CheckTimeCallbacks();
  return true;
}

}  // namespace ruvi
