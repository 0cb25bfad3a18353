// The sound device. An output queue plays PCM buffers of one format; the device mixes every started queue on its own
// thread and hands each buffer back through the queue's callback once it has played, to be refilled and enqueued
// again. Headless, or when no device opens, a sink takes the device's place: it plays on the engine's clock as the
// main loop turns, and can keep what it played for tests to read.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ruvi {

// Samples are little-endian and signed, except 8-bit ones, which are unsigned.
struct AudioFormat {
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint32_t bits = 0;

  uint32_t bytesPerFrame() const { return channels * (bits / 8); }
  bool operator==(const AudioFormat&) const = default;
};

struct AudioQueueBuffer {
  std::vector<uint8_t> data;  // the capacity; never resized once allocated
  uint32_t byteSize = 0;      // what the device plays
  uint32_t audibleBytes = 0;  // the first bytes, which are the sound's; the rest is padding
  int32_t userData = 0;
};

class AudioOutputQueue {
 public:
  // Runs on the device's thread, or on the main thread for the sink. It refills the buffer and enqueues it.
  using Callback = void (*)(void* user, AudioOutputQueue& queue, AudioQueueBuffer& buffer);

  // Null when the format cannot be played.
  static std::unique_ptr<AudioOutputQueue> create(const AudioFormat& format, Callback callback, void* user);
  ~AudioOutputQueue();
  AudioOutputQueue(const AudioOutputQueue&) = delete;
  AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

  // At most four; before `start`.
  AudioQueueBuffer* allocateBuffer(uint32_t capacity);
  // Only from the callback, or before `start`.
  void enqueue(AudioQueueBuffer& buffer);
  bool start();
  // Once it returns, the callback runs no more.
  void stop();
  // Drops the sound enqueued that has not been played yet, from the frame playing on: each buffer comes back through
  // the callback when the device reaches it, to be filled afresh. The silence that the queue began with, before any
  // sound, is kept. Answers the frames of sound dropped.
  uint64_t discardUnplayed();
  // A paused queue is not played: its buffers wait, and its time stands still.
  void setPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }

  const AudioFormat& format() const { return format_; }
  // Frames of sound, padding not counted, that the device has played from this queue.
  uint64_t playedFrames() const { return played_.load(std::memory_order_acquire); }
  // Frames of sound enqueued that the device has not played yet.
  uint64_t pendingFrames() const { return enqueued_.load(std::memory_order_acquire) - playedFrames(); }

 private:
  friend class AudioMixer;
  static constexpr size_t kMaxBuffers = 4;

  AudioOutputQueue(const AudioFormat& format, Callback callback, void* user);

  AudioFormat format_;
  Callback callback_;
  void* user_;
  std::array<std::unique_ptr<AudioQueueBuffer>, kMaxBuffers> buffers_;
  size_t bufferCount_ = 0;
  // The buffers waiting to play, a ring; the first is playing.
  std::array<AudioQueueBuffer*, kMaxBuffers> waiting_{};
  size_t head_ = 0;
  size_t count_ = 0;
  uint32_t frame_ = 0;   // of the first buffer, the frame playing
  double fraction_ = 0;  // between that frame and the next
  bool started_ = false;
  std::atomic<bool> paused_ = false;
  std::atomic<uint64_t> played_ = 0;
  std::atomic<uint64_t> enqueued_ = 0;
};

enum class AudioDevice { Automatic, Device, Sink };

// Which to use once the first queue starts: the automatic choice is the sink while the engine is headless. Changing it
// closes what is open; queues must all be stopped.
void audio_Choose(AudioDevice device);
// True once a queue has started on the device, false on the sink.
bool audio_IsDevicePlaying();
// The rate at which the device or the sink plays, once one is open.
uint32_t audio_OutputRate();

// Plays the sink up to the engine's clock. The main loop does it as time passes.
void audio_PumpSink();
// While on, the sink keeps every stereo frame that it plays, left then right.
void audio_CaptureSink(bool capture);
std::vector<float> audio_TakeCapture();

void audio_CloseDevice();

}  // namespace ruvi
