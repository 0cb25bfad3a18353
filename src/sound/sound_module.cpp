#include "sound/sound_module.h"

#include "sound/sound_classes.h"

namespace ruvi {

namespace {

const ClassRow kClasses[] = {
    snd_SoundServicesClass(),
};

ZunResult registerSoundFormats(RegCache& cache, IZunCallback&) {
  snd_RegisterSoundServices(cache);
  return kOk;
}

}  // namespace

const ModuleRow kSoundFormatsModule = {"SoundFormats", kClasses, &registerSoundFormats};

}  // namespace ruvi
