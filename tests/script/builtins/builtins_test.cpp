/*
 * Runs short scripts through the script runner and compares what they print, or the error they end
 * with, against expected text. Functions are checked as expressions, commands as whole statements,
 * and the last test defines classes in a runner of its own so that calls can reach instances and
 * their ancestors.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace ruvi {
namespace {

TEST(Builtins, Functions) {
  // Bit functions cut fractions off, so 6.9 counts as 6 and bitAnd with 3 gives 2, while integer()
  // rounds halves away from zero. sqrt keeps an integer argument an integer: sqrt(2) is 1. Text
  // positions count characters from 1, not bytes. For numToChar, 1114112 is one past the last
  // Unicode code point, 55357 is half of a surrogate pair, and 4294967361 is 2^32 + 65, which
  // would turn into "A" if cut to 32 bits.
  const std::pair<const char*, const char*> cases[] = {
      {"bitNot(0), bitAnd(6.9, 3), bitOr(4, 1), bitXor(6, 3)", "-1 2 5 5"},
      {R"(bitAnd("6", 3))", "error 7"},
      {R"(abs(-3), abs(-1.5), abs("x"))", "3 1.5000 0"},
      {R"(sqrt(16), sqrt(2), sqrt(2.0), sqrt("9"))", "4 1 1.4142 3.0000"},
      {"sqrt(#a)", "error 8"},
      {"sin(0), cos(0), atan(1, 1) * 4, power(2, 10), log(exp(2)), pi", "0.0000 1.0000 3.1416 1024.0000 2.0000 3.1416"},
      {"atan()", "error 25"},
      {R"(integer("-12"), integer("12ab"), integer(2.5), integer(-2.5), integer(""))", "-12 VOID 3 -3 VOID"},
      // The most negative integer is one more than the most positive; one beyond either end stops there.
      {R"(integer("-9223372036854775808"), integer("- 9223372036854775809"), integer("9223372036854775808"))",
       "-9223372036854775808 -9223372036854775808 9223372036854775807"},
      {R"(float(2), float("1.5"), float("x"))", R"(2.0000 1.5000 "x")"},
      {R"(max(1, 3, 2), min(), min(2, 1.5), max(1, 1.0), max("a", "b"))", R"(3 0 1.5000 1.0000 "b")"},
      {R"(length("añb"), length(5), offset("B", "äbc"), offset("x", "abc"), offset("", "a"))", "3 0 2 0 1"},
      {R"(chars("hello", 2, 3), chars("hello", 0, 2), chars("hello", 4, 99), chars("hi", 2, 0))",
       R"("el" "he" "lo" "")"},
      {R"(numToChar(8364), charToNum("€uro"), charToNum(""))", R"("€" 8364 0)"},
      // Beyond 16 bits as a literal keeps it; what is no character is the replacement character.
      {R"(numToChar(128512), numToChar(128512) = "😀", charToNum(numToChar(128512)))", R"("😀" 1 128512)"},
      {"numToChar(-1), numToChar(1114112), numToChar(4294967361), numToChar(55357)", R"("�" "�" "�" "�")"},
      {R"(string(#a), symbol("b c"), symbol("1"), space)", R"("a" #b VOID " ")"},
      {R"(value("3.5"), value(""), value("1 + 2"), value("1 +"), value("1 / 0"), value(#a))",
       "3.5000 0 3 VOID VOID #a"},
      {R"(ilk(5), ilk(5, #number), ilk("a", #string), ilk(void, #integer))", "#integer 1 1 0"},
      {R"(integerp(1), floatp(0.1), stringp(1), symbolp(#a), voidp(void), objectp(1))", "1 1 0 1 1 0"},
      {R"(listp([]), listp([:]), listp(point(1, 2)), listp("[]"), objectp([]), vectorp([]))", "1 1 1 0 1 0"},
      {"the maxinteger, the paramCount, param(1), factory(#none)", "2147483647 0 0 0"},
  };
  for (const auto& [expression, output] : cases) {
    EXPECT_EQ(printed(expression), output) << expression;
  }
}

TEST(Builtins, Commands) {
  // A source with "end" and "on f" in it closes the handler that the runner wraps around the
  // statements and opens a second one, whose own end the runner adds. abort leaves the caller as
  // well, so "put 2" never runs. The random powers are 8, 16 and 32, which combine to 56; in 200
  // draws, missing one of them is next to impossible.
  const std::pair<const char*, const char*> cases[] = {
      {"abs(1)", "error 27"},
      {"nothing 1", "error 20"},
      {"return 1, 2", "error 21"},
      {"x = 1\ndo \"x = x + 1\"\nput x, value(\"x * 3\")", "2 6"},
      {"do \"put )\"", "compile error 37"},
      {"f 7, 8\nput the result\nend\non f\nreturn param(2) & the paramCount", "\"82\""},
      {"f\nput 2\nend\non f\nput 1\nabort", "1"},
      {"global g, version\ng = 1\nversion = 2\nclearGlobals\nput g, version", "VOID 2"},
      {"global g, h\ng = 1\nh = void\nshowGlobals 0, 0, 0\nput the result", "[#g]"},
      {"the randomSeed = 5\nx = random(1000)\nthe randomSeed = 5\nput x = random(1000)", "1"},
      {"n = 0\nrepeat with i = 1 to 200\nn = bitOr(n, power(2, random(3, 5)))\nend repeat\nput n", "56"},
      {"the globals = 1", "error 57"},
      {"l = [[1], 5, [2]]\ncall #append, l, 9\nput l, call(#count, l)", "[[1, 9], 5, [2, 9]] 2"},
      {"call #nobody, rgb(1, 2, 3)", "error 4"},
  };
  for (const auto& [source, output] : cases) EXPECT_EQ(runStatements(source), output) << source;
}

TEST(Builtins, CallReachesInstancesAndTheirAncestors) {
  ScriptRunner runner;
  runner.defineClass("gBase", "on greet me, n\nreturn n + 1\nend");
  runner.defineClass("gDerived",
                     "property ancestor\nglobal gBase\non new me\nancestor = gBase.new()\nreturn me\nend\n"
                     "on greet me, n\nput n\nreturn 10 * callAncestor(#greet, me, n)\nend\non fail\nput 1 / 0\nend");
  // With 1, the derived greet prints 1, the ancestor returns 2, and the result is 20. For a list,
  // both instances print 2 and call returns the last result, 10 * 3. The first division by zero
  // ends the script, so the error appears once and "put 0" prints nothing.
  EXPECT_EQ(runner.runStatements("global gDerived\no = gDerived.new()\nput call(#greet, o, 1)\n"
                                 "put call(#greet, [#a: o, #b: o], 2)\ncall #fail, [o, o]\nput 0"),
            "1\n20\n2\n2\n30\nerror 6");
}

}  // namespace
}  // namespace ruvi
