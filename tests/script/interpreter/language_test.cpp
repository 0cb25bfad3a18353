/*
 * Runs short scripts and compares what they print. Cases go through expectStatements, which wraps
 * the statements in a main handler and adds any helper handlers, to expectInBothLoops, which runs
 * the text once plainly and once with a line hook. Every run gets a fresh machine and must leave
 * its stack and the count of live values as they were, whether the script ends well or in an
 * error.
 */
#include <fmt/core.h>
#include <gtest/gtest.h>

#include "support/script_runner.h"

namespace ruvi {
namespace {

struct Case {
  const char* source;
  const char* output;
};

// A line hook sends every instruction through the opcode table, which must agree with the fast forms.
void expectInBothLoops(const std::string& script, std::string_view output) {
  for (const bool stepping : {false, true}) {
    // Counted before the runner exists and compared after the inner block has destroyed it, so
    // values that hold themselves, as l.add(l) makes, must be gone as well.
    const int64_t liveBefore = ValueObject::liveCount();
    {
      ScriptRunner runner;
      if (stepping) runner.vm().lineHook = [](VmContext&, RunState state, ScriptBlock&, int, int) { return state; };
      runner.defineClass("gBase",
                         "property size, items\non new me\nsize = 1\nitems = [5, 6]\nreturn me\nend\n"
                         "on grow me, by\nsize = size + by\nreturn size\nend\non kind me\nreturn #base\nend");
      // Has no size or grow of its own, so an instance finds them through its ancestor.
      runner.defineClass("gChild",
                         "property ancestor, tag\non new me, parent\nancestor = parent\nreturn me\nend\n"
                         "on kind me\nreturn #child\nend");
      // An error in the middle of an expression must bring the stack back to this height.
      const ScriptValue* const top = runner.vm().stack.top;
      EXPECT_EQ(runner.run("global gBase, gChild, g\n" + script), output) << script << (stepping ? " (stepping)" : "");
      EXPECT_EQ(runner.vm().stack.top, top) << script;
      // A failed script must not keep the next one from running on the same machine.
      EXPECT_EQ(runner.runStatements("put 1"), "1") << script;
    }
    EXPECT_EQ(ValueObject::liveCount(), liveBefore) << script;
  }
}

void expectStatements(std::initializer_list<Case> cases, std::string_view handlers = "") {
  for (const auto& [source, output] : cases)
    expectInBothLoops(fmt::format("on main\n{}\nend\n{}", source, handlers), output);
}

TEST(Operators, GiveTheSameForConstantsVariablesAndTemporaries) {
  // Integer division cuts towards zero and mod agrees with it: -7 = -3 * 2 + -1. A float operand
  // of mod is rounded first, so 7.6 mod 3 is 8 mod 3 = 2. Dividing a number by zero is an error,
  // but 5 mod 0 gives 0. Two strings compare as text, which puts "10" before "9", while "10"
  // against the number 9 compares as 10.
  const struct {
    const char *left, *op, *right, *result;
  } cases[] = {
      {"7", "-", "2", "5"},
      {"7", "/", "(-1)", "-7"},
      {"(-7)", "/", "2", "-3"},
      {"5", "/", "0", "error 6"},
      {"5", "/", "0.0", "error 6"},
      {"5", "mod", "0", "0"},
      {"(-7)", "mod", "2", "-1"},
      {"7.6", "mod", "3", "2"},
      {"2147483647", "*", "4", "8589934588"},
      {"1", "/", "4.0", "0.2500"},
      {"\"2\"", "+", "1", "3.0000"},
      {"void", "+", "1.5", "1.5000"},
      {"void", "-", "2", "-2"},
      {"\"a\"", "+", "1", "0"},
      {"#a", "/", "0", "0"},
      {"1", "=", "1.00000000000001", "1"},
      {"2", "<", "2.5", "1"},
      {"\"10\"", "<", "\"9\"", "1"},
      {"\"10\"", ">=", "9", "1"},
      {"\"Ab\"", "=", "\"aB\"", "1"},
      {"void", "=", "0", "1"},
      {"void", "=", "\"\"", "0"},
      {"#a", "<>", "#b", "1"},
      {"#a", "=", "\"a\"", "0"},
      {"#b", ">", "#a", "1"},
      {"2", "and", "4", "1"},
      {"void", "or", "0", "0"},
      {"#a", "&&", "1.5", "\"a 1.5000\""},
      {"[1]", "&", "void", "\"[1]\""},
      {"\"abc\"", "contains", "\"B\"", "1"},
      {"\"1\"", "contains", "1", "0"},
      {"\"abc\"", "starts", "\"b\"", "0"},
      {"10", "-", "[1, 2]", "[9, 8]"},
  };
  for (const auto& [left, op, right, result] : cases) {
    // Stores both operands in variables, then writes the operator between a and b, which may be a
    // literal, a variable or a call to same, whose answer is a temporary.
    const auto script = [&](std::string_view a, std::string_view b) {
      return fmt::format("on main\na = {}\nb = {}\nc = {} {} {}\nput c\nend\non same x\nreturn x\nend", left, right, a,
                         op, b);
    };
    // Six forms in all. For 7 - 2 they are 7 - b, a - b, same(a) - b, a - 2, same(a) - 2 and
    // same(a) - same(b).
    for (const char* a : {left, "a", "same(a)"}) expectInBothLoops(script(a, "b"), result);
    for (const char* a : {"a", "same(a)"}) expectInBothLoops(script(a, right), result);
    expectInBothLoops(script("same(a)", "same(b)"), result);
  }
}

TEST(Interpreter, RunsLoopsVariablesAndLists) {
  // The loop variable is itself the counter: 1 + 0.5 prints 1.5000, and the next value, 2.5, is
  // past 2. A loop over a list does not end early when the list shrinks; the missing item is error
  // 60. After sort, add keeps the order and gives [0, 1, 2], but once l[1] = 9 has written by
  // index, add appends. The vector's length is the root of 1 + 25 + 9, or 5.9161.
  expectStatements({
      {"repeat with i = 3 down to 1\nif i = 2 then next repeat\nput i\nend repeat", "3\n1"},
      {"repeat with i = 1 to 2\ni = i + 0.5\nput i\nend repeat", "1.5000"},
      {"repeat with x in [#a: 1, #b: 2]\nrepeat with y in [x, -x]\nput y\nend repeat\nend repeat", "1\n-1\n2\n-2"},
      {"l = [1, 2]\nrepeat with x in l\nl.deleteAll()\nend repeat", "error 60"},
      {"l = [1]\ni = 1\nl[i] = 4\nl[3] = l[i]\nl.append(l.count)\nput l", "[4, 0, 4, 3]"},
      {"l = [2, 1]\nl.sort()\nl.add(0)\nl[1] = 9\nl.add(0)\nput l", "[9, 1, 2, 0]"},
      {"p = [\"a\": 1, #a: 2, #b: 3]\np.b = p.a\nput p[#b]", "1"},
      {"p = [#a: [1, 2]]\np.a[2] = 7\nput p.a[2], p.a.count\nput p.z", "7 2\nerror 55"},
      // A vector's components, read as single steps and at the end of chains.
      {"v = vector(1, 2, 3)\nv.y = 5\np = [#v: v]\nput v.x, v.Y, the z of v, v.length, p.v.z, p.v.x + 1\nput v.w",
       "1.0000 5.0000 3.0000 5.9161 3.0000 2.0000\nerror 55"},
      {"s = \"a\" & \"b\"\nt = s & \"c\" & \"d\"\nput s & \"e\", t.char[4], t.char[5], (t & \"é\").char[5]",
       "\"abe\" \"d\" \"\" \"é\""},
      {"if \"a\" then put 1", "error 7"},
      {"put not void, -\"2\", -point(1, 2)", "1 -2.0000 point(-1, -2)"},
      {"x = 1\ng = 5\ndo \"x = x + g\" & return & \"fresh = 2\"\nput x, value(\"fresh\")", "6 VOID"},
      {"x = 5\nx.foo()\nput x.foo(1)", "VOID"},
      // A method called on VOID does nothing; a property of it, or a handler named with it first, is an error.
      {"v = VOID\nv.rotate(0, 5, 0)\nput v.rotate(1)\nput v.name", "VOID\nerror 55"},
      {"rotate(VOID, 0, 5, 0)", "error 4"},
      {"s = \"a,b c\"\nput \"x\" after item 1 of s\nput s, the last word of s, the number of items in s, s.length",
       "\"ax,b c\" \"c\" 2 6"},
      {"the floatPrecision = 1\nthe mouseUpScript = \"put 1\"\nput 0.5, the mouseUpScript", "0.5 \"put 1\""},
      {"tell 5 to put 1", "error 56"},
      // Characters read from a string are values of their own, however they are shared.
      {"s = \"hello\"\na = s.char[1]\nb = s.char[1]\na = a & \"z\"\nput \"!\" after b\nput a, b, s.char[1]",
       "\"hz\" \"h!\" \"h\""},
      {"x = -3\nput \"n\" & x & x * 1000000000 & 0.5", "\"n-3-30000000000.5000\""},
  });
}

TEST(Interpreter, CallsHandlersAndBuiltins) {
  // Missing arguments read as VOID and param past the count gives 0, so three 1 prints 1 VOID 1 0.
  // A handler that returns nothing leaves the result alone, which still shows the 7 of seven. An
  // abort ends the caller too, while an error inside value is reported and the caller goes on with
  // VOID. bitAnd cuts 6.9 to 6, whose bits shared with 3 make 2; rounding to 7 would give 3.
  expectStatements(
      {
          {"three 1\nthree 1\nthree 1, 2, 3, 4, 5", "1 VOID 1 0\n1 VOID 1 0\n1 3 5 5"},
          {"repeat with i = 1 to 2\nseven\nquiet\nput the result, quiet()\nend repeat", "7 VOID\n7 VOID"},
          {"put first([4, 5]), first([6])", "4 6"},
          {"stops\nput 2", ""},
          {"put fails()\nput 2", "error 6"},
          {"put value(\"fails()\")\nput 2", "error 6\nVOID\n2"},
          {"undefined 1", "error 4"},
          {"put count(5)", "error 106"},
          {"put getProp([], 1)", "error 107"},
          {"abs 1", "error 27"},
          {"put bitAnd(6.9, 3)\nput bitAnd(\"6\", 3)", "2\nerror 7"},
          {"put bitAnd(1, 2, 3)", "error 22"},
          // Built-ins once found are called at once, in loops as elsewhere.
          {"repeat with x in [4, 2.25, -9]\nput sqrt(abs(x)), float(x), bitAnd(x, 6), sin(0), length(\"ab\" & x)\n"
           "end repeat",
           "2 4.0000 4 0.0000 3\n1.5000 2.2500 2 0.0000 8\n3 -9.0000 6 0.0000 4"},
          {"repeat with s in [\"ab\", \"\", 5, \"é\"]\nput s.length\nend repeat", "2\n0\n0\n1"},
          {"repeat with x in [4, \"a\"]\nput sqrt(x)\nend repeat", "2\nerror 8"},
          // A property list's own key comes before the built-in of its name.
          {"p = [#length: 5, #abs: -2]\nx = -4\nput p.length, p.abs, x.abs, x.float", "5 -2 4 -4.0000"},
          {"put abs(-1)\nabs 1", "1\nerror 27"},
      },
      "on three a, b, c\nput a, c, the paramCount, param(5)\nend\non seven\nreturn 7\nend\non quiet\nend\n"
      "on first l\nrepeat with x in l\nreturn x\nend repeat\nend\non stops\nabort\nend\non fails\nreturn 1 / 0\nend");
  // A handler of a built-in's name takes its calls, and the properties of values that are no objects.
  expectStatements({{"repeat with s in [\"ab\", 5]\nput s.length, length(s)\nend repeat", "99 99\n99 99"}},
                   "on length x\nreturn 99\nend");
}

TEST(Instances, AnswerThemselvesAndThroughTheirAncestors) {
  // Arguments of put are worked out from left to right: size starts at 1, grow(2) makes it 3,
  // grow(b, 3) makes it 6, and b.size then reads 6. rawNew skips new, which leaves size VOID. The
  // script object keeps properties too, so gBase.grow(2) gives VOID + 2 = 2 and then 4. The
  // child's count of 3 is ancestor, tag and the added extra, without the ancestor's own
  // properties.
  expectStatements({
      {"b = gBase.new()\nput b.grow(2), grow(b, 3), b.size, b.count, b.getPropAt(2), b[1]", "3 6 6 2 #items 6"},
      {"c = gChild.new(gBase.new())\nc.size = 5\nput c.grow(1), c.kind(), c.ancestor.kind(), c.items[2]",
       "6 #child #base 6"},
      {"repeat with o in [gBase.new(), gChild.new(), gBase.new()]\nput o.kind()\nend repeat", "#base\n#child\n#base"},
      {"b = gBase.rawNew()\nb.setaProp(#extra, 1)\nput b.size, b.extra, b.script = gBase\nb.other = 1",
       "VOID 1 1\nerror 55"},
      {"put gBase.grow(2), gBase.grow(2), gChild.handlers(), gChild.handler(#grow)", "2 4 [#new, #kind] 0"},
      {"b = gBase.new()\nb.items[1] = b.items.count\nput b.items[1]\nput b.items[3]", "2\nerror 60"},
      {"gBase.new().getPropAt(3)", "error 60"},
      {"c = gChild.new()\nc.ancestor = c\nc.missing()", "error 5"},
      // count and script are the instance's own; getaProp, unlike getProp, reads only the instance itself.
      {"c = gChild.new(gBase.new())\nc.setaProp(#extra, 1)\nput c.count, c.count(), c.script = gChild, c.extra\n"
       "put c.getaProp(#size), c[#size], c.size",
       "3 3 1 1\nVOID 1 1"},
  });
}

TEST(Interpreter, SurvivesEndlessAndDeepStructures) {
  // Endless calls and lookups have to end in error 127. A list that holds itself twice doubles its
  // text at each level. The list nested 30000 deep tests the release: setting l to 0 lets go of
  // the outermost list, and freeing the rest with one native call inside another could exhaust the
  // stack.
  expectStatements(
      {
          {"forever", "error 127"},
          {"g = [gBase.new()]\nnested", "error 127"},
          {"a = gChild.new()\na.ancestor = gChild.new(a)\na.missing()", "error 127"},
          {"a = gChild.new()\na.ancestor = gChild.new(a)\nput a.missing", "error 127"},
          {"l = []\nl.add(l)\nl.add(l)\ns = string(l)", "error 127"},
          {"l = []\nrepeat with i = 1 to 30000\nl = [l]\nend repeat\nl = 0\nput l", "0"},
      },
      "on forever\nforever\nend\non nested\ndo \"nested\"\nend");
}

}  // namespace
}  // namespace ruvi
