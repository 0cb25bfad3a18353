/*
 * Makes, resizes and disposes of the graphics of a movie context, chiefly the stage's offscreen
 * image. Setting the view's rectangle and resizing the image are separate steps: stage_SetViewRect
 * records the place and size in pixels, and stage_ResizeViewPort then fits the image to them. A
 * first image and a resized one both pass through startNewImage, which makes the update list match
 * the port.
 */
#include "stage/view/movie_graphics.h"

#include "graphics/port/port_drawing.h"
#include "movie/offscreen.h"
#include "movie/records/movie_context.h"
#include "movie/records/player_error.h"
#include "platform/window/display.h"
#include "stage/view/compositor.h"
#include "stage/view/placement.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

constexpr GfxRect kSinglePixel{0, 0, 1, 1};

// Cuts off fractions: 101 points at a scale of 1.5 are 151 pixels.
int32_t inPixels(int32_t points) { return static_cast<int32_t>(points * ui_GetScreenScale()); }

void shareColors(const MovieGraphics& graphics, GfxPort& port) {
  gfx_SetPortColorTable(port, graphics.colorTable);
  gfx_SetPortInverseTable(port, graphics.inverseTable);
}

void stage_EraseBounds(UpdateList& list, bool erased) {
  gfx_FillRectWithColor(*list.port, list.bounds, kWhiteColor);
  list.erased = erased;
}

// The bounds must be taken from the new port before stage_InvalidateView, which clips to them. The
// old rectangles go because they were measured on the old image.
void startNewImage(const MovieGraphics& graphics, StageView& view, bool erased) {
  UpdateList& list = view.updates;
  shareColors(graphics, *list.port);
  list.bounds = list.port->bounds();
  list.rects.clear();
  stage_EraseBounds(list, erased);
  stage_InvalidateView(view);
}

// Needs context.graphics to be set already, as the new image takes its colour tables from there.
bool stage_InitView(MovieContext& context, StageView& view, Window* window) {
  view.owner = &context;
  view.window = window;
  view.updates.owner = &view;
  view.updates.stageColor = context.movie->config.stageColor;
  if (mov_OpenOffscreen(*context.player, view.updates.port, kSinglePixel.offset(view.origin)) != OffscreenResult::Done)
    return false;
  startNewImage(*context.graphics, view, true);
  return true;
}

}  // namespace

// Replaces graphics that the context already has. On failure the new ones stay in the context
// until stage_DisposeGraphics.
bool stage_NewGraphics(MovieContext& context, Window* window, uint16_t options) {
  stage_DisposeGraphics(context);
  MovieGraphics& graphics = *(context.graphics = new MovieGraphics);
  graphics.options = options;
  graphics.started = true;
  graphics.colorTable = clr_NewColorTable(kMaxColorCount);
  graphics.inverseTable = clr_BuildInverseTable(nullptr);
  for (Ref<GfxPort>* port : {&graphics.mainPort, &graphics.auxPort, &graphics.thirdPort}) {
    *port = gfx_NewPort();
    shareColors(graphics, **port);
  }
  return stage_InitView(context, graphics.view, window);
}

void stage_DisposeGraphics(MovieContext& context) {
  // The context lets go of the graphics before they are torn down, so it does not point at them
  // meanwhile, and a second call does nothing.
  MovieGraphics* graphics = std::exchange(context.graphics, nullptr);
  if (!graphics) return;
  mov_CloseOffscreen(graphics->view.updates.port);
  delete graphics;
}

bool stage_SetViewRect(StageView& view, int width, int height, int x, int y) {
  const GfxPoint origin{inPixels(x), inPixels(y)};
  const GfxRect bounds{0, 0, inPixels(width), inPixels(height)};
  // Compared in pixels, so a change in points that rounds to the same pixels counts as none.
  if (origin == view.origin && bounds == view.bounds()) return false;
  view.origin = origin;
  view.width = bounds.right;
  view.height = bounds.bottom;
  eraseWindowOutside(view);
  return true;
}

bool stage_ResizeViewPort(StageView& view, bool minimal) {
  // An image cannot be empty, so an empty view gets a single pixel as well.
  const GfxRect wanted = minimal || view.bounds().empty() ? kSinglePixel : view.bounds();
  const std::optional<OffscreenInfo> image = mov_GetOffscreenInfo(view.updates.port);
  if (!image) return false;
  if (image->width == wanted.width() && image->height == wanted.height()) return true;

  MovieContext& context = *view.owner;
  if (StageContext* stage = context.movie->stage) {
    const GfxRect rect = context.movie->config.stageRect;
    // Maps the movie's own rectangle, in points, to the same one in pixels. At a screen scale of 1
    // the two are equal and the stage is unscaled; at 2, a 640 by 480 stage is drawn at 1280 by
    // 960.
    stage_SetScaleRects(*stage, rect,
                        {inPixels(rect.left), inPixels(rect.top), inPixels(rect.right), inPixels(rect.bottom)});
  }
  if (mov_ResizeOffscreen(*context.player, view.updates.port, wanted.offset(view.origin)) != OffscreenResult::Done) {
    err_SetPlayerError(context, PlayerError::CannotMakeView);
    return false;
  }
  startNewImage(*context.graphics, view, false);
  return true;
}

}  // namespace ruvi
