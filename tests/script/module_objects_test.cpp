#include <fmt/core.h>

#include "interfaces/kit/default_value.h"
#include "registry/registry.h"
#include "script/interpreter/invoke.h"
#include "script/modules/message_table.h"
#include "script/modules/module_value.h"
#include "script/modules/plix_modules.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

// Has one property, `x`, and a method `add` that answers its second argument. A chain through `fog` comes back to
// the gauge, which takes runs of such steps itself; `y` and indexes past 9 lead nowhere. A step through `tap` comes
// back too, after calling the script's handler `tapped` (when a script runs) with the number of taps so far.
class Gauge final : public Component<DefaultValue> {
 public:
  static inline VmContext* script = nullptr;
  static inline int live = 0;

  Gauge() { ++live; }
  ~Gauge() { --live; }

  ZunResult GetIlk(Symbol& ilk) override {
    ilk = sym::level;
    return kOk;
  }
  ZunResult StringRep(ScriptValue& text) override {
    text = "100%s \\n";
    return kOk;
  }
  ZunResult GetProp(const ScriptValue&, Symbol name, ValueSpan indexes, ScriptValue& value) override {
    value = indexes.empty() ? x_ : indexes[0];
    return name == sym::x ? kOk : kErrNoSuchProperty;
  }
  ZunResult SetProp(Symbol name, ValueSpan, const ScriptValue& value) override {
    x_ = value;
    return name == sym::x ? kOk : kErrReadOnlyProperty;
  }
  ZunResult AccessPropRef(const ScriptValue&, Symbol name, ValueSpan indexes, ScriptValue&) override {
    if (!indexes.empty() && indexes[0].isInteger() && indexes[0].integer() > 9) return kErrIndexOutOfRange;
    if (name == sym_NameStoreFind("tap") && script) {
      const ScriptValue count = ++taps_;
      return zvq_CallHandler(*script, sym_NameStoreFind("tapped"), {&count, 1});
    }
    return name == sym::y ? kErrNoSuchProperty : kOk;
  }
  size_t AccessPropChain(const ScriptValue& self, std::span<const PropertyStep> steps, ScriptValue& value) override {
    size_t taken = 0;
    while (taken < steps.size() && steps[taken].dotted && steps[taken].name == sym::fog) ++taken;
    if (taken > 0) value = self;
    return taken;
  }
  ZunResult CallMethod(ZunMmCallInfo& call) override {
    if (call.method != sym::add) return call.method == sym::build ? kErrOutOfRange : kErrNoSuchMethod;
    call.result = call.args[1];
    return kOk;
  }

 private:
  ScriptValue x_;
  int taps_ = 0;
};

constexpr char kMessageTable[] =
    "plix Probe -- for tests\n"
    "new object me\n"
    "forget object me\n"
    "-- a comment\n"
    "greet object me, string who\n"
    "+ shared object me, *\n"
    "/ on secret object me\n"
    "* gauge\n"
    "* forgotten\n"
    "* gauges\n"
    "tally integer n\n"
    "ring object me\n";

// Answers the method's line and its number of arguments as two digits. `ring` first calls the script's handler `rang`
// (when a script runs).
class Probe final : public Component<IZunMmXScript> {
 public:
  static constexpr ZunID kClassId{"5B0E7A10-31C4-4E2B-9A55-0D6C1F7E8A01"};
  static inline int forgotten = 0;

  ZunResult Call(ZunMmCallInfo& call) override {
    enum { kNew, kForget, kGauge = 5, kForgotten, kGauges, kTally, kRing };
    if (call.methodIndex == kForget) ++forgotten;
    if (call.methodIndex == kRing && Gauge::script) zvq_CallHandler(*Gauge::script, sym_NameStoreFind("rang"), {});
    if (call.methodIndex > kForget) call.result = 10 * call.methodIndex + call.args.size();
    if (call.methodIndex == kGauge) call.result = val_NewModuleValue(makeRef<Gauge>());
    if (call.methodIndex == kForgotten) call.result = forgotten;
    if (call.methodIndex == kGauges) call.result = Gauge::live;
    return kOk;
  }
};

ZunResult registerProbe(RegCache& cache, IZunCallback&) {
  cache.AddEntry(Probe::kClassId, IZunMmXScript::kId).Put(key::kMsgTable, std::string(kMessageTable));
  return kOk;
}

void expectOutputsWithProbe(std::initializer_list<OutputCase> cases) {
  static constexpr ClassRow kClasses[] = {classRow<Probe>()};
  static const ModuleRow kModule{"Probe", kClasses, registerProbe};
  const ModuleRow* const modules[] = {&kModule};
  const RegistryScope registry(modules);
  for (const OutputCase& test : cases) {
    Probe::forgotten = 0;
    ScriptRunner runner;
    if (plixModules(runner.vm()).empty()) plix_RegisterBuiltInModules(runner.vm());
    expectOutput(runner, test);
  }
}

