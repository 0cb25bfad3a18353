// What the player tells the window when a movie plays and stops.
#include <gtest/gtest.h>

#include "graphics/color/color_table.h"
#include "movie/cast/cast_table.h"
#include "platform/window/window.h"
#include "player/playback/playback.h"
#include "stage/channels/effect_channels.h"
#include "stage/cycle/frame_cycle.h"
#include "support/score_builder.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

constexpr MovieMemberRef kRainbow = {-1, -2};

// Frame 1 fades through black to the rainbow palette and waits for a click. The new colours are installed at once,
// and shown only once the fade comes back from black.
TEST(PlayState, StoppingShowsThePaletteThatAFadeHadNotShownYet) {
  TestStage stage;
  stage.graphics.colorTable = clr_NewColorTable(kMaxColorCount);
  ASSERT_TRUE(stage.play(buildScore(2, [](int number, FrameBuffer& frame) {
    if (number != 1) return;
    frame[kTempoChannel] = tempoRecord(kWaitClick, 0);
    frame[kPaletteChannel].setMember(effect_field::kMember, kRainbow);
    frame[kPaletteChannel].set(palette_field::kRate, 28);
    frame[kPaletteChannel].set(palette_field::kFlags, 0x60);
  })));
  stage_RunCycleSlice(*stage, kDefaultSliceBudget, nullptr);
  stage->phase = CyclePhase::Waits;
  stage_RunCycleSlice(*stage, kDefaultSliceBudget, nullptr);
  const StageView& view = stage.graphics.view;
  const PlayerMemberRef rainbow = plr_CastLibPosToId(stage.movie(), kRainbow);
  ASSERT_EQ(view.installedPalette, rainbow);
  ASSERT_NE(view.shownPalette, rainbow);

  plr_NotifyPlayState(stage.context);
  EXPECT_NE(view.shownPalette, rainbow);
  plr_NotifyStopState(stage.context);
  EXPECT_EQ(view.shownPalette, rainbow);
}

TEST(PlayState, TheWindowHearsOfPlayingAndStoppingOnlyWhenTheHostAskedAtStartUp) {
  for (const bool asked : {false, true}) {
    TestStage stage;
    Window window;
    stage.graphics.view.window = &window;
    if (asked) stage.engineData.flags = kStartReportPlayState;
    plr_NotifyPlayState(stage.context);
    EXPECT_EQ(window.playState(), asked ? ViewPlayState::Playing : ViewPlayState::Unknown);
    plr_NotifyStopState(stage.context);
    EXPECT_EQ(window.playState(), asked ? ViewPlayState::Stopped : ViewPlayState::Unknown);
  }
}

}  // namespace
}  // namespace ruvi
