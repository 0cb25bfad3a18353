/*
 * Answers the stage with defaults: markers stay where they are, window type and style flags are 0,
 * and no sound channel is busy.
 */
#include "interfaces/host/graphics_context.h"
#include "pending/pending.h"
#include "stage/upcalls.h"

namespace ruvi {

void plr_DeleteMarkersInRange(MovieContext&, StageContext*, int, int) { pending(); }
void plr_ShiftMarkers(MovieContext&, StageContext*, int, int) { pending(); }
uint32_t win_GetStyleFlagsOf(MovieContext&) { return pending(); }
int32_t win_GetTypeOf(MovieContext&) { return pending(); }
bool plr_UpdateScoreSound(MovieRecord&, int, StageContext&, PlayerMemberRef) { return pending(); }
bool plr_SoundChannelIsBusy(MovieRecord&, int) { return pending(); }
bool plr_SoundChannelBreakLoop(MovieRecord&, int) { return pending(); }
int plr_NextCuePointNumber(MovieContext&, int) { return pending(); }
// False for each cue point, so a loop that waits for this to turn true would not end.
bool plr_IsPastCuePoint(MovieRecord&, int, int) { return pending(); }

}  // namespace ruvi
