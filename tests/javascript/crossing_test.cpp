#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/input/input_state.h"
#include "player/events/member_scripts.h"
#include "player/javascript/bindings.h"
#include "script/interpreter/script_services.h"
#include "script/interpreter/variables.h"
#include "script/trace/trace.h"
#include "support/headless_player.h"

namespace ruvi {

class JavaScript : public testing::Test {
 protected:
  VmContext& vm() { return session.engine().env().vm(); }
  Ref<ScriptBlock> compile(std::string source, CompileKind kind = CompileKind::Movie, bool javaScript = true) {
    std::ranges::replace(source, '\n', '\r');
    return zvq_CompileText(vm(), activeScriptContext(session.engine().env()), source, {kind, true, javaScript});
  }
  // The output of statements in Ormel, with a JavaScript movie script beside them.
  std::string run(const std::string& script, std::string_view statements) {
    const Ref<ScriptBlock> compiled = compile(script);
    const std::string output = session.run(statements);
    zvq_ReleaseScript(compiled.get());
    return output;
  }

  AuthoringSession session;
};

TEST_F(JavaScript, ValuesCrossBothWays) {
  const char* cases[][3] = {
      // The body of f(x), its argument, and what comes back.
      {"return x + 1", "1073741822", "1073741823"},
      {"return x + 1", "1073741823", "1073741824.0000"},
      {"return x * 2", "0.25", "0.5000"},
      {"return x > 1", "2", "1"},
      {"return x", "VOID", "VOID"},
      {"return x.length + x.toUpperCase()", "\"é€\"", "\"2É€\""},
      {"return x.length", "numToChar(65) & chars(\"é\", 1, 1)", "2"},
      {"return x", "#mouseUp", "#mouseUp"},
      {"return x + x.toSource() + x.ilk()", "#a", "\"#a<symbol(\"a\")>#symbol\""},
      {"x.add(x[1] + x.count); x[1] = 'b'; return x", "[5]", "[\"b\", 6]"},
      {"x.b = x.a; return '' + x", "[#a: 1, #b: 0]", "\"<[#a: 1, #b: 1]>\""},
      {"return x.getProp('a')", "[#a: 7]", "7"},
      {"return point(x.right, symbol('b').ilk().toString().length)", "rect(0, 0, 4, 3)", "point(4, 7)"},
      {"return x.add.call({}, 1)", "[]", "VOID"},
      {"var held = list(x); _system.gc(); return held[1]", "[1]", "[1]"},
  };
  for (const auto& [body, argument, expected] : cases) {
    EXPECT_EQ(run(fmt::format("function f(x) {{ {} }}", body), fmt::format("put f({})", argument)), expected) << body;
  }
}

TEST_F(JavaScript, FindsEachPropertyOfManyByItsOwnName) {
  // More names than the engine keeps symbols for, in either case, so that each is found again after another's turn.
  EXPECT_EQ(run("function f(x) { var t = 0; for (var i = 1; i <= 100; i++) t += x['p' + i] * 3 - x['P' + i]; "
                "return t; }",
                "p = [:]\nrepeat with i = 1 to 100\np.setaProp(symbol(\"p\" & i), i)\nend repeat\nput f(p)"),
            "10100");
}

TEST_F(JavaScript, ItsObjectsAnswerOrmel) {
  EXPECT_EQ(run("function f() { return {n: 1, items: [4, 5], add(k) { _system.gc(); return this.n + k; },"
                "birth(n) { this.n = n; return this; }}; }",
                "o = f()\no.n = 10\no.items[0] = 3\nput o.add(o.items[0] + o.items[1]), ilk(o), o.new(4).n"),
            "18 #jobject 4");
}

TEST_F(JavaScript, SharesGlobalsAndHandlers) {
  const auto ormel =
      compile("on twice x\nglobal gNew\nreturn x * 2 + gNew\nend\non date\nend", CompileKind::Movie, false);
  const auto other = compile("function half(x) { return x / 2; }");
  EXPECT_EQ(run("function f() { gScore++; gNew = 1; gFlag = true; gNew++; put(twice(half(gScore)), _movie.twice(0), "
                "gFlag, new Date(0).getTime()); }",
                "global gScore, gFlag\ngScore = 5\nf()\nput gScore, gFlag"),
            "// 8 2 true 0 \n6 1");
}

TEST_F(JavaScript, ParentScriptsMakeInstances) {
  zvq_SetGlobal(vm(), sym_NameStoreFind("gClass"),
                compile("function birth(me, n) { this.n = n; return me; }\nfunction next(me) { return ++me.n; }",
                        CompileKind::Parent));
  EXPECT_EQ(session.run("global gClass\na = gClass.new(1)\nb = gClass.new(10)\nput a.next(), b.next(), a.n, ilk(a)"),
            "2 11 2 #instance");
  EXPECT_THAT(session.run("global gClass\nput gClass.new(1)"), testing::MatchesRegex("<instance \"\" [0-9]+>"));
  // As an Ormel instance does, it takes only properties that it has.
  EXPECT_EQ(session.run("global gClass\na = gClass.new(1)\na.n = 5\nput a.n\na.m = 6"), "5\nerror 55");
}

TEST_F(JavaScript, TheHostClassesAreOnTheGlobalObject) {
  EXPECT_EQ(
      run("function f() { return [typeof _generic, typeof _symbol, typeof access, _menuBar instanceof _generic, "
          "symbol('a') instanceof _symbol, Object.getPrototypeOf(_movie.sprite) === access, "
          "new _symbol().ilk(), new _generic().x, _generic(), Object.keys(_global).includes('_generic')].join(); }\n"
          "function blank() { var e = new _generic(); e.x = 1; return e; }",
          "put f()\nput ilk(blank())"),
      "\"function,function,object,true,true,true,,,,false\"\n#jobject");
}

TEST_F(JavaScript, HostObjectsReachTheBuiltIns) {
  const char* cases[][2] = {
      // In JavaScript, and in Ormel.
      {"_player.ilk() + _global.ilk() + _movie.ilk()", "\"_player_global_movie\""},
      {"[_movie.sprite.count, _player.sound.count, _movie.castLib.count].join()", "\"1000,0,1\""},
      {"_movie.member[1]", "member(1)"},
      {"_sound.channel(2)", "sound(2)"},
      {"new window('w')", "window().new(\"w\")"},
      {"(() => { var n = 0; for (var k in _movie) n++; return n; })()", "69"},
      // Writes to Ormel functions, and to what Ormel cannot set, are ignored.
      {"(() => { 'use strict'; _movie.frame = 3; return _movie.frame; })()", "the frame"},
      {"(() => { _mouse.mouseH = 5; _system.randomSeed = 5; return _mouse.mouseH; })()", "the mouseH"},
  };
  for (const auto& [expression, ormel] : cases) {
    EXPECT_EQ(run(fmt::format("function f() {{ return {}; }}", expression), "put f()"),
              session.run(fmt::format("put {}", ormel)))
        << expression;
  }
}

TEST_F(JavaScript, FailuresAreScriptErrorsAndTheEngineGoesOn) {
  const char* cases[][2] = {
      {"function f() { (", "error 4\nerror 4"},
      {"function f() { throw 5; }", "error 4"},
      {"function f() { f(); }", "error 4"},
      {"function f() { list().getAt(3); }", "error 60"},
      {"function f() { try { list().getAt(3); } catch (e) { put('caught'); } }", "// caught \n1"},
      {"function f() { try { abort(); } finally { put('no'); } }", ""},
  };
  for (const auto& [script, expected] : cases) EXPECT_EQ(run(script, "f()\nput 1"), expected) << script;

  testing::internal::CaptureStderr();
  run("function f() {\n\n  missing();\n}", "f()");
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("line 3\n    missing();"));
}

