#include "styledtext/records/named_style.h"

#include <algorithm>

namespace ruvi {

std::string_view SteNamedStyle::nameText() const {
  const auto* end = std::find(name.begin(), name.end(), '\0');
  return {name.data(), static_cast<size_t>(end - name.begin())};
}

void SteNamedStyle::setName(std::string_view text) {
  name.fill('\0');
  const auto zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  // A name too long is cut before the character that does not fit, never inside it.
  size_t length = std::min(text.size(), name.size() - 1);
  if (length < text.size()) {
    while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::copy_n(text.begin(), length, name.begin());
}

}  // namespace ruvi
