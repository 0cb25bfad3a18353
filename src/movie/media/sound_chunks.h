// The chunks of an uncompressed sound member, all big-endian.
//
// sndH: thirteen i32 from iOffset to iByteRate, the compression type, four i32 from iBitsPerSample to iBytesPerFrame,
// the sample type. sndS: the samples. cupt: u32 count, then for each cue point i32 milliseconds and a name of 32 bytes.
#pragma once

#include "sound/sound_reading.h"

namespace ruvi {

std::optional<SoundDescription> readSoundHeader(ByteSpan chunk);
// Also cuts the description down to the samples that there are.
Ref<MemHandle> snd_ReadSamples(Bytes chunk, SoundDescription& description);
// Empty for a chunk that is malformed.
std::vector<CueItem> readCuePoints(ByteSpan chunk);

Bytes writeSoundHeader(const SoundDescription& description);
Bytes snd_WriteSamples(ByteSpan data, const SoundDescription& description);
Bytes writeCuePoints(std::span<const CueItem> cuePoints);

}  // namespace ruvi
