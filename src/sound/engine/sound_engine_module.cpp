/*
 * Puts the player behind the engine interfaces and registers it as a component. Most calls check
 * the channel number and pass on to one channel of the player; volumes travel as left and right
 * packed into one integer. The pull calls count channels from 1, the others from 0. A pulled
 * channel is opened, started and closed in that order, because opening sets the mode and format
 * that the stream copies when the start makes it.
 */
#include "sound/engine/sound_engine_module.h"

#include <cmath>
#include <memory>
#include <vector>

#include "registry/reg_cache.h"
#include "sound/engine/core_audio_player.h"

namespace ruvi {

namespace {

constexpr std::string_view kEngineName = "CoreAudio";
constexpr int64_t kEnginePriority = 1000;

bool validChannel(int32_t channel) { return channel >= 0 && channel < kEngineChannelCount; }

// One object answers both interfaces. Channel numbers are checked here, since the player passes what it is given.
class CAudioPlayer final : public Component<IZunSoundEngine, IZunSoundEngineEx> {
 public:
  static constexpr ZunID kClassId = kAudioEngineClassId;

  // Nothing to open or close here: an output is made by the first buffer queued on a channel.
  // Deactivating leaves sound playing.
  ZunResult Open() override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Deactivate() override { return SetActive(false); }
  ZunResult SetActive(bool) override { return kOk; }
  ZunResult Idle() override { return kOk; }

  ZunResult GetEngineProp(EngineProp id, int64_t& value) override {
    switch (id) {
      case EngineProp::ChannelCount: value = kEngineChannelCount; return kOk;
      case EngineProp::MasterVolume: value = packVolume(player_.masterLeft, player_.masterRight); return kOk;
      case EngineProp::Available: value = 1; return kOk;
      case EngineProp::Property7: value = 0; return kOk;
      case EngineProp::Property8: return kErrUnknownSoundProperty;
      // Ids from 0 to 5 without a case above answer kOk and leave value as it was.
      default: return static_cast<int32_t>(id) >= 0 && static_cast<int32_t>(id) <= 5 ? kOk : kErrUnknownSoundProperty;
    }
  }

  ZunResult SetEngineProp(EngineProp id, int64_t value) override {
    if (id == EngineProp::MasterVolume) {
      // Capped at unity because ApplyVolume does not clip: a gain above 1 could push a sample past
      // its range.
      player_.masterLeft = std::min(volumeLeft(value), kUnityVolume);
      player_.masterRight = std::min(volumeRight(value), kUnityVolume);
      return kOk;
    }
    if (id == EngineProp::Property7) return kErrUnknownSoundProperty;
    return static_cast<int32_t>(id) >= 0 && static_cast<int32_t>(id) <= 8 ? kOk : kErrUnknownSoundProperty;
  }

  // The bytes are not copied. Two-channel data is read from the caller's memory until the buffer
  // is Done; for queued mono or wider sound QueueBuffers makes a stereo copy and the original is
  // no longer needed.
  ZunResult NewBuffer(int32_t, const uint8_t* data, uint32_t length, TCoreBuffer*& buffer) override {
    buffer = new TCoreBuffer;
    buffer->data = data;
    buffer->length = length;
    return kOk;
  }

  // A buffer still in a channel's queue must not come here, as the stream holds a plain pointer to
  // it: it has to be Done, or the channel flushed or stopped, first. The caller's pointer is left
  // as it was.
  ZunResult DisposeBuffer(TCoreBuffer** buffer) override {
    if (!buffer) return kErrBadParam;
    delete *buffer;
    return kOk;
  }

  ZunResult GetBufferProp(const TCoreBuffer* buffer, BufferProp id, int64_t& value) override {
    if (id == BufferProp::State) {
      // A null buffer answers kOk and leaves value alone.
      if (buffer) value = static_cast<int64_t>(buffer->state.load());
      return kOk;
    }
    return id == BufferProp::Loop ? kOk : kErrUnknownSoundProperty;
  }

  ZunResult SetBufferProp(TCoreBuffer*, BufferProp id, int64_t) override {
    return id == BufferProp::Loop ? kOk : kErrUnknownSoundProperty;
  }

  // kOk says that the channel number was good; a buffer for which no output could be made comes
  // back as Done at once.
  ZunResult QueueBuffer(int32_t channel, TCoreBuffer& buffer, bool) override {
    if (!validChannel(channel)) return kErrBadParam;
    player_.channel(channel).QueueBuffers(buffer);
    return kOk;
  }

  // Takes effect while the channel is not busy, so the format goes in before the first buffer or
  // after a stop.
  ZunResult SetChannelFormat(int32_t channel, const ChannelFormat& format) override {
    if (!validChannel(channel)) return kErrBadParam;
    player_.channel(channel).SetFormat(static_cast<uint32_t>(format.bitsPerSample),
                                       static_cast<uint32_t>(format.frameRate),
                                       static_cast<uint32_t>(format.channelCount));
    return kOk;
  }

  ZunResult StopChannel(int32_t channel) override {
    if (validChannel(channel)) player_.channel(channel).Stop();
    return kOk;
  }

  // Loops are repeated by the channel manager's reads, not by this engine.
  ZunResult BreakChannelLoop(int32_t) override { return kOk; }

  ZunResult PauseChannel(int32_t channel) override {
    if (validChannel(channel)) player_.channel(channel).SetPaused(true);
    return kOk;
  }

