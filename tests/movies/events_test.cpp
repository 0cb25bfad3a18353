#include <fmt/core.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>

#include "movie/modules/notifications.h"
#include "movie/records/movie_context.h"
#include "platform/engine/player_instance.h"
#include "platform/input/cursor.h"
#include "platform/input/input_state.h"
#include "platform/input/system_events.h"
#include "platform/system/timer.h"
#include "platform/window/window.h"
#include "player/bridge/input_queue.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/movie_in_sprite.h"
#include "support/wave_file.h"

namespace ruvi {

std::string announcing(std::string_view who, std::initializer_list<std::string_view> events) {
  std::string script;
  for (const std::string_view event : events) script += fmt::format("on {0}\nput #{1}_{0}\nend\n", event, who);
  return script;
}

const std::string kStay = "on exitFrame\ngo the frame\nend\n";

namespace {

// The bundle comes first, so that it is made before the player opens it and goes after the player.
struct SpriteMovieBundle {
  explicit SpriteMovieBundle(ScriptTexts scripts) {
    scripts.try_emplace("kFrame", kStay);
    authorSpriteMovie(bundle, "a.vmov", std::move(scripts));
  }
  TestBundle bundle;
};

// How many times `word` is in `text`.
int countOf(std::string_view text, std::string_view word) {
  int found = 0;
  for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++found;
  return found;
}

// A player of a bundle with one movie made by `authorSpriteMovie`, whose frame stays unless kFrame is given.
class SpriteMoviePlayer : private SpriteMovieBundle, public HeadlessPlayer {
 public:
  explicit SpriteMoviePlayer(std::initializer_list<ScriptTexts::value_type> scripts)
      : SpriteMovieBundle(scripts), HeadlessPlayer(bundle) {}
};

// Authors a.vmov with a movie script of kMovie as member 1 and a frame script that stays as member 2, then runs
// the statements.
std::string authorWithMovieScript(TestBundle& bundle, std::string_view statements, ScriptTexts texts) {
  texts.try_emplace("kStay", kStay);
  return bundle.author("a.vmov",
                       "\n    m = new(#script)\n    m.scriptType = #movie\n    m.scriptText = kMovie\n"
                       "    b = new(#script)\n    b.scriptType = #score\n    b.scriptText = kStay\n" +
                           std::string(statements),
                       texts);
}

// Authors a.vmov as `authorWithMovieScript` does, with sprite 1 at (10, 10) the editable field `f` that `members`
// makes; `recorded` adds statements to the score's recording.
std::string authorEditedField(TestBundle& bundle, std::string_view members, ScriptTexts texts,
                              std::string_view recorded = "") {
  return authorWithMovieScript(bundle,
                               fmt::format("{}\n    beginRecording\n    sprite(1).member = f\n"
                                           "    sprite(1).loc = point(10, 10)\n    sprite(1).editable = true\n{}"
                                           "    set the frameScript to 2\n    updateFrame\n    endRecording",
                                           members, recorded),
                               std::move(texts));
}

// Authors a.vmov from `scripts`, statements that make its script members, with a shape in channel 1 of each of its
// `frames` frames.
std::string authorShapeMovie(TestBundle& bundle, std::string_view scripts, const ScriptTexts& texts, int frames = 1) {
  std::string recorded;
  for (int i = 0; i < frames; ++i) recorded += "updateFrame\n";
  return bundle.author(
      "a.vmov",
      fmt::format("{}\ns = new(#shape)\nbeginRecording\nsprite(1).member = s\n{}endRecording", scripts, recorded),
      texts);
}

// What the player prints from two ticks before a click on the sprite at (20, 20) to `after` ticks after it.
std::string outputAroundAClick(HeadlessPlayer& player, int after) {
  player.tick(2);
  player.click({20, 20});
  player.tick(after);
  return player.output();
}

// A movie script whose mouseUp away from every sprite puts the text of the field, member 3, then ":" and, for each
// of its characters, `each` of the character f.char[i].
std::string showingEachCharOnMouseUp(const std::string& each) {
  return "on mouseUp\nif the clickOn <> 0 then exit\nf = member(3)\ns = f.text & \":\"\n"
         "repeat with i = 1 to f.text.length\ns = s & " +
         each + "\nend repeat\nput s\nend";
}

// A press and release of the mouse at `point`, the press the second of a double click when `second`.
void clickAt(HeadlessPlayer& player, GfxPoint point, bool second, TouchId touch = kMouseTouch) {
  player.post({.type = EventType::TouchBegan, .point = point, .touch = touch, .doubleClick = second});
  player.post({.type = EventType::TouchEnded, .point = point, .touch = touch});
}

// Authors `name` with sprite 1 at (10, 10) the field `f` (or a member of another `kind` of text) that `field` sets
// up, kSprite its score script, a frame script that stays, and kMovie, when given, its movie script.
void authorScriptedField(TestBundle& bundle, const std::string& name, std::string_view field, ScriptTexts texts,
                         std::string_view kind = "#field") {
  const bool movieScript = texts.contains("kMovie");
  texts.try_emplace("kStay", kStay);
  ASSERT_EQ(
      bundle.author(name,
                    fmt::format("f = new({})\n{}\n"
                                "s = new(#script)\ns.scriptType = #score\ns.scriptText = kSprite\n"
                                "t = new(#script)\nt.scriptType = #score\nt.scriptText = kStay\n{}"
                                "beginRecording\nset the frameScript to t.number\nsprite(1).member = f\n"
                                "sprite(1).loc = point(10, 10)\nsprite(1).scriptNum = s.number\n"
                                "updateFrame\nendRecording",
                                kind, field,
                                movieScript ? "u = new(#script)\nu.scriptType = #movie\nu.scriptText = kMovie\n" : ""),
                    texts),
      "");
}

// Authors b.vmov, with the editable field "hello" at (10, 10) and `innerScript` as its movie script.
void authorEditableHelloMovie(TestBundle& bundle, std::string_view innerScript) {
  ASSERT_EQ(bundle.author("b.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kInner
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kStay
    f = new(#field)
    f.text = "hello"
    beginRecording
    sprite(1).member = f
    sprite(1).loc = point(10, 10)
    sprite(1).editable = true
    set the frameScript to 2
    updateFrame
    endRecording)",
                          {{"kInner", std::string(innerScript)}, {"kStay", kStay}}),
            "");
}

// Authors b.vmov as authorEditableHelloMovie does, and a.vmov, the movie played, which shows b.vmov in sprite 1 over
// (100, 50, 740, 530) and the editable field "world" at (10, 10) in sprite 2, and has `outerScript` as its movie
// script.
void authorFieldsInAndAroundAMovieInASprite(TestBundle& bundle, std::string_view outerScript,
                                            std::string_view innerScript) {
  authorEditableHelloMovie(bundle, innerScript);
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  ASSERT_EQ(bundle.author("a.vmov", R"(
    m = new(#movie)
    m.fileName = kPath
    m.scriptsEnabled = TRUE
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kStay
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kScript
    f = new(#field)
    f.text = "world"
    beginRecording
    set the frameScript to b.number
    sprite(1).member = m
    sprite(1).rect = rect(100, 50, 740, 530)
    sprite(2).member = f
    sprite(2).loc = point(10, 10)
    sprite(2).editable = true
    updateFrame
    endRecording)",
                          {{"kScript", std::string(outerScript)}, {"kStay", kStay}, {"kPath", bundle / "b.vmov"}}),
            "");
}

}  // namespace

TEST(Events, ComeInOrderOverAMoviesLife) {
  TestBundle bundle;
  ASSERT_EQ(
      authorSpriteMovie(bundle, "a.vmov",
                        {{"kMovie", announcing("movie", {"prepareMovie", "startMovie", "enterFrame", "stopMovie"})},
                         {"kFrame", announcing("frame", {"exitFrame"})},
                         {"kSprite", announcing("sprite", {"beginSprite", "prepareFrame", "exitFrame", "endSprite"})}}),
      "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.pixel(30, 30), 0u);
  EXPECT_FALSE(player.tick(30));
  EXPECT_EQ(player.output(),
            "#movie_prepareMovie\n#sprite_beginSprite\n#sprite_prepareFrame\n#movie_startMovie\n#movie_enterFrame\n"
            "#sprite_exitFrame\n#frame_exitFrame\n#movie_stopMovie\n#sprite_endSprite");
}

// A movie left for another hears stopMovie while its sprites are still there, as one that ends does, and they end
// after it, whether the next movie is opened or was preloaded.
TEST(Events, AMovieLeftForAnotherStopsBeforeItsSpritesEnd) {
  for (const std::string leave : {"go to movie \"b\"", "play movie \"b\"", "preloadMovie \"b\"\ngo to movie \"b\""}) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", "on stopMovie\nput #a_stopMovie, sprite(1).scriptInstanceList.count\nend"},
                       {"kFrame", "on exitFrame\n" + leave + "\nend"},
                       {"kSprite", announcing("a", {"endSprite"})}});
    authorSpriteMovie(bundle, "b.vmov", {{"kFrame", kStay}, {"kMovie", announcing("b", {"prepareMovie"})}});
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(10));
    EXPECT_EQ(player.output(), "#a_stopMovie 1\n#a_endSprite\n#b_prepareMovie") << leave;
  }
}

// The first frame shown is the one that startMovie has set up, though the stage drew it before the handler ran.
TEST(Events, TheFirstFrameShowsWhatStartMovieChanged) {
  SpriteMoviePlayer player({{"kMovie", "on startMovie\nsprite(1).loc = point(200, 100)\nend"}});
  EXPECT_EQ(player.pixel(30, 30), 0xFFFFFFu);
  EXPECT_EQ(player.pixel(200, 100), 0u);
}

// A startMovie that locks the stage's updates keeps the frame as the stage drew it, and its change waits for the
// unlock.
TEST(Events, AStartMovieThatLocksUpdatesKeepsTheFirstFrameAsDrawn) {
  SpriteMoviePlayer player({{"kMovie", "on startMovie\nthe updateLock = 1\nsprite(1).loc = point(200, 100)\nend"},
                            {"kFrame",
                             "global n\non exitFrame\nn = n + 1\nif n = 5 then the updateLock = 0\n"
                             "go the frame\nend"}});
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.pixel(30, 30), 0u);
  EXPECT_EQ(player.pixel(200, 100), 0xFFFFFFu);
  ASSERT_TRUE(player.tick(30));
  EXPECT_EQ(player.pixel(30, 30), 0xFFFFFFu);
  EXPECT_EQ(player.pixel(200, 100), 0u);
}

// Under a wipe from the left on frame 1 the moved sprite is revealed where startMovie put it, and nothing of the frame
// shows ahead of the wipe: the place the sprite left looks like the rest of the stage not yet reached.
TEST(Events, AWipeOnTheFirstFrameRevealsWhatStartMovieChanged) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle, R"(
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    square = new(#bitmap)
    square.image = art
    wipe = new(#transition)
    wipe.transitionType = 1
    wipe.duration = 1000
    wipe.changeArea = 0
    beginRecording
    set the frameScript to b.number
    set the frameTransition to wipe.number
    sprite(1).member = square
    sprite(1).loc = point(30, 30)
    updateFrame
    endRecording)",
                                  {{"kMovie", "on startMovie\nsprite(1).loc = point(200, 100)\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.pixel(30, 30), player.pixel(600, 400));
  ASSERT_TRUE(player.tick(40));
  EXPECT_EQ(player.pixel(30, 30), 0xFFFFFFu);
  EXPECT_EQ(player.pixel(200, 100), 0u);
  EXPECT_NE(player.pixel(600, 400), 0xFFFFFFu);
}

TEST(Events, AFrameThatLoopsKeepsItsTempoAndGetsEveryFrameEvent) {
  SpriteMoviePlayer player({{"kSprite", announcing("s", {"prepareFrame", "enterFrame", "exitFrame"})}});
  ASSERT_TRUE(player.tick(60));
  const std::string output = player.output();
  EXPECT_TRUE(
      output.starts_with("#s_prepareFrame\n#s_enterFrame\n#s_exitFrame\n#s_prepareFrame\n#s_enterFrame\n#s_exitFrame"))
      << output;
  // A frame of 34 ms can take a third tick.
  EXPECT_NEAR(std::ranges::count(output, '#') / 3, 28, 2);
}

// An exitFrame that fails keeps its frame, which plays again at its tempo: the stage shows where the behaviour moved
// the square before it failed, as it would after a `go the frame`. So it is when the failure comes inside a `tell` to
// the movie of a window, or in a handler of that movie called through `w.movie`, from Ormel or JavaScript, which plays
// on beside it; and when the window's exitFrame fails inside a tell to the stage, the window keeps its frame. Before,
// such a failure was charged to the movie told: the frame of the movie whose handler failed was left as if its
// exitFrame had gone well, so that movie, of one frame, ended after it.
TEST(Events, AFrameWhoseExitFrameFailsPlaysAgainAtItsTempo) {
  const auto ormel = [](std::string_view then) {
    return fmt::format("on exitFrame me\nglobal w\nsprite(1).locH = sprite(1).locH + 10\nput #moved\n{}\nend", then);
  };
  const std::string looping = "on exitFrame\nput #window\ngo the frame\nend";
  const std::pair<std::string, std::string> cases[] = {
      {ormel("noSuch()"), looping},
      {ormel("tell w\n  noSuch()\nend tell"), looping},
      {ormel("w.movie.failing()"), looping},
      {"//\nfunction exitFrame(me) { sprite(1).locH += 10; put('moved'); _global.w.movie.failing(); }", looping},
      {ormel("go the frame"), "on exitFrame\nput #window\ntell the stage\n  noSuch()\nend tell\nend"},
  };
  for (const auto& [behaviour, windowFrame] : cases) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", "global w\non startMovie\nw = window().new(\"w.vmov\")\nw.open()\nend"},
                       {"kSprite", behaviour},
                       {"kFrame", "--"}});
    authorSpriteMovie(bundle, "w.vmov", {{"kMovie", "on failing\nnoSuch()\nend"}, {"kFrame", windowFrame}});
    HeadlessPlayer player(bundle);
    player.tick(20);
    const std::string output = player.output();
    const int frames = countOf(output, "moved");
    EXPECT_NEAR(frames, 10, 1) << behaviour << "\n" << windowFrame << "\n" << output;
    EXPECT_NEAR(countOf(output, "#window"), 10, 1) << behaviour << "\n" << windowFrame << "\n" << output;
    // The square, from 10 to 50 at first, is drawn where the last move put it.
    const int left = 10 + 10 * frames;
    EXPECT_EQ(player.pixel(left - 2, 30), 0xFFFFFFu) << behaviour;
    EXPECT_EQ(player.pixel(left + 2, 30), 0u) << behaviour;
    EXPECT_EQ(player.pixel(left + 38, 30), 0u) << behaviour;
  }
}

// So it is with a movie that plays in a sprite: the stage's exitFrame that fails inside `tell sprite(1)`, or in a
// handler of the sprite's movie called through `sprite(1).movie`, from Ormel or JavaScript, keeps the stage's frame,
// and the sprite's movie plays on. Before, the failure was charged to the sprite's movie, and the stage's movie, of one
// frame, ended after it.
TEST(Events, AFailureInsideATellToAMovieInASpriteKeepsTheFrameOfTheMovieThatFailed) {
  for (const char* outer : {"on exitFrame\nput #outer\ntell sprite(1)\n  noSuch()\nend tell\nend",
                            "on exitFrame\nput #outer\nsprite(1).movie.failing()\nend",
                            "//\nfunction exitFrame() { put('#outer'); sprite(1).movie.failing(); }"}) {
    TestBundle bundle;
    authorSpriteMovie(
        bundle, "b.vmov",
        {{"kMovie", "on failing\nnoSuch()\nend"}, {"kFrame", "on exitFrame\nput #inner\ngo the frame\nend"}});
    const std::string syntax = outer[0] == '/' ? "b.scriptSyntax = #javascript\n" : "";
    ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 320, 240)\n" + syntax + "b.scriptText = kOuter",
                                   {{"kOuter", outer}}),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(20)) << outer;
    const std::string output = player.output();
    EXPECT_NEAR(countOf(output, "#outer"), 10, 1) << outer << "\n" << output;
    EXPECT_NEAR(countOf(output, "#inner"), 10, 1) << outer << "\n" << output;
    EXPECT_NEAR(countOf(output, "error 4"), 10, 1) << outer << "\n" << output;
  }
}

TEST(Events, AClickGoesOnUntilAHandlerKeepsIt) {
  const std::string frame = kStay + "on mouseUp\nput 2\npass\nend";
  const std::string movie = "on mouseUp\nput 3\nend";
  const char* cases[][2] = {
      {"on mouseUp me\nput me.spriteNum\nend", "1"},
      {"on mouseUp\nput 1\npass\nend", "1\n2\n3"},
      {"on mouseDown\nend", "2\n3"},
      {"//\nfunction mouseUp(me) { put(me.spriteNum); }", "// 1 "},
      {"//\nfunction mouseUp(me) { put(1); pass(); }", "// 1 \n2\n3"},
  };
  for (const auto& [behaviour, expected] : cases) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov", {{"kMovie", movie}, {"kFrame", frame}, {"kSprite", behaviour}});
    HeadlessPlayer player(bundle);
    player.click({20, 20});
    EXPECT_EQ(player.output(), expected) << behaviour;
  }
}

// The behaviours of a sprite each take a click in their order, until one stops it; a sprite without behaviours
// whose member has a script of its own takes the click there, with the sprite's channel current, and the frame and
// movie scripts do not hear it.
TEST(Events, AClickReachesEachBehaviourInTurnOrTheMembersOwnScript) {
  const char* cases[][3] = {
      {"on mouseUp me\nput 1\nend", "on mouseUp me\nput 2\nend", "1\n2"},
      {"on mouseUp me\nput 1\nstopEvent\nend", "on mouseUp me\nput 2\nend", "1"},
      {"", "", "#member 1"},
  };
  for (const auto& [one, two, expected] : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", R"(
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kOne
    c = new(#script)
    c.scriptType = #score
    c.scriptText = kTwo
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end" & RETURN & "on mouseUp" & RETURN & "put #frame" & RETURN & "end"
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = "on mouseUp" & RETURN & "put #movie" & RETURN & "end"
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    bm = new(#bitmap)
    bm.image = art
    bm.scriptText = "on mouseUp" & RETURN & "put #member, the currentSpriteNum" & RETURN & "end"
    beginRecording
    sprite(1).member = bm
    sprite(1).loc = point(30, 30)
    set the frameScript to 3
    updateFrame
    endRecording
    go 1
    if kOne <> "" then sprite(1).setScriptList([[member(1), ""], [member(2), ""]]))",
                            {{"kOne", one}, {"kTwo", two}}),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(outputAroundAClick(player, 2), expected) << one;
  }
}

// Sprites 1 and 2 are black squares from (10, 10) and (110, 10) to 40 points further, with the behaviour `sprite`.
void authorTwoSprites(TestBundle& bundle, const std::string& sprite, const std::string& frame) {
  ASSERT_EQ(bundle.author("a.vmov", R"(
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kSprite
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art
    beginRecording
    repeat with i = 1 to 2
      sprite(i).member = member(3)
      sprite(i).loc = point(100 * i - 70, 30)
      sprite(i).scriptNum = 1
    end repeat
    set the frameScript to 2
    updateFrame
    endRecording)",
                          {{"kSprite", sprite}, {"kFrame", kStay + frame}}),
            "");
}

std::string announcingSprite(std::initializer_list<std::string_view> events) {
  std::string script;
  for (const std::string_view event : events) script += fmt::format("on {0} me\nput me.spriteNum, #{0}\nend\n", event);
  return script;
}

// Pressed on sprite 1, released on sprite 2.
TEST(Events, AReleaseAwayFromThePressGoesWhereTheButtonStyleSays) {
  for (const auto& [style, expected] : {std::pair{0, "1 #mouseDown\n1 #mouseUpOutSide\n2 #mouseUp"},
                                        std::pair{1, "1 #mouseDown\n1 #mouseUpOutSide\n#frame"}}) {
    TestBundle bundle;
    authorTwoSprites(bundle, announcingSprite({"mouseDown", "mouseUp", "mouseUpOutSide"}),
                     fmt::format("on enterFrame\nthe buttonStyle = {}\nend\non mouseUp\nput #frame\nend", style));
    HeadlessPlayer player(bundle);
    player.tick(2);
    player.post({.type = EventType::TouchBegan, .point = {20, 20}});
    player.post({.type = EventType::TouchMoved, .point = {120, 20}});
    player.post({.type = EventType::TouchEnded, .point = {120, 20}});
    EXPECT_EQ(player.output(), expected) << style;
  }
}

