/*
 * Checks the text that debug mode writes while handlers run, and the formatter zvq_FormatOut,
 * which hands its text to a sink piece by piece and stops when the sink returns false.
 */
#include "script/trace/trace.h"

#include <gtest/gtest.h>

#include "script/trace/format_out.h"
#include "support/script_runner.h"

namespace ruvi {
namespace {

TEST(Trace, WritesEachLineAndEachChangeOfHandler) {
  ScriptRunner runner;
  runner.compile("on main\n  nothing\n  nothing\n\n  inner -- go\nend\non inner\n  exit\nend");
  zvq_SetDebugMode(runner.vm(), true);
  const std::string traced = runner.call("main");
  // Neither the second nothing nor the blank line gets a line of its own here; a lone dot stands
  // before the call of inner.
  EXPECT_NE(traced.find("Handler: main \n--> nothing\n.--> inner -- go\n== Script:  Handler: inner \n--> exit\n"),
            std::string::npos)
      << traced;
  zvq_SetDebugMode(runner.vm(), false);
  EXPECT_EQ(runner.call("main"), "");
}

TEST(FormatOut, FollowsItsDirectives) {
  ScriptRunner runner;
  std::string text;
  zvq_FormatOut(runner.vm(), zvq_PStringSink(text), "%5d|%2s|%3p|%lx %x %d|%v%q%d\\n\\%\n", 42, "ab", "c", 255, -1,
                int64_t{1} << 32, ScriptValue("s"), 0);
  EXPECT_EQ(text, "42   |ab  |c  |ff ffffffff 0|\"s\"\r%\r");
}

TEST(FormatOut, NeverSplitsACharacter) {
  ScriptRunner runner;
  std::string euros;
  for (int i = 0; i < 1000; ++i) euros += "€";
  std::vector<size_t> pieces;
  const TextSink takeTwo = [&](std::string_view piece) {
    pieces.push_back(piece.size());
    return pieces.size() < 2;
  };
  // A euro sign takes three bytes, so 1020 bytes are 340 whole characters. The sink refuses after
  // the second piece, and the last 960 bytes are never offered.
  EXPECT_FALSE(zvq_FormatOut(runner.vm(), takeTwo, "%s", euros));
  EXPECT_EQ(pieces, (std::vector<size_t>{1020, 1020}));
}

}  // namespace
}  // namespace ruvi
