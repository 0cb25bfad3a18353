// Chunk expressions on text members through scripts: counting, reading, putting and deleting.
#include <gtest/gtest.h>

#include "support/authored_cases.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

TEST(TextMemberChunks, CountAndReadWordsItemsLinesAndCharacters) {
  expectAuthored({
      {"m = new(#text);m.text = \"a b \";put m.word.count", "3"},
      {"m = new(#text);put [m.word.count, m.char.count, m.text]", "[1, 0, \"\"]"},
      {"m = new(#text);m.text = \"a,b,\";put m.item.count", "3"},
      {"m = new(#text);m.text = \"one two three\";put [m.word[2], m.word[2..3], m.char[5..7]]",
       "[\"two\", \"two three\", \"two\"]"},
      {"m = new(#text);m.text = \"one\" & RETURN & \"two\";put [m.line.count, m.line[2]]", "[2, \"two\"]"},
      {"m = new(#text);m.text = \"h\xC3\xA9llo w\";put [m.char.count, m.char[2], m.word[2]]",
       "[7, \"\xC3\xA9\", \"w\"]"},
      {"m = new(#text);m.text = \"one two\";r = m.word[2].ref;put r.range", "[5, 7]"},
      {"m = new(#text);m.text = \"one two three\";m.selection = [4, 7];r = m.selectedText;put [r.text, r.range]",
       "[\"two\", [5, 7]]"},
  });
}

TEST(TextMemberChunks, PutIntoBeforeAndAfterChunksAndDeleteThem) {
  expectAuthored({
      {"m = new(#text);m.text = \"a,b,c\";m.item[5] = \"x\";put m.text", "\"a,b,c,,x\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].setContentsAfter(\"x\");put m.text", "\"a bx c\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].setContentsBefore(\"x\");put m.text", "\"a xb c\""},
      {"m = new(#text);m.text = \"a b c\";m.word[2].delete();put m.text", "\"a c\""},
      {"m = new(#text);m.text = \"a\" & RETURN & \"b\" & RETURN & \"c\";m.line[2].delete();put m.line.count;put "
       "m.line[2]",
       "2 | \"c\""},
      {"m = new(#text);m.text = \"a\" & RETURN;m.line[2].delete();put m.text", "\"a\""},
      {"m = new(#text);m.text = \"abcde\";m.char[10] = \"x\";put m.text", "\"abcde    x\""},
      {"m = new(#text);m.text = \"one two\";m.word[1] = 42;put m.text", "\"42 two\""},
  });
}

}  // namespace
}  // namespace ruvi