TEST(Events, AnImmediateSpriteHasItsReleaseWithItsPress) {
  TestBundle bundle;
  authorTwoSprites(bundle,
                   announcingSprite({"mouseDown", "mouseUp", "rightMouseDown", "rightMouseUp"}) +
                       "on beginSprite me\nsprite(me.spriteNum).immediate = 1\nend",
                   "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  for (const EventType type : {EventType::TouchBegan, EventType::RightMouseDown}) {
    player.post({.type = type, .point = {20, 20}});
    EXPECT_EQ(player.output(),
              type == EventType::TouchBegan ? "1 #mouseDown\n1 #mouseUp" : "1 #rightMouseDown\n1 #rightMouseUp");
    player.post(
        {.type = type == EventType::TouchBegan ? EventType::TouchEnded : EventType::RightMouseUp, .point = {20, 20}});
    EXPECT_EQ(player.output(), "");
  }
}

// Sprite 2 lies over sprite 1 and has handlers only for the pointer's coming and going, so it takes no clicks: it hears
// the pointer come with the press, and the click goes to sprite 1.
TEST(Events, ASpriteThatOnlyWatchesThePointerLetsClicksThrough) {
  TestBundle bundle;
  ASSERT_EQ(
      bundle.author(
          "a.vmov", R"(
    repeat with text in [kUnder, kOver, kStay]
      b = new(#script)
      b.scriptType = #score
      b.scriptText = text
    end repeat
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art
    beginRecording
    repeat with i = 1 to 2
      sprite(i).member = member(4)
      sprite(i).loc = point(30, 30)
      sprite(i).scriptNum = i
    end repeat
    set the frameScript to 3
    updateFrame
    endRecording)",
          {{"kUnder", announcingSprite({"mouseUp"})}, {"kOver", announcingSprite({"mouseEnter"})}, {"kStay", kStay}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  player.click({20, 20});
  EXPECT_EQ(player.output(), "2 #mouseEnter\n1 #mouseUp");
}

// beginSprite comes once every behaviour of the sprite exists with the values that the score gives it. The go that
// the recording script makes enters the frame with the one behaviour that it recorded, and begins that.
TEST(Events, EveryBehaviourOfASpriteIsReadyForTheFirstsBeginSprite) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    repeat with text in [kFirst, kSecond, kStay]
      b = new(#script)
      b.scriptType = #score
      b.scriptText = text
    end repeat
    new(#bitmap).image = image(8, 8, 32)
    beginRecording
    sprite(1).member = member(4)
    sprite(1).scriptNum = 1
    set the frameScript to 3
    updateFrame
    endRecording
    go 1
    setScriptList(sprite(1), [[member(1), "[#v: 1]"], [member(2), "[#v: 2]"]]))",
                          {{"kFirst",
                            "property v\non beginSprite me\nlist = sprite(1).scriptInstanceList\n"
                            "put [v, list[list.count].v]\nend"},
                           {"kSecond", "property v\non beginSprite me\nput v\nend"},
                           {"kStay", kStay}}),
            "[VOID, VOID]");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "[1, 2]\n2");
}

// Authors a.vmov, three frames whose first `sprites` sprites show an 8 by 8 bitmap with the score script kKid and whose
// frame script is kFrame, beside the parent script "Base" (kBase) and, when kMid is given, the parent script "Mid".
std::string authorAncestorMovie(TestBundle& bundle, int sprites, ScriptTexts texts) {
  const bool mid = texts.contains("kMid");
  return bundle.author("a.vmov",
                       fmt::format("base = new(#script)\nbase.name = \"Base\"\nbase.scriptType = #parent\n"
                                   "base.scriptText = kBase\n{}"
                                   "kid = new(#script)\nkid.scriptType = #score\nkid.scriptText = kKid\n"
                                   "frame = new(#script)\nframe.scriptType = #score\nframe.scriptText = kFrame\n"
                                   "pic = new(#bitmap)\npic.image = image(8, 8, 32)\nbeginRecording\n"
                                   "repeat with n = 1 to 3\nrepeat with s = 1 to {}\nsprite(s).member = pic\n"
                                   "sprite(s).scriptNum = kid.number\nend repeat\n"
                                   "set the frameScript to frame.number\nupdateFrame\nend repeat\nendRecording",
                                   mid ? "mid = new(#script)\nmid.name = \"Mid\"\nmid.scriptType = #parent\n"
                                         "mid.scriptText = kMid\n"
                                       : "",
                                   sprites),
                       texts);
}

