// The world files that the build writes for authors, played in a movie: the skinned reed of reed.w3d bends on its
// bones as a bones player plays its motion "sway", and hops by the key-frame motion of motions.w3d as well once a
// key-frame player joins it, saved with its world.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr uint32_t kBackground = 0x141E3C;
constexpr int kWidth = 320, kHeight = 240;

// What the behaviour next reports, and how the reed stands in the frame shown then: how many pixels it covers, and
// the angle from upright, in degrees and positive to the right, of the middle line of its lower part and of its upper
// part. A reed turned whole about its foot leans both parts alike; one bent on its bones leans its upper part more.
struct Report {
  std::string text;
  int covered = 0;
  double lowerLean = 0, upperLean = 0;
};

Report nextReport(HeadlessPlayer& player) {
  Report report;
  for (int tick = 0; tick < 240 && report.text.empty(); ++tick) {
    player.tick();
    report.text = player.output();
  }
  // The middle of each row that the reed covers.
  std::vector<std::pair<int, double>> middles;
  const Frame frame = player.engine().window().shown();
  for (int y = 0; y < kHeight; ++y) {
    int count = 0;
    double sum = 0;
    for (int x = 0; x < kWidth; ++x) {
      if ((frame.at(x, y) & 0xFFFFFF) == kBackground) continue;
      ++count;
      sum += x;
    }
    report.covered += count;
    if (count > 0) middles.emplace_back(y, sum / count);
  }
  if (middles.size() < 20) return report;
  // Rows a tenth and two fifths of the way up from the foot, and three fifths and nine tenths: the skin follows the
  // stem alone below a quarter of the reed's height and the tip alone above three quarters.
  const auto at = [&](double part) { return middles[size_t((1 - part) * double(middles.size() - 1))]; };
  const auto lean = [](std::pair<int, double> low, std::pair<int, double> high) {
    return std::atan2(high.second - low.second, double(low.first - high.first)) * 180 / std::numbers::pi;
  };
  report.lowerLean = lean(at(0.1), at(0.4));
  report.upperLean = lean(at(0.6), at(0.9));
  return report;
}

// The reed of the bundle's reed.w3d, green under a sun, standing on the middle of the view, swaying on its bones.
std::string reedSetUp(const TestBundle& bundle) {
  return "m.loadFile(\"" + (bundle / "reed.w3d") + "\")\n" + R"(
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
)";
}

// Makes the movie whose sprite shows the reed of reedSetUp, copied into the bundle, readied further by `setUp`, and
// watched by a behaviour that counts its frames in pFrames and runs `onFrame` on each with the model in `reed`,
// holding the movie on its frame. Answers the authoring's output.
std::string authorReedMovie(TestBundle& bundle, const std::string& setUp, const std::string& onFrame) {
  std::filesystem::copy_file(RUVI_REED_FILE, bundle / "reed.w3d");
  const std::string watcher =
      "property pFrames\n"
      "on beginSprite me\n"
      "  pFrames = 0\n"
      "end\n"
      "on exitFrame me\n"
      "  pFrames = pFrames + 1\n"
      "  reed = sprite(me.spriteNum).member.model(\"reed\")\n" +
      onFrame +
      "  go the frame\n"
      "end\n";
  return authorWorldBehaviour(bundle, watcher, {.setUp = reedSetUp(bundle) + setUp, .rect = "rect(0, 0, 320, 240)"});
}

