/*
 * Checks lists, property lists, their operators and the collector, mostly by running scripts and
 * comparing what they print or the error that stops them. In the expected texts " | " parts the
 * output of one put from the next. Sorting and one collector case work on list values made
 * directly in C++, because they need many random numbers or a reference that no script variable
 * holds.
 */
#include <algorithm>
#include <random>

#include "script/collections/list.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

TEST(Lists, AddSetAndDelete) {
  // Adding or setting beyond the end fills the gap with zeros, so addAt(5, 9) on two elements puts
  // zeros at 3 and 4. After sort() an add goes to its place in the order, but an append ends that:
  // once 0 has been appended, add(1) puts the 1 last.
  expectOutputs({
      {"l = [1, 2]; l.addAt(5, 9); put l", "[1, 2, 0, 0, 9]"},
      {"l = [1, 2, 3]; l.setAt(2, #a); l[6] = 7; l.addAt(1, 0); put l", "[0, 1, #a, 3, 0, 0, 7]"},
      {"l = [3, 1]; l.sort(); l.add(2); put l; l.append(0); l.add(1); put l", "[1, 2, 3] | [1, 2, 3, 0, 1]"},
      {"l = [1, 2, 1]; put l.deleteOne(1), l.deleteOne(5); l.deleteAt(1); put l; l.deleteAll(); put l.getLast()",
       "1 0 | [1] | VOID"},
      {"l = [1]; l.deleteAt(0)", "error 60"},
      {"l = [1]; put l[2]", "error 60"},
      {"l = [1]; l.addAt(0, 1)", "error 59"},
      {"l = [1]; l.setAt(134217729, 1)", "error 53"},
      {"l = [1]; l.add()", "error 58"},
      {"l = [1]; l.append(1, 2)", "error 22"},
  });
}

TEST(Lists, SearchOrderAndCopy) {
  // getPos compares as the script's `=` does, so case, 1 against 1.0 and a symbol against its name
  // make no difference. In the sorted [10, 20, 20, 30], findPos gives the first of two equal
  // elements and 0 for a missing one, while findPosNear gives the place where it would go.
  // duplicate() copies nested lists but shares the color, which is why the change of red shows in
  // a.
  expectOutputs({
      {R"(put getPos(["AB"], "ab"), getPos([2, 1.0], 1), getPos([#a], "a"), getPos([[1], [2]], [2]))", "0 2 1 2"},
      {"l = [30, 10, 20, 20]; l.sort(); put l.findPos(20), l.findPos(15), l.findPosNear(15), l.findPosNear(40)",
       "2 0 2 5"},
      {"put min([3, 1, 1.0]), max([#b, #c, #a])", "1.0000 #c"},
      {R"(l = ["bb", "c", "aaa"]; l.sort(1); put l; l.sort(); put l[1])", R"(["c", "bb", "aaa"] | "c")"},
      {"put ilk([]), ilk([], #linearList), ilk([:], #list), ilk([:], #linearList), ilk(point(1, 2), #list)",
       "#list 1 1 0 1"},
      {"a = [[1], [#k: [2]], rgb(1, 2, 3)]; b = a.duplicate(); b[1][1] = 0; b[2].k[1] = 0; b[3].red = 0; put a",
       "[[1], [#k: [2]], rgb(0, 2, 3)]"},
  });
}

TEST(Lists, SortingKeepsItsElementsAndOrdersThem) {
  ScriptRunner runner;
  std::mt19937 random(1);
  // The sizes run from a handful to 50000, and the last pair draws from two values only, so nearly
  // all its elements are equal to many others.
  for (const auto& [count, range] : {std::pair(9, 100), {500, 1000}, {50000, 2}}) {
    std::vector<int64_t> numbers(count);
    for (int64_t& number : numbers) number = random() % range;
    const ScriptValue list = val_NewList(runner.vm(), {numbers.begin(), numbers.end()});
    val_ListSort(runner.vm(), *val_AsList(list), false);
    std::ranges::sort(numbers);
    // Equality with the sorted source numbers shows that the order is right and also that no
    // element was lost or doubled.
    EXPECT_TRUE(std::ranges::equal(val_AsList(list)->elements, numbers, {}, &ScriptValue::integer)) << count;
  }
}

TEST(PropLists, Keys) {
  // A string finds a symbol key only in the same case: "a" finds #a and "A" does not. setaProp
  // changes the first of two equal keys, while p[2] goes by position. A missing key gives VOID
  // through getaProp but an error through the dot. A sorted list keeps its order when a pair is
  // added, so #b lands between #a and #c.
  expectOutputs({
      {R"(p = [#a: 1]; put p.getaProp(#b), p.findPos(#b), p.getaProp("a"), p.getaProp("A"), p[#a], p.count)",
       "VOID VOID 1 VOID 1 1"},
      {"p = [#a: 1]; p.addProp(#a, 2); p.setaProp(#a, 3); p.setAt(#c, 4); p[2] = 5; put p", "[#a: 3, #a: 5, #c: 4]"},
      {"p = [#c: 1, #a: 2]; p.sort(); p.addProp(#b, 3); p.c = 9; put p, p.findPosNear(#bb)", "[#a: 2, #b: 3, #c: 9] 3"},
      {"p = [#a: 3, #b: 1.0, #c: 1]; put p.min(), p.getOne(1), p.getPos(3), p.getPropAt(3), p.getLast()",
       "1 #b 1 #c 1"},
      {"p = [#a: 1, #b: 2]; put p.deleteProp(#a), p.deleteProp(#a), p.deleteOne(2), p", "1 0 1 [:]"},
      {"p = [#a: 1]; p.setAt(2, 0)", "error 60"},
      {"p = [#a: 1]; put p.getAt(VOID)", "error 60"},
      {"p = [#a: 1]; put p.b", "error 55"},
      {"put propList(#a)", "error 69"},
  });
}

