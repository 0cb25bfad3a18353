// A text member shown in its 3D display mode, beside the same text drawn in 2D, as a played movie shows them; and a
// text member of a movie from a server whose media have not come.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/window/window.h"
#include "shell/engine.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"

namespace ruvi {
namespace {

// The field of view of a new world's default camera, in degrees.
constexpr float kDefaultFieldOfView = 34.516f;

struct Ink {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
};

// The box of the dark pixels of the stage's rectangle (left, top) to (right, bottom), from that rectangle's
// top-left.
std::optional<Ink> inkIn(const Frame& shown, int left, int top, int right, int bottom) {
  std::optional<Ink> ink;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const uint32_t pixel = shown.at(x, y);
      if ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF) >= 384) continue;
      if (!ink) ink = Ink{x - left, y - top, x - left + 1, y - top + 1};
      ink->left = std::min(ink->left, x - left), ink->right = std::max(ink->right, x - left + 1);
      ink->top = std::min(ink->top, y - top), ink->bottom = std::max(ink->bottom, y - top + 1);
    }
  }
  return ink;
}

struct Vector {
  double x = 0, y = 0, z = 0;
};

// Where the camera stands for a sprite of `width` by `height` that shows its text as the 2D text stands, or for an
// orthographic view `unitsAPixel` times as large as the sprite, which shows the text from the same top-left.
Vector fittedCamera(int width, int height, double unitsAPixel = 1) {
  const double halfAngle = kDefaultFieldOfView / 2 * std::numbers::pi / 180;
  return {width / 2.0 * unitsAPixel, -height / 2.0 * unitsAPixel, height / 2.0 / std::tan(halfAngle)};
}

// Member 1 in sprite 1 at (20, 20).
constexpr const char* kFirstSprite = "sprite(1).member = member(1)\nsprite(1).loc = point(20, 20)";

// What a played movie first says, within its first second; nothing when a tick fails first.
std::string firstWords(HeadlessPlayer& player) {
  std::string said;
  for (int ticks = 0; ticks < 60 && said.empty(); ++ticks) {
    if (!player.tick()) break;
    said = player.output();
  }
  return said;
}

// The movie of one frame that `members` makes and `sprites` places, with the scripts given (its frame script kFrame),
// authored and opened; `made` is what authoring said.
struct PlayedText {
  PlayedText(std::string_view members, std::string_view sprites, const ScriptTexts& scripts)
      : made(authorFrameMovie(bundle, members, sprites, scripts)), player(bundle) {}

  // What the movie first says, within its first second.
  std::string firstWords() { return ruvi::firstWords(player); }
  // The stage as shown after `ticks` more ticks.
  Frame shownAfter(int ticks) {
    EXPECT_TRUE(player.tick(ticks));
    return player.engine().window().shown();
  }

  TestBundle bundle;
  std::string made;
  HeadlessPlayer player;
};

