// The ports and colour tables with which one movie context draws, and the size of its stage's image.
#include "graphics/port/port_drawing.h"
#include "movie/records/player_record.h"
#include "platform/window/window.h"
#include "stage/stage_context.h"
#include "stage/view/compositor.h"
#include "stage/view/placement.h"
#include "stage/view/stage_view.h"

namespace ruvi {
namespace {

Ref<GfxPort> newPortOf(const MovieGraphics& graphics) {
  const Ref<GfxPort> port = gfx_NewPort();
  gfx_SetPortColors(*port, graphics.colorTable);
  return port;
}

}  // namespace

bool stage_NewGraphics(MovieContext& context, Window* window, uint16_t options) {
  MovieGraphics& graphics = *(context.graphics = new MovieGraphics{.options = options, .started = true});
  graphics.colorTable = clr_NewColorTable(kMaxColorCount);
  graphics.inverseTable = clr_BuildInverseTable(nullptr);
  StageView& view = graphics.view;
  for (Ref<GfxPort>* port : {&graphics.mainPort, &graphics.auxPort, &graphics.thirdPort, &view.updates.port}) {
    *port = newPortOf(graphics);
  }
  view.owner = &context;
  view.window = window;
  view.updates.owner = &view;
  view.updates.stageColor = kWhiteColor;
  return stage_ResizeViewPort(view, true);
}

void stage_DisposeGraphics(MovieContext& context) { delete std::exchange(context.graphics, nullptr); }

bool stage_SetViewRect(StageView& view, int width, int height, int x, int y) {
  if (view.width == width && view.height == height && view.origin == GfxPoint{x, y}) return false;
  view.width = width;
  view.height = height;
  view.origin = {x, y};
  return true;
}

bool stage_ResizeViewPort(StageView& view, bool minimal) {
  UpdateList& list = view.updates;
  const GfxRect wanted = minimal || view.bounds().empty() ? GfxRect{0, 0, 1, 1} : view.bounds();
  if (!list.port || list.port->bounds() == wanted) return true;

  const bool fits = wanted.right <= Window::kLargestSide && wanted.bottom <= Window::kLargestSide;
  const Ref<Pixmap> image = fits ? pix_NewPixmap(kFormatRgb32, nullptr, wanted.right, wanted.bottom) : nullptr;
  if (!image) {
    err_SetPlayerError(*view.owner, PlayerError::CannotMakeView);
    return false;
  }
  gfx_SetPortPixmap(*list.port, image);
  pix_FillBlackOrWhite(*image, FillShade::White);
  list.bounds = wanted;
  list.erased = true;
  if (StageContext* stage = view.owner->movie->stage) {
    const GfxRect authored = view.owner->movie->config.stageRect;
    stage_SetScaleRects(*stage, authored, authored);
  }
  stage_InvalidateView(view);
  return true;
}

}  // namespace ruvi
