// Draws one sprite with its ink.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;

void spr_Draw(StageContext& stage, GfxPort& port, SpriteRecord& sprite);

}  // namespace ruvi