// A behaviour that is given an ancestor hears the events that the ancestor handles, whether the ancestor is set as a
// property, by name or by its place among the properties, and whether the behaviour's beginSprite sets it or the
// frame script's enterFrame does.
TEST(Events, ABehaviourHearsTheEventsOfItsAncestor) {
  struct Case {
    const char* inBehaviour;
    const char* inFrameScript;
  };
  const Case cases[] = {
      {"ancestor = new(script \"Base\")", ""},
      {"me.setaProp(#ancestor, new(script \"Base\"))", ""},
      {"me.setAt(1, new(script \"Base\"))", ""},
      {"", "if the frame = 1 then sprite(1).scriptInstanceList[1].ancestor = new(script \"Base\")"},
  };
  for (const Case& c : cases) {
    TestBundle bundle;
    ASSERT_EQ(authorAncestorMovie(
                  bundle, 1,
                  {{"kBase", "on exitFrame me\nput the frame\nend"},
                   {"kKid", fmt::format("property ancestor\non beginSprite me\n{}\nend", c.inBehaviour)},
                   {"kFrame", fmt::format("on enterFrame\n{}\nend\non exitFrame\nif the frame = 3 then halt\nend",
                                          c.inFrameScript)}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), "1\n2\n3") << c.inBehaviour << c.inFrameScript;
  }
}

// Behaviours of two sprites that share an ancestor, given it as they are made, hear the events of an ancestor that
// another script later gives that shared ancestor, each in its own sprite.
TEST(Events, BehavioursHearTheEventsThatTheirAncestorsAncestorBrings) {
  for (const char* setting : {"gMid.ancestor = new(script \"Base\")", "gMid.setaProp(#ancestor, new(script \"Base\"))",
                              "sprite(2).scriptInstanceList[1].ancestor.setAt(1, new(script \"Base\"))"}) {
    TestBundle bundle;
    ASSERT_EQ(authorAncestorMovie(bundle, 2,
                                  {{"kBase", "on exitFrame me\nput the frame && the currentSpriteNum\nend"},
                                   {"kMid", "property ancestor"},
                                   {"kKid",
                                    "global gMid\nproperty ancestor\non new me\n"
                                    "if voidP(gMid) then gMid = new(script \"Mid\")\nancestor = gMid\nreturn me\nend"},
                                   {"kFrame", fmt::format("global gMid\non enterFrame\nif the frame = 1 then {}\nend\n"
                                                          "on exitFrame\nif the frame = 3 then halt\nend",
                                                          setting)}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), "\"1 1\"\n\"1 2\"\n\"2 1\"\n\"2 2\"\n\"3 1\"\n\"3 2\"") << setting;
  }
}

// Authoring lines that make the parent scripts named in `parents` (a list of [name, text] pairs), then a score script
// for each text of `scores` in turn, and leave a black 40 by 40 image in `art`.
std::string parentsScoresAndArt(std::string_view parents, std::string_view scores) {
  return fmt::format(
      "repeat with kind in [{}]\nparent = new(#script)\nparent.name = kind[1]\nparent.scriptType = #parent\n"
      "parent.scriptText = kind[2]\nend repeat\nrepeat with text in [{}]\nb = new(#script)\nb.scriptType = #score\n"
      "b.scriptText = text\nend repeat\nart = image(40, 40, 32)\nart.fill(art.rect, rgb(0, 0, 0))\n",
      parents, scores);
}

// Sprite 2 lies over sprite 1, whose behaviour takes mouseUp; sprite 2's behaviour descends from gMid and takes
// clicks only while gMid's ancestor, given as the behaviour is made or by the frame script, handles one.
TEST(Events, ASpriteTakesClicksByWhatItsAncestorsHandle) {
  struct Case {
    const char* inNew;
    const char* inFrameScript;
    const char* heard;
  };
  const Case cases[] = {
      {"ancestor = new(script \"Quiet\")", "", "\"under\""},
      {"ancestor = gMid", "if the frame = 1 then gMid.ancestor = new(script \"Quiet\")", "\"under\""},
      {"ancestor = gMid", "if the frame = 1 then gMid.ancestor = new(script \"Loud\")", "\"over 2\""},
      {"ancestor = gMid",
       "if the frame = 1 then gMid.ancestor = new(script \"Loud\")\nif the frame = 2 then gMid.ancestor = 0",
       "\"under\""},
      {"ancestor = gMid",
       "if the frame = 1 then gMid.ancestor = new(script \"Loud\")\n"
       "if the frame = 2 then gMid.ancestor = new(script \"Quiet\")",
       "\"under\""},
  };
  for (const Case& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            parentsScoresAndArt(
                                "[\"Quiet\", \"on keyUp me\"], [\"Loud\", kLoud], [\"Mid\", \"property ancestor\"]",
                                "kUnder, kOver, kFrame") +
                                R"(
    new(#bitmap).image = art
    beginRecording
    repeat with n = 1 to 3
      repeat with s = 1 to 2
        sprite(s).member = member(7)
        sprite(s).loc = point(30, 30)
        sprite(s).scriptNum = s + 3
      end repeat
      set the frameScript to 6
      updateFrame
    end repeat
    endRecording)",
                            {{"kLoud", "on mouseUp me\nput \"over\" && the currentSpriteNum\nend"},
                             {"kUnder", "on mouseUp me\nput \"under\"\nend"},
                             {"kOver", fmt::format("global gMid\nproperty ancestor\non new me\n"
                                                   "if voidP(gMid) then gMid = new(script \"Mid\")\n{}\nreturn me\nend",
                                                   each.inNew)},
                             {"kFrame", fmt::format("global gMid\non enterFrame\n{}\nend\n"
                                                    "on exitFrame\nif the frame = 3 then go 3\nend",
                                                    each.inFrameScript)}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(6);
    player.click({20, 20});
    EXPECT_EQ(player.output(), each.heard) << each.inNew << "; " << each.inFrameScript;
  }
}

// A script gives a sprite of frames 1 and 2, which the score gave no behaviour, one through scriptNum as frame 1
// begins: the behaviour stays while the playhead goes back to frame 1 and on to 2, and ends when the sprite ends at
// frame 3, as one that the score gave it would; a sprite that a script made a puppet of, with no span, keeps it
// until the movie stops.
TEST(Events, ABehaviourThatAScriptGivesASpriteLastsAsLongAsTheSprite) {
  const struct {
    const char* sprite;
    const char* heard;
  } cases[] = {
      {"sprite(1).member = square",
       "#begin\n#exit\n\"frame 1\"\n#exit\n\"frame 2\"\n#exit\n\"frame 1\"\n#exit\n\"frame 2\"\n#end\n\"frame 3\""},
      {"",
       "#begin\n#exit\n\"frame 1\"\n#exit\n\"frame 2\"\n#exit\n\"frame 1\"\n#exit\n\"frame 2\"\n#exit\n\"frame "
       "3\"\n#end"},
  };
  for (const auto& [sprite, heard] : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kFrame
      b = new(#script)
      b.name = "b"
      b.scriptType = #score
      b.scriptText = kBehaviour
      square = new(#bitmap)
      square.name = "square"
      square.image = image(20, 20, 32)
      beginRecording
      repeat with frame = 1 to 3
        if frame < 3 and kSprite <> "" then sprite(1).member = square
        if frame = 3 then sprite(1).member = 0
        set the frameScript to f.number
        updateFrame
      end repeat
      endRecording)",
                            {{"kFrame",
                              "global n\non enterFrame\nn = n + 1\nif n = 1 then\n"
                              "if sprite(1).member.number = 0 then puppetSprite 1, TRUE\n"
                              "sprite(1).member = member(\"square\")\nsprite(1).scriptNum = member(\"b\").number\n"
                              "end if\nend\non exitFrame\nput \"frame\" && the frame\n"
                              "if the frame = 2 and n < 4 then go 1\nif the frame = 3 then halt\nend"},
                             {"kBehaviour",
                              "on beginSprite me\nput #begin\nend\non exitFrame me\nput #exit\nend\n"
                              "on endSprite me\nput #end\nend"},
                             {"kSprite", sprite}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), heard) << sprite;
  }
}

// A frame script gives the bitmap that sprite 1 shows, under the pointer, a script of its own at the third frame: the
// sprite takes the pointer and the click that the script handles from then on.
TEST(Events, AMemberGivenAScriptWhileASpriteShowsItTakesWhatTheScriptHandles) {
  const struct {
    const char* script;
    const char* heard;
  } cases[] = {
      {"on mouseEnter\nput #enter\nend\non mouseLeave\nput #leave\nend", "#enter\n#leave"},
      {"on mouseUp\nput #up\nend", "#up"},
  };
  for (const auto& [script, heard] : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = "global n" & RETURN & "on enterFrame" & RETURN & "n = n + 1" & RETURN & "if n = 3 then member(" & QUOTE & "plain" & QUOTE & ").scriptText = member(" & QUOTE & "code" & QUOTE & ").text" & RETURN & "end" & RETURN & "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
      code = new(#field)
      code.name = "code"
      code.text = kScript
      plain = new(#bitmap)
      plain.name = "plain"
      plain.image = image(40, 40, 32)
      plain.regPoint = point(0, 0)
      beginRecording
      sprite(1).member = plain
      sprite(1).loc = point(10, 10)
      set the frameScript to f.number
      updateFrame
      endRecording)",
                            {{"kScript", script}}),
              "");
    HeadlessPlayer player(bundle);
    player.post({.type = EventType::MouseMoved, .point = {20, 20}});
    player.tick(6);
    player.click({20, 20});
    player.post({.type = EventType::MouseMoved, .point = {200, 200}});
    player.tick(2);
    EXPECT_EQ(player.output(), heard) << script;
  }
}

// Sprite 2 lies over sprite 1 and descends from gMid. A click's handler gives sprite 2 other behaviours, or gMid
// another ancestor, and a second click in the same frame (the tempo is one frame a second) goes by the new ones.
TEST(Events, AClickGoesByTheBehavioursThatTheClickBeforeItGave) {
  struct Case {
    const char* inUnder;
    const char* inLoud;
    const char* heard;
  };
  const Case cases[] = {
      {"gMid.ancestor = new(script \"Loud\")", "", "\"under\"\n\"over\""},
      {"sprite(2).scriptNum = 1", "", "\"under\"\n\"over\""},
      {"sprite(2).scriptInstanceList = [new(script \"Loud\")]", "", "\"under\"\n\"over\""},
      {"gMid.ancestor = new(script \"Loud\")", "gMid.ancestor = 0", "\"under\"\n\"over\"\n\"under\""},
      {"gMid.ancestor = new(script \"Loud\")", "sprite(2).scriptNum = 2", "\"under\"\n\"over\"\n\"under\""},
  };
  for (const Case& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(
        bundle.author(
            "a.vmov",
            parentsScoresAndArt("[\"Loud\", kLoud], [\"Mid\", \"property ancestor\"]", "kUnder, kOver, kFrame") + R"(
    new(#bitmap).image = art
    beginRecording
    repeat with s = 1 to 2
      sprite(s).member = member(6)
      sprite(s).loc = point(30, 30)
      sprite(s).scriptNum = s + 2
    end repeat
    set the frameScript to 5
    updateFrame
    endRecording)",
            {{"kLoud", fmt::format("global gMid\non mouseUp me\nput \"over\"\n{}\nend", each.inLoud)},
             {"kUnder", fmt::format("global gMid\non mouseUp me\nput \"under\"\n{}\nend", each.inUnder)},
             {"kOver",
              "global gMid\nproperty ancestor\non new me\n"
              "if voidP(gMid) then gMid = new(script \"Mid\")\nancestor = gMid\nreturn me\nend"},
             {"kFrame", "on exitFrame\npuppetTempo 1\ngo the frame\nend"}}),
        "");
    HeadlessPlayer player(bundle);
    player.tick(70);
    const int clicks = std::string_view(each.inLoud).empty() ? 2 : 3;
    for (int n = 0; n < clicks; ++n) player.click({20, 20});
    EXPECT_EQ(player.output(), each.heard) << each.inUnder << "; " << each.inLoud;
  }
}

// Authors a.vmov with the parent scripts Loud, of kLoud, and Mid, the score scripts of `scores` from member 3 on, and
// a black square whose behaviour is member 3 shown in a film loop at (30, 30) in channel 1; `around` records the rest
// of the movie's one frame, its frame script among it.
std::string authorSquareInAFilmLoop(TestBundle& bundle, std::string_view scores, std::string_view around,
                                    const ScriptTexts& texts) {
  return bundle.author("a.vmov",
                       parentsScoresAndArt("[\"Loud\", kLoud], [\"Mid\", \"property ancestor\"]", scores) +
                           "square = new(#bitmap)\nsquare.image = art\nsquare.regPoint = point(0, 0)\n"
                           "beginRecording\nsprite(1).member = square\nsprite(1).scriptNum = 3\nupdateFrame\n"
                           "endRecording\nloop = new(#filmLoop)\nloop.media = the score\n"
                           "loop.rect = rect(0, 0, 40, 40)\ngo 1\nbeginRecording\nsprite(1).member = loop\n"
                           "sprite(1).scriptNum = 0\nsprite(1).loc = point(30, 30)\n" +
                           std::string(around) + "\nupdateFrame\nendRecording",
                       texts);
}

// A film loop shows a square whose behaviour descends from gMid. Once the movie's frame script gives gMid an ancestor
// that handles mouseUp, a click on the loop reaches it, as one reaches a mouseUp of the behaviour's own.
TEST(Events, ABehaviourInAFilmLoopTakesClicksByWhatItsAncestorsHandle) {
  const char* cases[][2] = {{"on mouseUp me\nput #own\nend", "#own"}, {"", "#loud"}};
  for (const auto& [own, heard] : cases) {
    TestBundle bundle;
    ASSERT_EQ(authorSquareInAFilmLoop(bundle, "kInLoop, kFrame", "set the frameScript to 4",
                                      {{"kLoud", "on mouseUp me\nput #loud\nend"},
                                       {"kInLoop", std::string("global gMid\nproperty ancestor\non new me\n"
                                                               "if voidP(gMid) then gMid = new(script \"Mid\")\n"
                                                               "ancestor = gMid\nreturn me\nend\n") +
                                                       own},
                                       {"kFrame",
                                        "global gMid, gGiven\non enterFrame\nif objectP(gMid) and voidP(gGiven) then\n"
                                        "gMid.ancestor = new(script \"Loud\")\ngGiven = 1\nend if\nend\n"
                                        "on exitFrame\ngo the frame\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(10);
    player.click({30, 30});
    EXPECT_EQ(player.output(), heard) << own;
  }
}

// The square in a film loop has a behaviour whose mouseUp gives gMid an ancestor that handles mouseUp; sprite 2 of the
// movie's own stage descends from gMid, so once the loop is clicked a click on sprite 2 reaches it.
TEST(Events, AnAncestorGivenInAFilmLoopReachesTheSpritesAroundIt) {
  TestBundle bundle;
  ASSERT_EQ(authorSquareInAFilmLoop(
                bundle, "kInLoop, kMid, kFrame",
                "sprite(2).member = square\nsprite(2).loc = point(200, 30)\n"
                "sprite(2).scriptNum = 4\nset the frameScript to 5",
                {{"kLoud", "on mouseUp me\nput #loud, the currentSpriteNum\nend"},
                 {"kInLoop", "global gMid\non mouseUp me\nput #inLoop\ngMid.ancestor = new(script \"Loud\")\nend"},
                 {"kMid",
                  "global gMid\nproperty ancestor\non new me\nif voidP(gMid) then gMid = new(script \"Mid\")\n"
                  "ancestor = gMid\nreturn me\nend"},
                 {"kFrame", kStay}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(10);
  player.click({210, 40});
  player.click({30, 30});
  player.tick(7);
  player.click({210, 40});
  EXPECT_EQ(player.output(), "#inLoop\n#loud 2");
}

// Stored values that cannot be evaluated are reported as a script error, to an alertHook as to the log, and the
// behaviour begins without them; values that can are given to it.
TEST(Events, ABehavioursStoredValuesThatCannotBeEvaluatedAreAScriptError) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"ORM(
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kBehaviour
    h = new(#script)
    h.name = "hook"
    h.scriptType = #parent
    h.scriptText = kHook
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = "on prepareMovie" & RETURN & "the alertHook = new(script " & QUOTE & "hook" & QUOTE & ")" & RETURN & "end"
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    s = new(#shape)
    beginRecording
    sprite(1).member = s
    sprite(2).member = s
    set the frameScript to 4
    updateFrame
    endRecording
    go 1
    setScriptList(sprite(1), [[member(1), "[#v: 2 * 3]"]])
    setScriptList(sprite(2), [[member(1), "[#v: missing()]"]]))ORM",
                          {{"kBehaviour", "property v\non beginSprite me\nput me.spriteNum, v\nend"},
                           {"kHook", "on alertHook me, kind, message\nput kind, message\nreturn 1\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(),
            "1 6\n\"Script alert\" \"The behavior's stored parameters cannot be read\n[#v: missing()]\n\"\n2 VOID");
}

// A behaviour list stores only where a sprite shows it: in prepareMovie no frame has been entered yet, and channel 5
// is empty throughout, so both answer 0 and leave the behaviours as they were; in startMovie sprite 1 takes the list.
TEST(Events, ASpriteScriptListIsStoredOnlyWhereTheFrameShowsTheSprite) {
  TestBundle bundle;
  const std::string set = "setScriptList([[member(2), \"\"]])";
  ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov",
                              {{"kMovie", "on prepareMovie\nput the frame, sprite(1)." + set +
                                              "\nend\non startMovie\nput sprite(1).scriptList\nput sprite(5)." + set +
                                              ", sprite(1)." + set + ", sprite(1).scriptList\nend"},
                               {"kFrame", kStay}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "0 0\n[[member(3, 1), 0]]\n0 1 [[member(2, 1), 0]]");
}

TEST(Events, AConstrainedSpriteStopsAtTheEdgeOfItsConstraint) {
  TestBundle bundle;
  authorTwoSprites(bundle, "on beginSprite me\nsprite(1).moveableSprite = 1\nsprite(1).constraint = 2\nend",
                   "on mouseUp\nput sprite(1).loc\nend");
  HeadlessPlayer player(bundle);
  player.tick(2);
  player.post({.type = EventType::TouchBegan, .point = {20, 20}});
  player.post({.type = EventType::TouchMoved, .point = {400, 300}});
  player.post({.type = EventType::TouchEnded, .point = {400, 300}});
  EXPECT_EQ(player.output(), "point(150, 50)");
}

TEST(Events, ACheckBoxChangesAsTheMovieAllows) {
  for (const auto& [access, expected] : {std::pair{0, "1\n0"}, std::pair{1, "1\n1"}, std::pair{2, "0\n0"}}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kFrame
      b = new(#button)
      b.buttonType = #checkBox
      b.text = "Sound"
      beginRecording
      sprite(1).member = b
      sprite(1).loc = point(10, 10)
      set the frameScript to 1
      updateFrame
      endRecording)",
                            {{"kFrame", "on enterFrame\nthe checkBoxAccess = " + std::to_string(access) + "\nend\n" +
                                            kStay + "on mouseUp\nput member(2).hilite\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    player.click({14, 14});
    player.click({14, 14});
    EXPECT_EQ(player.output(), expected) << access;
  }
}

TEST(Events, DeliverySurvivesHandlersThatRemoveWhatItIsOn) {
  const char* const frame = "on mouseDown\nput #frameDown\nend\non mouseUp\nput #frameUp\nend";
  const char* cases[][2] = {
      {"on mouseDown me\nsprite(1).scriptInstanceList = []\nerase member(3)\nerase member(1)\npass\nend",
       "#frameDown\n#frameUp"},
      {"on mouseDown me\ngo movie \"b\"\npass\nend\non mouseUp me\nput #spriteUp\nend", "#b"},
      {"on beginSprite me\nif me.spriteNum = 1 then preloadMovie \"b\"\nend\n"
       "on enterFrame me\nif me.spriteNum = 1 then go movie \"b\"\nput me.spriteNum\nend",
       "#b\n1"},
  };
  for (const auto& [sprite, expected] : cases) {
    TestBundle bundle;
    authorTwoSprites(bundle, sprite, frame);
    ASSERT_EQ(bundle.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                            {{"kText", "on startMovie\nput #b\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(outputAroundAClick(player, 2), expected) << sprite;
  }
}

// The movie `b` of two frames plays in a sprite of frames 1 to 3 of `a`, one frame of its own in each of them; its
// first enterFrame comes before its startMovie.
TEST(Events, AMovieInASpriteGetsItsOwnMovieEvents) {
  TestBundle bundle;
  authorSpriteMovie(
      bundle, "b.vmov",
      {{"kMovie", announcing("b", {"prepareMovie", "startMovie", "enterFrame", "exitFrame", "stopMovie"})}}, 2);
  ASSERT_EQ(bundle.author("a.vmov", R"(
    m = new(#movie)
    m.fileName = kPath
    m.scriptsEnabled = TRUE
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kScript
    beginRecording
    repeat with i = 1 to 4
      if i < 4 then sprite(1).member = m
      else sprite(1).member = new(#shape)
      updateFrame
    end repeat
    endRecording)",
                          {{"kScript", "on stopMovie\nput #a_stopMovie\nend"}, {"kPath", bundle / "b.vmov"}}),
            "");
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  HeadlessPlayer player(bundle);
  player.tick(10);
  EXPECT_EQ(player.output(),
            "#b_prepareMovie\n#b_enterFrame\n#b_startMovie\n#b_exitFrame\n#b_enterFrame\n#b_exitFrame\n#b_enterFrame\n"
            "#b_stopMovie\n#a_stopMovie");
}

namespace {

// A square wave at about a quarter of full scale, for sounds whose cue points are heard.
int16_t squareTone(int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }

// What the bundle's movie a.vmov puts as it plays, a line for each tick that put something, until a line holds `last`
// or `ticks` have passed.
std::string cuesHeard(TestBundle& bundle, std::string_view last, int ticks) {
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  HeadlessPlayer player(bundle);
  std::string heard;
  for (int tick = 0; tick < ticks && heard.find(last) == std::string::npos; ++tick) {
    player.tick();
    const std::string said = player.output();
    if (!said.empty()) heard += (heard.empty() ? "" : "\n") + said;
  }
  return heard;
}

}  // namespace

// A sound that a movie in a sprite plays brings its cue points to that movie's own scripts, as a movie on the stage
// hears its own, and not to the stage's movie around it.
TEST(Events, AMovieInASpriteHearsTheCuePointsOfItsSounds) {
  TestBundle bundle;
  bundle.write("tone.wav", waveFile(22050, 1, 22050, squareTone, {{100, "one"}, {300, "two"}}));
  ASSERT_EQ(bundle.author("b.vmov", R"(
    t = new(#sound)
    t.importFileInto(kWave)
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kScript
    beginRecording
    updateFrame
    endRecording)",
                          {{"kWave", bundle / "tone.wav"},
                           {"kScript",
                            "on startMovie\nsound(1).play(member(1))\nend\n"
                            "on cuePassed channel, number, name\nput #b_cue, channel, number, name\nend\n"
                            "on exitFrame\ngo the frame\nend"}}),
            "");
  ASSERT_EQ(
      authorMovieInASprite(bundle, "", {{"kScript", "on cuePassed channel, number, name\nput #a_cue, number\nend"}}),
      "");
  EXPECT_EQ(cuesHeard(bundle, "\"two\"", 600), "#b_cue #sound1 1 \"one\"\n#b_cue #sound1 2 \"two\"");
}

// The stage's movie hears the cue points of its own sound beside a movie in a sprite that never takes the cue points
// of its: one that runs no scripts and loops a frame sound with 50 cue points, more than the queue holds before the
// stage's second cue point at 5 s, one whose sprite has gone while the sound its script started plays on, and one
// whose sprite is hidden, and so no longer plays it, while its frame sound loops on.
TEST(Events, TheStageHearsItsCuePointsBesideAMovieInASpriteThatTakesNone) {
  const struct {
    const char* inner;
    const char* scriptsEnabled;
    const char* outerFrame;
  } cases[] = {
      {"t.loop = TRUE\nbeginRecording\nset the frameSound1 to t.number\nupdateFrame\nendRecording", "FALSE",
       "go the frame"},
      {"s = new(#script)\ns.scriptType = #movie\n"
       "s.scriptText = \"on startMovie\" & RETURN & \"sound(1).play(member(1))\" & RETURN & \"end\"\n"
       "beginRecording\nset the frameScript to s.number\nupdateFrame\nendRecording",
       "TRUE", "if the frame = 1 then go 2\nelse go the frame"},
      {"t.loop = TRUE\nbeginRecording\nset the frameSound1 to t.number\nupdateFrame\nendRecording", "TRUE",
       "global n\nn = n + 1\nif n = 3 then sprite(1).visible = FALSE\ngo the frame"},
  };
  for (const auto& [inner, scriptsEnabled, outerFrame] : cases) {
    TestBundle bundle;
    WaveCues cues;
    for (int at = 5; at < 500; at += 10) cues.push_back({at, "i"});
    bundle.write("inner.wav", waveFile(22050, 1, 11025, squareTone, cues));
    bundle.write("outer.wav", waveFile(22050, 1, 6 * 22050, squareTone, {{200, "o1"}, {5000, "o2"}}));
    ASSERT_EQ(bundle.author("b.vmov", "t = new(#sound)\nt.importFileInto(kWave)\n" + std::string(inner),
                            {{"kWave", bundle / "inner.wav"}}),
              "");
    ASSERT_EQ(bundle.author("a.vmov",
                            fmt::format(R"(
      t = new(#sound)
      t.importFileInto(kWave)
      m = new(#movie)
      m.fileName = kPath
      m.scriptsEnabled = {}
      s = new(#script)
      s.scriptType = #movie
      s.scriptText = kScript
      beginRecording
      sprite(1).member = m
      updateFrame
      sprite(1).member = member(0)
      updateFrame
      endRecording)",
                                        scriptsEnabled),
                            {{"kWave", bundle / "outer.wav"},
                             {"kPath", bundle / "b.vmov"},
                             {"kScript",
                              "on startMovie\nsound(2).play(member(1))\nend\n"
                              "on cuePassed channel, number, name\nput #a_cue, channel, name\nend\n"
                              "on exitFrame\n" +
                                  std::string(outerFrame) + "\nend"}}),
              "");
    EXPECT_EQ(cuesHeard(bundle, "\"o2\"", 1200), "#a_cue #sound2 \"o1\"\n#a_cue #sound2 \"o2\"") << inner;
  }
}

// The stage's movie hears the cue points of its own sound while a movie in one of its sprites, held by a delay, has a
// cue point of its frame sound waiting for its turn, which comes once the delay has passed.
TEST(Events, TheStageHearsItsCuePointsWhileAMovieInASpriteIsHeld) {
  TestBundle bundle;
  bundle.write("early.wav", waveFile(22050, 1, 22050, squareTone, {{50, "early"}}));
  bundle.write("tone.wav", waveFile(22050, 1, 22050, squareTone, {{300, "one"}, {500, "two"}}));
  ASSERT_EQ(bundle.author("b.vmov", R"(
    t = new(#sound)
    t.importFileInto(kWave)
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kScript
    beginRecording
    set the frameSound1 to t.number
    updateFrame
    endRecording)",
                          {{"kWave", bundle / "early.wav"},
                           {"kScript",
                            "on cuePassed channel, number, name\nput #b_cue, name\nend\n"
                            "on exitFrame\nif the ticks < 120 then delay 60\nend"}}),
            "");
  // The outer movie's members: the movie, its script, its frame script and the sound.
  ASSERT_EQ(authorMovieInASprite(bundle, "t = new(#sound)\nt.importFileInto(kWave)",
                                 {{"kScript",
                                   "on startMovie\nsound(2).play(member(4))\nend\n"
                                   "on cuePassed channel, number, name\nput #a_cue, number, name\nend"},
                                  {"kWave", bundle / "tone.wav"}}),
            "");
  EXPECT_EQ(cuesHeard(bundle, "\"early\"", 600), "#a_cue 1 \"one\"\n#a_cue 2 \"two\"\n#b_cue \"early\"");
}

// What the startMovie of a movie in a sprite changes shows with the frame of the stage around it, and only as that
// stage's movie lets its stage be shown: a stage locked from the start keeps its first picture.
TEST(Events, AMovieInASpriteStartsWithinTheFramesOfItsStage) {
  for (const bool locked : {false, true}) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "b.vmov", {{"kMovie", "on startMovie\nsprite(1).loc = point(200, 100)\nend"}});
    ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 640, 480)",
                                   {{"kScript", fmt::format("on startMovie\nthe updateLock = {}\nend", int{locked})}}),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(10));
    EXPECT_EQ(player.pixel(30, 30), locked ? 0u : 0xFFFFFFu) << locked;
    EXPECT_EQ(player.pixel(200, 100), locked ? 0xFFFFFFu : 0u) << locked;
  }
}

// A click on a sprite of a movie that plays in a sprite half its size, at (100, 50), reaches that movie's sprite, which
// reads the point in its own stage, (115, 65) on the stage being (30, 30) in the movie, whether it was a double click,
// its own member under the mouse, and its own channel as the one clicked.
TEST(Events, AClickInAMovieInASpriteIsWhereItCameInThatMovie) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "b.vmov",
                    {{"kSprite",
                      "on mouseUp me\nput the mouseLoc, the clickLoc, the rollOver, the doubleClick, the mouseMember, "
                      "the mouseCast, the clickOn\nend"},
                     {"kFrame", kStay}});
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 420, 290)", {}), "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(10));
  EXPECT_EQ(player.pixel(115, 65), 0u);
  player.click({115, 65});
  player.tick(2);
  player.post({.type = EventType::DoubleClick, .point = {117, 66}});
  player.post({.type = EventType::MouseUp, .point = {117, 66}});
  player.tick(2);
  EXPECT_EQ(player.output(),
            "point(30, 30) point(30, 30) 1 0 member(4, 1) 4 1\npoint(34, 32) point(34, 32) 1 1 member(4, 1) 4 1");
}

// What the handlers of a movie that plays in a sprite change as input reaches them is drawn on that movie's other
// sprites: the black square at (100, 30) in the movie turns red and its empty field at (10, 100) shows a word, when a
// click on the square at (30, 30) or the pointer's coming there reaches its behaviour, in Ormel or JavaScript, or a key
// typed in its editable field at (10, 200) reaches its movie script. Scaled by half into the sprite at (100, 50), these
// are at (115, 65), (150, 65), (105, 100) and (105, 150) on the stage.
TEST(Events, WhatInputChangesInAMovieInASpriteIsDrawnOnItsOtherSprites) {
  const std::string paint = "member(4).image = member(5).image\nmember(6).text = \"WWWWWWWW\"\nput 1\n";
  const struct {
    const char* input;
    std::string behaviour;
    std::string movieScript;
    std::function<void(HeadlessPlayer&)> give;
    const char* heard = "1";
  } cases[] = {
      {"a click", "on mouseUp me\n" + paint + "end", "",
       [](HeadlessPlayer& player) {
         player.click({115, 65});
       }},
      {"a click in JavaScript",
       "//\nfunction mouseUp(me) { member(4).image = member(5).image; member(6).text = \"WWWWWWWW\"; trace(1); }", "",
       [](HeadlessPlayer& player) {
         player.click({115, 65});
       },
       "// 1 "},
      {"the pointer's coming", "on mouseEnter\n" + paint + "end", "",
       [](HeadlessPlayer& player) {
         player.post({.type = EventType::MouseMoved, .point = {115, 65}});
       }},
      {"a key", "", "on keyUp\n" + paint + "end",
       [](HeadlessPlayer& player) {
         clickAt(player, {108, 153}, false);
         player.key(0, 'x');
       }},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = kStay
      s = new(#script)
      s.scriptType = #score
      if kSprite starts "//" then s.scriptSyntax = #javascript
      s.scriptText = kSprite
      art = image(40, 40, 32)
      art.fill(art.rect, rgb(0, 0, 0))
      new(#bitmap).image = art
      new(#bitmap).image = art
      red = image(40, 40, 32)
      red.fill(red.rect, rgb(255, 0, 0))
      new(#bitmap).image = red
      t = new(#field)
      t.text = ""
      t.fontSize = 24
      t.rect = rect(0, 0, 200, 40)
      e = new(#field)
      e.text = "hello"
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kInner
      beginRecording
      sprite(1).member = member(3)
      sprite(1).loc = point(30, 30)
      sprite(1).scriptNum = 2
      sprite(2).member = member(4)
      sprite(2).loc = point(100, 30)
      sprite(3).member = member(6)
      sprite(3).loc = point(10, 100)
      sprite(4).member = e
      sprite(4).loc = point(10, 200)
      sprite(4).editable = TRUE
      set the frameScript to 1
      updateFrame
      endRecording)",
                            {{"kStay", kStay}, {"kSprite", each.behaviour}, {"kInner", each.movieScript}}),
              "");
    ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 420, 290)", {}), "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(10));
    EXPECT_EQ(player.pixel(150, 65), 0u) << each.input;
    // Along the middle of the line of the empty field.
    const auto inked = [&] {
      int count = 0;
      for (int x = 105; x < 205; ++x) count += (player.pixel(x, 107) & 0xFFFFFF) != 0xFFFFFF;
      return count;
    };
    EXPECT_EQ(inked(), 0) << each.input;
    each.give(player);
    player.tick(4);
    EXPECT_EQ(player.output(), each.heard) << each.input;
    EXPECT_EQ(player.pixel(150, 65) & 0xFFFFFF, 0xFF0000u) << each.input;
    EXPECT_GT(inked(), 20) << each.input;
  }
}

// A movie that plays in a sprite shows what its handler changed once it says updateStage, as on the stage, before the
// frame's end draws it: its red square, moved from (30, 30) to (300, 30) in its exitFrame, is at (400, 80) on the
// stage picture that the handler reads next, in the sprite at (100, 50), and gone from (130, 80).
TEST(Events, AMovieInASpriteShowsWhatItChangedAtItsUpdateStage) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", R"(
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(255, 0, 0))
    new(#bitmap).image = art
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kInner
    beginRecording
    sprite(1).member = member(1)
    sprite(1).loc = point(30, 30)
    updateFrame
    endRecording)",
                          {{"kInner",
                            "on exitFrame\n  sprite(1).locH = 300\n  updateStage\n  shown = (the stage).image\n"
                            "  put shown.getPixel(400, 80), shown.getPixel(130, 80)\n  halt\nend"}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 740, 530)"), "");
  HeadlessPlayer player(bundle);
  for (int tick = 0; tick < 30 && player.tick(); ++tick) {
  }
  EXPECT_EQ(player.output(), "rgb(255, 0, 0) rgb(255, 255, 255)");
}

// A movie that plays in a sprite at (100, 50) reads the word and the character under the pointer in its own field,
// whose line starts at (110, 60) on the stage: the first character just inside it, and the second word further on.
TEST(Events, AMovieInASpriteReadsTheCharacterUnderThePointerInItsOwnField) {
  TestBundle bundle;
  authorScriptedField(bundle, "b.vmov", "f.text = \"ab cdefghijklmnopqrstuvwxyz\"",
                      {{"kSprite", "on mouseUp me\nput the mouseWord, the mouseChar, the mouseChar > 3\nend"}});
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 740, 530)", {}), "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(10));
  for (const GfxPoint point : {GfxPoint{112, 66}, GfxPoint{190, 66}}) {
    player.click(point);
    player.tick(2);
  }
  const std::string output = player.output();
  EXPECT_EQ(output.substr(0, output.find('\n')), "1 1 0");
  EXPECT_TRUE(output.starts_with("1 1 0\n2 ") && output.ends_with(" 1")) << output;
}

// A click past the end of a line means that line's last character, by the mouseChar as by pointToChar: the return
// that ends the first line, and the last character of the text past the end of the last line.
TEST(Events, AClickPastTheEndOfALineFindsItsLastCharacter) {
  TestBundle bundle;
  authorScriptedField(
      bundle, "a.vmov", "f.text = \"abc\" & RETURN & \"defgh\"\nf.rect = rect(0, 0, 300, 60)",
      {{"kSprite", "on mouseUp me\nput the mouseChar, pointToChar(sprite(1), the mouseLoc), the mouseLine\nend"}});
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(5));
  // Just inside the first character, past the end of the first line, and past the end of the second.
  for (const GfxPoint point : {GfxPoint{13, 15}, GfxPoint{250, 15}, GfxPoint{250, 30}}) {
    player.click(point);
    player.tick(2);
  }
  EXPECT_EQ(player.output(), "1 1 1\n4 4 1\n9 9 2");
}

// The empty line after a final return holds no character: a click on it means the return before it, by the mouseChar
// and pointToChar of a field and by pointToChar of a text, never one past the last character, while the line is
// the second one under the pointer.
TEST(Events, AClickOnTheEmptyLineAfterAFinalReturnFindsThatReturn) {
  for (const auto& [kind, heard] : {std::pair{"#field", "4 4 2 2"}, {"#text", "-1 4 -1 2"}}) {
    TestBundle bundle;
    authorScriptedField(bundle, "a.vmov", "f.text = \"abc\" & RETURN\nf.rect = rect(0, 0, 300, 60)",
                        {{"kSprite",
                          "on mouseUp me\nput the mouseChar, pointToChar(sprite(1), the mouseLoc), the mouseLine, "
                          "pointToLine(sprite(1), the mouseLoc)\nend"}},
                        kind);
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(5));
    player.click({250, 30});
    player.tick(2);
    EXPECT_EQ(player.output(), heard) << kind;
  }
}

// A press past the end of an edited field's line puts the caret at the end of that line, before the return that
// ends it, so that what is typed next goes on that line.
TEST(Events, APressPastTheEndOfAnEditedLineStaysOnThatLine) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "abc" & RETURN & "de"
    f.rect = rect(0, 0, 300, 60))",
                              {{"kMovie", "on keyUp\nput member(3).line[1]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  clickAt(player, {250, 15}, false);
  player.key(0, 'x');
  EXPECT_EQ(player.output(), "\"abcx\"");
}

// A double click past the end of an edited line selects the return that ends it, a word by itself as a space is, and
// the line is marked from its text to the field's right edge, so the key typed next, which takes the return's place
// and joins the lines, replaces what shows as selected. Nothing of the next line is marked.
TEST(Events, ADoubleClickPastALinesEndShowsItsReturnSelected) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "abc" & RETURN & "de"
    f.rect = rect(0, 0, 300, 60))",
                              {{"kMovie", "on keyUp\nput the selStart, the selEnd, member(3).line[1]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  clickAt(player, {250, 15}, false);
  clickAt(player, {250, 15}, true);
  player.tick(2);
  for (const int x : {60, 250, 308}) EXPECT_NE(player.pixel(x, 15), 0xFFFFFFu) << x;
  EXPECT_EQ(player.pixel(250, 40), 0xFFFFFFu);
  player.key(0, 'x');
  EXPECT_EQ(player.output(), "4 4 \"abcxde\"");
}

// A double click selects the same word from each of its letters, also where a mark that a line may not begin or end
// with joins two runs of letters: don’t, 50°C and x“yz are each one word whichever letter is clicked. Before, a click
// after such a mark selected from the mark on (t, C), while one before it went on past it (d, 5), and a click before
// an opening quote stopped at the quote (x) while one after it went back past it (y).
TEST(Events, ADoubleClickSelectsTheSameWordFromEachOfItsLetters) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "don" & numToChar(8217) & "t 50" & numToChar(176) & "C x" & numToChar(8220) & "yz"
    f.font = "Liberation Mono"
    f.fontSize = 10
    f.rect = rect(0, 0, 300, 40))",
                              {{"kMovie", "on keyUp\n  put the selStart, the selEnd\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  // Letters 6 pixels wide from x = 10: each click falls on the left half of the letter it names.
  const std::pair<int, const char*> kClicks[] = {{1, "0 5"},   {4, "0 5"},    {5, "0 5"},    {7, "6 10"},   {9, "6 10"},
                                                 {10, "6 10"}, {12, "11 15"}, {13, "11 15"}, {14, "11 15"}, {6, "5 6"}};
  for (const auto& [letter, selected] : kClicks) {
    const GfxPoint point{10 + 6 * (letter - 1) + 1, 15};
    clickAt(player, point, false);
    clickAt(player, point, true);
    player.tick(2);
    player.post({.type = EventType::KeyUp});
    EXPECT_EQ(player.output(), selected) << letter;
  }
}

// A script that changes the text of the field being edited moves its caret to just after the change; the selStart
// and selEnd read the caret where it now is, and the next key types there. A selected range stays selected.
TEST(Events, AScriptsChangeToAnEditedFieldMovesTheCaretThatTheSelectionReads) {
  const struct {
    const char* change;
    const char* heard;
  } cases[] = {
      {"put \"Z\" before field 3", "1 1 \"Zabcde1\"\n2 2 \"Zxabcde1\""},
      {"delete char 1 to 2 of field 3", "0 0 \"cde1\"\n1 1 \"xcde1\""},
      {"put \"QQ\" after char 3 of field 3", "5 5 \"abcQQde1\"\n6 6 \"abcQQxde1\""},
      {"member(3).char[7] = \"!\"", "7 7 \"abcde1!\"\n8 8 \"abcde1!x\""},
      {"the selStart = 1\nthe selEnd = 3\nput \"Z\" before field 3", "1 3 \"Zabcde1\"\n2 2 \"Zxcde1\""},
  };
  for (const auto& [change, heard] : cases) {
    TestBundle bundle;
    ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "abcde"
    f.rect = rect(0, 0, 300, 40))",
                                {{"kMovie", fmt::format("on keyUp\nif the key = \"1\" then\n{}\nend if\n"
                                                        "put the selStart, the selEnd, field 3\nend",
                                                        change)}}),
              "");
    HeadlessPlayer player(bundle);
    clickAt(player, {250, 15}, false);
    player.key(0, '1');
    player.key(0, 'x');
    EXPECT_EQ(player.output(), heard) << change;
  }
}

// A character typed or deleted with Shift held leaves the selection at the caret, as without Shift: the selStart,
// the selEnd and the member's selection read the caret where it now is. Shift makes a selection only with the keys
// that move.
TEST(Events, KeysTypedWithShiftLeaveTheSelectionAtTheCaret) {
  TestBundle bundle;
  ASSERT_EQ(
      authorEditedField(bundle, R"(    f = new(#field)
    f.text = "abcde"
    f.rect = rect(0, 0, 300, 40))",
                        {{"kMovie", "on keyUp\nput the selStart, the selEnd, member(3).selection, field 3\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  clickAt(player, {250, 15}, false);
  player.key(kKeyLeft, 28);
  player.key(0, 'X', kModifierShift);
  player.key(0, '?', kModifierShift);
  player.key(kKeyBackspace, 8, kModifierShift);
  player.key(0, 'y');
  player.key(kKeyLeft, 28, kModifierShift);
  EXPECT_EQ(player.output(),
            "4 4 [4, 4] \"abcde\"\n"
            "5 5 [5, 5] \"abcdXe\"\n"
            "6 6 [6, 6] \"abcdX?e\"\n"
            "5 5 [5, 5] \"abcdXe\"\n"
            "6 6 [6, 6] \"abcdXye\"\n"
            "5 6 [5, 6] \"abcdXye\"");
}

// The field of a movie that plays in a sprite takes the keys once a press gives it the focus: that movie's field and
// scripts have them, and the movie around it none, until a press outside the field ends the editing.
TEST(Events, AFieldInAMovieInASpriteTakesTheKeys) {
  TestBundle bundle;
  authorEditableHelloMovie(bundle, "on keyUp\nput member(3).text && the keyboardFocusSprite\nend");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 740, 530)",
                                 {{"kScript", "on keyDown\nput #outer && the key\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(5));
  // Between the "h" and the "e".
  clickAt(player, {115, 62}, false);
  player.key(0, 'x');
  player.key(kKeyLeft, 28);
  player.key(0, 'y');
  clickAt(player, {400, 400}, false);
  player.key(0, 'z');
  EXPECT_EQ(player.output(), "\"hxello 1\"\n\"hxello 1\"\n\"hyxello 1\"\n\"outer z\"");
}

// The field being edited in a blurred movie in a sprite that reaches past the stage's edges, or whose left edge lies
// off the stage with the field's start, shows its text where the movie shows the field: from (110, 60), or from
// (-5, 60) with the caret off the stage, and nothing where the field would lie if the movie began at the stage's top
// left, as it does while it is drawn for the blur.
TEST(Events, AFieldEditedInAFilteredMovieInASpriteShowsWhereTheMovieShowsIt) {
  const struct {
    const char* rect;
    int left;  // of the field on the stage
  } cases[] = {{"rect(100, 50, 740, 530)", 110}, {"rect(-15, 50, 625, 530)", -5}};
  for (const auto& each : cases) {
    SCOPED_TRACE(each.rect);
    TestBundle bundle;
    authorEditableHelloMovie(bundle, "on keyUp\nput member(3).text\nend");
    ASSERT_EQ(authorMovieInASprite(bundle, std::string("sprite(1).rect = ") + each.rect +
                                               "\nsprite(1).filterList.add(filter(#BlurFilter, [#blurX: 3, "
                                               "#blurY: 1]))"),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(5));
    // Just after the "h", or just after it at the stage's first pixel.
    clickAt(player, {std::max(each.left + 5, 1), 66}, false);
    player.key(0, 'x');
    player.tick(2);
    const Frame shown = player.engine().window().shown();
    const auto darkIn = [&shown](GfxRect area) {
      int dark = 0;
      for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) dark += (shown.at(x, y) & 0xFF) < 128;
      }
      return dark;
    };
    EXPECT_GT(darkIn({std::max(each.left, 0), 60, each.left + 40, 76}), 20);
    EXPECT_EQ(darkIn({0, 0, 100, 45}), 0);
    EXPECT_EQ(player.output(), "\"hxello\"");
  }
}

// The keyboard focus goes with each press between a field of the movie and one of a movie playing in its sprite, and
// the keys follow it: each movie's keyUp reads its own field and focus.
TEST(Events, TheFocusMovesByPressesBetweenAMoviesFieldAndOneInAMovieInItsSprite) {
  TestBundle bundle;
  authorFieldsInAndAroundAMovieInASprite(bundle,
                                         "on keyUp\nput #outer && member(4).text && the keyboardFocusSprite\nend",
                                         "on keyUp\nput #inner && member(3).text && the keyboardFocusSprite\nend");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(5));
  // Between the "h" and the "e" of the inner field, then between the "w" and the "o" of the outer one.
  clickAt(player, {115, 62}, false);
  player.key(0, 'x');
  clickAt(player, {15, 14}, false);
  player.key(0, 'y');
  clickAt(player, {115, 62}, false);
  player.key(0, 'z');
  EXPECT_EQ(player.output(), "\"inner hxello 1\"\n\"outer wyorld 2\"\n\"inner hzxello 1\"");
}

// A movie's timeout is put off by the user's keys and presses that go to a movie playing in one of its sprites, as
// by those that it takes itself: keys typed into the inner field, and presses on it, every 40 ticks for 240 ticks
// with a timeoutLength of 60 bring no timeout, and the timeout comes once they stop.
TEST(Events, InputToAMovieInASpritePutsOffTheTimeoutOfTheMovieAroundIt) {
  for (const bool keys : {true, false}) {
    TestBundle bundle;
    authorFieldsInAndAroundAMovieInASprite(
        bundle, "on startMovie\nthe timeoutLength = 60\nend\non timeout\nput #timeout\nend", "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(5));
    clickAt(player, {115, 62}, false);
    for (int i = 0; i < 6; ++i) {
      player.tick(40);
      if (keys) {
        player.key(0, 'x');
      } else {
        clickAt(player, {115, 62}, false);
      }
    }
    EXPECT_EQ(player.output(), "") << keys;
    player.tick(90);
    EXPECT_EQ(player.output(), "#timeout") << keys;
  }
}

// A movie whose field (or member of another `kind` of text) of large letters fills a long line, and whose sprite puts
// the character under each click and the character that pointToChar finds at the mouse, then `more`. `startMovie` is
// its movie script's handler of that name.
void authorFieldMovie(TestBundle& bundle, const std::string& name, const std::string& startMovie,
                      const std::string& more = "", const std::string& kind = "#field") {
  authorScriptedField(
      bundle, name, "f.text = \"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\"\nf.fontSize = 24",
      {{"kSprite", "on mouseUp me\nput the mouseChar, pointToChar(sprite(1), the mouseLoc)" + more + "\nend"},
       {"kMovie", "on startMovie\n" + startMovie + "\nend\n"}},
      kind);
}

// A movie that plays in a sprite half its size draws its field's text at half size, as the same movie drawn at half
// size by its drawRect does, and finds the character under the pointer in the text as drawn, by the mouseChar and by
// pointToChar alike; so does a movie drawn at half size away from the window's corner.
TEST(Events, AMovieDrawnAtHalfSizeShowsAndFindsItsTextAtThatSize) {
  TestBundle halved;
  authorFieldMovie(halved, "a.vmov", "_movie.stage.drawRect = rect(0, 0, 320, 240)");
  halved.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  TestBundle inSprite;
  authorFieldMovie(inSprite, "b.vmov", "");
  ASSERT_EQ(authorMovieInASprite(inSprite, "sprite(1).rect = rect(0, 0, 320, 240)", {}), "");
  TestBundle moved;
  authorFieldMovie(moved, "a.vmov", "_movie.stage.drawRect = rect(100, 50, 420, 290)");
  moved.write("ruvi.ini", "[Movies]\n1=a.vmov\n");

  HeadlessPlayer reference(halved);
  HeadlessPlayer nested(inSprite);
  HeadlessPlayer away(moved);
  ASSERT_TRUE(reference.tick(10) && nested.tick(10) && away.tick(10));
  const Frame expected = reference.engine().window().shown(), inner = nested.engine().window().shown(),
              aside = away.engine().window().shown();
  int differing = 0, inked = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint32_t pixel = expected.at(x, y);
      differing += inner.at(x, y) != pixel || aside.at(x + 100, y + 50) != pixel;
      inked += (pixel & 0xFFFFFF) != 0xFFFFFF;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(inked, 500) << "the text is not drawn";

  // Clicks along the first line, each answering the same character in all three, which pointToChar finds too.
  std::string found;
  for (int x = 6; x < 100; x += 7) {
    for (auto* player : {&reference, &nested, &away}) {
      player->click(player == &away ? GfxPoint{x + 100, 60} : GfxPoint{x, 10});
      player->tick(2);
    }
    const std::string heard = reference.output();
    const auto space = heard.find(' ');
    ASSERT_NE(space, std::string::npos) << x;
    EXPECT_EQ(heard.substr(0, space), heard.substr(space + 1)) << x;
    EXPECT_EQ(nested.output(), heard) << x;
    EXPECT_EQ(away.output(), heard) << x;
    found += heard.substr(0, space) + " ";
  }
  // The characters come one after another along the line, as the picture shows them, not all at its end.
  EXPECT_TRUE(found.starts_with("1 2 3 ")) << found;
}

// The corners of what is not white in the window's picture.
GfxRect inkedBounds(const Frame& frame) {
  GfxRect bounds{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if ((frame.at(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      bounds = {std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x + 1),
                std::max(bounds.bottom, y + 1)};
    }
  }
  return bounds;
}

// A text member in a movie drawn at another size is drawn as the scaled picture of the unscaled movie, and
// pointToChar finds the character that the unscaled movie finds at the same point of the movie: at half size by the
// stage's drawRect or in a half-size sprite, at double size in a sprite, and at its own size in a double-size sprite
// of a stage halved by its drawRect.
TEST(Events, ATextInAMovieDrawnAtAnotherSizeIsDrawnAndFoundAtThatSize) {
  TestBundle unscaled, halved, inHalfSprite, inDoubleSprite, inBoth;
  authorFieldMovie(unscaled, "a.vmov", "", "", "#text");
  unscaled.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  authorFieldMovie(halved, "a.vmov", "_movie.stage.drawRect = rect(0, 0, 320, 240)", "", "#text");
  halved.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  for (TestBundle* bundle : {&inHalfSprite, &inDoubleSprite, &inBoth})
    authorFieldMovie(*bundle, "b.vmov", "", "", "#text");
  ASSERT_EQ(authorMovieInASprite(inHalfSprite, "sprite(1).rect = rect(0, 0, 320, 240)", {}), "");
  ASSERT_EQ(authorMovieInASprite(inDoubleSprite, "sprite(1).rect = rect(0, 0, 1280, 960)", {}), "");
  ASSERT_EQ(authorMovieInASprite(inBoth, "sprite(1).rect = rect(0, 0, 1280, 960)",
                                 {{"kScript", "on startMovie\n_movie.stage.drawRect = rect(0, 0, 320, 240)\nend"}}),
            "");
  struct Scaled {
    HeadlessPlayer player;
    int drawn, authored;  // the length in the window of an authored one
  };
  HeadlessPlayer reference(unscaled);
  Scaled scaled[] = {{HeadlessPlayer(halved), 1, 2},
                     {HeadlessPlayer(inHalfSprite), 1, 2},
                     {HeadlessPlayer(inDoubleSprite), 2, 1},
                     {HeadlessPlayer(inBoth), 1, 1}};
  ASSERT_TRUE(reference.tick(10));
  for (Scaled& each : scaled) ASSERT_TRUE(each.player.tick(10));

  const Frame expected = reference.engine().window().shown();
  const GfxRect text = inkedBounds(expected);
  ASSERT_GT(text.width(), 300) << "the text is not drawn";
  const Frame halfSize = scaled[0].player.engine().window().shown(),
              halfSprite = scaled[1].player.engine().window().shown(),
              bothWays = scaled[3].player.engine().window().shown();
  int differing = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      differing += halfSprite.at(x, y) != halfSize.at(x, y) || bothWays.at(x, y) != expected.at(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
  for (Scaled& each : scaled) {
    const GfxRect drawn = inkedBounds(each.player.engine().window().shown());
    const auto near = [&](int32_t length, int32_t authored) {
      return std::abs(length - authored * each.drawn / each.authored) <= each.drawn;
    };
    EXPECT_TRUE(near(drawn.left, text.left) && near(drawn.top, text.top) && near(drawn.bottom, text.bottom) &&
                (near(drawn.right, text.right) || drawn.right == 640))
        << each.drawn << "/" << each.authored << ": " << drawn.left << " " << drawn.top << " " << drawn.right << " "
        << drawn.bottom;
  }

  // Clicks along the first line, at the same points of the movie.
  std::string found;
  for (const int x : {14, 40, 80, 150, 200, 300}) {
    reference.click({x, 20});
    reference.tick(2);
    const std::string heard = reference.output();
    for (Scaled& each : scaled) {
      each.player.click({x * each.drawn / each.authored, 20 * each.drawn / each.authored});
      each.player.tick(2);
      EXPECT_EQ(each.player.output(), heard) << x << " at " << each.drawn << "/" << each.authored;
    }
    found += heard + ";";
  }
  // A text is not a field, so the mouseChar does not read it. The sprite stands at 10: a click at 80 is over "e",
  // from 58 to 73 of the text, and one at 300 over "v", from 277 to 291, in the right half of each.
  EXPECT_EQ(found, "-1 1;-1 3;-1 5;-1 12;-1 15;-1 22;");
}

// A movie that plays in a sprite reads the mouse in its own coordinates through every stage that holds it: at double
// size in a stage drawn at half size by its drawRect, and at double size in a movie that plays at half size. A click
// on the window's point (x, 25) is at that point in the movie, where pointToChar finds the character under the mouse.
TEST(Events, AMovieInASpriteOfAScaledStageReadsTheMouseInItsOwnCoordinates) {
  TestBundle inDrawRect;
  authorFieldMovie(inDrawRect, "b.vmov", "", ", the mouseLoc, the clickLoc");
  ASSERT_EQ(authorMovieInASprite(inDrawRect, "sprite(1).rect = rect(0, 0, 1280, 960)",
                                 {{"kScript", "on startMovie\n_movie.stage.drawRect = rect(0, 0, 320, 240)\nend"}}),
            "");
  TestBundle twice;
  authorFieldMovie(twice, "c.vmov", "", ", the mouseLoc, the clickLoc");
  ASSERT_EQ(
      twice.author("b.vmov",
                   "m = new(#movie)\nm.fileName = kPath\nm.scriptsEnabled = TRUE\nb = new(#script)\n"
                   "b.scriptType = #score\nb.scriptText = kStay\nbeginRecording\nset the frameScript to b.number\n"
                   "sprite(1).member = m\nsprite(1).rect = rect(0, 0, 1280, 960)\nupdateFrame\nendRecording",
                   {{"kStay", kStay}, {"kPath", twice / "c.vmov"}}),
      "");
  ASSERT_EQ(authorMovieInASprite(twice, "sprite(1).rect = rect(0, 0, 320, 240)", {}), "");

  for (const TestBundle* bundle : {&inDrawRect, &twice}) {
    HeadlessPlayer player(*bundle);
    ASSERT_TRUE(player.tick(10));
    for (const int x : {15, 60, 150}) {
      player.click({x, 25});
      player.tick(2);
      const std::string heard = player.output();
      const std::string where = fmt::format(" point({0}, 25) point({0}, 25)", x);
      ASSERT_TRUE(heard.ends_with(where)) << x << ": " << heard;
      const std::string chars = heard.substr(0, heard.size() - where.size());
      const auto space = chars.find(' ');
      ASSERT_NE(space, std::string::npos) << heard;
      EXPECT_EQ(chars.substr(0, space), chars.substr(space + 1)) << x;
      EXPECT_NE(chars.substr(0, space), "-1") << x;
    }
  }
}

// The wheel over a scrolling field of a movie that plays in a sprite scrolls that field a line a notch, as it does a
// field of the movie around it: three notches down over lines of 14 pixels make its scrollTop 42.
TEST(Events, TheWheelScrollsAFieldOfAMovieInASprite) {
  const std::string scrollingField = R"(
    f = new(#field)
    t = "1"
    repeat with i = 2 to 30
      put RETURN & i after t
    end repeat
    f.text = t
    f.boxType = #scroll
    f.rect = rect(0, 0, 100, 40)
    s = new(#script)
    s.scriptType = #score
    s.scriptText = kStay
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kScript
    beginRecording
    set the frameScript to s.number
    sprite(1).member = f
    sprite(1).loc = point(10, 10)
    updateFrame
    endRecording)";
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", scrollingField,
                          {{"kStay", kStay}, {"kScript", "on mouseUp\nput member(1).scrollTop\nend"}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 740, 530)", {}), "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(5));
  player.post({.type = EventType::Wheel, .point = {120, 70}, .value = -3});
  player.click({120, 70});
  EXPECT_EQ(player.output(), "42");
}

// A movie that plays in a sprite owns the sounds it starts, by puppetSound or from its first frame's score: its own
// sound object reports them, and hears of its sound command stopping them; the sound object of the movie around it
// does not report them.
TEST(Events, AMovieInASpriteHearsOfItsOwnSoundsInItsSoundObject) {
  constexpr int kRate = 22050;
  for (const bool fromScore : {false, true}) {
    SCOPED_TRACE(fromScore ? "score" : "puppet");
    TestBundle bundle;
    bundle.write("tone.wav", waveFile(kRate, 1, kRate, [](int64_t frame, int) {
                   return static_cast<int16_t>(frame % 2 ? 8000 : -8000);
                 }));
    const std::string asks = "put [soundBusy(1), sound(1).status, sound(1).member]";
    ASSERT_EQ(bundle.author(
                  "b.vmov", R"(
      s = new(#sound)
      s.importFileInto(kFile)
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kScript
      beginRecording
      if kScore <> "" then set the frameSound1 to s.number
      updateFrame
      endRecording)",
                  {{"kFile", bundle / "tone.wav"},
                   {"kScore", fromScore ? "score" : ""},
                   {"kScript", fmt::format("global gAsked\non exitFrame\n{0}"
                                           "if gAsked = 0 and the ticks >= 20 then\ngAsked = 1\n{1}\nend if\n"
                                           "if gAsked = 1 and the ticks >= 25 then\ngAsked = 2\n"
                                           "sound stop 1\n{1}\nend if\ngo the frame\nend",
                                           fromScore ? "" : "if gAsked = 0 then puppetSound 1, member(1)\n", asks)}}),
              "");
    ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 320, 240)",
                                   {{"kScript", fmt::format("global gOuterAsked\non enterFrame\nif gOuterAsked = 0 and "
                                                            "the ticks >= 22 then\ngOuterAsked = 1\n{}\nend if\nend",
                                                            asks)}}),
              "");
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(40));
    EXPECT_EQ(player.output(), "[1, 3, member(1, 1)]\n[1, 0, VOID]\n[0, 0, VOID]");
  }
}

// Writes tone.wav, a second of a tone, and authors b.vmov, which loops it as a frame sound in the frames that `frames`
// records, the sound member as s; gives what authoring said. `texts` names the tone's file kFile.
std::string authorLoopingToneMovie(TestBundle& bundle, const ScriptTexts& texts, std::string_view frames) {
  constexpr int kRate = 22050;
  bundle.write("tone.wav", waveFile(kRate, 1, kRate,
                                    [](int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }));
  return bundle.author("b.vmov",
                       fmt::format(R"(
      s = new(#sound)
      s.importFileInto(kFile)
      s.loop = TRUE
      beginRecording{}
      endRecording)",
                                   frames),
                       texts);
}

// The frame sounds of a movie that plays in a sprite stop when its sprite leaves, as those of a movie on the stage do
// when it stops: no frame of it is there to hold them. They play on while another sprite still shows that movie, and
// a frame sound of the movie around it plays on, also one that took over their channel. Before, the inner movie's
// looping sound went on for good after its sprites had gone, and nothing but a script's sound stop could end it.
TEST(Events, AMovieInASpriteTakesItsFrameSoundsAwayWithIt) {
  const struct {
    const char* shown;  // statements of the outer movie's frame i
    const char* heard;
  } kCases[] = {
      {"if i = 1 then sprite(1).member = m", "1 1 1\n2 0 1\n3 0 1\n4 0 1"},
      {"if i < 3 then sprite(1).member = m\nif i = 1 then sprite(2).member = m", "1 1 1\n2 1 1\n3 0 1\n4 0 1"},
      // The movie around it starts a frame sound of its own on that channel in frame 2.
      {"if i < 4 then sprite(1).member = m\nif i > 1 then set the frameSound1 to s.number",
       "1 1 1\n2 1 1\n3 1 1\n4 1 1"},
      // Its script plays a sound object on that channel in frame 2, past the player's own sound commands.
      {R"shown(if i < 4 then sprite(1).member = m
        if i = 2 then
          c = new(#script)
          c.scriptType = #score
          c.scriptText = "on enterFrame" & RETURN & "sound(1).play(member(" & s.number & "))" & RETURN & "end" & RETURN & b.scriptText
          set the frameScript to c.number
        end if)shown",
       "1 1 1\n2 1 1\n3 1 1\n4 1 1"},
  };
  for (const auto& [shown, heard] : kCases) {
    SCOPED_TRACE(shown);
    TestBundle bundle;
    const ScriptTexts texts{{"kFile", bundle / "tone.wav"}, {"kPath", bundle / "b.vmov"}};
    ASSERT_EQ(authorLoopingToneMovie(bundle, texts, R"(
      repeat with i = 1 to 2
        set the frameSound1 to s.number
        updateFrame
      end repeat)"),
              "");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    ASSERT_EQ(bundle.author("a.vmov",
                            fmt::format(R"movie(
      s = new(#sound)
      s.importFileInto(kFile)
      s.loop = TRUE
      m = new(#movie)
      m.fileName = kPath
      b = new(#script)
      b.scriptType = #score
      b.scriptText = "on exitFrame" & RETURN & "put the frame, soundBusy(1), soundBusy(2)" & RETURN & "end"
      beginRecording
      repeat with i = 1 to 4
        set the frameScript to b.number
        set the frameSound2 to s.number
        {}
        updateFrame
      end repeat
      endRecording)movie",
                                        shown),
                            texts),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), heard);
  }
}

// The soundEnabled of the movie around it holds for a movie in a sprite: its frame sound keeps silent while sound is
// off and starts again once it is back on, as the outer movie's own does.
TEST(Events, AMovieInASpriteKeepsItsFrameSoundsSilentWhileSoundIsOff) {
  const struct {
    int soundFrom;  // the inner movie's first frame with the sound
    const char* switches;
    const char* heard;
  } kCases[] = {
      {3, "if the frame = 1 then set the soundEnabled to FALSE", "1 0 1\n2 0 0\n3 0 0\n4 0 0"},
      {1, "if the frame = 2 then set the soundEnabled to FALSE\nif the frame = 3 then set the soundEnabled to TRUE",
       "1 1 1\n2 1 1\n3 0 0\n4 1 1"},
  };
  for (const auto& [soundFrom, switches, heard] : kCases) {
    SCOPED_TRACE(switches);
    TestBundle bundle;
    const ScriptTexts texts{{"kFile", bundle / "tone.wav"}, {"kPath", bundle / "b.vmov"}};
    ASSERT_EQ(authorLoopingToneMovie(bundle, texts,
                                     fmt::format(R"(
      repeat with i = 1 to 6
        if i >= {} then set the frameSound1 to s.number
        updateFrame
      end repeat)",
                                                 soundFrom)),
              "");
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    ScriptTexts outer = texts;
    outer["kFrameScript"] =
        std::string("on exitFrame\nput the frame, soundBusy(1), the soundEnabled\n") + switches + "\nend";
    ASSERT_EQ(bundle.author("a.vmov", R"(
      m = new(#movie)
      m.fileName = kPath
      b = new(#script)
      b.scriptType = #score
      b.scriptText = kFrameScript
      beginRecording
      repeat with i = 1 to 4
        set the frameScript to b.number
        sprite(1).member = m
        updateFrame
      end repeat
      endRecording)",
                            outer),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), heard);
  }
}

// A movie that turns the soundEnabled off stops every channel, those of the other windows' movies too; a frame sound of
// another window's movie starts again as that movie's own setting allows. Before, it was lost for good.
TEST(Events, AWindowsFrameSoundComesBackAfterTheStageTurnedSoundOffAndOn) {
  constexpr int kRate = 22050;
  TestBundle bundle;
  bundle.write("tone.wav", waveFile(kRate, 1, kRate,
                                    [](int64_t frame, int) { return static_cast<int16_t>(frame % 2 ? 8000 : -8000); }));
  ASSERT_EQ(bundle.author("w.vmov", R"movie(
    s = new(#sound)
    s.importFileInto(kFile)
    s.loop = TRUE
    b = new(#script)
    b.scriptType = #score
    b.scriptText = "on exitFrame" & RETURN & "put the frame, soundBusy(1)" & RETURN & "end"
    beginRecording
    repeat with i = 1 to 10
      set the frameScript to b.number
      set the frameSound1 to s.number
      updateFrame
    end repeat
    endRecording)movie",
                          {{"kFile", bundle / "tone.wav"}}),
            "");
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  ASSERT_EQ(bundle.author("a.vmov", R"movie(
    ms = new(#script)
    ms.scriptType = #movie
    ms.scriptText = kMovie
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kFrame
    beginRecording
    repeat with i = 1 to 10
      set the frameScript to b.number
      updateFrame
    end repeat
    endRecording)movie",
                          {{"kMovie", "on startMovie\nwindow().new(\"w.vmov\").open()\nend"},
                           {"kFrame",
                            "on exitFrame\nif the frame = 3 then set the soundEnabled to FALSE\n"
                            "if the frame = 5 then set the soundEnabled to TRUE\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(40);
  const std::string heard = player.output();
  EXPECT_TRUE(heard.starts_with("1 1\n") && heard.ends_with("\n10 1")) << heard;
}

// _mouse.clickLoc is where the last click was, as the clickLoc is, after the pointer has moved on, in both languages.
// Before, it read where the pointer was, and setting it moved the pointer.
TEST(Events, TheMouseObjectsClickLocStaysWhereTheClickWas) {
  const std::pair<const char*, const char*> cases[] = {
      {"on keyDown\nput [the clickLoc, _mouse.clickLoc, _mouse.mouseLoc]\nend",
       "[point(20, 30), point(20, 30), point(100, 110)]"},
      {"// javascript\nfunction keyDown() { put(list(_mouse.clickLoc, _mouse.mouseLoc)); }",
       "// <[point(20, 30), point(100, 110)]> "},
  };
  for (const auto& [movieScript, output] : cases) {
    SpriteMoviePlayer player({{"kMovie", movieScript}});
    player.click({20, 30});
    player.post({.type = EventType::MouseMoved, .point = {100, 110}});
    player.key(0, 'a');
    EXPECT_EQ(player.output(), output) << movieScript;
  }
}

TEST(Events, AMoveableSpriteFollowsThePointer) {
  SpriteMoviePlayer player({{"kSprite", "on beginSprite\nsprite(1).moveableSprite = 1\nend"}});
  player.tick(3);
  player.post({.type = EventType::TouchBegan, .point = {20, 20}});
  player.post({.type = EventType::TouchMoved, .point = {120, 70}});
  player.post({.type = EventType::TouchEnded, .point = {120, 70}});
  player.tick(6);
  EXPECT_EQ(player.pixel(110, 60), 0u);
  EXPECT_EQ(player.pixel(109, 60), 0xFFFFFFu);
  EXPECT_EQ(player.pixel(30, 30), 0xFFFFFFu);
}

// A sprite that the score makes moveable and moves a pixel a frame stays where it was dropped in the frames after,
// in the same span, while the score would have it elsewhere.
TEST(Events, ASpriteDroppedStaysWhereItWasDroppedWhileTheScoreMovesIt) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = "on exitFrame" & RETURN & "put the frame, sprite(1).loc" & RETURN & "end"
    box = new(#shape)
    box.shapeType = #rect
    box.filled = 1
    box.pattern = 1
    beginRecording
    repeat with i = 1 to 40
      sprite(1).member = box
      sprite(1).rect = rect(i, 10, i + 20, 30)
      sprite(1).moveableSprite = 1
      updateFrame
    end repeat
    endRecording)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  player.post({.type = EventType::MouseDown, .point = {15, 20}});
  player.post({.type = EventType::MouseMoved, .point = {215, 120}});
  player.post({.type = EventType::MouseUp, .point = {215, 120}});
  player.tick(6);
  EXPECT_EQ(player.output(),
            "1 point(1, 10)\n2 point(201, 110)\n3 point(201, 110)\n4 point(201, 110)\n5 point(201, 110)");
  EXPECT_EQ(player.pixel(210, 120), 0u);
  EXPECT_EQ(player.pixel(10, 20), 0xFFFFFFu);
}

// Taken, moved and let go before the stage draws again, a sprite still gets its mouseUp where it was dropped; the
// drag, which puts the sprite in place at once over frames the playhead loops on, begins and ends no behaviour.
TEST(Events, ASpriteDroppedBeforeTheStageDrawsGetsItsMouseUp) {
  SpriteMoviePlayer player({{"kSprite",
                             "on beginSprite\nsprite(1).moveableSprite = 1\nput #begun\nend\n"
                             "on endSprite\nput #ended\nend\n"
                             "on mouseUp me\nput sprite(1).loc\nend"}});
  player.tick(3);
  const GfxPoint start = {20, 20}, drop = {220, 170};
  ui_PostEvent({.type = EventType::MouseDown, .point = start});
  ui_PostEvent({.type = EventType::MouseMoved, .point = {60, 40}});
  player.tick(2);
  ui_PostEvent({.type = EventType::MouseMoved, .point = {150, 100}});
  ui_PostEvent({.type = EventType::MouseMoved, .point = drop});
  player.post({.type = EventType::MouseUp, .point = drop});
  player.tick(1);
  EXPECT_EQ(player.output(), "#begun\npoint(230, 180)");
}

TEST(Events, BothSyntaxesMoveASpriteAlike) {
  for (const char* behaviour :
       {"on mouseUp me\ns = sprite(me.spriteNum)\ns.locH = s.locH + s.width\nend",
        "//\nfunction mouseUp(me) { var s = sprite(me.spriteNum); _system.gc(); s.locH += s.width; }"}) {
    SpriteMoviePlayer player({{"kSprite", behaviour}});
    player.click({20, 20});
    player.tick(4);
    EXPECT_EQ(player.pixel(49, 30), 0xFFFFFFu) << behaviour;
    EXPECT_EQ(player.pixel(50, 30), 0u) << behaviour;
  }
}

TEST(Events, GlobalsSurviveASwitchOfMovies) {
  for (const std::string before : {"", "preloadMovie \"b\"\n"}) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kFrame", kStay},
                       {"kMovie", announcing("a", {"stopMovie"})},
                       {"kSprite", "on mouseUp\nglobal g\ng = [7]\n" + before + "go to movie \"b\"\nend"}});
    authorSpriteMovie(bundle, "b.vmov",
                      {{"kFrame", kStay}, {"kMovie", "on startMovie\nglobal g\nput g, the movieName\nend"}});
    HeadlessPlayer player(bundle);
    player.click({20, 20});
    EXPECT_TRUE(player.tick(10));
    EXPECT_EQ(player.output(), "#a_stopMovie\n[7] \"b.vmov\"") << before;
  }
}

TEST(Events, EscapeAbortsAnEndlessScriptAndThenEndsThePlayer) {
  SpriteMoviePlayer player({{"kMovie", "on keyDown\nput the key\nrepeat while 1\nend repeat\nend"}});
  ui_PostEvent({.type = EventType::KeyDown, .character = 'a'});
  ui_PostEvent({.type = EventType::KeyDown, .keyCode = kKeyEscape});
  EXPECT_FALSE(player.tick(5));
  EXPECT_EQ(player.output(), "\"a\"");
  EXPECT_FALSE(player.engine().hasFailed());
}

// A click that waits for a handler cuts short the transition of the frame that its go enters, as a click while the
// frame cycle plays a transition does: a keyDown that runs for ten ticks, while the click comes, then goes into a frame
// with a transition of three seconds, has the go back in less than half a second, and the movie then hears the click.
TEST(Events, AClickDuringTheTransitionOfAGoCutsItShort) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(bundle, R"(
    box = new(#shape)
    box.shapeType = #rect
    box.filled = 1
    box.pattern = 1
    t = new(#transition)
    t.transitionType = 1
    t.duration = 3000
    t.changeArea = 0
    beginRecording
    set the frameScript to 2
    updateFrame
    sprite(1).member = box
    sprite(1).rect = rect(0, 0, 640, 480)
    set the frameTransition to t.number
    updateFrame
    endRecording)",
                                  {{"kMovie",
                                    "on keyDown\n  t = the ticks\n  repeat while the ticks < t + 10\n  end repeat\n"
                                    "  t = the ticks\n  go 2\n  put the ticks - t < 30\nend\n"
                                    "on mouseDown\n  put #down\nend"}}),
            "");
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  ui_PostEvent({.type = EventType::KeyDown, .character = 'a'});
  ui_PostEvent({.type = EventType::TouchBegan, .point = {300, 300}, .touch = kMouseTouch});
  ui_PostEvent({.type = EventType::TouchEnded, .point = {300, 300}, .touch = kMouseTouch});
  player.tick(3);
  EXPECT_EQ(player.output(), "1\n#down");
}

// While a script runs, clicks and keys wait for it; a touch comes at once, so the script sees the finger.
TEST(Events, ABusyScriptSeesANewTouchAndTheKeysWaitForIt) {
  SpriteMoviePlayer player({{"kMovie",
                             "on keyDown\nrepeat with i = 1 to 3000000\n"
                             "if _touches.count(#alltouches) > 0 then exit repeat\nend repeat\n"
                             "put the key && (i < 3000000)\nend\non mouseDown\nput #down\nend"}});
  ui_PostEvent({.type = EventType::KeyDown, .character = 'a'});
  ui_PostEvent({.type = EventType::TouchBegan, .point = {200, 200}, .touch = 1});
  ui_PostEvent({.type = EventType::KeyDown, .character = 'b'});
  EXPECT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(), "#down\n\"a 1\"\n\"b 1\"");
}

// A click of the mouse while the mouseUp that went to this movie still runs its startMovie waits for it, press and
// release both, and then reaches the sprite it was made on.
TEST(Events, AClickDuringTheStartOfAMovieThatAClickOpenedReachesItsSprite) {
  TestBundle bundle;
  ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov", {{"kSprite", "on mouseUp\ngo to movie \"b\"\nend"}}), "");
  ASSERT_EQ(authorSpriteMovie(bundle, "b.vmov",
                              {{"kFrame", kStay},
                               {"kMovie", "on startMovie\nrepeat with i = 1 to 3000000\nend repeat\nput #started\nend"},
                               {"kSprite", "on mouseDown\nput #down\nend\non mouseUp\nput #up\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  for (int click = 0; click < 2; ++click) {
    ui_PostEvent({.type = EventType::TouchBegan, .point = {20, 20}});
    ui_PostEvent({.type = EventType::TouchEnded, .point = {20, 20}});
  }
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "#started\n#down\n#up");
}

// A mouse dragged about while a script runs waits as its press, its last move before each other event, and its lift.
TEST(Events, TheMovesOfTheMouseThatWaitForAScriptAreHeldAsTheLastOfEachRun) {
  SpriteMoviePlayer player({});
  MovieScriptEnv& env = player.engine().env();
  const auto move = [](int x) { return EventRecord{.type = EventType::TouchMoved, .point = {x, 0}}; };
  const EventRecord finger = {.type = EventType::TouchMoved, .point = {7, 0}, .touch = 1};
  std::vector<EventRecord> events = {{.type = EventType::TouchBegan}};
  for (int x = 1; x <= 1000; ++x) events.push_back(move(x));
  events.insert(events.end(), {{.type = EventType::KeyDown, .character = 'a'},
                               move(2000),
                               move(2001),
                               finger,
                               {.type = EventType::TouchEnded, .point = {2001, 0}}});
  for (const EventRecord& event : events) evt_QueueInputEvent(env, event);
  std::vector<std::pair<EventType, int>> held;
  for (const QueuedEvent& queued : env.runtime->queuedEvents)
    held.emplace_back(queued.record.type, queued.record.point.x);
  const std::vector<std::pair<EventType, int>> expected = {{EventType::TouchBegan, 0},
                                                           {EventType::TouchMoved, 1000},
                                                           {EventType::KeyDown, 0},
                                                           {EventType::TouchMoved, 2001},
                                                           {EventType::TouchEnded, 2001}};
  EXPECT_EQ(held, expected);
  env.runtime->queuedEvents.clear();
}

// flushInputEvents drops the clicks and keys that wait, wherever they wait; a finger already down still lifts.
TEST(Events, FlushingInputDropsWaitingClicksAndKeysButNotTheLiftOfAFingerThatIsDown) {
  const EventRecord key = {.type = EventType::KeyDown, .character = 'a'};
  const EventRecord press = {.type = EventType::TouchBegan, .point = {200, 200}, .touch = 1};
  const EventRecord lift = {.type = EventType::TouchEnded, .point = {200, 200}, .touch = 1};
  const EventRecord nextKey = {.type = EventType::KeyDown, .character = 'b'};
  // The lift of a press that was dropped goes too, even when it comes after the flush.
  const struct {
    std::vector<EventRecord> before, after;
    std::string_view output;
  } cases[] = {
      {{key, press, lift, nextKey}, {}, "\"a\""},
      {{key, press}, {lift}, "\"a\""},
      {{press, key, lift, nextKey}, {}, "#down\n\"a\"\n#up"},
  };
  for (const auto& [before, after, output] : cases) {
    SpriteMoviePlayer player({{"kMovie",
                               "on keyDown\nflushInputEvents\nput the key\nend\n"
                               "on mouseDown\nput #down\nend\non mouseUp\nput #up\nend"}});
    for (const EventRecord& event : before) ui_PostEvent(event);
    EXPECT_TRUE(player.tick(3));
    for (const EventRecord& event : after) ui_PostEvent(event);
    EXPECT_TRUE(player.tick(2));
    EXPECT_EQ(player.output(), output);
    EXPECT_TRUE(touch_List().empty());
  }
}

// A click of the mouse that waited while the script ran goes at its flushInputEvents, but the lift of a press that
// was delivered before still comes.
TEST(Events, FlushingInputDropsTheMouseClicksThatWaitedForTheScript) {
  const EventRecord key = {.type = EventType::KeyDown, .character = 'a'};
  const EventRecord press = {.type = EventType::TouchBegan, .point = {200, 200}};
  const EventRecord lift = {.type = EventType::TouchEnded, .point = {200, 200}};
  const struct {
    std::vector<EventRecord> events;
    std::string_view output;
  } cases[] = {
      {{key, press, lift}, "\"a\""},
      {{press, key, lift}, "#down\n\"a\"\n#up"},
  };
  for (const auto& [events, output] : cases) {
    SpriteMoviePlayer player({{"kMovie",
                               "on keyDown\nrepeat with i = 1 to 3000000\nend repeat\nflushInputEvents\nput the key\n"
                               "end\non mouseDown\nput #down\nend\non mouseUp\nput #up\nend"}});
    for (const EventRecord& event : events) ui_PostEvent(event);
    EXPECT_TRUE(player.tick(3));
    EXPECT_EQ(player.output(), output);
    EXPECT_TRUE(touch_List().empty());
  }
}

// Channel 2 is empty in frame 1, whose frame script reads it, and shows a square with a behaviour in frame 2. Whatever
// the read, or an empty list set there, the sprite begins its behaviour there and takes what is sent to every sprite;
// a list that the read answered is the one that the behaviour went into.
TEST(Events, ASpriteBeginsItsBehavioursInAChannelThatWasReadEmpty) {
  const std::string frame2 =
      "global gKept\non enterFrame\nsendAllSprites(#ping)\nend\n"
      "on exitFrame\nif not listP(gKept) then gKept = []\nput count(sprite(2).scriptInstanceList), count(gKept)\nhalt\n"
      "end";
  const char* cases[][2] = {
      {"global gKept\non exitFrame\ngKept = sprite(2).scriptInstanceList\nend", "1 1"},
      {"global gKept\non exitFrame\nput count(the scriptInstanceList of sprite 2)\nend", "1 0"},
      {"//\nfunction exitFrame() { gKept = sprite(2).scriptInstanceList; }", "1 1"},
      {"//\nfunction exitFrame() { var found = sprite(2).scriptInstanceList.count; }", "1 0"},
      {"on exitFrame\nput sprite(2).member, sprite(2).loc, sprite(2).filterList.count\nsendSprite(2, #ping)\nend",
       "1 0"},
      // A list set or emptied again there holds no instances either.
      {"global gKept\non exitFrame\ngKept = sprite(2).scriptInstanceList\nsprite(2).scriptInstanceList = gKept\nend",
       "1 1"},
      {"//\nfunction exitFrame() { sprite(2).scriptInstanceList = list(); }", "1 0"},
      {"global gKept\non exitFrame\ngKept = sprite(2).scriptInstanceList\ngKept.add(1)\ngKept.deleteAt(1)\nend", "1 1"},
  };
  for (const auto& [read, counts] : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", scoreScriptsOf("kRead, kFrame2, kSprite") + R"(
      new(#bitmap).image = image(40, 40, 32)
      beginRecording
      set the frameScript to 1
      updateFrame
      sprite(2).member = member(4)
      sprite(2).loc = point(30, 30)
      sprite(2).scriptNum = 3
      set the frameScript to 2
      updateFrame
      endRecording)",
                            {{"kRead", read},
                             {"kFrame2", frame2},
                             {"kSprite", announcingSprite({"beginSprite"}) + "on ping\nput #ping\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(10);
    const std::string output = player.output();
    EXPECT_TRUE(output.ends_with(fmt::format("2 #beginSprite\n#ping\n{}", counts))) << read << "\n" << output;
  }
}

// A movie whose score is empty records its frame in startMovie and goes to it: the sprite there begins its behaviour as
// the go enters the frame, before the frame's enterFrame, as a sprite of a score read from the file begins before
// startMovie; before, it showed with no behaviours until the frame was entered again.
TEST(Events, ASpriteThatStartMovieRecordedBeginsAsTheGoEntersItsFrame) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
      repeat with row in [[kMovie, #movie], [kSprite, #score]]
        m = new(#script)
        m.scriptType = row[2]
        m.scriptText = row[1]
      end repeat
      art = image(20, 20, 32)
      art.fill(art.rect, rgb(0, 0, 0))
      new(#bitmap).image = art)",
                          {{"kMovie", R"(on startMovie
  beginRecording
  sprite(1).member = member(3)
  sprite(1).loc = point(30, 30)
  sprite(1).scriptNum = 2
  updateFrame
  endRecording
  go 1
  put #started, sprite(1).scriptInstanceList.count
end
on enterFrame
  put #enterFrame, sprite(1).scriptInstanceList.count
end
on exitFrame
  go the frame
end)"},
                           {"kSprite", "on beginSprite me\nput #beginSprite\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "#beginSprite\n#enterFrame 1\n#started 1");
  EXPECT_EQ(player.pixel(30, 30), 0u);
}

// A sprite recorded with a behaviour and a filter, in either order, plays with both.
TEST(Events, ASpriteRecordedWithABehaviourAndAFilterKeepsBoth) {
  for (const char* order : {"sprite(2).scriptNum = 2\nsprite(2).filterList.add(filter(#BlurFilter))",
                            "sprite(2).filterList.add(filter(#BlurFilter))\nsprite(2).scriptNum = 2"}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            fmt::format(R"(
      repeat with text in [kFrame, kSprite]
        m = new(#script)
        m.scriptType = #score
        m.scriptText = text
      end repeat
      new(#bitmap).image = image(40, 40, 32)
      beginRecording
      sprite(2).member = member(3)
      sprite(2).loc = point(30, 30)
      {}
      set the frameScript to 1
      updateFrame
      endRecording)",
                                        order),
                            {{"kFrame",
                              "on exitFrame\nput sprite(2).scriptInstanceList.count, "
                              "sprite(2).filterList.count\nhalt\nend"},
                             {"kSprite", announcingSprite({"beginSprite"})}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(5);
    EXPECT_EQ(player.output(), "2 #beginSprite\n1 1") << order;
  }
}

// A behaviour whose text changes begins again on its sprite, as the new script, also where the sprite's list was read
// before it began again.
TEST(Events, ASpriteTakesUpItsBehavioursNewText) {
  const std::pair<const char*, const char*> cases[] = {{"", "#old\n#new"},
                                                       {"put count(sprite(1).scriptInstanceList)", "#old\n0\n#new"}};
  for (const auto& [after, output] : cases) {
    SpriteMoviePlayer player(
        {{"kSprite", fmt::format("on beginSprite me\nput #old\nend\non mouseUp me\n"
                                 "member(3).scriptText = \"on beginSprite me\" & RETURN & \"put #new\" & RETURN & "
                                 "\"end\"\n{}\nend",
                                 after)}});
    EXPECT_EQ(outputAroundAClick(player, 4), output) << after;
  }
}

// Fields 1 and 3 are editable, and only the first moves the focus on with Tab. Key-ups tell where the focus is.
TEST(Events, TabMovesTheFocusToTheNextEditableFieldThatAsksForIt) {
  TestBundle bundle;
  ASSERT_EQ(authorWithMovieScript(
                bundle, R"(    beginRecording
    repeat with i = 1 to 3
      f = new(#field)
      f.text = "field" && i
      f.autoTab = (i = 1)
      sprite(i).member = f
      sprite(i).loc = point(10, 30 * i - 20)
      sprite(i).editable = (i <> 2)
    end repeat
    set the frameScript to 2
    updateFrame
    endRecording)",
                {{"kMovie", "on keyDown\nput #movieKeyDown\nend\non keyUp\nput the keyboardFocusSprite\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.click({15, 12});
  player.key(kKeyTab, '\t');
  player.key(kKeyTab, '\t');
  EXPECT_EQ(player.output(), "3\n3");
}

// A field whose behaviour asks for the focus in its beginSprite has it from its first frame, with all its text
// selected, so that the first key typed replaces the text.
TEST(Events, AFieldTakesTheFocusThatItsBeginSpriteAsksFor) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    s = new(#script)
    s.scriptType = #score
    s.scriptText = kField
    f = new(#field)
    f.text = "hello")",
                              {{"kMovie", "on mouseUp\nput member(4).text\nend"},
                               {"kField", "on beginSprite me\neditableText\nput the keyboardFocusSprite\nend"}},
                              "    sprite(1).scriptNum = 3\n"),
            "");
  HeadlessPlayer player(bundle);
  player.key(0, 'x');
  player.click({300, 300});
  EXPECT_EQ(player.output(), "1\n\"x\"");
}

// A field's behaviour hears each key before the field does, and keeps "x" out of it.
TEST(Events, KeysInAnEditedFieldReachItsScriptsFirst) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(
                bundle, R"(    s = new(#script)
    s.scriptType = #score
    s.scriptText = kField
    f = new(#field)
    f.text = "-")",
                {{"kMovie", "on mouseUp\nput member(4).text\nend"},
                 {"kField",
                  "on keyDown me\nput the key && the keyCode\nif the key = \"x\" then\nstopEvent\nelse\npass\nend if\n"
                  "end\non keyUp me\nput #up && the key\nend"}},
                "    sprite(1).scriptNum = 3\n"),
            "");
  HeadlessPlayer player(bundle);
  player.click({12, 12});
  player.key(kKeyEnd, 0);
  for (const auto& [code, typed] : {std::pair<uint8_t, char>{0, 'a'}, {7, 'x'}, {11, 'b'}}) player.key(code, typed);
  player.click({300, 300});
  EXPECT_EQ(player.output(),
            "\"-\"\n\" 119\"\n\"up \"\n\"a 0\"\n\"up a\"\n\"x 7\"\n\"up x\"\n\"b 11\"\n\"up b\"\n\"-ab\"");
}

// The movie's keyDownScript hears each key first, also in an edited field; when it stops the key, neither the
// field's behaviour nor the field has it. The keyUpScript comes before the keyUp handlers.
TEST(Events, ThePrimaryKeyScriptsHearEachKeyFirst) {
  TestBundle bundle;
  ASSERT_EQ(
      authorEditedField(bundle, R"(    s = new(#script)
    s.scriptType = #score
    s.scriptText = kField
    f = new(#field)
    f.text = "-")",
                        {{"kMovie",
                          "on startMovie\nthe keyDownScript = \"first\"\nthe keyUpScript = \"put #firstUp\"\nend\n"
                          "on first\nput #first && the key\nif the key = \"x\" then stopEvent\nend\n"
                          "on keyDown\nput #movie\nend\non keyUp\nput #movieUp\nend\n"
                          "on mouseUp\nput member(4).text\nend"},
                         {"kField", "on keyDown me\nput #sprite && the key\npass\nend"}},
                        "    sprite(1).scriptNum = 3\n"),
      "");
  HeadlessPlayer player(bundle);
  player.key(0, 'a');
  EXPECT_EQ(player.output(), "\"first a\"\n#movie\n#firstUp\n#movieUp");
  player.click({12, 12});
  player.key(kKeyEnd, 0);
  player.output();
  player.key(0, 'b');
  player.key(7, 'x');
  player.click({300, 300});
  EXPECT_EQ(player.output(), "\"first b\"\n\"sprite b\"\n#firstUp\n#movieUp\n\"first x\"\n#firstUp\n#movieUp\n\"-b\"");
}

// The mouse's second press of a double click comes as a touch that says so: a sprite's scripts see the doubleClick
// in its mouseDown and mouseUp, and the press after a lone click and a finger's touch stay single. In an edited
// field the double click selects the word under it, and typing replaces the word.
TEST(Events, TheSecondPressOfADoubleClickIsADoubleClick) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "hello world")",
                              {{"kMovie",
                                "on mouseDown\nput #down && the doubleClick\nend\n"
                                "on mouseUp\nput #up && the doubleClick && member(3).text\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  const auto click = [&](GfxPoint point, bool second, TouchId touch = kMouseTouch) {
    clickAt(player, point, second, touch);
  };
  const GfxPoint away{300, 300};
  click(away, false);
  click(away, true);
  click(away, false);
  click(away, false, 7);
  EXPECT_EQ(player.output(),
            "\"down 0\"\n\"up 0 hello world\"\n\"down 1\"\n\"up 1 hello world\"\n\"down 0\"\n\"up 0 hello world\"\n"
            "\"down 0\"\n\"up 0 hello world\"");

  const GfxPoint world{50, 12};
  click(world, false);
  click(world, true);
  player.key(0, 'X');
  click(away, false);
  EXPECT_EQ(player.output(),
            "\"down 0\"\n\"up 0 hello world\"\n\"down 1\"\n\"up 1 hello world\"\n\"down 0\"\n\"up 0 hello X\"");
}

// The field's own handlers take the presses and keys of the user: a word chosen by a double click gives way to the
// caret one character past it on Right, a double click held and dragged takes whole words, and a shift-click before a
// chosen word stretches the choice to that point. What is typed is the field's text at once, so a key's release
// reads it, until Enter on the keypad ends the editing. The field, "hello world" at (10, 10), has "e" at 18 and the "o"
// of "world" at 48.
TEST(Events, AnEditedFieldFollowsItsOwnRulesForPressesAndKeys) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "hello world")",
                              {{"kMovie", "on keyUp\nput member(3).text\nend"}}),
            "");
  const GfxPoint e{18, 15};
  const GfxPoint o{48, 15};
  const struct Case {
    const char* what;
    std::function<void(HeadlessPlayer&)> steps;
    const char* typed;
  } cases[] = {
      {"Right after a word",
       [&](HeadlessPlayer& player) {
         clickAt(player, e, true);
         player.key(kKeyRight, 0);
       },
       "\"hello world\"\n\"hello 3world\""},
      {"a double click dragged",
       [&](HeadlessPlayer& player) {
         player.post({.type = EventType::TouchBegan, .point = e, .doubleClick = true});
         player.post({.type = EventType::TouchMoved, .point = o});
         player.post({.type = EventType::TouchEnded, .point = o});
       },
       "\"3\""},
      {"a shift-click before a word",
       [&](HeadlessPlayer& player) {
         clickAt(player, o, false);
         clickAt(player, o, true);
         player.post({.type = EventType::TouchBegan, .point = e, .modifiers = kModifierShift});
         player.post({.type = EventType::TouchEnded, .point = e, .modifiers = kModifierShift});
       },
       "\"h3\""},
      {"Enter on the keypad, which ends the editing", [&](HeadlessPlayer& player) { player.key(kKeyEnter, 3); },
       "\"hello world\"\n\"hello world\""},
  };
  for (const Case& each : cases) {
    HeadlessPlayer player(bundle);
    clickAt(player, e, false);
    each.steps(player);
    player.key(0, '3');
    EXPECT_EQ(player.output(), each.typed) << each.what;
  }
}

// Escape and Enter on the keypad reach the keyDown of the edited field's sprite, with their own key codes and
// characters, and end the editing when it passes them on, so that the next key types nothing into the field; kept,
// the editing goes on. Escape is the key that stops the player as ever, and with the exitLock the movie hears a
// closeRequest before the key goes on.
TEST(Events, EscapeAndEnterReachTheEditedFieldsSpriteAndThenEndTheEditing) {
  const struct Case {
    const char* what;
    bool exitLock;
    uint8_t keyCode;
    uint32_t character;
    const char* sprite;
    const char* heard;
  } cases[] = {
      {"Enter", false, kKeyEnter, 3, "pass", "76 3\n\"hello\"\n\"hello\""},
      {"Enter kept", false, kKeyEnter, 3, "if the keyCode <> 76 then pass", "76 3\n\"hello\"\n0 120\n\"hxello\""},
      {"Escape with the exitLock", true, kKeyEscape, 27, "pass", "#closeRequest\n53 27\n\"hello\"\n\"hello\""},
      {"Escape", false, kKeyEscape, 27, "pass", ""},
  };
  for (const Case& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(
        authorEditedField(
            bundle, R"(    f = new(#field)
    f.text = "hello"
    k = new(#script)
    k.scriptType = #score
    k.scriptText = kSprite)",
            {{"kMovie", fmt::format("on startMovie\nthe exitLock = {}\nend\non closeRequest\nput #closeRequest\n"
                                    "end\non keyUp\nput member(3).text\nend",
                                    each.exitLock)},
             {"kSprite", fmt::format("on keyDown me\nput the keyCode, charToNum(the key)\n{}\nend", each.sprite)}},
            "    sprite(1).scriptNum = k.number\n"),
        "");
    HeadlessPlayer player(bundle);
    // Between the "h" and the "e".
    clickAt(player, {15, 15}, false);
    player.key(each.keyCode, each.character);
    const bool plays = player.tick();
    EXPECT_EQ(plays, each.exitLock || each.keyCode != kKeyEscape) << each.what;
    if (plays) player.key(0, 'x');
    EXPECT_EQ(player.output(), each.heard) << each.what;
  }
}

// The editor over an edited field shows the field's lines where the field puts them: broken where the field breaks
// them, kept whole without wordWrap, centred, or scrolled part of a line, and each run in its own font and colour. So
// the user sees, after a press in each, the field as it was drawn before but for the caret's one column, and a press
// lands where it seems to.
TEST(Events, AnEditedFieldShowsItsLinesWhereItDrawsThem) {
  const char* const fields[] = {
      "f.text = \"The quick brown fox jumps over the lazy dog again and again\"\n    f.rect = rect(0, 0, 90, 16)",
      "f.text = \"one two three four\"\n    f.wordWrap = false\n    f.rect = rect(0, 0, 60, 16)",
      "f.text = \"ab\" & RETURN & \"abcdef\"\n    f.alignment = \"center\"\n    f.rect = rect(0, 0, 100, 16)",
      ("f.text = \"a1\" & RETURN & \"b2\" & RETURN & \"c3\" & RETURN & \"d4\"\n    f.boxType = #scroll\n"
       "    f.rect = rect(0, 0, 80, 30)\n    f.scrollTop = 7"),
      // What follows a bold run starts where the run's width, cut to the pixel, ends it.
      ("f.text = \"hello world again\"\n    f.font = \"Arial\"\n    f.fontSize = 12\n"
       "    f.char[7..11].fontStyle = \"bold\""),
  };
  for (const char* const field : fields) {
    TestBundle bundle;
    ASSERT_EQ(authorEditedField(bundle, std::string("    f = new(#field)\n    ") + field, {{"kMovie", ""}}), "");
    HeadlessPlayer player(bundle);
    const Frame drawn = player.engine().window().shown();
    clickAt(player, {11, 20}, false);
    const Frame edited = player.engine().window().shown();
    std::set<int> columns;
    for (int y = 0; y < drawn.height; ++y) {
      for (int x = 0; x < drawn.width; ++x) {
        if (drawn.at(x, y) != edited.at(x, y)) columns.insert(x);
      }
    }
    EXPECT_EQ(columns.size(), 1u) << field;
  }

  // A word in a larger size and one in a colour of its own show so: the ink of the edited field reaches as high, as
  // low and as far as that of the field, and some of it is red.
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "small BIG small"
    f.word[2].fontSize = 24
    f.word[3].color = rgb(255, 0, 0))",
                              {{"kMovie", ""}}),
            "");
  HeadlessPlayer player(bundle);
  // Left, top, right and lower edge of what is not white, and the red pixels, leaving out the caret's column at 10.
  const auto ink = [&player] {
    const Frame frame = player.engine().window().shown();
    std::array<int, 5> found{frame.width, frame.height, 0, 0, 0};
    for (int y = 0; y < 100; ++y) {
      for (int x = 11; x < 300; ++x) {
        const uint32_t pixel = frame.at(x, y) & 0xFFFFFF;
        if (pixel == 0xFFFFFF) continue;
        found = {std::min(found[0], x), std::min(found[1], y), std::max(found[2], x + 1), std::max(found[3], y + 1),
                 found[4] + (pixel >> 16 > 0xC0 && (pixel >> 8 & 0xFF) < 0x40)};
      }
    }
    return found;
  };
  const std::array<int, 5> drawn = ink();
  clickAt(player, {11, 20}, false);
  const std::array<int, 5> edited = ink();
  EXPECT_EQ(edited[0], drawn[0]);
  EXPECT_EQ(edited[1], drawn[1]);
  EXPECT_EQ(edited[2], drawn[2]);
  EXPECT_EQ(edited[3], drawn[3]);
  EXPECT_GT(edited[4], 0);
}

// An underlined word stays underlined while its field is edited: the row of the underline, the lowest inked in the
// field as drawn (no letter reaches below the line), is inked as far in the edited field.
TEST(Events, AnEditedFieldKeepsItsUnderline) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "abc under one"
    f.word[2].fontStyle = "underline")",
                              {{"kMovie", ""}}),
            "");
  HeadlessPlayer player(bundle);
  // The dark pixels of each row, leaving out the caret's column at 10.
  const auto inkedRows = [&player] {
    const Frame frame = player.engine().window().shown();
    std::vector<int> rows(40);
    for (int y = 0; y < 40; ++y) {
      for (int x = 11; x < 200; ++x) rows[y] += (frame.at(x, y) & 0xFF) < 0x80;
    }
    return rows;
  };
  const std::vector<int> drawn = inkedRows();
  clickAt(player, {11, 20}, false);
  const std::vector<int> edited = inkedRows();
  const auto underline =
      std::ranges::find_if(drawn.rbegin(), drawn.rend(), [](int inked) { return inked > 0; }).base() - drawn.begin() -
      1;
  EXPECT_GT(drawn[underline], 20);
  EXPECT_NEAR(edited[underline], drawn[underline], 1);
}

