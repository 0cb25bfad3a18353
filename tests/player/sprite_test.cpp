// Sprites, channels and score recording, through scripts.
#include <gtest/gtest.h>

#include "platform/input/input_state.h"
#include "player/events/input_events.h"
#include "player/score/markers.h"
#include "player/sprites/sprite_props.h"
#include "support/headless_player.h"
#include "support/movie_in_sprite.h"

namespace ruvi {
namespace {

// Member 1 is a bitmap of 20 by 10 pixels, which sprite `s` shows at (100, 50).
const std::string kSprite = R"(m = new(#bitmap)
m.image = image(20, 10, 32)
m.name = "box"
m.regPoint = point(0, 0)
s = sprite(1)
s.member = m
s.loc = point(100, 50)
updateStage
)";

struct Case {
  const char* statements;
  const char* output;
};

void check(const std::string& prelude, std::initializer_list<Case> cases, const ScriptTexts& texts = {}) {
  for (const auto& [statements, output] : cases) EXPECT_EQ(authored(prelude + statements, texts), output) << statements;
}

TEST(Sprites, Properties) {
  check(kSprite,
        {
            {"put [s.type, s.foreColor, s.rect, s.width, s.locZ]", "[16, 255, rect(100, 50, 120, 60), 20, 1]"},
            {"s.blend = 50\nput [s.blend, s.blendLevel]\ns.blendLevel = 300\nput s.blendLevel", "[50, 127]\n44"},
            // A percentage past either end is that end.
            {"s.blend = 101\nput s.blend\nset the blend of sprite 1 to 150\nput [s.blend, s.blendLevel]\n"
             "s.blend = -5\nput [s.blend, s.blendLevel]",
             "100\n[100, 255]\n[0, 0]"},
            {"s.rotation = -30.509\ns.flipH = 2\nput [s.rotation, s.flipH]", "[-30.5000, 1]"},
            {"s.width = 40\nput [s.width, s.stretch]", "[40, 1]"},
            {"s.rect = rect(1, 2, 31, 42)\nupdateStage\nput [s.loc, s.rect]", "[point(1, 2), rect(1, 2, 31, 42)]"},
            {"s.color = rgb(1, 2, 3)\ns.backColor = 7\nput [s.color, s.bgColor]", "[rgb(1, 2, 3), paletteIndex(7)]"},
            {"t = sprite(2)\nt.member = \"box\"\nt.constraint = 1\nt.loc = point(0, 999)\nput t.loc", "point(100, 60)"},
            {"s.locZ = 9\ns.puppet = 0\nput s.locZ", "1"},
            {"s.castNum = 5\nput [s.memberNum, s.castLibNum, s.member]", "[5, 1, member(5, 1)]"},
            {"put s.mapStageToMember(point(105, 52))\nput s.mapMemberToStage(point(30, 0))", "point(5, 2)\nVOID"},
            {"s.cursor = 200\nput s.cursor\ns.cursor = [m]\nput s.cursor\ns.cursor = \"a\"", "200\n-1\nerror 64"},
            {"put [s.within(1), sprite 1 intersects 2, s = sprite(1), sprite(\"none\")]", "[1, 0, 1, VOID]"},
            {"s.member = \"none\"", "error 36"},
            // A sprite that no span of the score shows names nothing.
            {"s.name = \"hero\"\nput [s.name, sprite(\"hero\")]", "[\"\", VOID]"},
            {"s.endFrame = 3", "error 57"},
            {"s.locH = \"a\"", "error 7"},
            {"put sprite(0).ink", "error 55"},
            // A sprite beyond the channels has no properties, in any form.
            {"put sprite(1001).locH", "error 55"},
            {"sprite(1001).locH = 5", "error 55"},
            {"put sprite(0).locH", "error 55"},
            {"put the locH of sprite 1001", "error 42"},
            // Setting one side of a sprite that was never stretched keeps the other as it shows.
            {"s.height = 30\nupdateStage\nput [s.width, s.height, s.rect]", "[20, 30, rect(100, 50, 120, 80)]"},
            {"s.width = 5\nput [s.width, s.height]", "[5, 10]"},
            // Of a sprite shown turned, the other side is the member's, not that of the box around it.
            {"s.rotation = 90\nupdateStage\ns.width = 40\nupdateStage\nput [s.width, s.height, s.rect]",
             "[40, 10, rect(90, 50, 100, 90)]"},
            {"put s.lineSize", "0"},
        });
}

TEST(Sprites, PropertiesOnlyGoWhereTheyCan) {
  using Code = SpritePropCode;
  AuthoringSession session;
  ASSERT_EQ(session.run(kSprite), "");
  StageContext& stage = session.engine().env().stage();
  const auto unread = [&](int channel, Code code) {
    return std::holds_alternative<std::monostate>(plr_GetSpriteProp(stage, channel, code));
  };
  for (const int channel : {0, 1001}) EXPECT_TRUE(unread(channel, Code::StoredMember));
  EXPECT_FALSE(unread(1000, Code::StoredMember));
  EXPECT_TRUE(unread(1, Code::Script));
  for (const Code code : {Code::StoredMember, Code::Span, Code::DrawnRect, Code::TextRect, Code::ActorEvents,
                          Code::MediaReady, Code::TransformCaps, Code::FilterList, Code::FilterRect}) {
    EXPECT_FALSE(plr_SetSpriteProp(stage, 1, code, int32_t{1})) << static_cast<int>(code);
  }
  EXPECT_FALSE(plr_SetSpriteProp(stage, 1, Code::Rotation, int32_t{1}));
}

TEST(Sprites, ChannelObjects) {
  check(kSprite + "c = _movie.channel[3]\n",
        {
            {"put c.makeScriptedSprite(m)\nupdateStage\nput [c.scripted, c.sprite.rect]\n"
             "c.removeScriptedSprite()\nput c.scripted",
             "sprite(3)\n[1, rect(310, 235, 330, 245)]\n0"},
            {"c.name = \"Hero\"\nput _movie.channel[\"hero\"].number", "3"},
            {"c.visible = 0\nput sprite(3).visible", "0"},
            {"put c.locH", "error 55"},
            {"put c.member", "error 55"},
            {"put [sprite(1) < sprite(2), sprite(3) >= s, c > channel(2), c <= channel(2), c < 3]", "[1, 1, 1, 0, 0]"},
        });
}

TEST(Sprites, OlderSyntax) {
  check(kSprite + "f = new(#field)\nf.text = \"one two\"\n",
        {
            {"set the locH of sprite 1 to 7\nput the loc of sprite 1", "point(7, 50)"},
            {"put the ink of sprite 1001", "error 42"},
            {"put [the number of members, the number of castLibs, the number of member \"box\"]", "[2, 1, 1]"},
            {"set the textSize of word 2 of field 2 to 30\nput the textSize of char 5 of field 2\n"
             "put the textSize of char 1 of field 2 = 30",
             "30\n0"},
            {"set the text of field 2 to \"x\"\nput f.text", "\"x\""},
            {"put the text of field 1", "error 37"},
            {"put the name of menu \"none\"", "error 39"},
            {"i = f.image\nput [ilk(i), i.width > 0]", "[#image, 1]"},
            {"b = new(#button)\nb.text = \"OK\"\nput ilk(b.image)", "#image"},
        });
}

TEST(Sprites, MessagesReachBehaviours) {
  const char* behaviour = R"(property spriteNum, color, ink, stops
on ping me, n
  put [spriteNum, n]
  if stops then stopEvent
  return n + 1
end)";
  check(kSprite + R"(b = new(#script)
b.scriptText = kBehaviour
one = script(b).rawNew()
s.scriptInstanceList = [one]
s.scriptInstanceList.add(script(b).rawNew())
)",
        {
            {"put sendSprite(1, #ping, 4)", "[1, 4]\n[1, 4]\n5"},
            {"one.stops = 1\nput s.ping(1)\nsendAllSprites(#ping, 2)", "[1, 1]\n2\n[1, 2]"},
            {"s.color = 3\ns.ink = 8\nput [one.color, one.ink, s.ink]", "[3, VOID, 8]"},
            {"s.pong()", "error 5"},
            {"s.scriptInstanceList = [s]\nput s.nothing", "error 127"},
            {"c = new(#script)\nc.scriptText = \"on where me\" & RETURN & \"return me.spriteNum\" & RETURN & \"end\"\n"
             "s.scriptInstanceList = [script(c).new()]\nput [sendSprite(1, #where), s.where()]",
             "[1, 1]"},
            {"c = new(#script)\nc.scriptType = #score\nc.scriptText = kEnds\ns.scriptNum = c.number\ns.scriptNum = "
             "c.number",
             "#begin\n#end\n#begin"},
        },
        {{"kBehaviour", behaviour}, {"kEnds", "on beginSprite me\nput #begin\nend\non endSprite me\nput #end\nend"}});
}

