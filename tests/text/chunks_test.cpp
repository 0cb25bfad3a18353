// Counting and finding the words, items and lines of a text.
#include <gtest/gtest.h>

#include "text/member/chunks.h"

namespace ruvi {
namespace {

// With words set, a run of blanks, tabs and returns separates once; in the two splits below each
// separator counts, so "a,,b" has three items.
constexpr ChunkSplit kWords = {.words = true};
constexpr ChunkSplit kLines = {kLineSeparator, false};
constexpr ChunkSplit kItems = {',', false};

// Blanks before the first word add nothing, but a blank after the last opens an empty word: "  one
// two" has 2 words, "one two " has 3. An empty text still counts as one chunk.
TEST(TextChunks, CountWordsItemsAndLines) {
  struct Case {
    std::string_view text;
    ChunkSplit split;
    int64_t count;
  };
  const Case cases[] = {
      {"", kWords, 1},
      {"one", kWords, 1},
      {"  one two", kWords, 2},
      {"one two ", kWords, 3},
      {"one \t\r two", kWords, 2},
      {"", kLines, 1},
      {"a\rb", kLines, 2},
      {"a\rb\r", kLines, 3},
      {"a,,b", kItems, 3},
      {"\xC3\xA9t\xC3\xA9 x", kWords, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(txt_CountChunks(c.text, c.split), c.count) << c.text;
}

TEST(TextChunks, FindARunOfChunksOrTheEndWhenTooFewAreThere) {
  struct Case {
    std::string_view text;
    ChunkSplit split;
    int64_t first;
    std::optional<int64_t> last;
    FoundChunk found;
  };
  const Case cases[] = {
      {"one two three", kWords, 2, std::nullopt, {4, 7, 2}}, {"one two three", kWords, 1, 2, {0, 7, 2}},
      {"  one  two", kWords, 2, std::nullopt, {7, 10, 2}},   {"one two", kWords, 5, std::nullopt, {7, 7, 2}},
      {"a\rbb\rc", kLines, 2, std::nullopt, {2, 4, 2}},      {"a\rbb\rc", kLines, 2, 3, {2, 6, 3}},
      {"a\rbb\r", kLines, 3, std::nullopt, {5, 5, 3}},       {"a\rb", kLines, 4, std::nullopt, {3, 3, 2}},
      {"x,y,z", kItems, 3, std::nullopt, {4, 5, 3}},         {"", kItems, 1, std::nullopt, {0, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(txt_FindChunk(c.text, c.split, c.first, c.last), c.found) << c.text;
}

}  // namespace
}  // namespace ruvi