TEST_F(JavaScript, EscapeEndsAnEndlessLoop) {
  ui_PostEvent({.type = EventType::KeyDown, .keyCode = kKeyEscape});
  EXPECT_EQ(run("function f() { for (;;) try {} catch (e) {} }", "f()\nput 1"), "");
}

TEST_F(JavaScript, WrappersAreHarmlessAfterTeardown) {
  EXPECT_FALSE(vm().globals.javaScript);
  run("function f() { return {n: 1}; }", "global gObject, gList\ngObject = f()\ngList = [f()]");
  jsb_Shutdown(vm());
  EXPECT_EQ(
      run("function f(x) { return typeof x; }", "global gObject, gList\nput gObject, f(gList[1])\nput gList[1].n"),
      "VOID \"undefined\"\nerror 55");
}

// A part of a 3D object that is no value on its own, as a camera's fog or a particle system's emitter, is reached
// from JavaScript as a chain of names reaches it in Ormel: what JavaScript sets through it stays, and a number that it
// refuses names the setting. Methods of the object stay methods.
TEST_F(JavaScript, ReachesThePartsOfA3DObject) {
  EXPECT_EQ(run("function f(c, p) { c.fog.enabled = 1; c.fog.near = 5; p.emitter.numParticles = 7; "
                "p.sizeRange.start = 3; try { c.fog.far = NaN; } catch (e) { put(e.message); } "
                "return c.fog.near + ' ' + p.emitter.numParticles + ' ' + typeof c.pointAt; }",
                "w = new(#quellarin3d)\nc = w.camera(1)\np = w.newModelResource(\"p\", #particle)\nput f(c, p)\n"
                "put [c.fog.enabled, c.fog.near, c.fog.far, p.emitter.numParticles, p.sizeRange.start]"),
            "// This value is not allowed here: #far \n\"5 7 function\"\n[1, 5.0000, 1000.0000, 7, 3.0000]");
}

