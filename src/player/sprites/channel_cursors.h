// The cursors that scripts and the field editor give to channels.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// Channel 0 is the stage.
void plr_SetChannelCursor(VmContext& vm, int channel, const ChannelCursor& cursor);

}  // namespace ruvi
