// An image on the clipboard. The desktop's clipboard carries only text for us, so an image lives in this process:
// the last one that the player copied, until it or the desktop's clipboard holds something else.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ruvi {

struct ClipboardImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // opaque 0xRRGGBB, rows from the top
};

std::optional<ClipboardImage> ui_ClipboardGetImage();
// Ignores an image whose pixels do not match its size.
void ui_ClipboardSetImage(ClipboardImage image);

}  // namespace ruvi
