// Frame counts as time codes, " 01:02:03.04d": sign, hours, minutes, seconds, frames or hundredths, drop-frame mark.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace ruvi {

struct TimeCodeFormat {
  int16_t tempo = 1;
  bool dropFrame = false;
  bool fractional = false;  // hundredths of a second in place of frames
};

inline constexpr int32_t kNotATime = std::numeric_limits<int32_t>::min();

std::string plr_FramesToHms(int32_t frames, TimeCodeFormat format);
int32_t plr_HmsToFrames(std::string_view text, TimeCodeFormat format);

}  // namespace ruvi
