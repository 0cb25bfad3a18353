// Four-character codes, which name chunks, file types and formats. The first character is the highest byte.
#pragma once

#include <cstdint>
#include <string>

namespace ruvi {

using FourCC = uint32_t;

constexpr FourCC fourCC(const char (&text)[5]) {
  FourCC code = 0;
  for (int i = 0; i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

inline std::string fourCCText(FourCC code) {
  return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
          static_cast<char>(code)};
}

}  // namespace ruvi