// Text from an input method goes to the editor of the focused field, and to none of its sprite's handlers.
TEST(Sprites, TextInputGoesToTheFocusedFieldAndNotToItsScripts) {
  AuthoringSession session;
  ASSERT_EQ(session.run(R"(f = new(#field)
f.text = "ab"
b = new(#script)
b.scriptText = "on stray me" & RETURN & "put #stray" & RETURN & "end"
sprite(1).member = f
sprite(1).editable = 1
updateStage
sprite(1).scriptInstanceList = [script(b).new()]
the keyboardFocusSprite = 1
the selStart = 2)"),
            "");
  evt_TextInputEntry(session.engine().env(), {.type = EventType::TextInput, .text = "c"});
  EXPECT_EQ(session.run("put member(1).text"), "\"abc\"");
}

const std::string kRecording = kSprite + R"(b = new(#script)
b.scriptType = #score
b.scriptText = kBehaviour
beginRecording
repeat with i = 1 to 3
  s.member = m
  s.locH = i * 100
  s.scriptNum = b.number
  the frameLabel = "f" & i
  if i < 3 then updateFrame
end repeat
endRecording
)";
const ScriptTexts kReporter = {{"kBehaviour", "on enterFrame me\nput [the frame, sprite(me.spriteNum).locH]\nend"}};

// Sprite 1 covers (100, 50) to (120, 60), sprite 2 (300, 200) to (340, 240), both blue on the white stage.
const std::string kZoomEnds = R"(repeat with side in [[20, 10], [40, 40]]
  m = new(#bitmap)
  img = image(side[1], side[2], 32)
  img.fill(img.rect, rgb(0, 0, 255))
  m.image = img
  m.regPoint = point(0, 0)
end repeat
sprite(1).member = member(1)
sprite(1).loc = point(100, 50)
sprite(2).member = member(2)
sprite(2).loc = point(300, 200)
updateStage
)";

// Whether the pixel lies on the edge of one of the boxes between the two sprites, in steps of a tenth.
bool onAZoomOutline(int x, int y) {
  const auto at = [](int from, int to, int step) { return from + (to - from) * step / 10; };
  for (int step = 0; step <= 10; ++step) {
    const int left = at(100, 300, step), top = at(50, 200, step), right = at(120, 340, step) - 1,
              bottom = at(60, 240, step) - 1;
    const bool within = x >= left && x <= right && y >= top && y <= bottom;
    if (within && (x == left || x == right || y == top || y == bottom)) return true;
  }
  return false;
}

