// The result codes of the styled-text engine and its filters: 0 is success; failures deep inside an operation
// reach the caller through the error frames.
#pragma once

#include <cstdint>

namespace ruvi {

inline constexpr int16_t kSteOk = 0;
inline constexpr int16_t kSteFileError = -36;
inline constexpr int16_t kSteEndOfSource = -39;
inline constexpr int16_t kSteOutOfMemory = -108;
inline constexpr int16_t kSteCancelled = -128;
// The text member counts this as success.
inline constexpr int16_t kSteCountsAsSuccess = 84;
// The purge freed memory, but less than was needed.
inline constexpr int16_t kStePurgeShortfall = 257;
// Given to the fatal handler when an error is raised, or a frame popped, with no frame open.
inline constexpr int16_t kSteNoErrorFrame = 522;
inline constexpr int16_t kSteVersionTooOld = 528;
inline constexpr int16_t kSteUnknownKey = 768;
inline constexpr int16_t kSteNotThisFormat = 769;

}  // namespace ruvi
