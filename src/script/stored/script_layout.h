// What the reader and the writer of a script chunk agree on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/core/script_block.h"

namespace ruvi {

inline constexpr size_t kScriptHeaderSize = 92;
inline constexpr size_t kScriptRunTimeWordsSize = 12;
inline constexpr size_t kHandlerEntrySize = 46;

// A literal of an odd type has its bytes in the literal data; any other holds an integer itself.
constexpr bool hasLiteralData(LiteralType type) { return static_cast<int32_t>(type) % 2 != 0; }

}  // namespace ruvi
