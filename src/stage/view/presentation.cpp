#include "stage/view/presentation.h"

#include <algorithm>
#include <utility>

#include "movie/records/movie_context.h"
#include "platform/base/error_word.h"
#include "stage/channels/channel_walks.h"
#include "stage/cycle/frame_advance.h"
#include "stage/movie_state.h"
#include "stage/view/compositor.h"
#include "stage/view/stage_palette.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

bool showsInWindow(const SpriteRecord& sprite) {
  return sprite.draw.windowDrawn && sprite.draw.shown && !sprite.state.invisible;
}

bool isHiddenByWindowSprites(StageContext& stage, const GfxRect& area) {
  RectList uncovered = {area};
  forEachActiveSprite(stage, [&uncovered](const SpriteRecord& sprite) {
    if (showsInWindow(sprite)) rgn_SubtractFromList(uncovered, sprite.rect);
  });
  return uncovered.empty();
}

// Whether the window differs from the stage's image only where that was composed anew. A change of palette shows in
// every pixel of an indexed image, and a window-drawn sprite leaves pixels that the image never had.
bool differsOnlyWhereDirty(const StageView& view) {
  const Pixmap* image = view.updates.port ? view.updates.port->pixmap() : nullptr;
  return !view.dirty.empty() && !view.showsWindowSprites && image && !image->isIndexed();
}

}  // namespace

bool stage_Update(StageContext& stage, uint32_t flags) {
  if (!stage.isPlayable()) return false;
  const Ref<StageContext> hold(&stage);
  if (flags & kUpdatePalette) stage_ReinstallMoviePalette(stage);
  if (flags & kUpdateEnterFrame) stage_EnterFrame(stage, !(flags & kUpdateWithoutSounds));
  if ((flags & kUpdateRedraw) && stage.isPlayable()) {
    stage_RebuildPaletteAndBackground(stage, *stage.view);
    stage_RedrawAndAfterDraw(stage, !(flags & kUpdateNotFirstDraw));
  }
  return true;
}

void stage_InvalidateAll(StageContext& stage) {
  if (stage.view) stage_InvalidateView(*stage.view);
}

void stage_RebuildPaletteAndBackground(StageContext& stage, StageView& view) {
  stage_InstallPaletteColors(stage, view, plr_GetFramePalette(*stage.movie));
  // The stage's image holds the sprites of the root, whichever of its nested stages asks.
  stage_CompositeUpdates(stage_GetTopContext(stage), view.updates);
  view.dirty.insert(view.dirty.end(), view.updates.rects.begin(), view.updates.rects.end());
  view.updates.rects.clear();
  view.revealed.insert(view.revealed.end(), view.updates.revealed.begin(), view.updates.revealed.end());
  view.updates.revealed.clear();
}

void stage_InvalidateAndRebuild(StageContext& stage) {
  if (!stage.view) return;
  stage_InvalidateView(*stage.view);
  stage_RebuildPaletteAndBackground(stage, *stage.view);
}

void stage_Redraw(StageContext& stage, StageView& view) {
  const bool composed = std::exchange(view.updates.presentPending, false);
  view.redrawAll = !composed;
  if (!composed && view.windowSprites.empty()) {
    view.dirty.clear();
    return;
  }

  for (const GfxRect& area : differsOnlyWhereDirty(view) ? view.dirty : RectList{view.bounds()}) {
    stage_PresentArea(stage, view, area);
  }
  if (view.window) {
    for (const GfxRect& area : view.revealed) win_CopyPortToWindow(view, area);
  }
  view.revealed.clear();
  err_Take();
  // The copy wipes out every window-drawn sprite, whether it changed or not.
  view.showsWindowSprites = false;
  forEachActiveSprite(stage, [&view](SpriteRecord& sprite) {
    if (showsInWindow(sprite)) stage_AddWindowSprite(view, sprite);
  });
  stage_DrawChangedWindowSprites(view);
  view.dirty.clear();
  presentWindow(view);
}

void stage_RedrawAndAfterDraw(StageContext& stage, bool firstDraw) {
  if (!stage.view) return;
  stage_Redraw(stage, *stage.view);
  stage_AfterDraw(stage, firstDraw);
}

