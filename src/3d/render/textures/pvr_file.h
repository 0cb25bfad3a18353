// Textures that arrive already compressed, as PVRTC levels in a PVR file: a 52-byte little-endian header, then
// the levels back to back, largest first. The levels are kept as they arrive and handed to the render layer as
// a list of pointers that ends with null.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ruvi {

inline constexpr uint32_t kPvrHeaderSize = 52;
inline constexpr uint8_t kPvrtc2Bits = 0x18;
inline constexpr uint8_t kPvrtc4Bits = 0x19;
inline constexpr uint32_t kPvrTag = 0x21525650;  // "PVR!"

struct PVRHeader {
  uint32_t height = 0, width = 0, mipmapCount = 0, flags = 0, dataLength = 0, alphaMask = 0, tag = 0;
  uint8_t format() const { return static_cast<uint8_t>(flags & 0xFF); }
  // PVRTC blocks are laid out in an order that only sides of powers of two have, so data of other sides has no
  // picture that a device or a decoder could give.
  bool sidesArePowersOfTwo() const { return std::has_single_bit(width) && std::has_single_bit(height); }
};

// The header of a file image of `length` bytes; none when it is shorter than a header.
std::optional<PVRHeader> ReadPVRHeader(const uint8_t* file, uint32_t length);

struct PVRTextureInfo {
  std::vector<std::unique_ptr<uint8_t[]>> levels;
  std::vector<const void*> levelList;  // the levels and then null, as the render layer takes them
  uint32_t levelCount = 0;             // as the header states
  bool hasAlpha = false;
  std::vector<uint8_t> header;

  void resetImageData();
  void resetAll();
};

// The level that a PVR texture shows at the size it now has, with that level's size: the largest level that fits in
// that size. Halving the size steps down through the file's levels, since compressed levels cannot be resampled; a
// size beyond the largest level shows that level, and one below the smallest keeps showing the smallest.
struct PVRLevel {
  uint32_t index = 0, width = 0, height = 0;
};
PVRLevel ChoosePVRLevel(const PVRTextureInfo& pvr, uint32_t width, uint32_t height);

}  // namespace ruvi
