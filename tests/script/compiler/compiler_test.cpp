/*
 * Checks the compiler from source text to byte code, error numbers, line tables and event tables,
 * and the lexer below it. Most cases go through codeOf, which wraps statements in a handler and
 * returns its code as hex, or the error text if compiling failed, so tables of code and of errors
 * can use the same helper. Where only the effect matters, the script is run and its output
 * compared. The lexer tests either scan words directly or run a script whose result depends on how
 * it was split.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "script/compiler/compile.h"
#include "support/headless_player.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

// Formats each byte as two capital digits, parted by spaces, so the bytes 3, 81 and 0 give "03 51
// 00".
std::string hexOf(const std::vector<uint8_t>& bytes) { return fmt::format("{:02X}", fmt::join(bytes, " ")); }

// The code of a handler with the arguments a, b and c, without its closing `ret`. Name 0 is the handler's.
std::string codeOf(std::string_view statements) {
  ScriptRunner runner;
  const Ref<ScriptBlock> script = runner.compile(fmt::format("on h a, b, c\n{}\nend", statements));
  // No script comes back when compiling fails; the runner's output then holds the "compile error"
  // text that other tests compare.
  if (!script) return runner.takeOutput();
  std::vector<uint8_t> code = script->handlers[0].code;
  // The closing `ret` is a single byte and the same for every case, so it is cut off to keep the
  // tables short.
  code.pop_back();
  return hexOf(code);
}

TEST(Compiler, EmitsTheStoredByteCode) {
  // The bytes are compared exactly, so a change in operand order, jump distance or the numbering
  // of names and literals fails here even if scripts would still run the same. The arguments a, b
  // and c are known to the handler, while a name such as x in the sixth row is not and is stored
  // by another instruction.
  const std::pair<const char*, const char*> cases[] = {
      {"a = 0", "03 51 00"},
      {"a = 200", "AE 00 C8 51 00"},
      {"a = 100000", "EF 00 01 86 A0 51 00"},
      {"a = 2147483648", "F1 4F 00 00 00 51 00"},
      {"a = 0.1 & \"0.1\" & 0.1", "44 00 44 01 0A 44 00 0A 51 00"},
      {"x = a - b - c", "4B 00 4B 01 06 4B 02 06 52 00"},
      {"a = a - b * c", "4B 00 4B 01 4B 02 04 06 51 00"},
      {"a = not a = b", "4B 00 14 4B 01 0F 51 00"},
      {"a = [#k: 1, 5]", "45 01 41 01 41 02 41 05 43 04 1F 51 00"},
      {"a = b.y.z", "4B 01 70 01 61 02 51 00"},
      {"a = b.y.count", "4B 01 45 01 43 02 67 02 51 00"},
      {"a.y[1..2] = 0", "4B 00 45 01 41 01 41 02 03 42 05 67 02"},
      {"a = word 2 to 3 of line 5 of b", "03 03 41 02 41 03 03 03 41 05 03 4B 01 17 51 00"},
      {"h(1, 2)", "41 01 41 02 42 02 56 00"},
      {"put a after b", "4B 00 41 01 59 24"},
      {"put a into field 1", "4B 00 41 01 03 59 16"},
      {"delete the last item of a", "AE 8A CE 03 03 03 03 03 03 03 03 5B 04"},
      {"delete the last word of line 2 of a", "AE 8A CF 03 03 03 03 03 41 02 03 03 5B 04"},
      // A last chunk outside the innermost one is marked in its own level.
      {"delete the last char of the last word of a", "AE 8A D0 03 AE 8A CF 03 03 03 03 03 03 5B 04"},
      {"put a into char 1 of the last line of b", "4B 00 41 01 03 03 03 03 03 AE 8A CD 03 41 01 5A 14"},
      {"delete field 1", "03 03 03 03 03 03 03 AE 7F FF 41 01 03 5B 06"},
      {"repeat with a = 1 to b\nend repeat", "41 01 51 00 4B 00 4B 01 0D 95 00 0C 41 01 4B 00 05 51 00 54 0F"},
      {"case a of\n1, 2: exit\nend case", "4B 00 64 00 41 01 0E 95 00 0B 64 00 41 02 0F 95 00 04 01 65 01"},
      {"tell a to f", "4B 00 1C 42 00 63 01 1D"},
      {"when mouseUp then beep", "44 00 41 02 5D 00"},
      {"a = sprite 1 within 2", "41 01 41 02 1A 51 00"},
      {"a = new script(1)", "41 01 43 01 73 01 51 00"},
      {"_movie.go(1)", "72 01 41 01 42 02 67 02"},
      {"a = the short date", "41 09 5C 00 51 00"},
      {"a = the mouseH", "43 00 66 01 51 00"},
      {"set the locH of sprite 3 to 10", "41 03 41 0A 41 0D 5D 06"},
      {"a = the foreColor of word 2 of field 1", "03 03 41 02 03 03 03 03 03 41 01 03 41 11 5C 0C 51 00"},
      {"a = the checkMark of menuItem 2 of menu 1", "41 02 41 01 41 02 5C 03 51 00"},
      {"a = the name of menu 1", "41 01 41 01 5C 02 51 00"},
      {"a = the number of members of castLib 2", "41 02 41 02 5C 08 51 00"},
      {"a = the name of b", "4B 01 61 01 51 00"},
      {"hilite word 2 of field 3", "03 03 41 02 03 03 03 03 03 41 03 03 18"},
  };
  for (const auto& [source, code] : cases) EXPECT_EQ(codeOf(source), code) << source;
}

TEST(Compiler, SpellingsOfOneStatementCompileAlike) {
  // Each spelling is compiled by a runner of its own, so names are numbered from the start in both
  // and equal statements give equal bytes. The table covers word forms against call forms, `the`
  // against the dot, case, comments, continuation lines and one-line against block ifs.
  const std::pair<const char*, const char*> cases[] = {
      {"go to frame 10", "go 10"},
      {"go to movie a", "go(1, a)"},
      {"go loop", "go #loop"},
      {"play frame a of movie b", "play a, b"},
      {"play done", "play()"},
      {"sound fadeIn 2, 60", "sound #fadeIn, 2, 60"},
      {"open a with b", "open a, b"},
      {"a = member b of castLib c", "a = member(b, c)"},
      {"a = field b of castLib c", "a = field(b, c)"},
      {"a = the font of member(b, c)", "a = member(b, c).font"},
      {"set a.x to 1", "the x of a = 1"},
      {"put 1 into a", "A = 1--comment"},
      {"a = 1 + \\\n 2", "a = 1+2"},
      {"if a then b = 1 else b = 2", "if a then\nb = 1\nelse\nb = 2\nend if"},
  };
  for (const auto& [one, other] : cases) {
    EXPECT_EQ(codeOf(one), codeOf(other)) << one;
    // Two spellings that failed with the same error would also be equal, so the result must be
    // code. Hex digits cannot contain this word.
    EXPECT_EQ(codeOf(one).find("error"), std::string::npos) << one;
  }
}

TEST(Compiler, NumbersItsErrors) {
  // The sources stand inside a handler with the arguments a, b and c. That is why some begin with
  // `end`: it closes the handler, so that what follows is a statement outside any handler or a
  // second handler with a repeated argument. The row with 33000 elements makes the code that the
  // if has to jump over very long, and the one with 5000 parentheses nests very deeply; both have
  // to end in a numbered error.
  const std::pair<std::string, int> cases[] = {
      {"a = b.(", 2},
      {"a = member 1 of b", 3},
      {"end\nput 1", 4},
      {"f 1, 2 3", 5},
      {"end\non g x, x", 6},
      {"5", 7},
      {"a = (1", 8},
      {"repeat until a", 11},
      {"repeat while a", 12},
      {"a.b", 13},
      {"repeat with a = 1", 14},
      {"if a", 15},
      {"if a then\nput 1", 16},
      {"if a then put 1\n\nelse put 2", 17},
      {"set the number of chars in a to 3", 18},
      {"set the 5", 19},
      {"set the mouseH to 3", 20},
      {"a = the long day", 21},
      {"exit repeat", 23},
      {"next repeat", 24},
      {"put nowhere", 26},
      {"hilite word 1 of a", 27},
      {"a = 12ab", 29},
      {"a = \"open", 30},
      {"on h", 31},
      {"go 5 of cast 2", 32},
      {"when idle then beep", 33},
      {"set 5 to 1", 34},
      {"a = line 1 of word 1 of b", 35},
      {"a = b < = c", 36},
      {"a = )", 37},
      {"a = 1 2", 39},
      {"a = f(1", 40},
      {"tell a", 41},
      {"exit tell", 42},
      {"a = [1, #k: 2]", 43},
      {"a = [:1]", 44},
      {"case a of\notherwise\n1: exit\nend case", 46},
      {"case a of\nexit\nend case", 47},
      {"case a of\n1, 2\nend case", 48},
      {"a = b[1", 49},
      {"f 1 of castLib 2", 51},
      {"a = new script 1", 52},
      {fmt::format("if a then b = [{}]", fmt::join(std::vector(33000, 1), ",")), 53},
      {"a = " + std::string(5000, '('), 54},
  };
  for (const auto& [source, number] : cases) {
    // Two of the sources are thousands of characters long, so a failure shows the first 60 only.
    EXPECT_EQ(codeOf(source), fmt::format("compile error {}", number)) << source.substr(0, 60);
  }
}

TEST(Compiler, ControlFlowRuns) {
  // The end value of a repeat is read again on every pass: n becomes 3 inside the loop, so 3 is
  // printed too. `next repeat` still steps the counter, or the second loop would not get past 2.
  // `exit repeat` leaves the counter as it stands, which is why the put after that loop prints 4.
  // The later rows use words such as member, sound and end as variables or symbols.
  const std::pair<const char*, const char*> cases[] = {
      {"n = 2\nrepeat with i = 1 to n\nn = 3\nput i\nend repeat", "1\n2\n3"},
      {"repeat with i = 3 down to 1\nif i = 2 then next repeat\nput i\nend repeat", "3\n1"},
      {"repeat with i = 1 to 3\nif i = 1 then put #a\nelse if i = 2 then\nput #b\nelse put #c\nend repeat",
       "#a\n#b\n#c"},
      {"repeat with i = 1 to 9\ncase i of\n1, 2: next repeat\n(2 + 2): exit repeat\notherwise put i\nend case\n"
       "end repeat\nput i",
       "3\n4"},
      {"case the floatPrecision of\notherwise: put 1\nend case", "1"},
      {"put (1 + 2) * 3, 1e-3, .5", "9 0.0010 0.5000"},
      {"member = 2\nput member into sound\nput sound - member", "0"},
      {"größe = 3\nput größe", "3"},
      {"if 1 then\nput #end\nend if\nrepeat with i = 1 to 1\nput #repeat, #if, #on, #end\nend repeat\nput #begin",
       "#end\n#repeat #if #on #end\n#begin"},
  };
  for (const auto& [source, output] : cases) EXPECT_EQ(runStatements(source), output) << source;
}

TEST(Compiler, LineTableHasAnEntryForEachLine) {
  ScriptRunner runner;
  const auto script =
      runner.compile(fmt::format("\non h\nx = 1\n\n-- note\nx = [{}]\nend", fmt::join(std::vector(70, 1), ",")));
  EXPECT_EQ(script->handlers[0].firstLine, 2);
  EXPECT_EQ(hexOf(script->handlers[0].lineTable), "04 00 00 80 91 01");
}

TEST(Compiler, LeadingLinesAnswerTheEventsThatNoHandlerDoes) {
  ScriptRunner runner;
  const auto script = runner.compile("put 1\non mouseUp\nend", kScriptLeadingHandler | kScriptOneHandler);
  // The leading put becomes handler 0 and mouseUp handler 1. Slot 1 therefore points to the real
  // handler, and slot 15, for which there is none, falls back to 0.
  EXPECT_EQ(script->eventHandlers[1], 1);
  EXPECT_EQ(script->eventHandlers[15], 0);
  // A bit is set for each slot that has an answer: 1 << 1 and 1 << 15 together make 0x8002.
  EXPECT_EQ(script->eventMask, 0x8002u);
}

TEST(Compiler, QuietScriptsLoseOnlyTheirBadStatements) {
  ScriptRunner runner;
  // `exit repeat now` is dropped whole, so the loop does not stop early and prints both 1 and 2.
  // `put )` is dropped as well, and the string that runs over a line end is accepted, with the
  // return kept in its text.
  const auto script =
      runner.compile("on main\nrepeat with i = 1 to 2\nexit repeat now\nput i\nend repeat\nput )\nput \"a\nb\"\nend",
                     kScriptMovie | kScriptQuiet);
  EXPECT_EQ(runner.call("main"), "1\n2\n\"a\nb\"");
}

TEST(Lexer, FollowsTheOptionsOfOldMovies) {
  const auto wordsOf = [](std::string_view source, LexerOptions options) {
    LexerState lexer = ocmp_OpenSourceText(source, options);
    std::string words;
    // An empty word ends the scan. The scanner gives one at the end of a line as well as of the
    // text, so words on a following line are not listed.
    for (auto word = ocmp_ScanWord(lexer); !word.text.empty(); word = ocmp_ScanWord(lexer)) words += word.text + "|";
    return words;
  };
  // Two dashes apart are two minus signs, but two together begin a comment, so z is missing. The
  // digit before `..` does not take the first point as its own.
  EXPECT_EQ(wordsOf("a.b 1..5 a-3 - -y--z", {}), "a|.|b|1|..|5|a|-|3|-|-|y|");
  EXPECT_EQ(wordsOf("a.b 1.5", {.dotSyntax = false}), "a.b|1.5|");
  // The not sign joins a and b across the return. The backslash is a plain word here, so the line
  // ends after it and d is not reached.
  EXPECT_EQ(wordsOf("a¬\rb c\\\rd", {.backslashContinuation = false, .notSignContinuation = true}), "ab|c|\\|");
}

// A number in a script is read as the same text in a string is, even beyond the range of a float.
TEST(Lexer, ReadsNumbersAsStringsAreRead) {
  // 1e400 is beyond the largest float and becomes infinity, which makes its negative less than
  // -1e308. 1e-400 is below the smallest and becomes zero.
  EXPECT_EQ(authored("put 1e400, float(\"1e400\"), -1e400 < -1e308\nput 1e-400, float(\"1e-400\"), 1e-400 = 0"),
            "INF INF 1\n0.0000 0.0000 1");
}

// The reader passes over a continuation wherever it meets one: inside a word, and between a comment's two dashes.
TEST(Lexer, ContinuationsJoinWordsAndComments) {
  // The first put reads the variable abc, and its two dashes join into a comment, so 5 is printed
  // and not 6. In the second put the dashes stay apart and subtract -1 from 5.
  EXPECT_EQ(runStatements("abc = 5\nput ab\\\nc -\\\n-1\nput abc - -1"), "5\n6");
}

}  // namespace
}  // namespace ruvi
