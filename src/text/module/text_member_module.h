// The module that adds the text member type: its asset and the actors of its sprites.
#pragma once

#include "registry/module.h"

namespace ruvi {

extern const ModuleRow kTextMemberModule;

}  // namespace ruvi
