// The cue points of the channels: bound to a channel, noticed as it plays, passed again with each pass of a loop.
#include <algorithm>

#include "platform/base/engine_lock.h"
#include "sound/channels/channel_table.h"

namespace ruvi {

using namespace channels;

// Binds a list to a channel. The first list becomes the channel's own; a later one only adds its
// entries to that list, whose tag, loop times and progress stay as they were.
bool snd_SetChannelCuePoints(int channelIndex, Ref<CueList> list, int32_t tag, const void* context) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel || !list) return false;
  cue_CleanNames(*list);
  if (channel->cues) {
    // The entries are moved, so the caller's list is left with emptied ones.
    for (CueEntry& entry : list->entries) channel->cues->entries.push_back(std::move(entry));
  } else {
    channel->cues = list;
    list->nextCue = list->loopsSeen = list->lastPosition = list->mostRecentCue = 0;
    const SoundDescription& format = channel->description;
    auto milliseconds = [&](int64_t byte) {
      // At 44100 frames a second and 4 bytes a frame the rate is 176400, so byte 88200 becomes 500
      // ms. The added 0.5 rounds to the nearest, and a rate of 0 gives 0 instead of a division by
      // zero.
      const double rate = static_cast<double>(format.iFrameRate) * static_cast<double>(format.iBytesPerFrame);
      return rate > 0 ? static_cast<uint32_t>(std::clamp(byte * 1000.0 / rate + 0.5, 0.0, double{UINT32_MAX})) : 0;
    };
    list->loopStart = list->loopEnd = 0;
    if (channel->looping && format.iLoopEnd != 0) {
      list->loopEnd = milliseconds(format.iLoopEnd);
      list->loopStart = milliseconds(format.iLoopStart);
    }
    // Tag 0 asks for a default that names the channel: channel 3 gets ~3, which is -4.
    // channelForTag turns it back with the same operator.
    list->tag = tag ? tag : ~channelIndex;
  }
  channel->cueContext = context;
  return true;
}

uint32_t snd_GetMostRecentCuePoint(int channelIndex) {
  const EngineLock lock;
  const SoundChannel* channel = channelAt(channelIndex);
  if (!channel || channel->state == ChannelState::Stopped || !channel->cues) return 0;
  return channel->cues->mostRecentCue;
}

namespace {

void reportCue(SoundChannel& channel, CueList& list, size_t index) {
  cue_Post(list.tag, static_cast<int32_t>(index), list.entries[index].name, channel.cueContext);
  // Both hold index + 1: the next entry to look at, and the 1-based number of the one just passed.
  list.nextCue = list.mostRecentCue = static_cast<uint32_t>(index + 1);
}

// The channel's list for the tag, and the channel's time; a tag of timed media other than sound finds none.
SoundChannel* channelForTag(const void* context, int32_t tag) {
  // A negative tag names its channel outright, so neither the context nor the end of the sound is
  // looked at.
  if (tag < 0) {
    SoundChannel* channel = channelAt(~tag);
    return channel && channel->cues ? channel : nullptr;
  }
  SoundChannelTable& state = table();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (channel.cues && channel.cueContext == context && channel.cues->tag == tag && !snd_IsChannelDone(channel))
      return &channel;
  }
  return nullptr;
}

}  // namespace

// Posts each cue passed since the last scan; a null context takes in all channels.
void cue_Scan(const void* context) {
  const EngineLock lock;
  SoundChannelTable& state = table();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (!channel.cues || (context && channel.cueContext != context)) continue;
    // The reset at the end of the round clears channel.cues, and this reference keeps the list
    // alive until then.
    const Ref<CueList> hold = channel.cues;
    CueList& list = *hold;
    const bool done = snd_IsChannelDone(channel);
    uint32_t passes = 0;
    uint32_t time = snd_GetChannelTime(at, &passes);
    const size_t count = list.entries.size();
    // Take cues at 100, 500 and 900, a loop from 400 to 1000, the first cue reported, and two
    // passes since. This posts 500 and 900 to end the old pass, then both again for the full pass
    // between. If the time now reads 600, the last loop posts 500 once more.
    if (list.loopsSeen < passes) {
      list.passedLoop = true;
      size_t at2 = list.nextCue;
      for (; at2 < count && list.entries[at2].time <= list.loopEnd; ++at2) reportCue(channel, list, at2);
      const size_t loopEndIndex = at2;
      size_t first = 0;
      while (first < count && list.entries[first].time < list.loopStart) ++first;
      list.nextCue = static_cast<uint32_t>(first);
      ++list.loopsSeen;
      for (; list.loopsSeen < passes; ++list.loopsSeen) {
        for (size_t again = first; again < loopEndIndex; ++again) {
          cue_Post(list.tag, static_cast<int32_t>(again), list.entries[again].name, channel.cueContext);
          list.mostRecentCue = static_cast<uint32_t>(again + 1);
        }
      }
      list.nextCue = static_cast<uint32_t>(first);
    }
    // A sound may end just short of its last cue. Raising the time to that entry's gets the rest
    // reported before the channel is reset; it counts on the entries being in time order.
    if (done && count > 0) time = std::max(time, list.entries.back().time);
    while (list.nextCue < count && list.entries[list.nextCue].time <= time) reportCue(channel, list, list.nextCue);
    list.lastPosition = time;
    list.loopsSeen = passes;
    // serviceChannel leaves a finished channel that has cues alone, so it is reset here, once they
    // are posted.
    if (done) snd_ResetChannel(channel, false);
  }
}

uint32_t snd_IsPastCuePoint(const void* context, int32_t tag, uint32_t number, std::string_view name, bool byName) {
  const EngineLock lock;
  // The scan may reset a channel that has just ended, and the question is then answered with 0.
  cue_Scan(context);
  SoundChannel* channel = channelForTag(context, tag);
  if (!channel) return 0;
  const CueList& list = *channel->cues;
  const uint32_t now = snd_GetChannelTime(channel->index);
  if (!byName) return number >= 1 && number <= list.entries.size() && now >= list.entries[number - 1].time;
  uint32_t matches = 0;
  for (const CueEntry& entry : list.entries) {
    // Entries are in time order, so the first one still to come ends the count.
    if (entry.time > now) break;
    if (name.starts_with(entry.name)) ++matches;
  }
  return matches;
}

uint32_t snd_MostRecentCuePoint(const void* context, int32_t tag) {
  const EngineLock lock;
  cue_Scan(context);
  const SoundChannel* channel = channelForTag(context, tag);
  return channel ? channel->cues->mostRecentCue : 0;
}

}  // namespace ruvi
