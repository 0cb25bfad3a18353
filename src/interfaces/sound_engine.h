// The sound engine: the component that plays PCM buffers on numbered channels. The channel manager pushes decoded
// buffers through `IZunSoundEngine`; a module may instead let a channel pull its data through `IZunSoundEngineEx`.
#pragma once

#include <atomic>
#include <cstdint>

#include "interfaces/sound_description.h"
#include "platform/base/bytes.h"
#include "platform/base/component.h"

namespace ruvi {

enum class CoreBufferState : uint32_t { Done = 0, Queued = 1, Playing = 2 };

// A block of PCM to play. Whoever made it owns the bytes; the engine only reads them, and the owner may reuse them
// once the state is `Done`.
struct TCoreBuffer {
  const uint8_t* data = nullptr;
  Bytes ownData;  // a converted copy, when the engine made one
  uint32_t length = 0;
  uint32_t position = 0;
  uint32_t bitsPerSample = 0;
  uint32_t frameRate = 0;
  uint32_t channelCount = 0;
  std::atomic<CoreBufferState> state = CoreBufferState::Queued;
};

// Answers a property id that the engine does not know.
inline constexpr ZunResult kErrUnknownSoundProperty = static_cast<ZunResult>(-1000);

enum class EngineProp : int32_t { ChannelCount = 3, MasterVolume = 4, Available = 6, Property7 = 7, Property8 = 8 };
// `Sounding` is 1 while sound that was handed to the output has not been heard yet.
enum class ChannelProp : int32_t { PlayedTime = 1, Busy = 2, Playing = 3, Volume = 4, ClientData = 6, Sounding = 7 };
enum class BufferProp : int32_t { State = 0, Loop = 1 };

// Two 16-bit volumes in one word, left in the low half; 0xFFFF is unity.
constexpr int64_t packVolume(uint32_t left, uint32_t right) {
  return static_cast<int64_t>(left) | int64_t{right} << 32;
}
constexpr uint32_t volumeLeft(int64_t pair) { return static_cast<uint32_t>(pair); }
constexpr uint32_t volumeRight(int64_t pair) { return static_cast<uint32_t>(static_cast<uint64_t>(pair) >> 32); }

struct ChannelFormat {
  int64_t channelCount = 0;
  int64_t frameRate = 0;
  int64_t bitsPerSample = 0;
};

// Channels count from 0.
class IZunSoundEngine : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("03D57E12-2C01-11D2-B6D1-00A0C920A2EE");

  virtual ZunResult Open() = 0;
  virtual ZunResult Close() = 0;
  virtual ZunResult Deactivate() = 0;
  virtual ZunResult SetActive(bool active) = 0;
  virtual ZunResult GetEngineProp(EngineProp id, int64_t& value) = 0;
  virtual ZunResult SetEngineProp(EngineProp id, int64_t value) = 0;
  virtual ZunResult Idle() = 0;
  virtual ZunResult NewBuffer(int32_t channel, const uint8_t* data, uint32_t length, TCoreBuffer*& buffer) = 0;
  virtual ZunResult DisposeBuffer(TCoreBuffer** buffer) = 0;
  virtual ZunResult GetBufferProp(const TCoreBuffer* buffer, BufferProp id, int64_t& value) = 0;
  virtual ZunResult SetBufferProp(TCoreBuffer* buffer, BufferProp id, int64_t value) = 0;
  virtual ZunResult QueueBuffer(int32_t channel, TCoreBuffer& buffer, bool loop) = 0;
  // Ignored while the channel is busy.
  virtual ZunResult SetChannelFormat(int32_t channel, const ChannelFormat& format) = 0;
  virtual ZunResult StopChannel(int32_t channel) = 0;
  virtual ZunResult BreakChannelLoop(int32_t channel) = 0;
  virtual ZunResult PauseChannel(int32_t channel) = 0;
  virtual ZunResult ResumeChannel(int32_t channel) = 0;
  virtual ZunResult FlushChannel(int32_t channel, int64_t& bytes) = 0;
  virtual ZunResult SetChannelProp(int32_t channel, ChannelProp id, int64_t value) = 0;
  virtual ZunResult GetChannelProp(int32_t channel, ChannelProp id, int64_t& value) = 0;
};

// Writes PCM of the channel's format into `buffer` and sets `count` to the bytes written; `count` holds the capacity
// on entry. Runs on the device's thread.
using SoundPullCallback = void (*)(uint8_t* buffer, uint64_t capacity, uint64_t& count, void* user);

// Channels count from 1.
class IZunSoundEngineEx : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("6A81A391-F74B-4351-B0EE-95A74FD6803E");

  virtual ZunResult StartPullChannel(int32_t channel, SoundPullCallback callback, void* user) = 0;
  virtual ZunResult ClearPullCallback(int32_t channel) = 0;
  virtual ZunResult OpenPullChannel(int32_t channel, const SoundDescription& description, double bufferSeconds) = 0;
  virtual ZunResult ClosePullChannel(int32_t channel) = 0;
};

}  // namespace ruvi