// A field drawn with a frame and a margin takes a press where its text is drawn inside them: a press between the
// "e" and the first "l", 8 pixels in from the frame's edge, puts the caret there, and only the caret's column changes.
TEST(Events, AFramedFieldTakesAPressWhereItsTextIsDrawn) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "hello world"
    f.rect = rect(0, 0, 120, 20)
    f.border = 3
    f.margin = 5)",
                              {{"kMovie", "on keyUp\nput member(3).text\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  const Frame drawn = player.engine().window().shown();
  clickAt(player, {30, 25}, false);
  const Frame edited = player.engine().window().shown();
  std::set<int> columns;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      if (drawn.at(x, y) != edited.at(x, y)) columns.insert(x);
    }
  }
  EXPECT_EQ(columns, std::set<int>{30});
  player.key(0, 'X');
  EXPECT_EQ(player.output(), "\"heXllo world\"");
}

// Text that an input method is composing at the end of an edited field is underlined in the editor over it, and
// the underline goes once the text is committed. The underline lies on the line's last row, 23, under "ab", where the
// input method is told the composed text is: from 64 in a field aligned left, and where the line is drawn in one
// centred or aligned right, whose "ab" ends at the box's right edge, 210. Before, the input method was told of the
// place the text would have on a line aligned left.
TEST(Events, TextBeingComposedInAnEditedFieldIsUnderlined) {
  const struct {
    std::string alignment;
    int underlineLeft, underlineRight;  // 0 where the row does not fix it
  } rows[] = {{"left", 64, 0}, {"center", 0, 0}, {"right", 0, 210}};
  for (const auto& [alignment, underlineLeft, underlineRight] : rows) {
    SCOPED_TRACE(alignment);
    TestBundle bundle;
    ASSERT_EQ(authorEditedField(bundle,
                                fmt::format(R"(    f = new(#field)
    f.text = "hello world"
    f.rect = rect(0, 0, 200, 20)
    f.alignment = "{}")",
                                            alignment),
                                {{"kMovie", ""}}),
              "");
    HeadlessPlayer player(bundle);
    // The inked pixels of the line's last row from `left` on, up to the first blank one.
    const auto inkedFrom = [&player](int left) {
      int x = left;
      while (x < 210 && player.pixel(x, 23) < 0x808080) ++x;
      return x - left;
    };
    clickAt(player, {209, 15}, false);
    player.post({.type = EventType::TextInput, .composing = true, .text = "ab"});
    player.tick();
    int left = 10;
    while (left < 210 && inkedFrom(left) == 0) ++left;
    EXPECT_EQ(inkedFrom(left), 11);
    if (underlineLeft) {
      EXPECT_EQ(left, underlineLeft);
    }
    if (underlineRight) {
      EXPECT_EQ(left + 11, underlineRight);
    }
    // The input method offers its words at the composed text: from its left, over the text's 12 points and 2 pixels
    // more on either side of the line's baseline.
    const std::optional<GfxRect> offered = ui_GetTextInputRect();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->left, left);
    EXPECT_EQ(offered->height(), 16);
    EXPECT_TRUE(offered->top < 15 && offered->bottom > 15 && offered->bottom <= 24) << offered->bottom;
    player.post({.type = EventType::TextInput, .text = "ab"});
    player.tick();
    EXPECT_EQ(inkedFrom(left), 0);
  }
}

