#include "stage/view/compositor.h"

#include "graphics/port/port_drawing.h"
#include "movie/records/player_record.h"
#include "platform/base/scoped_value.h"
#include "stage/sprites/sprite_drawing.h"
#include "stage/stage_context.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

// The lowest place in the drawing order that can show in the area, when a sprite hides all beneath it.
std::optional<size_t> findCover(const StageContext& stage, const GfxRect& area) {
  for (size_t place = stage.drawOrder.size(); place-- > 0;) {
    const SpriteRecord& sprite = stage.sprites[stage.drawOrder[place].channel];
    if (sprite.inkFlags.opaque && sprite.drawType != SpriteDrawType::None && !sprite.state.invisible &&
        !sprite.inkFlags.filtered && sprite.draw.mediaReady && sprite.rect.contains(area)) {
      return place;
    }
  }
  return std::nullopt;
}

void stage_DrawSpritesInRect(StageContext& stage, size_t firstPlace, GfxPort& port, GfxRect area) {
  if (!stage.clipRect.empty()) area = area.intersection(stage.clipRect);
  const Ref<StageContext> hold(&stage);
  const PortStateScope state(port);
  if (!gfx_ClipPortToRect(port, area)) return;
  for (size_t place = firstPlace; place < stage.drawOrder.size(); ++place) {
    SpriteRecord& sprite = stage.sprites[stage.drawOrder[place].channel];
    if (sprite.drawType == SpriteDrawType::None || sprite.state.invisible) continue;
    if (sprite.hasNestedStage() && sprite.media.nested) {
      stage_DrawSpritesInRect(*sprite.media.nested, 0, port, area);
    } else if (sprite.drawnRect.intersects(area)) {
      spr_Draw(stage, port, sprite);
    }
  }
}

void repaint(StageContext& stage, UpdateList& list, const GfxRect& area) {
  const auto cover = findCover(stage, area);
  if (!cover) gfx_FillRectWithColor(*list.port, area, list.stageColor);
  stage_DrawSpritesInRect(stage, cover.value_or(0), *list.port, area);
}

void drawTrails(StageContext& stage, UpdateList& list) {
  for (size_t place = 0; place < stage.drawOrder.size(); ++place) {
    SpriteRecord& sprite = stage.sprites[stage.drawOrder[place].channel];
    if (!sprite.draw.trails || !sprite.draw.shown || !sprite.draw.prepared) continue;
    spr_Draw(stage, *list.port, sprite);
    stage_AddUpdateRect(list, sprite.drawnRect, 0);
  }
}

}  // namespace

void stage_AddUpdateRect(UpdateList& list, const GfxRect& rect, int slop) {
  const GfxRect added = rect.intersection(list.bounds);
  if (added.empty()) return;
  list.changed = true;
  const GfxRect reach = added.inset(-slop, -slop);
  const auto touches = [&](const GfxRect& entry) { return entry.intersects(reach); };
  const auto first = list.compositeDepth > 0 ? list.rects.end() : std::ranges::find_if(list.rects, touches);
  if (first == list.rects.end()) return list.rects.push_back(added);

  *first = first->united(added);
  const auto mergeIntoFirst = [&](const GfxRect& entry) {
    if (touches(entry)) *first = first->united(entry);
    return touches(entry);
  };
  list.rects.erase(std::remove_if(first + 1, list.rects.end(), mergeIntoFirst), list.rects.end());
}

void stage_InvalidateView(StageView& view) {
  stage_AddUpdateRect(view.updates, view.updates.bounds, 0);
  view.redrawAll = true;
}

void stage_SetStageColorOfList(MovieRecord&, UpdateList& list, ColorRecord color) {
  list.stageColor = color;
  stage_AddUpdateRect(list, list.bounds, 0);
}

bool stage_CompositeUpdates(StageContext& stage, UpdateList& list) {
  if (!list.changed || !list.port) return false;
  const ScopedValue depth(list.compositeDepth, list.compositeDepth + 1);
  // Drawing may add to the list.
  for (const GfxRect& rect : RectList(list.rects)) {
    if (const GfxRect area = rect.intersection(list.bounds); !area.empty()) repaint(stage, list, area);
  }
  drawTrails(stage, list);
  list.changed = list.erased = false;
  list.presentPending = true;
  return !list.rects.empty();
}

}  // namespace ruvi
