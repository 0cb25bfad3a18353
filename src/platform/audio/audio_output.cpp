/*
 * Resamples and sums the started queues into stereo floats, pulled either by SDL's audio thread or
 * by a timer-driven sink on the engine's clock. A client creates a queue, allocates and enqueues
 * its buffers, then starts it, which opens the output on first use; the mixer walks each queue's
 * ring and hands finished buffers back for refilling. One mutex guards the queue list and the
 * playing rings. Callbacks run while it is held, so they may enqueue but must not stop a queue or
 * call discardUnplayed.
 */
#include "platform/audio/audio_output.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/system/timer.h"
#include "platform/window/display.h"

namespace ruvi {

namespace {

constexpr uint32_t kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr uint16_t kDeviceFrames = 1024;
constexpr size_t kSinkChunkFrames = 512;
constexpr uint32_t kSinkPeriodMilliseconds = 5;
constexpr uint64_t kMicrosecondsPerSecond = 1'000'000;
// One second of output: a sink that lags further behind than this starts afresh.
constexpr uint64_t kMaxCatchUpFrames = kOutputRate;

// Scales one sample to the range -1 to 1. Unsigned 8-bit samples are centred first, so 128 gives 0
// and 0 gives -1.
float sampleAt(const uint8_t* at, uint32_t bits) {
  switch (bits) {
    case 8: return (static_cast<int>(at[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(at[0] | at[1] << 8) / 32768.0f;
    case 24: {
      // The shift up puts the sample's sign bit in bit 31, and the signed shift down spreads it:
      // bytes FF FF FF become 0xFFFFFF00, then -1.
      const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) << 8) >> 8;
      return static_cast<float>(value) / 8388608.0f;
    }
    case 32: {
      int32_t value;
      // Copied, not cast, since reading bytes through an int32_t pointer would break the aliasing
      // rules.
      std::memcpy(&value, at, sizeof value);
      return static_cast<float>(value) / 2147483648.0f;
    }
    default: return 0;
  }
}

// While it lives, what the audio library and the system's sound layers print goes nowhere: without a sound card they
// complain at length, and the player says it in one line of its own.
class QuietErrors {
 public:
  // The redirection covers the whole process, so other threads' stderr is lost too while it lasts.
  // If dup fails, stderr is left alone, since it could not be restored.
  QuietErrors() : saved_(dup(STDERR_FILENO)) {
    const int nowhere = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) close(nowhere);
  }
  ~QuietErrors() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int saved_;
};

}  // namespace

// Mixes the started queues into stereo floats, for the device's thread or the sink.
class AudioMixer {
 public:
  static AudioMixer& instance() {
    static AudioMixer& mixer = *new AudioMixer;  // never destroyed: queues may outlive static objects
    return mixer;
  }

  bool add(AudioOutputQueue& queue) {
    if (!ensureOpen()) return false;
    // Made again, since the clock may have been replaced since the last queue played.
    if (!device_) pump_ = std::make_unique<Timer>(kSinkPeriodMilliseconds, [this] { pump(); });
    const std::scoped_lock lock(mutex_);
    queues_.push_back(&queue);
    return true;
  }

  // Taking the lock waits for a mix in progress, and later ones no longer see the queue. That is
  // what lets stop() promise that no callback follows.
  void remove(AudioOutputQueue& queue) {
    const std::scoped_lock lock(mutex_);
    std::erase(queues_, &queue);
  }

  // Only records the choice; the next queue to start opens the output.
  void choose(AudioDevice device) {
    close();
    chosen_ = device;
  }

  // Must be called without `mutex_`: SDL_CloseAudioDevice waits for the audio thread, whose
  // callback may itself be waiting for that mutex.
  void close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    pump_.reset();
    open_ = false;
  }

