// A screenshot or a reference picture as rows of R, G, B bytes, first row first, read from and written to PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruvi {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // As 0xRRGGBB.
  uint32_t pixel(int x, int y) const {
    const uint8_t* p = at(x, y);
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

std::optional<Picture> readPicture(const std::string& path);
bool writePicture(const std::string& path, const Picture& picture);

}  // namespace ruvi
