// The four modules of the network.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kMediaIoModule;   // files for paths and URLs, streams, the cache and the manager
extern const ModuleRow kInetModule;      // HTTP and FTP
extern const ModuleRow kHostNetModule;   // transfers that an embedding application runs
extern const ModuleRow kNetOrmelModule;  // the handlers that scripts call

}  // namespace ruvi
