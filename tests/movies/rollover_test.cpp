#include <fmt/core.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "player/records/script_env.h"
#include "player/windows/movie_window.h"
#include "support/headless_player.h"

namespace ruvi {
namespace {

// Each handler puts the sprite's number and the event.
std::string announcing(std::initializer_list<std::string_view> events, std::string_view then = "") {
  std::string script;
  for (const std::string_view event : events)
    script += fmt::format("on {0} me\nput me.spriteNum && \"{0}\"\n{1}\nend\n", event, then);
  return script;
}

const std::initializer_list<std::string_view> kRollovers = {"mouseEnter", "mouseWithin", "mouseLeave"};
const std::string kAnnouncesFrames = "on enterFrame\nput \"frame\"\nend\n";

struct Sprite {
  GfxPoint corner;
  std::string behaviour;  // none when empty
};

// A movie of one frame that stays, whose sprites are the black 40 by 40 square `square` with their top left corners
// where given, in channel order. `frame` adds to the frame script, `memberScript` is the square's own script.
void authorSprites(TestBundle& bundle, const std::vector<Sprite>& sprites, const std::string& frame = kAnnouncesFrames,
                   const std::string& memberScript = "") {
  std::string statements = R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    square = new(#bitmap)
    square.image = art
    square.regPoint = point(0, 0)
    square.scriptText = kMember
)";
  ScriptTexts texts = {{"kFrame", "on exitFrame\ngo the frame\nend\n" + frame}, {"kMember", memberScript}};
  std::string recorded;
  for (size_t i = 0; i < sprites.size(); ++i) {
    const int channel = static_cast<int>(i) + 1;
    recorded += fmt::format("    sprite({0}).member = square\n    sprite({0}).loc = point({1}, {2})\n", channel,
                            sprites[i].corner.x, sprites[i].corner.y);
    if (sprites[i].behaviour.empty()) continue;
    const std::string name = fmt::format("kBehaviour{}", channel);
    statements += fmt::format("    b{0} = new(#script)\n    b{0}.scriptType = #score\n    b{0}.scriptText = {1}\n",
                              channel, name);
    recorded += fmt::format("    sprite({0}).scriptNum = b{0}.number\n", channel);
    texts.emplace(name, sprites[i].behaviour);
  }
  ASSERT_EQ(bundle.author("a.vmov",
                          statements + "    beginRecording\n" + recorded +
                              "    set the frameScript to 1\n    updateFrame\n    endRecording",
                          texts),
            "");
}

// Moves the pointer to each point in turn, with a frame or more after each.
std::string outputOfMoves(HeadlessPlayer& player, std::initializer_list<GfxPoint> points) {
  player.tick(2);
  player.output();
  for (const GfxPoint point : points) {
    player.post({.type = EventType::MouseMoved, .point = point});
    player.tick(3);
  }
  return player.output();
}

// The sprite under the pointer hears mouseEnter once as the pointer comes, mouseWithin once a frame while it stays,
// and mouseLeave once as it goes, before the next sprite's mouseEnter. Sprite 1 lies at (10, 10) to (50, 50), and in
// the cases with two sprite 2 lies over its right half, to (70, 50).
TEST(Rollover, TheSpriteUnderThePointerHearsItComeStayAndGo) {
  struct Case {
    const char* what;
    std::vector<Sprite> sprites;
    std::initializer_list<GfxPoint> points;
    const char* heard;
  };
  const std::string rolls = announcing(kRollovers);
  const Case cases[] = {
      {"onto the sprite, about it and off to the stage",
       {{{10, 10}, rolls}},
       {{20, 20}, {25, 30}, {200, 200}},
       "\"1 mouseEnter\"\n\"1 mouseWithin\"\n\"frame\"\n\"1 mouseWithin\"\n\"frame\"\n\"1 mouseWithin\"\n\"frame\"\n"
       "\"1 mouseLeave\"\n\"frame\"\n\"frame\""},
      {"from the front sprite to the one behind and back",
       {{{10, 10}, rolls}, {{30, 10}, rolls}},
       {{40, 20}, {20, 20}, {60, 20}},
       "\"2 mouseEnter\"\n\"2 mouseWithin\"\n\"frame\"\n\"2 mouseWithin\"\n\"frame\"\n"
       "\"2 mouseLeave\"\n\"1 mouseEnter\"\n\"1 mouseWithin\"\n\"frame\"\n"
       "\"1 mouseLeave\"\n\"2 mouseEnter\"\n\"2 mouseWithin\"\n\"frame\"\n\"2 mouseWithin\"\n\"frame\""},
      {"a front sprite that wants only clicks is passed over",
       {{{10, 10}, rolls}, {{30, 10}, announcing({"mouseUp"})}},
       {{40, 20}, {200, 200}},
       "\"1 mouseEnter\"\n\"1 mouseWithin\"\n\"frame\"\n\"1 mouseWithin\"\n\"frame\"\n\"1 mouseLeave\"\n\"frame\""},
      {"a sprite that wants only clicks hears none",
       {{{10, 10}, announcing({"mouseUp"})}},
       {{20, 20}, {200, 200}},
       "\"frame\"\n\"frame\"\n\"frame\""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    TestBundle bundle;
    authorSprites(bundle, each.sprites);
    HeadlessPlayer player(bundle);
    EXPECT_EQ(outputOfMoves(player, each.points), each.heard);
  }
}

// Rollovers go as clicks do: to the behaviours, and to the member's script when none took it or one passed it on.
TEST(Rollover, ABehaviourThatPassesItOnLetsTheMemberScriptHearIt) {
  struct Case {
    const char* behaviour;
    const char* heard;
  };
  const Case cases[] = {
      {"", "\"member 1\""},
      {"on mouseUp me\nnothing\nend", "\"member 1\""},
      {"on mouseEnter me\nput #behaviour\npass\nend", "#behaviour\n\"member 1\""},
      {"on mouseEnter me\nput #behaviour\nend", "#behaviour"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.behaviour);
    TestBundle bundle;
    authorSprites(bundle, {{{10, 10}, each.behaviour}}, "",
                  "on mouseEnter\nput \"member\" && the currentSpriteNum\nend");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(outputOfMoves(player, {{20, 20}}), each.heard);
  }
}

// The pointer stays at (20, 20). At the third frame sprite 1 moves away from under it and sprite 2 comes there: at the
// next frame sprite 1 hears mouseLeave and sprite 2 mouseEnter, and `the lastRoll` starts again, though the pointer has
// not moved for frames.
TEST(Rollover, ASpriteThatMovesFromUnderThePointerOrToItHearsIt) {
  TestBundle bundle;
  const std::string rolls = announcing({"mouseEnter", "mouseLeave"}, "put the lastRoll");
  authorSprites(bundle, {{{10, 10}, rolls}, {{100, 10}, rolls}},
                "global n\non enterFrame\nn = n + 1\nput \"frame\" && n\n"
                "if n = 3 then\nsprite(1).loc = point(200, 10)\nsprite(2).loc = point(10, 10)\nend if\nend\n");
  HeadlessPlayer player(bundle);
  player.post({.type = EventType::MouseMoved, .point = {20, 20}});
  player.tick(11);
  EXPECT_EQ(player.output(),
            "\"1 mouseEnter\"\n0\n\"frame 1\"\n\"frame 2\"\n\"frame 3\"\n\"1 mouseLeave\"\n0\n\"2 mouseEnter\"\n0\n"
            "\"frame 4\"\n\"frame 5\"\n\"frame 6\"");
}

// Plays a movie whose sprite 1, a black square under the pointer, spans frame 1 alone, its frame script holding the
// playhead there for three frames; `attach` and `inRecording` give the square the script kRolls, as a behaviour or as
// its member's script.
std::string endingUnderThePointer(std::string_view attach, std::string_view inRecording, std::string_view rolls) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov",
                          fmt::format("f = new(#script)\nf.scriptType = #score\nf.scriptText = kFrame\n"
                                      "art = image(40, 40, 32)\nart.fill(art.rect, rgb(0, 0, 0))\n"
                                      "square = new(#bitmap)\nsquare.image = art\n{}\n"
                                      "beginRecording\nsprite(1).member = square\nsprite(1).loc = point(30, 30)\n{}\n"
                                      "set the frameScript to 1\nupdateFrame\nsprite(1).member = 0\n"
                                      "set the frameScript to 1\nupdateFrame\nendRecording",
                                      attach, inRecording),
                          {{"kFrame",
                            "global n\non exitFrame\nn = n + 1\nput \"exit\" && the frame\n"
                            "if the frame = 2 or n < 3 then go the frame\nend"},
                           {"kRolls", std::string(rolls)}}),
            "");
  HeadlessPlayer player(bundle);
  player.post({.type = EventType::MouseMoved, .point = {20, 20}});
  player.tick(10);
  return player.output();
}

