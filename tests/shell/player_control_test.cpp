// The shell's handling of the stage's player over its life.
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/files/folders.h"
#include "player/records/script_env.h"
#include "player/upcalls.h"
#include "player/windows/movie_window.h"
#include "shell/authoring.h"
#include "shell/engine.h"
#include "shell/projector.h"
#include "shell/settings.h"
#include "support/temp_folder.h"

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

// A projector given settings that name no movie stops, as the player's start refuses such settings before it is made.
TEST(PlayerControl, AProjectorWithNoMovieToOpenStops) {
  SteppedClock clock;
  const TempFolder bundle;
  path_SetBundleFolder(path_FromText(bundle.path()));
  Settings settings = readSettings();
  EXPECT_TRUE(settings.movies.empty());
  Projector projector(std::move(settings));
  int ticks = 0;
  while (projector.tick() && ++ticks < 10) clock.advanceTicks();
  EXPECT_LT(ticks, 10);
  path_SetBundleFolder({});
}

}  // namespace
}  // namespace ruvi
