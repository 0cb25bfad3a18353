// Reading sounds from the formats of files, and the byte order in which sound members store their samples.
#pragma once

#include <optional>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/base/four_cc.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

struct SoundMedia {
  // The samples in our byte order or, for a compressed sound, its bytes in `format`.
  Ref<MemHandle> data;
  std::optional<SoundDescription> description;
  std::vector<CueItem> cuePoints;
  FourCC format = 0;  // that it was read from

  bool isCompressed() const { return description && description->iCompressionType != ZunID(); }
};

// Nothing when no reader takes it. The second reads no data.
std::optional<SoundMedia> snd_ReadSound(BufStream& source, FourCC format);
std::optional<SoundMedia> snd_ReadSoundInfo(BufStream& source, FourCC format);
// What a compressed sound becomes; nothing when there is no decompressor for it.
std::optional<SoundDescription> snd_GetDecompressedFormat(const SoundDescription& description);
// The samples of a compressed sound as a stream; null when it cannot be decoded.
Ref<IZunStream> snd_OpenDecodedSound(const SoundMedia& sound);
// The sound as a file of that format; null when no writer takes it.
Ref<MemHandle> snd_ExportSound(const SoundMedia& sound, FourCC format);

// Turns 16- and 24-bit samples from big-endian to our byte order, or back.
void snd_SwapSamples(MutableByteSpan samples, int64_t bitsPerSample);

}  // namespace ruvi
