#include "movie/offscreen.h"

#include "movie/records/player_error.h"

namespace ruvi {
namespace {

// Every screen here is direct colour.
bool attachPixmap(PlayerRecord& player, GfxPort& port, const GfxRect& rect) {
  Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, nullptr, rect.width(), rect.height());
  if (!pixmap) err_SetPlayerError(player, PlayerError::NoScreenFormat);
  return pixmap && gfx_SetPortPixmap(port, std::move(pixmap));
}

}  // namespace

bool mov_OpenOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect) {
  buffer = gfx_NewPort();
  if (!attachPixmap(player, *buffer, rect)) buffer = nullptr;
  return static_cast<bool>(buffer);
}

bool mov_ResizeOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect) {
  if (!buffer) return false;
  return buffer->bounds() == GfxRect{0, 0, rect.width(), rect.height()} || attachPixmap(player, *buffer, rect);
}

void mov_CloseOffscreen(Ref<GfxPort>& buffer) {
  if (buffer) gfx_SetPortPixmap(*buffer, nullptr);
  buffer = nullptr;
}

std::optional<PixmapInfo> mov_GetOffscreenInfo(const Ref<GfxPort>& buffer) {
  return buffer ? std::optional(gfx_GetPortBounds(*buffer)) : std::nullopt;
}

}  // namespace ruvi