// The movie stays on its frame and redraws its whole stage at every step, which the box stays in front of.
TEST(Sprites, AZoomBoxMovesFromOneSpriteToTheOtherAndGoesAway) {
  AuthoringSession session;
  ASSERT_EQ(session.run(kZoomEnds + R"(s = new(#script)
s.scriptType = #movie
s.scriptText = "on idle" & RETURN & "the stageColor = the stageColor" & RETURN & "end"
pause
zoomBox 1, 2, 60)"),
            "");
  // Where the window shows neither the stage nor a sprite.
  const auto outlined = [&] {
    const Frame shown = session.engine().window().contents();
    std::vector<GfxPoint> marked;
    for (int y = 0; y < 260; ++y) {
      for (int x = 0; x < 360; ++x) {
        const uint32_t pixel = shown.at(x, y) & 0xFFFFFF;
        if (pixel != 0xFFFFFF && pixel != 0x0000FF) marked.push_back({x, y});
      }
    }
    return marked;
  };

  session.tick(30);
  const std::vector<GfxPoint> midway = outlined();
  ASSERT_FALSE(midway.empty());
  for (const GfxPoint& point : midway) ASSERT_TRUE(onAZoomOutline(point.x, point.y)) << point.x << ", " << point.y;
  // Only part of the way: the trail has neither end.
  EXPECT_TRUE(std::ranges::none_of(midway, [](GfxPoint p) { return p.x < 130 || p.x > 330; }));

  session.tick(40);
  EXPECT_TRUE(outlined().empty());
  EXPECT_EQ(session.engine().window().contents().at(110, 55) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(session.engine().window().contents().at(320, 220) & 0xFFFFFF, 0x0000FFu);

  EXPECT_EQ(session.run("zoomBox 1, 1001"), "error 42");
  session.tick(20);
  EXPECT_TRUE(outlined().empty());

  // A delay of some 49 days in ticks is not cut short by the clock's milliseconds.
  ASSERT_EQ(session.run("zoomBox 1, 2, 257698038"), "");
  session.tick(5);
  EXPECT_FALSE(outlined().empty());
}

// A field of thirty lines of 14 pixels in a scroll box 40 high at (10, 10), in a movie held on its frame. No scroll bar
// is drawn on this platform, but the wheel over the box scrolls it a line a notch.
TEST(Sprites, AScrollBoxScrollsUnderTheWheel) {
  AuthoringSession session;
  ASSERT_EQ(session.run(R"(m = new(#field)
t = "1"
repeat with i = 2 to 30
  put RETURN & i after t
end repeat
m.text = t
m.boxType = #scroll
m.rect = rect(0, 0, 100, 40)
sprite(1).member = m
sprite(1).loc = point(10, 10)
updateStage
pause
put m.lineHeight)"),
            "14");
  const auto wheel = [&](GfxPoint point, int notches) {
    ui_PostEvent({.type = EventType::Wheel, .point = point, .value = double(notches)});
    session.tick();
    return session.run("put member(1).scrollTop");
  };
  EXPECT_EQ(wheel({20, 20}, -3), "42");
  EXPECT_EQ(wheel({20, 20}, 1), "28");
  EXPECT_EQ(wheel({200, 200}, -1), "28");
  EXPECT_EQ(wheel({20, 20}, 10), "0");
  EXPECT_EQ(wheel({20, 20}, -1000), session.run("put 14 * (30 - 2)"));

  // Not a scroll box: the wheel leaves it alone.
  ASSERT_EQ(session.run("member(1).boxType = #fixed\nmember(1).scrollTop = 0"), "");
  EXPECT_EQ(wheel({20, 20}, -3), "0");

  // A text member's scroll box goes as far as its own scrollByLine.
  ASSERT_EQ(session.run("t = new(#text)\nt.text = member(1).text\nt.boxType = #scroll\nt.height = 40\n"
                        "sprite(2).member = t\nsprite(2).loc = point(10, 100)\nupdateStage"),
            "");
  ui_PostEvent({.type = EventType::Wheel, .point = {20, 110}, .value = -3});
  session.tick();
  const std::string wheeled = session.run("put member(2).scrollTop");
  EXPECT_NE(wheeled, "0");
  EXPECT_EQ(session.run("member(2).scrollTop = 0\nmember(2).scrollByLine(3)\nput member(2).scrollTop"), wheeled);
  ui_PostEvent({.type = EventType::Wheel, .point = {20, 110}, .value = 5});
  session.tick();
  EXPECT_EQ(session.run("put member(2).scrollTop"), "0");
}

TEST(Recording, MakesAMovieThatPlays) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", kRecording, kReporter), "");
  HeadlessPlayer player(bundle);
  player.tick(30);
  const std::string expected = "[1, 100]\n[2, 200]\n[3, 300]";
  EXPECT_EQ(player.output().substr(0, expected.size()), expected);
}

// A sprite changed by a script reads, there and then, the rectangle it will be drawn in, as its width already does,
// whether the script runs in a frame's events or outside them, as startMovie does; before, a puppet given a member and
// a place read rect(0, 0, 0, 0), and a sprite given a rectangle read its old one, until the stage was next updated.
TEST(Sprites, ASpriteChangedByAScriptReadsItsNewRectangleAtOnce) {
  TestBundle bundle;
  ASSERT_EQ(authorScriptedBitmap(bundle, {.width = 80, .height = 40}, R"(on place channel
  puppetSprite channel, TRUE
  sprite(channel).member = member(2)
  sprite(channel).loc = point(100, 60)
  put channel, sprite(channel).rect, sprite(channel).width, sprite(channel).quad[3]
end
on startMovie
  place(5)
end
on enterFrame
  place(6)
end
on exitFrame
  sprite(5).rect = rect(0, 0, 20, 10)
  put sprite(5).rect, sprite(5).width, sprite(6).rect
end)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(),
            "5 rect(60, 40, 140, 80) 80 point(140.0000, 80.0000)\n"
            "6 rect(60, 40, 140, 80) 80 point(140.0000, 80.0000)\n"
            "rect(0, 0, 20, 10) 20 rect(60, 40, 140, 80)");
}

// For the movie shown in a sprite below: `b`, a black square of 40 registered at its top left, and a movie script
// whose text is kScript.
constexpr const char* kSquareAndMovieScript = R"(b = new(#bitmap)
b.image = image(40, 40, 32)
b.image.fill(b.image.rect, rgb(0, 0, 0))
b.regPoint = point(0, 0)
s = new(#script)
s.scriptType = #movie
s.scriptText = kScript
)";

// A movie of `b`, the square above, alone in sprite 1, whose script lists the square by a handler `values`.
constexpr const char* kListedSquare = "beginRecording\nsprite(1).member = b\nupdateFrame\nendRecording";
const ScriptTexts kListingTheSquare{{"kScript", "on values\n  return [member(1)]\nend"}};