// Typing in a field changes only what was typed: the rest of the field keeps its styles, and a word
// typed over takes the style of the word it replaced.
TEST(Events, TypingInAFieldKeepsTheStylesOfWhatItLeaves) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "hello world more"
    f.word[2].fontStyle = "bold"
    f.word[3].fontSize = 20)",
                              {{"kMovie",
                                "on mouseUp\nf = member(3)\n"
                                "put [f.text, f.word[1].fontSize, f.word[2].fontStyle, f.word[3].fontSize]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  const auto click = [&](GfxPoint point, bool second) { clickAt(player, point, second); };
  const GfxPoint away{300, 300};
  const GfxPoint world{50, 12};
  click(world, false);
  player.key(kKeyEnd, 0);
  player.key(0, 'Y');
  click(away, false);
  click(world, false);
  click(world, true);
  player.key(0, 'X');
  click(away, false);
  EXPECT_EQ(player.output(),
            "[\"hello world more\", 12, \"bold\", 20]\n[\"hello world moreY\", 12, \"bold\", 20]\n"
            "[\"hello world moreY\", 12, \"bold\", 20]\n[\"hello world moreY\", 12, \"bold\", 20]\n"
            "[\"hello X moreY\", 12, \"bold\", 20]");
}

// Several changes in one edit, at either end of the text and across a change of style, each keep the
// styles of the text that they leave: typed text takes the style of what it replaces, and a deletion or a paste
// moves nothing else.
TEST(Events, EachChangeOfOneEditKeepsTheStylesAroundIt) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(
                bundle, R"(    f = new(#field)
    f.text = "hello world more"
    f.word[1].fontSize = 16
    f.word[2].fontStyle = "bold"
    f.word[3].fontSize = 20)",
                // Each character's size and the first letter of its style.
                {{"kMovie", showingEachCharOnMouseUp("\" \" & f.char[i].fontSize & char 1 of f.char[i].fontStyle")}}),
            "");
  HeadlessPlayer player(bundle);
  const auto click = [&](GfxPoint point) { player.click(point); };
  const auto keys = [&](uint8_t code, int count, uint8_t modifiers = 0) {
    for (int i = 0; i < count; ++i) player.key(code, 0, modifiers);
  };
  const GfxPoint away{300, 300};
  const GfxPoint field{30, 12};

  // Typed at the end and then at the start.
  click(field);
  keys(kKeyEnd, 1);
  player.key(0, 'Y');
  keys(kKeyHome, 1);
  player.key(0, 'X');
  click(away);
  // "o w" typed over: Z is as the o was, and the rest of the bold word stays bold.
  click(field);
  keys(kKeyHome, 1);
  keys(kKeyRight, 8);
  keys(kKeyLeft, 3, kModifierShift);
  player.key(0, 'Z');
  click(away);
  // The space before the last word deleted, and the first two letters cut and pasted at the end.
  click(field);
  keys(kKeyEnd, 1);
  keys(kKeyLeft, 5);
  keys(kKeyBackspace, 1);
  keys(kKeyHome, 1);
  keys(kKeyRight, 2, kModifierShift);
  player.key(0, 'x', kModifierCommand);
  keys(kKeyEnd, 1);
  player.key(0, 'v', kModifierCommand);
  click(away);
  EXPECT_EQ(player.output(),
            "\"Xhello world moreY: 16p 16p 16p 16p 16p 16p 12p 12b 12b 12b 12b 12b 12p 20p 20p 20p 20p 20p\"\n"
            "\"XhellZorld moreY: 16p 16p 16p 16p 16p 16p 12b 12b 12b 12b 12p 20p 20p 20p 20p 20p\"\n"
            "\"ellZorldmoreYXh: 16p 16p 16p 16p 12b 12b 12b 12b 20p 20p 20p 20p 20p 20p 20p\"");
}

