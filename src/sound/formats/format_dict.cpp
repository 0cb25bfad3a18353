/*
 * Moves a sound description into a property dictionary and back. One table pairs each count's key
 * with its field, and both directions walk it, so writer and reader cannot drift apart on the
 * counts. The compression type, sample type and platform data have other types and follow the
 * table by hand, in the same order in both functions. A new field of one of those types must
 * therefore be added in both places.
 */
#include "sound/formats/format_dict.h"

#include <algorithm>

namespace ruvi {

namespace {

// The member pointer lets a single loop read or write any count through description.*field. It
// fits int64_t fields only, which is why the ids and platform data are not rows.
struct CountKey {
  std::string_view key;
  int64_t SoundDescription::*field;
};

// In the order in which a dictionary is written and read.
constexpr CountKey kCountKeys[] = {
    {key::kSoundOffset, &SoundDescription::iOffset},
    {key::kSoundSize, &SoundDescription::iSize},
    {key::kSoundPlaybackStart, &SoundDescription::iPlaybackStart},
    {key::kSoundPlaybackStartFrame, &SoundDescription::iPlaybackStartFrame},
    {key::kSoundLoopStart, &SoundDescription::iLoopStart},
    {key::kSoundLoopStartFrame, &SoundDescription::iLoopStartFrame},
    {key::kSoundLoopEnd, &SoundDescription::iLoopEnd},
    {key::kSoundLoopEndFrame, &SoundDescription::iLoopEndFrame},
    {key::kSoundPlaybackEnd, &SoundDescription::iPlaybackEnd},
    {key::kSoundPlaybackEndFrame, &SoundDescription::iPlaybackEndFrame},
    {key::kSoundNumFrames, &SoundDescription::iNumFrames},
    {key::kSoundFrameRate, &SoundDescription::iFrameRate},
    {key::kSoundByteRate, &SoundDescription::iByteRate},
    {key::kSoundBitsPerSample, &SoundDescription::iBitsPerSample},
    {key::kSoundBytesPerSample, &SoundDescription::iBytesPerSample},
    {key::kSoundNumChannels, &SoundDescription::iNumChannels},
    {key::kSoundBytesPerFrame, &SoundDescription::iBytesPerFrame},
    {key::kSoundBytesPerBlock, &SoundDescription::iBytesPerBlock},
};

}  // namespace

void snd_FormatToDict(const SoundDescription& description, IZunMIOProperties& dict) {
  for (const CountKey& row : kCountKeys) dict.SetValue(row.key, description.*row.field);
  dict.SetValue(key::kSoundCompressionType, description.iCompressionType);
  dict.SetValue(key::kSoundSampleType, description.SampleType);
  dict.SetValue(key::kSoundPlatformData, Bytes(description.uPlatformData.begin(), description.uPlatformData.end()));
}

ZunResult snd_DictToFormat(IZunMIOProperties& dict, SoundDescription& description) {
  for (const CountKey& row : kCountKeys) {
    if (const ZunResult result = dict.Get(row.key, description.*row.field); failed(result)) return result;
  }
  if (const ZunResult result = dict.Get(key::kSoundCompressionType, description.iCompressionType); failed(result)) {
    return result;
  }
  if (const ZunResult result = dict.Get(key::kSoundSampleType, description.SampleType); failed(result)) return result;
  // Read into a local first, so a failed read leaves the description's old platform data alone.
  Bytes data;
  if (const ZunResult result = dict.Get(key::kSoundPlatformData, data); failed(result)) return result;
  // Cleared before the copy because the stored bytes may be fewer than the array holds: the tail
  // then stays zero instead of keeping old bytes. Longer data is cut to the array's size.
  description.uPlatformData = {};
  std::copy_n(data.begin(), std::min(data.size(), description.uPlatformData.size()), description.uPlatformData.begin());
  return kOk;
}

Ref<RegistryDict> snd_NewFormatDict(const SoundDescription& description) {
  auto dict = makeRef<RegistryDict>();
  snd_FormatToDict(description, *dict);
  return dict;
}

// Stops at the sample type if that fails. If only the output id fails, sampleType has already been
// overwritten.
ZunResult snd_WantedFormat(IZunMIOProperties& dict, ZunID& sampleType, int64_t& outputId) {
  if (const ZunResult result = dict.Get(key::kSoundSampleType, sampleType); failed(result)) return result;
  return dict.Get(key::kSoundOutputFormatId, outputId);
}

}  // namespace ruvi
