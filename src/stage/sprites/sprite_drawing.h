// Drawing sprites into a port, inside its clip.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;

// A sprite that is drawn in the window only joins its view's list of those.
void spr_Draw(StageContext& stage, GfxPort& port, SpriteRecord& sprite);
// Keeps what a movie's sprite shows now, for as long as that movie's updates stay locked.
void spr_HoldNestedPicture(StageContext& stage, SpriteRecord& sprite);
// Draws what lies in the area, from that place of the drawing order upwards.
void stage_DrawSpritesInRect(StageContext& stage, size_t firstPlace, GfxPort& port, const GfxRect& area);
// Without a video layer there is never a frame to draw.
inline void spr_DrawVideo(StageContext&, GfxPort&, SpriteRecord&) {}

// From the bottom to the top. The order may change meanwhile.
template <typename Visit>
void forEachSpriteInOrder(StageContext& stage, size_t firstPlace, Visit visit) {
  const Ref<StageContext> hold(&stage);
  for (size_t place = firstPlace; place < stage.drawOrder.size(); ++place) {
    visit(stage.sprites[stage.drawOrder[place].channel]);
  }
}

}  // namespace ruvi
