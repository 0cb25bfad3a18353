// Throws unfit values at every function and property of JavaScript's top-level objects, as a script would. The
// sanitizers are the judge; what is asserted is only that the walk reached them and that both languages still work.
#include <gtest/gtest.h>

#include <algorithm>

#include "player/events/member_scripts.h"
#include "script/interpreter/script_services.h"
#include "support/headless_player.h"

namespace ruvi {

// `pass`, `abort` and `ilk` with arguments end the walk, `beep` takes as long as it is asked to, tracing would fill
// the output, and the others reach outside the player or end the movie. An alertHook that lets an alert be shown
// sends a go to a missing movie on to open it, which fails and leaves a blank movie in place of the walk's.
constexpr std::string_view kWalk = R"(
var spared = ["pass", "abort", "ilk", "beep", "open", "openURL", "quit", "halt", "restart", "shutDown", "saveMovie",
              "traceScript", "traceLoad", "traceLogFile", "alertHook"];
var unfit = [undefined, null, 0, -1, 2.5, 1e12, "", "x", [], {}, () => 1, symbol("a"), list(), point(1, 2)];
function attempt(action) {
  try { action(); } catch (e) {}
}
function walk() {
  var reached = 0;
  for (var objectName of ["_global", "_player", "_movie", "_key", "_mouse", "_sound", "_system"]) {
    var object = _global[objectName];
    for (var name of Object.getOwnPropertyNames(object)) {
      if (spared.includes(name) || (object === _global && !/^[a-z]/.test(name))) continue;
      var found = Object.getOwnPropertyDescriptor(object, name);
      if (found.get) attempt(() => object[name]);
      for (var value of unfit) {
        if (found.set) attempt(() => { object[name] = value; });
        if (typeof found.value != "function") continue;
        attempt(() => found.value.call(object, value));
        attempt(() => found.value.call(object, value, value, 1));
        attempt(() => new found.value(value, value));
      }
      if (typeof found.value == "object") {
        for (var value of unfit) attempt(() => found.value[value]);
        attempt(() => found.value.count);
      }
      ++reached;
    }
  }
  return reached;
})";

TEST(JavaScriptVocabulary, TakesUnfitValuesEverywhere) {
  AuthoringSession session;
  VmContext& vm = session.engine().env().vm();
  std::string source(kWalk);
  std::ranges::replace(source, '\n', '\r');
  const Ref<ScriptBlock> walk =
      zvq_CompileText(vm, activeScriptContext(session.engine().env()), source, {CompileKind::Movie, true, true});
  ASSERT_TRUE(walk);
  testing::internal::CaptureStderr();
  // What the walk prints ends with what it answers.
  const auto lastLine = [&](std::string_view statements) {
    const std::string output = session.run(statements);
    return output.substr(output.rfind('\n') + 1);
  };
  EXPECT_GT(std::atoi(lastLine("put walk()").c_str()), 150);
  EXPECT_EQ(lastLine("put 1 + 1, ilk(walk())"), "2 #integer");
  testing::internal::GetCapturedStderr();
}

}  // namespace ruvi
