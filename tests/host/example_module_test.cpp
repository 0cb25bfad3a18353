/*
 * Runs a sample module through its whole life in a headless player. Authoring scripts build a
 * movie with one swatch sprite and save it to a bundle, which a player then loads and plays. The
 * tests read the output window, single pixels and the module's counts of live objects. The module
 * has to be installed before the movie is authored and stay so while it plays.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/host_module.h"
#include "shell/module_table.h"
#include "support/headless_player.h"
#include "swatch_module.h"

namespace ruvi {
namespace {

// The name kMovieScript inside the script stands for the text that the test passes along under
// that name. The shade 255 is 0x0000FF, the colour that the pixel checks look for.
constexpr const char* kAuthoring = R"(
m = new(#swatch)
m.name = "tile"
m.shade = 255
s = new(#script)
s.scriptType = #movie
s.scriptText = kMovieScript
beginRecording
sprite(1).member = m
sprite(1).loc = point(100, 100)
endRecording
)";

// startMovie prints the shades through the module's own script object. A click prints the module's
// count and sets the shade to 65280, which is 0x00FF00.
constexpr const char* kMovieScript = R"(
on startMovie
  put plix("SwatchBook").new().shades()
end
on exitFrame
  go the frame
end
on swatchClicked count
  put count
  member("tile").shade = 65280
end
)";

TEST(ExampleModule, IsMadeSavedReloadedDrawnAndClicked) {
  const ExtraModule installed(kSwatchModule);
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", kAuthoring, {{"kMovieScript", kMovieScript}}), "");
  {
    HeadlessPlayer player(bundle);
    std::vector<std::pair<int32_t, GfxRect>> invalidated;
    // The callback goes in before the first tick, so it also sees what the opening frames would
    // invalidate. Only the shade change made by the click may be recorded.
    player.engine().record().callbacks.spriteInvalidated = [&](MovieContext&, int32_t channel, const GfxRect& rect) {
      invalidated.emplace_back(channel, rect);
    };
    player.tick(10);
    EXPECT_EQ(player.output(), "[255]");
    EXPECT_EQ(player.pixel(110, 110), 0x0000FFu);
    // The point 40 pixels to the right lies outside the swatch.
    EXPECT_NE(player.pixel(150, 110), 0x0000FFu);
    player.click({110, 110});
    player.tick(10);
    EXPECT_EQ(player.output(), "1");
    EXPECT_EQ(player.pixel(110, 110), 0x00FF00u);
    ASSERT_EQ(invalidated.size(), 1u) << "the host application hears the sprite that asked to be drawn again";
    EXPECT_EQ(invalidated[0].first, 1);
    EXPECT_TRUE(invalidated[0].second.contains(GfxPoint{110, 110}));
    EXPECT_GT(liveSwatchObjects(), 0);
    // The module may not be unloaded while the player still holds objects of it. They go with the
    // player at the end of this block, after which both counts are zero and unloading is allowed.
    EXPECT_EQ(host_CanUnloadNow(), kErrInUse);
  }
  EXPECT_EQ(liveSwatchObjects(), 0);
  EXPECT_EQ(host_LiveObjectCount(), 0);
  EXPECT_EQ(host_CanUnloadNow(), kOk);
}

// A module's sprite message goes along the sprite's score scripts as a message to each script, not to an instance:
// the handler takes the module's arguments as they stand, and the first script that handles it ends the delivery,
// so the frame script, which has the handler too, hears nothing.
TEST(ExampleModule, ASpriteMessageReachesTheBehaviourScriptWithTheModulesArguments) {
  const ExtraModule installed(kSwatchModule);
  TestBundle bundle;
  // The members take the numbers 1, 2 and 3 in the order they are made, so scriptNum 2 is the
  // behaviour and frameScript 3 the frame script.
  ASSERT_EQ(bundle.author("a.vmov", R"(
    m = new(#swatch)
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kBehaviour
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame
    beginRecording
    sprite(1).member = m
    sprite(1).loc = point(100, 100)
    sprite(1).scriptNum = 2
    set the frameScript to 3
    endRecording)",
                          {{"kBehaviour",
                            "on swatchClicked count, more\n"
                            "  put ilk(count), count, ilk(more)\n"
                            "end\n"},
                           {"kFrame",
                            "on exitFrame\n  go the frame\nend\n"
                            "on swatchClicked\n  put \"frame\"\nend\n"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  // The first parameter is the count itself, an integer, where an instance would show if one were
  // passed. The module sends one argument, so the second parameter is void.
  for (const char* expected : {"#integer 1 #void", "#integer 2 #void"}) {
    player.click({110, 110});
    player.tick(2);
    EXPECT_EQ(player.output(), expected);
  }
}

}  // namespace

}  // namespace ruvi
