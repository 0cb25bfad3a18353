// The chunk engine: where the characters, words, items and lines of a text lie.
// It works on plain text; chunk_edit.h applies it to variables and fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace ruvi {

// Innermost first: a character lies in a word, in an item, in a line.
enum class ChunkKind : uint8_t { Char, Word, Item, Line };
inline constexpr size_t kChunkKindCount = 4;

// The first number that stands for "the last chunk" of a kind: in the first character's place for the innermost
// last chunk of any kind, and in its own level's place for a last chunk outside it.
constexpr int64_t lastChunkMarker(ChunkKind kind) { return -30000 - static_cast<int64_t>(kind); }

struct TextChunkLevel {
  int64_t first = 0;    // from 1; the level is not applied unless this is above 0
  int64_t last = 0;     // below 1 stands for `first`
  int64_t reached = 0;  // written by the search: the last chunk up to `first` that exists
};

struct TextChunkSpec {
  std::array<TextChunkLevel, kChunkKindCount> levels{};

  TextChunkLevel& operator[](ChunkKind kind) { return levels[static_cast<size_t>(kind)]; }
  const TextChunkLevel& operator[](ChunkKind kind) const { return levels[static_cast<size_t>(kind)]; }
};

// A chunk of a chunk, as `s.word[2].word[1]`: each set of levels selects within the range that the one before it
// selected. Selections of kinds each inside the last share one set of levels; one of the same or an outer kind begins
// the next.
struct TextChunkPath {
  TextChunkPath() = default;
  TextChunkPath(const TextChunkSpec& only) : spec(only) {}  // NOLINT(google-explicit-constructor)

  void select(ChunkKind kind, TextChunkLevel level);

  std::vector<TextChunkSpec> outer;  // outermost first
  TextChunkSpec spec;
};

// Byte offsets, the end excluded.
struct ChunkRange {
  size_t start = 0;
  size_t end = 0;

  size_t size() const { return end - start; }
};

// Where the last search for a kind of chunk in one text stopped: chunk `number` of the range from `start` to `end`
// begins at byte `position`. A search for that chunk or a later one starts there, so that reading every chunk of a
// text in turn takes time in proportion to the text.
struct TextChunkCursor {
  size_t start = 0;
  size_t end = 0;
  TextDelimiter delimiter;
  int64_t number = 0;  // 0 while the cursor is unset
  size_t position = 0;
};
using TextChunkCursors = std::array<TextChunkCursor, kChunkKindCount>;

// A text to be cut into chunks.
struct ChunkedText {
  std::string_view bytes;
  TextDelimiter itemDelimiter = ',';
  bool singleByte = false;              // known to hold one byte a character, so that none need be counted
  TextChunkCursors* cursors = nullptr;  // kept for these very bytes, which must not change while they are kept
};

int64_t chunk_Count(ChunkKind kind, const ChunkedText& text);

// Narrows `within` to the chunks that one level selects.
ChunkRange chunk_FindLevel(ChunkKind kind, TextChunkLevel& level, ChunkRange within, const ChunkedText& text);

// The range that all levels select. Replaces last-chunk markers by the chunks' numbers and fills in `reached`.
// `enclosing`, when given, becomes the range of the innermost item or line selected, and stays when none is.
ChunkRange chunk_Resolve(TextChunkSpec& spec, const ChunkedText& text, ChunkRange* enclosing = nullptr);

// The range that the innermost set of levels selects, each resolved within the one before it.
ChunkRange chunk_Resolve(TextChunkPath& path, const ChunkedText& text, ChunkRange* enclosing = nullptr);

// The range to remove when the chunk is deleted: the chunk and one of its delimiters.
ChunkRange chunk_ResolveForDelete(TextChunkSpec& spec, const ChunkedText& text);
ChunkRange chunk_ResolveForDelete(TextChunkPath& path, const ChunkedText& text);

// Appends the delimiters that a resolved level lacks to reach its first chunk. False when they are too many to hold.
bool chunk_PadLevel(const TextChunkLevel& level, TextDelimiter delimiter, std::string& padding);

}  // namespace ruvi
