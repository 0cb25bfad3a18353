// The module of the sound formats: the sound services, the decompressors and the readers of sound files.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kSoundFormatsModule;

}  // namespace ruvi
