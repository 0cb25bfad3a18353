// The decompressors of the sound formats module.
#pragma once

#include "registry/module.h"
#include "registry/reg_cache.h"

namespace ruvi {

ClassRow snd_AdpcmClass();
ClassRow snd_Ima4Class();
ClassRow snd_MpegDecompressClass();
ClassRow snd_QlaDecompressClass();
void snd_RegisterAdpcm(RegCache& cache);
void snd_RegisterIma4(RegCache& cache);
void snd_RegisterMpegDecompressors(RegCache& cache);
// The layer III module.
ClassRow snd_Layer3Class();
void snd_RegisterLayer3(RegCache& cache);

}  // namespace ruvi
