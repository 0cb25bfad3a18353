// The game, store and banner modules over the local stand-in: what the bundle's services.ini offers, what the player
// earns and buys kept across a restart, and answers that come on a later tick.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <optional>

#include "platform/services/services.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

constexpr const char* kOffers = R"(
[Player]
alias = Ann
id = G:1001

[Leaderboard high]
title = High scores
scores = G:2002 90, G:3003 60

[Achievement first]
title = First steps
points = 10
achieved = You took them
unachieved = Take your first steps

[Product level2]
title = Level 2
description = The second level
price = 0.99
priceText = $0.99

[Banner]
width = 320
height = 50
)";

constexpr const char* kAuthoring = R"(
s = new(#script)
s.scriptType = #movie
s.scriptText = kMovieScript
)";

// First-frame steps that most runs begin with.
constexpr const char* kSignIn = R"(
    gc = plix("GameCenter").new()
    gc.authenticateLocalPlayer())";
constexpr const char* kBanner = R"(
    ads = plix("IAdsManager").new()
    ads.initBanner(point(0, -50)))";

// Makes the bundle's movie with this movie script, and leaves the services as a new start of the application finds
// them, for a player to open it.
const TestBundle& freshStart(TestBundle& bundle, const std::string& movieScript) {
  EXPECT_EQ(bundle.author("a.vmov", kAuthoring, {{"kMovieScript", movieScript}}), "");
  svc_Reset();
  return bundle;
}

// `first` runs on the first frame and `later` on each one, frame n, so that the answers of one step have come before
// the next.
std::string play(TestBundle& bundle, const std::string& first, const std::string& later = "", int ticks = 40) {
  const std::string script =
      "global gc, store, ads, n\non startMovie\n  n = 0\nend\non exitFrame\n  n = n + 1\n"
      "  if n = 1 then\n" +
      first + "\n  end if\n" + later +
      "\n  go the frame\nend\non show x\n  put x\nend\n"
      "on bannerViewDidLoadAd\n  put \"loaded\" && ads.getBannerSize()\nend\n"
      "on didFailToReceiveAdWithError why\n  put why\nend\n";
  HeadlessPlayer player(freshStart(bundle, script));
  player.tick(ticks);
  return player.output();
}

// As `play`, in a bundle of its own whose services file holds `offers`, or that has none.
std::string playOffered(const std::string& first, const std::string& later = "",
                        std::optional<std::string> offers = kOffers) {
  TestBundle bundle;
  if (offers) bundle.write("services.ini", *offers);
  return play(bundle, first, later);
}

