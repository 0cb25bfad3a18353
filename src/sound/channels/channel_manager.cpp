#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "interfaces/sound_engine.h"
#include "platform/base/clock.h"
#include "platform/base/engine_lock.h"
#include "platform/base/error_word.h"
#include "platform/base/scoped_value.h"
#include "platform/system/timer.h"
#include "registry/registry.h"
#include "registry/streams/mem_stream.h"
#include "sound/engine/sound_engine_module.h"
#include "sound/sound_channels.h"
#include "sound/sound_reading.h"

namespace ruvi {

namespace {

constexpr int kMaxChannels = 16;
constexpr int kSlotCount = 2;
constexpr int kMaxFillsPerRefill = 3;
constexpr uint32_t kTimerMilliseconds = 100;
constexpr int64_t kBufferMillis = 125;
constexpr int64_t kMillisPerSecond = 1000;
constexpr uint32_t kFallbackBufferSize = 5512;
constexpr uint32_t kIdleTicks = 3;
constexpr int kNoEngine = -2;
constexpr int kFirstThatOpens = -1;
constexpr std::array<int32_t, 8> kSoundLevelTable = {0, 24770, 35030, 42903, 49540, 55388, 60674, 65535};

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

SoundChannelTable& table() {
  static SoundChannelTable& state = *new SoundChannelTable;  // the timers may fire during static destruction
  return state;
}

bool inTimeCallbacks = false;
bool inService = false;
bool inIdle = false;
uint32_t lastIdle = 0;

void post(int32_t code) { err_Post(static_cast<ErrorWord>(code)); }

SoundChannel* channelAt(int channel) {
  return channel >= 0 && channel < table().channelCount ? &table().channels[static_cast<size_t>(channel)] : nullptr;
}

SoundChannel* checkedChannel(int channel) {
  SoundChannel* found = channelAt(channel);
  if (!found) post(SoundError::BadChannel);
  return found;
}

// The engine is held for the call, so that an engine that goes meanwhile is dropped and not used again.
IZunSoundEngine* engine() { return table().engine.get(); }

bool makeActive(bool wanted) {
  SoundChannelTable& state = table();
  if (!engine() || state.engineActive == wanted) return true;
  const bool done = succeeded(engine()->SetActive(wanted));
  state.engineActive = done && wanted;
  return done;
}

int64_t packed(VolumePair pair) {
  return packVolume(static_cast<uint32_t>(pair.left), static_cast<uint32_t>(pair.right));
}

VolumePair unpacked(int64_t pair) {
  return {static_cast<int32_t>(volumeLeft(pair)), static_cast<int32_t>(volumeRight(pair))};
}

void setEngineVolume(const SoundChannel& channel, VolumePair volume) {
  if (engine()) engine()->SetChannelProp(channel.index, ChannelProp::Volume, packed(volume));
}

VolumePair engineVolume(const SoundChannel& channel) {
  int64_t pair = 0;
  if (!engine() || failed(engine()->GetChannelProp(channel.index, ChannelProp::Volume, pair))) return {};
  return unpacked(pair);
}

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

// Whether the engine still holds sound of the channel, handed over but not yet heard.
bool stillSounding(const SoundChannel& channel) {
  for (const BufferSlot& slot : channel.slots) {
    if (bufferInUse(slot)) return true;
  }
  int64_t sounding = 0;
  if (engine()) engine()->GetChannelProp(channel.index, ChannelProp::Sounding, sounding);
  return sounding != 0;
}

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

void serviceTick();
void fadeTick();
void snd_CheckTimeCallbacks();
void snd_Service();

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

void snd_UpdateFadeTimer() {
  SoundChannelTable& state = table();
  const bool anyFade = std::any_of(state.channels.begin(), state.channels.begin() + state.channelCount,
                                   [](auto& c) { return c.fadeChange != VolumePair{}; });
  if (anyFade && !state.fadeTimer) {
    state.fadeTimer = std::make_unique<Timer>(kTimerMilliseconds, &fadeTick);
  } else if (!anyFade) {
    for (SoundChannel& channel : state.channels) channel.fadeChange = {};
    state.fadeTimer.reset();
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

void finishDecoder(SoundChannel& channel) {
  channel.finished = true;
  if (channel.decoder) channel.decoder->Close();
  channel.decoder = nullptr;
}

// Fills the slot from the read position, going round the loop as often as it takes: a buffer that stopped short at
// the loop start or end would run dry before the next refill, and the loop would be heard with a gap.
size_t readIntoSlot(SoundChannel& channel, BufferSlot& slot) {
  SoundDescription& format = channel.description;
  const size_t capacity = slot.data.size();
  size_t got = 0;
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
    if (result == kErrDataNotAvailable || (succeeded(result) && count == 0)) break;
    if (failed(result) && result != kErrEndOfStream) {
      finishDecoder(channel);
      break;
    }
  }
  return got;
}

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

void setEngineFormat(const SoundChannel& channel, const SoundDescription& format) {
  if (engine())
    engine()->SetChannelFormat(channel.index, {format.iNumChannels, format.iFrameRate, format.iBitsPerSample});
}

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

bool reachedTarget(int32_t change, int32_t value, int32_t target) {
  return (change < 0 && value <= target) || (change > 0 && value >= target);
}

void fadeTick() {
  if (!lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  SoundChannelTable& state = table();
  const uint32_t now = time_Milliseconds();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (channel.fadeChange == VolumePair{}) continue;
    // Measured from the start of the fade, so that a slow fade is not rounded to no change at every tick.
    const uint32_t elapsed = now - channel.fadeLastTick;
    const uint32_t sinceStart = now - channel.fadeStartTick;
    channel.fadeLastTick = now;
    auto sideAt = [&](int32_t start, int32_t change) {
      const int64_t moved = channel.fadeDuration ? int64_t{change} * sinceStart / channel.fadeDuration : 0;
      return static_cast<int32_t>(std::clamp<int64_t>(start + moved, 0, kFullVolume));
    };
    VolumePair next = {sideAt(channel.fadeStart.left, channel.fadeChange.left),
                       sideAt(channel.fadeStart.right, channel.fadeChange.right)};
    bool reached = false;
    if (reachedTarget(channel.fadeChange.left, next.left, channel.fadeTarget.left)) {
      next.left = channel.fadeTarget.left;
      reached = true;
    }
    if (channel.description.iNumChannels > 1 &&
        reachedTarget(channel.fadeChange.right, next.right, channel.fadeTarget.right)) {
      next.right = channel.fadeTarget.right;
      reached = true;
    }
    setEngineVolume(channel, next);
    channel.current = next;
    // A side is done at the limit that it moves towards; a slow fade that has not left its start yet is not.
    auto atLimit = [](int32_t change, int32_t value) {
      return change == 0 || (change < 0 && value == 0) || (change > 0 && value == kFullVolume);
    };
    if (reached ||
        (elapsed > 0 && atLimit(channel.fadeChange.left, next.left) && atLimit(channel.fadeChange.right, next.right))) {
      if (next != VolumePair{}) channel.resting = next;
      channel.fadeChange = {};
      snd_UpdateFadeTimer();
    }
  }
}

void snd_CheckTimeCallbacks() {
  if (inTimeCallbacks || !lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  const ScopedValue guard(inTimeCallbacks, true);
  SoundChannelTable& state = table();
  state.timeCallbackTimer.reset();
  std::optional<uint32_t> soonest;
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    while (SoundTimeCallback callback = std::exchange(channel.timeCallback, nullptr)) {
      const bool live =
          channel.state == ChannelState::Queued || channel.state == ChannelState::Paused || !snd_IsChannelDone(channel);
      if (!live) break;
      const uint32_t now = snd_GetChannelTime(at);
      if (now != 0 && now >= channel.timeTarget) {
        callback(at, channel.timeTarget, now, channel.timeValue);
        continue;
      }
      channel.timeCallback = callback;
      const uint32_t remaining = channel.timeTarget - now;
      soonest = std::min(soonest.value_or(remaining), remaining);
      break;
    }
  }
  if (soonest) state.timeCallbackTimer = std::make_unique<Timer>(std::max(*soonest, 1u), &snd_CheckTimeCallbacks);
}

void snd_BuildEngineList() {
  SoundChannelTable& state = table();
  state.engines.clear();
  RegCache* cache = reg_GetRegCache();
  if (!cache) return;
  for (const RegEntry& entry : cache->entriesFor(IZunSoundEngine::kId)) {
    int64_t priority = 0;
    std::string name;
    if (!entry.dict || failed(entry.dict->Get(kSoundEnginePriorityKey, priority))) continue;
    if (failed(entry.dict->Get(kSoundEngineNameKey, name))) continue;
    state.engines.push_back({name.substr(0, 255), entry.classId, priority});
  }
  std::ranges::stable_sort(state.engines, std::greater{}, &SoundEngineEntry::priority);
}

Ref<IZunSoundEngine> snd_OpenEngine(const SoundEngineEntry& entry) {
  Ref<IZunSoundEngine> made;
  if (failed(reg_CreateInstance(entry.classId, made)) || !made) return nullptr;
  int64_t available = 0;
  if (failed(made->GetEngineProp(EngineProp::Available, available)) || !available) return nullptr;
  return made;
}

void chooseEngine(int index) {
  SoundChannelTable& state = table();
  state.engineIndex = kNoEngine;
  if (index == kNoEngine || state.engines.empty()) return;
  if (index >= 0 && index < std::ssize(state.engines)) {
    if ((state.engine = snd_OpenEngine(state.engines[static_cast<size_t>(index)]))) {
      state.engineIndex = index;
      return;
    }
  }
  for (size_t at = 0; at < state.engines.size(); ++at) {
    if ((state.engine = snd_OpenEngine(state.engines[at]))) {
      state.engineIndex = static_cast<int>(at);
      return;
    }
  }
}

Ref<IZunStream> openedMemory(Ref<MemHandle> samples) {
  auto stream = makeRef<CMemStream>(std::move(samples));
  return succeeded(stream->Open(StreamMode::Read, StreamSettings::Random)) ? stream : nullptr;
}

// The stream that a reader makes of the data, and the description of its samples.
Ref<IZunStream> decodingStream(BufStream& stream, FourCC format, SoundDescription& description) {
  if (format == kRawSamples) return stream.component();
  std::optional<SoundMedia> sound = snd_ReadSound(stream, format);
  if (!sound || !sound->description) {
    post(SoundError::NoReader);
    return nullptr;
  }
  description = *sound->description;
  if (!sound->isCompressed()) return sound->data ? openedMemory(sound->data) : nullptr;
  if (const auto decoded = snd_GetDecompressedFormat(description)) description = *decoded;
  return snd_OpenDecodedSound(*sound);
}

bool startChannel(SoundChannel& channel, const SoundDescription& description, Ref<IZunStream> decoded, uint64_t flags) {
  SoundDescription& own = channel.description;
  const SoundDescription& given = description;
  if (given.iPlaybackStartFrame != 0 || given.iPlaybackEndFrame != given.iNumFrames) {
    own.iPlaybackStart = own.iPlaybackStartFrame * own.iBytesPerFrame;
    own.iPlaybackEnd = own.iPlaybackEndFrame * own.iBytesPerFrame;
  }
  if (given.iLoopStart == given.iPlaybackStart && given.iLoopEnd == given.iPlaybackEnd) {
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
  own.iPlaybackStart = std::clamp<int64_t>(own.iPlaybackStart, 0, own.iPlaybackEnd);
  if (channel.looping && (own.iLoopStart < 0 || own.iLoopEnd <= own.iLoopStart)) {
    own.iLoopStart = own.iLoopStartFrame = own.iLoopEnd = own.iLoopEndFrame = 0;
    channel.looping = false;
  }
  SoundChannelTable& state = table();
  if (state.queueCallback && decoded) state.queueCallback(channel.index, decoded, own, state.queueValue);
  if (!snd_AllocChannelBuffers(channel, bufferSizeFor(own))) {
    post(SoundError::NoBufferMemory);
    snd_ResetChannel(channel, true);
    return false;
  }
  if (channel.cues) {
    channel.cues->nextCue = channel.cues->loopsSeen = channel.cues->lastPosition = channel.cues->mostRecentCue = 0;
  }
  channel.active = true;
  channel.finished = false;
  channel.formatChangePending = false;
  channel.timeOffset = 0;
  channel.decoder = decoded;
  if (!decoded) {
    channel.finished = true;
    snd_ResetChannel(channel, true);
    post(SoundError::NothingToPlay);
    return false;
  }
  channel.readPosition = own.iPlaybackStart;
  if (own.iPlaybackStart != 0) decoded->SetPos(own.iPlaybackStart);
  setEngineFormat(channel, own);
  channel.loopsAtBreak = 0;
  channel.loopBroken = false;
  snd_RefillChannel(channel);
  return true;
}

bool validFormat(const SoundDescription& description) {
  const auto bits = description.iBitsPerSample;
  return description.iFrameRate > 0 && description.iNumChannels > 0 && description.iNumChannels <= 2 * kMaxChannels &&
         (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

SoundDescription withFrameSizes(SoundDescription description) {
  description.iBytesPerSample = description.iBitsPerSample / 8;
  description.iBytesPerFrame = description.iBytesPerSample * description.iNumChannels;
  return description;
}

}  // namespace

bool snd_StartChannels() {
  snd_InitChannels(kFirstThatOpens);
  return true;
}

void snd_InitChannels(int engineIndex) {
  SoundChannelTable& state = table();
  // Channels still open (a second engine in the process starts them again) give their buffers back first.
  for (int at = 0; at < state.channelCount; ++at) {
    if (engine()) engine()->StopChannel(at);
    freeSlots(state.channels[static_cast<size_t>(at)]);
  }
  std::vector<SoundEngineEntry> kept = std::move(state.engines);
  state = SoundChannelTable{};
  state.initialising = true;
  state.engines = std::move(kept);
  if (state.engines.empty()) snd_BuildEngineList();
  chooseEngine(engineIndex);
  if (engine() && succeeded(engine()->Open())) {
    makeActive(true);
    int64_t count = 0;
    engine()->GetEngineProp(EngineProp::ChannelCount, count);
    state.channelCount = static_cast<int>(std::clamp<int64_t>(count, 0, kMaxChannels));
    for (int at = 0; at < state.channelCount; ++at) {
      SoundChannel& channel = state.channels[static_cast<size_t>(at)];
      channel.index = at;
      setEngineVolume(channel, channel.current);
    }
    int64_t master = packVolume(kFullVolume, kFullVolume);
    engine()->GetEngineProp(EngineProp::MasterVolume, master);
    state.savedMaster = unpacked(master);
  }
  state.master = {kFullVolume, kFullVolume};
  if (state.engineActive && engine()) engine()->Deactivate();
  state.engineActive = false;
  state.initialised = true;
}

void snd_CloseChannels() {
  SoundChannelTable& state = table();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (channel.state != ChannelState::Stopped) snd_ResetChannel(channel, true);
    channel.fadeChange = {};
    channel.active = false;
    channel.timeTarget = 0;
    channel.timeCallback = nullptr;
  }
  state.fadeTimer.reset();
  state.serviceTimer.reset();
  state.timeCallbackTimer.reset();
  makeActive(false);
  if (engine()) {
    engine()->SetEngineProp(EngineProp::MasterVolume, packed(state.savedMaster));
    engine()->Close();
  }
  // A stopped channel may still hold the buffers it last played; the closed engine hands them back here.
  for (int at = 0; at < state.channelCount; ++at) freeSlots(state.channels[static_cast<size_t>(at)]);
  state = SoundChannelTable{};
}

bool snd_ShutdownChannels() {
  if (!reg_GetRegistry()) {
    snd_CloseChannels();
    return true;
  }
  snd_CloseChannels();
  snd_BuildEngineList();
  snd_InitChannels(kFirstThatOpens);
  return true;
}

int snd_GetChannelCount() { return table().channelCount; }

bool snd_QueueStream(int channelIndex, const SoundDescription& description, std::unique_ptr<BufStream>& stream,
                     FourCC format, uint64_t flags) {
  const EngineLock lock;
  std::unique_ptr<BufStream> source = std::move(stream);
  if (!source) {
    post(SoundError::MissingStream);
    return false;
  }
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  if (channel->state != ChannelState::Stopped) snd_ResetChannel(*channel, false);
  channel->state = ChannelState::Queued;
  channel->description = description;
  channel->playFlags = flags;
  SoundDescription decodedFormat = description;
  Ref<IZunStream> decoded = decodingStream(*source, format, decodedFormat);
  if (format != kRawSamples) {
    // The reader's description of the samples, with the caller's play range and loop.
    SoundDescription merged = withFrameSizes(decodedFormat);
    merged.iPlaybackStartFrame = description.iPlaybackStartFrame;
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
  channel->state = ChannelState::Queued;
  channel->playFlags = flags;
  Ref<IZunStream> decoded;
  SoundDescription format = description;
  if (description.iCompressionType == ZunID()) {
    decoded = openedMemory(samples);
  } else {
    SoundMedia media{.data = samples, .description = description};
    if (const auto decompressed = snd_GetDecompressedFormat(description)) format = *decompressed;
    decoded = snd_OpenDecodedSound(media);
  }
  channel->description = withFrameSizes(format);
  if (!validFormat(channel->description)) decoded = nullptr;
  return startChannel(*channel, description, std::move(decoded), flags);
}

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
      if (!channel->active) break;
      for (BufferSlot& slot : channel->slots) {
        if (!std::exchange(slot.submitPending, false)) continue;
        slot.engineBuffer = snd_SubmitBuffer(*channel, slot);
      }
      channel->state = ChannelState::Playing;
      result = true;
      break;
    case ChannelState::Paused:
      if (engine() && failed(engine()->ResumeChannel(channelIndex))) break;
      channel->state = ChannelState::Playing;
      if (engine()) engine()->Idle();
      result = true;
      break;
  }
  snd_UpdateServiceTimer();
  return result;
}

bool snd_PauseChannel(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  if (channel->state != ChannelState::Playing) return true;
  if (snd_IsChannelDone(*channel)) return snd_StopChannel(channelIndex);
  if (engine()) engine()->PauseChannel(channelIndex);
  channel->state = ChannelState::Paused;
  return true;
}

bool snd_StopChannel(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  if (channel->state != ChannelState::Stopped) snd_ResetChannel(*channel, true);
  snd_UpdateServiceTimer();
  return true;
}

void snd_PlayAllChannels() {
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
  return channel->state == ChannelState::Queued || channel->state == ChannelState::Paused ||
         !snd_IsChannelDone(*channel);
}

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

bool snd_BreakLoop(int channelIndex) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  if (channel->looping && channel->state == ChannelState::Playing) {
    int64_t played = 0;
    if (engine()) engine()->GetChannelProp(channelIndex, ChannelProp::PlayedTime, played);
    const auto time = static_cast<uint32_t>(played) + channel->timeOffset;
    if (engine()) engine()->BreakChannelLoop(channelIndex);
    channel->looping = false;
    if (channel->cues && time > channel->cues->loopStart) {
      const uint32_t length = channel->cues->loopEnd - channel->cues->loopStart;
      channel->loopsAtBreak = length ? (time - channel->cues->loopStart) / length : 0;
    }
  }
  if (channel->cues) channel->loopBroken = true;
  return true;
}

bool snd_SetChannelVolume(int channelIndex, VolumePair volume) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  volume = {std::clamp(volume.left, 0, kFullVolume), std::clamp(volume.right, 0, kFullVolume)};
  setEngineVolume(*channel, volume);
  channel->current = volume;
  if (channel->fadeChange == VolumePair{}) channel->resting = volume;
  channel->fadeChange = {};
  channel->restoreAfterFade = false;
  snd_UpdateFadeTimer();
  return true;
}

bool snd_GetChannelVolume(int channelIndex, VolumePair* engineOut, VolumePair* resting) {
  const EngineLock lock;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return false;
  const VolumePair present = engineVolume(*channel);
  if (engineOut) *engineOut = present;
  if (resting) *resting = channel->fadeChange != VolumePair{} ? present : channel->resting;
  return true;
}

bool snd_FadeChannel(int channelIndex, int32_t milliseconds, VolumePair change, const VolumePair* target,
                     bool restore) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel || milliseconds == 0) return false;
  channel->fadeChange = {std::clamp(change.left, -kFullVolume, kFullVolume),
                         std::clamp(change.right, -kFullVolume, kFullVolume)};
  channel->fadeDuration = milliseconds;
  channel->fadeLastTick = channel->fadeStartTick = time_Milliseconds();
  channel->fadeStart = engineVolume(*channel);
  channel->fadeTarget = target ? *target
                               : VolumePair{channel->fadeChange.left <= 0 ? 0 : channel->fadeStart.left,
                                            channel->fadeChange.right <= 0 ? 0 : channel->fadeStart.right};
  channel->restoreAfterFade = restore && target && *target == VolumePair{};
  snd_UpdateFadeTimer();
  return true;
}

