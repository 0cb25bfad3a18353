#include "movie/upcalls.h"
#include "pending/pending.h"
#include "player/sprites/channel_cursors.h"

namespace ruvi {

void plr_SetChannelCursor(VmContext&, int, const ChannelCursor&) { pending(); }
void spr_PrepareField(StageContext&, SpriteRecord&, uint32_t) { pending(); }
void spr_DrawField(StageContext&, GfxPort&, SpriteRecord&) { pending(); }

}  // namespace ruvi
