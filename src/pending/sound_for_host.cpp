/*
 * Supplies three sound functions that only call pending(), among them a plr_PostCuePoint that
 * sound.cpp also defines.
 */
#include "pending/pending.h"
#include "player/sound/movie_sounds.h"
#include "sound/sound_reading.h"

namespace ruvi {

void plr_PostCuePoint(MovieContext&, int, int, std::string_view) { pending(); }
Ref<MemHandle> snd_ExportSound(const SoundMedia&, FourCC) { return pending(); }
Ref<IZunStream> snd_OpenDecodedSound(const SoundMedia&) { return pending(); }

}  // namespace ruvi
