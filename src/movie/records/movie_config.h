// The configuration of a movie or of an external cast, and the other small parts of a movie's record.
#pragma once

#include <cstdint>
#include <optional>

#include "container/chunk_file.h"
#include "graphics/color/color_record.h"
#include "interfaces/member_refs.h"
#include "platform/base/bytes.h"
#include "platform/base/geometry.h"

namespace ruvi {

// Product version codes (mov_GetProductVersion) at which stored files change.
constexpr int32_t kProductWithLongScriptHeaders = 0x801;
constexpr int32_t kProductWithUtf8 = 0x1100;

// Bits of MovieConfig::disallowed.
enum MovieDisallow : uint8_t {
  kDisallowVolumeControl = 0x01,
  kDisallowTransportControl = 0x02,
  kDisallowCustomCaching = 0x04,
  kDisallowZooming = 0x08,
  kDisallowSaveLocal = 0x10,
  kDisallowGraphicMenu = 0x20,
};

// Bits of MovieConfig::options.
constexpr uint8_t kConfigInkModeLimitations = 0x01;

struct MovieConfig {
  uint16_t fileVersion = kCurrentFileVersion;
  GfxRect stageRect{};
  int16_t firstMember = 1;
  int16_t lastMember = 0;
  uint8_t options = 0;
  uint8_t disallowed = 0;
  ColorRecord stageColor{};
  bool isProtected = false;
  int16_t colorDepth = 0;
  uint8_t imageCompression = 253;
  uint16_t authoringVersion = kCurrentFileVersion;
  int16_t spare = 0;
  int32_t preferredRenderer = 0;
  int32_t windowType = 1;
  int32_t windowBorder = 0;
  uint8_t imageQuality = 80;
  int16_t scoreSetting = 30;  // the tempo a new score starts with
  int16_t platform = 3;       // the path style of stored file names
  // As stored: the member word of a built-in palette is its number plus 1.
  int16_t defaultPaletteCastLib = kBuiltInCastLib;
  int16_t defaultPaletteMember = 0;
  uint8_t playWhileStreaming = 1;
  uint8_t showPlaceholders = 0;
  uint8_t framesBeforePlaying = 1;
  uint32_t windowOptions = 0;
  int32_t windowIcon = 0;
  int32_t windowMask = 0;
  int32_t windowDragRegionMask = 0;
};

// The 100-byte configuration chunk. Fields that a shorter chunk lacks keep their defaults.
std::optional<MovieConfig> readMovieConfig(ByteSpan chunk);
Bytes writeMovieConfig(const MovieConfig& config);

}  // namespace ruvi
