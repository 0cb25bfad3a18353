// Throws unfit arguments at every word of the vocabulary, and unfit operands at every phrase of `the`. The sanitizers
// are the judge; what is asserted here is only that the walk reached something and that the player still works
// afterwards.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files/folders.h"
#include "player/menus/user_menus.h"
#include "player/records/script_env.h"
#include "script/compiler/compiler_tables.h"
#include "script/core/script_call.h"
#include "script/interpreter/invoke.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Two tests feed ill-suited values to script words inside a headless authoring session and then
// check that it still answers. The parameterised one registers `walk` as a built-in and has a
// script call it: an object subject gets its properties and handlers tried, any other subject
// sends the walk over the built-in table. The other turns the rows for `the` into source text, one
// numbered handler a statement, and calls the handlers once every script is made. The property,
// handler and phrase loops run over symbol numbers from 0 up to and including this constant, so a
// word numbered after it goes untried there.
constexpr Symbol kLastWord = sym::screenScale;
constexpr size_t kMostArguments = 5;

// They reach outside the player, or end the script that does the walking.
bool isSpared(Symbol name) {
  // `walk` is listed because the test registers it among the built-ins it goes through, where it
  // would otherwise call itself.
  constexpr std::string_view kSpared[] = {"open", "openURL", "quit", "halt", "restart", "shutDown", "walk"};
  return std::ranges::count(kSpared, sym_GetName(name)) > 0;
}

// Every value in every position, the other positions holding the same value, a 1, or its neighbours.
void callWithAll(VmContext& vm, Symbol name, std::vector<ScriptValue> arguments, Arguments values) {
  // Arguments already present, such as the subject, stay in front; only the positions after them
  // change.
  const size_t fixed = arguments.size();
  for (size_t count = 1; count <= kMostArguments; ++count) {
    arguments.resize(fixed + count);
    for (size_t pick = 0; pick < values.size(); ++pick) {
      std::fill(arguments.begin() + fixed, arguments.end(), values[pick]);
      zvq_CallHandler(vm, name, arguments);
      // With a single free position the two fillings below would repeat the call just made. For n
      // values this makes n calls at count 1 and 3n at each of counts 2 to 5, 13n in all: 234 for
      // the 18 values the test passes.
      if (count == 1) continue;
      std::fill(arguments.begin() + fixed, arguments.end() - 1, 1);
      zvq_CallHandler(vm, name, arguments);
      // The index wraps round, so over all picks each position receives each value: with 18
      // values, pick 17 and count 3 give values 17, 0 and 1.
      for (size_t i = 0; i < count; ++i) arguments[fixed + i] = values[(pick + i) % values.size()];
      zvq_CallHandler(vm, name, arguments);
    }
  }
}

int walkBuiltins(VmContext& vm, Arguments values) {
  int reached = 0;
  // The loop runs over a copy of the table, so a call that changes the table cannot invalidate the
  // iteration.
  for (const BuiltinRecord& builtin : std::vector(vm.globals.builtins)) {
    if (isSpared(builtin.name)) continue;
    // The call without arguments is made here, since callWithAll starts at one.
    zvq_CallHandler(vm, builtin.name, {});
    callWithAll(vm, builtin.name, {}, values);
    ++reached;
  }
  return reached;
}

bool walkProperty(VmContext& vm, ValueObject& subject, Symbol name, Arguments values) {
  ScriptValue original;
  // The failure flag has to be read before the error is cleared on the next line, or a getter that
  // failed would pass for readable.
  const bool readable = subject.getDotProperty(vm, name, original) && !vm.failed();
  zvq_ClearError(vm);
  if (!readable) return false;
  for (const ScriptValue& value : values) {
    ScriptValue seen;
    // Errors are cleared after the write and again after the read, so that a refused value does
    // not affect the next access.
    subject.setProperty(vm, name, value);
    zvq_ClearError(vm);
    subject.getDotProperty(vm, name, seen);
    zvq_ClearError(vm);
  }
  // Puts the first value back so that later properties meet the subject much as it was; where that
  // value was none, nothing is restored.
  if (!original.isNone()) subject.setProperty(vm, name, original);
  zvq_ClearError(vm);
  return true;
}

int walkObject(VmContext& vm, const ScriptValue& subject, Arguments values) {
  int reached = 0;
  for (int number = 0; number <= symbolNumber(kLastWord); ++number) {
    reached += walkProperty(vm, *subject.object(), Symbol{number}, values);
  }
  for (int number = 0; number <= symbolNumber(kLastWord); ++number) {
    const Symbol name{number};
    // Built-ins are left to the walk with a VOID subject, and `erase` is skipped because the
    // subject is still needed for the words after it.
    if (isSpared(name) || name == sym::erase || vm.globals.builtinIndexes.contains(name)) continue;
    // A first call with the subject alone finds out whether it has such a handler, which spares
    // the full round of calls for words it does not know.
    if (zvq_CallHandler(vm, name, {&subject, 1}) == kErrHandlerNotFound) continue;
    callWithAll(vm, name, {subject}, values);
    ++reached;
  }
  return reached;
}

