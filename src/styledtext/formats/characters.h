// Characters that the filters must not put into a document as they stand.
#pragma once

#include <algorithm>
#include <string_view>

#include "platform/text/text.h"

namespace ruvi {

// The bytes at the end of `text` that begin a character the text does not finish.
inline size_t ste_UnfinishedTail(std::string_view text) {
  const size_t lookBack = std::min<size_t>(text.size(), 3);
  for (size_t back = 1; back <= lookBack; ++back) {
    const char byte = text[text.size() - back];
    if (txt_IsContinuation(byte)) continue;
    return txt_CharLength(byte) > back ? back : 0;
  }
  return 0;
}

// The noncharacters, which this system's UTF-8 does not hold.
constexpr bool ste_IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

}  // namespace ruvi
