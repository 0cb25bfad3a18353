/*
 * Plays PCM through one output queue per format, taken from buffers queued on a channel or from a
 * pull callback. QueueBuffers finds or makes the stream for the channel's format, turns queued
 * data into stereo and appends the buffer. From then on FillAudioQueueBuffer, called for each
 * output buffer to be refilled, copies the bytes, scales them and pads with silence. The stream's
 * lock guards the queue and the buffer positions between the two threads, while volumes are
 * atomics read without it. SetFormat is refused from the first queued buffer until Stop.
 */
#include "sound/engine/core_audio_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ruvi {

namespace {

constexpr uint8_t kSilence8 = 0x80;
constexpr size_t kQueueRoom = 16;
constexpr int kOutputBuffers = 2;
constexpr uint64_t kMillisecondsPerSecond = 1000;

// A stereo copy of mono data, each sample heard on both sides, or the first two channels of more: a sound of three
// or more channels is heard through its front pair, the channels after it are not played.
Bytes toStereo(const uint8_t* data, uint32_t length, uint32_t sampleBytes, uint32_t channels) {
  const uint32_t frameBytes = sampleBytes * channels;
  // Rounds down, so a tail shorter than a frame is dropped: 100 bytes of six-channel 16-bit sound
  // are 8 frames of 12 bytes and become 32 bytes of stereo.
  const uint32_t frames = frameBytes ? length / frameBytes : 0;
  Bytes copy(static_cast<size_t>(frames) * sampleBytes * 2);
  for (uint32_t frame = 0; frame < frames; ++frame) {
    const uint8_t* from = data + static_cast<size_t>(frame) * frameBytes;
    uint8_t* to = copy.data() + static_cast<size_t>(frame) * sampleBytes * 2;
    std::memcpy(to, from, sampleBytes);
    std::memcpy(to + sampleBytes, channels == 1 ? from : from + sampleBytes, sampleBytes);
  }
  return copy;
}

// Holds the stream's lock. Fills the pull buffer from the callback; false when it gave nothing.
bool PullStreamData(TAudioStream& stream) {
  if (!stream.pullCallback) return false;
  TCoreBuffer& pull = stream.pullBuffer;
  // Each call is offered the whole buffer: a short answer before does not make the next one smaller.
  const uint64_t capacity = pull.ownData.size();
  // Starts at the full capacity, so a callback that leaves the count alone is taken to have filled
  // the buffer.
  uint64_t count = capacity;
  stream.pullCallback(pull.ownData.data(), capacity, count, stream.pullUser);
  if (count == 0) return false;
  pull.length = static_cast<uint32_t>(std::min<uint64_t>(count, pull.ownData.size()));
  pull.position = 0;
  pull.state = CoreBufferState::Queued;
  return true;
}

void CoreAudioOutputCallback(void* user, AudioOutputQueue& output, AudioQueueBuffer& buffer) {
  FillAudioQueueBuffer(*static_cast<TAudioStream*>(user), output, buffer);
}

template <class Sample>
void scale(uint8_t* data, uint32_t bytes, uint32_t channels, float left, float right) {
  const float mono = std::max(left, right);
  const uint32_t count = bytes / sizeof(Sample);
  for (uint32_t at = 0; at < count; ++at) {
    const float gain = channels == 2 ? (at % 2 == 0 ? left : right) : mono;
    Sample value;
    std::memcpy(&value, data + at * sizeof(Sample), sizeof value);
    value = static_cast<Sample>(std::trunc(static_cast<float>(value) * gain));
    std::memcpy(data + at * sizeof(Sample), &value, sizeof value);
  }
}

}  // namespace

