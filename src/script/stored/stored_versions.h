// The product versions at which the stored form of scripts changed.
#pragma once

namespace ruvi {

// Field opcodes with a cast library, 25 events, 32-bit literal types, 64-bit floats and 8-byte variable slots.
inline constexpr int kScriptVersionCastLibs = 0x500;
// Handlers store their stack depth, and code addresses variables by slot.
inline constexpr int kScriptVersionStackDepth = 0x801;
// Names and strings are UTF-8.
inline constexpr int kScriptVersionUtf8 = 0x1100;

}  // namespace ruvi
