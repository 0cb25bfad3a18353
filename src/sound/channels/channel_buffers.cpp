// The buffers of a channel: filled from its decoder, going round the loop, handed to the engine, refilled by the
// service timer as the engine plays them, and given back when the channel stops.
#include <algorithm>

#include "platform/base/engine_lock.h"
#include "platform/base/scoped_value.h"
#include "sound/channels/channel_table.h"

namespace ruvi {

using namespace channels;

namespace channels {

namespace {

constexpr int kMaxFillsPerRefill = 3;
constexpr int64_t kBufferMillis = 125;
constexpr int64_t kMillisPerSecond = 1000;
constexpr uint32_t kFallbackBufferSize = 5512;

bool inService = false;

bool bufferInUse(const BufferSlot& slot) {
  if (!slot.engineBuffer || !engine()) return false;
  int64_t bufferState = 0;
  engine()->GetBufferProp(slot.engineBuffer, BufferProp::State, bufferState);
  return bufferState != static_cast<int64_t>(CoreBufferState::Done);
}

void disposeEngineBuffer(BufferSlot& slot) {
  if (slot.engineBuffer && engine()) engine()->DisposeBuffer(&slot.engineBuffer);
  slot.engineBuffer = nullptr;
}

}  // namespace

void freeSlots(SoundChannel& channel) {
  for (BufferSlot& slot : channel.slots) {
    disposeEngineBuffer(slot);
    slot = {};
  }
  channel.slotsAllocated = false;
}

bool snd_AllocChannelBuffers(SoundChannel& channel, uint32_t size) {
  freeSlots(channel);
  for (uint32_t tried = size ? size : kFallbackBufferSize; tried >= 1; tried /= 2) {
    try {
      for (BufferSlot& slot : channel.slots) slot.data.assign(tried, 0);
      channel.bufferSize = tried;
      channel.slotsAllocated = true;
      return true;
    } catch (const std::bad_alloc&) {
      for (BufferSlot& slot : channel.slots) slot.data = {};
    }
  }
  return false;
}

uint32_t bufferSizeFor(const SoundDescription& format) {
  const int64_t frames = format.iFrameRate * kBufferMillis / kMillisPerSecond;
  const int64_t size = format.iNumChannels * format.iBitsPerSample * frames / 8;
  return static_cast<uint32_t>(std::clamp<int64_t>(size, 0, UINT32_MAX));
}

namespace {

// Whether the engine still holds sound of the channel, handed over but not yet heard.
bool stillSounding(const SoundChannel& channel) {
  for (const BufferSlot& slot : channel.slots) {
    if (bufferInUse(slot)) return true;
  }
  int64_t sounding = 0;
  if (engine()) engine()->GetChannelProp(channel.index, ChannelProp::Sounding, sounding);
  return sounding != 0;
}

}  // namespace

bool snd_IsChannelDone(const SoundChannel& channel) {
  if (channel.state == ChannelState::Queued) return false;
  if (!channel.active || !channel.decoder) return true;
  // Done once the last of it has been heard, not only handed over.
  return channel.finished && !stillSounding(channel);
}

void snd_ResetChannel(SoundChannel& channel, bool force) {
  if (channel.state == ChannelState::Paused && !force) return;
  if (engine()) engine()->StopChannel(channel.index);
  if (channel.active) {
    freeSlots(channel);
    channel.finished = true;
    channel.decoder = nullptr;
    channel.readPosition = 0;
    channel.heldFrame.clear();
  }
  channel.cues = nullptr;
  if (channel.restoreAfterFade) {
    // The fade ends with the sound, or its next step would undo the restored volume.
    channel.fadeChange = {};
    setEngineVolume(channel, channel.resting);
    channel.current = channel.resting;
  }
  channel.active = false;
  channel.state = ChannelState::Stopped;
  channel.restoreAfterFade = false;
  channel.timeCallback = nullptr;  // it belongs to the stream that played
}

void snd_UpdateServiceTimer() {
  SoundChannelTable& state = table();
  const bool anyActive = std::any_of(state.channels.begin(), state.channels.begin() + state.channelCount,
                                     [](auto& c) { return c.active; });
  if (anyActive && !state.serviceTimer) {
    state.serviceTimer = std::make_unique<Timer>(kTimerMilliseconds, &serviceTick);
  } else if (!anyActive) {
    for (SoundChannel& channel : state.channels) channel.active = false;
    state.serviceTimer.reset();
  }
}

TCoreBuffer* snd_SubmitBuffer(SoundChannel& channel, BufferSlot& slot) {
  if (!makeActive(true)) return nullptr;
  if (!engine()) {
    channel.state = ChannelState::Playing;
    return nullptr;
  }
  TCoreBuffer* buffer = nullptr;
  if (failed(engine()->NewBuffer(channel.index, slot.data.data(), slot.length, buffer)) || !buffer) return nullptr;
  if (failed(engine()->QueueBuffer(channel.index, *buffer, false))) {
    engine()->DisposeBuffer(&buffer);
    return nullptr;
  }
  engine()->Idle();
  channel.state = ChannelState::Playing;
  return buffer;
}

namespace {

void finishDecoder(SoundChannel& channel) {
  channel.finished = true;
  if (channel.decoder) channel.decoder->Close();
  channel.decoder = nullptr;
}

// Fills the slot from the read position, going round the loop as often as it takes: a buffer that stopped short at
// the loop start or end would run dry before the next refill, and the loop would be heard with a gap.
// A slot that ends where the data that has come ends is handed over in whole frames: the engine plays each buffer's
// frames alone, so the first bytes of a frame cut there are held and begin the next slot, joined with the rest.
size_t readIntoSlot(SoundChannel& channel, BufferSlot& slot) {
  SoundDescription& format = channel.description;
  const size_t capacity = slot.data.size();
  size_t got = std::min(channel.heldFrame.size(), capacity);
  std::copy_n(channel.heldFrame.begin(), got, slot.data.begin());
  channel.heldFrame.clear();
  bool waiting = false;
  while (got < capacity && !channel.finished) {
    const int64_t p = channel.readPosition;
    int64_t limit = static_cast<int64_t>(capacity - got);
    if (channel.looping) {
      if (p >= format.iLoopEnd) {
        if (failed(channel.decoder->SetPos(format.iLoopStart))) {
          finishDecoder(channel);
          break;
        }
        channel.readPosition = format.iLoopStart;
        continue;
      }
      limit = std::min(limit, format.iLoopEnd - p);
    } else if (!(channel.playFlags & PlayFlag::ReadToEnd)) {
      if (p >= format.iPlaybackEnd) {
        channel.finished = true;
        break;
      }
      limit = std::min(limit, format.iPlaybackEnd - p);
    }
    size_t count = 0;
    const ZunResult result =
        channel.decoder->Read(MutableByteSpan(slot.data.data() + got, static_cast<size_t>(limit)), &count);
    channel.readPosition += static_cast<int64_t>(count);
    got += count;
    // What follows is in the new format, for the buffers made once this one has played.
    if (channel.formatChangePending) break;
    if (result == kErrEndOfStream && count == 0) {
      // The data ends before the description said: that is where the sound and its loop end.
      format.iPlaybackEnd = std::min(format.iPlaybackEnd, channel.readPosition);
      if (!channel.looping) {
        channel.finished = true;
        break;
      }
      format.iLoopEnd = std::min(format.iLoopEnd, channel.readPosition);
      if (format.iLoopEnd <= format.iLoopStart) {
        // An empty loop would be read for ever.
        channel.looping = false;
        channel.finished = true;
      }
      continue;
    }
    if (result == kErrDataNotAvailable || (succeeded(result) && count == 0)) {
      waiting = true;
      break;
    }
    if (failed(result) && result != kErrEndOfStream) {
      finishDecoder(channel);
      break;
    }
  }
  const auto frameBytes = static_cast<size_t>(std::max<int64_t>(format.iNumChannels * (format.iBitsPerSample / 8), 1));
  if (waiting && !channel.finished && !channel.formatChangePending && got % frameBytes != 0) {
    const size_t partial = got % frameBytes;
    got -= partial;
    channel.heldFrame.assign(slot.data.begin() + static_cast<std::ptrdiff_t>(got),
                             slot.data.begin() + static_cast<std::ptrdiff_t>(got + partial));
  }
  return got;
}

}  // namespace

void snd_RefillChannel(SoundChannel& channel) {
  if (!channel.active || channel.finished) return;
  int filled = 0;
  for (BufferSlot& slot : channel.slots) {
    if (filled == kMaxFillsPerRefill || channel.formatChangePending || channel.finished) break;
    if (bufferInUse(slot) || slot.submitPending || !lock_TryEnter()) continue;
    const struct Leave {
      ~Leave() { lock_Leave(); }
    } leave;
    const size_t got = readIntoSlot(channel, slot);
    if (got == 0) continue;
    slot.length = static_cast<uint32_t>(got);
    disposeEngineBuffer(slot);
    ++filled;
    if (channel.state == ChannelState::Queued) {
      slot.submitPending = true;
    } else {
      slot.engineBuffer = snd_SubmitBuffer(channel, slot);
    }
  }
}

namespace {

void serviceChannel(SoundChannel& channel) {
  if (channel.finished) {
    if (snd_IsChannelDone(channel) && !channel.cues) snd_ResetChannel(channel, false);
    return;
  }
  if (channel.formatChangePending) {
    // Restarting the engine's channel in the new format drops what it has not yet played.
    if (stillSounding(channel)) return;
    if (!snd_AllocChannelBuffers(channel, bufferSizeFor(channel.newFormat))) {
      if (engine()) engine()->StopChannel(channel.index);
      return;
    }
    channel.timeOffset = snd_GetChannelTime(channel.index);
    channel.description.iNumChannels = channel.newFormat.iNumChannels;
    channel.description.iFrameRate = channel.newFormat.iFrameRate;
    channel.description.iBitsPerSample = channel.newFormat.iBitsPerSample;
    if (engine()) engine()->StopChannel(channel.index);
    setEngineFormat(channel, channel.description);
    channel.formatChangePending = false;
  }
  if (channel.state == ChannelState::Playing) snd_RefillChannel(channel);
}

}  // namespace

void serviceTick() {
  if (inService || !lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  const ScopedValue guard(inService, true);
  SoundChannelTable& state = table();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (channel.active && channel.state != ChannelState::Paused) serviceChannel(channel);
  }
  // Cues are noticed within a period of the timer, and wait for the player to deliver them.
  cue_Scan(nullptr);
  snd_UpdateServiceTimer();
}

}  // namespace channels

}  // namespace ruvi
