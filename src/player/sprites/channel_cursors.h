// The cursors that scripts and the field editor give to channels.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// The number of a cursor that a member gives.
inline constexpr int32_t kMemberCursor = -100;

// Channel 0 is the stage.
void plr_SetChannelCursor(VmContext& vm, int channel, const ChannelCursor& cursor);

enum class CursorMode { Release, Show };

// Shows the cursor on the platform. With Show, another movie's module cursor is given back first, and a module
// cursor that this movie does not own yet is started and owned; with Release, the owner's is given back. `saved`, if
// given, receives the cursor that was shown before.
void plr_SetCursor(MovieContext& movie, const ChannelCursor& cursor, ChannelCursor* saved, CursorMode mode);
// Gives back the movie's module cursor, if it is one, and ends its ownership. False when the cursor would not stop.
bool plr_ReleaseCursorOwner(MovieContext& movie);

}  // namespace ruvi
