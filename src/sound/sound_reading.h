// Reading sounds from the formats of files, and the byte order in which sound members store their samples. Each read
// tries the registered sound readers, fixed-header ones first, and remembers which reader served a format.
#pragma once

#include <optional>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/base/four_cc.h"
#include "platform/streams/buf_stream.h"

namespace ruvi {

// Plain samples that need no reader.
inline constexpr FourCC kRawSoundFormat = fourCC("raw ");

struct SoundMedia {
  // The samples in our byte order or, for a compressed sound, its bytes in `format`.
  Ref<MemHandle> data;
  std::optional<SoundDescription> description;
  std::vector<CueItem> cuePoints;
  FourCC format = 0;      // that it was read from
  bool cutShort = false;  // the file ended before the samples that it describes, and the sound is what it held
  // A member's sound imported from a server, whose file comes later: its loop is the file's once its header is read,
  // as a sound from the disk takes it on import.
  bool takesFileLoop = false;

  bool isCompressed() const { return description && description->iCompressionType != ZunID(); }
};

// A sound as a stream of plain samples in our byte order, from the start of the sound.
struct DecodedSound {
  SoundDescription description;
  Ref<IZunStream> samples;
  std::vector<CueItem> cuePoints;
};

// Nothing when no reader takes it. The second reads no data: a compressed sound is described as stored.
std::optional<SoundMedia> snd_ReadSound(BufStream& source, FourCC format);
std::optional<SoundMedia> snd_ReadSoundInfo(BufStream& source, FourCC format);
// A sound held in a classic sound resource.
std::optional<SoundMedia> snd_ReadSndResource(Ref<MemHandle> resource);
// Decodes as it is read. The source stays where it was.
std::optional<DecodedSound> snd_OpenSoundStream(BufStream& source, FourCC format);
// The samples of a sound member, decoded when it is compressed, described as the stream reads them, with the
// member's cue points; nothing when it cannot be decoded.
std::optional<DecodedSound> snd_DecodeSound(const SoundMedia& sound);
// The same samples alone; null when they cannot be decoded.
Ref<IZunStream> snd_OpenDecodedSound(const SoundMedia& sound);
// What a compressed sound becomes; nothing when there is no decompressor for it.
std::optional<SoundDescription> snd_GetDecompressedFormat(const SoundDescription& description);
// The sound as a file of that format; null when no writer takes it.
Ref<MemHandle> snd_ExportSound(const SoundMedia& sound, FourCC format);

// Makes the positions of a description agree: the loop inside what is played, loops under 10 bytes dropped.
void snd_NormaliseDescription(SoundDescription& description);
// Fills the readers' list again from the registry, as module registration changes it.
bool snd_RebuildReaders();

// Turns 16- and 24-bit samples from big-endian to our byte order, or back.
void snd_SwapSamples(MutableByteSpan samples, int64_t bitsPerSample);

}  // namespace ruvi