uint32_t snd_GetChannelTime(int channelIndex, uint32_t* loops) {
  const EngineLock lock;
  if (loops) *loops = 0;
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel || snd_IsChannelDone(*channel)) return 0;
  int64_t played = 0;
  if (engine()) engine()->GetChannelProp(channelIndex, ChannelProp::PlayedTime, played);
  uint32_t time = static_cast<uint32_t>(played) + channel->timeOffset;
  if (!channel->cues) return time;
  const uint32_t start = channel->cues->loopStart;
  const uint32_t length = channel->cues->loopEnd - start;
  uint32_t passes = 0;
  if (time > start && channel->looping && !channel->loopBroken) {
    passes = length ? (time - start) / length : 0;
    if (length) time = (time - start) % length + start;
  } else {
    passes = channel->loopsAtBreak;
    time -= length * passes;
  }
  if (loops) *loops = passes;
  return time;
}

bool snd_SetTimeCallback(int channelIndex, uint32_t target, void* value, SoundTimeCallback callback) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  if (channel->state == ChannelState::Stopped) return true;
  channel->timeTarget = target;
  channel->timeValue = value;
  channel->timeCallback = callback;
  snd_CheckTimeCallbacks();
  return true;
}

uint32_t snd_FlushChannel(int channelIndex) {
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel) return 0;
  int64_t bytes = 0;
  for (BufferSlot& slot : channel->slots) {
    if (std::exchange(slot.submitPending, false)) bytes += slot.length;
  }
  int64_t dropped = 0;
  if (engine()) engine()->FlushChannel(channelIndex, dropped);
  return static_cast<uint32_t>(std::clamp<int64_t>(bytes + dropped, 0, UINT32_MAX));
}