// A field limited to its box takes each key that fits and leaves out those that do not: the text around them keeps
// its styles.
TEST(Events, ALimitedFieldTakesEachChangeOfAnEditThatFits) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "12345678"
    f.char[5..8].fontStyle = "bold"
    f.boxType = #limit
    f.rect = rect(0, 0, 56, 16))",
                              {{"kMovie", showingEachCharOnMouseUp("char 1 of f.char[i].fontStyle")}}),
            "");
  HeadlessPlayer player(bundle);
  player.click({20, 12});
  player.key(kKeyEnd, 0);
  // The ninth digit fits and the tenth does not; the first digit's place then takes a letter.
  player.key(0, '9');
  player.key(0, '0');
  player.key(kKeyUp, 0);
  player.key(kKeyHome, 0);
  player.key(kKeyForwardDelete, 0);
  player.key(0, 'X');
  player.click({300, 300});
  EXPECT_EQ(player.output(), "\"X23456789:ppppbbbbb\"");
}

// A paste, or an input method's text, over a selection that a field limited to its box cannot hold is refused whole:
// the selected text stays, with its style and still selected, and the key typed next replaces it. Before, the
// selection was deleted and then the text refused, so the selected text was lost. So is a composition whose first
// text fits but a later one, still composing or final, does not: the selection it replaced comes back, where once
// both it and the composed text were lost. But a composition given up, its last text empty, is nothing the box
// refuses: the selection stays replaced, as in a field of any other box, where it once came back in this one alone.
TEST(Events, ALimitedFieldKeepsASelectionThatTooLongATextWouldReplace) {
  TestBundle bundle;
  ASSERT_EQ(authorEditedField(bundle, R"(    f = new(#field)
    f.text = "12345678"
    f.char[3..4].fontStyle = "bold"
    f.boxType = #limit
    f.rect = rect(0, 0, 56, 16))",
                              {{"kMovie",
                                "on keyUp\nf = member(3)\ns = \"\"\nrepeat with i = 1 to f.text.length\n"
                                "put char 1 of f.char[i].fontStyle after s\nend repeat\n"
                                "put f.text & \":\" & s, the selStart, the selEnd\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.click({20, 12});
  player.key(kKeyHome, 0);
  player.key(kKeyEnd, 0, kModifierShift);
  player.key(0, 'c', kModifierCommand);
  player.key(kKeyHome, 0);
  for (int i = 0; i < 2; ++i) player.key(kKeyRight, 0);
  for (int i = 0; i < 2; ++i) player.key(kKeyRight, 0, kModifierShift);
  player.output();
  player.key(0, 'v', kModifierCommand);
  player.key(0, 'X');
  EXPECT_EQ(player.output(), "\"12345678:ppbbpppp\" 2 4\n\"12X5678:ppbpppp\" 3 3");
  // Text from an input method that the box cannot hold leaves the selection as it was too.
  player.key(kKeyLeft, 0, kModifierShift);
  player.output();
  player.post({.type = EventType::TextInput, .text = "abcdefghijkl"});
  player.key(kKeyRight, 0, kModifierShift);
  EXPECT_EQ(player.output(), "\"12X5678:ppbpppp\" 2 4");
  // A composition whose first text fits and whose next does not, still composing or final. Each text that the field
  // takes comes to the movie as a key; a key after the final one shows what the field then holds.
  for (const bool composing : {true, false}) {
    player.post({.type = EventType::TextInput, .composing = true, .text = "ab"});
    player.post({.type = EventType::TextInput, .composing = composing, .text = "abcdefghijkl"});
    if (!composing) player.key(kKeyRight, 0, kModifierShift);
    EXPECT_EQ(player.output(), composing ? "\"12ab678:ppbbppp\" 4 4\n\"12X5678:ppbpppp\" 2 4"
                                         : "\"12ab678:ppbbppp\" 4 4\n\"12X5678:ppbpppp\" 2 5")
        << composing;
  }
  // A composition given up.
  player.post({.type = EventType::TextInput, .composing = true, .text = "ab"});
  player.post({.type = EventType::TextInput, .text = ""});
  EXPECT_EQ(player.output(), "\"12ab78:ppbbpp\" 4 4\n\"1278:pppp\" 2 2");
}

// The frontmost sprite under the pointer with a cursor of its own shows it, and elsewhere the movie's shows.
TEST(Events, TheCursorFollowsThePointerOverSpritesWithTheirOwn) {
  SpriteMoviePlayer player({{"kMovie", "on startMovie\ncursor 2\nsprite(1).cursor = 1\nend"}});
  const auto shownAt = [&player](GfxPoint point) {
    player.post({.type = EventType::MouseMoved, .point = point});
    player.tick();
    return ui_GetCursor().id;
  };
  EXPECT_EQ(shownAt({30, 30}), kCursorIBeam);
  EXPECT_EQ(shownAt({100, 100}), kCursorCrosshair);
  EXPECT_EQ(shownAt({20, 40}), kCursorIBeam);
}

// While an input method composes, keys reach no script; the composed text then comes as keys of its own.
TEST(Events, ComposedTextReachesScriptsAsKeysOfItsOwn) {
  SpriteMoviePlayer player(
      {{"kMovie", "on keyDown\nput [charToNum(the key), the keyCode]\nend\non keyUp\nput #up\nend"}});
  player.key(4, 'h');
  EXPECT_EQ(player.output(), "[104, 4]\n#up");
  player.post({.type = EventType::TextInput, .composing = true, .text = "k"});
  player.key(4, 'h');
  player.post({.type = EventType::TextInput, .text = "ok"});
  EXPECT_EQ(player.output(), "#up\n[0, 127]\n[111, 127]\n[107, 127]");
}

TEST(Events, TheApplicationAndTheStageWindowTellTheMovieScripts) {
  SpriteMoviePlayer player(
      {{"kMovie", "on startMovie\nthe exitLock = TRUE\nend\n" +
                      announcing("m", {"activateApplication", "deactivateApplication", "moveWindow", "zoomWindow",
                                       "resizeWindow", "closeRequest"})}});
  player.output();
  for (const EventRecord& record :
       {EventRecord{.type = EventType::Activate, .active = false},
        EventRecord{.type = EventType::Activate, .active = true}, EventRecord{.type = EventType::WindowMove},
        EventRecord{.type = EventType::WindowZoomOut}, EventRecord{.type = EventType::WindowRefresh},
        EventRecord{.type = EventType::WindowClose}}) {
    player.post(record);
  }
  EXPECT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(),
            "#m_deactivateApplication\n#m_activateApplication\n#m_moveWindow\n#m_zoomWindow\n#m_closeRequest");
}

// The test runs every 16th step, so a timeout can come up to 15 steps late.
TEST(Events, ATimeoutComesAfterItsLengthWithoutInputAndATouchPutsItOff) {
  SpriteMoviePlayer player({{"kMovie", "on startMovie\nthe timeoutLength = 60\nend\non timeout\nput #timeout\nend"}});
  player.tick(59);
  EXPECT_EQ(player.output(), "");
  player.tick(31);
  EXPECT_EQ(player.output(), "#timeout");
  player.click({200, 200});
  player.tick(50);
  EXPECT_EQ(player.output(), "");
  player.tick(40);
  EXPECT_EQ(player.output(), "#timeout");
}

// The movie's events reach a timeout's target that has handlers for them, with the timeout as the argument. A target
// without a handler for one takes nothing, and the movie's own handler runs once, as it does without timeouts.
TEST(Events, ATimeoutsTargetHearsOnlyTheEventsItHasHandlersFor) {
  TestBundle bundle;
  ASSERT_EQ(authorShapeMovie(bundle, R"(
    heard = new(#script)
    heard.name = "Heard"
    heard.scriptType = #parent
    heard.scriptText = kHeard
    deaf = new(#script)
    deaf.name = "Deaf"
    deaf.scriptType = #parent
    deaf.scriptText = "on tick me" & RETURN & "end"
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie)",
                             {{"kHeard", "on exitFrame me, t\nput #heard, t.name\nend"},
                              {"kMovie",
                               "global n\non prepareMovie\nn = 0\n"
                               "timeout().new(\"deaf\", 0, #tick, new(script \"Deaf\"))\n"
                               "timeout().new(\"heard\", 0, #tick, new(script \"Heard\"))\nend\n"
                               "on startMovie\nput #startMovie\nend\n"
                               "on prepareFrame\nn = n + 1\nend\n"
                               "on exitFrame\nput #exitFrame, n\ngo the frame\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(5);
  EXPECT_EQ(player.output(), "#startMovie\n#heard \"heard\"\n#exitFrame 1\n#heard \"heard\"\n#exitFrame 2");
}

namespace {

// The walk over a movie's timeouts or actors: three instances of one parent script, named a, b and c, each a
// timeout's target or an actor, and each putting its name as it hears the event; the one named `changer` does `change`
// the first time it hears it. Answers what five ticks of the movie put, the movie's exitFrame putting #exitFrame.
struct ListWalk {
  const char* heard;   // the handler's name and arguments
  const char* put;     // what the handler puts
  const char* enlist;  // how the movie takes the instance, which is `new(script "Walker", name)`
};
constexpr ListWalk kTimeoutWalk = {"exitFrame me, t", "t.name", "timeout().new(name, 0, #tick, {})"};
constexpr ListWalk kActorWalk = {"stepFrame me", "pName", "(the actorList).add({})"};

std::string playedListWalk(const ListWalk& walk, const char* changer, const char* change) {
  TestBundle bundle;
  const std::string added = authorShapeMovie(
      bundle, R"(
      walker = new(#script)
      walker.name = "Walker"
      walker.scriptType = #parent
      walker.scriptText = kWalker
      m = new(#script)
      m.scriptType = #movie
      m.scriptText = kMovie)",
      {{"kWalker", fmt::format("property pName, pDone\non new me, name\npName = name\nreturn me\nend\n"
                               "on {}\nput {}\nif pName = \"{}\" and not pDone then\npDone = 1\n{}\nend if\nend",
                               walk.heard, walk.put, changer, change)},
       {"kMovie", fmt::format("on prepareMovie\nrepeat with name in [\"a\", \"b\", \"c\"]\n{}\nend repeat\nend\n"
                              "on exitFrame\nput #exitFrame\ngo the frame\nend",
                              fmt::format(fmt::runtime(walk.enlist), "new(script \"Walker\", name)"))}});
  if (!added.empty()) return "not authored: " + added;
  HeadlessPlayer player(bundle);
  player.tick(5);
  return player.output();
}

}  // namespace

// A target that forgets other timeouts as it hears an event leaves each timeout that remains heard once in that
// frame: the one that forgets an earlier timeout does not hear the event again, and the earliest, which it left,
// still hears it. One that gives the movie another timeout list leaves none of the old list's timeouts to hear it.
TEST(Events, ATimeoutsTargetThatForgetsOthersLeavesTheRestHeardOnce) {
  const struct {
    const char* forgets;  // what the target of c does as it first hears exitFrame
    const char* heard;
  } cases[] = {
      {"timeout(\"a\").forget()", "\"c\"\n\"b\"\n#exitFrame\n\"c\"\n\"b\"\n#exitFrame"},
      {"timeout(\"c\").forget()\ntimeout(\"b\").forget()", "\"c\"\n\"a\"\n#exitFrame\n\"a\"\n#exitFrame"},
      {"the timeoutList = []", "\"c\"\n#exitFrame\n#exitFrame"},
  };
  for (const auto& [forgets, heard] : cases) {
    EXPECT_EQ(playedListWalk(kTimeoutWalk, "c", forgets), heard) << forgets;
  }
}

// An actor that takes itself or another out of the actorList as it steps leaves each that remains stepped once in
// that frame, one that it adds steps in that frame too, and one that gives the movie another list leaves the rest of
// the old list unstepped.
TEST(Events, AnActorThatChangesTheActorListLeavesTheRestSteppedOnce) {
  const struct {
    const char* change;  // what actor a does as it first steps
    const char* stepped;
  } cases[] = {
      {"(the actorList).deleteOne(me)", "\"a\"\n\"b\"\n\"c\"\n#exitFrame\n\"b\"\n\"c\"\n#exitFrame\n\"b\"\n\"c\""},
      {"(the actorList).deleteOne(me)\n(the actorList).deleteAt(1)",
       "\"a\"\n\"c\"\n#exitFrame\n\"c\"\n#exitFrame\n\"c\""},
      {"(the actorList).add(new(script \"Walker\", \"d\"))",
       "\"a\"\n\"b\"\n\"c\"\n\"d\"\n#exitFrame\n\"a\"\n\"b\"\n\"c\"\n\"d\"\n#exitFrame\n\"a\"\n\"b\"\n\"c\"\n\"d\""},
      {"the actorList = []", "\"a\"\n#exitFrame\n#exitFrame"},
  };
  for (const auto& [change, stepped] : cases) {
    EXPECT_EQ(playedListWalk(kActorWalk, "a", change), stepped) << change;
  }
}

// A handler in JavaScript that gives the movie another actorList or timeoutList ends the walk over the old one, as one
// in Ormel does, though the variable that read the old list keeps it until the engine collects it.
TEST(Events, AJavaScriptHandlerThatReplacesTheListEndsTheWalkOverIt) {
  const struct {
    const char* setup;
    const char* replace;  // what b does as it first hears its event
    const char* heard;
  } cases[] = {
      {"_movie.actorList.add(new Heard(n));", "var old = _movie.actorList; _movie.actorList = list();",
       "// a \n// b \n// #exitFrame \n// #exitFrame "},
      {"new timeout(n, 0, symbol('tick'), new Heard(n));", "var old = _movie.timeoutList; _movie.timeoutList = list();",
       "// c \n// b \n// #exitFrame \n// #exitFrame "},
  };
  for (const auto& [setup, replace, heard] : cases) {
    SCOPED_TRACE(replace);
    TestBundle bundle;
    ASSERT_EQ(
        authorShapeMovie(bundle, R"(
      m = new(#script)
      m.scriptType = #movie
      m.scriptSyntax = #javascript
      m.scriptText = kMovie)",
                         {{"kMovie", fmt::format("function Heard(name) {{ this.name = name; }}\n"
                                                 "Heard.prototype.stepFrame = Heard.prototype.exitFrame = "
                                                 "function() {{\ntrace(this.name);\n"
                                                 "if (this.name == 'b' && !this.done) {{ this.done = 1; {} }}\n}};\n"
                                                 "function prepareMovie() {{\n"
                                                 "['a', 'b', 'c'].forEach(function(n) {{ {} }});\n}}\n"
                                                 "function exitFrame() {{ trace(symbol('exitFrame')); "
                                                 "_movie.go(_movie.frame); }}",
                                                 replace, setup)}}),
        "");
    HeadlessPlayer player(bundle);
    player.tick(5);
    EXPECT_EQ(player.output(), heard);
  }
}

// `_movie` and `_touches` pass a message they do not know to the movie's handlers, and JavaScript's `_movie` shows
// them as its functions. As a timeout's target each stands for the movie, which hears its own events already, so each
// of its handlers still runs once a frame.
TEST(Events, ATimeoutWhoseTargetIsTheMovieLeavesItsEventsHeardOnce) {
  for (const auto& [syntax, setup] : {
           std::pair{"ormel", "global n\non prepareMovie\nn = 0\ntimeout().new(\"t\", 0, #tick, _movie)\nend"},
           std::pair{"ormel", "global n\non prepareMovie\nn = 0\ntimeout().new(\"t\", 0, #tick, _touches)\nend"},
           std::pair{"javascript",
                     "function prepareMovie() { _global.n = 0; new timeout('t', 0, symbol('tick'), _movie); }"},
       }) {
    SCOPED_TRACE(setup);
    TestBundle bundle;
    ASSERT_EQ(authorShapeMovie(bundle, R"(
      repeat with row in [[kSetup, symbol(kSyntax)], [kMovie, #ormel]]
        m = new(#script)
        m.scriptType = #movie
        m.scriptSyntax = row[2]
        m.scriptText = row[1]
      end repeat)",
                               {{"kSetup", setup},
                                {"kSyntax", syntax},
                                {"kMovie",
                                 "global n\non startMovie\nput #startMovie\nend\n"
                                 "on prepareFrame\nn = n + 1\nend\n"
                                 "on exitFrame\nput #exitFrame, the frame, n\n"
                                 "if the frame = 2 then go 1\nend"}},
                               2),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(),
              "#startMovie\n#exitFrame 1 1\n#exitFrame 2 2\n#exitFrame 1 3\n#exitFrame 2 4\n#exitFrame 1 5");
  }
}

TEST(Events, IdleComesAsOftenAsItsPeriodAllows) {
  for (const auto& [period, least, most] : {std::tuple{0, 59, 61}, std::tuple{10, 5, 7}}) {
    SpriteMoviePlayer player(
        {{"kMovie", fmt::format("global n\non startMovie\nthe idleHandlerPeriod = {}\nn = 0\nend\n"
                                "on idle\nglobal n\nn = n + 1\nend\non mouseUp\nglobal n\nput n\nend",
                                period)}});
    player.tick(60);
    player.click({200, 200});
    const int idles = std::stoi(player.output());
    EXPECT_TRUE(idles >= least && idles <= most) << period << ": " << idles;
  }
}

TEST(Events, AnOpenedUrlReachesTheMovie) {
  SpriteMoviePlayer player({{"kMovie", "on handleOpenURL\nput _movie.openURL\nend"}});
  EXPECT_FALSE(ui_OpenUrl(""));
  EXPECT_TRUE(ui_OpenUrl("vnd-ruvi://open?level=2"));
  EXPECT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "\"vnd-ruvi://open?level=2\"");
}

TEST(Events, RegisteredGesturesCallTheirHandlers) {
  SpriteMoviePlayer player(
      {{"kMovie",
        "on startMovie\n_touches.registerGesture([#swipeLeftGesture: #left, #pinchGesture: #pinched])\n"
        "_touches.registerGesture([#swipeLeftGesture: #later])\nend\n"
        "on left\nput \"left\"\nend\non later\nput \"later\"\nend\non pinched scale\nput scale\nend"}});
  // A swipe the other way has no handler, and the handler registered first for a gesture keeps it.
  for (const EventRecord& gesture :
       {EventRecord{.type = EventType::SwipeRight}, EventRecord{.type = EventType::SwipeLeft},
        EventRecord{.type = EventType::Pinch, .value = 1.5}}) {
    player.post(gesture);
  }
  EXPECT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(), "\"left\"\n1.5000");
}

// A swipe of the mouse while a script runs waits with the click it comes of, after the press and the lift.
TEST(Events, AGestureOfTheMouseWaitsForABusyScriptBehindItsClick) {
  SpriteMoviePlayer player({{"kMovie",
                             "on startMovie\n_touches.registerGesture([#swipeLeftGesture: #left])\nend\n"
                             "on keyDown\nrepeat with i = 1 to 3000000\nend repeat\nput the key\nend\n"
                             "on mouseDown\nput #down\nend\non mouseUp\nput #up\nend\non left\nput #left\nend"}});
  for (const EventRecord& event : {EventRecord{.type = EventType::KeyDown, .character = 'a'},
                                   EventRecord{.type = EventType::TouchBegan, .point = {300, 20}},
                                   EventRecord{.type = EventType::TouchMoved, .point = {200, 20}},
                                   EventRecord{.type = EventType::TouchEnded, .point = {200, 20}}}) {
    ui_PostEvent(event);
  }
  EXPECT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "\"a\"\n#down\n#up\n#left");
}

// A command key chooses the enabled item of the installed menus that it is the key of; a disabled one leaves the key
// to the movie.
TEST(Events, ACommandKeyRunsItsMenuItem) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kFrame", kStay},
                     {"kMovie",
                      "on startMovie\nm = new(#field)\n"
                      "m.text = \"menu: File\" & RETURN & \"Open/O|put 7\" & RETURN & \"Shut/W|disable(1, 1)\"\n"
                      "installMenu m\nend\n"
                      "on disable m, i\nset the enabled of menuItem i of menu m to 0\nend\n"
                      "on keyDown\nput the key\nend"}});
  HeadlessPlayer player(bundle);
  const auto command = [&](char key) {
    player.key(static_cast<uint8_t>(ui_KeyCodeOfChar(key)), static_cast<uint8_t>(key), kModifierCommand);
  };
  command('o');
  command('w');
  command('o');
  command('w');
  EXPECT_TRUE(player.tick(1));
  EXPECT_EQ(player.output(), "7\n\"o\"");
}

// The moved touches are those of the last touch event: moves in a row make one, a touch that begins or ends another.
TEST(Events, TheTouchListKnowsWhichTouchesMovedLast) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kFrame",
                      "on exitFrame\nput [_touches.count(#alltouches), _touches.count(#lastMoved), "
                      "alltouches(1).id]\ngo the frame\nend"}});
  HeadlessPlayer player(bundle);
  const auto after = [&](std::initializer_list<EventRecord> events) {
    player.output();
    for (const EventRecord& event : events) player.post(event);
    player.tick(8);  // a frame or two, at the movie's tempo
    const std::string output = player.output();
    return output.substr(output.rfind('['));
  };
  using enum EventType;
  EXPECT_EQ(
      after({{.type = TouchBegan, .point = {20, 20}, .touch = 1}, {.type = TouchBegan, .point = {5, 5}, .touch = 2}}),
      "[2, 0, 1]");
  EXPECT_EQ(
      after({{.type = TouchMoved, .point = {22, 22}, .touch = 1}, {.type = TouchMoved, .point = {6, 6}, .touch = 2}}),
      "[2, 2, 1]");
  EXPECT_EQ(after({{.type = TouchEnded, .point = {22, 22}, .touch = 1}}), "[1, 0, 2]");
  EXPECT_EQ(after({{.type = TouchMoved, .point = {7, 7}, .touch = 2}}), "[1, 1, 2]");
  EXPECT_EQ(
      after({{.type = TouchEnded, .point = {7, 7}, .touch = 2}, {.type = TouchBegan, .point = {5, 5}, .touch = 3}}),
      "[1, 0, 1]");
}