bool stage_Refresh(StageContext& stage) {
  if (!stage.isPlayable() && runModeOf(stage) != RunMode::Author) return false;
  if (!stage.view) return true;
  if (stage.isPlayable() && !stage_IsMovieReady(stage)) stage_RebuildPaletteAndBackground(stage, *stage.view);
  stage_RefreshWindow(stage, *stage.view);
  return true;
}

void stage_RefreshWindow(StageContext& stage, StageView& view) {
  if (!view.window) return;
  if (!view.updates.erased) {
    stage_PresentArea(stage, view, view.bounds());
    stage_DrawWindowSprites(stage, view, nullptr);
  }
  presentWindow(view);
  err_Take();
}

void stage_PresentArea(StageContext& stage, StageView& view, const GfxRect& area) {
  if (view.window && !isHiddenByWindowSprites(stage, area)) win_CopyPortToWindow(view, area);
}

void stage_DrawWindowSprites(StageContext& stage, StageView& view, const GfxRect* area) {
  forEachActiveSprite(stage, [&](SpriteRecord& sprite) {
    if (showsInWindow(sprite) && (!area || area->intersects(sprite.rect))) {
      stage_DrawWindowSprite(stage, view, sprite, true);
    }
  });
}

void stage_DrawChangedWindowSprites(StageView& view) {
  // Drawing a sprite may run scripts that change the list, so it is emptied from the front.
  std::ranges::stable_sort(view.windowSprites, {}, &SpriteRecord::locZ);
  for (size_t left = view.windowSprites.size(); left > 0 && !view.windowSprites.empty(); --left) {
    SpriteRecord& sprite = *view.windowSprites.front();
    view.windowSprites.erase(view.windowSprites.begin());
    // A sprite listed as it was brought up to date may have stopped drawing into the window before the redraw, as
    // a 3D sprite that a script takes off the stage as the frame is prepared: it draws among the others now.
    if (!showsInWindow(sprite)) continue;
    const Ref<StageContext> owner(sprite.stage);
    const bool full =
        std::ranges::any_of(view.dirty, [&sprite](const GfxRect& area) { return area.intersects(sprite.rect); });
    stage_DrawWindowSprite(*owner, view, sprite, full);
  }
}

void stage_DrawWindowSprite(StageContext& stage, StageView& view, SpriteRecord& sprite, bool full) {
  const Ref<GfxPort> port = win_GetDrawPort(view);
  if (!port) return;
  view.showsWindowSprites = true;
  if (sprite.drawType == SpriteDrawType::Plix && !sprite.state.invisible)
    stage_DrawActorSprite(stage, *port, sprite, full);
  if (sprite.drawType == SpriteDrawType::DigitalVideo) spr_DrawVideo(stage, *port, sprite);
  win_ReleaseDrawPort(view, sprite.rect);
}

void stage_AddWindowSprite(StageView& view, SpriteRecord& sprite) {
  // Drawing works on copies of sprites; the list must name the one that stays.
  SpriteRecord* lasting = &sprite.stage->sprites[sprite.channelIndex];
  if (std::ranges::count(view.windowSprites, lasting) == 0) view.windowSprites.push_back(lasting);
}

void stage_RevealArea(StageView& view, const GfxRect& area) {
  const GfxRect clipped = area.intersection(view.updates.bounds);
  if (clipped.empty()) return;
  stage_AddUpdateRect(view.updates, clipped, 0);
  view.updates.revealed.push_back(clipped);
}

void stage_AddDirtyRect(StageView& view, const GfxRect& rect) {
  const GfxRect clipped = rect.intersection(view.bounds());
  if (clipped.empty()) return;
  view.dirtyMarked = true;
  const GfxRect reach = clipped.inset(-1, -1);
  const auto near = std::ranges::find_if(view.dirty, [&](const GfxRect& dirty) { return dirty.intersects(reach); });
  if (near == view.dirty.end()) {
    view.dirty.push_back(clipped);
  } else {
    *near = near->united(clipped);
  }
}

GfxRect stage_GetDirtyBounds(const StageView& view) {
  GfxRect bounds{};
  for (const GfxRect& rect : view.dirty) bounds = bounds.united(rect);
  return bounds.empty() ? view.bounds() : bounds;
}

void stage_SetStageColor(MovieRecord& movie, StageView& view, ColorRecord color) {
  stage_SetStageColorOfList(movie, view.updates, color);
  mov_NotifyMovieChange(movie.stage, MovieChange::StageColor);
}

}  // namespace ruvi
