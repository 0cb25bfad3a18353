/*
 * Exercises the ways in which host code enters the interpreter: calling a handler, sending an
 * event, stepping by line, resuming a suspended frame and applying initial properties. Most tests
 * compile a script into the fixture's one machine, enter it through a zvq_ or evt_ function, and
 * compare the printed text or the answer. Scripts and suspended frames last from one step of a
 * test to the next, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "script/core/conversions.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/run.h"
#include "script/interpreter/script_services.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

class Entries : public testing::Test {
 protected:
  Ref<ScriptBlock> compile(std::string_view text, CompileKind kind = CompileKind::Movie, int member = 1,
                           int context = 1) {
    return zvq_CompileText(vm, context, text, {kind}, member);
  }
  // Lets a test do host work in the middle of a running handler, as closeIt, hold and backTo do.
  void addBuiltin(const char* name, BuiltinFunction function) {
    bi_Register(vm.globals, {sym_NameStoreFind(name), function, "*"});
  }

  ScriptRunner runner;
  // Refers into runner, so it has to be declared after it.
  VmContext& vm = runner.vm();
};

TEST_F(Entries, StoredCodeIsCheckedBeforeItRuns) {
  const struct {
    std::vector<uint8_t> code;
    const char* outcome;
  } cases[] = {
      {{0x00, 0x5E, 9, 0x81, 0x01, 0x80, 0x42, 1, 0x57, 1}, "-128"},           // no-operations; a wide pushint8
      {{0x41, 5, 0x41, 6, 0x50, 0, 0x41, 7, 0x52, 9, 0x42, 1, 0x57, 1}, "5"},  // stores that have nowhere to go
      {{0x53, 200, 0x01}, "error 51"},
      {{0x54, 1, 0x01}, "error 51"},
      {{0x53, 3, 0x41, 1, 0x01}, "error 51"},  // into an operand
      {{0x44, 3, 0x01}, "error 51"},
      {{0x65, 1, 0x01}, "error 51"},
      {{0x03, 0x54, 1}, "error 127"},  // a loop that leaks
      {{0x03, 0x03, 0x24, 0x01}, "error 51 fatal"},
      {{0x03, 0x05, 0x01}, "error 51 fatal"},
      {{0x4C, 0, 0x01}, "error 51 fatal"},
      {{0x43, 4, 0x1E, 0x01}, "error 51 fatal"},
      {{0x03, 0x41}, "error 51 fatal"},
  };
  for (const auto& [code, outcome] : cases) {
    // A machine for each case, because a fatal one runs nothing afterwards: the last check expects
    // put 1 to print nothing there.
    ScriptRunner own;
    const auto script = own.compile("on main\nreturn\nend");  // the names are main and return
    // Replaced after compiling, so the handler keeps its names but not the compiler's code.
    script->handlers[0].code = code;
    ScriptValue result;
    zvq_CallCastLibHandler(own.vm(), 1, sym_NameStoreFind("main"), {}, &result);
    EXPECT_EQ(own.takeOutput() + val_ToString(own.vm(), result) + (own.vm().fatal ? " fatal" : ""), outcome);
    EXPECT_EQ(own.runStatements("put 1"), own.vm().fatal ? "" : "1");
  }
}

TEST_F(Entries, CallHandlerTellsWhatHappenedAndReportsOnlyWhenAsked) {
  compile("on offset a\rreturn 10 / a\rend");
  const ScriptValue two = 2, zero = 0;
  ScriptValue result;
  EXPECT_EQ(zvq_CallHandler(vm, sym::offset, {&two, 1}, &result), kOk);
  EXPECT_TRUE(result.identical(5));
  // With builtinsOnly the script's handler is passed over, and the built-in offset refuses a
  // single argument.
  EXPECT_EQ(zvq_CallHandler(vm, sym::offset, {&two, 1}, &result, {.builtinsOnly = true}), kErrBadParam);
  EXPECT_EQ(zvq_CallHandler(vm, sym::vimbo, {&two, 1}), kErrHandlerNotFound);
  // 10 / 0 fails inside the handler; the caller learns it from the return value, and nothing is
  // printed until reportErrors is set.
  EXPECT_EQ(zvq_CallHandler(vm, sym::offset, {&zero, 1}), kErrBadParam);
  EXPECT_EQ(runner.takeOutput(), "");
  zvq_CallHandler(vm, sym::offset, {&zero, 1}, nullptr, {.reportErrors = true});
  EXPECT_EQ(runner.takeOutput(), "error 6");
  EXPECT_FALSE(vm.failed());
}

TEST_F(Entries, EventsFindTheirHandlers) {
  // The loose put answers ExitFrame, and mouseUpOutSide is found despite its capitals. A handler
  // that passes counts as not having taken the event, so KeyUp answers false, as does KeyDown,
  // which has no handler.
  const auto script = compile("put 0\ron mouseUpOutSide\rput 26\rend\ron keyUp\rpass\rend", CompileKind::Score);
  EXPECT_TRUE(evt_SendEventToScript(vm, script.get(), ScriptEvent::ExitFrame));
  EXPECT_TRUE(evt_SendEventToScript(vm, script.get(), ScriptEvent::MouseUpOutside));
  EXPECT_FALSE(evt_SendEventToScript(vm, script.get(), ScriptEvent::KeyUp));
  EXPECT_FALSE(evt_SendEventToScript(vm, script.get(), ScriptEvent::KeyDown));

  compile("on idle\rput 11\rend");
  const int other = zvq_AddScriptContext(vm);
  EXPECT_FALSE(evt_SendEventToCastLibScripts(vm, other, ScriptEvent::Idle));
  // Contexts count from 1 and slots from 0. Once slot 0 is the fallback, the idle handler of
  // context 1 answers for the new context.
  vm.globals.slotAt(other - 1)->context.fallbackSlot = 0;
  EXPECT_TRUE(evt_SendEventToCastLibScripts(vm, other, ScriptEvent::Idle));
  EXPECT_EQ(runner.takeOutput(), "0\n26\n11");
}

TEST_F(Entries, TheLowestMemberOwnsAHandlerNameUntilItGoes) {
  const auto low = compile("on foo\rput 3\rend", CompileKind::Movie, 3);
  compile("on foo\rput 5\rend", CompileKind::Movie, 5);
  EXPECT_EQ(runner.runStatements("foo"), "3");
  zvq_ReleaseScript(low.get());
  // Calls the main that runStatements left, so its call to foo must now find member 5 and not the
  // released handler.
  EXPECT_EQ(runner.call("main"), "5");
}

TEST_F(Entries, AClosedContextLastsWhileItsScriptRuns) {
  addBuiltin("closeIt", [](ScriptCall& call) { return zvq_ForgetScriptContext(call.vm, 2), ScriptValue(); });
  // The new context gets number 2, the one that closeIt forgets while this handler is still
  // running.
  compile("on idle\rcloseIt\rput #still\rend", CompileKind::Movie, 1, zvq_AddScriptContext(vm));
  evt_SendEventToCastLibScripts(vm, 2, ScriptEvent::Idle);
  EXPECT_EQ(runner.takeOutput(), "#still");
  EXPECT_EQ(vm.globals.slotAt(1), nullptr);
}

TEST_F(Entries, SuspendedHandlersResumeWhereTheyStopped) {
  addBuiltin("hold", [](ScriptCall& call) { return zvq_SuspendAtFrame(call.vm), ScriptValue(); });
  addBuiltin("backTo", [](ScriptCall& call) { return zvq_UnwindToFrame(call.vm, call.integer(1)), ScriptValue(); });
  compile(
      "on one\rhold\rput 1\rend\ron two\rput inner([2]) + 1\rend\ron inner l\rhold\rreturn l[1]\rend\r"
      "on toOne\rbackTo 0\rput #never\rend\ron toTwo\rbackTo 1\rput #never\rend");
  // Here one waits at position 0 and two, with inner above it, at position 1. Going back to 1 lets
  // inner return 2, so two prints 2 + 1 = 3; going back to 0 then finishes one. The handlers that
  // call backTo are given up, so #never is not printed.
  EXPECT_EQ(runner.call("one"), "");
  EXPECT_EQ(runner.call("two"), "");
  EXPECT_EQ(runner.call("toTwo"), "3");
  EXPECT_EQ(runner.call("toOne"), "1");

  runner.call("one");  // positions 2 and 3
  runner.call("one");
  // Drops position 2 and leaves 3, which keeps its number.
  zvq_DropFramesThrough(vm, 2);
  EXPECT_EQ(vm.frames.size(), 1u);
  zvq_UnwindToFrame(vm, 3);
  zvq_RunEntered(vm, RunState::Resume);
  EXPECT_EQ(runner.takeOutput(), "1");
  EXPECT_EQ(runner.call("toOne"), "");
  EXPECT_TRUE(vm.frames.empty());
}

TEST_F(Entries, StepsStopAtEachNewLineAndErrorsNameTheirs) {
  const auto script = compile("on idle\rx = 1\r\rinner\rput x + 1 / 0\rend\ron inner\rnothing\rend");
  vm.globals.reportRunError = [](VmContext& failed) { failed.result = zvq_CurrentLine(failed); };
  std::vector<int> lines;
  for (zvq_Run(vm, RunState::StepOver, script.get(), 0); vm.runState == RunState::AtLine;
       zvq_Run(vm, RunState::StepOver)) {
    lines.push_back(vm.lastLine);
  }
  EXPECT_EQ(lines, (std::vector{1, 3, 4}));
  // The stepped run failed too and set the result, so it is cleared to show that the plain run
  // reports 4 by itself.
  vm.result = kVoid;
  evt_SendEventToScript(vm, script.get(), ScriptEvent::Idle);
  EXPECT_EQ(vm.result.integer(), 4);
}

TEST_F(Entries, TellBlocksEndEvenWhenTheHandlerLeavesThem) {
  struct Target : ValueObject {
    Symbol ilk(VmContext&) const override { return sym::window; }
    // The token is the address of log, which tellEnd casts back to write to it.
    void* tellBegin(VmContext&) override { return &(log += "<"); }
    void tellEnd(VmContext&, void* token) override { *static_cast<std::string*>(token) += ">"; }
    bool tellMessage(ScriptCall& call) override {
      return log += sym_GetName(call.message), zvq_CallBySymbolNoObject(call), true;
    }
    std::string log;
  };
  const auto target = makeRef<Target>();
  const ScriptValue argument = target;
  compile("on idle w\rtell w to put 1\rtell w\rtell w to missing\rend tell\rend");
  zvq_CallCastLibHandler(vm, 1, sym::idle, {&argument, 1});
  // The one-line tell opens and closes around put. Then missing fails inside two open tells,
  // before end tell is reached, and both are still closed.
  EXPECT_EQ(target->log, "<put><<missing>>");
  EXPECT_EQ(runner.takeOutput(), "1\nerror 4");
}

TEST_F(Entries, BehavioursGetTheirInitialProperties) {
  const auto script = compile(
      "property a, b\ron getPropertyDescriptionList\rreturn [\"a\": [#default: 4], #b: [:]]\rend", CompileKind::Parent);
  const auto instance = val_NewScriptInstance(vm, *script);
  // The string key "a" names the property a, and b has no #default, so it is left out.
  EXPECT_EQ(val_LiteralText(vm, evt_GetPropertyDefaults(vm, *instance)), "[#a: 4]");
  const auto propertiesAfter = [&](std::string_view text) {
    evt_ApplyInitializerText(vm, *instance, text);
    return val_LiteralText(vm, instance->properties.entryAt(0).value) +
           val_LiteralText(vm, instance->properties.entryAt(1).value);
  };
  // The script has no property c, so that entry is dropped.
  EXPECT_EQ(propertiesAfter("[#a: 1, \"b\": #x, #c: 2]"), "1#x");
  EXPECT_EQ(propertiesAfter("[#a: -1, #b: [2]]"), "-1[2]");
}

}  // namespace
}  // namespace ruvi
