// What the amount of a scroll message counts.
#pragma once

#include <cstdint>

namespace ruvi {

// Fields take any other value for lines.
enum class ScrollKind : int32_t { Line = 0, Page = 1, Extreme = 2, ToLine = 3, ToCharacter = 4, Position = 5 };

}  // namespace ruvi