TEST(ModuleObjects, ScriptModules) {
  expectOutputsWithProbe({
      {R"(m = plix("probe"); i = m.new(); put m.name, ilk(i), i.greet("x"), i.secret(), m.shared(1, 2))",
       R"("Probe" #instance 22 41 33)"},
      {R"(put plix(1).interface() contains "greet", plix(1).interface() contains "secret")", "1 0"},
      {"i = plix(1).new(); put forgotten(); i = 0; put forgotten()", "0 | 1"},
      // A method called as a command leaves its value in the result; a message that the table does not list goes
      // to the instance as any message would.
      {R"(i = plix(1).new(); i.greet("x"); put the result; put i.ilk, i.ilk(#instance))", "22 | #instance 1"},
      {"plix(1).new().greet(5)", "error 10"},
      {"plix(1).new().nosuch()", "error 5"},
      {"plix(1).new().greet()", "error 25"},
      {R"(plix(1).greet("x"))", "error 74"},
      {"put plix(2)", "error 75"},
      {"put plix(1, 2)", "error 21"},
  });
}

TEST(ModuleObjects, ModuleValues) {
  expectOutputsWithProbe({
      {"g = gauge(); g.x = 4; put g.x, g.x[7], ilk(g), g + 1, 2 + g, g", R"(4 7 #level 1 2 100%s \n)"},
      {"g = gauge(); g.x = 4; put g.fog.x", "4"},
      // Chains, whether the value takes their steps or the host does, and what a missing property falls back on.
      {"g = gauge(); g.x = 4; put g.fog.fog.fog.x, g.fog[3].fog.x, g.fog.fog.ilk", "4 4 #level"},
      {"g = gauge(); put g.fog.fog.y", "error 55"},
      {"g = gauge(); put g.y.x", "error 55"},
      // A step through an index past the property's items is an index out of range; any other failure, no property.
      {"g = gauge(); put g.fog[10].x", "error 60"},
      {"g = gauge(); put g.y[1].x", "error 55"},
      {"g = gauge(); g.y = 4", "error 57"},
      {"gauge().build()", "error 61"},
  });
}

// A chain's steps, whether the value takes them in one call or each goes alone as under a line hook, run the script
// that a step calls in order, stop where a step fails, and keep no value that they passed through.
TEST(ModuleObjects, ChainsRunTheScriptsOfTheirStepsInOrder) {
  static constexpr ClassRow kClasses[] = {classRow<Probe>()};
  static const ModuleRow kModule{"Probe", kClasses, registerProbe};
  const ModuleRow* const modules[] = {&kModule};
  const RegistryScope registry(modules);
  const std::pair<const char*, const char*> cases[] = {
      {"g = gauge()\ng.x = 4\nput g.tap.fog.tap.x\nput g.fog.y.tap.x", "1\n2\n4\nerror 55"},
      // The script of the third step fails, which fails the step.
      {"g = gauge()\nput g.tap.tap.tap.tap.x", "1\n2\n3\nerror 121"},
      {"g = gauge()\ng.x = 4\nrepeat with i = 1 to 3\nx = g.fog.fog.x + g.fog[3].fog.x\nend repeat\n"
       "put x, gauges()\ng = 0\nput gauges()",
       "8 1\n0"},
  };
  for (const auto& [statements, output] : cases) {
    for (const bool stepping : {false, true}) {
      ScriptRunner runner;
      if (stepping)
        runner.vm().lineHook = [](VmContext&, RunState, ScriptBlock&, int, int) { return RunState::Running; };
      if (plixModules(runner.vm()).empty()) plix_RegisterBuiltInModules(runner.vm());
      Gauge::script = &runner.vm();
      EXPECT_EQ(
          runner.run(fmt::format("on main\n{}\nend\non tapped n\nput n\nif n = 3 then x = 1 / 0\nend", statements)),
          output)
          << statements << (stepping ? " (stepping)" : "");
      Gauge::script = nullptr;
    }
  }
}

