#include <gtest/gtest.h>

#include <string>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// A bevel applied to a part of an image reads the image's alpha around that part, one pixel past the light's whole
// offset on each side. The light of angle 315 at distance 4 puts the forward sample 2.83 pixels right and down, so
// the last column of a red square, with an opaque stripe two columns to its right, samples the stripe: 212 ahead,
// 42 behind, a highlight of alpha 170 that turns the red to (255, 170, 170); at the bottom row, the stripe below
// softens the shadow of the empty rows under the square to (212, 0, 0) and (248, 0, 0). With blur sizes 1 there is no
// blur, so quality 0 draws as quality 1 does. Before, with quality 0 the mask had no room for the last pixel of the
// footprint: the samples read the next row's first byte instead of the stripe, and the edge came out dark (213, 0, 0)
// and black.
TEST(BevelFilter, QualityZeroSamplesTheImageJustPastTheBevelledPart) {
  TestBundle bundle;
  const std::string movie = R"(on startMovie
  repeat with q in [0, 1]
    im = image(40, 30, 32, 8)
    im.setAlpha(0)
    im.fill(rect(10, 5, 20, 15), rgb(255, 0, 0))
    im.fill(rect(22, 0, 23, 30), rgb(0, 0, 255))
    im.fill(rect(0, 17, 40, 18), rgb(0, 0, 255))
    f = filter(#BevelFilter)
    f.quality = q
    f.blurX = 1
    f.blurY = 1
    f.angle = 315
    im.applyFilter(f, rect(10, 5, 20, 15))
    member(q + 1).image = im
  end repeat
end
on exitFrame
  go the frame
end)";
  ASSERT_EQ(bundle.author("a.vmov",
                          "repeat with c = 1 to 2\n  b = new(#bitmap)\n  b.image = image(40, 30, 32)\n"
                          "  b.regPoint = point(0, 0)\nend repeat\nbeginRecording\n"
                          "sprite(1).member = member(1)\nsprite(1).loc = point(0, 0)\n"
                          "sprite(2).member = member(2)\nsprite(2).loc = point(50, 0)\nupdateFrame\nendRecording\n"
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie",
                          {{"kMovie", movie}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "");
  for (const int left : {0, 50}) {
    EXPECT_EQ(player.pixel(left + 19, 7) & 0xFFFFFF, 0xFFAAAAu) << left;
    EXPECT_EQ(player.pixel(left + 15, 14) & 0xFFFFFF, 0xD40000u) << left;
    EXPECT_EQ(player.pixel(left + 19, 14) & 0xFFFFFF, 0xF80000u) << left;
  }
}

}  // namespace
}  // namespace ruvi
