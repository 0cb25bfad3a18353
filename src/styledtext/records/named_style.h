// A named style binds a name to a character-style definition and a paragraph-format definition kept in the
// document's own tables. Entries are addressed from 1; index 0 means none.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace ruvi {

inline constexpr size_t kNamedStyleNameSize = 64;  // with the terminating zero

struct SteNamedStyle {
  std::array<char, kNamedStyleNameSize> name{};  // zero-terminated, compared byte for byte
  int16_t styleId = 0;
  int16_t paragraphId = 0;

  std::string_view nameText() const;
  // Cut to 63 bytes.
  void setName(std::string_view text);
  bool operator==(const SteNamedStyle&) const = default;
};

}  // namespace ruvi