TEST(Services, ScoresAndAchievementsSurviveARestart) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  EXPECT_EQ(play(bundle, R"(
    gc = plix("GameCenter").new()
    put gc.getLocalPlayerInfo()
    gc.authenticateLocalPlayer())",
                 R"(
  if n = 3 then
    put gc.getLocalPlayerInfo()
    gc.reportscore("high", 50)
    gc.reportscore("high", 70)
    gc.reportAchievement("first", 100)
  end if
  if n = 5 then gc.getLeaderboardsInfo(#show))"),
            "VOID\n[#displayName: \"Ann\", #playerId: \"G:1001\", #underage: 0]\n"
            "[[#category: \"high\", #title: \"High scores\"]]");
  EXPECT_EQ(play(bundle, kSignIn, R"(
  if n = 3 then gc.retrieveScore("high", 1, 10, #show)
  if n = 4 then gc.retrieveScore("high", 2, 10, #show)
  if n = 5 then gc.loadPlayerAchievements(#show)
  if n = 6 then gc.loadAllAchievements(#show))"),
            "[[#rank: 1, #playerId: \"G:2002\", #score: 90], [#rank: 2, #playerId: \"G:1001\", #score: 70], "
            "[#rank: 3, #playerId: \"G:3003\", #score: 60]]\n"
            "[[#rank: 2, #playerId: \"G:1001\", #score: 70], [#rank: 3, #playerId: \"G:3003\", #score: 60]]\n"
            "[[#identifier: \"first\", #isCompleted: 1, #isHidden: 0, #percentageComplete: 100.0000, "
            "#showsCompletionBanner: 1]]\n"
            "[[#identifier: \"first\", #title: \"First steps\", #isHidden: 0, #maximumPoints: 10.0000, "
            "#achievedDescription: \"You took them\", #unachievedDescription: \"Take your first steps\"]]");
}

// The store is asked for a set of products: one asked for twice comes once in the answer.
TEST(Services, AProductAskedForTwiceComesOnce) {
  EXPECT_EQ(playOffered(R"(
    store = plix("IosStoreKit").new()
    store.requestProductDetails(["level2", "level9", "level2"], #show))"),
            "[[#localizedDescription: \"The second level\", #localizedTitle: \"Level 2\", #price: 0.9900, "
            "#productIdentifier: \"level2\", #currencyString: \"$0.99\"]]");
}

// A purchase is confirmed on the store's sheet, and waits until a handler has heard of it, across a restart.
TEST(Services, APurchaseWaitsForAHandlerAndSurvivesARestart) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  const std::string script = R"(
global store
on startMovie
  store = plix("IosStoreKit").new()
  store.requestProductDetails(["level2", "level9"], #show)
  store.makePurchase("level2")
end
on keyDown
  store.setTransactionHandler(#show)
end
on exitFrame
  go the frame
end
on show x
  put x
end
)";
  {
    HeadlessPlayer player(freshStart(bundle, script));
    player.tick(10);
    EXPECT_EQ(player.pixel(5, 300), 0xF2F2F7u) << "the sheet";
    player.click({620, 22});
    player.tick(10);
    EXPECT_NE(player.pixel(5, 300), 0xF2F2F7u);
    EXPECT_EQ(player.output(),
              "[[#localizedDescription: \"The second level\", #localizedTitle: \"Level 2\", #price: 0.9900, "
              "#productIdentifier: \"level2\", #currencyString: \"$0.99\"]]");
    player.key(0, 'h');
    player.tick(5);
    EXPECT_EQ(player.output(),
              "[#transactionState: #SKPaymentTransactionStatePurchased, #transactionIdentifier: \"1\", "
              "#productIdentifier: \"level2\"]");
  }
  EXPECT_EQ(play(bundle, R"(
    store = plix("IosStoreKit").new()
    store.setTransactionHandler(#show)
    store.makePurchase("nothing"))",
                 "  if n = 3 then store.restoreTransactions()"),
            "[#transactionState: #SKPaymentTransactionStateFailed, #transactionIdentifier: \"2\", "
            "#productIdentifier: \"nothing\"]\n"
            "[#transactionState: #SKPaymentTransactionStateRestored, #transactionIdentifier: \"1\", "
            "#productIdentifier: \"level2\"]");
  // Cancelled on the sheet, it fails.
  HeadlessPlayer player(freshStart(bundle, script));
  player.tick(10);
  player.key(0, 'h');
  player.click({20, 22});
  player.tick(5);
  EXPECT_EQ(player.output(),
            "[[#localizedDescription: \"The second level\", #localizedTitle: \"Level 2\", #price: 0.9900, "
            "#productIdentifier: \"level2\", #currencyString: \"$0.99\"]]\n"
            "[#transactionState: #SKPaymentTransactionStateFailed, #transactionIdentifier: \"2\", "
            "#productIdentifier: \"level2\"]");
}

TEST(Services, TheBannerShowsWhenAnAdvertisementLoads) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  EXPECT_EQ(play(bundle, R"(
    ads = plix("IAdsManager").new()
    put ads.getBannerSize()
    ads.initBanner(point(0, -50), point(0, 430)))"),
            "point(0, 0)\n\"loaded point(320, 50)\"");
  bundle.write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>UIInterfaceOrientation</key><string>UIInterfaceOrientationLandscapeLeft</string></dict></plist>)");
  EXPECT_EQ(play(bundle, kBanner), "\"loaded point(480, 32)\"");
  EXPECT_EQ(playOffered(kBanner, "", "[Banner]\navailable = 0\n"), "\"No advertisement is available\"");
}

// Each answer goes to the movie that asked for it, the stage's or a window's, though both have handlers of the same
// names and either may step first once it has come: the window's first request, made as the stage's startMovie
// opens it, comes while the stage's frame goes on.
TEST(Services, EachAnswerGoesToTheMovieThatAsked) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  // Each movie asks in startMovie, then for scores, products and a banner on frames 3, 5 and 7. The globals are its
  // own.
  constexpr const char* kAsking = R"(
global {0}n, {0}gc, {0}store, {0}ads
on startMovie
  {0}n = 0
  {0}gc = plix("GameCenter").new()
  {0}gc.authenticateLocalPlayer()
  {0}gc.getLeaderboardsInfo(#show)
  {1}
end
on exitFrame
  {0}n = {0}n + 1
  if {0}n = 3 then {0}gc.getLeaderboardsInfo(#show)
  if {0}n = 5 then
    {0}store = plix("IosStoreKit").new()
    {0}store.requestProductDetails(["level2"], #show)
  end if
  if {0}n = 7 then
    {0}ads = plix("IAdsManager").new()
    {0}ads.initBanner(point(0, -50))
  end if
  go the frame
end
on show x
  put [the movieName, x.count]
end
on bannerViewDidLoadAd
  put [the movieName, #loaded]
end
)";
  freshStart(bundle, fmt::format(kAsking, "s", "window().new(\"w.vmov\").open()"));
  ASSERT_EQ(bundle.author("w.vmov", kAuthoring, {{"kMovieScript", fmt::format(kAsking, "w", "")}}), "");
  HeadlessPlayer player(bundle);
  player.tick(40);
  EXPECT_EQ(player.output(),
            "[\"a.vmov\", 1]\n[\"w.vmov\", 1]\n[\"a.vmov\", 1]\n[\"w.vmov\", 1]\n[\"a.vmov\", 1]\n[\"w.vmov\", 1]\n"
            "[\"a.vmov\", #loaded]\n[\"w.vmov\", #loaded]");
}

// The banner lies over the stage where it has shown, and a tap on it reaches the movie when the script allows.
TEST(Services, TheBannerIsDrawnAndTapped) {
  TestBundle bundle;
  bundle.write("services.ini", "[Banner]\ncolor = 00FF00\n");
  const std::string script = R"(
global ads
on startMovie
  ads = plix("IAdsManager").new()
  ads.initBanner(point(0, 50), point(10, 20))
end
on bannerViewActionShouldBegin
  put "begin"
end
on bannerViewActionDidFinish
  put "finish"
  ads.shouldExecuteBannerAction(0)
end
on exitFrame
  go the frame
end
)";
  HeadlessPlayer player(freshStart(bundle, script));
  player.tick(10);
  EXPECT_EQ(player.pixel(25, 45), 0x00FF00u) << "shown at its place moved by the shown offset";
  EXPECT_NE(player.pixel(15, 25), 0x00FF00u);
  player.click({100, 60});
  EXPECT_EQ(player.output(), "\"begin\"");
  EXPECT_EQ(player.pixel(300, 300), 0x00FF00u) << "the advertisement covers the stage";
  player.click({100, 60});
  EXPECT_EQ(player.output(), "") << "until it is closed";
  player.click({620, 22});
  EXPECT_EQ(player.output(), "\"finish\"");
  EXPECT_NE(player.pixel(300, 300), 0x00FF00u);
  player.click({100, 60});
  player.tick(2);
  EXPECT_EQ(player.output(), "") << "once the script forbids it, a tap opens nothing";
}

// Dark pixels in a band of the window: where text was drawn.
int inkIn(HeadlessPlayer& player, int top, int bottom, int left = 0, int right = 640) {
  const Frame shown = player.engine().window().contents();
  int ink = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) ink += (shown.at(x, y) & 0xFFFFFF) < 0x404040u;
  }
  return ink;
}

// With a banner under the game's pictures, at (0, 400) to (320, 450), that says when it is tapped.
std::string gameMovie(const std::string& steps) {
  return "global gc, ads, n\non startMovie\n  n = 0\n  gc = plix(\"GameCenter\").new()\n"
         "  gc.authenticateLocalPlayer()\n  ads = plix(\"IAdsManager\").new()\n"
         "  ads.initBanner(point(0, 0), point(0, 200))\nend\non exitFrame\n  n = n + 1\n" +
         steps + "\n  go the frame\nend\non bannerViewActionShouldBegin\n  put \"tapped\"\nend\n";
}

// The leaderboard covers the stage, a row for each player, and keeps every touch until its Done is tapped.
TEST(Services, TheLeaderboardScreenCoversTheStageUntilDone) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  HeadlessPlayer player(freshStart(bundle, gameMovie("  if n = 3 then\n    gc.reportscore(\"high\", 70)\n"
                                                     "    gc.reportscore(\"high\", 50)\n  end if\n"
                                                     "  if n = 5 then gc.showleaderboard()")));
  player.tick();
  const uint32_t stage = player.pixel(5, 300);
  player.tick(30);
  EXPECT_EQ(player.pixel(5, 300), 0xF2F2F7u);
  EXPECT_GT(inkIn(player, 0, 43), 0) << "its title";
  EXPECT_GT(inkIn(player, 44, 76), 0) << "the first score";
  EXPECT_GT(inkIn(player, 76, 108), 0) << "the second";
  EXPECT_GT(inkIn(player, 108, 140), 0) << "the third";
  EXPECT_EQ(inkIn(player, 140, 172), 0) << "and no more: a player has one score, the best";
  player.click({100, 420});
  EXPECT_EQ(player.output(), "") << "the screen takes the touch";
  player.click({620, 22});
  player.tick();
  EXPECT_EQ(player.pixel(5, 300), stage);
  player.click({100, 420});
  EXPECT_EQ(player.output(), "\"tapped\"");
}

// A notice lies at the top for three seconds, without taking the touches under it.
TEST(Services, ANoticeShowsForAWhile) {
  TestBundle bundle;
  bundle.write("services.ini", kOffers);
  HeadlessPlayer player(freshStart(bundle, gameMovie("  if n = 2 then gc.showBanner(\"Welcome\", \"Ann\")")));
  player.tick();
  const uint32_t stage = player.pixel(8, 30);
  player.tick(30);
  EXPECT_EQ(player.pixel(8, 30), 0xC7C7CCu) << "its edge";
  EXPECT_GT(inkIn(player, 9, 63, 9, 631), 0) << "its title and message";
  player.tick(3 * 60);
  EXPECT_EQ(player.pixel(8, 30), stage);
}

// The file as an editor saves it is read as the bundle's settings file is: a byte-order mark, UTF-16 in either order,
// CR LF lines, indented keys and a line of other players' scores longer than 200 characters.
TEST(Services, ReadsTheFileAsAnEditorSavesIt) {
  std::string scores;
  for (int player = 1; player <= 25; ++player)
    scores += fmt::format("{}G:{} {}", scores.empty() ? "" : ", ", 2000 + player, player);
  const std::string offers =
      "[Player]\r\n  alias = Ann\r\n  id = G:1001\r\n[Leaderboard high]\r\ntitle = High\r\nscores = " + scores + "\r\n";
  const auto utf16 = [&](bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : offers) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"utf8", "\xEF\xBB\xBF" + offers}, {"little", utf16(true)}, {"big", utf16(false)}};
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(playOffered(kSignIn, R"(
  if n = 3 then
    put gc.getLocalPlayerInfo()
    gc.retrieveScore("high", 1, 1, #show)
  end if)",
                          bytes),
              "[#displayName: \"Ann\", #playerId: \"G:1001\", #underage: 0]\n"
              "[[#rank: 1, #playerId: \"G:2025\", #score: 25]]")
        << name;
  }
}

TEST(Services, WithoutTheFileNoServiceAnswers) {
  EXPECT_EQ(playOffered(std::string(kSignIn) + R"(
    store = plix("IosStoreKit").new()
    store.setTransactionHandler(#show)
    store.makePurchase("level2")
)" + kBanner,
                        "  if n = 3 then put [gc.getLocalPlayerInfo(), ads.getBannerSize()]", std::nullopt),
            "[VOID, point(0, 0)]");
}

}  // namespace
}  // namespace ruvi
