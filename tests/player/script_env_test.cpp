/*
 * Checks that resetting a movie's script environment picks its idle period anew from the movie
 * version.
 */
#include <gtest/gtest.h>

#include "player/bridge/script_runtime.h"
#include "player/core/lifecycle_steps.h"
#include "player/records/script_env.h"
#include "support/test_player.h"

namespace ruvi {
namespace {

TEST(ScriptEnv, OlderMoviesIdleAtTheRuntimesPeriodAndOthersEveryTick) {
  TestPlayer player;
  evt_NewScriptRuntime(*player.player().engineData);
  evt_NewScriptEnv(player.movie());
  MovieScriptEnv& env = *player.movie().scriptEnv;
  // Any value but 1 would do: it tells the runtime's period from the fixed one.
  env.runtime->defaultIdlePeriod = 7;
  // Version 0 gets 1 just as 2048 does, so being below some version is not enough to get the
  // runtime's 7.
  for (const auto& [version, period] : {std::pair{0, 1}, {1500, 7}, {2048, 1}}) {
    env.movieVersion = version;
    evt_ResetEventState(env);
    EXPECT_EQ(env.idlePeriod, period) << version;
  }
  // The environment goes first, as it points to the runtime.
  evt_DisposeScriptEnv(player.movie().scriptEnv);
  evt_DisposeScriptRuntime(*player.player().engineData);
}

}  // namespace
}  // namespace ruvi
