// The result codes that only the host's interfaces give.
#pragma once

#include "platform/base/result.h"

namespace ruvi {

// Follows the HRESULT layout: top bit for failure, then facility 4, whose codes each interface
// defines for itself, then a 16-bit code. For example, 0x80040bbb is a failure with code 0xbbb, or
// 3003. kFalse alone lacks the failure bit, so a test of that bit lets it through as a success.
// The errors are in ascending order, which makes a duplicate easy to spot.
inline constexpr ZunResult kFalse = 1;
inline constexpr ZunResult kErrNoTextObject = 0x80040007;
inline constexpr ZunResult kErrBadSurface = 0x800407d4;
inline constexpr ZunResult kErrSaveFailed = 0x800407de;
inline constexpr ZunResult kErrSurfaceFixed = 0x800407eb;
inline constexpr ZunResult kErrVectorExpected = 0x800407f5;
inline constexpr ZunResult kErrTransformExpected = 0x800407f6;
inline constexpr ZunResult kErrBadMediaLabel = 0x80040bbb;
inline constexpr ZunResult kErrBadMediaFormat = 0x80040bbc;
inline constexpr ZunResult kErrBadMediaOptions = 0x80040bbd;
inline constexpr ZunResult kErrNoMediaData = 0x80040bbe;
inline constexpr ZunResult kErrNoScore = 0x80040bbf;
inline constexpr ZunResult kErrNoSuchLabel = 0x80040bc0;
inline constexpr ZunResult kErrNotUpdating = 0x80040bc1;
inline constexpr ZunResult kErrNoScoreOwner = 0x80040bc2;
inline constexpr ZunResult kErrJumpRefused = 0x80040bc7;
inline constexpr ZunResult kErrBadNotificationKind = 0x80040bc8;
inline constexpr ZunResult kErrNoActiveMovie = 0x80040bca;
inline constexpr ZunResult kErrNoHostCallback = 0x80040bd4;
inline constexpr ZunResult kErrBadChunkIndex = 0x80040c1c;

}  // namespace ruvi
