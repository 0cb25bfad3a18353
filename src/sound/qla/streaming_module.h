// The module of the streaming audio member: the member type "QLA", its sprite, its decompression driver and the
// list of files that it needs beside its own.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kStreamingAudioModule;

}  // namespace ruvi
