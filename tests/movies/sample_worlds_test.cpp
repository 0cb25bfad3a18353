// The world files that the build writes for authors, played in a movie: the skinned reed of reed.w3d bends on its
// bones as a bones player plays its motion "sway".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr uint32_t kBackground = 0x141E3C;
constexpr int kWidth = 320, kHeight = 240;

// What the behaviour next reports, and where the reed stands in the frame shown then: how many pixels it covers,
// and how far right of its foot its upper half leans on average, in pixels.
struct Report {
  std::string text;
  int covered = 0;
  double lean = 0;
};

Report nextReport(HeadlessPlayer& player) {
  Report report;
  for (int tick = 0; tick < 240 && report.text.empty(); ++tick) {
    player.tick();
    report.text = player.output();
  }
  double upper = 0, lower = 0;
  int upperCount = 0, lowerCount = 0;
  const Frame frame = player.engine().window().shown();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if ((frame.at(x, y) & 0xFFFFFF) == kBackground) continue;
      ++report.covered;
      // The reed stands from a third of the view above its bottom to a quarter below its top: the rows above the
      // middle show its tip, and those of the lowest third its foot.
      if (y < kHeight / 2) upper += x, ++upperCount;
      if (y > kHeight * 2 / 3) lower += x, ++lowerCount;
    }
  }
  if (upperCount > 0 && lowerCount > 0) report.lean = upper / upperCount - lower / lowerCount;
  return report;
}

TEST(SampleWorlds, TheReedBendsOnItsBonesAsABonesPlayerPlaysSway) {
  TestBundle bundle;
  std::filesystem::copy_file(RUVI_REED_FILE, bundle / "reed.w3d");
  const std::string setUp = "m.loadFile(\"" + (bundle / "reed.w3d") + "\")\n" + R"(
m.bgColor = rgb(20, 30, 60)
m.newLight("sun", #directional)
m.newLight("sky", #ambient).color = rgb(90, 90, 90)
reed = m.model("reed")
green = m.newShader("green", #standard)
green.diffuse = rgb(60, 180, 70)
green.texture = VOID
reed.shaderList = green
reed.translate(0, -40, 0)
reed.addModifier(#bonesPlayer)
reed.bonesPlayer.play("sway", TRUE)
put m.motion("sway").type, m.motion("sway").duration, m.model("reed").resource.type
m.saveWorld()
)";
  // A quarter and three quarters into the sway: the root bone's track turns the model, and the tip, which stands
  // at 90 degrees on the stem, leans on it.
  const std::string watcher = R"(property pFrames
on beginSprite me
  pFrames = 0
end
on exitFrame me
  pFrames = pFrames + 1
  reed = sprite(me.spriteNum).member.model("reed")
  p = reed.bonesPlayer
  if pFrames = 15 or pFrames = 45 then
    put p.playing, p.playList[1].name, p.currentTime, integer(reed.transform.rotation.z), integer(p.bone[2].transform.rotation.z)
  end if
  go the frame
end
)";
  EXPECT_EQ(authorWorldBehaviour(bundle, watcher, {.setUp = setUp, .rect = "rect(0, 0, 320, 240)"}),
            "#bones 2000 #fromFile");
  HeadlessPlayer player(bundle);
  const Report right = nextReport(player);
  const Report left = nextReport(player);
  EXPECT_EQ(right.text, "1 \"sway\" 483 -12 67");
  EXPECT_EQ(left.text, "1 \"sway\" 1484 12 113");
  // Half a reed of 80 units bent by some 20 degrees leans its upper half well over, to the right and then the left.
  EXPECT_GT(right.covered, 1000);
  EXPECT_GT(left.covered, 1000);
  EXPECT_GT(right.lean, 10);
  EXPECT_LT(left.lean, -10);
}

}  // namespace
}  // namespace ruvi
