// The classes of the sound formats module, each with its row and the entries it registers, defined beside it.
#pragma once

#include "registry/module.h"
#include "registry/reg_cache.h"

namespace ruvi {

ClassRow snd_SoundServicesClass();
void snd_RegisterSoundServices(RegCache& cache);

}  // namespace ruvi