void ApplyVolume(uint8_t* data, uint32_t bytes, uint32_t bits, uint32_t channels, float gainLeft, float gainRight) {
  if (gainLeft == 1.0f && gainRight == 1.0f) return;
  const float mono = std::max(gainLeft, gainRight);
  // Two channels alternate left and right; with another count no sample belongs to a side, so the
  // louder gain serves.
  auto gainOf = [&](uint32_t sample) { return channels == 2 ? (sample % 2 == 0 ? gainLeft : gainRight) : mono; };
  switch (bits / 8) {
    case 1:
      // Scaled about the middle, 128: at half gain 228 becomes 178 and 28 becomes 78.
      for (uint32_t at = 0; at < bytes; ++at)
        data[at] = static_cast<uint8_t>(std::trunc((data[at] - 128.0f) * gainOf(at) + 128.0f));
      break;
    case 2: scale<int16_t>(data, bytes, channels, gainLeft, gainRight); break;
    case 3:
      for (uint32_t at = 0; at + 3 <= bytes; at += 3) {
        const auto raw = static_cast<uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16);
        // Shifting up and back down copies the top bit of the 24 into the sign: 0xFFFFFE becomes
        // -2.
        const int32_t value = static_cast<int32_t>(raw << 8) >> 8;
        const auto scaled = static_cast<int32_t>(std::trunc(static_cast<float>(value) * gainOf(at / 3)));
        data[at] = static_cast<uint8_t>(scaled);
        data[at + 1] = static_cast<uint8_t>(scaled >> 8);
        data[at + 2] = static_cast<uint8_t>(scaled >> 16);
      }
      break;
    case 4: scale<int32_t>(data, bytes, channels, gainLeft, gainRight); break;
    default: break;
  }
}

// The lock is held for the whole fill, so that a buffer is never flushed, and then refilled by its owner, while its
// bytes are being copied.
void FillAudioQueueBuffer(TAudioStream& stream, AudioOutputQueue& output, AudioQueueBuffer& buffer) {
  const uint32_t capacity = static_cast<uint32_t>(buffer.data.size());
  const uint32_t frameBytes = std::max(stream.frameBytes(), 1u);
  uint32_t filled = 0;
  {
    const std::scoped_lock lock(stream.lock);
    auto& queue = stream.queue;
    auto finish = [](TCoreBuffer* done) { done->state = CoreBufferState::Done; };
    // A partial frame that was held back and that no data followed plays out as silence.
    if (!stream.pullMode && queue.size() == 1 && queue.front()->length - queue.front()->position < frameBytes &&
        queue.front()->state == CoreBufferState::Playing) {
      queue.front()->state = CoreBufferState::Done;
      queue.erase(queue.begin());
    }
    TCoreBuffer* source = nullptr;
    if (stream.pullMode) {
      source = &stream.pullBuffer;
      // The queue's own buffers are never copied in pull mode; sound comes from the pull buffer,
      // refilled when it has been read to its end.
      if ((queue.empty() || source->position >= source->length) && !PullStreamData(stream)) source = nullptr;
    } else if (!queue.empty()) {
      source = queue.front();
    }
    while (source) {
      source->state = CoreBufferState::Playing;
      const uint32_t count = std::min(capacity - filled, source->length - source->position);
      std::memcpy(buffer.data.data() + filled, source->data + source->position, count);
      filled += count;
      source->position += count;
      if (source->position < source->length || filled == capacity) break;
      if (stream.pullMode) {
        if (!PullStreamData(stream)) break;
        continue;
      }
      queue.erase(queue.begin());
      if (!queue.empty()) {
        // Done is set after the last use of a buffer, since its owner may then free it.
        finish(source);
        source = queue.front();
        continue;
      }
      // The last buffer may end inside a frame. Its tail is taken back out of the output and the
      // buffer returns to the queue, so that data queued later can complete the frame. With 4-byte
      // frames and 10 bytes, 8 go out; the next fill joins the last 2 to a following buffer or
      // drops them.
      const uint32_t partial = source->length % frameBytes;
      if (partial != 0 && count >= partial) {
        queue.insert(queue.begin(), source);
        source->position = source->length - partial;
        filled -= partial;
      } else {
        finish(source);
      }
      break;
    }
  }
  if (filled < frameBytes) filled = 0;
  // Each volume stands alone, so it needs no lock, and a change is heard from the next fill. A
  // channel at 0xFFFF under a master at 0x7FFF gives a gain of about 0.5.
  const CCoreAudioChannel& channel = *stream.channel;
  const CCoreAudioPlayer& player = *channel.player;
  const float gainLeft = static_cast<float>(channel.volumeLeft.load(std::memory_order_relaxed)) / kUnityVolume *
                         (static_cast<float>(player.masterLeft.load(std::memory_order_relaxed)) / kUnityVolume);
  const float gainRight = static_cast<float>(channel.volumeRight.load(std::memory_order_relaxed)) / kUnityVolume *
                          (static_cast<float>(player.masterRight.load(std::memory_order_relaxed)) / kUnityVolume);
  ApplyVolume(buffer.data.data(), filled, stream.bitsPerSample, stream.outputChannels, gainLeft, gainRight);
  std::fill(buffer.data.begin() + filled, buffer.data.end(), stream.bitsPerSample == 8 ? kSilence8 : 0);
  // The whole buffer goes back, silence included, so that the output does not run dry when nothing
  // is queued; audibleBytes keeps the real sound apart from the padding.
  buffer.byteSize = capacity;
  buffer.audibleBytes = filled;
  output.enqueue(buffer);
}

