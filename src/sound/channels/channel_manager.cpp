// The channel manager's queue: a stream queued on a channel, decoded when it has to be, and the channel's play,
// pause and stop.
#include <algorithm>
#include <optional>

#include "platform/base/engine_lock.h"
#include "registry/streams/mem_stream.h"
#include "sound/channels/channel_table.h"
#include "sound/sound_reading.h"

namespace ruvi {

using namespace channels;

namespace {

// Random access is needed because the play start and each return to the loop start move the
// position. The answer is null when the stream cannot be opened.
Ref<IZunStream> openedMemory(Ref<MemHandle> samples) {
  auto stream = makeRef<CMemStream>(std::move(samples));
  return succeeded(stream->Open(StreamMode::Read, StreamSettings::Random)) ? stream : nullptr;
}

// The stream that a reader makes of the data, and the description of its samples.
Ref<IZunStream> decodingStream(BufStream& stream, FourCC format, SoundDescription& description) {
  // Raw samples need no decoder: the data's own stream is read directly, and the caller's
  // description stands.
  if (format == kRawSamples) return stream.component();
  std::optional<SoundMedia> sound = snd_ReadSound(stream, format);
  if (!sound || !sound->description) {
    post(SoundError::NoReader);
    return nullptr;
  }
  description = *sound->description;
  if (!sound->isCompressed()) return sound->data ? openedMemory(sound->data) : nullptr;
  // What gets read is the decompressed sound, so the description must give that format. `sound`
  // keeps the compressed one, which the decoder is opened from.
  if (const auto decoded = snd_GetDecompressedFormat(description)) description = *decoded;
  return snd_OpenDecodedSound(*sound);
}

// Settles the play range and loop, makes the buffers and fills them ahead of play. From
// snd_QueueStream, `given` and `own` are the same object, so each step sees what the steps before
// it wrote; from snd_QueueSoundData, `given` is the caller's untouched description.
bool startChannel(SoundChannel& channel, const SoundDescription& description, Ref<IZunStream> decoded, uint64_t flags) {
  SoundDescription& own = channel.description;
  const SoundDescription& given = description;
  if (given.iPlaybackStartFrame != 0 || given.iPlaybackEndFrame != given.iNumFrames) {
    // Frames 100 to 1000 at 4 bytes a frame become bytes 400 to 4000. When the range covers the
    // whole sound, the byte positions are left as they came.
    own.iPlaybackStart = own.iPlaybackStartFrame * own.iBytesPerFrame;
    own.iPlaybackEnd = own.iPlaybackEndFrame * own.iBytesPerFrame;
  }
  if (given.iLoopStart == given.iPlaybackStart && given.iLoopEnd == given.iPlaybackEnd) {
    // A loop over the whole play range follows that range when it is narrowed.
    own.iLoopStart = own.iPlaybackStart;
    own.iLoopStartFrame = own.iPlaybackStartFrame;
    own.iLoopEnd = own.iPlaybackEnd;
    own.iLoopEndFrame = own.iPlaybackEndFrame;
  } else if (given.iLoopStart == 0 && given.iLoopEnd == 0) {
    own.iLoopStart = own.iLoopStartFrame = own.iLoopEnd = own.iLoopEndFrame = 0;
  }
  if (flags & PlayFlag::Once) {
    own.iLoopStart = own.iLoopStartFrame = own.iLoopEnd = own.iLoopEndFrame = 0;
    channel.looping = false;
  } else {
    channel.looping = own.iLoopEnd >= 1;
  }
  // Positions from a file are bounded by what the samples can hold.
  own.iPlaybackEnd = std::max<int64_t>(own.iPlaybackEnd, 0);
  // The end has to be raised to 0 first, since clamp requires a lower bound that is not above the
  // upper one.
  own.iPlaybackStart = std::clamp<int64_t>(own.iPlaybackStart, 0, own.iPlaybackEnd);
  // readIntoSlot jumps back to the loop start as soon as it reaches the loop end. With an end at
  // or before the start it would jump for ever without reading, so such a loop is dropped.
  if (channel.looping && (own.iLoopStart < 0 || own.iLoopEnd <= own.iLoopStart)) {
    own.iLoopStart = own.iLoopStartFrame = own.iLoopEnd = own.iLoopEndFrame = 0;
    channel.looping = false;
  }
  SoundChannelTable& state = table();
  // The callback runs before the channel has its buffers or its decoder, and not at all when there
  // is nothing to play.
  if (state.queueCallback && decoded) state.queueCallback(channel.index, decoded, own, state.queueValue);
  // One buffer holds 125 ms: at 44100 frames a second, 5512 frames, which is 22048 bytes for
  // 16-bit stereo.
  if (!snd_AllocChannelBuffers(channel, bufferSizeFor(own))) {
    post(SoundError::NoBufferMemory);
    snd_ResetChannel(channel, true);
    return false;
  }
  if (channel.cues) {
    // Cues may have been bound before this stream was queued; they are counted afresh from its
    // start.
    channel.cues->nextCue = channel.cues->loopsSeen = channel.cues->lastPosition = channel.cues->mostRecentCue = 0;
  }
  // Set before the decoder is tested, because snd_ResetChannel frees the new buffers only of an
  // active channel.
  channel.active = true;
  channel.finished = false;
  channel.formatChangePending = false;
  channel.timeOffset = 0;
  channel.decoder = decoded;
  channel.heldFrame.clear();
  if (!decoded) {
    channel.finished = true;
    snd_ResetChannel(channel, true);
    post(SoundError::NothingToPlay);
    return false;
  }
  // Positions are bytes of decoded sound, and the count begins where play begins.
  channel.readPosition = own.iPlaybackStart;
  if (own.iPlaybackStart != 0) decoded->SetPos(own.iPlaybackStart);
  setEngineFormat(channel, own);
  channel.loopsAtBreak = 0;
  channel.loopBroken = false;
  // The channel is still Queued, so the filled slots are only marked as pending. Nothing is heard
  // until snd_PlayChannel submits them.
  snd_RefillChannel(channel);
  return true;
}

// A format that fails here makes the callers drop the decoder, and startChannel then resets the
// channel and returns false.
bool validFormat(const SoundDescription& description) {
  const auto bits = description.iBitsPerSample;
  return description.iFrameRate > 0 && description.iNumChannels > 0 && description.iNumChannels <= 2 * kMaxChannels &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

SoundDescription withFrameSizes(SoundDescription description) {
  // 16 bits and 2 channels give 2 bytes a sample and 4 a frame. The frame size turns play ranges
  // into bytes, so it has to be worked out before startChannel runs.
  description.iBytesPerSample = description.iBitsPerSample / 8;
  description.iBytesPerFrame = description.iBytesPerSample * description.iNumChannels;
  return description;
}

}  // namespace

int snd_GetChannelCount() { return table().channelCount; }

// The number goes up with each sound queued, so a caller that kept it can tell whether the channel
// has since been given another one.
uint32_t snd_GetQueueSerial(int channelIndex) {
  const EngineLock lock;
  const SoundChannel* channel = channelAt(channelIndex);
  return channel ? channel->queueSerial : 0;
}

bool snd_QueueStream(int channelIndex, const SoundDescription& description, std::unique_ptr<BufStream>& stream,
                     FourCC format, uint64_t flags) {
  const EngineLock lock;
  // Ownership passes here, before the first check, so the caller's pointer is empty after a
  // failure too.
  std::unique_ptr<BufStream> source = std::move(stream);
  if (!source) {
    post(SoundError::MissingStream);
    return false;
  }
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  if (channel->state != ChannelState::Stopped) snd_ResetChannel(*channel, false);
  // Raised before decoding, so an attempt that fails later counts as well.
  ++channel->queueSerial;
  // snd_RefillChannel goes by this state to hold the buffers back instead of handing them to the
  // engine.
  channel->state = ChannelState::Queued;
  channel->description = description;
  channel->playFlags = flags;
  SoundDescription decodedFormat = description;
  Ref<IZunStream> decoded = decodingStream(*source, format, decodedFormat);
  if (format != kRawSamples) {
    // The reader's description of the samples, with the caller's play range and loop.
    SoundDescription merged = withFrameSizes(decodedFormat);
    merged.iPlaybackStartFrame = description.iPlaybackStartFrame;
    // An end frame of 0 means that the caller named no end, and the sound plays to its last frame.
    merged.iPlaybackEndFrame = description.iPlaybackEndFrame ? description.iPlaybackEndFrame : merged.iNumFrames;
    channel->description = merged;
  }
  if (!validFormat(channel->description)) decoded = nullptr;
  return startChannel(*channel, channel->description, std::move(decoded), flags);
}

bool snd_QueueSoundData(int channelIndex, const SoundDescription& description, Ref<MemHandle> samples, uint64_t flags) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  if (!samples) {
    post(SoundError::MissingStream);
    return false;
  }
  if (channel->state != ChannelState::Stopped) snd_ResetChannel(*channel, false);
  ++channel->queueSerial;
  channel->state = ChannelState::Queued;
  channel->playFlags = flags;
  Ref<IZunStream> decoded;
  SoundDescription format = description;
  if (description.iCompressionType == ZunID()) {
    decoded = openedMemory(samples);
  } else {
    // The media keeps the compressed description for the decoder, while `format` becomes what
    // comes out of it.
    SoundMedia media{.data = samples, .description = description};
    if (const auto decompressed = snd_GetDecompressedFormat(description)) format = *decompressed;
    decoded = snd_OpenDecodedSound(media);
  }
  channel->description = withFrameSizes(format);
  if (!validFormat(channel->description)) decoded = nullptr;
  // The caller's description goes along, not the channel's, so the range and loop are compared as
  // they were asked for.
  return startChannel(*channel, description, std::move(decoded), flags);
}

// Starts a queued channel or resumes a paused one. A stopped or playing channel counts as success
// with nothing to start.
bool snd_PlayChannel(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  setEngineVolume(*channel, channel->current);
  bool result = false;
  switch (channel->state) {
    case ChannelState::Stopped:
    case ChannelState::Playing: result = true; break;
    case ChannelState::Queued:
      // Queued but not yet active is the state while the queue callback runs: there are no filled
      // slots to submit.
      if (!channel->active) break;
      for (BufferSlot& slot : channel->slots) {
        // Taking the mark off as it is read ensures that a slot is submitted once.
        if (!std::exchange(slot.submitPending, false)) continue;
        slot.engineBuffer = snd_SubmitBuffer(*channel, slot);
      }
      // snd_SubmitBuffer sets this too, but there may have been no pending slot, as when data is
      // still on its way. The service timer refills only a channel that is Playing.
      channel->state = ChannelState::Playing;
      result = true;
      break;
    case ChannelState::Paused:
      // If the engine will not resume, the channel stays Paused and a later call can try again.
      if (engine() && failed(engine()->ResumeChannel(channelIndex))) break;
      channel->state = ChannelState::Playing;
      if (engine()) engine()->Idle();
      result = true;
      break;
  }
  // Queueing does not start the timer; it is started here, or the buffers would run out after
  // those filled ahead.
  snd_UpdateServiceTimer();
  return result;
}

bool snd_PauseChannel(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  // Only a playing channel can be paused. A queued one is already silent and stays Queued.
  if (channel->state != ChannelState::Playing) return true;
  // serviceTick passes over paused channels, so a sound that has ended would hold its buffers if
  // it were paused now.
  if (snd_IsChannelDone(*channel)) return snd_StopChannel(channelIndex);
  if (engine()) engine()->PauseChannel(channelIndex);
  channel->state = ChannelState::Paused;
  return true;
}

bool snd_StopChannel(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  // Forced, since an unforced reset leaves a paused channel alone.
  if (channel->state != ChannelState::Stopped) snd_ResetChannel(*channel, true);
  snd_UpdateServiceTimer();
  return true;
}

void snd_PlayAllChannels() {
  // Each answer is ignored, so one channel that cannot start does not keep the others from
  // playing.
  for (int at = 0; at < snd_GetChannelCount(); ++at) snd_PlayChannel(at);
}

void snd_PauseAllChannels() {
  for (int at = 0; at < snd_GetChannelCount(); ++at) snd_PauseChannel(at);
}

void snd_StopAllChannels() {
  for (int at = 0; at < snd_GetChannelCount(); ++at) snd_StopChannel(at);
}

bool snd_IsChannelBusy(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  snd_Idle();
  snd_UpdateServiceTimer();
  // A paused channel counts as busy even if all its sound has been heard, because it still waits
  // for a call to play or stop.
  return channel->state == ChannelState::Queued || channel->state == ChannelState::Paused ||
         !snd_IsChannelDone(*channel);
}

// True in the two states from which snd_PlayChannel would set the channel going.
bool snd_IsChannelWaiting(int channelIndex) {
  const EngineLock lock;
  const SoundChannel* channel = channelAt(channelIndex);
  return channel && (channel->state == ChannelState::Queued || channel->state == ChannelState::Paused);
}

ChannelState snd_GetChannelState(int channelIndex) {
  const EngineLock lock;
  const SoundChannel* channel = channelAt(channelIndex);
  return channel ? channel->state : ChannelState::Stopped;
}

// Lets the sound run on past its loop. A channel that is not looping, or not playing, also gives
// true.
bool snd_BreakLoop(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  if (channel->looping && channel->state == ChannelState::Playing) {
    int64_t played = 0;
    if (engine()) engine()->GetChannelProp(channelIndex, ChannelProp::PlayedTime, played);
    // The engine's count starts again when a format change restarts its channel; timeOffset holds
    // the time played before that.
    const auto time = static_cast<uint32_t>(played) + channel->timeOffset;
    if (engine()) engine()->BreakChannelLoop(channelIndex);
    // From the next refill on, readIntoSlot is bounded by the end of playback instead of the loop
    // end.
    channel->looping = false;
    if (channel->cues && time > channel->cues->loopStart) {
      const uint32_t length = channel->cues->loopEnd - channel->cues->loopStart;
      // With a loop from 1000 to 3000 ms and a time of 7500, 6500 / 2000 gives 3 whole passes. An
      // empty loop gives 0.
      channel->loopsAtBreak = length ? (time - channel->cues->loopStart) / length : 0;
    }
  }
  if (channel->cues) channel->loopBroken = true;
  return true;
}

// Drops sound that has not been heard and returns its size in bytes: the held part of a frame, the
// slots not yet submitted and what the engine gave up. 3 held bytes and two pending slots of 22048
// make 44099 if the engine drops nothing.
uint32_t snd_FlushChannel(int channelIndex) {
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return 0;
  // The start of a frame held for the rest of it goes too: the reads after a flush begin elsewhere.
  auto bytes = static_cast<int64_t>(std::exchange(channel->heldFrame, {}).size());
  for (BufferSlot& slot : channel->slots) {
    if (std::exchange(slot.submitPending, false)) bytes += slot.length;
  }
  int64_t dropped = 0;
  if (engine()) engine()->FlushChannel(channelIndex, dropped);
  return static_cast<uint32_t>(std::clamp<int64_t>(bytes + dropped, 0, UINT32_MAX));
}

void snd_RefillChannelNow(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  // The same conditions as in the service timer: a queued channel has its buffers already, and a
  // format change has to wait for the old sound to end.
  if (channel && channel->active && channel->state == ChannelState::Playing && !channel->formatChangePending)
    snd_RefillChannel(*channel);
}

// Only notes the new format. readIntoSlot stops at the change, and serviceChannel makes new
// buffers and restarts the engine's channel once the old sound has been heard.
bool snd_ChangeChannelFormat(int channelIndex, const SoundDescription& description) {
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  const SoundDescription& own = channel->description;
  // An unchanged format returns early, which spares the sound a needless restart.
  if (description.iNumChannels == own.iNumChannels && description.iFrameRate == own.iFrameRate &&
      description.iBitsPerSample == own.iBitsPerSample)
    return true;
  channel->newFormat = description;
  channel->formatChangePending = true;
  return true;
}

bool snd_GetChannelStream(int channelIndex, SoundDescription* description, Ref<IZunStream>* stream) {
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel || channel->state == ChannelState::Stopped) return false;
  if (description) *description = channel->description;
  // This is the very stream that refills read from, so reading or moving it shifts what the
  // channel plays next.
  if (stream) *stream = channel->decoder;
  return true;
}

// Works only while a decoder is in place, so not after the channel has closed it. The read
// position is kept, and the new stream's bytes are counted on from there.
bool snd_ReplaceChannelStream(int channelIndex, Ref<IZunStream> stream) {
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel || !channel->decoder) return false;
  channel->decoder = std::move(stream);
  return true;
}

void snd_SetQueueCallback(SoundQueueCallback callback, int32_t value) {
  // Kept in the table, so it holds for each sound queued from now on, on whichever channel; a null
  // callback turns it off.
  table().queueCallback = callback;
  table().queueValue = value;
}

}  // namespace ruvi
