// Installs the engine's default style, paragraph and document hooks into the globals; new style records,
// paragraph formats and documents get them from there.
#pragma once

namespace ruvi {

struct SteGlobals;

void ste_InstallDefaultHooks(SteGlobals& globals);

}  // namespace ruvi