// Member 1 in 2D in sprite 1 at (20, 20), and member 2, the same text in 3D, in sprite 2 at (20, 240). The 3D text
// stands where and as large as the 2D text, one world unit a pixel, in a sprite of any size; the camera follows a
// new size of the sprite and a world made anew, but stays where a script put it, and where it was for a sprite whose
// position is locked. Its letters are spaced as the 2D text's: kerning switched off as it plays, or in the movie as
// saved, spreads both alike (before, the 3D letters kept the kerning the text had before, which only the next 2D
// render handed the engine).
TEST(TextInThreeD, TheThreeDTextStandsWhereTheTwoDTextStands) {
  struct Case {
    const char* name;
    int fontSize, width, height;
    const char* setUp;  // for member 2, as it is made
    const char* then;   // at the third frame
    int shownWidth;     // of sprite 2 at the end
    Vector camera;
    bool fitted;
    double scale = 1;  // of the 3D text to the 2D, about their top-left
  };
  const Case cases[] = {
      {"fitted", 48, 200, 80, "", "", 200, fittedCamera(200, 80), true},
      {"another size", 30, 320, 130, "", "", 320, fittedCamera(320, 130), true},
      {"the mode switched on as it plays", 48, 200, 80, "m.displayMode = #modeNormal",
       "member(2).displayMode = #mode3D", 200, fittedCamera(200, 80), true},
      {"a wider sprite", 48, 200, 80, "", "member(2).width = 300", 300, fittedCamera(300, 80), true},
      {"a new text", 48, 200, 80, "", "member(1).text = \"Wide WW\"\nmember(2).text = \"Wide WW\"", 200,
       fittedCamera(200, 80), true},
      {"an orthographic view twice the sprite's height", 48, 200, 80, "",
       "sprite(2).camera.projection = #orthographic\nsprite(2).camera.orthoHeight = 160\n"
       "member(2).autoCameraPosition = 1",
       200, fittedCamera(200, 80, 2), true, 0.5},
      {"an orthographic view as high as the sprite", 48, 200, 80, "",
       "sprite(2).camera.projection = #orthographic\nsprite(2).camera.orthoHeight = 80\n"
       "member(2).autoCameraPosition = 1",
       200, fittedCamera(200, 80), true},
      {"kerning switched off as it plays", 48, 200, 80, "member(1).text = \"AVAVA\"\nm.text = \"AVAVA\"",
       "member(1).kerning = 0\nmember(2).kerning = 0", 200, fittedCamera(200, 80), true},
      {"kerning switched off as it is made", 48, 200, 80,
       "member(1).text = \"AVAVA\"\nm.text = \"AVAVA\"\nmember(1).kerning = 0\nm.kerning = 0", "", 200,
       fittedCamera(200, 80), true},
      {"a world made anew", 48, 200, 80, "", "member(2).resetWorld()", 200, fittedCamera(200, 80), true},
      {"a locked sprite", 48, 200, 80, "", "sprite(2).positionLock = 1\nmember(2).resetWorld()", 200, Vector{0, 0, 250},
       false},
      {"a camera a script placed", 48, 200, 80, "m.cameraPosition = vector(0, 0, 250)", "", 200, Vector{0, 0, 250},
       false},
      {"a camera placed and a new text", 48, 200, 80, "",
       "member(2).cameraPosition = vector(0, 0, 250)\nmember(2).text = \"Hello\"", 200, Vector{0, 0, 250}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string members = fmt::format(
        "repeat with i = 1 to 2\n  m = new(#text)\n  m.text = \"Hello\"\n  m.fontSize = {}\n  m.width = {}\n"
        "  m.boxType = #fixed\n  m.height = {}\nend repeat\nm.displayFace = [#front]\nm.displayMode = #mode3D\n{}\n",
        c.fontSize, c.width, c.height, c.setUp);
    const std::string frame = fmt::format(
        "on exitFrame\n  global n\n  n = n + 1\n  if n = 3 then\n{}\n  end if\n"
        "  if n = 6 then put member(2).cameraPosition, member(2).cameraRotation\n  go the frame\nend\n",
        c.then);
    PlayedText played(members,
                      std::string(kFirstSprite) + "\nsprite(2).member = member(2)\nsprite(2).loc = point(20, 240)",
                      {{"kFrame", frame}});
    ASSERT_EQ(played.made, "");
    const std::string said = played.firstWords();
    Vector position, rotation;
    ASSERT_EQ(std::sscanf(said.c_str(), "vector(%lf, %lf, %lf) vector(%lf, %lf, %lf)", &position.x, &position.y,
                          &position.z, &rotation.x, &rotation.y, &rotation.z),
              6)
        << said;
    EXPECT_NEAR(position.x, c.camera.x, 0.01);
    EXPECT_NEAR(position.y, c.camera.y, 0.01);
    EXPECT_NEAR(position.z, c.camera.z, 0.01);
    EXPECT_EQ(rotation.x + rotation.y + rotation.z, 0);
    const Frame shown = played.shownAfter(2);
    const std::optional<Ink> flat = inkIn(shown, 20, 20, 20 + c.shownWidth, 20 + c.height);
    const std::optional<Ink> deep = inkIn(shown, 20, 240, 20 + c.shownWidth, 240 + c.height);
    ASSERT_TRUE(flat && deep);
    if (!c.fitted) {
      EXPECT_LT(deep->width(), flat->width() * 3 / 4);
      continue;
    }
    EXPECT_NEAR(deep->left, flat->left * c.scale, 2);
    EXPECT_NEAR(deep->top, flat->top * c.scale, 2);
    EXPECT_NEAR(deep->bottom, flat->bottom * c.scale, 2);
    EXPECT_NEAR(deep->right, flat->right * c.scale, 2);
  }
}

// The camera is fitted as the text is extruded, so a script reads it fitted at once: as it gives the camera back to
// the member, and as it makes the world anew after placing the camera itself.
TEST(TextInThreeD, AScriptReadsTheCameraFittedAtOnce) {
  const std::string frame = exitFrameAt(3,
                                        "member(1).cameraPosition = vector(0, 0, 300)\nput member(1).cameraPosition\n"
                                        "member(1).autoCameraPosition = 1\nput member(1).cameraPosition\n"
                                        "member(1).cameraPosition = vector(0, 0, 300)\nmember(1).resetWorld()\n"
                                        "put member(1).cameraPosition");
  PlayedText played(
      "m = new(#text)\nm.text = \"Hello\"\nm.fontSize = 48\nm.width = 200\nm.boxType = #fixed\nm.height = 80\n"
      "m.displayMode = #mode3D",
      kFirstSprite, {{"kFrame", frame}});
  ASSERT_EQ(played.made, "");
  ASSERT_TRUE(played.player.tick(6));
  const Vector fitted = fittedCamera(200, 80);
  const std::string shown = fmt::format("vector({:.4f}, {:.4f}, {:.4f})", fitted.x, fitted.y, fitted.z);
  EXPECT_EQ(played.player.output(), "vector(0.0000, 0.0000, 300.0000)\n" + shown + "\n" + shown);
}

// A member saved in 3D whose text is not read yet, as it is before its first sprite shows it, answers the mode it
// will show in, and a mode a script gives it then is the one it shows in.
TEST(TextInThreeD, AMemberNotYetShownKeepsTheModeAScriptGivesIt) {
  struct Case {
    const char* name;
    const char* prepare;
    const char* said;
    bool shown3D;
  };
  const Case cases[] = {
      {"read", "", "1 1", true},
      {"set to the normal mode", "member(1).displayMode = #modeNormal", "0 0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string movie =
        fmt::format("on prepareMovie\n  {}\n  global said\n  said = member(1).displayMode = #mode3D\nend\n", c.prepare);
    const std::string frame =
        "on exitFrame\n  global n, said\n  n = n + 1\n  if n = 4 then put said, member(1).displayMode = #mode3D\n"
        "  if the frame = 2 or n < 2 then go the frame\nend\n";
    PlayedText played("m = new(#text)\nm.text = \"Hello\"\nm.displayMode = #mode3D",
                      std::string("updateFrame\nset the frameScript to frameScriptMember.number\n") + kFirstSprite,
                      {{"kFrame", frame}, {"kMovie", movie}});
    ASSERT_EQ(played.made, "");
    EXPECT_EQ(played.firstWords(), c.said);
    // The 2D text is black, darker than the lit faces of the 3D text.
    const Frame shown = played.shownAfter(2);
    ASSERT_TRUE(inkIn(shown, 20, 20, 220, 100));
    int black = 0;
    for (int y = 20; y < 100; ++y) {
      for (int x = 20; x < 220; ++x) {
        const uint32_t pixel = shown.at(x, y);
        black += (pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF) < 3 * 40;
      }
    }
    EXPECT_EQ(black == 0, c.shown3D) << black;
  }
}

// A member saved in 3D whose text is not read yet has its world's properties there at once, read or set, from
// Ormel as from JavaScript, as its methods have: before, they were missing ("Property not found") until something
// read the text, and JavaScript counted no models.
TEST(TextInThreeD, AMemberNotYetShownHasItsWorldsPropertiesAtOnce) {
  const struct {
    const char* syntax;
    const char* script;
    const char* said;
  } cases[] = {
      {"#ormel",
       "on startMovie\n  m = member(1)\n  put m.loop, m.model, m.model.count\n  m.userData = [#a: 1]\n"
       "  put m.userData, m.model[1]\nend\n",
       "1 [] 1\n[#a: 1] model(\"Text\")"},
      {"#javascript",
       "function startMovie() {\n  var m = member(1);\n  put(m.model.count, m.loop);\n  m.userData = 5;\n"
       "  put(m.userData, m.model[1]);\n}\n",
       "// 1 1 \n// 5 <model(\"Text\")> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.syntax);
    PlayedText played(std::string("m = new(#text)\nm.text = \"Hello\"\nm.displayMode = #mode3D\ns = new(#script)\n"
                                  "s.scriptType = #movie\ns.scriptSyntax = ") +
                          c.syntax + "\ns.scriptText = kStart",
                      "", {{"kStart", c.script}});
    ASSERT_EQ(played.made, "");
    EXPECT_EQ(played.firstWords(), c.said);
  }
}

// What a movie played from a server says when its movie script's startMovie runs the statement on its text member,
// made by the authoring lines: the lines it put, then its errors. The server stalls before the text's media, and cuts
// the movie off once the movie has started and asked for another file, so that the player's wait for them ends there.
// The movie then plays past its one frame and the player ends: the run's ticks only bound a run that goes wrong, since
// a headless run's ticks pass as fast as the machine turns, however long the movie takes to come.
std::pair<std::string, std::string> playedBeforeTheTextCame(const std::string& authoring,
                                                            const std::string& statement) {
  std::string movie;
  ScriptedServer server([&](const std::string& request) {
    return request.starts_with("GET /started ")
               ? ScriptedServer::Reply{.first = ScriptedServer::ok(""), .releases = true}
               : stalledBeforeTheText(movie);
  });
  TestBundle source;
  EXPECT_EQ(source.author("b.vmov", authoring + "\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kStart",
                          {{"kStart", fmt::format("on startMovie\n  put #started\n  getNetText(\"{}\")\n  {}\n"
                                                  "  put #after\nend\n",
                                                  server.url("/started"), statement)}}),
            "");
  movie = source.read("b.vmov");
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format("on startMovie\n  gotoNetMovie(\"{}\")\nend\non exitFrame\n"
                                                 "  go the frame\nend",
                                                 server.url("/b.vmov"))}}),
            "");
  EXPECT_FALSE(bundle.run(fmt::format("'{}' --headless --ticks 1000000 . >out.txt 2>errors.txt", RUVI_PROGRAM)));
  return {bundle.read("out.txt"), bundle.read("errors.txt")};
}