// A movie shown at half size in a sprite keeps its sprites' rectangles in its own pixels: a rect given there, odd
// places and all, reads back as given, beside its loc, and giving a sprite its own rect moves it nowhere; a field
// placed at an odd loc has its box there, a square given a quad of half pixels is bounded by that quad, and one
// turned by 30 degrees about its corner at (101, 103) by its corners (101 - 20, 103 + 34.64) and (101 + 34.64, 123),
// where scaled to the half-size grid and back they read a pixel off. The square is drawn at half its place and size.
TEST(Sprites, ASpriteOfAMovieShownAtHalfSizeReadsTheRectItWasGiven) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + R"(f = new(#field)
f.text = "field"
beginRecording
sprite(1).member = b
sprite(1).loc = point(100, 100)
sprite(2).member = b
sprite(3).member = f
sprite(4).member = b
updateFrame
endRecording)",
                          {{"kScript", R"(on enterFrame
  global n
  n = n + 1
  if n = 2 then
    sprite(1).rect = rect(5, 7, 25, 37)
    put sprite(1).rect, sprite(1).loc, sprite(1).left, sprite(1).right
    repeat with i = 1 to 3
      sprite(1).rect = sprite(1).rect
    end repeat
    put sprite(1).rect, sprite(1).loc
    sprite(2).quad = [point(205.5, 7), point(245, 7), point(245, 47.5), point(205.5, 47.5)]
    sprite(3).loc = point(301, 203)
    put sprite(2).rect, sprite(3).rect.left, sprite(3).rect.top, sprite(3).loc
    sprite(4).loc = point(101, 103)
    sprite(4).rotation = 30
    put sprite(4).rect
  end if
end)"}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).stretch = 1\nsprite(1).rect = rect(0, 0, 320, 240)"), "");
  HeadlessPlayer player(bundle);
  player.tick(6);
  EXPECT_EQ(player.output(),
            "rect(5, 7, 25, 37) point(5, 7) 5 25\n"
            "rect(5, 7, 25, 37) point(5, 7)\n"
            "rect(205, 7, 245, 48) 301 203 point(301, 203)\n"
            "rect(81, 103, 136, 158)");
  // 5 to 25 across and 7 to 37 down, halved.
  EXPECT_EQ(player.pixel(3, 5), 0x000000u);
  EXPECT_EQ(player.pixel(11, 17), 0x000000u);
  EXPECT_EQ(player.pixel(14, 20), 0xFFFFFFu);
}

// A movie that locks its updates keeps the picture it showed until it unlocks them, on the stage and in a sprite
// alike, and in a sprite that blurs it: its square, moved 20 pixels at each exitFrame from a left edge of 10, stays at
// 50, where it was drawn before the third exitFrame locked, and shows where it is once the seventh unlocks; a blurred
// sprite keeps the blurred picture, whose edge reaches a pixel or two further. Before, a movie in a sprite went on
// showing each move.
TEST(Sprites, AMovieThatLocksItsUpdatesKeepsItsPictureInASpriteToo) {
  const std::string inner =
      "on exitFrame\n  global n\n  n = n + 1\n  sprite(1).locH = sprite(1).locH + 20\n"
      "  if n = 3 then the updateLock = 1\n  if n = 7 then the updateLock = 0\n  put n\n  go the frame\nend";
  for (const char* shown : {"on the stage", "in a sprite", "in a blurred sprite"}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov",
                            "s = new(#shape)\ns.filled = TRUE\ns.pattern = 1\ns.lineSize = 0\nm = new(#script)\n"
                            "m.scriptType = #movie\nm.scriptText = kScript\nbeginRecording\nsprite(1).member = s\n"
                            "sprite(1).rect = rect(10, 10, 60, 60)\nupdateFrame\nendRecording",
                            {{"kScript", inner}}),
              "");
    const std::string_view way = shown;
    if (way == "on the stage") {
      bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
    } else {
      const std::string blur = way == "in a blurred sprite" ? "\nsprite(1).filterList.append(filter(#blurFilter))" : "";
      ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 640, 480)" + blur), "");
    }
    HeadlessPlayer player(bundle);
    std::string heard;
    // The left edge of the square once the movie has put `n`, to the 10 pixels that it moves by: the square's edges
    // lie on those.
    const auto edgeAfter = [&](int n) {
      while (!heard.ends_with(std::to_string(n)) && player.tick()) heard += player.output();
      int x = 0;
      while (x < 640 && player.pixel(x, 30) == 0xFFFFFFu) x += 10;
      return x;
    };
    EXPECT_EQ(edgeAfter(2), 50) << shown;
    const uint32_t justOutside = player.pixel(49, 30);
    EXPECT_EQ(edgeAfter(5), 50) << shown;
    EXPECT_EQ(player.pixel(49, 30), justOutside) << shown;
    EXPECT_EQ(edgeAfter(8), 170) << shown;
    EXPECT_EQ(edgeAfter(9), 190) << shown;
  }
}

// A movie playing in a sprite that sets its stage colour keeps the colour to itself: the stage around the sprite stays
// the colour of the movie that shows it, which reads it unchanged. Before, the whole stage took the colour of the
// sprite's movie, while the stage's movie went on reading white.
TEST(Sprites, AStageColourSetInAMovieInASpriteLeavesTheStageAroundIt) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", R"(m = new(#script)
m.scriptType = #movie
m.scriptText = kScript
beginRecording
updateFrame
endRecording)",
                          {{"kScript",
                            "on exitFrame\n  if the stageColor = 0 then\n    the stageColor = 35\n"
                            "    put #inner, the stageColor\n  end if\n  go the frame\nend"}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 100, 420, 340)",
                                 {{"kScript",
                                   "on enterFrame\n  global n\n  n = n + 1\n"
                                   "  if n = 4 then put #outer, the stageColor, (the stage).bgColor\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(12);
  EXPECT_EQ(player.output(), "#inner 35\n#outer 0 rgb(255, 255, 255)");
  for (const auto& [x, y] : {std::pair{5, 5}, {630, 470}, {200, 200}}) EXPECT_EQ(player.pixel(x, y), 0xFFFFFFu) << x;
}

// A movie that turns off centerStage reads it off, whether it plays on the stage or in a sprite; in a sprite the movie
// that shows it keeps its own setting, and its stage stays where it was. Before, the sprite's movie went on reading 1,
// while the movie around it read 0 and its stage moved to the corner of the screen.
TEST(Sprites, CenterStageSetInAMovieInASpriteIsThatMoviesOwn) {
  const char* inner =
      "on exitFrame\n  if the centerStage then\n    the centerStage = 0\n    put #inner, the centerStage\n"
      "  end if\n  go the frame\nend";
  const char* outer =
      "on enterFrame\n  global n\n  n = n + 1\n  if n = 1 then put #left, the stageLeft > 0\n"
      "  if n = 4 then put #outer, the centerStage, the stageLeft > 0\nend";
  for (const bool inSprite : {false, true}) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov",
                            "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript\n"
                            "beginRecording\nupdateFrame\nendRecording",
                            {{"kScript", inner}}),
              "");
    if (inSprite) {
      ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 100, 420, 340)", {{"kScript", outer}}), "");
    } else {
      bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
    }
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), inSprite ? "#left 1\n#inner 0\n#outer 1 1" : "#inner 0") << inSprite;
  }
}

