/*
 * Reads the fields of a PVR header byte by byte, whatever the host's byte order, and uses its size
 * to choose which stored level to show.
 */
#include "3d/render/textures/pvr_file.h"

#include <cstring>

namespace ruvi {

namespace {
uint32_t word(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}
}  // namespace

std::optional<PVRHeader> ReadPVRHeader(const uint8_t* file, uint32_t length) {
  if (!file || length < kPvrHeaderSize) return std::nullopt;
  PVRHeader header;
  header.height = word(file + 4);
  header.width = word(file + 8);
  header.mipmapCount = word(file + 12);
  header.flags = word(file + 16);
  header.dataLength = word(file + 20);
  header.alphaMask = word(file + 40);
  header.tag = word(file + 44);
  return header;
}

PVRLevel ChoosePVRLevel(const PVRTextureInfo& pvr, uint32_t width, uint32_t height) {
  const std::optional<PVRHeader> header = ReadPVRHeader(pvr.header.data(), static_cast<uint32_t>(pvr.header.size()));
  if (!header) return {0, width, height};
  PVRLevel chosen{0, header->width, header->height};
  // Stops at 1, so a narrow side never reaches 0 while the other still shrinks.
  const auto halved = [](uint32_t size) { return size <= 3 ? 1 : size / 2; };
  // Both sides must fit: for 64 by 64, a 256 by 128 file steps through 128 by 64 to 64 by 32,
  // index 2.
  while (chosen.index + size_t{1} < pvr.levels.size() && (chosen.width > width || chosen.height > height)) {
    chosen = {chosen.index + 1, halved(chosen.width), halved(chosen.height)};
  }
  return chosen;
}

void PVRTextureInfo::resetImageData() {
  levels.clear();
  // Goes with the levels, whose memory these pointers refer to.
  levelList.clear();
  levelCount = 0;
}

void PVRTextureInfo::resetAll() {
  resetImageData();
  header.clear();
  hasAlpha = false;
}

}  // namespace ruvi
