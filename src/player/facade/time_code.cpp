/*
 * Turns a frame count into a time code string and back, with all arithmetic in 64 bits. Formatting
 * first maps the count to drop-frame numbers if asked, then splits it into fields. Parsing strips
 * blanks, sign and mark, reads the fields from the right, adds them up and undoes the dropping
 * last. Text with an unexpected character yields kNotATime.
 */
#include "player/facade/time_code.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <optional>

namespace ruvi {
namespace {

// Drop-frame counting skips two frame numbers at the start of every minute but each tenth.
constexpr int64_t kDroppedPerMinute = 2;
// Nine of every ten minutes drop two numbers.
constexpr int64_t kDroppedPerTenMinutes = 18;
constexpr int64_t kMostHours = 99;
constexpr std::string_view kBlanks = " \t";

// At 30 frames a second, frame 1800 starts minute one: the remainder past the first minute is 0,
// so 2 is added and 1802 shows as 00:01:00.02. That remainder must be taken before `frames` grows.
int64_t withDroppedFrames(int64_t frames, int64_t rate) {
  const int64_t tenMinutes = rate * 600 - kDroppedPerTenMinutes;
  const int64_t afterFirstMinute = frames % tenMinutes - rate * 60;
  frames += kDroppedPerTenMinutes * (frames / tenMinutes);
  if (afterFirstMinute < 0) return frames;
  return frames + kDroppedPerMinute * (afterFirstMinute / (rate * 60 - kDroppedPerMinute) + 1);
}

int64_t withoutDroppedFrames(int64_t frames, int64_t rate) {
  const int64_t minute = rate * 60, tenMinutes = rate * 600;
  // A number that was dropped stands for the next one that exists.
  const int64_t inMinute = frames % minute;
  // At rate 30, 1800 and 1801 both become 1802, which then converts to frame 1800.
  if (frames % tenMinutes / minute != 0 && inMinute >= 0 && inMinute < kDroppedPerMinute) {
    frames += kDroppedPerMinute - inMinute;
  }
  return frames - kDroppedPerTenMinutes * (frames / tenMinutes) - kDroppedPerMinute * (frames % tenMinutes / minute);
}

// Ordered from small to large, so that ++field moves to the next larger unit; the unpacking in
// plr_HmsToFrames relies on the same order.
enum Field { kSubSecond, kSeconds, kMinutes, kHours, kFieldCount };
using Fields = std::array<int64_t, kFieldCount>;

// From the end backwards, at most two digits a field.
std::optional<Fields> readFields(std::string_view text) {
  Fields fields{};
  size_t field = kSeconds;
  int digits = 0;
  for (size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // A third digit in a row opens the next field, so "12345" reads as 1:23:45. Digits beyond
      // the hours are ignored.
      if (digits == 2) ++field, digits = 0;
      if (field < kFieldCount) fields[field] += (c - '0') * (digits == 0 ? 1 : 10);
      ++digits;
    } else if (c == '.') {
      // What was read so far was the part after the dot, not seconds. A single digit counts as
      // tens: ".5" gives 50.
      const int64_t last = field < kFieldCount ? fields[field] : 0;
      fields = {digits == 1 ? last * 10 : last};
      field = kSeconds, digits = 0;
    } else if (c == ':' || kBlanks.find(c) != kBlanks.npos) {
      // Repeated separators count as one, so "1::2" is 62 seconds.
      if (digits > 0) ++field, digits = 0;
    } else {
      return std::nullopt;
    }
  }
  return fields;
}

}  // namespace

std::string plr_FramesToHms(int32_t frames, TimeCodeFormat format) {
  const int64_t rate = std::max<int64_t>(format.tempo, 1);
  const int64_t numbered = format.dropFrame && frames != kNotATime ? withDroppedFrames(frames, rate) : frames;
  const int64_t seconds = std::abs(numbered) / rate, rest = std::abs(numbered) % rate;
  return fmt::format("{}{:02}:{:02}:{:02}.{:02}{}", numbered < 0 ? '-' : ' ', std::min(seconds / 3600, kMostHours),
                     seconds / 60 % 60, seconds % 60, format.fractional ? (rest * 1000 / rate + 5) / 10 : rest,
                     format.dropFrame ? 'd' : ' ');
}

int32_t plr_HmsToFrames(std::string_view text, TimeCodeFormat format) {
  // Blank text ends up empty here, and reads as 0 frames.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
  const bool negative = text.starts_with('-');
  const bool marked = text.ends_with('d') || text.ends_with('D');
  text.remove_prefix(negative);
  text.remove_suffix(marked);
  const auto fields = readFields(text);
  if (!fields) return kNotATime;

  const auto [subSecond, seconds, minutes, hours] = *fields;
  const int64_t rate = std::max<int64_t>(format.tempo, 1);
  int64_t frames = rate * (hours * 3600 + minutes * 60 + seconds);
  // Rounds to the nearest frame: 33 hundredths at rate 30 give 1040 / 100, frame 10.
  frames += format.fractional ? (rate * subSecond + 50) / 100 : subSecond;
  if (negative) frames = -frames;
  return static_cast<int32_t>(format.dropFrame || marked ? withoutDroppedFrames(frames, rate) : frames);
}

}  // namespace ruvi