// What a script of the movie around changes in a movie playing in a sprite is drawn there: the pixels of a member of
// that movie, given anew, painted in place, painted by a handler of that movie, or painted inside `tell sprite`, and
// the text of its text member or its field; and a second sprite showing the same movie, half the stage to the right,
// shows it too. Before, each change was drawn nowhere: the square stayed black while its image read red, and the words
// stayed blank; and then the second sprite went on showing them so.
TEST(Sprites, AMemberOfAMovieInASpriteChangedFromTheMovieAroundIsDrawnChanged) {
  struct Case {
    const char* change;
    const char* read;
    const char* expected;
    GfxRect where;  // on the stage: some pixel there shows the change
    uint32_t shown;
  };
  const GfxRect square{10, 10, 50, 50};
  const Case cases[] = {
      {"i = image(40, 40, 32)\ni.fill(i.rect, rgb(255, 0, 0))\nsprite(1).movie.member(1).image = i",
       "member(1).image.getPixel(5, 5)", "rgb(255, 0, 0)", square, 0xFF0000},
      {"sprite(1).movie.member(1).image.fill(rect(0, 0, 40, 40), rgb(255, 0, 0))", "member(1).image.getPixel(5, 5)",
       "rgb(255, 0, 0)", square, 0xFF0000},
      {"sprite(1).movie.paint(rgb(255, 0, 0))", "member(1).image.getPixel(5, 5)", "rgb(255, 0, 0)", square, 0xFF0000},
      {"tell sprite 1\n  member(1).image.setPixel(5, 5, rgb(255, 0, 0))\nend tell", "member(1).image.getPixel(5, 5)",
       "rgb(255, 0, 0)", square, 0xFF0000},
      {"sprite(1).movie.member(3).text = \"WWWW\"", "member(3).text", "\"WWWW\"", {0, 60, 200, 100}, 0x000000},
      {"sprite(1).movie.member(4).text = \"WWWW\"", "member(4).text", "\"WWWW\"", {0, 120, 200, 160}, 0x000000},
  };
  for (const Case& test : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + R"(t = new(#text)
t.fontSize = 24
f = new(#field)
f.fontSize = 24
beginRecording
sprite(1).member = b
sprite(1).loc = point(10, 10)
sprite(2).member = t
sprite(2).loc = point(0, 60)
sprite(3).member = f
sprite(3).loc = point(0, 120)
updateFrame
endRecording)",
                            {{"kScript", "on paint c\n  member(1).image.fill(rect(0, 0, 40, 40), c)\nend"}}),
              "");
    ASSERT_EQ(authorMovieInASprite(
                  bundle, "sprite(1).rect = rect(0, 0, 640, 480)\nsprite(2).rect = rect(320, 0, 960, 480)",
                  {{"kScript", std::string("on enterFrame\n  global n\n  n = n + 1\n  if n = 2 then\n") + test.change +
                                   "\n    put sprite(1).movie." + test.read + "\n  end if\nend"}},
                  2),
              "");
    HeadlessPlayer player(bundle);
    player.tick(12);
    EXPECT_EQ(player.output(), test.expected) << test.change;
    const Frame frame = player.engine().window().shown();
    for (const int across : {0, 320}) {
      int shown = 0;
      for (int y = test.where.top; y < test.where.bottom; ++y) {
        for (int x = test.where.left; x < test.where.right; ++x) {
          shown += (frame.at(across + x, y) & 0xFFFFFF) == test.shown;
        }
      }
      EXPECT_GT(shown, 0) << test.change << " in the sprite at " << across;
    }
  }
}

// A movie script that opens the movie `movie` in a window, kept in the global w, as the movie starts, and runs
// `statements` in its second enterFrame.
std::string inAWindowsSecondFrame(const std::string& movie, std::string_view statements) {
  return "global w, n\non startMovie\n  w = window().new(\"" + movie +
         "\")\n  w.open()\nend\non enterFrame\n  n = n + 1\n  if n <> 2 then exit" + std::string(statements) + "end";
}

// A movie playing in a sprite of a movie that plays in a sprite, or in a window, is reached from the movie around
// through that movie: `sprite(1).movie.sprite(4).movie` is the movie in sprite 4 of the movie in sprite 1, and
// `w.movie.sprite(1).movie` the one in the window's sprite 1, whose member is painted, read, copied from and listed
// there. Before, the second sprite was looked for on the stage of the movie that read it: the chain failed or painted
// the square of the movie in this stage's own sprite 1.
TEST(Sprites, AMovieInASpriteReachedThroughAnotherMovieIsThatMoviesOwn) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("c.vmov", std::string(kSquareAndMovieScript) + kListedSquare, kListingTheSquare), "");
  ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + R"(m = new(#movie)
