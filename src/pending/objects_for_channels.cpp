/*
 * Returns a default ScriptValue and sets nothing, unless an ordinary definition replaces it.
 */
#include "pending/pending.h"
#include "player/properties/channel_settings.h"

namespace ruvi {

[[gnu::weak]] ScriptValue vm_SetScriptList(ScriptCall&, int) { return pending(), ScriptValue(); }

}  // namespace ruvi
