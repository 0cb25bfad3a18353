/*
 * Each function here calls pending() and answers nullopt, without consuming its stream, so a
 * caller gets no sound to use.
 */
#include "sound/sound_reading.h"

#include "pending/pending.h"

namespace ruvi {

std::optional<SoundMedia> snd_ReadSound(BufStream&, FourCC) { return pending(), std::nullopt; }
std::optional<SoundMedia> snd_ReadSoundInfo(BufStream&, FourCC) { return pending(), std::nullopt; }
std::optional<SoundDescription> snd_GetDecompressedFormat(const SoundDescription&) { return pending(), std::nullopt; }

}  // namespace ruvi