TEST(Events, MotionReadingsReachTheSensorObjects) {
  TestBundle bundle;
  authorSpriteMovie(
      bundle, "a.vmov",
      {{"kFrame", "on exitFrame\nput [_accelerometer.x, _accelerometer.z, _gyroscope.y]\ngo the frame\nend"}});
  HeadlessPlayer player(bundle);
  player.output();
  player.post({.type = EventType::Accelerometer, .motion = {0.25, 0, -1}});
  player.post({.type = EventType::Gyroscope, .motion = {0, 2, 0}});
  player.tick(1);
  const std::string output = player.output();
  EXPECT_EQ(output.substr(output.rfind('[')), "[0.2500, -1.0000, 2.0000]") << output;
}

TEST(Shell, PlaysTheMovieListAndNamesAMovieThatDoesNotOpen) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov", {{"kMovie", "on startMovie\nput the movieName\nend"}}, 3);
  bundle.write("bad.vmov", "no movie");
  bundle.write("ruvi.ini", "[movies]\n1=a\n2=a.vmov\n3=bad.vmov\n[Settings]\nSleepTime=99999");
  bundle.write("ORMEL.INI", "on startUp\nput 0\nend\n");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  EXPECT_EQ(readSettings().sleepTime, 1000);
  EXPECT_FALSE(player.tick(100));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.vmov"), std::string::npos);
  EXPECT_EQ(player.output(), "0\n\"a.vmov\"\n\"a.vmov\"");
  EXPECT_TRUE(player.engine().hasFailed());
}

