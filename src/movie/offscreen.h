// The image that a stage is composed in: a port with a pixmap in the screen's format.
#pragma once

#include <optional>

#include "graphics/port/port.h"

namespace ruvi {

struct PlayerRecord;

// A buffer is open while it is not null. These answer false when the pixmap cannot be had.
bool mov_OpenOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect);
// Keeps the pixels when the size stays the same.
bool mov_ResizeOffscreen(PlayerRecord& player, Ref<GfxPort>& buffer, const GfxRect& rect);
void mov_CloseOffscreen(Ref<GfxPort>& buffer);
// The size and format of an open buffer.
std::optional<PixmapInfo> mov_GetOffscreenInfo(const Ref<GfxPort>& buffer);

}  // namespace ruvi