// One call site or chain that meets a module instance, a script instance, a list, a module value or VOID in turn
// answers in the fast loop as the opcode table answers it under a line hook, errors, the result and counts alike.
TEST(ModuleObjects, CallSitesAnswerAlikeWhateverObjectTheyMeet) {
  static constexpr ClassRow kClasses[] = {classRow<Probe>()};
  static const ModuleRow kModule{"Probe", kClasses, registerProbe};
  const ModuleRow* const modules[] = {&kModule};
  const RegistryScope registry(modules);
  const std::pair<const char*, const char*> cases[] = {
      {"m = plix(1)\nrepeat with o in [m.new(), gS.new(), m.new(), gS.new(), m.new()]\nput hit(o)\nend repeat\n"
       "put forgotten()",
       "22\n\"s:x\"\n22\n\"s:x\"\n22\n2"},
      // As a command the value goes to the result.
      {"i = plix(1).new()\ns = gS.new()\nrepeat with o in [i, s, i]\no.greet(\"x\")\nput the result\nend repeat\n"
       "i.forget()\nput the result",
       "22\n\"s:x\"\n22\nVOID"},
      {"i = plix(1).new()\nput hit(i)\nput hit([1, 2])", "22\nerror 5"},
      {"i = plix(1).new()\nput hit(i)\nput hit(plix(1))", "22\nerror 74"},
      {"i = plix(1).new()\nput hit(i)\nput i.greet(5)", "22\nerror 10"},
      {"i = plix(1).new()\nput i.greet(\"a\", \"b\")", "error 25"},
      {"i = plix(1).new()\nput i.greet(i.greet(\"a\"))", "error 10"},
      {"i = plix(1).new()\nput i.greet(string(i.greet(\"a\")) & \"b\"), i.shared(1, 2, 3)", "22 34"},
      // A receiver that is not of the type that the method's line gives it fails that type's test.
      {"i = plix(1).new()\nput hit(i)\nput i.tally()", "22\nerror 7"},
      // The script that the method calls lets go of the receiver, which lasts until the call is over.
      {"gI = plix(1).new()\nrepeat with n = 1 to 2\nput gI.ring(), forgotten()\ngI = plix(1).new()\nend repeat",
       "91 1\n91 2"},
      // A chain from one site through a module value, lists and a script instance, and one longer than is offered
      // to the value at once.
      {"g = gauge()\ng.x = 4\ns = gS.new()\nrepeat with o in [g, [#fog: [#fog: [#x: 7]]], g, s]\nput rd(o)\nend repeat",
       "4\n7\n4\n9"},
      {"g = gauge()\ng.x = 3\nput g.fog.fog.fog.fog.fog.fog.fog.fog.fog.fog.x, g.fog.fog.fog.fog.fog.fog.fog.fog.x",
       "3 3"},
      {"g = gauge()\nput rd(g)\nput rd(VOID)", "VOID\nerror 12"},
      {"g = gauge()\ng.x = VOID\nput g.fog.x\nput g.fog.x.y", "VOID\nerror 55"},
  };
  for (const auto& [statements, output] : cases) {
    for (const bool stepping : {false, true}) {
      const int64_t liveBefore = ValueObject::liveCount();
      {
        ScriptRunner runner;
        if (stepping) runner.vm().lineHook = [](VmContext&, RunState state, ScriptBlock&, int, int) { return state; };
        if (plixModules(runner.vm()).empty()) plix_RegisterBuiltInModules(runner.vm());
        runner.defineClass("gS",
                           "property fog, x\non new me\nfog = me\nx = 9\nreturn me\nend\n"
                           "on greet me, who\nreturn \"s:\" & who\nend");
        Probe::forgotten = 0;
        Gauge::script = &runner.vm();
        const ScriptValue* const top = runner.vm().stack.top;
        EXPECT_EQ(runner.run(fmt::format("global gS, gI\non main\n{}\nend\non hit o\nreturn o.greet(\"x\")\nend\n"
                                         "on rd o\nreturn o.fog.fog.x\nend\non rang\nglobal gI\ngI = 0\nend",
                                         statements)),
                  output)
            << statements << (stepping ? " (stepping)" : "");
        Gauge::script = nullptr;
        EXPECT_EQ(runner.vm().stack.top, top) << statements;
      }
      EXPECT_EQ(ValueObject::liveCount(), liveBefore) << statements << (stepping ? " (stepping)" : "");
    }
  }
}

TEST(ModuleObjects, FaultyMessageTablesKeepTheirEarlierMethods) {
  const std::pair<std::string, ScriptError> cases[] = {
      {"plix 5", ScriptError::BadModuleName},
      {"/ / hidden", ScriptError::BadMethodLine},
      {"pair integer, 5", ScriptError::BadMethodLine},
      {"pair integer a : integer b", ScriptError::BadMethodSeparator},
  };
  for (const auto& [line, error] : cases) {
    const MessageTable table = plix_ParseMsgTable("new object me\n" + line + "\nforget object me");
    EXPECT_EQ(table.error, error) << line;
    EXPECT_EQ(table.methods.size(), 1u) << line;
  }
}

}  // namespace
}  // namespace ruvi
