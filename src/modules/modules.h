// The built-in script modules, each a row of the static module table.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kByteArrayModule;        // byte arrays for scripts, and the ByteArray member type
extern const ModuleRow kMatrixModule;           // matrices of floats
extern const ModuleRow kColorRatioModule;       // the stops of colour gradients
extern const ModuleRow kFileIoModule;           // files that scripts read and write
extern const ModuleRow kXmlModule;              // the XML parser
extern const ModuleRow kGameCenterModule;       // scores, achievements and the local player
extern const ModuleRow kPurchaseModule;         // in-app purchases
extern const ModuleRow kBannerAdModule;         // an advertising banner over the stage
extern const ModuleRow kServiceShutdownModule;  // drops the services' waiting answers when the player closes

}  // namespace ruvi
