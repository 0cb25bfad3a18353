// The sound engines that the registry knows, the one the channels play on, and the manager's start, close and idle.
#include <algorithm>

#include "platform/base/clock.h"
#include "platform/base/engine_lock.h"
#include "platform/base/scoped_value.h"
#include "registry/registry.h"
#include "sound/channels/channel_table.h"
#include "sound/engine/sound_engine_module.h"

namespace ruvi {

using namespace channels;

namespace {

constexpr uint32_t kIdleTicks = 3;

bool inIdle = false;
uint32_t lastIdle = 0;

// Positions in this list are what engineIndex means elsewhere, so a rebuild can leave an old index
// pointing at another engine. With no registry cache the list stays empty.
void snd_BuildEngineList() {
  SoundChannelTable& state = table();
  state.engines.clear();
  RegCache* cache = reg_GetRegCache();
  if (!cache) return;
  for (const RegEntry& entry : cache->entriesFor(IZunSoundEngine::kId)) {
    int64_t priority = 0;
    std::string name;
    // An entry without both a priority and a name is left out, so it can be neither listed nor
    // chosen.
    if (!entry.dict || failed(entry.dict->Get(kSoundEnginePriorityKey, priority))) continue;
    if (failed(entry.dict->Get(kSoundEngineNameKey, name))) continue;
    state.engines.push_back({name.substr(0, 255), entry.classId, priority});
  }
  // Highest priority first; the stable sort keeps engines of equal priority in the order the cache
  // gave them.
  std::ranges::stable_sort(state.engines, std::greater{}, &SoundEngineEntry::priority);
}

Ref<IZunSoundEngine> snd_OpenEngine(const SoundEngineEntry& entry) {
  Ref<IZunSoundEngine> made;
  if (failed(reg_CreateInstance(entry.classId, made)) || !made) return nullptr;
  int64_t available = 0;
  if (failed(made->GetEngineProp(EngineProp::Available, available)) || !available) return nullptr;
  return made;
}

// Tries the engine asked for, then the whole list from the top. kFirstThatOpens is -1, fails the
// range check and goes straight to the loop. If index 2 does not open, 0 and 1 are tried next.
// When none opens, the engine is null and the index stays kNoEngine.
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

// Gives up at once when the lock is taken, leaving the work to a later turn. fadeTick and
// snd_CheckTimeCallbacks enter the lock again themselves, so it must admit its holder twice for
// them to run here.
void snd_Service() {
  if (!lock_TryEnter()) return;
  const struct Leave {
    ~Leave() { lock_Leave(); }
  } leave;
  if (engine()) engine()->Idle();
  SoundChannelTable& state = table();
  // A timer exists only while there is work of its kind, so its pointer doubles as the test for
  // it.
  if (state.fadeTimer) fadeTick();
  if (state.serviceTimer) serviceTick();
  if (state.timeCallbackTimer) snd_CheckTimeCallbacks();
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
  // The reset below would wipe the list, and snd_BuildEngineList runs only when it is empty.
  std::vector<SoundEngineEntry> kept = std::move(state.engines);
  state = SoundChannelTable{};
  state.initialising = true;
  state.engines = std::move(kept);
  if (state.engines.empty()) snd_BuildEngineList();
  chooseEngine(engineIndex);
  // If the engine does not open, channelCount stays 0 and channelAt finds no channel.
  if (engine() && succeeded(engine()->Open())) {
    makeActive(true);
    int64_t count = 0;
    engine()->GetEngineProp(EngineProp::ChannelCount, count);
    // The channel array is fixed: an engine that reports 32 gets 16 used, and one that gives no
    // count gets none.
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
  // makeActive does nothing when the flag already matches, so it must be false here for the next
  // makeActive(true) to reach the engine.
  state.engineActive = false;
  state.initialised = true;
}

// Channels are reset while the engine is still open, and its master volume is put back before it
// closes. A second call finds no channels and no engine and changes nothing.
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
  // Comes last because the loops above need channelCount; it also empties the engine list, so the
  // next start builds it anew.
  state = SoundChannelTable{};
}

// While the registry exists, the channels end up running again, on the first engine that opens
// rather than the one selected before.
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

std::vector<std::string> snd_ListSoundEngines(bool refresh) {
  const EngineLock lock;
  SoundChannelTable& state = table();
  if (refresh) {
    // The name is taken before the rebuild, since positions shift: an engine at 0 moves to 1 when
    // one of higher priority appears.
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

// Closing empties the list, so the index counts in the rebuilt one. True means the channels were
// restarted, perhaps on another engine; snd_GetSoundEngine tells which.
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
  // Unsigned subtraction keeps this right when the tick count wraps: from 0xFFFFFFFE to 3 is 5
  // ticks, enough to run.
  if (now - lastIdle <= kIdleTicks) return;
  const ScopedValue guard(inIdle, true);
  lastIdle = now;
  snd_Service();
}

}  // namespace ruvi