  ZunResult ResumeChannel(int32_t channel) override {
    if (validChannel(channel)) player_.channel(channel).SetPaused(false);
    return kOk;
  }

  ZunResult FlushChannel(int32_t channel, int64_t& bytes) override {
    bytes = validChannel(channel) ? player_.channel(channel).Flush() : 0;
    return kOk;
  }

  ZunResult SetChannelProp(int32_t channel, ChannelProp id, int64_t value) override {
    if (!validChannel(channel)) return kErrBadParam;
    CCoreAudioChannel& target = player_.channel(channel);
    switch (id) {
      case ChannelProp::Playing: return kOk;
      case ChannelProp::Volume:
        target.volumeLeft = std::min(volumeLeft(value), kUnityVolume);
        target.volumeRight = std::min(volumeRight(value), kUnityVolume);
        return kOk;
      case ChannelProp::ClientData: target.clientData = value; return kOk;
      default: return kErrUnknownSoundProperty;
    }
  }

  ZunResult GetChannelProp(int32_t channel, ChannelProp id, int64_t& value) override {
    if (!validChannel(channel)) return kErrBadParam;
    CCoreAudioChannel& target = player_.channel(channel);
    switch (id) {
      case ChannelProp::PlayedTime: value = static_cast<int64_t>(target.PlayedMilliseconds()); return kOk;
      // Stays true after the last sound until the channel is stopped; Sounding tells whether the
      // outputs still hold any.
      case ChannelProp::Busy: value = target.busy; return kOk;
      case ChannelProp::Playing: value = 0; return kOk;
      case ChannelProp::Volume: value = packVolume(target.volumeLeft, target.volumeRight); return kOk;
      case ChannelProp::ClientData: value = target.clientData; return kOk;
      case ChannelProp::Sounding: value = target.IsSounding(); return kOk;
      default: return kErrUnknownSoundProperty;
    }
  }

  // The start buffer carries no sound: queuing it makes QueueBuffers open the stream, which asks
  // the callback for its first data. The callback is therefore set first, and OpenPullChannel must
  // already have set pull mode and the format.
  ZunResult StartPullChannel(int32_t channel, SoundPullCallback callback, void* user) override {
    if (!validChannel(channel - 1)) return kErrBadParam;
    CCoreAudioChannel& target = player_.channel(channel - 1);
    target.pullCallback = callback;
    target.pullUser = user;
    // The channel's queue holds every start buffer until the channel closes, a start made again included.
    auto& buffer = pullStarts_[static_cast<size_t>(channel - 1)].emplace_back(std::make_unique<TCoreBuffer>());
    const auto frames = static_cast<uint32_t>(std::trunc(target.bufferSeconds * target.frameRate));
    buffer->ownData.resize(static_cast<size_t>(frames) * (target.channelCount * target.bitsPerSample / 8));
    buffer->data = buffer->ownData.data();
    // Position at length marks it as played out, so Flush counts no bytes for it.
    buffer->length = buffer->position = static_cast<uint32_t>(buffer->ownData.size());
    target.QueueBuffers(*buffer);
    return kOk;
  }

  ZunResult ClearPullCallback(int32_t channel) override {
    if (!validChannel(channel - 1)) return kErrBadParam;
    player_.channel(channel - 1).pullCallback = nullptr;
    player_.channel(channel - 1).pullUser = nullptr;
    return kOk;
  }

  // Pull mode makes QueueBuffers keep the channel count as given, and bufferSeconds sets how much
  // each pull asks for: 0.125 at 44100 is 5512 frames.
  ZunResult OpenPullChannel(int32_t channel, const SoundDescription& description, double bufferSeconds) override {
    if (!validChannel(channel - 1)) return kErrBadParam;
    CCoreAudioChannel& target = player_.channel(channel - 1);
    target.pullMode = true;
    target.bufferSeconds = bufferSeconds;
    target.SetFormat(static_cast<uint32_t>(description.iBitsPerSample), static_cast<uint32_t>(description.iFrameRate),
                     static_cast<uint32_t>(description.iNumChannels));
    return kOk;
  }

  ZunResult ClosePullChannel(int32_t channel) override {
    if (!validChannel(channel - 1)) return kErrBadParam;
    CCoreAudioChannel& target = player_.channel(channel - 1);
    target.pullMode = false;
    target.bufferSeconds = kDefaultBufferSeconds;
    // Stopped before the start buffers are freed, as the stream's queue points to them.
    target.Stop();
    pullStarts_[static_cast<size_t>(channel - 1)].clear();
    return kOk;
  }

 private:
  // Declared first, so that the channels stop before the buffers they may hold go.
  std::array<std::vector<std::unique_ptr<TCoreBuffer>>, kEngineChannelCount> pullStarts_;
  CCoreAudioPlayer player_;
};

// Name and priority stand on the first interface's entry; the second is listed with the class
// alone.
ZunResult registerSoundEngine(RegCache& cache, IZunCallback&) {
  cache.AddEntry(kAudioEngineClassId, IZunSoundEngine::kId)
      .Put(kSoundEngineNameKey, std::string(kEngineName))
      .Put(kSoundEnginePriorityKey, kEnginePriority);
  cache.AddEntry(kAudioEngineClassId, IZunSoundEngineEx::kId);
  return kOk;
}

constexpr ClassRow kClasses[] = {classRow<CAudioPlayer>()};

}  // namespace

const ModuleRow kSoundEngineModule = {"SoundEngine", kClasses, &registerSoundEngine};

}  // namespace ruvi