m.fileName = kPath
m.scriptsEnabled = TRUE
beginRecording
sprite(1).member = b
sprite(1).loc = point(10, 10)
sprite(4).member = m
sprite(4).rect = rect(100, 0, 740, 480)
updateFrame
endRecording)",
                          {{"kScript", kListingTheSquare.at("kScript")}, {"kPath", bundle / "c.vmov"}}),
            "");
  ASSERT_EQ(bundle.author("w.vmov", R"(m = new(#movie)
m.fileName = kPath
m.scriptsEnabled = TRUE
s = new(#script)
s.scriptType = #movie
s.scriptText = kScript
beginRecording
sprite(1).member = m
sprite(1).rect = rect(0, 0, 640, 480)
updateFrame
endRecording)",
                          {{"kScript", "on probe\n  return sprite(1).movie.member(1).image.getPixel(5, 5)\nend"},
                           {"kPath", bundle / "b.vmov"}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(0, 0, 640, 480)",
                                 {{"kScript", inAWindowsSecondFrame("w.vmov", R"(
  m = sprite(1).movie.sprite(4).movie
  m.member(1).image.fill(rect(0, 0, 40, 40), rgb(255, 0, 0))
  i = image(40, 40, 32)
  i.copyPixels(m.member(1).image, i.rect, i.rect)
  put i.getPixel(5, 5), listP(m.values()), m.values()[1].image.getPixel(5, 5)
  w.movie.sprite(1).movie.member(1).image.fill(rect(0, 0, 40, 40), rgb(0, 0, 255))
  put w.movie.probe(), sprite(1).movie.member(1).image.getPixel(5, 5)
)")}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(12);
  EXPECT_EQ(player.output(),
            "rgb(255, 0, 0) 1 rgb(255, 0, 0)\n"
            "rgb(0, 0, 255) rgb(0, 0, 0)");
  EXPECT_EQ(player.pixel(105, 5), 0xFF0000u);
  EXPECT_EQ(player.pixel(15, 15), 0x000000u);
}

// A member read through a movie in a sprite or a window is that movie's: it compares equal with the same member read
// again, through another sprite playing that movie too, and unequal with this movie's member of the same number, or
// with the member of a second copy of that movie playing in a window. Before, members compared by their numbers alone,
// so the other movie's square was this movie's member 1, a #movie member.
TEST(Sprites, AMemberOfAMovieInASpriteComparesAsThatMoviesOwn) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + kListedSquare, kListingTheSquare), "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(2).rect = rect(320, 0, 960, 480)",
                                 {{"kScript", inAWindowsSecondFrame("b.vmov", R"(
  m = sprite(1).movie
  put m.member(1) = member(1), member(1) = m.member(1), m.member(1) <> member(1), m.member(1) = w.movie.member(1)
  put m.member(1) = m.member(1), m.member(1) = sprite(2).movie.member(1), member(1) = member(1), m.member(1) = member(2)
)")}},
                                 2),
            "");
  HeadlessPlayer player(bundle);
  player.tick(6);
  EXPECT_EQ(player.output(), "0 0 1 0\n1 1 1 0");
}

// A movie shown scaled in a sprite gives its sprites' quads in its own pixels, as its rects: at half and at one and a
// half times its size, as on a stage of its own, a square placed at point(3, 5) reads the corners of its rect, giving
// it its own quad leaves it there, and a square turned by 30 degrees about its corner at (101, 103) reads that corner
// and the others 40 away along the turned sides. Scaled onto the outer stage and back, the corners read a pixel or a
// third of one off.
TEST(Sprites, ASpriteOfAMovieShownScaledReadsTheQuadOfItsRect) {
  // The rect of the sprite that shows the movie, or none for the movie alone.
  for (const char* shownIn : {"rect(0, 0, 320, 240)", "rect(0, 0, 960, 720)", ""}) {
    SCOPED_TRACE(shownIn);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + R"(beginRecording
sprite(1).member = b
sprite(1).loc = point(3, 5)
sprite(2).member = b
updateFrame
endRecording)",
                            {{"kScript", R"(on enterFrame
  global n
  n = n + 1
  if n = 2 then
    put sprite(1).quad
    sprite(1).quad = sprite(1).quad
    put sprite(1).rect
    sprite(2).loc = point(101, 103)
    sprite(2).rotation = 30
    put sprite(2).quad
  end if
end
on exitFrame
  go the frame
end)"}}),
              "");
    if (*shownIn)
      ASSERT_EQ(authorMovieInASprite(bundle, std::string("sprite(1).stretch = 1\nsprite(1).rect = ") + shownIn), "");
    else
      bundle.write("ruvi.ini", "[Movies]\n1=b.vmov\n");
    HeadlessPlayer player(bundle);
    player.tick(6);
    EXPECT_EQ(player.output(),
              "[point(3.0000, 5.0000), point(43.0000, 5.0000), point(43.0000, 45.0000), point(3.0000, 45.0000)]\n"
              "rect(3, 5, 43, 45)\n"
              "[point(101.0000, 103.0000), point(135.6410, 123.0000), point(115.6410, 157.6410), "
              "point(81.0000, 137.6410)]");
  }
}

// A movie shown scaled unevenly in a sprite, or on a stage drawn so, stretches its turned sprites with it: a bar of 40
// by 10 turned a quarter about its corner at (101, 103) stands from (91, 103) to (101, 143) in its own pixels, so at
// half the width it is drawn 5 wide and 40 tall from x 45.5, and at half the height 10 wide and 20 tall from y 51.5.
// Turned rigidly on the outer stage it stood 10 wide and 20 tall at half the width, 5 wide and 40 tall at half the
// height.
TEST(Sprites, ATurnedSpriteOfAMovieScaledUnevenlyIsStretchedWithIt) {
  struct Case {
    const char* shownIn;  // the rect of the sprite that shows the movie, or none for the movie alone
    GfxPoint inside, outside;
  };
  for (const Case& c : {Case{"rect(0, 0, 320, 480)", {48, 140}, {42, 110}},
                        Case{"rect(0, 0, 640, 240)", {93, 69}, {99, 80}}, Case{"", {48, 140}, {42, 110}}}) {
    SCOPED_TRACE(c.shownIn);
    TestBundle bundle;
    const std::string script =
        std::string(*c.shownIn ? "" : "on startMovie\n  (the stage).drawRect = rect(0, 0, 320, 480)\nend\n") +
        "on enterFrame\n  put sprite(1).quad\n  halt\nend";
    ASSERT_EQ(bundle.author("b.vmov", std::string(kSquareAndMovieScript) + R"(b.image = b.image.crop(rect(0, 0, 40, 10))
b.regPoint = point(0, 0)
beginRecording
sprite(1).member = b
sprite(1).loc = point(101, 103)
sprite(1).rotation = 90
updateFrame
endRecording)",
                            {{"kScript", script}}),
              "");
    if (*c.shownIn) {
      ASSERT_EQ(bundle.author("a.vmov", std::string(R"(m = new(#movie)
m.fileName = kPath
m.scriptsEnabled = TRUE
f = new(#script)
f.scriptType = #score
f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
beginRecording
set the frameScript to f.number
sprite(1).member = m
sprite(1).stretch = 1
sprite(1).rect = )") + c.shownIn + R"(
updateFrame
endRecording)",
                              {{"kPath", bundle / "b.vmov"}}),
                "");
    }
    bundle.write("ruvi.ini", *c.shownIn ? "[Movies]\n1=a.vmov\n" : "[Movies]\n1=b.vmov\n");
    HeadlessPlayer player(bundle);
    player.tick(4);
    EXPECT_EQ(player.output(),
              "[point(101.0000, 103.0000), point(101.0000, 143.0000), point(91.0000, 143.0000), "
              "point(91.0000, 103.0000)]");
    EXPECT_EQ(player.pixel(c.inside.x, c.inside.y), 0x000000u);
    EXPECT_EQ(player.pixel(c.outside.x, c.outside.y), 0xFFFFFFu);
  }
}

// Whether two sprites meet is asked of where a script's changes put them, as their rect reads, before the stage has
// drawn them there: a square moved to overlap another by a pixel meets it, and one moved onto it lies within it.
TEST(Sprites, SpritesMeetWhereAScriptJustMovedThem) {
  TestBundle bundle;
  ASSERT_EQ(authorScriptedBitmap(bundle,
                                 {.width = 40,
                                  .height = 20,
                                  .recorded = "sprite(1).member = bitmap\nsprite(1).loc = point(100, 100)\n"
                                              "sprite(3).member = bitmap\nsprite(3).loc = point(180, 100)"},
                                 R"(on exitFrame
  sprite(3).loc = point(139, 100)
  put [sprite(1).intersects(sprite(3)), sprite 3 intersects sprite 1]
  sprite(3).loc = point(140, 100)
  put sprite(1).intersects(sprite(3))
  sprite(3).loc = point(100, 100)
  put [sprite(1).within(sprite(3)), sprite 3 within sprite 1]
  halt
end)"),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "[1, 1]\n0\n[1, 1]");
}

// A recording script reads back what it just set, as a played script does: the size of the member just shown, and so
// a turned sprite given a rectangle is fitted into it whole, where it was fitted from no size and spilled above and
// below.
TEST(Recording, ATurnedSpriteGivenARectangleFitsInIt) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(m = new(#bitmap)
m.image = image(70, 30, 32)
m.image.fill(m.image.rect, rgb(255, 0, 0))
beginRecording
sprite(1).member = m
put [sprite(1).width, sprite(1).height]
sprite(1).rotation = 45
sprite(1).rect = rect(100, 100, 170, 130)
put sprite(1).rect
updateFrame
endRecording)"),
            "[70, 30]\nrect(100, 100, 170, 130)");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.pixel(135, 115), 0xFF0000u);
  int spilled = 0;
  for (int x = 90; x < 180; ++x) {
    for (const int y : {90, 95, 98, 132, 135, 140}) spilled += player.pixel(x, y) != 0xFFFFFFu;
  }
  EXPECT_EQ(spilled, 0);
}