CCoreAudioChannel::~CCoreAudioChannel() { Stop(); }

TAudioStream* CCoreAudioChannel::FindStream(uint32_t outputChannels) {
  for (auto& stream : streams_) {
    if (stream->bitsPerSample == bitsPerSample && stream->frameRate == frameRate &&
        stream->outputChannels == outputChannels)
      return stream.get();
  }
  return nullptr;
}

// The stream copies the format and the pull fields, so later changes to the channel reach only
// streams made afterwards. Nothing is kept when a step fails.
TAudioStream* CCoreAudioChannel::NewStream(uint32_t outputChannels) {
  auto stream = std::make_unique<TAudioStream>();
  stream->queue.reserve(kQueueRoom);
  stream->bitsPerSample = bitsPerSample;
  stream->frameRate = frameRate;
  stream->outputChannels = outputChannels;
  stream->pullCallback = pullCallback;
  stream->pullMode = pullMode;
  stream->pullUser = pullUser;
  stream->channel = this;
  // At 22050 frames a second and 0.125 seconds this is 2756 frames, 11024 bytes in 16-bit stereo.
  // A rate of 0 or fewer than 8 bits gives no bytes and no stream.
  const auto frames = static_cast<uint64_t>(std::trunc(frameRate * bufferSeconds));
  stream->bufferBytes = static_cast<uint32_t>(frames * stream->frameBytes());
  if (stream->bufferBytes == 0) return nullptr;
  TCoreBuffer& pull = stream->pullBuffer;
  pull.ownData.resize(stream->bufferBytes);
  pull.data = pull.ownData.data();
  // Marked as read to its end, so that the first fill asks the callback.
  pull.length = pull.position = stream->bufferBytes;
  pull.bitsPerSample = bitsPerSample;
  pull.frameRate = frameRate;
  pull.channelCount = outputChannels;
  stream->output =
      AudioOutputQueue::create({frameRate, outputChannels, bitsPerSample}, &CoreAudioOutputCallback, stream.get());
  if (!stream->output) return nullptr;
  stream->output->setPaused(paused_);
  for (int count = 0; count < kOutputBuffers; ++count) {
    AudioQueueBuffer* buffer = stream->output->allocateBuffer(stream->bufferBytes);
    if (!buffer) return nullptr;
    buffer->userData = -(count + 1);
    // Filled before the start. In pull mode the callback is thus first called here, on the
    // caller's thread; otherwise the queue is still empty and the buffers hold silence.
    FillAudioQueueBuffer(*stream, *stream->output, *buffer);
  }
  if (!stream->output->start()) return nullptr;
  streams_.push_back(std::move(stream));
  return streams_.back().get();
}

