#include "styledtext/records/font_record.h"

#include <algorithm>
#include <cstring>

#include "platform/text/text.h"

namespace ruvi {

namespace {

constexpr size_t kMaxNameLength = 63;
constexpr size_t kMaxNormalizedLength = 62;

// A name still held zero-terminated becomes length-prefixed.
void normalize(SteFontName& name) {
  const auto* end = std::find(name.begin(), name.end(), 0);
  const size_t length = std::min<size_t>(end - name.begin(), kMaxNormalizedLength);
  SteFontName out{};
  out[0] = static_cast<uint8_t>(length);
  std::copy_n(name.begin(), length, out.begin() + 1);
  name = out;
}

}  // namespace

std::string_view ste_FontNameText(const SteFontName& name) {
  const size_t length = std::min<size_t>(name[0], kMaxNameLength);
  return {reinterpret_cast<const char*>(name.data() + 1), length};
}

void ste_SetFontNameText(SteFontName& name, std::string_view text) {
  const std::string_view kept = txt_Truncate(text, kMaxNameLength);
  name.fill(0);
  name[0] = static_cast<uint8_t>(kept.size());
  std::memcpy(name.data() + 1, kept.data(), kept.size());
}

void ste_SetZeroTerminatedName(SteFontName& name, std::string_view text) {
  name.fill(0);
  std::memcpy(name.data(), text.data(), std::min(text.size(), name.size() - 1));
}

void ste_NormalizeFontNames(SteFontRecord& font) {
  if (font.flags & kFontNameUnnormalized) normalize(font.name);
  if (font.flags & kFontAlternateUnnormalized) normalize(font.alternateName);
  font.flags &= ~(kFontNameUnnormalized | kFontAlternateUnnormalized);
}

}  // namespace ruvi