// Ending a recording on a frame whose sprite the script took off or gave other filters, without updating the frame,
// cuts the sprite's span there, and the frames after it keep the rest of the span, as the score held them.
TEST(Recording, EndingOnAFrameThatCutsASpanKeepsTheFramesAfterIt) {
  const struct {
    const char* name;
    const char* change;
    const char* played;
  } cases[] = {
      {"taken off", "s.member = member(0)", "1 [1, 1] 0\n3 [3, 4] 0\n4 [3, 4] 0"},
      {"given a filter", "s.filterList.add(filter(#BlurFilter))", "1 [1, 1] 0\n2 [2, 2] 1\n3 [3, 4] 0\n4 [3, 4] 0"},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", kSprite + R"(b = new(#script)
b.scriptType = #score
b.scriptText = kBehaviour
h = new(#script)
h.scriptType = #movie
h.scriptText = kMovie
beginRecording
repeat with i = 1 to 4
  s.member = m
  s.locH = i * 100
  s.scriptNum = b.number
  updateFrame
end repeat
endRecording
go 2
beginRecording
)" + std::string(each.change) + "\nendRecording",
                            {{"kBehaviour",
                              "on exitFrame me\nput the frame, [sprite(1).startFrame, sprite(1).endFrame], "
                              "sprite(1).filterList.count\nend"},
                             {"kMovie", "on exitFrame\nif the frame = 4 then halt\nend"}}),
              "")
        << each.name;
    HeadlessPlayer player(bundle);
    player.tick(30);
    EXPECT_EQ(player.output(), each.played) << each.name;
  }
}

TEST(Recording, InsertsAndDeletesFramesWithTheirMarkers) {
  check(kRecording + "go 2\nbeginRecording\n",
        {
            {"deleteFrame\nendRecording\nput [the lastFrame, label(\"f2\"), label(\"F3\")]\ngo 2\nput s.locH",
             "[2, 0, 2]\n300"},
            {"insertFrame\nendRecording\nput [the lastFrame, label(\"f3\")]\ngo 3\nput s.locH", "[4, 4]\n200"},
            {"endRecording\ns.name = \"hero\"\nput [s.name, sprite(\"hero\")]", "[\"hero\", sprite(1)]"},
        },
        {{"kBehaviour", "property p"}});
}

// A frame that a script records is a frame of the score even when it holds nothing, or only a label.
TEST(Recording, EmptyRecordedFramesArePlayed) {
  const struct {
    const char* name;
    const char* each;
  } cases[] = {
      {"labelled", "  the frameLabel = \"f\" & i\n  updateFrame\n"},
      {"labelled, the last left to endRecording", "  the frameLabel = \"f\" & i\n  if i < 3 then updateFrame\n"},
      {"bare", "  updateFrame\n"},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            "h = new(#script)\nh.scriptType = #movie\nh.scriptText = kMovie\n"
                            "beginRecording\nrepeat with i = 1 to 3\n" +
                                std::string(each.each) + "end repeat\nendRecording\nput the lastFrame",
                            {{"kMovie",
                              "on exitFrame\nput the frame, the lastFrame, label(\"f2\")\n"
                              "if the frame = 3 then halt\nend"}}),
              "3")
        << each.name;
    HeadlessPlayer player(bundle);
    player.tick(10);
    const std::string label = std::string(each.name) == "bare" ? "0" : "2";
    EXPECT_EQ(player.output(), "1 3 " + label + "\n2 3 " + label + "\n3 3 " + label) << each.name;
  }
}

// Recording again keeps the frames of the score that it does not reach, empty or labelled ones too, and the frames it
// replaces, less those it deletes and with those it inserts, at the end of the score too; only the empty frame that
// endRecording adds past the end of the score goes.
TEST(Recording, ALaterRecordingKeepsTheFramesThatTheScoreHad) {
  const struct {
    const char* again;
    int lastFrame;
    int labelled;
  } cases[] = {
      {"go 1\nbeginRecording\nsprite(1).locH = 50\nupdateFrame\nendRecording", 5, 4},
      {"go 2\nbeginRecording\nrepeat with i = 2 to 4\n  updateFrame\nend repeat\nendRecording", 5, 4},
      {"go 5\nbeginRecording\nrepeat with i = 5 to 6\n  updateFrame\nend repeat\nendRecording", 6, 4},
      {"go 5\nbeginRecording\ninsertFrame\nendRecording", 6, 4},
      {"go 5\nbeginRecording\ndeleteFrame\nendRecording", 4, 4},
      {"go 4\nbeginRecording\ndeleteFrame\ndeleteFrame\nendRecording", 3, 0},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(
        bundle.author("a.vmov",
                      "h = new(#script)\nh.scriptType = #movie\nh.scriptText = kMovie\nb = new(#shape)\n"
                      "beginRecording\nsprite(1).member = b\nupdateFrame\nsprite(1).member = 0\n"
                      "repeat with i = 2 to 5\n  if i = 4 then the frameLabel = \"f4\"\n  updateFrame\nend repeat\n"
                      "endRecording\n" +
                          std::string(each.again) + "\nput the lastFrame, label(\"f4\")",
                      {{"kMovie", "on exitFrame\nput the frame\nif the frame = the lastFrame then halt\nend"}}),
        std::to_string(each.lastFrame) + " " + std::to_string(each.labelled))
        << each.again;
    HeadlessPlayer player(bundle);
    player.tick(20);
    std::string played = "1";
    for (int frame = 2; frame <= each.lastFrame; ++frame) played += "\n" + std::to_string(frame);
    EXPECT_EQ(player.output(), played) << each.again;
  }
}

