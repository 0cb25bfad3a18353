// Characters that the filters must not put into a document as they stand.
#pragma once

namespace ruvi {

// The noncharacters, which this system's UTF-8 does not hold.
constexpr bool ste_IsNoncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

}  // namespace ruvi
