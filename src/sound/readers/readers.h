// The reader classes of the sound formats module, and what they share beyond the reading protocol.
#pragma once

#include "registry/dictionary.h"
#include "registry/module.h"
#include "registry/reg_cache.h"

namespace ruvi {

ClassRow snd_AiffReaderClass();
ClassRow snd_WaveReaderClass();
ClassRow snd_SndReaderClass();
ClassRow snd_MpegReaderClass();
ClassRow snd_QlaReaderClass();
void snd_RegisterAiffReader(RegCache& cache);
void snd_RegisterWaveReader(RegCache& cache);
void snd_RegisterSndReader(RegCache& cache);
void snd_RegisterMpegReader(RegCache& cache);
void snd_RegisterQlaReader(RegCache& cache);

// A marker of a file under its id in decimal, with "Anchor_Id" and "Anchor_FrameStart".
RegistryDict& snd_NewAnchor(RegistryDict& set, int64_t id, int64_t frame);

}  // namespace ruvi
