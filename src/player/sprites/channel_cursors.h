// The cursors that scripts and the field editor give to channels.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// The number of a cursor that a member gives.
inline constexpr int32_t kMemberCursor = -100;

// Channel 0 is the stage.
void plr_SetChannelCursor(VmContext& vm, int channel, const ChannelCursor& cursor);

}  // namespace ruvi