TEST(SampleWorlds, TheReedBendsOnItsBonesAsABonesPlayerPlaysSway) {
  TestBundle bundle;
  // A quarter and three quarters into the sway: the root bone's track turns the model, and the tip, which stands
  // at 90 degrees on the stem, leans on it.
  EXPECT_EQ(authorReedMovie(bundle, R"(
put m.motion("sway").type, m.motion("sway").duration, m.model("reed").resource.type
m.saveWorld()
)",
                            R"(  p = reed.bonesPlayer
  if pFrames = 15 or pFrames = 45 then
    put p.playing, p.playList[1].name, p.currentTime, integer(reed.transform.rotation.z), integer(p.bone[2].transform.rotation.z)
  end if
)"),
            "#bones 2000 #fromFile");
  HeadlessPlayer player(bundle);
  const Report right = nextReport(player);
  const Report left = nextReport(player);
  EXPECT_EQ(right.text, "1 \"sway\" 483 -12 67");
  EXPECT_EQ(left.text, "1 \"sway\" 1483 12 113");
  // The root's track turns the whole reed by 12 degrees, and the tip bends its upper part by up to 24 more: to the
  // right a quarter into the sway, to the left three quarters in.
  EXPECT_GT(right.covered, 1000);
  EXPECT_GT(left.covered, 1000);
  EXPECT_GT(right.lowerLean, 5) << right.lowerLean;
  EXPECT_GT(right.upperLean - right.lowerLean, 12) << right.lowerLean << " " << right.upperLean;
  EXPECT_LT(left.lowerLean, -5) << left.lowerLean;
  EXPECT_LT(left.upperLean - left.lowerLean, -12) << left.lowerLean << " " << left.upperLean;
}

// A key-frame player beside the bones player: the world saves with the movie, and played, the reed hops by the
// key-frame motion "hop" as it bends on its bones.
TEST(SampleWorlds, TheReedBendsAndHopsWithAKeyFramePlayerBesideItsBonesPlayer) {
  TestBundle bundle;
  std::filesystem::copy_file(RUVI_MOTIONS_FILE, bundle / "motions.w3d");
  EXPECT_EQ(authorReedMovie(bundle, "m.loadFile(\"" + (bundle / "motions.w3d") + "\", FALSE)\n" + R"(
reed.addModifier(#keyframePlayer)
reed.keyframePlayer.play("hop", TRUE)
put reed.modifier, reed.resource.bone.count
m.saveWorld()
)",
                            R"(  if pFrames = 15 then
    put reed.modifier, reed.resource.bone.count, reed.bonesPlayer.currentTime, reed.keyframePlayer.currentTime, integer(reed.bonesPlayer.bone[2].transform.rotation.z), reed.transform.position.y > -10
  end if
)"),
            "[#bonesPlayer, #keyframePlayer] 2");
  HeadlessPlayer player(bundle);
  const Report halfway = nextReport(player);
  // Halfway through its hop the reed, which stood 40 units down, is lifted by most of the hop's 40.
  EXPECT_EQ(halfway.text, "[#bonesPlayer, #keyframePlayer] 2 483 483 67 1");
  EXPECT_GT(halfway.covered, 1000);
  // Turned half round by the hop, the reed bends the other way on the screen, but bends.
  EXPECT_GT(std::abs(halfway.upperLean - halfway.lowerLean), 12) << halfway.lowerLean << " " << halfway.upperLean;
}

// A bone's world transform carries the bone into the world through every group above its model: the reed, 40 units
// down in a group moved 100 units to the right, has its stem's foot at (100, -40, 0) and the tip's at (100, 0, 0),
// the stem being 40 long; with the stem turned by 30 degrees, the tip's foot moves to 100 - 40 sin 30 = 80 and
// -40 + 40 cos 30 = -5.359. Before, the group was left out, and every bone read 100 units to the left of where the
// reed stood and was drawn.
TEST(SampleWorlds, ABonesWorldTransformIsWhereItStandsInTheWorld) {
  TestBundle bundle;
  EXPECT_EQ(authorReedMovie(bundle, R"(
reed.bonesPlayer.pause()
g = m.newGroup("g")
g.translate(100, 0, 0)
g.addChild(reed, #preserveParent)
m.saveWorld()
)",
                            R"(  p = reed.bonesPlayer
  if pFrames = 5 or pFrames = 6 then
    put reed.getWorldTransform().position, p.bone[1].worldTransform.position, p.bone[2].worldTransform.position
  end if
  if pFrames = 5 then
    t = p.bone[1].transform
    t.rotation = vector(0, 0, 30)
    p.bone[1].transform = t
  end if
)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(30);
  EXPECT_EQ(player.output(),
            "vector(100.0000, -40.0000, 0.0000) vector(100.0000, -40.0000, 0.0000) vector(100.0000, 0.0000, 0.0000)\n"
            "vector(100.0000, -40.0000, 0.0000) vector(100.0000, -40.0000, 0.0000) vector(80.0000, -5.3590, 0.0000)");
}

}  // namespace
}  // namespace ruvi
