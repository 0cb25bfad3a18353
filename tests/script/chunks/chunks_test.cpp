/*
 * Checks how chunks of text (chars, words, items and lines) are read, counted, replaced, extended
 * and deleted by scripts. Reading cases compare a printed expression with its expected text.
 * Changing cases go through expectChanged, which also prints a copy made before the change, so a
 * change that leaks into a shared string is caught. The last test repeats reads and changes on a
 * text of 40 lines, where a remembered position could go stale.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/script_cases.h"

namespace ruvi {
namespace {

TEST(Chunks, AreReadAndCounted) {
  // Chunks beyond the end, and ranges that run backwards, read as empty text. A range of words
  // keeps the spaces between them, so words 1 to 2 of " a  b c" are "a  b". Chars are counted as
  // characters and not as UTF-8 bytes, empty items count, empty text has one line, and a zero
  // character does not end the text.
  const std::pair<const char*, const char*> cases[] = {
      {R"(item 2 of "a,b,c", item 5 of "a,b,c", item 2 to 9 of "a,b,c")", R"("b" "" "b,c")"},
      {R"(word 2 of "  one   two  ", word 1 to 2 of " a  b c")", R"("two" "a  b")"},
      {R"(char 2 to 3 of "añö€", char 3 to 2 of "abc", char 11 of "0123456789é")", R"("ñö" "" "é")"},
      {R"(char 2 of word 2 of item 1 of line 2 of ("x" & RETURN & "ab cd,e"))", R"("d")"},
      {R"(the last item of "a,b,c", the last word in "a b ")", R"("c" "b")"},
      {R"(the last word of "  ", the last char of "")", R"("" "")"},
      {R"(the number of words in (" a  b" & TAB & "c"), the number of lines in "")", "3 1"},
      {R"("a,b,,c".item.count, "a b,c".item[1].word[2], "a b".word[1].length)", R"(4 "b" 1)"},
      {R"("hello".char[2..4])", R"("ell")"},
      {R"(item 2 of ("a,b" & numToChar(0) & ",c") = "b" & numToChar(0), item 3 of ("a,b" & numToChar(0) & ",c"))",
       R"(1 "c")"},
      {R"("a".sentence[1])", "error 55"},
  };
  for (const auto& [expression, output] : cases) {
    EXPECT_EQ(printed(expression), output) << expression;
  }
}

// Each statement changes s from its text before to the text after, and leaves t, a copy of s, as it was. `|` stands
// for a return in both texts.
void expectChanged(std::initializer_list<std::array<const char*, 3>> cases) {
  for (const auto& [before, statement, after] : cases) {
    // A string literal cannot run over a line end, so a `|` closes it, joins RETURN and opens it
    // again: a|b becomes "a" & RETURN & "b".
    const std::string text = replacingAll(before, "|", "\" & RETURN & \"");
    EXPECT_EQ(runStatements(fmt::format("s = \"{}\"\nt = s\n{}\nput s, t", text, statement)),
              fmt::format("\"{}\" \"{}\"", replacingAll(after, "|", "\n"), replacingAll(before, "|", "\n")))
        << statement;
  }
}

TEST(Chunks, AreChangedInVariablesAndNotInTheirCopies) {
  // A put beyond the end first pads with the delimiter of that chunk kind: item 5 of "a,b" needs
  // three more commas, and char 6 of "äbc" two spaces. Nested chunks pad from the outside in, so
  // "a" gains a return, a comma and a space before the x. Deleting an item takes one comma with
  // it, the one before it if it is the last.
  expectChanged({
      {"a,b", R"(put "x" into item 5 of s)", "a,b,,,x"},
      {"one", R"(put "x" into line 3 of s)", "one||x"},
      {"äbc", R"(put "x" into char 6 of s)", "äbc  x"},
      {"a", R"(put "x" into char 2 of item 2 of line 2 of s)", "a|, x"},
      {"one two", "put 1 after word 1 of s", "one1 two"},
      {"one two", "put #x before word 2 of s", "one xtwo"},
      {"ab", "put s after s\nput s before s", "abababab"},
      {"a,b,c", "delete item 2 of s", "a,c"},
      {"a,b,c", "delete the last item of s", "a,b"},
      {"a,b c", R"(put "x" into the last word of s)", "a,b x"},
      {"a,b", R"(put "x" after the last item of s)", "a,bx"},
      {"ab", R"(put "x" before the last char of s)", "axb"},
      {"  ", "delete the last word of s", "  "},
      // The last chunk within outer ones, padding them as any chunk beyond the end.
      {"a b,c d", R"(put "x" into the last word of item 1 of s)", "a x,c d"},
      {"a b,c d", "delete the last word of item 2 of s", "a b,c "},
      {"a,b c", R"(put "x" before the last char of word 1 of item 2 of s)", "a,xb c"},
      {"a,b", R"(put "x" into the last word of item 4 of s)", "a,b,,x"},
      {"one  two", "delete word 1 of s", "two"},
      {"abc", "delete char 7 of s", "abc"},
      {"a b,c", R"(put "x" into s.item[1].word[2])", "a x,c"},
      {"abc", "delete s.char[1..2]", "c"},
      {"a;b", "the itemDelimiter = \";\"\nput 7 into item 2 of s", "a;7"},
  });
  EXPECT_EQ(runStatements("s = \"abc\"\ns.char[1] = \"x\""), "error 19");
  // Chunk kinds have to narrow from line to item to word to char, so a word of a word is refused
  // before anything runs.
  EXPECT_EQ(runStatements("s = \"a b\"\ndelete the last word of word 2 of s"), "compile error 35");
  // Padding up to this line would take almost two billion returns, so the put has to end in a
  // script error.
  EXPECT_EQ(runStatements("s = \"\"\nput 1 into line 2000000000 of s"), "error 2");
}

// A statement changes the last chunk of a kind within the last chunk of another, at any depth, as an expression reads
// it; each last chunk is the last within the chunks outside it, which are padded when they lie beyond the end.
TEST(Chunks, LastChunksWithinLastChunksAreChanged) {
  expectChanged({
      {"one two", "delete the last char of the last word of s", "one tw"},
      {"a b|c de|f", R"(put "x" into the last char of the last word of line 2 of s)", "a b|c dx|f"},
      {"a|b c", R"(put "x" after the last word of the last line of s)", "a|b cx"},
      {"a,b|c,d", "delete the last item of the last line of s", "a,b|c"},
      {"a b|c d", "delete the last word of the last line of s", "a b|c "},
      {"ab cd|e", "delete char 1 of the last word of line 1 of s", "ab d|e"},
      {"a b|c d", R"(put "x" into word 1 of the last line of s)", "a b|x d"},
      {"a b,c d e|f", R"(put "x" before the last word of the last item of line 1 of s)", "a b,c d xe|f"},
      {"a b|", R"(put "x" into the last word of the last line of s)", "a b|x"},
      {"a|b", R"(put "x" into the last char of the last word of the last item of line 3 of s)", "a|b|x"},
  });
  expectOutputs(
      {{R"(s = "one two";put the last char of the last word of s, char 2 of the last word of s)", R"("o" "w")"},
       {"s = \"a b\";delete the last line of the last word of s", "compile error 35"},
       {"s = \"a b\";delete char 1 of the last char of s", "compile error 35"}});
}

// A long text remembers where the last chunk read lies; reading on, back, after a change or under another delimiter
// must still find the right chunk.
TEST(Chunks, AreFoundInLongTextsReadInTurnAndChanged) {
  const std::string text =
      "s = \"\"; repeat with i = 1 to 40; put \"l\" & i && \"wörd\" & i & \",it\" & i & \"/x\" & "
      "RETURN after s; end repeat; t = s; ";
  const std::pair<const char*, const char*> cases[] = {
      {"repeat with i = 1 to 40; w = word 1 of line i of s; end repeat; put \"new\" into line 3 of s; "
       "put line 3 of s, line 4 of s, line 3 of t",
       R"("new" "l4 wörd4,it4/x" "l3 wörd3,it3/x")"},
      {"put word 79 of s; put word 80 of s, word 78 of s, word 2 of t",
       R"("l40" | "wörd40,it40/x" "wörd39,it39/x" "wörd1,it1/x")"},
      {"put char 300 of s; put \"é\" into char 11 of s; put char 11 of s, char 300 of s, char 12 of t",
       "\"9\" | \"é\" \"9\" \"1\""},
      {"put item 21 of line 20 of s; put item 2 of line 20 of s; the itemDelimiter = \"/\"; "
       "put item 1 of line 20 of s, item 2 of line 20 of s",
       R"("" | "it20/x" | "l20 wörd20,it20" "x")"},
      {"put line 40 of s; s = s & \"tail\"; put line 41 of s, line 40 of s",
       R"("l40 wörd40,it40/x" | "tail" "l40 wörd40,it40/x")"},
      {"repeat with i = 40 down to 39; put line i of t; end repeat", R"("l40 wörd40,it40/x" | "l39 wörd39,it39/x")"},
      {"put line 30 of s; delete line 1 of s; put line 30 of s, line 1 of s",
       R"("l30 wörd30,it30/x" | "l31 wörd31,it31/x" "l2 wörd2,it2/x")"},
      {"u = s & \"\"; put line 20 of s, line 21 of u, line 22 of s, line 19 of u",
       R"("l20 wörd20,it20/x" "l21 wörd21,it21/x" "l22 wörd22,it22/x" "l19 wörd19,it19/x")"},
  };
  for (const auto& [statements, output] : cases) expectOutputs({{text + statements, output}});
}

}  // namespace
}  // namespace ruvi