// A movie played from a server whose 3D text has not come when a script reads or sets a property of its world, or calls
// one of its methods, says that the member's media is not ready, as a 3D member does, where it said "Property not
// found" or "The operation failed" with a raw number.
TEST(TextInThreeD, AMemberWhoseMediaHaveNotComeSaysSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"put member(1).loop", "member(1, 1)"},
      {"member(1).loop = 0", "member(1, 1)"},
      {"member(1).resetWorld()", "#resetWorld"},
  };
  for (const auto& [statement, named] : cases) {
    SCOPED_TRACE(statement);
    const auto [out, errors] =
        playedBeforeTheTextCame("m = new(#text)\nm.text = \"Hello\"\nm.displayMode = #mode3D", statement);
    EXPECT_EQ(out, " -- #started\n");
    EXPECT_NE(errors.find(fmt::format("Script error 123: The member's media is not ready: {}\n", named)), errors.npos)
        << errors;
  }
}

// A chunk of a text whose media have not come is not read, counted or edited as though the text were empty: the
// statement fails where it stands. Before, a character read as "", the text counted one line, and an edit went into
// the empty text in place of the member's, all as if they had succeeded.
TEST(TextFromAServer, AChunkOfATextNotYetComeIsAnError) {
  for (const char* statement : {"put member(1).char[1]", "put member(1).line.count",
                                "put \"x\" into char 1 of member(1)", "member(1).line[2] = \"b\""}) {
    SCOPED_TRACE(statement);
    const auto [out, errors] = playedBeforeTheTextCame("m = new(#text)\nm.text = \"Hello\"", statement);
    EXPECT_EQ(out, " -- #started\n");
    EXPECT_NE(errors.find("Script error "), errors.npos) << errors;
    EXPECT_NE(errors.find(fmt::format("    {}\n", statement)), errors.npos) << errors;
  }
}

