// The output end of sound: sixteen channels, each playing the PCM buffers queued on it through one output queue per
// format, scaled by the channel's and the master volume. The device's thread fills the output queues from the
// channel's buffers under the stream's lock; everything else runs on the engine's thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "interfaces/sound_engine.h"
#include "platform/audio/audio_output.h"

namespace ruvi {

inline constexpr int kEngineChannelCount = 16;
inline constexpr double kDefaultBufferSeconds = 0.125;
inline constexpr uint32_t kUnityVolume = 0xFFFF;
inline constexpr int32_t kErrChannelBusy = -4;

class CCoreAudioChannel;

// The buffers of one format on one channel, and the output queue that plays them.
struct TAudioStream {
  std::mutex lock;  // the queue, and the buffers while they are copied
  std::vector<TCoreBuffer*> queue;
  uint32_t bitsPerSample = 0;
  uint32_t frameRate = 0;
  uint32_t outputChannels = 0;
  SoundPullCallback pullCallback = nullptr;
  bool pullMode = false;
  void* pullUser = nullptr;
  uint32_t bufferBytes = 0;
  CCoreAudioChannel* channel = nullptr;
  TCoreBuffer pullBuffer;
  std::unique_ptr<AudioOutputQueue> output;

  uint32_t frameBytes() const { return outputChannels * (bitsPerSample / 8); }
};

class CCoreAudioPlayer;

class CCoreAudioChannel {
 public:
  virtual ~CCoreAudioChannel();

  // The buffer stays the caller's; its state says when it has played.
  void QueueBuffers(TCoreBuffer& buffer);
  void Stop();
  int64_t Flush();
  int32_t SetFormat(uint32_t bits, uint32_t rate, uint32_t channels);
  void SetPaused(bool paused);
  // Of what the device has played since the channel last stopped.
  uint64_t PlayedMilliseconds() const;
  // Whether the output holds sound of this channel that has not been heard yet.
  bool IsSounding() const;

  std::atomic<uint32_t> volumeLeft = kUnityVolume;
  std::atomic<uint32_t> volumeRight = kUnityVolume;
  int64_t clientData = 0;
  bool busy = false;
  uint32_t bitsPerSample = 16;
  uint32_t frameRate = 22050;
  uint32_t channelCount = 2;
  SoundPullCallback pullCallback = nullptr;
  bool pullMode = false;
  void* pullUser = nullptr;
  double bufferSeconds = kDefaultBufferSeconds;
  CCoreAudioPlayer* player = nullptr;

 private:
  TAudioStream* FindStream(uint32_t outputChannels);
  TAudioStream* NewStream(uint32_t outputChannels);

  std::vector<std::unique_ptr<TAudioStream>> streams_;
  bool paused_ = false;
};

class CCoreAudioPlayer {
 public:
  CCoreAudioPlayer();
  virtual ~CCoreAudioPlayer();
  CCoreAudioPlayer(const CCoreAudioPlayer&) = delete;
  CCoreAudioPlayer& operator=(const CCoreAudioPlayer&) = delete;

  CCoreAudioChannel& channel(int index) { return channels_[static_cast<size_t>(index)]; }

  std::atomic<uint32_t> masterLeft = kUnityVolume;
  std::atomic<uint32_t> masterRight = kUnityVolume;

 private:
  std::array<CCoreAudioChannel, kEngineChannelCount> channels_;
};

// The device's callback: copies queued data into the output buffer, scales it, pads it with silence and enqueues it.
void FillAudioQueueBuffer(TAudioStream& stream, AudioOutputQueue& output, AudioQueueBuffer& buffer);
void ApplyVolume(uint8_t* data, uint32_t bytes, uint32_t bits, uint32_t channels, float gainLeft, float gainRight);

}  // namespace ruvi
