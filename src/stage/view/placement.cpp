/*
 * Places the stage on the screen and maps shapes between nested stages. The view keeps its
 * rectangle in pixels, while windows, screens and the host's callback work in points, so the
 * placing functions convert at that border. A change of place goes through setViewRect, and
 * stage_SetRect follows it with a new image size, the actors' event and, if asked, the window. The
 * mapping functions follow the parent links and skip stages that are not scaled.
 */
#include "stage/view/placement.h"

#include <algorithm>

#include "graphics/geometry/rect_mapping.h"
#include "movie/records/player_record.h"
#include "platform/engine/engine_record.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "stage/channels/channel_walks.h"
#include "stage/view/compositor.h"

namespace ruvi {
namespace {

GfxRect rectInPixels(const StageView& view) { return view.bounds().offset(view.origin); }

GfxRect rectInPoints(const StageView& view) {
  const auto points = [scale = ui_GetScreenScale()](int32_t pixels) { return static_cast<int32_t>(pixels / scale); };
  const GfxRect rect = rectInPixels(view);
  return {points(rect.left), points(rect.top), points(rect.right), points(rect.bottom)};
}

bool setViewRect(StageView& view, const GfxRect& rect) {
  return stage_SetViewRect(view, rect.width(), rect.height(), rect.left, rect.top);
}

GfxRect movedTo(const GfxRect& rect, int32_t left, int32_t top) {
  return rect.offset(GfxPoint{left, top} - rect.topLeft());
}

// The bounding box of the screens, so with screens of unequal height it also takes in space that
// none of them shows.
GfxRect allScreens() {
  GfxRect all{};
  for (int index = 0; const auto screen = ui_GetScreenInfo(index); ++index) all = all.united(screen->rect);
  return all;
}

// Applies the stage's own scale first and then its parents', going outward. With a child and a
// parent that both double from the origin, x = 10 becomes 20 and then 40.
template <typename Shape, typename Map>
Shape mapOut(const StageContext* stage, Shape shape, Map map) {
  for (; stage; stage = stage->parent) {
    if (stage->isScaled) map(shape, stage->scaleSource, stage->scaleDestination);
  }
  return shape;
}

// Undoes mapOut, so it must go the other way round: the recursion maps through the outermost stage
// first and through this one last, taking 40 to 20 to 10.
template <typename Shape, typename Map>
Shape mapIn(const StageContext& stage, Shape shape, Map map) {
  if (stage.parent) shape = mapIn(*stage.parent, shape, map);
  if (stage.isScaled) map(shape, stage.scaleDestination, stage.scaleSource);
  return shape;
}

// Uses just the sizes, since a distance has no place to shift. From a width of 200 to one of 300,
// 30 becomes 45. The product is 64 bits wide so that it cannot overflow, and an empty source
// counts as 1 wide or high.
void scaleDistance(GfxPoint& distance, const GfxRect& from, const GfxRect& to) {
  distance.x = static_cast<int32_t>(int64_t{distance.x} * to.width() / std::max(from.width(), 1));
  distance.y = static_cast<int32_t>(int64_t{distance.y} * to.height() / std::max(from.height(), 1));
}

}  // namespace

std::optional<GfxRect> stage_GetRect(const StageContext& stage) {
  if (!stage.isPlayable()) return std::nullopt;
  return rectInPixels(*stage.view);
}

std::optional<GfxRect> stage_GetMovieStageRect(const StageContext& stage) {
  if (!stage.isPlayable()) return std::nullopt;
  return stage.movie->config.stageRect;
}

// The rectangle is in points. An unchanged one answers true without telling the actors; false
// means that the stage is not playable or its image could not be resized.
bool stage_SetRect(StageContext& stage, const GfxRect& rect, bool moveWindow) {
  if (!stage.isPlayable()) return false;
  if (!setViewRect(*stage.view, rect)) return true;
  const Ref<StageContext> hold(&stage);
  if (!stage_WindowRectChanged(stage, false)) return false;
  // The actors have just heard of the change and may have stopped the stage, so it is asked again
  // before its view is used.
  if (moveWindow && stage.isPlayable() && !(stage.player->engineData->flags & kStartKeepWindowPlace)) {
    stage_MoveWindow(*stage.view);
  }
  return true;
}

bool stage_WindowRectChanged(StageContext& stage, bool minimal) {
  if (!stage.view) return false;
  const bool resized = stage_ResizeViewPort(*stage.view, minimal);
  // Sent even when the resize failed or the size stayed the same, since the place alone may have
  // changed.
  stage_BroadcastActorEvent(stage, ActorEvent::StageRectChanged, 0);
  return resized;
}

void stage_WindowMoved(StageContext& stage, GfxPoint topLeft) {
  // The window is already there, so it is not moved again; the same holds in stage_WindowResized.
  if (stage.view) stage_SetRect(stage, movedTo(rectInPoints(*stage.view), topLeft.x, topLeft.y), false);
}

void stage_WindowResized(StageContext& stage, GfxPoint size) {
  if (!stage.view) return;
  const GfxPoint place = rectInPoints(*stage.view).topLeft();
  stage_SetRect(stage, {place.x, place.y, place.x + size.x, place.y + size.y}, false);
}

void stage_MoveWindow(StageView& view) {
  if (!view.window) return;
  const GfxRect frame = rectInPoints(view);
  const auto& place = hostCallbacksOf(*view.owner->player).placeWindow;
  // The host goes first; the window's own frame is set when there is no callback or it answers
  // false.
  if (!place || !place(view.owner->instance, frame)) view.window->setFrame(frame);
}

bool stage_PlaceOnScreen(StageContext& stage, bool moveWindow) {
  const auto screen = ui_GetScreenInfo(0);
  if (!stage.isPlayable() || !screen) return false;
  const PlayerSettings& settings = stage.movie->settings;

  GfxRect rect = rectInPoints(*stage.view);
  if (!settings.fixStageSize || rect.empty()) rect = stage.movie->config.stageRect;
  if (settings.centerStage || !allScreens().contains(rect)) {
    // A 640 by 480 stage on a 1920 by 1080 screen goes to 640, 300. This also rescues a stage that
    // does not lie wholly within the screens.
    rect = movedTo(rect, (screen->rect.width() - rect.width()) / 2, (screen->rect.height() - rect.height()) / 2);
  }
  // Comes last, so it wins over centring.
  if (settings.stageAtOrigin) rect = movedTo(rect, 0, 0);

  // Changes the view's rectangle alone; fitting the image and telling the actors is left to
  // stage_WindowRectChanged.
  setViewRect(*stage.view, rect);
  if (moveWindow) stage_MoveWindow(*stage.view);
  return true;
}

bool stage_SetScaleRects(StageContext& stage, const GfxRect& source, const GfxRect& destination) {
  if (source == stage.scaleSource && destination == stage.scaleDestination) return false;
  stage.scaleSource = source;
  stage.scaleDestination = destination;
  // Equal rectangles on an unscaled stage are stored but move no sprite.
  if (source == destination && !stage.isScaled) return false;

  stage.isScaled = source != destination;
  forEachActiveSprite(stage, [&stage](SpriteRecord& sprite) {
    if (!sprite.draw.shown) return;
    // Marked before and after the sprite is prepared with the new scale, so that both its old
    // place and its new one are drawn again.
    spr_InvalidateIfShown(sprite);
    spr_Prepare(stage, sprite, kSpriteScaling);
    spr_Invalidate(sprite, 0);
  });
  return true;
}

std::optional<ScaleRects> stage_GetScaleRects(const StageContext& stage) {
  if (!stage.isScaled) return std::nullopt;
  return ScaleRects{stage.scaleSource, stage.scaleDestination};
}

GfxPoint stage_GetExtent(const StageContext& stage) {
  // The right and bottom edges, not the width and height: the extent is measured from the image's
  // corner and includes any margin before the destination.
  if (stage.isScaled) return {stage.scaleDestination.right, stage.scaleDestination.bottom};
  return stage.view ? GfxPoint{stage.view->width, stage.view->height} : GfxPoint{};
}

float stage_GetVerticalScale(const StageContext& stage) {
  const auto source = static_cast<float>(stage.scaleSource.height());
  // A source without height, as before any scale is set, counts as unscaled instead of dividing by
  // 0.
  return source != 0 ? static_cast<float>(stage.scaleDestination.height()) / source : 1.0f;
}

GfxRect stage_MapRectOut(const StageContext& stage, GfxRect rect) { return mapOut(&stage, rect, geo_MapRect); }

GfxRect stage_MapRectIn(const StageContext& stage, GfxRect rect) { return mapIn(stage, rect, geo_MapRect); }

GfxQuad stage_MapQuadOut(const StageContext& stage, GfxQuad quad) { return mapOut(&stage, quad, geo_MapQuad); }

GfxQuad stage_MapQuadIn(const StageContext& stage, GfxQuad quad) { return mapIn(stage, quad, geo_MapQuad); }

GfxPoint stage_MapPointOut(const StageContext& stage, GfxPoint point) { return mapOut(&stage, point, geo_MapPoint); }

GfxPoint stage_MapPointIn(const StageContext& stage, GfxPoint point) { return mapIn(stage, point, geo_MapPoint); }

GfxPoint stage_ScaleDistances(const StageContext& stage, GfxPoint distance) {
  return mapOut(&stage, distance, scaleDistance);
}

}  // namespace ruvi
