/*
 * Gives modules default answers: an error alert shows nothing, and palettes and channels turn into
 * default values.
 */
#include "movie/modules/upcalls.h"
#include "pending/pending.h"
#include "stage/upcalls.h"

namespace ruvi {

void host_AlertPlixError(PlixError, std::string_view, std::string_view) { pending(); }
ScriptValue host_PaletteRefToValue(StageContext&, MovieMemberRef) { return pending(), ScriptValue(); }
ScriptValue host_ChannelToValue(StageContext&, int32_t) { return pending(), ScriptValue(); }
// Spelled out as nullopt, so that no value passes for channel 0.
std::optional<int32_t> host_ValueToChannel(const ScriptValue&) { return pending(), std::nullopt; }

}  // namespace ruvi
