// The rows of a 3D member's properties, in the order of its property stream, and the names that the member's
// settings and its world share: the lights its colours make and the kinds of texture it gives the first shader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "3d/script/properties/property_set.h"

namespace ruvi {

namespace member_row {
enum Row : size_t {
  kImageEnabled,
  kPausedAtStart,
  kLoop,
  kAnimationEnabled,
  kStartAnimation,
  kRootLockOld,
  kRefLock,
  kBroadcastProps,
  kEventsEnabled,
  kClickMode,
  kDirectToStage,
  kRegPoint,
  kDefaultRect,
  kPreload,
  kBufferSize,
  kStreamMode,
  kActiveModel,
  kModelScale,
  kModelPosition,
  kModelRotation,
  kDiffuseColor,
  kBgColor,
  kAmbientColor,
  kSpecularColor,
  kReflectivity,
  kDirectionalColor,
  kDirectionalPreset,
  kTextureMember,
  kDefaultCamera,
  kCameraPosition,
  kCameraRotation,
  kNoop,
  kTextureType,
  kStereoscopyValue,
  kUserData,
  kDuration,
  kCurrentAnimations,
  kPercentStreamed,
  kBytesStreamed,
  kStreamSize,
  kState,
  kPathName,
  kLinked,
  kModelList,
  kCameraList,
  kFileSaveMode,
  kPrimitiveOrientation,
  kDebugFlags,
  kRootLock,
  kImage,
  kFirstPaletteRow,
  kLastPaletteRow = kFirstPaletteRow + 7,
};
}  // namespace member_row

std::span<const PropertyRow> MemberPropertyRows();

// The texture types, and the texture that #Default names.
inline constexpr int64_t kTextureTypeNone = 0;
inline constexpr int64_t kTextureTypeDefault = 1;
inline constexpr int64_t kTextureTypeMember = 2;
inline constexpr std::string_view kDefaultTextureName = "DefaultTexture";

// The lights that the member's colours make.
inline constexpr std::string_view kAmbientLightName = "UIAmbient";
inline constexpr std::string_view kDirectionalLightName = "UIDirectional";

}  // namespace ruvi