// A minimised stage window is the application gone to the background: the movie holds its frame until it is back.
TEST(Shell, AMinimisedStageHoldsItsMovieUntilTheWindowComesBack) {
  SpriteMoviePlayer player({{"kMovie", announcing("m", {"collapseWindow", "revealWindow"})},
                            {"kFrame", "on exitFrame\nput #frame\ngo the frame\nend"}});
  player.tick(8);
  EXPECT_NE(player.output().find("#frame"), std::string::npos);
  player.post({.type = EventType::WindowCollapse});
  EXPECT_TRUE(player.tick(30));
  EXPECT_EQ(player.output(), "#m_collapseWindow");
  player.post({.type = EventType::WindowReveal});
  EXPECT_TRUE(player.tick(8));
  EXPECT_TRUE(player.output().starts_with("#m_revealWindow\n#frame"));
}

// Modules hear of the playing movie holding still out of sight, of its playing on, and of a movie starting to play.
TEST(Shell, TellsModulesOfAMovieHoldingPlayingOnAndStarting) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov", {{"kMovie", "on keyDown\ngo to movie \"b\"\nend"}, {"kFrame", kStay}});
  authorSpriteMovie(bundle, "b.vmov", {{"kMovie", "on startMovie\nput #b\nend"}, {"kFrame", kStay}});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(4));
  struct Heard final : Component<IZunNotificationClient> {
    ZunResult Notify(const ZunID& id, void*, void*) override {
      kinds.push_back(notificationKind(id));
      return kOk;
    }
    std::vector<NotificationKind> kinds;
  };
  using enum NotificationKind;
  const auto heard = makeRef<Heard>();
  PlayerRecord& record = *player.engine().player().context->player;
  for (const NotificationKind kind : {MovieRestarted, PlayHeld, PlayResumed}) {
    ASSERT_EQ(reg_RegisterNotificationClient(record, *heard, notificationId(kind)), kOk);
  }
  player.post({.type = EventType::WindowCollapse});
  ASSERT_TRUE(player.tick(3));
  player.post({.type = EventType::WindowReveal});
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(heard->kinds, (std::vector{PlayHeld, PlayResumed}));
  player.key(0, 'a');
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.output(), "#b");
  EXPECT_EQ(heard->kinds, (std::vector{PlayHeld, PlayResumed, MovieRestarted}));
  reg_UnregisterNotificationClient(record, *heard, nullptr);
}

// A script that runs while the stage is minimised waits there until the window comes back.
TEST(Shell, AScriptRunningWhileTheStageIsMinimisedWaitsForTheWindow) {
  SpriteMoviePlayer player({{"kMovie",
                             "on keyDown\nt = the milliseconds\nrepeat with i = 1 to 100000\nend repeat\n"
                             "put the milliseconds - t > 4000\nend"}});
  player.tick(4);
  player.post({.type = EventType::WindowCollapse});
  player.tick(2);
  const Timer reveal(5000, [] { ui_PostEvent({.type = EventType::WindowReveal}); });
  player.post({.type = EventType::KeyDown, .character = 'a'});
  EXPECT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(), "1");
}

// Headless, nobody can answer, so the question is only written to the log and refused.
TEST(Shell, AsksBeforeARestrictedMovieReachesAnotherDomainAndRefusesHeadless) {
  AuthoringSession session;
  Engine& engine = session.engine();
  testing::internal::CaptureStderr();
  EXPECT_EQ(engine.record().callbacks.askNetworkAccess(*engine.player().context, "http://b.example/x"), 0u);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("This movie wants to reach http://b.example/x. Allow it?"),
            std::string::npos);
}

// Each report names the file, as those of a movie's scripts name their members. Before, it said "in script".
TEST(Shell, ReportsErrorsInTheStartupScript) {
  const std::pair<const char*, const char*> cases[] = {
      {"on startUp\nx = = 1\nend\n", "Compile error"},
      {"on startUp\r\nx = = 1\r\nend\r\n", "\n  in ORMEL.INI, line 2\n    x = =<?> 1\n"},
      {"on startUp\nput 1\nx = 1 / 0\nput 2\nend\n", "Script error 6: Cannot divide by zero\n  in ORMEL.INI, line 3\n"},
  };
  for (const auto& [script, report] : cases) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov", {{"kMovie", "on startMovie\nput the movieName\nend"}});
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    bundle.write("ORMEL.INI", script);
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    EXPECT_FALSE(player.tick(20));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(report), std::string::npos) << script;
    EXPECT_TRUE(player.engine().hasFailed()) << script;
    EXPECT_NE(player.output().find("\"a.vmov\""), std::string::npos) << script;
  }
}

// The script runs with its text read in the file's encoding, with either line end: the one an editor's byte-order mark
// at the start names, else UTF-8, or the system's when the file is not valid UTF-8, as a plain editor saves it.
TEST(Shell, ReadsAStartupScriptInTheEncodingItWasSavedIn) {
  const auto utf16 = [](std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::string files[] = {
      "\xEF\xBB\xBFon startUp\nput \"caf\xC3\xA9\"\nend\n",
      "\xEF\xBB\xBFon startUp\r\nput \"caf\xC3\xA9\"\r\nend\r\n",
      utf16(u"on startUp\nput \"caf\u00E9\"\nend\n", false),
      utf16(u"on startUp\r\nput \"caf\u00E9\"\r\nend\r\n", true),
      "on startUp\nput \"caf\xC3\xA9\"\nend\n",
      "on startUp\r\nput \"caf\xE9\"\r\nend\r\n",
  };
  for (const std::string& file : files) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov", {{"kMovie", "on startMovie\nput the movieName\nend"}});
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
    bundle.write("ORMEL.INI", file);
    HeadlessPlayer player(bundle);
    EXPECT_FALSE(player.tick(20));
    EXPECT_EQ(player.output(), "\"caf\xC3\xA9\"\n\"a.vmov\"") << file;
    EXPECT_FALSE(player.engine().hasFailed()) << file;
  }
}

// A behaviour that sends its own message again on every level goes deep, and is stopped with the error of calls nested
// too deeply before the stack runs out, however it sends and in either language: the error is reported, once, and
// the player plays on.
TEST(Events, AMessageSentAgainWithoutEndIsStoppedBeforeTheStackRunsOut) {
  const struct {
    const char* behaviour;
    const char* deep;
  } cases[] = {
      {"on poke me, n\nif n = 20 then put n\nsendSprite(1, #poke, n + 1)\nend", "20"},
      {"on poke me, n\nif n = 20 then put n\nsendAllSprites(#poke, n + 1)\nend", "20"},
      {"on poke me, n\nif n = 20 then put n\ncall(#poke, sprite(1).scriptInstanceList, n + 1)\nend", "20"},
      {"on poke me, n\nif n = 20 then put n\nsprite(1).poke(n + 1)\nend", "20"},
      {"//\nfunction poke(me, n) { if (n == 20) trace(n); sprite(1).poke(n + 1); }", "// 20 "},
  };
  for (const auto& [behaviour, deep] : cases) {
    SpriteMoviePlayer player(
        {{"kSprite", behaviour},
         {"kFrame",
          fmt::format(
              "on enterFrame\nglobal sent\nif not sent then\nsent = 1\nsendSprite(1, #poke, 1)\nend if\nend\n{}",
              kStay)}});
    EXPECT_TRUE(player.tick(3)) << behaviour;
    EXPECT_EQ(player.output(), std::string(deep) + "\nerror 127") << behaviour;
  }
}

// A behaviour's `abort` ends the handler that sent it the message, however it was sent and in either language: the
// sender's line after the send never runs, nor does a second behaviour or the movie script get the message.
TEST(Events, AbortInASentMessageEndsTheSender) {
  const char* sends[] = {"sendSprite(1, #poke)", "sendAllSprites(#poke)", "call(#poke, sprite(1).scriptInstanceList)",
                         "sprite(1).poke()"};
  const struct {
    const char* behaviour;
    const char* output;
  } behaviours[] = {
      {"on poke me\nput #poked\nabort\nput #notAfterAbort\nend", "#poked"},
      {"//\nfunction poke() { trace('#poked'); abort(); trace('#notAfterAbort'); }", "// #poked "},
  };
  for (const auto& [behaviour, output] : behaviours) {
    for (const char* send : sends) {
      SpriteMoviePlayer player({{"kSprite", behaviour},
                                {"kMovie", "on poke\nput #movie\nend"},
                                {"kFrame", fmt::format("on enterFrame\n{}\nput #senderGoesOn\nend\n{}", send, kStay)}});
      EXPECT_TRUE(player.tick(2));
      EXPECT_EQ(player.output(), fmt::format("{0}\n{0}", output)) << send << "\n" << behaviour;
    }
  }
}

// A behaviour that passes a message sent to its sprite lets the movie script have it, in either language, and the
// movie script's answer is the send's.
TEST(Events, PassInASentMessageReachesTheMovieScript) {
  const struct {
    const char* behaviour;
    const char* output;
  } behaviours[] = {
      {"on poke me\nput #sprite\npass\nput #notAfterPass\nend", "#sprite"},
      {"//\nfunction poke() { trace('#sprite'); pass(); trace('#notAfterPass'); }", "// #sprite "},
  };
  const char* sends[] = {"sendSprite(1, #poke, 7)", "sendAllSprites(#poke, 7)"};
  for (const auto& [behaviour, output] : behaviours) {
    for (const char* send : sends) {
      SpriteMoviePlayer player({{"kSprite", behaviour},
                                {"kMovie", "on poke n\nput n\nreturn n * 2\nend"},
                                {"kFrame", fmt::format("on enterFrame\nput {}\nend\n{}", send, kStay)}});
      EXPECT_TRUE(player.tick(1));
      EXPECT_EQ(player.output(), fmt::format("{}\n7\n14", output)) << send << "\n" << behaviour;
    }
  }
}

}  // namespace ruvi
