// Words, items and lines of a text member's UTF-8 text, as chunk expressions count and find them. Offsets are
// bytes from the start of the scanned text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/text.h"

namespace ruvi {

// Words are maximal runs of bytes above this one; items and lines are separated by one character.
inline constexpr uint8_t kLastWordSeparator = 32;
inline constexpr char kLineSeparator = 13;

struct ChunkSplit {
  TextDelimiter separator = kLineSeparator;  // Unused for words.
  bool words = false;

  bool separates(char byte) const { return static_cast<uint8_t>(byte) <= kLastWordSeparator; }
  // The length of the separator that begins at `offset`; 0 when none does.
  size_t separatorAt(std::string_view text, size_t offset) const {
    if (words) return offset < text.size() && separates(text[offset]) ? 1 : 0;
    return separator.at(text, offset) ? separator.size() : 0;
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
