#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/audio/audio_output.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "player/javascript/engine.h"
#include "player/records/script_env.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/tour_landmarks.h"

namespace ruvi {
namespace {

template <class Match>
int countPixels(const Frame& frame, GfxRect box, Match matches) {
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) count += matches(frame.at(x, y)) ? 1 : 0;
  }
  return count;
}

const TempFolder& withTour(const TempFolder& folder) {
  std::filesystem::copy(RUVI_TOUR_FOLDER, folder.path());
  return folder;
}

// The tour, copied where it may write, playing its first movie.
class Tour : public testing::Test {
 protected:
  // Goes on from the welcome with the name as typed, through the wipe.
  void enterGarden() {
    player_.click({318, 395});
    ASSERT_TRUE(player_.tick(60));
  }

  TempFolder bundle_;
  HeadlessPlayer player_{withTour(bundle_)};
};

TEST_F(Tour, GreetsWhoeverTypesTheirName) {
  player_.tick(3);
  const uint32_t nightSky = player_.pixel(5, 400);

  player_.click({410, 338});
  constexpr uint8_t kKeyM = 46;
  player_.key(kKeyM, 'm');
  player_.key(kKeySynthetic, txt_PackChar("é"));
  enterGarden();
  const std::string output = player_.output();
  EXPECT_EQ(output.substr(0, output.find('\n')), "\"Welcome, Adamé\"");

  EXPECT_NE(player_.pixel(5, 400), nightSky);

  player_.click({318, 435});
  ASSERT_TRUE(player_.tick(5));
  EXPECT_EQ(player_.pixel(5, 400), nightSky);
}

// The garden opens with the wipe recorded in its first frame, out from the middle: midway the garden's sky shows at
// the middle while the welcome's still shows at the corner; once the wipe is over the garden's shows there too. The
// colours are rows 2 and 180 of the two skies' gradients, as the scripts give them.
TEST_F(Tour, TheGardenOpensWithItsWipe) {
  constexpr uint32_t kWelcomeRow2 = 0x101434, kGardenRow2 = 0x08283C, kGardenRow180 = 0x144A53;
  player_.tick(3);
  EXPECT_EQ(player_.pixel(2, 2), kWelcomeRow2);
  player_.click({318, 395});
  ASSERT_TRUE(player_.tick(15));
  EXPECT_EQ(player_.pixel(320, 180), kGardenRow180);
  EXPECT_EQ(player_.pixel(2, 2), kWelcomeRow2);
  ASSERT_TRUE(player_.tick(25));
  EXPECT_EQ(player_.pixel(2, 2), kGardenRow2);
}

// The welcome's text member shows its heading in bold near-white and one word in gold, and the sky through its box:
// at the box's corner, row 204 of the script's gradient from rgb(16, 20, 52) to rgb(122, 62, 110) over 479 rows.
TEST_F(Tour, TheWelcomeDescribesItselfInStyledText) {
  player_.tick(3);
  const Frame frame = player_.engine().window().contents();
  EXPECT_EQ(frame.at(124, 204) & 0xFFFFFF, 0x3D264Du);
  auto pale = [](uint32_t pixel) { return redOf(pixel) > 220 && blueOf(pixel) > 200; };
  auto gold = [](uint32_t pixel) { return redOf(pixel) > 220 && greenOf(pixel) > 180 && blueOf(pixel) < 170; };
  EXPECT_GT(countPixels(frame, {120, 200, 520, 228}, pale), 150);
  EXPECT_EQ(countPixels(frame, {120, 200, 520, 228}, gold), 0);
  EXPECT_GT(countPixels(frame, {120, 244, 520, 270}, gold), 20);
}

// The moon's behaviour gives it a glow as it appears: the sky just beyond its edge is lit, further out it is not.
TEST_F(Tour, TheMoonGlows) {
  enterGarden();
  const uint32_t sky = player_.pixel(5, 190);
  EXPECT_EQ(player_.pixel(630, 190), sky);
  EXPECT_GT(redOf(player_.pixel(570, 190)), redOf(sky) + 16);
}

// The garden's hills sway: along a row below the button, where the near hill's edge crosses the far one, the edge is
// further right a third of a second later. The far hill's ink subtracts: there it is row 470 of the sky's gradient,
// rgb(39, 128, 119) as the script gives it, less the hills' rgb(6, 50, 44).
TEST_F(Tour, TheGardensHillsSway) {
  constexpr int kRow = 470, kFrom = 150;
  enterGarden();
  auto nearHillEdge = [&] {
    const Frame frame = player_.engine().window().contents();
    const uint32_t farHill = frame.at(kFrom, kRow);
    int x = kFrom;
    while (x < 640 && frame.at(x, kRow) == farHill) ++x;
    return x;
  };
  EXPECT_EQ(player_.pixel(kFrom, kRow), 0x214E4Bu);
  const int before = nearHillEdge();
  ASSERT_TRUE(player_.tick(20));
  const int after = nearHillEdge();
  EXPECT_GT(before, 200);
  EXPECT_GT(after, before + 4);
  EXPECT_LT(after, 400);
}