bool snd_ChangeChannelFormat(int channelIndex, const SoundDescription& description) {
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel) return false;
  const SoundDescription& own = channel->description;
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
  if (stream) *stream = channel->decoder;
  return true;
}

bool snd_ReplaceChannelStream(int channelIndex, Ref<IZunStream> stream) {
  SoundChannel* channel = channelAt(channelIndex);
  if (!channel || !channel->decoder) return false;
  channel->decoder = std::move(stream);
  return true;
}

void snd_SetQueueCallback(SoundQueueCallback callback, int32_t value) {
  table().queueCallback = callback;
  table().queueValue = value;
}

bool snd_SetChannelCuePoints(int channelIndex, Ref<CueList> list, int32_t tag, const void* context) {
  const EngineLock lock;
  SoundChannel* channel = checkedChannel(channelIndex);
  if (!channel || !list) return false;
  cue_CleanNames(*list);
  if (channel->cues) {
    for (CueEntry& entry : list->entries) channel->cues->entries.push_back(std::move(entry));
  } else {
    channel->cues = list;
    list->nextCue = list->loopsSeen = list->lastPosition = list->mostRecentCue = 0;
    const SoundDescription& format = channel->description;
    auto milliseconds = [&](int64_t byte) {
      const double rate = static_cast<double>(format.iFrameRate) * static_cast<double>(format.iBytesPerFrame);
      return rate > 0 ? static_cast<uint32_t>(std::clamp(byte * 1000.0 / rate + 0.5, 0.0, double{UINT32_MAX})) : 0;
    };
    list->loopStart = list->loopEnd = 0;
    if (channel->looping && format.iLoopEnd != 0) {
      list->loopEnd = milliseconds(format.iLoopEnd);
      list->loopStart = milliseconds(format.iLoopStart);
    }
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
  list.nextCue = list.mostRecentCue = static_cast<uint32_t>(index + 1);
}

// The channel's list for the tag, and the channel's time; a tag of timed media other than sound finds none.
SoundChannel* channelForTag(const void* context, int32_t tag) {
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

void cue_Scan(const void* context) {
  const EngineLock lock;
  SoundChannelTable& state = table();
  for (int at = 0; at < state.channelCount; ++at) {
    SoundChannel& channel = state.channels[static_cast<size_t>(at)];
    if (!channel.cues || (context && channel.cueContext != context)) continue;
    const Ref<CueList> hold = channel.cues;
    CueList& list = *hold;
    const bool done = snd_IsChannelDone(channel);
    uint32_t passes = 0;
    uint32_t time = snd_GetChannelTime(at, &passes);
    const size_t count = list.entries.size();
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
    if (done && count > 0) time = std::max(time, list.entries.back().time);
    while (list.nextCue < count && list.entries[list.nextCue].time <= time) reportCue(channel, list, list.nextCue);
    list.lastPosition = time;
    list.loopsSeen = passes;
    if (done) snd_ResetChannel(channel, false);
  }
}

uint32_t snd_IsPastCuePoint(const void* context, int32_t tag, uint32_t number, std::string_view name, bool byName) {
  const EngineLock lock;
  cue_Scan(context);
  SoundChannel* channel = channelForTag(context, tag);
  if (!channel) return 0;
  const CueList& list = *channel->cues;
  const uint32_t now = snd_GetChannelTime(channel->index);
  if (!byName) return number >= 1 && number <= list.entries.size() && now >= list.entries[number - 1].time;
  uint32_t matches = 0;
  for (const CueEntry& entry : list.entries) {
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

int snd_GetSoundLevel() {
  const EngineLock lock;
  SoundChannelTable& state = table();
  int64_t pair = packed(state.master);
  if (!engine() || failed(engine()->GetEngineProp(EngineProp::MasterVolume, pair))) pair = packed(state.master);
  const auto left = static_cast<int32_t>(volumeLeft(pair));
  for (int level = 0; level < 7; ++level) {
    const int32_t upper = (kSoundLevelTable[level] + kSoundLevelTable[level + 1]) / 2 + 1;
    if (left < upper) return level;
  }
  return 7;
}

void snd_SetSoundLevel(int level) {
  const EngineLock lock;
  const int32_t volume = kSoundLevelTable[static_cast<size_t>(std::clamp(level, 0, 7))];
  table().master = {volume, volume};
  if (engine()) engine()->SetEngineProp(EngineProp::MasterVolume, packed(table().master));
}

std::vector<std::string> snd_ListSoundEngines(bool refresh) {
  const EngineLock lock;
  SoundChannelTable& state = table();
  if (refresh) {
    const std::string current = state.engineIndex >= 0 && state.engineIndex < std::ssize(state.engines)
                                    ? state.engines[static_cast<size_t>(state.engineIndex)].name
                                    : std::string();
    snd_BuildEngineList();
    const auto found = std::ranges::find(state.engines, current, &SoundEngineEntry::name);
    state.engineIndex =
        !current.empty() && found != state.engines.end() ? static_cast<int>(found - state.engines.begin()) : -1;
  }
  std::vector<std::string> names;
  for (const SoundEngineEntry& entry : state.engines) names.push_back(entry.name);
  return names;
}

int snd_GetSoundEngine(Ref<IZunSoundEngine>* out) {
  const EngineLock lock;
  if (out) *out = table().engine;
  return table().initialised ? table().engineIndex : kNoEngine;
}

bool snd_SelectSoundEngine(int index) {
  const EngineLock lock;
  if (!table().initialised) return false;
  snd_CloseChannels();
  snd_InitChannels(index);
  return true;
}

Ref<IZunSoundEngineEx> snd_GetSoundEngineEx() { return query<IZunSoundEngineEx>(table().engine); }

void snd_Idle() {
  if (inIdle) return;
  const uint32_t now = time_Ticks();
  if (now - lastIdle <= kIdleTicks) return;
  const ScopedValue guard(inIdle, true);
  lastIdle = now;
  snd_Service();
}

namespace {

void snd_Service() {
  if (!lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  if (engine()) engine()->Idle();
  SoundChannelTable& state = table();
  if (state.fadeTimer) fadeTick();
  if (state.serviceTimer) serviceTick();
  if (state.timeCallbackTimer) snd_CheckTimeCallbacks();
}

}  // namespace

}  // namespace ruvi
