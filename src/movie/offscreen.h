// The image that a stage is composed in: a port with a pixmap in the format of the screen that shows it.
#pragma once

#include <optional>

#include "graphics/port/port.h"

namespace ruvi {

struct PlayerRecord;

enum class OffscreenResult : int { Done = 0, NotOpen = 1, Failed = 2 };

struct OffscreenInfo {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format;
};

// A buffer is open while it is not null; it covers (0, 0, width, height) of the rectangle, which is where it shows
// on the screens. A buffer that cannot be had is left closed.
OffscreenResult mov_OpenOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect);
// Keeps the pixmap, and its pixels, when the size stays the same.
OffscreenResult mov_ResizeOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect);
OffscreenResult mov_CloseOffscreen(Ref<GfxPort>& buffer);
std::optional<OffscreenInfo> mov_GetOffscreenInfo(const Ref<GfxPort>& buffer);

}  // namespace ruvi
