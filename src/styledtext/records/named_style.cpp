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
  std::copy_n(text.begin(), std::min(text.size(), name.size() - 1), name.begin());
}

}  // namespace ruvi
