// What the media of members need of the stage's view.
#include "movie/records/movie_context.h"
#include "movie/upcalls.h"
#include "stage/view/stage_palette.h"

namespace ruvi {

// Takes over the pixel format, colour table and colours of the stage's image, so that both match;
// without one it falls back to kFormatRgb32 and no table. Null when the pixels cannot be had.
Ref<GfxPort> stage_NewImagePort(StageContext& stage, int width, int height) {
  const GfxPort* stagePort = stage.view ? stage.view->updates.port.get() : nullptr;
  const PixelFormat format = stagePort && stagePort->pixmap() ? stagePort->pixmap()->format() : kFormatRgb32;
  const Ref<Pixmap> image = pix_NewPixmap(format, stagePort ? stagePort->colorTable() : nullptr, width, height);
  if (!image) return nullptr;
  const auto port = makeRef<GfxPort>(image);
  if (stagePort) gfx_SetPortColors(*port, *stagePort);
  return port;
}

void stage_PaletteChanged(StageContext& stage, PlayerMemberRef palette) {
  StageView* view = stage.view;
  if (!view || (view->installedPalette != palette && view->shownPalette != palette)) return;
  // Forgets both records first, so that stage_SetPalette does not meet the changed palette as the
  // one already in place.
  view->installedPalette = view->shownPalette = {};
  stage_SetPalette(stage, *view, palette);
}

}  // namespace ruvi
