/*
 * Registers the nine subject tables with one interpreter's globals, calling each table function
 * once and passing its rows to `bi_Register`.
 */
#include "player/commands/builtin_tables.h"

#include "script/upcalls.h"

namespace ruvi {

void plr_RegisterBuiltins(VmGlobals& globals) {
  for (const auto table : {playbackBuiltins, spriteBuiltins, effectBuiltins, loadingBuiltins, referenceBuiltins,
                           movieBuiltins, inputBuiltins, systemBuiltins, preferenceBuiltins}) {
    bi_Register(globals, table());
  }
}

}  // namespace ruvi
