// The PNG format agent, which the media services find by its format when an image is imported or exported as PNG.
#pragma once

#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kPngAgentClassId = ZunID("3C8E5A27-91D4-4B6F-A0E2-7D15C9B84F60");

extern const ModuleRow kPngModule;

}  // namespace ruvi
