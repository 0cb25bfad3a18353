// The channel manager's own state: the table of channels over the engine, and what its parts, the queue, the
// buffers, the fades, the clock, the cue points and the engines, share of it. Only the manager's files include it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/sound_engine.h"
#include "platform/base/bytes.h"
#include "platform/system/timer.h"
#include "sound/sound_channels.h"

namespace ruvi::channels {

constexpr int kMaxChannels = 16;
constexpr int kSlotCount = 2;
constexpr uint32_t kTimerMilliseconds = 100;
constexpr int kNoEngine = -2;
constexpr int kFirstThatOpens = -1;

struct BufferSlot {
  bool submitPending = false;
  Bytes data;
  uint32_t length = 0;
  TCoreBuffer* engineBuffer = nullptr;
};

struct SoundChannel {
  ChannelState state = ChannelState::Stopped;
  uint64_t playFlags = 0;
  VolumePair current = {kFullVolume, kFullVolume};
  VolumePair resting = {kFullVolume, kFullVolume};
  bool restoreAfterFade = false;
  SoundDescription description;
  Ref<CueList> cues;
  const void* cueContext = nullptr;
  uint32_t loopsAtBreak = 0;
  bool looping = false;
  Ref<IZunStream> decoder;
  uint32_t queueSerial = 0;  // counts the sounds queued on the channel, whoever queued them
  bool finished = true;
  uint32_t timeTarget = 0;
  void* timeValue = nullptr;
  SoundTimeCallback timeCallback = nullptr;
  bool active = false;
  VolumePair fadeChange;
  VolumePair fadeTarget;
  VolumePair fadeStart;
  int32_t fadeDuration = 0;
  uint32_t fadeLastTick = 0;
  uint32_t fadeStartTick = 0;
  int64_t readPosition = 0;
  Bytes heldFrame;  // the first bytes of a frame whose rest the decoder has not had yet
  std::array<BufferSlot, kSlotCount> slots;
  bool slotsAllocated = false;
  int index = 0;
  uint32_t bufferSize = 0;
  bool loopBroken = false;
  bool formatChangePending = false;
  SoundDescription newFormat;
  uint32_t timeOffset = 0;
};

struct SoundEngineEntry {
  std::string name;
  ZunID classId;
  int64_t priority = 0;
};

struct SoundChannelTable {
  int channelCount = 0;
  std::array<SoundChannel, kMaxChannels> channels;
  std::unique_ptr<Timer> fadeTimer;
  std::unique_ptr<Timer> serviceTimer;
  std::unique_ptr<Timer> timeCallbackTimer;
  VolumePair savedMaster;
  VolumePair master = {kFullVolume, kFullVolume};
  std::vector<SoundEngineEntry> engines;
  int engineIndex = kNoEngine;
  Ref<IZunSoundEngine> engine;
  bool engineActive = false;
  bool initialised = false;
  bool initialising = false;
  SoundQueueCallback queueCallback = nullptr;
  int32_t queueValue = 0;
};

SoundChannelTable& table();
// Without the channel, nothing; the second also posts the error.
SoundChannel* channelAt(int channel);
SoundChannel* checkedChannel(int channel);
void post(int32_t code);

// The engine is held for the call, so that an engine that goes meanwhile is dropped and not used again.
IZunSoundEngine* engine();
bool makeActive(bool wanted);
int64_t packed(VolumePair pair);
VolumePair unpacked(int64_t pair);
void setEngineVolume(const SoundChannel& channel, VolumePair volume);
VolumePair engineVolume(const SoundChannel& channel);
void setEngineFormat(const SoundChannel& channel, const SoundDescription& format);

// The buffers: channel_buffers.cpp.
void freeSlots(SoundChannel& channel);
bool snd_AllocChannelBuffers(SoundChannel& channel, uint32_t size);
uint32_t bufferSizeFor(const SoundDescription& format);
bool snd_IsChannelDone(const SoundChannel& channel);
void snd_ResetChannel(SoundChannel& channel, bool force);
TCoreBuffer* snd_SubmitBuffer(SoundChannel& channel, BufferSlot& slot);
void snd_RefillChannel(SoundChannel& channel);
void snd_UpdateServiceTimer();
void serviceTick();

// The fades: channel_volume.cpp.
void snd_UpdateFadeTimer();
void fadeTick();

// The time callbacks: channel_time.cpp.
void snd_CheckTimeCallbacks();

}  // namespace ruvi::channels
