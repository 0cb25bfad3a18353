// The shell's handling of the stage's player over its life.
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "player/records/script_env.h"
#include "player/upcalls.h"
#include "player/windows/movie_window.h"
#include "shell/authoring.h"
#include "shell/engine.h"

namespace ruvi {
namespace {

// While authoring, a script may undock the stage into a window of its own; closing the stage's movie docks it again.
TEST(PlayerControl, ClosingTheStageDocksItAgainWhileAuthoring) {
  SteppedClock clock;
  Engine engine;
  engine.record().callbacks.runMode = [] { return std::string("Author"); };
  ASSERT_TRUE(openBlankMovie(engine));
  const Ref<MovieWindow> stage = engine.data()->runtime->windows->stage;
  stage->style &= ~kStyleDocking;
  stage->type = WindowType::Tool;
  stage->rect = {10, 10, 200, 100};

  shell_PlayerClose(engine.player());
  EXPECT_EQ(stage->type, WindowType::Document);
  EXPECT_TRUE(stage->style & kStyleDocking);
  EXPECT_EQ(stage->rect, GfxRect{});
}

}  // namespace
}  // namespace ruvi
