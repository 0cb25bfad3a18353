// What the 3D companion of a text member stores after the member's own properties: the extrusion, lighting and
// camera of the member's 3D display mode. 416 bytes, big-endian; a 32-bit word takes the first half of an 8-byte
// slot.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/bytes.h"

namespace ruvi {

inline constexpr size_t kBuddyRecordSize = 416;

// {red, green, blue, 0}
using BuddyColor = std::array<uint8_t, 4>;
using BuddyVector = std::array<float, 4>;

inline constexpr BuddyColor kBuddyWhite = {255, 255, 255, 0};
inline constexpr int64_t kFixedOne = 0x10000;

struct TextBuddyRecord {
  int64_t displayFace = -1;  // bit 0 front, bit 1 tunnel, bit 2 back
  int64_t tunnelDepth = 50 * kFixedOne;
  int64_t bevelType = 0;  // 0 none, 1 miter, 2 round
  int64_t bevelDepth = kFixedOne;
  int64_t reserved1 = 1;
  int64_t smoothness = 5;
  int64_t reserved2 = 1;
  int64_t displayMode = 0;  // 0 normal, 1 3D
  int64_t directionalPreset = 2;
  int64_t textureType = 0;  // 0 none, 1 default, 2 member
  int64_t reflectivity = 30;
  BuddyColor directionalColor = kBuddyWhite;
  BuddyColor ambientColor = kBuddyWhite;
  BuddyColor specularColor = kBuddyWhite;
  BuddyVector cameraPosition = {0, 0, 0, 1.0f};
  BuddyVector cameraRotation = {0, 0, 0, 1.0f};
  std::string textureMember = "NoTexture";
  int64_t cameraOverrides = 0;

  bool operator==(const TextBuddyRecord&) const = default;
};

Bytes txt_WriteBuddyRecord(const TextBuddyRecord& record);
// A record that is short or lacks its tag changes nothing, and is no error.
bool txt_ReadBuddyRecord(ByteSpan bytes, TextBuddyRecord& record);

}  // namespace ruvi