// Back at the welcome, nothing of the garden's JavaScript stays loaded, even where the engine has not needed to collect
// its garbage; what it held would otherwise keep each visit's scripts and their names.
TEST_F(Tour, LeavingTheGardenReleasesItsJavaScript) {
  enterGarden();
  player_.click({318, 435});
  ASSERT_TRUE(player_.tick(5));
  const auto& javaScript = player_.engine().env().vm().globals.javaScript;
  EXPECT_TRUE(!javaScript || javaScript->scripts.empty());
}

// The garden leads on to a world made by script and saved with its movie: a lit floor and models, among them a
// cartoon ball that hops by a key-frame motion, under the night sky. A click on a model names it, a drag turns the
// camera, R sets the world back as it was saved, and Back goes home to the garden.
TEST_F(Tour, TheGardenLeadsToAWorldThatAnswersClicksAndDrags) {
  enterGarden();
  player_.click({460, 434});
  ASSERT_TRUE(player_.tick(30));
  EXPECT_EQ(player_.pixel(5, 470), 0x101434u) << "the night sky below the world";
  const uint32_t floor = player_.pixel(320, 400);
  EXPECT_TRUE(greenOf(floor) > redOf(floor) + 20 && greenOf(floor) > blueOf(floor) + 20) << std::hex << floor;
  EXPECT_EQ(player_.pixel(5, 60), 0x101434u) << "the world's background colour, its member's";
  // What the script built shows where it placed it.
  const Frame world = player_.engine().window().shown();
  for (const Landmark& each : kTourWorldLandmarks) {
    EXPECT_GE(countPixels(world, each.box, each.matches), each.least) << each.what;
  }

  // The ball goes up and comes down again: its lowest blue row moves, on the player's clock.
  const auto ballBottom = [&] {
    for (int y = 300; y > 60; --y) {
      const uint32_t pixel = player_.pixel(330, y);
      if (blueOf(pixel) > 150 && redOf(pixel) < 120) return y;
    }
    return 0;
  };
  std::vector<int> bottoms;
  for (int i = 0; i < 6; ++i) {
    bottoms.push_back(ballBottom());
    ASSERT_TRUE(player_.tick(10));
  }
  EXPECT_GT(std::ranges::max(bottoms) - std::ranges::min(bottoms), 10);

  player_.output();
  player_.click({196, 240});
  player_.click({600, 420});
  player_.click({620, 60});
  EXPECT_EQ(player_.output(), "\"You picked the box\"\n\"You picked the floor\"\n\"Nothing there\"");

  player_.post({.type = EventType::TouchBegan, .point = {100, 300}});
  for (int x = 120; x <= 200; x += 20) player_.post({.type = EventType::TouchMoved, .point = {x, 300}});
  player_.post({.type = EventType::TouchEnded, .point = {200, 300}});
  const std::string turned = player_.output();
  EXPECT_TRUE(turned.starts_with("\"The camera looks from vector(-")) << turned;

  // R takes the world back to the one saved with the movie, its camera where it was.
  constexpr uint8_t kKeyR = 15;
  player_.key(kKeyR, 'r');
  ASSERT_TRUE(player_.tick(30));
  player_.click({196, 240});
  EXPECT_EQ(player_.output(), "\"The world starts again\"\n\"You picked the box\"");

  player_.click({318, 460});
  ASSERT_TRUE(player_.tick(30));
  EXPECT_EQ(player_.pixel(2, 2), 0x08283Cu) << "the garden's sky";
}

// The loudness of the left side over a span of seconds.
double loudness(const std::vector<float>& played, double from, double to) {
  const double rate = audio_OutputRate();
  const auto first = static_cast<size_t>(from * rate) * 2, last = static_cast<size_t>(to * rate) * 2;
  double sum = 0;
  for (size_t at = first; at < last && at < played.size(); at += 2) sum += played[at] * played[at];
  return std::sqrt(sum / static_cast<double>((last - first) / 2));
}

// The garden writes its chime, with a cue point, imports and plays it: the bell is heard struck, fading, struck again
// at the cue and then silent, and the movie hears the cue once, in time.
TEST_F(Tour, TheGardensChimeReachesItsCue) {
  audio_CaptureSink(true);
  player_.click({318, 395});
  ASSERT_TRUE(player_.tick(20));
  EXPECT_EQ(player_.output(), "\"Welcome, Ada\"");
  ASSERT_TRUE(player_.tick(60));
  EXPECT_EQ(player_.output(), "\"The bell rings again at its cue ring\"");
  EXPECT_TRUE(std::filesystem::exists(bundle_.path() + "/chime.wav"));

  std::vector<float> played = audio_TakeCapture();
  audio_CaptureSink(false);
  const auto struck = std::ranges::find_if(played, [](float sample) { return std::abs(sample) > 0.01f; });
  ASSERT_NE(struck, played.end());
  played.erase(played.begin(), struck - (struck - played.begin()) % 2);
  ASSERT_GT(played.size(), audio_OutputRate() * 2u);
  const double first = loudness(played, 0, 0.05), fading = loudness(played, 0.39, 0.44);
  const double again = loudness(played, 0.45, 0.50), after = loudness(played, 0.95, 1.0);
  EXPECT_GT(first, 0.05);
  EXPECT_GT(first, fading * 6);
  EXPECT_GT(again, fading * 6);
  EXPECT_LT(after, 0.001);
}

}  // namespace
}  // namespace ruvi
