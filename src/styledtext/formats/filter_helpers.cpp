/*
 * Decides from the leading bytes whether a source is rich text or hypertext. Both tests read
 * through firstBytes, which asks the source to go back to the given position, so they can run one
 * after the other before a filter reads.
 */
#include "styledtext/formats/filter_helpers.h"

#include <algorithm>
#include <string>

#include "platform/text/encoding.h"

namespace ruvi {
namespace {

constexpr size_t kSniffedBytes = 1024;

std::string firstBytes(int64_t position, SteFileProc& proc, size_t count) {
  std::string bytes(count, '\0');
  int64_t at = position;
  int64_t length = static_cast<int64_t>(count);
  proc(bytes.data(), SteFileVerb::Transfer, at, length);
  proc.setPosition(position);
  // A reader that ran short has lowered the length, so a shorter source gives a shorter string and
  // not trailing zeros.
  bytes.resize(static_cast<size_t>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(count))));
  return bytes;
}

}  // namespace

int16_t ste_IsRtfSource(int64_t position, SteFileProc& proc) {
  return firstBytes(position, proc, 5) == "{\\rtf" ? kSteOk : kSteNotThisFormat;
}

int16_t ste_IsHtmlSource(int64_t position, SteFileProc& proc) {
  std::string bytes = firstBytes(position, proc, kSniffedBytes);
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.erase(0, 3);
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool big = bytes[0] == '\xFE';
    bytes = txt_ToUtf8(std::string_view(bytes).substr(2), big ? kCodePageUtf16Big : kCodePageUtf16Little).value_or("");
  }
  const size_t open = bytes.find('<');
  if (open == std::string::npos) return kSteNotThisFormat;
  if (bytes.compare(open + 1, 3, "!--") == 0) return kSteOk;
  const size_t close = bytes.find('>', open);
  // "<>" closes at 1 and fails, "<p>" closes at 2 and passes.
  return close != std::string::npos && close >= 2 ? kSteOk : kSteNotThisFormat;
}

}  // namespace ruvi
