#include <gtest/gtest.h>

#include "movie/upcalls.h"
#include "platform/input/input_state.h"
#include "platform/system/timer.h"
#include "support/headless_player.h"

namespace ruvi {

// A long effect or load gives timers their turn now and then. Input only says that it is there: the main loop
// delivers it once the effect has been cut short.
TEST(PeriodicYield, RunsTimersAtMostEveryFiftyMillisecondsAndLeavesInputWaiting) {
  AuthoringSession session;
  PlayerRecord& player = *session.engine().data()->player;
  int runs = 0;
  const Timer timer(10, [&] { ++runs; });
  time_Wait(60'000);
  EXPECT_FALSE(plr_PeriodicYield(player));
  EXPECT_EQ(runs, 1);
  time_Wait(20'000);
  EXPECT_FALSE(plr_PeriodicYield(player));
  EXPECT_EQ(runs, 1);
  ui_PostEvent({.type = EventType::KeyDown, .character = 'a'});
  time_Wait(40'000);
  EXPECT_TRUE(plr_PeriodicYield(player));
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(ui_HasPendingInput());
  session.tick();
  EXPECT_FALSE(ui_HasPendingInput());
}

}  // namespace ruvi
