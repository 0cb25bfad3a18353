// Moving a sprite with the pointer.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

void plr_DragSpriteTo(StageContext& stage, int channel, GfxPoint loc);

}  // namespace ruvi
