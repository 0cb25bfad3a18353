/*
 * Both functions make one forward pass over the text and treat words apart from items and lines.
 * Blanks part words only as whole runs, while each item or line separator parts two chunks, so
 * those chunks may be empty.
 */
#include "text/member/chunks.h"

#include <algorithm>

namespace ruvi {

int64_t txt_CountChunks(std::string_view text, ChunkSplit split) {
  if (text.empty()) return 1;
  int64_t count = 1;
  if (!split.words) {
    for (size_t i = 0; i < text.size();) {
      const size_t separator = split.separatorAt(text, i);
      count += separator != 0 ? 1 : 0;
      // Steps over the whole separator, so that a longer one is not matched again from its middle.
      i += std::max<size_t>(separator, 1);
    }
    return count;
  }
  // Blanks before the first word add nothing. After it each run adds one as it begins, even at the
  // end of the text: " a b " gives 3.
  size_t i = 0;
  while (i < text.size() && split.separates(text[i])) ++i;
  for (bool inRun = false; i < text.size(); ++i) {
    const bool separator = split.separates(text[i]);
    if (separator && !inRun) ++count;
    inRun = separator;
  }
  return count;
}

FoundChunk txt_FindChunk(std::string_view text, ChunkSplit split, int64_t first, std::optional<int64_t> last) {
  const auto size = static_cast<int64_t>(text.size());
  const int64_t until = last.value_or(first);
  FoundChunk found{size, size, 1};
  bool foundFirst = false;
  if (split.words) {
    int64_t word = 0;
    for (int64_t i = 0; i < size;) {
      while (i < size && split.separates(text[i])) ++i;
      if (i == size) break;
      const int64_t start = i;
      while (i < size && !split.separates(text[i])) ++i;
      ++word;
      found.chunksMet = word;
      if (word == first) {
        found.start = start;
        foundFirst = true;
      }
      if (word == until && foundFirst) {
        found.end = i;
        return found;
      }
    }
    // When `first` was met but `until` was not, the start stays and the range runs to the end of
    // the text.
    if (!foundFirst) found.start = found.end = size;
    return found;
  }
  int64_t chunk = 1;
  int64_t start = 0;
  // The pass includes `size` itself, where the end of the text closes the last chunk: "a," has an
  // empty second item at 2 to 2.
  for (int64_t i = 0; i <= size; ++i) {
    const size_t separator = i < size ? split.separatorAt(text, static_cast<size_t>(i)) : 0;
    if (i < size && separator == 0) continue;
    found.chunksMet = chunk;
    if (chunk == first) {
      found.start = start;
      foundFirst = true;
    }
    if (chunk == until && foundFirst) {
      found.end = i;
      return found;
    }
    if (i == size) break;
    ++chunk;
    // One less than the separator's length, because the loop's own increment adds the last byte.
    i += static_cast<int64_t>(separator) - 1;
    start = i + 1;
  }
  if (!foundFirst) found.start = found.end = size;
  return found;
}

}  // namespace ruvi
