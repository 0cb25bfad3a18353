// The table of channels and the engine they play on.
#include "sound/channels/channel_table.h"

#include "platform/base/error_word.h"

namespace ruvi {

namespace channels {

SoundChannelTable& table() {
  static SoundChannelTable& state = *new SoundChannelTable;  // the timers may fire during static destruction
  return state;
}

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

void setEngineFormat(const SoundChannel& channel, const SoundDescription& format) {
  if (engine())
    engine()->SetChannelFormat(channel.index, {format.iNumChannels, format.iFrameRate, format.iBitsPerSample});
}

}  // namespace channels

}  // namespace ruvi
