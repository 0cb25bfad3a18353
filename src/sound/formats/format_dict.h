// A sound's format as a dictionary, the form in which readers, decompressors and filters hand it to each other: one
// key for each field of the description.
#pragma once

#include <string_view>
#include <type_traits>

#include "interfaces/sound_description.h"
#include "registry/dictionary.h"

namespace ruvi {

namespace key {
inline constexpr std::string_view kSoundOffset = "SoundFormat_iOffset";
inline constexpr std::string_view kSoundSize = "SoundFormat_iSize";
inline constexpr std::string_view kSoundPlaybackStart = "SoundFormat_iPlaybackStart";
inline constexpr std::string_view kSoundPlaybackStartFrame = "SoundFormat_iPlaybackStartFrame";
inline constexpr std::string_view kSoundLoopStart = "SoundFormat_iLoopStart";
inline constexpr std::string_view kSoundLoopStartFrame = "SoundFormat_iLoopStartFrame";
inline constexpr std::string_view kSoundLoopEnd = "SoundFormat_iLoopEnd";
inline constexpr std::string_view kSoundLoopEndFrame = "SoundFormat_iLoopEndFrame";
inline constexpr std::string_view kSoundPlaybackEnd = "SoundFormat_iPlaybackEnd";
inline constexpr std::string_view kSoundPlaybackEndFrame = "SoundFormat_iPlaybackEndFrame";
inline constexpr std::string_view kSoundNumFrames = "SoundFormat_iNumFrames";
inline constexpr std::string_view kSoundFrameRate = "SoundFormat_iFrameRate";
inline constexpr std::string_view kSoundByteRate = "SoundFormat_iByteRate";
inline constexpr std::string_view kSoundBitsPerSample = "SoundFormat_iBitsPerSample";
inline constexpr std::string_view kSoundBytesPerSample = "SoundFormat_iBytesPerSample";
inline constexpr std::string_view kSoundNumChannels = "SoundFormat_iNumChannels";
inline constexpr std::string_view kSoundBytesPerFrame = "SoundFormat_iBytesPerFrame";
inline constexpr std::string_view kSoundBytesPerBlock = "SoundFormat_iBytesPerBlock";
inline constexpr std::string_view kSoundCompressionType = "SoundFormat_iCompressionType";
inline constexpr std::string_view kSoundSampleType = "SoundFormat_SampleType";
inline constexpr std::string_view kSoundPlatformData = "SoundFormat_uPlatformData";
// Only while looking for a decompressor: what its output should be.
inline constexpr std::string_view kSoundOutputFormatStr = "SoundFormat_OutputFormatStr";
inline constexpr std::string_view kSoundOutputFormatId = "SoundFormat_OutputFormatID";

// What a preferred stream should read as.
inline constexpr std::string_view kPrefCompressor = "PrefCompressor";
inline constexpr std::string_view kPrefFrameRate = "PrefFrameRate";
inline constexpr std::string_view kPrefNumChannels = "PrefNumChannels";
inline constexpr std::string_view kPrefBitsSample = "PrefBitsSample";

// Where a time anchor points.
inline constexpr std::string_view kAnchorTimeStart = "Anchor_TimeStart";

// What a compressor's registration says of it.
inline constexpr std::string_view kCompressorFormat = "CompressorFormat";
inline constexpr std::string_view kCompressorName = "CompressorName";
inline constexpr std::string_view kCompressorId = "CompressorID";
}  // namespace key

// Writes every key, the counts first, then the block size, the two ids and the platform data.
void snd_FormatToDict(const SoundDescription& description, IZunMIOProperties& dict);
// Fills the fields in the same order; the first key that is missing or of another type stops it, and the fields after
// it keep their values.
ZunResult snd_DictToFormat(IZunMIOProperties& dict, SoundDescription& description);
Ref<RegistryDict> snd_NewFormatDict(const SoundDescription& description);

// Reads the dictionary, lets `change` rewrite the description, and writes it back. A change that answers a failure
// leaves the dictionary as it was.
template <class Change>
ZunResult snd_RewriteFormat(RegistryDict& dict, Change change) {
  SoundDescription description;
  if (const ZunResult result = snd_DictToFormat(dict, description); failed(result)) return result;
  if constexpr (std::is_same_v<decltype(change(description)), void>) {
    change(description);
  } else if (const ZunResult result = change(description); failed(result)) {
    return result;
  }
  snd_FormatToDict(description, dict);
  return kOk;
}

// What a dictionary asks of a decompressor: the sample type of its data and the format wanted of it.
ZunResult snd_WantedFormat(IZunMIOProperties& dict, ZunID& sampleType, int64_t& outputId);

}  // namespace ruvi