// After a recording that deleted or inserted frames the movie plays on from the frame after the last one recorded, as
// numbered in the new score: the sprite's place tells each frame's content (10 to 50 in frames 1 to 5 as made).
TEST(Recording, AMovieThatDeletesOrInsertsFramesPlaysOnAfterTheFramesItRecorded) {
  const struct {
    const char* recording;
    const char* played;
  } cases[] = {
      {"beginRecording\nupdateFrame", "3 5 30\n4 5 40\n5 5 50"},
      {"beginRecording\ndeleteFrame", "2 4 30\n3 4 40\n4 4 50"},
      {"beginRecording\ndeleteFrame\ndeleteFrame", "2 3 40\n3 3 50"},
      {"beginRecording\ninsertFrame", "3 6 20\n4 6 30\n5 6 40\n6 6 50"},
      {"go 3\nbeginRecording\ndeleteFrame", "4 4 50"},
  };
  for (const auto& each : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov",
                            "h = new(#script)\nh.scriptType = #movie\nh.scriptText = kMovie\nb = new(#shape)\n"
                            "beginRecording\nrepeat with i = 1 to 5\n  sprite(1).member = b\n"
                            "  sprite(1).locH = i * 10\n  updateFrame\nend repeat\nendRecording",
                            {{"kMovie", "on startMovie\n" + std::string(each.recording) +
                                            "\nendRecording\nend\n"
                                            "on exitFrame\nput the frame, the lastFrame, sprite(1).locH\n"
                                            "if the frame >= the lastFrame then halt\nend"}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(10);
    EXPECT_EQ(player.output(), each.played) << each.recording;
  }
}

// A recording that goes to each frame it makes, run twice, makes the same frames twice: the playhead that the first
// leaves just after the score is not taken for a start past the end, so the second adds no empty frame there.
TEST(Recording, ARecordingThatGoesToItsFramesCanBeRunAgain) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "h = new(#script)\nh.scriptType = #movie\nh.scriptText = kMovie\nb = new(#shape)\n"
                          "repeat with step in [10, 20]\n  beginRecording\n  repeat with i = 1 to 3\n    go i\n"
                          "    sprite(1).member = b\n    sprite(1).locH = i * step\n    updateFrame\n  end repeat\n"
                          "  endRecording\n  put the frame, the lastFrame\nend repeat",
                          {{"kMovie",
                            "on exitFrame\nput the frame, sprite(1).locH, the lastFrame\n"
                            "if the frame = the lastFrame then halt\nend"}}),
            "4 3\n4 3");
  HeadlessPlayer player(bundle);
  player.tick(10);
  EXPECT_EQ(player.output(), "1 20 3\n2 40 3\n3 60 3");
}

// Past the end of the score each new frame starts empty, and a change of member or of frame script starts a span.
TEST(Recording, FramesPastTheEndStartEmptyAndChangesStartSpans) {
  check(kSprite + R"(n = new(#bitmap)
n.image = image(20, 10, 32)
a = new(#script)
a.scriptType = #score
z = new(#script)
z.scriptType = #score
beginRecording
repeat with i = 1 to 5
  if i <= 3 then s.member = m
  else s.member = n
  s.loc = point(100, 50)
  if i <= 2 then set the frameScript to a.number
  else set the frameScript to z.number
  updateFrame
end repeat
)",
        {
            {"put s.member.number\ns.member = m\nupdateFrame\nput s.member.number\nendRecording", "0\n0"},
            {"endRecording\ngo 1\nput [s.startFrame, s.endFrame, the frameScript]\ngo 4\n"
             "put [s.startFrame, s.endFrame, the frameScript]",
             "[1, 3, 3]\n[4, 5, 4]"},
            // Channel 0 answers the span of the frame script; it has no other property, and its frames are not set.
            {"endRecording\ngo 2\nput [sprite(0).startFrame, the endFrame of sprite 0]\ngo 5\n"
             "put [sprite(0).startFrame, sprite(0).endFrame]\nput sprite(0).ink",
             "[1, 2]\n[3, 5]\nerror 55"},
            {"endRecording\ngo 2\nsprite(0).endFrame = 4", "error 57"},
            // Nor does one recorded before the frame that begins its span is.
            {"s.member = m\ns.name = \"hero\"\nput s.name\nupdateFrame\nendRecording\nput sprite(\"hero\")",
             "\"\"\nVOID"},
        });
}

// A label that no longer fits in the table is an error, not a write that goes nowhere.
TEST(Markers, ALabelBeyondAFullTableIsRefused) {
  check("x = \"\"\nrepeat with j = 1 to 25\n  put \"abcdefghij\" after x\nend repeat\nbeginRecording\n",
        {{"repeat with i = 1 to 140\n  _movie.frameLabel = i & x\n  updateFrame\nend repeat", "error 57"}});
}

TEST(Markers, AFullTableStillShrinks) {
  MovieRecord movie;
  for (int frame = 1; frame <= 200; ++frame) plr_SetFrameLabel(movie, frame, std::string(300, 'a'));
  ASSERT_EQ(movie.labels.size(), 126u);
  plr_SetFrameLabel(movie, 2, "");
  EXPECT_EQ(findMarker(movie.labels, 2), nullptr);
  EXPECT_EQ(movie.labels[0].text.size(), 255u);
  plr_SetFrameLabel(movie, 3, "Go\rcomment");
  EXPECT_EQ(plr_FrameOfLabel(movie, "go"), 3);
}

}  // namespace
}  // namespace ruvi