// When the playhead moves on to frame 2 the sprite hears mouseLeave, and then endSprite.
TEST(Rollover, ASpriteThatEndsUnderThePointerHearsItGoFirst) {
  EXPECT_EQ(
      endingUnderThePointer("b = new(#script)\nb.scriptType = #score\nb.scriptText = kRolls",
                            "sprite(1).scriptNum = b.number", announcing({"mouseEnter", "mouseLeave", "endSprite"})),
      "\"1 mouseEnter\"\n\"exit 1\"\n\"exit 1\"\n\"exit 1\"\n\"1 mouseLeave\"\n\"1 endSprite\"\n\"exit 2\"\n"
      "\"exit 2\"");
}

// A sprite with no behaviours: its member's script hears mouseLeave as the playhead moves on.
TEST(Rollover, ASpriteWithOnlyAMemberScriptHearsItGoAsItEnds) {
  EXPECT_EQ(endingUnderThePointer("square.scriptText = kRolls", "",
                                  "on mouseEnter\nput \"enter\"\nend\non mouseLeave\nput \"leave\"\nend\n"),
            "\"enter\"\n\"exit 1\"\n\"exit 1\"\n\"exit 1\"\n\"leave\"\n\"exit 2\"\n\"exit 2\"");
}

// A score script of the text kFrame, and a black 40 by 40 square whose member's script, kRolls, hears the rollover.
constexpr const char* kFrameScriptAndRollingSquare = R"(
  f = new(#script)
  f.scriptType = #score
  f.scriptText = kFrame
  art = image(40, 40, 32)
  art.fill(art.rect, rgb(0, 0, 0))
  square = new(#bitmap)
  square.image = art
  square.regPoint = point(0, 0)
  square.scriptText = kRolls)";
constexpr const char* kEnterAndLeave = "on mouseEnter\nput \"enter\"\nend\non mouseLeave\nput \"leave\"\nend\n";

// A frame script that counts and puts the frames it enters, doing `change` as it enters the third, and stays.
std::string changedAtTheThirdFrame(std::string_view change) {
  return fmt::format(
      "global n\non enterFrame\nn = n + 1\nput \"frame\" && n\nif n = 3 then\n{}\nend if\nend\n"
      "on exitFrame\ngo the frame\nend",
      change);
}

// Authors a.vmov of kFrameScriptAndRollingSquare and the members that `members` makes, with the square alone in
// channel 1 of the `loopFrames` frames of a film loop; the loop plays at (50, 50) in channel 1 of the movie's frame 1,
// whose frame script is f, `inLoopFrame` adds to that frame and `after` records the frames after it.
std::string authorRollingSquareInAFilmLoop(TestBundle& bundle, std::string_view members, int loopFrames,
                                           std::string_view inLoopFrame, std::string_view after,
                                           const ScriptTexts& texts) {
  std::string loopScore;
  for (int i = 0; i < loopFrames; ++i) loopScore += "updateFrame\n";
  return bundle.author("a.vmov",
                       fmt::format("{}\n{}\nbeginRecording\nsprite(1).member = square\n{}endRecording\n"
                                   "loop = new(#filmLoop)\nloop.media = the score\nloop.rect = rect(0, 0, 40, 40)\n"
                                   "go 1\nbeginRecording\nsprite(1).member = loop\nsprite(1).loc = point(50, 50)\n{}\n"
                                   "set the frameScript to f.number\nupdateFrame\n{}\nendRecording",
                                   kFrameScriptAndRollingSquare, members, loopScore, inLoopFrame, after),
                       texts);
}

// A film loop steps without frame events of its own: the square of its first frame, which has only its member's
// script, hears the pointer go as the loop moves on to its empty second frame, and come again as it returns.
TEST(Rollover, ASpriteInAFilmLoopHearsItGoAsTheLoopMovesOn) {
  TestBundle bundle;
  ASSERT_EQ(authorRollingSquareInAFilmLoop(
                bundle, "", 2, "", "",
                {{"kFrame", "on exitFrame\nput \"exit\"\ngo the frame\nend"}, {"kRolls", kEnterAndLeave}}),
            "");
  HeadlessPlayer player(bundle);
  player.post({.type = EventType::MouseMoved, .point = {50, 50}});
  player.tick(5);
  EXPECT_EQ(player.output(), "\"enter\"\n\"exit\"\n\"leave\"\n\"exit\"\n\"enter\"\n\"exit\"\n\"leave\"");
}

// The square of a film loop, which has only its member's script, hears the pointer go when the loop itself leaves
// the stage: the loop spans frame 1, held for three frames, and frame 2 is empty. A behaviour of the loop's sprite
// hears its endSprite after that (and once as the score is recorded).
TEST(Rollover, ASpriteInAFilmLoopHearsThePointerGoAsTheLoopEnds) {
  const struct {
    const char* behaviour;
    const char* authored;
    const char* heard;
  } cases[] = {
      {"", "", "\"enter\"\n\"exit 1\"\n\"exit 1\"\n\"exit 1\"\n\"leave\"\n\"exit 2\""},
      {"on endSprite me\nput \"loop ends\"\nend", "\"loop ends\"",
       "\"enter\"\n\"exit 1\"\n\"exit 1\"\n\"exit 1\"\n\"leave\"\n\"loop ends\"\n\"exit 2\""},
  };
  for (const auto& [behaviour, authored, heard] : cases) {
    TestBundle bundle;
    ASSERT_EQ(authorRollingSquareInAFilmLoop(
                  bundle, "b = new(#script)\nb.scriptType = #score\nb.scriptText = kBehaviour", 1,
                  "if kBehaviour <> \"\" then sprite(1).scriptNum = b.number",
                  "sprite(1).member = 0\nset the frameScript to f.number\nupdateFrame",
                  {{"kFrame",
                    "global n\non exitFrame\nn = n + 1\nput \"exit\" && the frame\n"
                    "if the frame = 1 and n < 3 then go the frame\nif the frame = 2 then halt\nend"},
                   {"kRolls", kEnterAndLeave},
                   {"kBehaviour", behaviour}}),
              authored);
    HeadlessPlayer player(bundle);
    player.post({.type = EventType::MouseMoved, .point = {60, 60}});
    player.tick(12);
    EXPECT_EQ(player.output(), heard) << behaviour;
  }
}

// The square of a film loop, which has only its member's script, hears the pointer go when a script takes the loop
// from the sprite that plays it, or puts a bitmap there in its place, at the third frame.
TEST(Rollover, ASpriteInAFilmLoopHearsThePointerGoAsAScriptTakesTheLoopAway) {
  for (const char* change : {"sprite(1).member = 0", "sprite(1).member = member(\"plain\")"}) {
    SCOPED_TRACE(change);
    TestBundle bundle;
    ASSERT_EQ(
        authorRollingSquareInAFilmLoop(bundle, "plain = new(#bitmap)\nplain.name = \"plain\"\nplain.image = art", 1, "",
                                       "", {{"kFrame", changedAtTheThirdFrame(change)}, {"kRolls", kEnterAndLeave}}),
        "");
    HeadlessPlayer player(bundle);
    player.post({.type = EventType::MouseMoved, .point = {50, 50}});
    player.tick(8);
    EXPECT_EQ(player.output(), "\"enter\"\n\"frame 1\"\n\"frame 2\"\n\"frame 3\"\n\"leave\"\n\"frame 4\"\n\"frame 5\"");
  }
}

// So does the square of a movie that plays in a sprite, b.vmov, when a script takes the movie from that sprite or
// puts a bitmap there in its place.
TEST(Rollover, ASpriteInAMovieInASpriteHearsThePointerGoAsAScriptTakesTheMovieAway) {
  for (const char* change : {"sprite(1).member = 0", "sprite(1).member = member(\"plain\")"}) {
    SCOPED_TRACE(change);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", std::string(kFrameScriptAndRollingSquare) + R"(
      beginRecording
      sprite(1).member = square
      sprite(1).loc = point(0, 0)
      set the frameScript to f.number
      updateFrame
      endRecording)",
                            {{"kFrame", "on exitFrame\ngo the frame\nend"}, {"kRolls", kEnterAndLeave}}),
              "");
    ASSERT_EQ(bundle.author("a.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kFrame
      m = new(#movie)
      m.fileName = kPath
      m.scriptsEnabled = TRUE
      art = image(40, 40, 32)
      plain = new(#bitmap)
      plain.name = "plain"
      plain.image = art
      beginRecording
      sprite(1).member = m
      sprite(1).rect = rect(0, 0, 640, 480)
      set the frameScript to f.number
      updateFrame
      endRecording)",
                            {{"kFrame", changedAtTheThirdFrame(change)}, {"kPath", bundle / "b.vmov"}}),
              "");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    HeadlessPlayer player(bundle);
    player.post({.type = EventType::MouseMoved, .point = {20, 20}});
    player.tick(8);
    EXPECT_EQ(player.output(), "\"enter\"\n\"frame 1\"\n\"frame 2\"\n\"frame 3\"\n\"leave\"\n\"frame 4\"\n\"frame 5\"");
  }
}

