/*
 * Gathers the changed areas of a stage's image and draws them again. stage_AddUpdateRect clips and
 * merges rectangles into the list, and stage_CompositeUpdates composes them into the list's port,
 * adds the trails and shows the host the results. Both share compositeDepth, which blocks nested
 * composites and keeps the list from merging while it is being worked through. The rectangles stay
 * in the list after a composite, for the caller to use and then clear.
 */
#include "stage/view/compositor.h"

#include <algorithm>

#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "movie/records/movie_context.h"
#include "movie/records/player_record.h"
#include "platform/engine/host_callbacks.h"
#include "platform/engine/player_instance.h"
#include "stage/sprites/sprite_drawing.h"
#include "stage/sprites/sprite_redraw.h"
#include "stage/stage_context.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

// Must answer false in doubt: a wrong true would leave out the background and the sprites below,
// while a wrong false just costs drawing time. That is why a sprite whose media is not ready does
// not count.
bool hidesAllBelow(const SpriteRecord& sprite, const GfxRect& area) {
  return sprite.inkFlags.opaque && sprite.rect.contains(area) && sprite.drawType != SpriteDrawType::None &&
         !sprite.state.invisible && !sprite.inkFlags.filtered && sprite.draw.mediaReady;
}

// The place in the drawing order of the topmost sprite that covers the area.
std::optional<size_t> findCover(const StageContext& stage, const GfxRect& area) {
  // Goes from the end of the drawing order, which is the top. The test comes before the decrement,
  // so the unsigned index does not wrap below 0 inside the loop.
  for (size_t place = stage.drawOrder.size(); place-- > 0;) {
    if (hidesAllBelow(stage.sprites[stage.drawOrder[place].channel], area)) return place;
  }
  return std::nullopt;
}

// The host of the view's movie, when it has one.
const HostCallbacks* hostOf(const UpdateList& list) {
  const MovieContext* context = list.owner ? list.owner->owner : nullptr;
  return context && context->player ? &hostCallbacksOf(*context->player) : nullptr;
}

void composeArea(StageContext& stage, UpdateList& list, GfxPort& port, const GfxRect& area) {
  const PortStateScope state(port);
  if (!gfx_ClipPortToRect(port, area)) return;
  const std::optional<size_t> cover = findCover(stage, area);
  if (!cover) {
    GfxRect fill = area;
    const HostCallbacks* host = hostOf(list);
    // The host may change `fill` to the part that still needs the stage colour. When it answers
    // false, whatever it wrote there is dropped and the whole area is filled.
    if (host && host->backgroundRect && !host->backgroundRect(*list.owner->owner, port, area, fill)) fill = area;
    fill = fill.intersection(list.bounds);
    if (!fill.empty()) gfx_FillRectWithColor(port, fill, list.stageColor);
  }
  // With a cover at place 7, drawing starts at 7 and the background is not filled; without one it
  // starts at 0 on the fresh fill.
  stage_DrawSpritesInRect(stage, cover.value_or(0), port, area);
}

void drawTrails(StageContext& stage, GfxPort& port) {
  forEachSpriteInOrder(stage, 0, [&](SpriteRecord& sprite) {
    if (!sprite.draw.trails || !sprite.draw.shown || !sprite.draw.prepared) return;
    spr_Draw(stage, port, sprite);
    spr_InvalidateRect(sprite, 0);
  });
}

}  // namespace

// With a slop of 5, adding {12, 0, 26, 10} to {0, 0, 10, 10} and {30, 0, 40, 10} reaches both and
// leaves the single area {0, 0, 40, 10}. Nearness is measured from the added rectangle, not from
// the union as it grows, so one pass is enough.
void stage_AddUpdateRect(UpdateList& list, const GfxRect& rect, int slop) {
  const GfxRect added = rect.intersection(list.bounds);
  if (added.empty()) return;
  list.changed = true;

  RectList& rects = list.rects;
  const auto isNear = [reach = added.inset(-slop, -slop)](const GfxRect& other) { return other.intersects(reach); };
  // During a composite the rectangle is appended, so that an area that was already composed does
  // not grow to take in pixels that were not.
  const auto first = list.compositeDepth > 0 ? rects.end() : std::ranges::find_if(rects, isNear);
  if (first == rects.end()) return rects.push_back(added);

  *first = first->united(added);
  auto kept = first + 1;
  for (auto later = kept; later != rects.end(); ++later) {
    if (isNear(*later)) {
      *first = first->united(*later);
    } else {
      *kept++ = *later;
    }
  }
  rects.erase(kept, rects.end());
}

void stage_InvalidateView(StageView& view) {
  stage_AddUpdateRect(view.updates, view.updates.bounds, 0);
  view.redrawAll = true;
}

void stage_SetStageColorOfList(MovieRecord& movie, UpdateList& list, ColorRecord color) {
  list.stageColor = color;
  // Only the main stage's window takes the stage colour, also where the stage does not reach.
  StageView* view = list.owner;
  if (view && view->window && view->owner && shell_IsActivePlayer(view->owner->instance) && movie.stage &&
      stage_IsMainRoot(*movie.stage)) {
    win_SetBackgroundColor(*view->window, color);
    eraseWindowOutside(*view);
  }
  // The colour shows in the image wherever no sprite covers it, so the whole image is due even
  // when the window did not take the colour.
  stage_AddUpdateRect(list, list.bounds, 0);
}

void stage_PresentRect(UpdateList& list, const GfxRect& rect, bool final) {
  const HostCallbacks* host = hostOf(list);
  if (!host || !host->presentRect || !list.port) return;
  // Held here because the callback could replace the list's port, while the scope still has to
  // restore this one.
  const Ref<GfxPort> port = list.port;
  const PortStateScope scope(*port);
  if (gfx_ClipPortToRect(*port, rect)) host->presentRect(*list.owner->owner, *port, rect, final);
}

bool stage_CompositeUpdates(StageContext& stage, UpdateList& list) {
  // A module that runs a script while it draws may ask for another composite.
  if (!list.port || list.compositeDepth > 0) return false;
  const Ref<StageContext> hold(&stage);
  if (const HostCallbacks* host = hostOf(list); host && host->beginUpdate) host->beginUpdate(*list.owner->owner, list);
  // Tested after beginUpdate, which may itself add areas or change the port.
  if (!list.changed || !list.port) return false;
  const Ref<GfxPort> port = list.port;

  ++list.compositeDepth;
  // Walks a copy, since drawing a sprite may add rectangles and so move the list's storage. The
  // second pass takes a new copy, which includes those.
  for (const GfxRect& listed : RectList(list.rects)) {
    const GfxRect area = listed.intersection(list.bounds);
    if (area.empty()) continue;
    composeArea(stage, list, *port, area);
    stage_PresentRect(list, listed, true);
  }
  drawTrails(stage, *port);
  for (const GfxRect& area : RectList(list.rects)) stage_PresentRect(list, area, false);
  --list.compositeDepth;

  list.changed = list.erased = false;
  list.presentPending = true;
  return !list.rects.empty();
}

}  // namespace ruvi
