// Words, items and lines of a text member's UTF-8 text, as chunk expressions count and find them. Offsets are
// bytes from the start of the scanned text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ruvi {

// Words are maximal runs of bytes above this one; items and lines are separated by one byte.
inline constexpr uint8_t kLastWordSeparator = 32;
inline constexpr char kLineSeparator = 13;

struct ChunkSplit {
  char separator = kLineSeparator;  // Unused for words.
  bool words = false;

  bool separates(char byte) const {
    return words ? static_cast<uint8_t>(byte) <= kLastWordSeparator : byte == separator;
  }
};

struct FoundChunk {
  int64_t start = 0;
  int64_t end = 0;
  int64_t chunksMet = 1;  // At least 1.

  bool operator==(const FoundChunk&) const = default;
};

// An empty text holds one chunk.
int64_t txt_CountChunks(std::string_view text, ChunkSplit split);
// Chunks `first` to `last` (1-based, last defaulting to first). When the text holds fewer than `first`, both ends
// are the end of the text.
FoundChunk txt_FindChunk(std::string_view text, ChunkSplit split, int64_t first, std::optional<int64_t> last);

}  // namespace ruvi