  void pump() {
    if (!open_ || device_) return;
    const uint64_t now = time_Microseconds();
    // A clock that was replaced, or a main loop that stood still for long, is not made up for.
    const uint64_t elapsedFrames = now < sinkStart_ ? 0 : (now - sinkStart_) * rate_ / kMicrosecondsPerSecond;
    // The clock may also have gone back to a point after sinkStart_; without a restart the sink
    // would then stand still until the clock caught up.
    if (now < sinkStart_ || elapsedFrames < sinkFrames_ || elapsedFrames > sinkFrames_ + kMaxCatchUpFrames) {
      sinkStart_ = now;
      sinkFrames_ = 0;
    }
    // Counted from sinkStart_, not from the last call, so rounding does not add up: at 44100 Hz, 5
    // ms gives 220 frames and 10 ms gives 441, not 440.
    const uint64_t due = (now - sinkStart_) * rate_ / kMicrosecondsPerSecond;
    if (!capture_ && !anyWaiting()) {
      sinkFrames_ = due;  // silence, which nobody keeps, is not worth mixing
      return;
    }
    // Chunks keep each mix within scratch_, and the lock is released between them.
    while (sinkFrames_ < due) {
      const size_t frames = std::min<uint64_t>(due - sinkFrames_, kSinkChunkFrames);
      {
        const std::scoped_lock lock(mutex_);
        mix(scratch_.data(), frames);
      }
      if (capture_) captured_.insert(captured_.end(), scratch_.begin(), scratch_.begin() + frames * kOutputChannels);
      sinkFrames_ += frames;
    }
  }

  uint64_t discardUnplayed(AudioOutputQueue& queue) {
    const std::scoped_lock lock(mutex_);
    const uint32_t frameBytes = std::max(queue.format_.bytesPerFrame(), 1u);
    uint64_t dropped = 0;
    // The silence that a queue starts with, before any of its sound, stays: a sound begins as long after it was
    // started whatever is done to it before it is heard.
    bool leading = queue.playedFrames() == 0;
    for (size_t at = 0; at < queue.count_; ++at) {
      AudioQueueBuffer& buffer = *queue.waiting_[(queue.head_ + at) % AudioOutputQueue::kMaxBuffers];
      leading = leading && buffer.audibleBytes == 0;
      if (leading) continue;
      // Only the buffer now playing keeps its frames already passed. At frame 100 with 4-byte
      // frames, kept is 400; if 4096 bytes were audible, (4096 - 400) / 4 = 924 frames are
      // dropped.
      const uint32_t kept = at == 0 ? std::min(queue.frame_ * frameBytes, buffer.byteSize) : 0;
      if (buffer.audibleBytes > kept) dropped += (buffer.audibleBytes - kept) / frameBytes;
      buffer.audibleBytes = std::min(buffer.audibleBytes, kept);
      // With its size cut to the current position, the buffer counts as finished at the next mix
      // and goes back through the callback; later ones, now empty, follow at once.
      buffer.byteSize = kept;
    }
    // Keeps pendingFrames() right, since the dropped frames will not be added to played_.
    queue.enqueued_.fetch_sub(dropped, std::memory_order_release);
    return dropped;
  }

  bool onDevice() const { return open_ && device_ != 0; }
  uint32_t rate() const { return rate_; }
  void capture(bool on) {
    // Plays what is due under the old setting first, so that capture begins or ends at the present
    // moment.
    pump();
    capture_ = on;
    if (!on) captured_.clear();
  }
  std::vector<float> takeCapture() {
    pump();
    return std::exchange(captured_, {});
  }

 private:
  AudioMixer() : scratch_(kSinkChunkFrames * kOutputChannels) {}

  bool ensureOpen() {
    if (open_) return true;
    const bool wantDevice = chosen_ == AudioDevice::Device || (chosen_ == AudioDevice::Automatic && !ui_IsHeadless());
    // When the device fails to open, even one asked for explicitly, control falls through to the
    // sink.
    if (wantDevice && openDevice()) return open_ = true;
    rate_ = kOutputRate;
    sinkStart_ = time_Microseconds();
    sinkFrames_ = 0;
    pump_ = std::make_unique<Timer>(kSinkPeriodMilliseconds, [this] { pump(); });
    return open_ = true;
  }