// A member is saved with the settings its 3D world holds as it is saved, so that the movie plays it as it showed:
// a world made anew drops the light and the reflectivity given to the member before.
TEST(TextInThreeD, AMemberIsSavedWithTheSettingsItsWorldHolds) {
  const std::string said = "put m.reflectivity, m.directionalPreset, m.ambientColor, m.textureType";
  const std::string frame = exitFrameAt(2, "m = member(1)\n" + said);
  PlayedText played(
      "m = new(#text)\nm.text = \"Hello\"\nm.displayMode = #mode3D\nm.reflectivity = 55\n"
      "m.directionalPreset = #bottomRight\nm.ambientColor = rgb(10, 20, 30)\nm.resetWorld()\n" +
          said,
      kFirstSprite, {{"kFrame", frame}});
  ASSERT_NE(played.made.find("#none"), std::string::npos) << played.made;
  EXPECT_EQ(played.firstWords(), played.made);
}

// A colour a script gives the text while it shows in 3D is the colour of its 3D model too, for the whole text and for
// a chunk of it: the extruded letters, red as the member was made, turn blue, and the 3D member's diffuse colour reads
// blue. Before, the model kept the colour the text had when the mode was switched on.
TEST(TextInThreeD, TheThreeDTextTakesAColourGivenToItsText) {
  const struct {
    const char* name;
    const char* given;
  } cases[] = {
      {"the whole text", "member(1).color = rgb(0, 0, 255)"},
      {"a chunk", "member(1).char[1..5].color = rgb(0, 0, 255)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string frame = exitFrameAt(3, std::string(c.given) + "\nput member(1).diffuseColor");
    PlayedText played(
        "m = new(#text)\nm.text = \"Hello\"\nm.fontSize = 48\nm.width = 200\nm.boxType = #fixed\nm.height = 80\n"
        "m.color = rgb(255, 0, 0)\nm.displayMode = #mode3D",
        kFirstSprite, {{"kFrame", frame}});
    ASSERT_EQ(played.made, "");
    const Frame shown = played.shownAfter(6);
    EXPECT_EQ(played.player.output(), "rgb(0, 0, 255)");
    // The lit letters: pixels far from the white background, each mostly blue or mostly red.
    int blue = 0, red = 0;
    for (int y = 20; y < 100; ++y) {
      for (int x = 20; x < 220; ++x) {
        const uint32_t pixel = shown.at(x, y);
        const int r = static_cast<int>(pixel >> 16 & 0xFF), b = static_cast<int>(pixel & 0xFF);
        blue += b > r + 64;
        red += r > b + 64;
      }
    }
    EXPECT_GT(blue, 200);
    EXPECT_EQ(red, 0);
  }
}

// A letter extruded from a text stands as a solid: tilted back in an orthographic view, the wall along its top edge
// faces the viewer and rises from the top of its face, and the wall along its bottom edge, which faces away, is not
// drawn. Before, a text's outlines ran the way that raises each wall on the inner side of its edge, so a tilted letter
// lost its top wall and showed the inside of its bottom wall across its face.
TEST(TextInThreeD, AnExtrudedLetterShowsTheWallsThatFaceTheViewer) {
  TestBundle bundle;
  // Model 1 shows the letter's face alone, model 2 its walls alone, side by side, both turned back by 70 degrees.
  const std::string behaviour = R"(on beginSprite me
  w = sprite(me.spriteNum).member
  w.camera(1).projection = #orthographic
  w.camera(1).transform.position = vector(0, 0, 400)
  s = w.newShader("white", #standard)
  s.texture = VOID
  s.emissive = rgb(255, 255, 255)
  repeat with n = 1 to 2
    r = member("letter").extrude3D(w)
    r.tunnelDepth = 40
    if n = 1 then r.displayFace = [#front]
    else r.displayFace = [#tunnel]
    letter = w.newModel("I" & n, r)
    letter.shaderList = s
    letter.translate(n * 80 - 138, 67, 0)
    letter.rotate(70, 0, 0, #world)
  end repeat
  put "extruded"
end
on exitFrame me
  go the frame
end
)";
  authorWorldBehaviour(bundle, behaviour,
                       {.setUp = "t = new(#text)\nt.name = \"letter\"\nt.text = \"I\"\nt.fontSize = 120\n",
                        .rect = "rect(0, 0, 320, 240)"});
  HeadlessPlayer player(bundle);
  ASSERT_EQ(firstWords(player), "\"extruded\"");
  ASSERT_TRUE(player.tick(2));
  // The first and last rows that the world's black shows something in, left of the middle and right of it.
  struct Rows {
    int top = 240, bottom = -1;
  };
  Rows face, walls;
  const Frame shown = player.engine().window().shown();
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if ((shown.at(x, y) & 0xFFFFFF) == 0) continue;
      Rows& rows = x < 160 ? face : walls;
      rows.top = std::min(rows.top, y), rows.bottom = std::max(rows.bottom, y);
    }
  }
  // The walls are 40 units deep, sin 70 of it seen, at 1.2 pixels a unit.
  ASSERT_GT(face.bottom - face.top, 20);
  EXPECT_NEAR(walls.bottom - walls.top + 1, 45, 3);
  EXPECT_NEAR(walls.bottom, face.top - 1, 1) << face.top << " " << face.bottom << " " << walls.top;
}

// A long text extruded shows every line of its letters: 240 letters, each O with its hole, drawn as several letters
// of the extruder's. Before, the whole text went to the extruder as one letter, whose mesh from some two hundred
// letters on passed what a mesh can hold: nothing showed, and every frame tried the extrusion again.
TEST(TextInThreeD, ALongTextExtrudedShowsAllItsLines) {
  TestBundle bundle;
  const std::string behaviour = R"(on beginSprite me
  w = sprite(me.spriteNum).member
  w.camera(1).projection = #orthographic
  w.camera(1).transform.position = vector(95, -85, 400)
  s = w.newShader("white", #standard)
  s.texture = VOID
  s.emissive = rgb(255, 255, 255)
  page = w.newModel("page", member("page").extrude3D(w))
  page.shaderList = s
  put "extruded"
end
on exitFrame me
  go the frame
end
)";
  authorWorldBehaviour(bundle, behaviour,
                       {.setUp = "t = new(#text)\nt.name = \"page\"\nt.fontSize = 12\nt.width = 200\n"
                                 "repeat with i = 1 to 12\n  put \"OOOOOOOOOOOOOOOOOOOO\" & RETURN after t\n"
                                 "end repeat\n",
                        .rect = "rect(0, 0, 320, 240)"});
  HeadlessPlayer player(bundle);
  ASSERT_EQ(firstWords(player), "\"extruded\"");
  ASSERT_TRUE(player.tick(2));
  // The letters' pixels in the first and the last lines, and the holes of the first line's letters.
  const Frame shown = player.engine().window().shown();
  const auto lit = [&](int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < 320; ++x) count += (shown.at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
    return count;
  };
  EXPECT_GT(lit(0, 40), 400);
  EXPECT_GT(lit(200, 240), 400);
}

// A long text extruded in several letters keeps every letter's holes: a B gives both its holes before its outline,
// and a hole cut off from its outline by the letters' division is filled, with the outline filled whole. The front
// faces of twelve lines of "OBOB..." cover 120 times what those of one "OB" cover.
TEST(TextInThreeD, ALongTextExtrudedKeepsTheHolesOfItsLetters) {
  TestBundle bundle;
  const std::string behaviour = R"(on beginSprite me
  w = sprite(me.spriteNum).member
  put frontArea(w, "pair") * 120
  put frontArea(w, "page")
end
on frontArea w, name
  r = member(name).extrude3D(w)
  r.displayFace = [#front]
  md = w.newModel(name, r)
  md.addModifier(#meshDeform)
  area = 0.0
  repeat with k = 1 to md.meshDeform.mesh.count
    vl = md.meshDeform.mesh[k].vertexList
    repeat with j = 1 to md.meshDeform.mesh[k].face.count
      f = md.meshDeform.mesh[k].face[j]
      z = (vl[f[2]] - vl[f[1]]).cross(vl[f[3]] - vl[f[1]]).z
      if z > 0 then area = area + z / 2
    end repeat
  end repeat
  return area
end
)";
  authorWorldBehaviour(bundle, behaviour,
                       {.setUp = "t = new(#text)\nt.name = \"page\"\nt.fontSize = 12\nt.width = 200\n"
                                 "repeat with i = 1 to 12\n  put \"OBOBOBOBOBOBOBOBOBOB\" & RETURN after t\n"
                                 "end repeat\np = new(#text)\np.name = \"pair\"\np.fontSize = 12\np.text = \"OB\"\n"});
  HeadlessPlayer player(bundle);
  std::vector<double> areas;
  for (int ticks = 0; ticks < 600 && areas.size() < 2; ++ticks) {
    ASSERT_TRUE(player.tick());
    areas.clear();
    std::istringstream lines(player.output());
    for (double area = 0; lines >> area;) areas.push_back(area);
  }
  ASSERT_EQ(areas.size(), 2u) << player.output();
  ASSERT_GT(areas[0], 1000);
  EXPECT_NEAR(areas[1], areas[0], areas[0] * 0.002);
}

}  // namespace
}  // namespace ruvi