// walk(subject, value, ...): the built-ins when the subject is VOID.
ScriptValue walk(ScriptCall& call) {
  const std::vector<ScriptValue> values(call.arguments(2).begin(), call.arguments(2).end());
  const ScriptValue subject = call[1];
  return subject.isObject() ? walkObject(call.vm, subject, values) : walkBuiltins(call.vm, values);
}

// Members of every kind, four of them on the stage.
constexpr std::string_view kCast = R"(
    new(#bitmap).image = image(8, 8, 32)
    new(#field).text = "one two" & RETURN & "three"
    new(#script).scriptText = "on one" & RETURN & "end"
    repeat with kind in [#shape, #button, #filmLoop, #movie, #palette, #sound, #transition, #picture, #digitalVideo]
      new(kind)
    end repeat
    beginRecording
    repeat with channel = 1 to 4
      sprite(channel).member = member([1, 2, 4, 6][channel])
    end repeat
    updateFrame
    endRecording
    go 1)";

// ---- The older phrases of `the`: `the locH of sprite 1`, `set the textFont of char 2 to 9 of field 1 to x`

constexpr std::string_view kOperands[] = {"1",    "2",  "0",   "-1", "99",        "\"x\"",
                                          "VOID", "#x", "0.5", "[]", "member(1)", "2147483647"};
constexpr std::string_view kNewValues[] = {"0",  "1",  "-1",          "\"x\"",      "VOID",
                                           "#x", "[]", "point(1, 2)", "2147483647", "0.5"};

// One form of a `the` expression, made by phrasesOf and turned into statements by statementsOf.
struct Phrase {
  std::string text;  // `@` where an operand goes
  bool settable = false;
};

// Each alternative that the table gives the word, with and without its optional parts.
std::vector<Phrase> phrasesOf(Symbol word) {
  const std::span<const TheWordRecord> rows = findTheWord(word);
  const std::string start = "the " + std::string(sym_GetName(word));
  std::vector<Phrase> phrases;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TheWordRecord& row = rows[i];
    if (row.flags & kTheFunction) {
      phrases.push_back({start});
      continue;
    }
    // With neither an `of` nor a keyword the word stands alone, as in `the word`, and takes no
    // operand.
    if (!(row.flags & (kTheOfFirst | kTheKeyword))) {
      phrases.push_back({start, (row.flags & kTheSettable) != 0});
      continue;
    }
    std::string object = std::string(sym_GetName(row.keyword));
    if (row.flags & kTheOfAfter) object += " of";
    if (row.flags & kTheOperand) object += " @";
    bool settable = row.flags & kTheSettable;
    // A continuing row is joined with the one after it, giving `the word of first @ of second @`
    // when both take operands. The increment consumes the second row so that it makes no phrase of
    // its own, and that row decides whether the whole can be set.
    if ((row.flags & kTheContinues) && i + 1 < rows.size()) {
      const TheWordRecord& next = rows[++i];
      object += " of " + std::string(sym_GetName(next.keyword)) + ((next.flags & kTheOperand) ? " @" : "");
      settable = next.flags & kTheSettable;
    }
    const std::string before = (row.flags & kTheOfFirst) ? start + " of " : start + " ";
    phrases.push_back({before + object, settable});
    if (row.flags & kTheChunk) phrases.push_back({before + "char 2 to 9 of " + object, settable});
    if (row.flags & kTheOfCastLib) phrases.push_back({before + object + " of castLib @", settable});
  }
  return phrases;
}

std::string withOperand(std::string text, std::string_view operand) {
  // Every `@` gets the same operand, and the search resumes after the inserted text, so an operand
  // is never itself searched for the mark.
  for (size_t at = 0; (at = text.find('@', at)) != std::string::npos; at += operand.size())
    text.replace(at, 1, operand);
  return text;
}

// Each phrase read, and written with every value for one operand and with a few for the others.
std::vector<std::string> statementsOf(const Phrase& phrase) {
  std::vector<std::string> statements;
  const bool takesOperand = phrase.text.find('@') != std::string::npos;
  // A phrase without `@` goes round once, as each operand would give the same text.
  for (size_t i = 0; i < (takesOperand ? std::size(kOperands) : 1); ++i) {
    const std::string subject = withOperand(phrase.text, kOperands[i]);
    statements.push_back("put " + subject);
    if (!phrase.settable) continue;
    for (size_t j = 0; j < std::size(kNewValues); ++j) {
      // The first operand meets all ten new values; each later one meets the value 1 and the one
      // at its own index modulo ten. Operand 2 gets values 1 and 2, while operand 11 gets value 1
      // alone, since 11 % 10 is 1. A settable phrase with an operand thus makes 12 reads and 30
      // writes.
      if (i == 0 || j == 1 || j == i % std::size(kNewValues)) {
        statements.push_back("set " + subject + " to " + std::string(kNewValues[j]));
      }
    }
  }
  return statements;
}

TEST(Vocabulary, TakesAnyOperandsInTheOlderPhrases) {
  // Declared before the session, the folder is destroyed after it.
  const TempFolder folder;
  AuthoringSession session;
  path_SetDefaultFolder(path_FromText(folder.path()));
  ASSERT_EQ(session.run(std::string(kCast) + R"(
    m = new(#field)
    m.text = "menu: File" & RETURN & "Open/O|put 1" & RETURN & "Close" & RETURN & "menu: Edit" & RETURN & "Undo"
    installMenu m)"),
            "");

  // A handler a statement, so that an error ends only its own; a script a word.
  int handlers = 0;
  // The handler number runs on across the scripts, so each name is unique and the calls below can
  // find every handler by counting.
  for (int number = 0; number <= symbolNumber(kLastWord); ++number) {
    std::string source;
    for (const Phrase& phrase : phrasesOf(Symbol{number})) {
      for (const std::string& statement : statementsOf(phrase)) {
        source += fmt::format("on phrase{}\n  {}\nend\n", ++handlers, statement);
      }
    }
    if (source.empty()) continue;
    // The source goes in as a variable, so its quotes and line ends need no escaping. The empty
    // result is asserted because each statement must be accepted as script text, even if it fails
    // when run.
    ASSERT_EQ(session.run("s = new(#script)\ns.scriptType = #movie\ns.scriptText = kSource", {{"kSource", source}}), "")
        << source;
  }
  VmContext& vm = session.engine().env().vm();
  for (int handler = 1; handler <= handlers; ++handler) {
    zvq_CallHandler(vm, sym_NameStoreFind(fmt::format("phrase{}", handler)), {});
    zvq_ClearError(vm);
  }
  session.tick(2);
  // Guards against a table lookup that yields few or no phrases, which would let the loops above
  // pass without trying anything.
  EXPECT_GT(handlers, 1000);
  EXPECT_EQ(session.run("put 1 + 1"), "2");
}

// The parameter is a script expression for the subject, pasted into the call of `walk` and
// evaluated there.
class Vocabulary : public testing::TestWithParam<const char*> {};

TEST_P(Vocabulary, TakesAnyArguments) {
  const TempFolder folder;
  AuthoringSession session;
  path_SetDefaultFolder(path_FromText(folder.path()));
  // Has to come before the script below, which calls `walk` by name.
  bi_Register(session.engine().env().vm().globals, {sym_NameStoreFind("walk"), &walk, "*"});
  // The result is not asserted, as the walk may leave output of its own; the count travels to the
  // next run in the global `reached`. The closing updateStage draws the stage after all the
  // changes.
  session.run(std::string(kCast) + R"(
    global reached
    menus = new(#field)
    menus.text = "menu: File" & RETURN & "Open/O|put 1" & RETURN & "(-" & RETURN & "!*Bold<B"
    installMenu menus
    reached = walk()" +
              GetParam() + R"(, VOID, 0, 1, -1, -2147483647 - 1, 0.5, "", "x", #x, [], [#a: 1],  \
      point(1, 2), rect(4, 4, 1, 1), rgb(1, 2, 3), member(1), member(99), sprite(1), image(2, 2, 8))
    updateStage)");
  EXPECT_EQ(session.run("global reached\nput reached > 0"), "1");
}

// The cast script makes members 1 to 12 and the test a field after them, so member(99) names one
// that was never made. Sprites 1 to 4 show members 1, 2, 4 and 6, while sprite(9) is given none.
INSTANTIATE_TEST_SUITE_P(
    Of, Vocabulary,
    testing::Values("VOID", "_movie", "_player", "_system", "_key", "_mouse", "_sound", "_global", "_accelerometer",
                    "_gyroscope", "_touches", "actor()", "the stage", "window().new(\"w\")", "window()",
                    "window().new(\"w\").titlebarOptions", "window().new(\"w\").appearanceOptions",
                    "_movie.displayTemplate", "_movie.displayTemplate.titlebarOptions.duplicate()", "_movie.member",
                    "_movie.castLib", "_movie.sprite", "_movie.channel", "castLib(1).member", "_touches.alltouches",
                    "alltouches(1)", "lastMoved(1)", "script(3)", "castLib(1)", "channel(0)", "channel(1)", "sprite(0)",
                    "sprite(1)", "sprite(2)", "sprite(3)", "sprite(4)", "sprite(9)", "sprite(1000)", "member(1)",
                    "member(2)", "member(3)", "member(4)", "member(5)", "member(6)", "member(7)", "member(8)",
                    "member(9)", "member(10)", "member(11)", "member(12)", "member(99)", "image(4, 4, 32)", "[1, 2]",
                    "[#a: 1]", "rect(0, 0, 1, 1)", "rgb(1, 2, 3)", "date(2000, 1, 1)", "vector(1, 2, 3)",
                    "timeout().new(\"t\", 9, #x)", "_menuBar", "_menuBar.getAt(1)", "_menuBar.getAt(1).getAt(1)"));

}  // namespace
}  // namespace ruvi