void CCoreAudioChannel::QueueBuffers(TCoreBuffer& buffer) {
  // Queued sound goes out as stereo whatever its channel count; pulled sound keeps its own, since
  // the callback writes straight into the pull buffer.
  const uint32_t outputChannels = channelCount == 2 || pullMode ? std::max(channelCount, 1u) : 2;
  buffer.bitsPerSample = bitsPerSample;
  buffer.frameRate = frameRate;
  buffer.channelCount = outputChannels;
  TAudioStream* stream = FindStream(outputChannels);
  if (!stream) stream = NewStream(outputChannels);
  if (!stream) {
    // Without an output the buffer would wait for ever, and its channel with it.
    buffer.state = CoreBufferState::Done;
    return;
  }
  if (!pullMode && channelCount != 2 && channelCount != 0) {
    buffer.ownData = toStereo(buffer.data, buffer.length, bitsPerSample / 8, channelCount);
    buffer.data = buffer.ownData.data();
    buffer.length = static_cast<uint32_t>(buffer.ownData.size());
  }
  // Set before the push, as the device's thread may mark the buffer Playing, or Done, as soon as
  // it is in the queue.
  buffer.state = CoreBufferState::Queued;
  {
    const std::scoped_lock lock(stream->lock);
    stream->queue.push_back(&buffer);
  }
  busy = true;
}

// The outputs stop before the streams go, because their callback holds a plain pointer to the
// stream. Buffers still queued are let go without becoming Done, and a pause does not outlast the
// stop.
void CCoreAudioChannel::Stop() {
  busy = false;
  for (auto& stream : streams_) stream->output->stop();
  streams_.clear();
  paused_ = false;
}

// Everything not yet heard goes, what the output holds too, counted in bytes of the channel's own format: a buffer
// that was made stereo holds more channels than were queued, and the part of one that the output has copied is
// counted with the output's.
int64_t CCoreAudioChannel::Flush() {
  int64_t bytes = 0;
  const int64_t frameBytes = int64_t{bitsPerSample / 8} * channelCount;
  for (auto& stream : streams_) {
    {
      const std::scoped_lock lock(stream->lock);
      for (TCoreBuffer* buffer : stream->queue) {
        const int64_t unplayed = buffer->length - std::min(buffer->position, buffer->length);
        // Counted in frames, then in the channel's bytes: 4000 unplayed stereo bytes of 16-bit
        // sound that came as mono are 1000 frames and count as 2000.
        bytes += unplayed / std::max(stream->frameBytes(), 1u) * frameBytes;
        buffer->state = CoreBufferState::Done;
      }
      stream->queue.clear();
    }
    // The output's callback takes the stream's lock, under the output's own.
    bytes += static_cast<int64_t>(stream->output->discardUnplayed()) * frameBytes;
  }
  return bytes;
}

int32_t CCoreAudioChannel::SetFormat(uint32_t bits, uint32_t rate, uint32_t channels) {
  if (busy) return kErrChannelBusy;
  bitsPerSample = bits;
  frameRate = rate;
  channelCount = channels;
  return 0;
}

void CCoreAudioChannel::SetPaused(bool paused) {
  paused_ = paused;
  for (auto& stream : streams_) stream->output->setPaused(paused);
}

uint64_t CCoreAudioChannel::PlayedMilliseconds() const {
  uint64_t milliseconds = 0;
  for (const auto& stream : streams_) {
    // Multiplied first to keep the fraction: 11025 frames at 22050 are 500.
    if (stream->frameRate) milliseconds += stream->output->playedFrames() * kMillisecondsPerSecond / stream->frameRate;
  }
  return milliseconds;
}

bool CCoreAudioChannel::IsSounding() const {
  // Buffers still waiting in a stream's queue do not count, just what the outputs hold.
  return std::ranges::any_of(streams_, [](const auto& stream) { return stream->output->pendingFrames() > 0; });
}

CCoreAudioPlayer::CCoreAudioPlayer() {
  for (auto& channel : channels_) channel.player = this;
}

CCoreAudioPlayer::~CCoreAudioPlayer() = default;

}  // namespace ruvi
