#include "styledtext/engine/default_hooks.h"

#include "styledtext/engine/globals.h"

namespace ruvi {

void ste_InstallDefaultHooks(SteGlobals& globals) {
  globals.styleHooks = SteStyleHooks{};
  globals.paragraphHooks = SteParagraphHooks{};
  globals.docHooks = SteDocHooks{};
}

}  // namespace ruvi