// A list of more than a few pairs finds symbol keys through an index, which must answer as a search from the start
// would: the first of duplicate keys, a string key that matches the symbol, and the keys after every change.
TEST(PropLists, LongListsFindTheFirstPairOfAKey) {
  // Each value equals the position of its pair, so a printed value also tells which pair was
  // found. With a second #k3 added as pair 13, deleting pair 3 moves it to 12, and the search must
  // then give 99. Sorting goes by name, which puts #k10 right after #k1.
  const std::string twelve = "p = [:]; repeat with i = 1 to 12; p.addProp(symbol(\"k\" & i), i); end repeat; ";
  expectOutputs({
      {twelve + "p.addProp(#k3, 99); put p[#k3], p.findPos(#k3), p.count, p.getaProp(#nope), p.findPosNear(#nope)",
       "3 3 13 VOID 14"},
      {twelve + "p.addProp(#k3, 99); p.deleteAt(3); put p[#k3], p.findPos(#k3), p.getPropAt(12)", "99 12 #k3"},
      {twelve + "p.deleteProp(#k1); p.addProp(#k1, 7); put p.findPos(#k1), p[#k1], p.findPos(#k2)", "12 7 1"},
      {twelve + "p.setaProp(\"k4\", 44); put p.getPropAt(4), p[#k4], p.k4, p.findPos(#k12)", "\"k4\" 44 44 12"},
      {twelve + "p[#k20] = 20; put p.k20, p.findPos(#k20), p.count", "20 13 13"},
      {twelve + "p.sort(); put p.findPos(#k1), p.getPropAt(2), p[#k3]", "1 #k10 3"},
      {"p = [\"k1\": 1]; repeat with i = 1 to 12; p.addProp(symbol(\"k\" & i), 10 + i); end repeat; "
       "put p[#k1], p.findPos(#k1), p[#k2], p.findPos(#k12)",
       "1 1 12 13"},
      // Keys that are none of them symbols leave the index empty.
      {"p = [:]; repeat with i = 1 to 12; p.addProp(i, i); end repeat; put p.getaProp(#k1), p.findPos(3)", "VOID 3"},
  });
}

TEST(Collections, Operators) {
  // Lists combine element by element up to the end of the shorter one, so [1, 2, 3] + [10, 20] has
  // two elements. Property lists are paired by position and keep the keys of the left one, which
  // gives [#a: 6] for #a and #z.
  expectOutputs({
      {"put [1, 2, 3] + 1, 10 - [1, 2], [1, 2, 3] + [10, 20], [[1, 2], 3] + 1",
       "[2, 3, 4] [9, 8] [11, 22] [[2, 3], 4]"},
      {"put point(1, 2) * 2, rect(0, 0, 9, 9) + point(1, 1), -point(1, 2)", "point(2, 4) [1, 1] point(-1, -2)"},
      {"put [1, 2] = [1, 2], [1, 2] = [1, 2, 3], [5] < [1, 2], [1, 3] >= [1, 2], [1] = 1, [1] <> 1", "1 0 1 1 0 1"},
      {"put [1, 2] < 5, [] > 5, [:] > 5", "1 1 0"},
      {"put [#a: 1, #b: 2] * 2, [#a: 1] + [#z: 5], 9 - [#a: 1]", "[#a: 2, #b: 4] [#a: 6] [#a: 8]"},
      {"put [1, 2] / [1, 0]", "error 6"},
  });
}

TEST(Collections, EndlessNestingIsAnError) {
  // Both lists hold themselves as their first element, so comparing a with b leads back to a and b
  // before the second elements, which differ, are reached.
  for (const std::string use : {"x = string(a)", "x = a.duplicate()", "x = a + 1", "x = (a = b)"}) {
    expectOutputs({{"a = []; a.add(a); a.add([#k: a]); b = []; b.add(b); b.add(0); " + use, "error 127"}});
  }
}

TEST(Collector, FreesOnlyWhatNothingElseHolds) {
  const std::string cycle = "a = []; b = [#k: a]; a.add(b); ";
  // The two lists hold each other, so clearing the variables does not release them by itself;
  // free() then reports 2, and 0 when called again. Something reachable from a global stays, and
  // so does c, which the freed list held but a variable still does.
  expectOutputs({
      {cycle + "put sweep().free(); a = 0; b = 0; put sweep().stats().ref, sweep().free(), sweep().free()",
       "0 | 2 2 0"},
      {"global g; " + cycle + "g = [a]; a = 0; b = 0; put sweep().free(), g[1].count", "0 1"},
      {cycle + "c = [1]; a.add(c); a = 0; b = 0; put sweep().free(), c", "2 [1]"},
      {cycle + "sweep().protect(); a = 0; b = 0; put sweep().free(), sweep().stats().ref", "0 0"},
      // A character read from a string is no object of the script's own.
      {"s = \"ab\"; n = sweep().stats().simple; c = s.char[1]; d = char 2 of s; put sweep().stats().simple - n, c, d",
       "0 \"a\" \"b\""},
  });

  ScriptRunner runner;
  const ScriptValue heldByNativeCode = val_NewList(runner.vm());
  // The list now holds itself and is otherwise held only by this C++ variable. That one reference
  // has to count as a holder from outside, so nothing may be freed.
  val_ListAppend(*val_AsList(heldByNativeCode), heldByNativeCode);
  expectOutput(runner, {"put sweep().free()", "0"});
}

}  // namespace
}  // namespace ruvi