// A 3D member's families and a node's children are lists that a property reads and methods of the same name, as in
// Ormel: JavaScript calls w.model(1) or w.light("x") as the method and indexes or counts w.model as the member does,
// and w.model read whole crosses back to Ormel as the member's empty list.
TEST_F(JavaScript, CallsOrIndexesTheCollectionsOfA3DMember) {
  const char* cases[][2] = {
      {"return w.model(1)", "model(\"m\")"},
      {"return w.model('m').name + w.light('x').name + w.light(w.light.count).name", "\"mxx\""},
      {"return list(w.shader(1), w.texture(1), w.camera(1), w.group(1), w.motion(1), w.modelResource('b'))",
       "[shader(\"DefaultShader\"), texture(\"DefaultTexture\"), camera(\"DefaultView\"), group(\"World\"), "
       "motion(\"DefaultMotion\"), box(\"b\")]"},
      {"return w.model('none')", "VOID"},
      {"return w.model[1].name + w.model.count + w.model.getAt(1).name", "\"m1m\""},
      {"return typeof w.model", "\"function\""},
      {"return w.model", "[]"},
      {"return w.group(1).child(1).name + w.camera(1).child.count", "\"DefaultView0\""},
      {"return w.model(1).shaderList[1]", "shader(\"DefaultShader\")"},
  };
  for (const auto& [body, expected] : cases) {
    EXPECT_EQ(run(fmt::format("function f(w) {{ {} }}", body),
                  "w = new(#quellarin3d)\nw.newModel(\"m\", w.newModelResource(\"b\", #box))\n"
                  "w.newLight(\"x\", #point)\nput f(w)"),
              expected)
        << body;
  }
  // A family's name given more than its one index fails as the method does in Ormel.
  EXPECT_EQ(run("function f(w) { return w.model(1, 2); }", "w = new(#quellarin3d)\nput f(w)"), "error 21");
}

TEST_F(JavaScript, TheEngineEndsOnceJavaScriptHasReturned) {
  const auto ormel = compile("on unloadEngine\n_system.jsunload()\nend", CompileKind::Movie, false);
  EXPECT_EQ(run("function f() { unloadEngine(); return typeof _movie.frame; }", "put f()"), "\"number\"");
  EXPECT_FALSE(vm().globals.javaScript);
  EXPECT_EQ(run("function f() { return 2; }", "put f()"), "2");
}

TEST_F(JavaScript, TracesItsLines) {
  zvq_SetDebugMode(vm(), true);
  EXPECT_THAT(run("function f() {\n  var a = 1;\n  return a + 1;\n}", "f()"),
              testing::ContainsRegex("--> +var a = 1;\n--> +return a \\+ 1;"));
  // Its top-level code runs while it is compiled.
  zvq_SetGlobal(vm(), sym_NameStoreFind("gClass"),
                compile("function next(me) {\n  return 7;\n}\nnext();", CompileKind::Parent));
  EXPECT_THAT(session.run("global gClass\nput gClass.new().next()"),
              testing::HasSubstr("Handler: next \n--> return 7;"));
}

// The lines of JavaScript that a debugger's hook is told of, when it answers each with `answer`.
std::vector<int> reportedLines;
RunState answer;
RunState noteLine(VmContext&, RunState, ScriptBlock& script, int, int line) {
  if (script.hasFlag(kScriptJavaScript) && line >= 0) reportedLines.push_back(line);
  return answer;
}

TEST_F(JavaScript, ADebuggerStepsOverTheCallsOfALine) {
  // The handler stands on the function's first line, and the engine steps onto closing braces too. Stepping over the
  // Ormel line that calls f skips the handler, though not the lines of JavaScript.
  const std::pair<RunState, std::vector<int>> cases[] = {{RunState::Debug, {3, 4, 1, 2, 5, 6}},
                                                         {RunState::DebugOver, {4, 5, 6}}};
  for (const auto& [state, lines] : cases) {
    zvq_SetDebugMode(vm(), true);
    vm().lineHook = noteLine;
    answer = state;
    reportedLines.clear();
    run("function g() {\n  return 1;\n}\nfunction f() {\n  var a = g();\n  return a + 1;\n}", "f()");
    EXPECT_EQ(reportedLines, lines);
    zvq_SetDebugMode(vm(), false);
  }
}

}  // namespace ruvi
