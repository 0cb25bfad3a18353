/*
 * Gathers the sound formats into one row for the registry. The row joins the table of classes to
 * the one function that fills the cache with their entries, so a new format needs both its class
 * row and its registration call.
 */
#include "sound/sound_module.h"

#include "sound/codecs/codecs.h"
#include "sound/readers/readers.h"
#include "sound/sound_classes.h"

namespace ruvi {

namespace {

const ClassRow kClasses[] = {
    snd_SoundServicesClass(),  snd_AiffReaderClass(),    snd_WaveReaderClass(), snd_SndReaderClass(),
    snd_MpegReaderClass(),     snd_QlaReaderClass(),     snd_AdpcmClass(),      snd_Ima4Class(),
    snd_MpegDecompressClass(), snd_QlaDecompressClass(), snd_Layer3Class(),
};

// The callback is not used, and the answer is kOk whatever the calls above it did.
ZunResult registerSoundFormats(RegCache& cache, IZunCallback&) {
  snd_RegisterSoundServices(cache);
  snd_RegisterLayer3(cache);
  snd_RegisterMpegDecompressors(cache);
  snd_RegisterAdpcm(cache);
  snd_RegisterIma4(cache);
  snd_RegisterSndReader(cache);
  snd_RegisterAiffReader(cache);
  snd_RegisterWaveReader(cache);
  snd_RegisterQlaReader(cache);
  snd_RegisterMpegReader(cache);
  return kOk;
}

}  // namespace

const ModuleRow kSoundFormatsModule = {"SoundFormats", kClasses, &registerSoundFormats};

}  // namespace ruvi
