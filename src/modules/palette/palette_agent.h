// The agent of palette files, which the media services find when a palette member imports one: a RIFF palette, or a
// colour table of 256 colours as paint programs save it.
#pragma once

#include "registry/module.h"

namespace ruvi {

inline constexpr ZunID kPaletteAgentClassId = ZunID("5E2B7C14-8A3F-4D61-B9C0-2F7E16A4D853");

extern const ModuleRow kPaletteFileModule;

}  // namespace ruvi
