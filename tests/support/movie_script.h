// A movie made of one movie script, played headless, for tests that need only what its handlers print.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/headless_player.h"

namespace ruvi {

// Makes the bundle's movie "a.vmov" with the members that the statements `members` make, which find `texts` in
// globals, and then `movieScript` as its movie script; answers the output.
inline std::string authorWithMovieScript(TestBundle& bundle, const std::string& members, const std::string& movieScript,
                                         ScriptTexts texts = {}) {
  texts["kMovieScript"] = movieScript;
  return bundle.author("a.vmov", members + "\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                       texts);
}

// Makes the bundle's movie with `movieScript` as its movie script, plays it for `ticks` ticks and answers the output.
inline std::string playMovieScript(TestBundle& bundle, const std::string& movieScript, int ticks) {
  EXPECT_EQ(authorWithMovieScript(bundle, "", movieScript), "");
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
}

}  // namespace ruvi