  bool openDevice() {
    // Optional, so that stderr can be restored before either message below is logged.
    std::optional<QuietErrors> quiet(std::in_place);
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      quiet.reset();
      logLine("no sound device: {}", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = [](void* user, Uint8* stream, int length) {
      auto& mixer = *static_cast<AudioMixer*>(user);
      // The length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
      const size_t frames = static_cast<size_t>(length) / (sizeof(float) * kOutputChannels);
      const std::scoped_lock lock(mixer.mutex_);
      mixer.mix(reinterpret_cast<float*>(stream), frames);
    };
    want.userdata = this;
    SDL_AudioSpec have{};
    // Allowing no changes makes SDL convert for the hardware where needed, so the callback gets
    // the float stereo that mix() writes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    quiet.reset();
    if (!device_) {
      logLine("no sound device: {}", SDL_GetError());
      return false;
    }
    rate_ = static_cast<uint32_t>(have.freq);
    // SDL opens a device paused; the callback runs only from here on.
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  bool anyWaiting() {
    const std::scoped_lock lock(mutex_);
    return std::ranges::any_of(queues_, [](const AudioOutputQueue* queue) { return queue->count_ > 0; });
  }

  // Holds `mutex_`. Allocates nothing.
  void mix(float* out, size_t frames) {
    std::fill_n(out, frames * kOutputChannels, 0.0f);
    for (AudioOutputQueue* queue : queues_) {
      // Skipping a paused queue leaves its ring, position and counts as they are.
      if (!queue->paused_.load(std::memory_order_relaxed)) mixQueue(*queue, out, frames);
    }
    // Clamped after all queues are summed: two at 0.75 make 1.5, which becomes 1.
    for (size_t at = 0; at < frames * kOutputChannels; ++at) out[at] = std::clamp(out[at], -1.0f, 1.0f);
  }

  // The frame that follows the last of the playing buffer: the first of the buffer after it. Only when none waits
  // is the last frame held.
  static const uint8_t* firstOfNext(const AudioOutputQueue& queue, const uint8_t* last) {
    if (queue.count_ < 2) return last;
    const AudioQueueBuffer& next = *queue.waiting_[(queue.head_ + 1) % AudioOutputQueue::kMaxBuffers];
    // A buffer with no whole frame, such as one emptied by discardUnplayed, has nothing to blend
    // towards.
    return next.byteSize >= queue.format_.bytesPerFrame() ? next.data.data() : last;
  }

  // Steps through the ring at the ratio of the two rates and blends neighbouring frames: 22050 Hz
  // on a 44100 Hz output steps by 0.5, so each source frame spans two output frames. Holds
  // `mutex_`. The callback must not keep enqueuing buffers without a whole frame, as those do not
  // advance `done`.
  void mixQueue(AudioOutputQueue& queue, float* out, size_t frames) {
    const AudioFormat& format = queue.format_;
    const uint32_t frameBytes = format.bytesPerFrame();
    const uint32_t sampleBytes = format.bits / 8;
    const double step = static_cast<double>(format.rate) / rate_;
    uint64_t played = 0;
    size_t done = 0;
    while (done < frames && queue.count_ > 0) {
      AudioQueueBuffer& buffer = *queue.waiting_[queue.head_];
      const uint32_t bufferFrames = buffer.byteSize / frameBytes;
      const uint32_t audibleFrames = std::min(buffer.audibleBytes, buffer.byteSize) / frameBytes;
      if (queue.frame_ >= bufferFrames) {
        // A sound faster than the output steps over more than one frame at a time, so the step that ends a buffer
        // can reach into the next: those frames are passed over there too, or each buffer would start late.
        const uint32_t carried = queue.frame_ - bufferFrames;
        queue.head_ = (queue.head_ + 1) % AudioOutputQueue::kMaxBuffers;
        --queue.count_;
        queue.frame_ = 0;
        // Called after the slot is freed, so the callback can enqueue this same buffer even when
        // the ring was full.
        queue.callback_(queue.user_, queue, buffer);
        if (queue.count_ > 0) {
          const AudioQueueBuffer& next = *queue.waiting_[queue.head_];
          queue.frame_ = carried;
          // Frames passed over count as played as far as they are audible, or pendingFrames()
          // would stay too high.
          played += std::min(carried, std::min(next.audibleBytes, next.byteSize) / frameBytes);
        }
        continue;
      }
      const uint8_t* here = buffer.data.data() + static_cast<size_t>(queue.frame_) * frameBytes;
      const uint8_t* next = queue.frame_ + 1 < bufferFrames ? here + frameBytes : firstOfNext(queue, here);
      const auto fraction = static_cast<float>(queue.fraction_);
      // Mono reads the same sample for both sides; beyond two channels, only the first two are
      // heard.
      const uint32_t rightOffset = format.channels > 1 ? sampleBytes : 0;
      const float left = sampleAt(here, format.bits), nextLeft = sampleAt(next, format.bits);
      const float right = sampleAt(here + rightOffset, format.bits);
      const float nextRight = sampleAt(next + rightOffset, format.bits);
      out[done * 2] += left + (nextLeft - left) * fraction;
      out[done * 2 + 1] += right + (nextRight - right) * fraction;
      ++done;
      queue.fraction_ += step;
      while (queue.fraction_ >= 1.0) {
        queue.fraction_ -= 1.0;
        // A frame counts once playback moves past it, and padding does not count.
        if (queue.frame_ < audibleFrames) ++played;
        ++queue.frame_;
      }
    }
    if (played) queue.played_.fetch_add(played, std::memory_order_release);
  }

  std::mutex mutex_;  // the queue list, and every queue's buffers while they play
  std::vector<AudioOutputQueue*> queues_;
  AudioDevice chosen_ = AudioDevice::Automatic;
  bool open_ = false;
  SDL_AudioDeviceID device_ = 0;
  uint32_t rate_ = kOutputRate;
  uint64_t sinkStart_ = 0;
  uint64_t sinkFrames_ = 0;
  std::unique_ptr<Timer> pump_;
  std::vector<float> scratch_;
  bool capture_ = false;
  std::vector<float> captured_;
};

AudioOutputQueue::AudioOutputQueue(const AudioFormat& format, Callback callback, void* user)
    : format_(format), callback_(callback), user_(user) {}

// The bit depths accepted are those that sampleAt reads, and nonzero channels keep bytesPerFrame()
// from being a zero divisor in mixQueue.
std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(const AudioFormat& format, Callback callback, void* user) {
  const bool playable = format.rate > 0 && format.channels > 0 &&
                        (format.bits == 8 || format.bits == 16 || format.bits == 24 || format.bits == 32);
  if (!playable || !callback) return nullptr;
  return std::unique_ptr<AudioOutputQueue>(new AudioOutputQueue(format, callback, user));
}

// The mixer must let go of the queue before its buffers are freed.
AudioOutputQueue::~AudioOutputQueue() { stop(); }

// The queue keeps ownership; the pointer stays valid until the queue is destroyed.
AudioQueueBuffer* AudioOutputQueue::allocateBuffer(uint32_t capacity) {
  if (started_ || bufferCount_ == kMaxBuffers) return nullptr;
  auto& buffer = buffers_[bufferCount_++];
  buffer = std::make_unique<AudioQueueBuffer>();
  buffer->data.resize(capacity);
  return buffer.get();
}

// Takes no lock: in the callback the mixer already holds it, and before start no other thread sees
// the queue. With four buffers waiting, the call does nothing.
void AudioOutputQueue::enqueue(AudioQueueBuffer& buffer) {
  if (count_ == kMaxBuffers) return;
  buffer.byteSize = std::min<uint32_t>(buffer.byteSize, static_cast<uint32_t>(buffer.data.size()));
  // Trims to whole frames: with 4-byte frames, 1003 bytes become 1000.
  buffer.byteSize -= buffer.byteSize % std::max(format_.bytesPerFrame(), 1u);
  buffer.audibleBytes = std::min(buffer.audibleBytes, buffer.byteSize);
  enqueued_.fetch_add(buffer.audibleBytes / std::max(format_.bytesPerFrame(), 1u), std::memory_order_release);
  waiting_[(head_ + count_) % kMaxBuffers] = &buffer;
  ++count_;
}

bool AudioOutputQueue::start() {
  if (started_) return true;
  started_ = AudioMixer::instance().add(*this);
  return started_;
}

uint64_t AudioOutputQueue::discardUnplayed() { return AudioMixer::instance().discardUnplayed(*this); }

void AudioOutputQueue::stop() {
  if (!started_) return;
  AudioMixer::instance().remove(*this);
  started_ = false;
}

void audio_Choose(AudioDevice device) { AudioMixer::instance().choose(device); }
bool audio_IsDevicePlaying() { return AudioMixer::instance().onDevice(); }
uint32_t audio_OutputRate() { return AudioMixer::instance().rate(); }
void audio_PumpSink() { AudioMixer::instance().pump(); }
void audio_CaptureSink(bool capture) { AudioMixer::instance().capture(capture); }
std::vector<float> audio_TakeCapture() { return AudioMixer::instance().takeCapture(); }
void audio_CloseDevice() { AudioMixer::instance().close(); }

}  // namespace ruvi
