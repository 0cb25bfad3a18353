// Sprites that scripts give members on channels the score leaves empty, as the next frames play them.
#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// Frame 1 gives empty channel 5 the black square; frame 3 is entered again and again.
const std::string kFrame = R"(on enterFrame
  put the frame && sprite(5).type && sprite(5).member.number
end
on exitFrame
  if the frame = 1 then
    sprite(5).member = member(4)
    sprite(5).loc = point(200, 100)
  end if
  if the frame = 3 then go 3
end
)";

// A puppet keeps its whole record, type and all, however the frame is reached. Without the puppet only the fields
// that the script set are kept: the type is the score's, which stepping on leaves alone and entering a frame again
// decodes afresh as an empty channel.
TEST(ScriptSprites, KeepTheirTypeOnLaterFramesWhilePuppeted) {
  struct Case {
    const char* movieScript;
    const char* output;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"on startMovie\n  puppetSprite 5, TRUE\nend\n",
       "\"1 0 0\"\n\"2 16 4\"\n\"3 16 4\"\n\"3 16 4\"\n\"3 16 4\"\n\"3 16 4\"", 0x000000},
      {"on startMovie\n  sprite(5).puppet = 1\nend\n",
       "\"1 0 0\"\n\"2 16 4\"\n\"3 16 4\"\n\"3 16 4\"\n\"3 16 4\"\n\"3 16 4\"", 0x000000},
      {"--", "\"1 0 0\"\n\"2 16 4\"\n\"3 16 4\"\n\"3 0 4\"\n\"3 0 4\"\n\"3 0 4\"", 0xFFFFFF},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov", {{"kMovie", c.movieScript}, {"kFrame", kFrame}}, 3), "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), c.output) << c.movieScript;
    EXPECT_EQ(player.pixel(200, 100), c.pixel) << c.movieScript;
  }
}

}  // namespace
}  // namespace ruvi