// The pointer stays on the square, whose member's script hears it come; at the third frame a script changes the
// sprite's member. A member taken away, or one put there that does not cover the pointer, leaves the square's script
// to hear the pointer go, at the next frame. One that covers the pointer keeps the rollover in the sprite, whether it
// has a script of its own or none, and so does any member of a sprite whose behaviour heard the pointer come, so that
// a behaviour or a member's script that swaps the member on mouseEnter does not hear the pointer go.
TEST(Rollover, AMemberThatAScriptTakesFromUnderThePointerHearsItGo) {
  const struct {
    const char* change;
    const char* behaviour;
    const char* came;
    const char* went;
  } cases[] = {
      {"sprite(1).member = 0", "", "\"enter\"", "\"leave\"\n"},
      {"sprite(1).puppet = 1\nsprite(1).memberNum = 0", "", "\"enter\"", "\"leave\"\n"},
      {"sprite(1).member = member(\"plain\")", "", "\"enter\"", ""},
      {"sprite(1).member = member(\"tiny\")", "", "\"enter\"", "\"leave\"\n"},
      {"sprite(1).member = member(\"other\")", "", "\"enter\"", ""},
      {"sprite(1).member = member(\"plain\")", "on mouseEnter me\nput #behaviour\nend", "#behaviour", ""},
      {"sprite(1).member = 0", "on mouseLeave me\nput #behaviour\nend", "\"enter\"", "#behaviour\n"},
  };
  for (const auto& [change, behaviour, came, went] : cases) {
    SCOPED_TRACE(change);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", std::string(kFrameScriptAndRollingSquare) + R"(
      plain = new(#bitmap)
      plain.name = "plain"
      plain.image = art
      plain.regPoint = point(0, 0)
      other = new(#bitmap)
      other.name = "other"
      other.image = art
      other.regPoint = point(0, 0)
      other.scriptText = kOther
      tiny = new(#bitmap)
      tiny.name = "tiny"
      tiny.image = image(4, 4, 32)
      tiny.regPoint = point(0, 0)
      b = new(#script)
      b.scriptType = #score
      b.scriptText = kBehaviour
      beginRecording
      sprite(1).member = square
      sprite(1).loc = point(10, 10)
      if kBehaviour <> "" then sprite(1).scriptNum = b.number
      set the frameScript to f.number
      updateFrame
      endRecording)",
                            {{"kFrame", changedAtTheThirdFrame(change)},
                             {"kRolls", kEnterAndLeave},
                             {"kOther", "on mouseEnter\nput #otherEnter\nend\non mouseLeave\nput #otherLeave\nend"},
                             {"kBehaviour", behaviour}}),
              "");
    HeadlessPlayer player(bundle);
    player.post({.type = EventType::MouseMoved, .point = {20, 20}});
    player.tick(8);
    EXPECT_EQ(player.output(),
              fmt::format("{}\n\"frame 1\"\n\"frame 2\"\n\"frame 3\"\n{}\"frame 4\"\n\"frame 5\"", came, went));
  }
}

// The members of a button that shows a picture with no script of its own: a frame script that holds the playhead,
// the button, 40 by 40 and black, with its script kButton, and the picture, alike but for its name.
constexpr const char* kButtonAndItsPicture = R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    button = new(#bitmap)
    button.name = "button"
    button.image = art
    button.regPoint = point(0, 0)
    button.scriptText = kButton
    picture = new(#bitmap)
    picture.name = "picture"
    picture.image = art
    picture.regPoint = point(0, 0))";

// A button whose member's script shows a picture with no script of its own on mouseEnter, and its own again on
// mouseLeave, shows the picture while the pointer stays on it, over a sprite behind it that wants the pointer too;
// its script hears the pointer stay, and go when the pointer leaves the picture or a sprite in front of it takes the
// pointer. Sprite 1 wants the rollover from (30, 10) to (70, 50), the button, sprite 2, lies from (10, 10) to (50, 50)
// and sprite 3 from (45, 10) to (85, 50).
TEST(Rollover, AButtonThatShowsAPictureWithNoScriptKeepsItUntilThePointerLeaves) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", std::string(kButtonAndItsPicture) + R"(
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kBehaviour
    beginRecording
    repeat with n = 1 to 3
      sprite(n).member = picture
      sprite(n).scriptNum = b.number
    end repeat
    sprite(1).loc = point(30, 10)
    sprite(2).member = button
    sprite(2).loc = point(10, 10)
    sprite(2).scriptNum = 0
    sprite(3).loc = point(45, 10)
    set the frameScript to f.number
    updateFrame
    endRecording)",
                          {{"kButton",
                            "on mouseEnter\nput \"enter\"\nsprite(2).member = member(\"picture\")\nend\n"
                            "on mouseWithin\nput \"within\"\nend\n"
                            "on mouseLeave\nput \"leave\"\nsprite(2).member = member(\"button\")\nend"},
                           {"kBehaviour", announcing({"mouseEnter", "mouseLeave"})}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(outputOfMoves(player, {{20, 20}, {35, 20}, {48, 20}, {20, 20}, {100, 100}}),
            "\"enter\"\n\"within\"\n\"within\"\n\"within\"\n\"leave\"\n\"3 mouseEnter\"\n\"3 mouseLeave\"\n"
            "\"enter\"\n\"within\"\n\"within\"\n\"leave\"");
}

// Such a button at the stage's right edge, lying from (620, 200) to (660, 240), loses the pointer as the pointer goes
// past the edge, as a drag takes it off the window: what lies beyond the stage is out of sight.
TEST(Rollover, AButtonThatShowsAPictureWithNoScriptLosesThePointerPastTheStagesEdge) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", std::string(kButtonAndItsPicture) + R"(
    beginRecording
    sprite(1).member = button
    sprite(1).loc = point(620, 200)
    set the frameScript to f.number
    updateFrame
    endRecording)",
                          {{"kButton",
                            "on mouseEnter\nput \"enter\"\nsprite(1).member = member(\"picture\")\nend\n"
                            "on mouseWithin\nput \"within\"\nend\n"
                            "on mouseLeave\nput \"leave\"\nsprite(1).member = member(\"button\")\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(outputOfMoves(player, {{630, 220}, {650, 220}, {635, 220}}),
            "\"enter\"\n\"within\"\n\"within\"\n\"leave\"\n\"enter\"\n\"within\"\n\"within\"");
}

// The square of a movie in a window hears the pointer come and go within that window, and go when the pointer moves
// on into the stage's window.
TEST(Rollover, ASpriteInAMovieWindowHearsThePointerGoToAnotherWindow) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=main.vmov\n");
  ASSERT_EQ(bundle.author("main.vmov", R"(
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kMovie
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    beginRecording
    set the frameScript to f.number
    updateFrame
    endRecording)",
                          {{"kMovie", "global w\non startMovie\nw = window().new(\"a.vmov\")\nw.open()\nend"}}),
            "");
  authorSprites(bundle, {{{10, 10}, announcing({"mouseEnter", "mouseLeave"})}}, "");
  HeadlessPlayer player(bundle);
  player.tick(10);
  ASSERT_FALSE(player.engine().env().runtime->windows->windows.empty());
  Window* window = player.engine().env().runtime->windows->windows.back()->native.get();
  player.output();
  for (const auto& [in, point] :
       {std::pair{window, GfxPoint{20, 20}}, std::pair{window, GfxPoint{200, 200}}, std::pair{window, GfxPoint{20, 20}},
        std::pair<Window*, GfxPoint>{nullptr, {20, 20}}}) {
    player.post({.type = EventType::MouseMoved, .window = in, .point = point});
    player.tick(2);
  }
  EXPECT_EQ(player.output(), "\"1 mouseEnter\"\n\"1 mouseLeave\"\n\"1 mouseEnter\"\n\"1 mouseLeave\"");
}

// A movie in a window that has stopped takes no events, but the pointer that goes into its window has left the
// stage: the stage's square hears it go, and hears no mouseWithin while the pointer stays there.
TEST(Rollover, AStageSpriteHearsThePointerGoIntoTheWindowOfAStoppedMovie) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=main.vmov\n");
  ASSERT_EQ(bundle.author("main.vmov", std::string(kFrameScriptAndRollingSquare) + R"(
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kMovie
    beginRecording
    sprite(1).member = square
    sprite(1).loc = point(10, 10)
    set the frameScript to f.number
    updateFrame
    endRecording)",
                          {{"kFrame", "on exitFrame\ngo the frame\nend"},
                           {"kRolls", std::string(kEnterAndLeave) + "on mouseWithin\nput \"within\"\nend"},
                           {"kMovie", "on startMovie\nw = window().new(\"w.vmov\")\nw.open()\nend"}}),
            "");
  ASSERT_EQ(bundle.author("w.vmov", R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "halt" & RETURN & "end"
    beginRecording
    set the frameScript to f.number
    updateFrame
    endRecording)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(10);
  ASSERT_FALSE(player.engine().env().runtime->windows->windows.empty());
  Window* window = player.engine().env().runtime->windows->windows.back()->native.get();
  player.output();
  std::string heard;
  for (Window* in : {static_cast<Window*>(nullptr), window, static_cast<Window*>(nullptr)}) {
    player.post({.type = EventType::MouseMoved, .window = in, .point = {20, 20}});
    player.tick(2);
    heard += player.output() + "|";
  }
  EXPECT_EQ(heard, "\"enter\"\n\"within\"\n\"within\"|\"leave\"|\"enter\"\n\"within\"\n\"within\"|");
}

