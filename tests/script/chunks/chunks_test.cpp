#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace ruvi {
namespace {

TEST(Chunks, AreReadAndCounted) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(item 2 of "a,b,c", item 5 of "a,b,c", item 2 to 9 of "a,b,c")", R"("b" "" "b,c")"},
      {R"(word 2 of "  one   two  ", word 1 to 2 of " a  b c")", R"("two" "a  b")"},
      {R"(char 2 to 3 of "añö€", char 3 to 2 of "abc", char 11 of "0123456789é")", R"("ñö" "" "é")"},
      {R"(char 2 of word 2 of item 1 of line 2 of ("x" & RETURN & "ab cd,e"))", R"("d")"},
      {R"(the last item of "a,b,c", the last word in "a b ")", R"("c" "b")"},
      {R"(the number of words in (" a  b" & TAB & "c"), the number of lines in "")", "3 1"},
      {R"("a,b,,c".item.count, "a b,c".item[1].word[2], "a b".word[1].length)", R"(4 "b" 1)"},
      {R"("hello".char[2..4])", R"("ell")"},
      {R"(item 2 of ("a,b" & numToChar(0) & ",c"))", R"("b")"},
      {R"("a".sentence[1])", "error 55"},
  };
  for (const auto& [expression, output] : cases) {
    EXPECT_EQ(printed(expression), output) << expression;
  }
}

TEST(Chunks, AreChangedInVariablesAndNotInTheirCopies) {
  const std::array<const char*, 3> cases[] = {
      {"a,b", R"(put "x" into item 5 of s)", "a,b,,,x"},
      {"one", R"(put "x" into line 3 of s)", "one\n\nx"},
      {"äbc", R"(put "x" into char 6 of s)", "äbc  x"},
      {"a", R"(put "x" into char 2 of item 2 of line 2 of s)", "a\n, x"},
      {"one two", "put 1 after word 1 of s", "one1 two"},
      {"one two", "put #x before word 2 of s", "one xtwo"},
      {"ab", "put s after s\nput s before s", "abababab"},
      {"a,b,c", "delete item 2 of s", "a,c"},
      {"a,b,c", "delete the last item of s", "a,b"},
      {"one  two", "delete word 1 of s", "two"},
      {"abc", "delete char 7 of s", "abc"},
      {"a b,c", R"(put "x" into s.item[1].word[2])", "a x,c"},
      {"abc", "delete s.char[1..2]", "c"},
      {"a;b", "the itemDelimiter = \";\"\nput 7 into item 2 of s", "a;7"},
  };
  for (const auto& [before, statement, after] : cases) {
    EXPECT_EQ(runStatements(fmt::format("s = \"{}\"\nt = s\n{}\nput s, t", before, statement)),
              fmt::format("\"{}\" \"{}\"", after, before))
        << statement;
  }
  EXPECT_EQ(runStatements("s = \"abc\"\ns.char[1] = \"x\""), "error 19");
  EXPECT_EQ(runStatements("s = \"\"\nput 1 into line 2000000000 of s"), "error 2");
}

}  // namespace
}  // namespace ruvi
