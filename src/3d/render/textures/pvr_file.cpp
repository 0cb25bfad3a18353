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
  uint32_t levelWidth = header->width, levelHeight = header->height;
  for (uint32_t index = 0; index < pvr.levels.size(); ++index) {
    if (levelWidth == width && levelHeight == height) return {index, width, height};
    levelWidth = levelWidth <= 3 ? 1 : levelWidth / 2;
    levelHeight = levelHeight <= 3 ? 1 : levelHeight / 2;
  }
  return {0, header->width, header->height};
}

void PVRTextureInfo::resetImageData() {
  levels.clear();
  levelList.clear();
  levelCount = 0;
}

void PVRTextureInfo::resetAll() {
  resetImageData();
  header.clear();
  hasAlpha = false;
}

}  // namespace ruvi