// A text sprite with a link: its behaviour hears the pointer come and go and passes it on, and the text itself shows
// the link's cursor while the pointer is on the link and gives it up off the link, which it learns at each frame.
TEST(Rollover, ATextSpriteAndItsBehaviourHearTheRollover) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kRolls
    m = new(#text)
    m.text = "Go to the site now"
    m.word[2..4].hyperlink = "http://example.com/"
    m.width = 300
    beginRecording
    sprite(1).member = m
    sprite(1).loc = point(100, 100)
    sprite(1).scriptNum = b.number
    set the frameScript to 1
    updateFrame
    endRecording)",
                          {{"kFrame", "on exitFrame\nput sprite(1).cursor\ngo the frame\nend\n"},
                           {"kRolls", announcing({"mouseEnter", "mouseLeave"}, "pass")}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  player.output();
  const auto lastLinesAt = [&player](int x) {
    player.post({.type = EventType::MouseMoved, .point = {x, 108}});
    player.tick(4);
    const std::string output = player.output();
    return output.substr(output.rfind('\n', output.size() - 3) + 1);
  };
  EXPECT_EQ(lastLinesAt(160), "280");
  EXPECT_EQ(lastLinesAt(300), "-1");
  EXPECT_EQ(lastLinesAt(160), "280");
  EXPECT_EQ(lastLinesAt(500), "-1");
}

// The pointer rests on the text's link, which shows the link's cursor; at the sixth frame a script puts a bitmap in the
// text's place, and the sprite gives the cursor back to the stage.
TEST(Rollover, ATextSpriteGivesBackItsLinkCursorWhenAScriptTakesTheTextAway) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame
    m = new(#text)
    m.text = "Go to the site now"
    m.word[2..4].hyperlink = "http://example.com/"
    m.width = 300
    picture = new(#bitmap)
    picture.name = "picture"
    picture.image = image(300, 40, 32)
    beginRecording
    sprite(1).member = m
    sprite(1).loc = point(100, 100)
    set the frameScript to 1
    updateFrame
    endRecording)",
                          {{"kFrame",
                            "global n\non exitFrame\nn = n + 1\nput n, sprite(1).cursor\n"
                            "if n = 6 then sprite(1).member = member(\"picture\")\ngo the frame\nend\n"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  player.post({.type = EventType::MouseMoved, .point = {160, 108}});
  player.tick(14);
  EXPECT_EQ(player.output(), "1 0\n2 0\n3 280\n4 280\n5 280\n6 280\n7 -1\n8 -1");
}

// Sprite 1 of a.vmov goes to b.vmov as the pointer comes onto it with a press. It hears mouseLeave as its movie ends,
// and then b.vmov's sprite in the same place hears the pointer come, before the press.
TEST(Rollover, AMouseEnterThatGoesToAnotherMovieLeavesItsSpriteToHearThePointer) {
  TestBundle bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  const std::string stays = "on exitFrame\ngo the frame\nend";
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kSprite", announcing({"mouseLeave", "mouseDown"}) +
                                     "on mouseEnter me\nput #enter\ngo to movie \"b.vmov\"\nend"},
                     {"kFrame", stays}});
  authorSpriteMovie(bundle, "b.vmov",
                    {{"kMovie", "on startMovie\nput #b\nend"},
                     {"kSprite", announcing({"mouseEnter", "mouseDown"})},
                     {"kFrame", stays}});
  HeadlessPlayer player(bundle);
  player.tick(3);
  player.post({.type = EventType::MouseDown, .point = {20, 20}});
  EXPECT_EQ(player.output(), "#enter\n\"1 mouseLeave\"\n#b\n\"1 mouseEnter\"\n\"1 mouseDown\"");
}

}  // namespace
}  // namespace ruvi
