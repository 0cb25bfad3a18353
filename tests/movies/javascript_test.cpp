#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "3d/support/skinned_world.h"
#include "platform/services/services.h"
#include "support/headless_player.h"
#include "support/movie_in_sprite.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

// The backdrop of a new 3D world, where no model shows.
constexpr uint32_t kBackdrop = 0x000000;

// A new 3D world's sprite, whose JavaScript behaviour is given, in play for `ticks` ticks. The sprite's centre is
// (200, 175).
struct JavaScriptWorld {
  JavaScriptWorld(const std::string& behaviour, int ticks) : player(authored(bundle, behaviour)) {
    EXPECT_TRUE(player.tick(ticks));
  }

  static const TestBundle& authored(TestBundle& bundle, const std::string& behaviour) {
    BehaviourSprite sprite;
    sprite.syntax = "#javascript";
    EXPECT_EQ(authorWorldBehaviour(bundle, behaviour, sprite), "");
    return bundle;
  }

  TestBundle bundle;
  HeadlessPlayer player;
};

// Plays a new 3D world's sprite whose behaviour, in the syntax given, runs after the set-up given, for two ticks, and
// answers what the movie put.
std::string playedWorldBehaviour(const char* behaviour, const char* syntax, const char* setUp = "") {
  TestBundle bundle;
  BehaviourSprite sprite;
  sprite.syntax = syntax;
  sprite.setUp = setUp;
  EXPECT_EQ(authorWorldBehaviour(bundle, behaviour, sprite), "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  return player.output();
}

// Makes a movie whose movie script is the JavaScript given, and answers the bytes of the saved movie.
std::string savedJavaScriptMovie(TestBundle& bundle, const std::string& movieScript) {
  EXPECT_EQ(bundle.author("a.vmov",
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\nm.scriptText = kText",
                          {{"kText", movieScript}}),
            "");
  return bundle.read("a.vmov");
}

}  // namespace

// The same behaviour in both syntaxes, with a movie script that prints what it is shown. The JavaScript one collects
// garbage between the crossings, and keeps Ormel values in an object of its own meanwhile.
TEST(JavaScriptMovies, ABehaviourPrintsAndDrawsAlikeInBothSyntaxes) {
  const char* ormel = R"(property kept
global gClicks
on beginSprite me
  kept = [#items: [1, "été"], #at: point(3, 4)]
  gClicks = 0
end
on mouseUp me
  gClicks = gClicks + 1
  s = sprite(me.spriteNum)
  s.locH = s.locH + 20
  s.blend = 50
  kept.items.add(gClicks)
  show(gClicks, s.loc, kept.items, kept.at, 7 / 2.0, #done)
end)";
  const char* javaScript = R"(// with its objects kept across collections
var kept;
function beginSprite(me) {
  kept = {items: list(1, "été"), at: point(3, 4)};
  gClicks = 0;
  _system.gc();
}
function mouseUp(me) {
  _system.gc();
  gClicks++;
  var s = sprite(me.spriteNum);
  s.locH = s.locH + 20;
  s.blend = 50;
  kept.items.add(gClicks);
  show(gClicks, s.loc, kept.items, kept.at, 7 / 2, symbol("done"));
})";
  struct Run {
    std::string output;
    std::vector<uint32_t> pixels;
  };
  const auto play = [](const char* behaviour) {
    TestBundle bundle;
    EXPECT_EQ(
        authorSpriteMovie(bundle, "a.vmov",
                          {{"kMovie", "on show a, b, c, d, e, f\nglobal gClicks\nput a, b, c, d, e, f, gClicks\nend"},
                           {"kFrame", "on exitFrame\ngo the frame\nend"},
                           {"kSprite", behaviour}}),
        "");
    HeadlessPlayer player(bundle);
    player.click({30, 30});
    player.click({50, 30});
    player.tick();
    Run run{player.output()};
    for (const int y : {12, 30}) {
      for (int x = 0; x < 120; x += 3) run.pixels.push_back(player.pixel(x, y));
    }
    return run;
  };
  const Run expected = play(ormel);
  EXPECT_EQ(expected.output,
            "1 point(50, 30) [1, \"été\", 1] point(3, 4) 3.5000 #done 1\n"
            "2 point(70, 30) [1, \"été\", 1, 2] point(3, 4) 3.5000 #done 2");
  EXPECT_NEAR(expected.pixels[70 / 3 + 40] & 0xFF, 0x80, 1);  // the square half over white
  const Run actual = play(javaScript);
  EXPECT_EQ(actual.output, expected.output);
  EXPECT_EQ(actual.pixels, expected.pixels);
}

// JavaScript reads a name at a time, so a chain of names reaches a 3D object's vectors and transforms, and a 3D
// member's camera vectors, one step after another: a component set through the chain sets the property whole again,
// as in Ormel, and moves what it places; a vector kept in a variable stands for the property, as JavaScript's own
// objects do. The box is moved right and the camera turned half round, so that the box shows left of the centre.
TEST(JavaScriptMovies, AChainOfNamesSetsTheComponentsOfA3DObjectsVectors) {
  JavaScriptWorld world(R"(function beginSprite(me) {
  var w = sprite(1).member;
  w.newLight("sun", symbol("ambient")).color = color(255, 255, 255);
  var b = w.newModel("b", w.newModelResource("r", symbol("box")));
  var l = w.newLight("l", symbol("directional"));
  var s = w.newShader("s", symbol("standard"));
  var c = w.camera[1];
  var t = transform();
  b.transform.position.x = 30;
  var p = b.transform.position;
  p.x = p.x * 2;
  b.translate(0, 4, 0);
  b.transform.rotation.y = 20;
  b.transform.scale.z = 2;
  put(p.y, b.transform.position, b.transform.rotation, b.transform.scale);
  t.position.y = 5;
  t.rotation.x = 90;
  put(t.position, t.rotation);
  w.cameraPosition.x = 7;
  w.cameraPosition[1] = 0;
  w.cameraPosition.z = 300;
  put(w.cameraPosition, c.transform.position);
  c.transform.rotation.z = 180;
  l.transform.rotation.x = -30;
  s.textureTransform.position.x = 0.5;
  s.textureTransform.scale.y = 2;
  put(c.transform.rotation.z, l.transform.rotation, s.textureTransform.position, s.textureTransform.scale);
  var sets = [
    function(v) { b.transform.position.x = v; }, function(v) { b.transform.rotation.y = v; },
    function(v) { b.transform.scale.z = v; }, function(v) { t.position.z = v; },
    function(v) { c.transform.position.y = v; }, function(v) { l.transform.rotation.z = v; },
    function(v) { s.textureTransform.position.x = v; }, function(v) { w.cameraPosition.x = v; },
    function(v) { w.cameraRotation[2] = v; }, function(v) { p.y = v; }];
  [NaN, Infinity, 1e39].forEach(function(v) {
    var words = [];
    sets.forEach(function(set) { try { set(v); words.push("taken"); } catch (e) { words.push(e.message); } });
    put(words.join(", "));
  });
  put(b.transform.position, t.position, c.transform.position, l.transform.rotation, s.textureTransform.position,
      w.cameraPosition, w.cameraRotation);
})",
                        3);
  HeadlessPlayer& player = world.player;
  const std::string refused =
      "This value is not allowed here: #x, This value is not allowed here: #y, This value is not allowed here: #z, "
      "This value is not allowed here: #z, This value is not allowed here: #y, This value is not allowed here: #z, "
      "This value is not allowed here: #x, This value is not allowed here: #x, "
      "This value is not allowed here: #cameraRotation, This value is not allowed here: #y";
  EXPECT_EQ(
      player.output(),
      "// 4 <vector(60.0000, 4.0000, 0.0000)> <vector(0.0000, 20.0000, 0.0000)> <vector(1.0000, 1.0000, 2.0000)> \n"
      "// <vector(0.0000, 5.0000, 0.0000)> <vector(90.0000, -0.0000, 0.0000)> \n"
      "// <vector(0.0000, 0.0000, 300.0000)> <vector(0.0000, 0.0000, 300.0000)> \n"
      "// -180 <vector(-30.0000, -0.0000, 0.0000)> <vector(0.5000, 0.0000, 0.0000)> <vector(1.0000, 2.0000, 1.0000)> \n"
      "// " +
          refused + " \n// " + refused + " \n// " + refused +
          " \n"
          "// <vector(60.0000, 4.0000, 0.0000)> <vector(0.0000, 5.0000, 0.0000)> <vector(0.0000, 0.0000, 300.0000)> "
          "<vector(-30.0000, -0.0000, 0.0000)> <vector(0.5000, 0.0000, 0.0000)> <vector(0.0000, 0.0000, 300.0000)> "
          "<vector(0.0000, 0.0000, 0.0000)> ");
  // Nothing refused reaches the world. The sprite's centre is (200, 175); the box, 60 to the right of the camera's
  // axis, shows at the left.
  EXPECT_EQ(player.pixel(200, 175), kBackdrop);
  EXPECT_EQ(player.pixel(260, 175), kBackdrop);
  EXPECT_NE(player.pixel(145, 175), kBackdrop);
}

// A component of a camera's fog colour or clear colour, or of a light's colour, set through a chain of names sets that
// colour, as in Ormel: the frame is cleared to (10, 200, 30), and a white face 250 from the eye shows halfway into the
// fog's blue, linear from 100 to 400. Before, JavaScript set the component of a copy, and the clear stayed green 20,
// the fog black and the light black.
TEST(JavaScriptMovies, AChainOfNamesSetsTheComponentsOfACamerasColours) {
  JavaScriptWorld world(R"(function beginSprite(me) {
  var w = sprite(1).member;
  var c = sprite(1).camera;
  w.light("UIAmbient").color = color(0, 0, 0);
  w.light("UIDirectional").color = color(0, 0, 0);
  var s = w.newShader("s", symbol("standard"));
  s.texture = undefined;
  s.emissive = color(255, 255, 255);
  var b = w.newModel("b", w.newModelResource("r", symbol("box")));
  b.shaderList = s;
  b.transform.position = vector(0, 0, -25);
  c.colorBuffer.clearValue = color(10, 20, 30);
  c.colorBuffer.clearValue.green = 200;
  c.fog.color = color(0, 0, 0);
  c.fog.color.blue = 255;
  c.fog.enabled = 1;
  c.fog.decayMode = symbol("linear");
  c.fog.near = 100;
  c.fog.far = 400;
  var kept = c.fog.color;
  var l = w.newLight("l", symbol("point"));
  l.color = color(0, 0, 0);
  l.color.blue = 3;
  put(c.colorBuffer.clearValue, kept, kept.blue, l.color);
})",
                        4);
  HeadlessPlayer& player = world.player;
  EXPECT_EQ(player.output(), "// <rgb(10, 200, 30)> <rgb(0, 0, 255)> 255 <rgb(0, 0, 3)> ");
  EXPECT_EQ(player.pixel(101, 101), 0x0AC81Eu);
  const uint32_t fogged = player.pixel(200, 175);
  EXPECT_NEAR(int(fogged >> 16), 128, 2);
  EXPECT_NEAR(int((fogged >> 8) & 0xFF), 128, 2);
  EXPECT_EQ(fogged & 0xFF, 0xFFu);
}

// A side of a camera's rect set through a chain of names sets the camera's rect, as in Ormel: the camera draws the
// left half of the sprite, and the stage shows in the right half. A rect kept in a variable stands for the camera's,
// as a kept vector does: a side set through it sets the camera's, and it then reads as the camera's rect, even one
// set whole after it was kept. A sprite's rect, which a chain does not reach in Ormel either, stays as it was.
TEST(JavaScriptMovies, AChainOfNamesSetsASideOfACamerasRect) {
  JavaScriptWorld world(R"(function beginSprite(me) {
  var c = sprite(1).camera;
  c.rect = rect(0, 0, 200, 150);
  c.rect.right = 150;
  var r = c.rect;
  r.right = 100;
  put(c.rect, r.right);
  try { c.rect.left = 400; } catch (e) { put(e.message); }
  sprite(1).rect.right = 250;
  put(c.rect, sprite(1).rect);
  var kept = c.rect;
  c.rect = rect(0, 0, 120, 160);
  kept.right = 100;
  put(kept, c.rect);
})",
                        4);
  HeadlessPlayer& player = world.player;
  EXPECT_EQ(player.output(),
            "// <rect(0, 0, 100, 150)> 100 \n// This value is not allowed here: #left \n"
            "// <rect(0, 0, 100, 150)> <rect(100, 100, 300, 250)> \n"
            "// <rect(0, 0, 100, 160)> <rect(0, 0, 100, 160)> ");
  EXPECT_EQ(player.pixel(150, 120), kBackdrop);
  EXPECT_EQ(player.pixel(250, 120), 0xFFFFFFu);
}

TEST(JavaScriptMovies, StoredCodeOfAnotherPlayerIsCompiledAgainFromTheText) {
  TestBundle bundle;
  std::string movie = savedJavaScriptMovie(bundle, "function startMovie() { put('from the text'); }");
  // The stored code becomes engine code of some other form.
  const size_t mark = movie.find("JSrc");
  ASSERT_NE(mark, std::string::npos);
  bundle.write("a.vmov", movie.replace(mark, 4, std::string("\xCA\xFE\x00\x07", 4)));
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "// from the text ");
}

// It declares no properties, and takes those that the score gives it.
TEST(JavaScriptMovies, ABehaviourTakesItsParametersFromTheScore) {
  TestBundle bundle;
  ASSERT_EQ(authorScriptedBitmap(bundle,
                                 {.type = "#score",
                                  .syntax = "#javascript",
                                  .recorded = "sprite(1).member = bitmap",
                                  .after = "go 1\nupdateStage\nsprite(1).setScriptList([[script, \"[#pSpeed: 5]\"]])"},
                                 "function beginSprite(me) { put(me.pSpeed + 1); }"),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "// 6 ");
}

// A property that holds VOID, as the score gave it or as the behaviour set it, is still the behaviour's own: both
// languages read it as nothing, where it read as a function in JavaScript and was not found in Ormel.
TEST(JavaScriptMovies, ABehavioursPropertyThatHoldsNothingReadsAsNothingInBothLanguages) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(script = new(#script)
script.scriptType = #score
script.scriptSyntax = #javascript
script.scriptText = kScript
movie = new(#script)
movie.scriptType = #movie
movie.scriptText = kMovie
bitmap = new(#bitmap)
bitmap.image = image(8, 8, 32)
beginRecording
sprite(1).member = bitmap
updateFrame
endRecording
go 1
updateStage
sprite(1).setScriptList([[script, "[#pNone: VOID, #pSet: 1]"]]))",
                          {{"kScript", R"(var read = false;
function exitFrame(me) {
  if (read) return;
  read = true;
  put(typeof me.pNone, me.pSet);
  me.pSet = undefined;
  put(typeof me.pSet, me.pNone === me.pSet);
  readInOrmel(me);
})"},
                           {"kMovie", "on readInOrmel b\nput b.pNone, b.pSet, sprite(1).pNone\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "// undefined 1 \n// undefined true \nVOID VOID VOID");
}

// An older player's movie keeps its texts in the character set of the machine that made it.
TEST(JavaScriptMovies, AnOldMovieCompilesItsJavaScriptAgainFromTextInItsCharacterSet) {
  TestBundle bundle;
  std::string movie = savedJavaScriptMovie(bundle, "function startMovie() { put('caf\xC3\xA9!'); }");
  const auto replaceAll = [&](std::string_view from, std::string_view to, size_t first = 0, size_t last = -1) {
    for (size_t at = movie.find(from, first); at < last && at != std::string::npos; at = movie.find(from, at + 1))
      movie.replace(at, from.size(), to);
  };
  replaceAll("JSrc", std::string("\xCA\xFE\x00\x07", 4));
  // A blank after the older form of the letter keeps every chunk its length.
  replaceAll("\xC3\xA9", "\x8E ");
  // The settings chunk: its length, then the file's version; the authoring version follows within it.
  const size_t settings = movie.find(std::string("\x00\x64\x07\x9F", 4));
  ASSERT_NE(settings, std::string::npos);
  replaceAll("\x07\x9F", "\x07\x6C", settings, settings + 100);
  bundle.write("a.vmov", movie);
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "// caf\xC3\xA9 ! ");
}

// A whole number that JavaScript computes reaches an Ormel handler as an integer, but a negative zero as the float
// that it is.
TEST(JavaScriptMovies, NumbersReachOrmelAsTheyAre) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.5 * 2", "3 #integer"}, {"0", "0 #integer"}, {"-0", "-0.0000 #float"}, {"Math.round(-0.4)", "-0.0000 #float"},
      {"0.25", "0.2500 #float"},
  };
  for (const auto& [expression, shown] : cases) {
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", R"(repeat with row in [[kShow, #ormel], [kShows, #javascript]]
  m = new(#script)
  m.scriptType = #movie
  m.scriptSyntax = row[2]
  m.scriptText = row[1]
end repeat)",
                            {{"kShow", "on show x\nput x, ilk(x)\nend"},
                             {"kShows", fmt::format("function startMovie() {{ show({}); }}", expression)}}),
              "");
    HeadlessPlayer player(bundle);
    EXPECT_EQ(player.output(), shown) << expression;
  }
}

// JavaScript reads player.bone before the [2] after it, as two steps, where Ormel takes player.bone[2] as one: a
// bone of a world file's skeleton half a second into a motion that lifts it a unit in a second is read, and set,
// by index either way. Before, player.bone read as undefined.
TEST(JavaScriptMovies, ABonesPlayersBonesAreReachedByIndexAStepAtATime) {
  using namespace skinned_world;
  TestBundle bundle;
  const ScriptTexts texts = {
      {"kFile", bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {"Bip R Thigh", 0, 2}}, {0, 1, 1}))},
      {"kLift", bundle.write("lift.w3d", liftMotion("Bip R Thigh", 1))},
      {"kJs", R"(function probe(m) {
  var k = m.newModel("k", m.modelResource("tri"));
  k.addModifier(symbol("bonesPlayer"));
  var player = k.bonesPlayer;
  player.play("lift", 1);
  player.currentTime = 500;
  k.update();
  var bones = player.bone;
  trace(player.bone[2].transform.position, bones[2].worldTransform.position);
  var t = bones[2].transform;
  t.position = vector(0, 0.25, 0);
  player.pause();
  player.bone[2].transform = t;
  trace(player.bone[2].transform.position);
})"}};
  EXPECT_EQ(authored("s = new(#script)\ns.scriptType = #movie\ns.scriptSyntax = #javaScript\ns.scriptText = kJs\n"
                     "m = new(#quellarin3d)\nm.loadFile(kFile)\nm.loadFile(kLift, FALSE)\nprobe(m)",
                     texts),
            "// <vector(0.0000, 0.5000, 0.0000)> <vector(1.0000, 0.5000, 0.0000)> \n"
            "// <vector(0.0000, 0.2500, 0.0000)> ");
}

// JavaScript reads mesh.face before the [1] after it, as two steps, where Ormel takes mesh.face[1] as one.
TEST(JavaScriptMovies, AMeshsFacesAndLayersAreReachedByIndexAStepAtATime) {
  JavaScriptWorld world(R"(function beginSprite(me) {
  var w = sprite(1).member;
  w.newLight("sun", symbol("ambient")).color = color(255, 255, 255);
  var r = w.newMesh("quad", 2, 4, 0, 0, 2);
  r.vertexList = list(vector(-20, -20, 0), vector(20, -20, 0), vector(20, 20, 0), vector(-20, 20, 0));
  r.textureLayer[1].textureCoordinateList = list(list(0, 0), list(1, 1));
  r.face[1].vertices = list(1, 2, 3);
  var faces = r.face;
  faces[2].vertices = list(1, 3, 4);
  r.face[2].textureLayer[1].textureCoordinates = list(2, 2, 1);
  r.face[1].shader = w.shader[1];
  put(r.face.count, r.textureLayer.count, r.face[1].vertices, faces[2].vertices,
      r.face[2].textureLayer[1].textureCoordinates, r.textureLayer[1].textureCoordinateList, r.face[1].shader);
  r.build();
  w.newModel("m", r);
})",
                        2);
  HeadlessPlayer& player = world.player;
  EXPECT_EQ(player.output(),
            "// 2 1 <[1, 2, 3]> <[1, 3, 4]> <[2, 2, 1]> <[[0.0000, 0.0000], [1.0000, 1.0000]]> "
            "<shader(\"DefaultShader\")> ");
  // The sprite's centre is (200, 175), and the quad about it some 22 pixels each way: a point below its diagonal
  // is the first face's, one above it the second's, and each shows only if its corners were set.
  EXPECT_NE(player.pixel(211, 181), kBackdrop);
  EXPECT_NE(player.pixel(189, 169), kBackdrop);
  EXPECT_EQ(player.pixel(240, 175), kBackdrop);
}

// A movie script's startMovie in the syntax given, beside an Ormel movie handler show that puts what it is given.
std::string shownAtStart(const std::string& startMovie, const char* syntax) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov",
                          fmt::format(R"(repeat with row in [[kShow, #ormel], [kStart, {}]]
  m = new(#script)
  m.scriptType = #movie
  m.scriptSyntax = row[2]
  m.scriptText = row[1]
end repeat)",
                                      syntax),
                          {{"kShow", "on show a, b, c, d, e, f\nput a, b, c, d, e, f\nend"}, {"kStart", startMovie}}),
            "");
  HeadlessPlayer player(bundle);
  return player.output();
}

// Lists and property lists made, changed and read in JavaScript are those that Ormel makes: a symbol given as an index
// is the symbol, a symbol is equal to itself alone, and ilk(x) is Ormel's.
TEST(JavaScriptMovies, ListsAreChangedAndReadAsInOrmel) {
  const std::string ormel = R"(on startMovie
  l = [3, 1, 2]
  l.sort()
  l.addAt(1, 0)
  p = [#a: 1, "b": 2]
  p[#d] = 4
  p.setaProp(#a, 10)
  show(l, l.getPos(3), p, p[#a], p["b"], p.getPropAt(3))
  show(ilk(p), ilk(l), ilk(l, #list), ilk(p, #list), ilk(#a), ilk(2.5))
  show(p.getPropAt(3) = #d, #d = #a, [#a, #d].getPos(p.getPropAt(3)))
end)";
  const std::string javaScript = R"(function startMovie() {
  var l = list(3, 1, 2);
  l.sort();
  l.addAt(1, 0);
  var p = propList(symbol("a"), 1, "b", 2);
  p[symbol("d")] = 4;
  p.setaProp(symbol("a"), 10);
  show(l, l.getPos(3), p, p[symbol("a")], p["b"], p.getPropAt(3));
  show(ilk(p), ilk(l), ilk(l, symbol("list")), ilk(p, symbol("list")), ilk(symbol("a")), ilk(2.5));
  show(p.getPropAt(3) == symbol("d"), symbol("d") === symbol("a"), list(symbol("a"), symbol("d")).getPos(p.getPropAt(3)));
})";
  const std::string shown = shownAtStart(ormel, "#ormel");
  EXPECT_EQ(
      shown,
      "[0, 1, 2, 3] 4 [#a: 10, \"b\": 2, #d: 4] 10 2 #d\n#propList #list 1 1 #symbol #float\n1 0 2 VOID VOID VOID");
  EXPECT_EQ(shownAtStart(javaScript, "#javascript"), shown);
}

// An array given to the player, as a property's value or an argument of a command or a method, is the list that Ormel
// writes in brackets, nested arrays too; one sent on to handlers stays the array that JavaScript reads.
TEST(JavaScriptMovies, AnArrayGivenToThePlayerIsAList) {
  const std::string ormel = R"(on startMovie
  t = new(#text)
  t.text = "hello world"
  t.selection = [2, 5]
  f = new(#field)
  f.text = "hello world"
  f.selection = [3, 4]
  l = [1]
  l.add([2, [3]])
  t.char[2].fontStyle = [#bold, #italic]
  show(t.selection, f.selection, l, l.getPos([2, [3]]), t.char[2].fontStyle, ilk([1]))
end)";
  const std::string javaScript = R"(function startMovie() {
  var t = _movie.newMember(symbol("text"));
  t.text = "hello world";
  t.selection = [2, 5];
  var f = _movie.newMember(symbol("field"));
  f.text = "hello world";
  f.selection = [3, 4];
  var l = list(1);
  l.add([2, [3]]);
  t.getPropRef("char", 2).fontStyle = [symbol("bold"), symbol("italic")];
  show(t.selection, f.selection, l, l.getPos([2, [3]]), t.getPropRef("char", 2).fontStyle, ilk([1]));
  _movie.sendAllSprites("sent", [5, 6]);
}
function sent(a) {
  show(a.length, a[0]);
})";
  const std::string shown = shownAtStart(ormel, "#ormel");
  EXPECT_EQ(shown, "[2, 5] [3, 4] [1, [2, [3]]] 2 [#bold, #italic] #list");
  EXPECT_EQ(shownAtStart(javaScript, "#javascript"), shown + "\n2 5 VOID VOID VOID VOID");
}

// call and callAncestor given an array of receivers call each of them, as Ormel's list does, and an array after the
// receivers reaches their Ormel handlers as a list.
TEST(JavaScriptMovies, CallGivenAnArrayOfReceiversCallsEach) {
  const auto calledAtStart = [](const std::string& startMovie, const char* syntax) {
    TestBundle bundle;
    EXPECT_EQ(bundle.author("a.vmov",
                            fmt::format(R"(repeat with row in [[kBase, #parent, "base"], [kKin, #parent, "kin"]]
  m = new(#script)
  m.scriptType = row[2]
  m.name = row[3]
  m.scriptText = row[1]
end repeat
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = {}
m.scriptText = kStart)",
                                        syntax),
                            {{"kBase",
                              "property tag\non new me, t\n  tag = t\n  return me\nend\n"
                              "on hello me, a\n  put \"base\", tag, ilk(a)\nend"},
                             {"kKin",
                              "property ancestor, tag\non new me, t\n  tag = t\n  ancestor = "
                              "script(\"base\").new(\"under \" & t)\n  return me\nend\n"
                              "on hello me, a\n  put \"kin\", tag, ilk(a)\nend"},
                             {"kStart", startMovie}}),
              "");
    HeadlessPlayer player(bundle);
    return player.output();
  };
  const std::string ormel = calledAtStart(R"(on startMovie
  one = script("kin").new("one")
  two = script("kin").new("two")
  call(#hello, [one, two], 3)
  callAncestor(#hello, [one, two], [4])
end)",
                                          "#ormel");
  EXPECT_EQ(ormel,
            "\"kin\" \"one\" #integer\n\"kin\" \"two\" #integer\n\"base\" \"under one\" #list\n"
            "\"base\" \"under two\" #list");
  const std::string javaScript = calledAtStart(R"(function startMovie() {
  var one = script("kin").new("one");
  var two = script("kin").new("two");
  _movie.call(symbol("hello"), [one, two], 3);
  _movie.callAncestor(symbol("hello"), [one, two], [4]);
})",
                                               "#javascript");
  EXPECT_EQ(javaScript, ormel);
}

// An array that sendSprite, sendAllSprites or call sends on reaches an Ormel behaviour as a list it can count and
// walk, and a JavaScript behaviour or movie function as the array itself, whichever sends it.
TEST(JavaScriptMovies, AnArraySentOnIsAListToOrmelAndTheArrayToJavaScript) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", R"(b = new(#bitmap)
b.image = image(8, 8, 32)
repeat with row in [[kOrmel, #ormel], [kJs, #javascript]]
  s = new(#script)
  s.scriptType = #score
  s.scriptSyntax = row[2]
  s.scriptText = row[1]
end repeat
beginRecording
repeat with i = 1 to 2
  sprite(i).member = b
  sprite(i).scriptNum = i + 1
end repeat
updateFrame
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = #javascript
m.scriptText = kStart)",
                          {{"kOrmel", "on setPath me, p\n  put ilk(p), count(p), p[2]\nend"},
                           {"kJs", "function setPath(me, p) { put(Array.isArray(p), p.length); }"},
                           {"kStart", R"(var sent = [point(1, 2), point(3, 4)];
function enterFrame() {
  _movie.sendSprite(1, symbol("setPath"), sent);
  _movie.sendSprite(2, symbol("setPath"), sent);
  _movie.call(symbol("setPath"), sprite(1).scriptInstanceList, sent);
  _movie.sendAllSprites(symbol("setPath"), sent);
  _movie.sendAllSprites(symbol("heard"), sent);
  _movie.halt();
}
function heard(p) { put(p === sent, p.length); })"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const std::string ormel = "#list 2 point(3, 4)\n";
  const std::string javaScript = "// true 2 \n";
  EXPECT_EQ(player.output(), ormel + javaScript + ormel + ormel + javaScript + "// true 2 ");
}

// An array nested in arrays as deep as a loop makes them is given to the player without running off the stack: the
// arrays beyond a hundred levels stay arrays.
TEST(JavaScriptMovies, ArraysNestedWithoutEndAreGivenToThePlayer) {
  EXPECT_EQ(shownAtStart(R"(function startMovie() {
  var a = [1];
  for (var i = 0; i < 200000; i++) a = [a];
  var l = list();
  l.add(a);
  var inner = l[1];
  var lists = 0;
  for (; inner.count === 1; lists++) inner = inner[1];
  show(l.count, lists, Array.isArray(inner));
})",
                         "#javascript"),
            "1 100 1 VOID VOID VOID");
}

// An array whose item's getter throws, given to the player, fails the call with that exception, as reading the item
// in JavaScript does, whether it is an argument, an array within one or a property's value.
TEST(JavaScriptMovies, AnArrayWhoseGetterThrowsFailsTheCallItIsGivenTo) {
  EXPECT_EQ(shownAtStart(R"(function startMovie() {
  var a = [1, 2];
  Object.defineProperty(a, 1, {get: function() { throw new Error("boom"); }});
  var l = list();
  function tried(f) { try { f(); return "done"; } catch (e) { return e.message; } }
  show(tried(function() { l.add(a); }), tried(function() { l.add([3, a]); }),
       tried(function() { sprite(1).loc = a; }), l.count);
})",
                         "#javascript"),
            "\"boom\" \"boom\" \"boom\" 0 VOID VOID");
}

// Colours, which order themselves only three ways, answer <, <=, > and >= by that order, as a list of them is sorted
// by it, and as members do.
TEST(JavaScriptMovies, ColoursAnswerTheOrderingOperators) {
  EXPECT_EQ(shownAtStart(R"(on startMovie
  show(rgb(1, 2, 3) < rgb(1, 2, 4), rgb(1, 3, 0) > rgb(1, 2, 9), paletteIndex(3) >= paletteIndex(2))
  show(rgb(1, 2, 3) <= rgb(1, 2, 3), rgb(9, 0, 0) < rgb(1, 2, 3), rgb(1, 2, 3) < 5, member(1) < member(2))
end)",
                         "#ormel"),
            "1 1 1 VOID VOID VOID\n1 0 0 1 VOID VOID");
  // JavaScript's own < compares the texts of two objects, by which rgb(10, 0, 0) came before rgb(9, 0, 0); + still
  // joins a colour's text, and the text of what a name reaches by index alone, as an XML node's child, is its own.
  EXPECT_EQ(shownAtStart(R"(function startMovie() {
  show(color(1, 2, 3) < color(1, 2, 4), color(1, 3, 0) > color(1, 2, 9), paletteIndex(3) >= paletteIndex(2));
  show(color(1, 2, 3) <= color(1, 2, 3), color(10, 0, 0) < color(9, 0, 0), color(0, 0, 200) > color(0, 0, 30),
       color(1, 2, 3) + "");
  var x = new plix("XmlParser");
  x.parseString("<r><a/></r>");
  show(String(x.child[1].child).endsWith(".child>"));
})",
                         "#javascript"),
            "1 1 1 VOID VOID VOID\n1 0 1 \"<rgb(1, 2, 3)>\" VOID VOID\n1 VOID VOID VOID VOID VOID");
}

// JSON.stringify writes a list as an array and a property list as an object of its keys' names, nested ones too, as
// it writes JavaScript's own; another player object, which has no such form, as an object of no properties. The names
// that the language itself reads of an object, toJSON and a promise's then, are undefined where a player object has
// no answer, so that neither stops the movie; a property list's own key of the name reads as its other keys do.
TEST(JavaScriptMovies, JsonWritesListsAsArraysAndPropertyListsAsObjects) {
  EXPECT_EQ(shownAtStart(R"(function startMovie() {
  var p = propList(symbol("a"), list(1, 2.5), "b", "t", symbol("c"), propList());
  show(JSON.stringify(list(p, list())), JSON.stringify({s: sprite(1), l: list(point(1, 2))}));
  show(typeof sprite(1).toJSON, typeof p.then, typeof list().then, JSON.parse(JSON.stringify(p)).a[1],
       propList(symbol("then"), 5).then);
})",
                         "#javascript"),
            "\"[{\"a\":[1,2.5],\"b\":\"t\",\"c\":{}},[]]\" \"{\"s\":{},\"l\":[[1,2]]}\" VOID VOID VOID VOID\n"
            "\"undefined\" \"undefined\" \"undefined\" 2.5000 5 VOID");
}

// An array held in two places becomes one list held in both, as Ormel holds one list twice, so that arrays that share
// their halves level by level are given at once; an array longer than any list stays the array.
TEST(JavaScriptMovies, AnArrayHeldTwiceIsGivenToThePlayerAsOneList) {
  EXPECT_EQ(shownAtStart(R"(function startMovie() {
  var b = [1];
  var l = list();
  l.add([b, b]);
  l[1][1].add(2);
  var c = [];
  c.length = 200000000;
  l.add(c);
  show(l[1], Array.isArray(l[2]), l[2].length);
  var a = [1];
  for (var i = 0; i < 40; i++) a = [a, a];
  l.add(a);
  show(l[3][2][1][2][1].count);
})",
                         "#javascript"),
            "[[1, 2], [1, 2]] 1 200000000 VOID VOID VOID\n2 VOID VOID VOID VOID VOID");
}

// A JavaScript behaviour's handlers are messages to its instance, which comes first: a movie script in either syntax
// that sends one to the sprite, or to the instance, reaches it with the instance and then its own arguments.
TEST(JavaScriptMovies, AMessageToASpriteReachesAJavaScriptBehaviourWithItsInstance) {
  const auto play = [](const char* syntax, const char* startMovie) {
    TestBundle bundle;
    EXPECT_EQ(bundle.author("a.vmov",
                            fmt::format(R"(b = new(#bitmap)
b.image = image(8, 8, 32)
j = new(#script)
j.scriptType = #score
j.scriptSyntax = #javascript
j.scriptText = kBehaviour
beginRecording
sprite(1).member = b
sprite(1).scriptNum = j.number
updateFrame
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = {}
m.scriptText = kStart)",
                                        syntax),
                            {{"kBehaviour", "function bump(me, a, b) { put(me.spriteNum, a, b); return a + b; }"},
                             {"kStart", startMovie}}),
              "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    return player.output();
  };
  const std::string shown = play("#ormel", R"(on enterFrame
  put sprite(1).bump(2, 3), sprite(1).scriptInstanceList[1].bump(4, 5)
  halt
end)");
  EXPECT_EQ(shown, "// 1 2 3 \n// 1 4 5 \n5 9");
  EXPECT_EQ(play("#javascript", R"(function enterFrame() {
  put(sprite(1).bump(2, 3), sprite(1).scriptInstanceList[1].bump(4, 5));
  _movie.halt();
})"),
            "// 1 2 3 \n// 1 4 5 \n// 5 9 ");
}

// An array that JavaScript gives a method of a sprite or of a behaviour's instance reaches a JavaScript behaviour's
// handler as the array itself, as sendSprite sends it on, while the player's own methods take it as a list. A handler
// of Ormel's that changes the list hands JavaScript the list. The lists of a call that has ended, as ilk's, are not
// taken for a later call's, whose new lists the allocator may place where theirs were.
TEST(JavaScriptMovies, AnArrayThatJavaScriptGivesABehavioursHandlerIsTheArray) {
  TestBundle bundle;
  EXPECT_EQ(
      bundle.author("a.vmov", R"(b = new(#bitmap)
b.image = image(8, 8, 32)
j = new(#script)
j.scriptType = #score
j.scriptSyntax = #javascript
j.scriptText = kBehaviour
beginRecording
sprite(1).member = b
sprite(1).scriptNum = j.number
updateFrame
endRecording
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = #javascript
m.scriptText = kStart
o = new(#script)
o.scriptType = #movie
o.scriptText = kGrow)",
                    {{"kBehaviour", R"(function bump(me, a) { put(Array.isArray(a), a.length, a[1][0]); return a; }
function pass(me) {
  for (var k = 0; k < 20; ++k) ilk([k, k, k]);
  return deeper(me, 1, 2, 3);
}
function deeper(me, p, q, r) { return sprite(1).take([9, 9]); }
function take(me, a) { return JSON.stringify(a); })"},
                     {"kStart", R"(function enterFrame() {
  var a = [1, [2]];
  put(sprite(1).bump(a) === a, sprite(1).scriptInstanceList[1].bump([3, [4]]).length);
  var l = list();
  l.add([5, [6]]);
  put(l, _movie.grow([7]));
  put(sprite(1).pass());
  _movie.halt();
}
function counted(l) { return l.count; })"},
                     {"kGrow", "on grow l\n  l.add(8)\n  return counted(l)\nend"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "// true 2 2 \n// true 2 4 \n// true 2 \n// <[[5, [6]]]> 2 \n// [9,9] ");
}

// A sprite's Ormel behaviour that changes the list before its JavaScript behaviour hears the message hands that one
// the list with the change; one that only reads it leaves the JavaScript behaviour the array. An item that a
// JavaScript behaviour pushes onto the array is in the list that an Ormel behaviour after it hears.
TEST(JavaScriptMovies, AListThatASpritesOrmelBehaviourChangedReachesItsJavaScriptBehaviourChanged) {
  TestBundle bundle;
  EXPECT_EQ(
      bundle.author("a.vmov", R"(b = new(#bitmap)
b.image = image(8, 8, 32)
repeat with row in [[kGrow, #ormel], [kRead, #ormel], [kShow, #javascript], [kPush, #javascript], [kPut, #ormel]]
  s = new(#script)
  s.scriptType = #score
  s.scriptSyntax = row[2]
  s.scriptText = row[1]
end repeat
beginRecording
repeat with i = 1 to 3
  sprite(i).member = b
end repeat
updateFrame
endRecording
go 1
sprite(1).setScriptList([[member(2), ""], [member(4), ""]])
sprite(2).setScriptList([[member(3), ""], [member(4), ""]])
sprite(3).setScriptList([[member(5), ""], [member(6), ""]])
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = #javascript
m.scriptText = kStart)",
                    {{"kGrow", "on bump me, a\n  a.add(99)\nend"},
                     {"kRead", "on bump me, a\n  n = a.count\nend"},
                     {"kShow", "function bump(me, a) { put(Array.isArray(a), Array.isArray(a) ? a.length : a[3]); }"},
                     {"kPush", "function bump(me, a) { a.push([7]); }"},
                     {"kPut", "on bump me, a\n  put a\nend"},
                     {"kStart", R"(function enterFrame() {
  sprite(1).bump([1, 2]);
  sprite(2).bump([1, 2]);
  sprite(3).bump([1, 2]);
  _movie.halt();
})"}}),
      "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "// false 99 \n// true 2 \n[1, 2, [7]]");
}

// An XML parser's nodes answer child, attributeName and attributeValue with an index or a count alone, and JavaScript
// reaches them so, as Ormel does, a child past the last refused alike.
TEST(JavaScriptMovies, AnXmlDocumentsNodesAreReachedByIndexAsInOrmel) {
  const std::string document = R"(<root a='1' b='2'><item id='x'>one</item><item>two</item></root>)";
  const std::string ormel = R"(on startMovie
  x = new(plix "XmlParser")
  x.parseString(")" + document +
                            R"(")
  r = x.child[1]
  show(x.child.count, r.name, r.child.count, r.attributeName.count, r.attributeName[2], r.attributeValue[1])
  show(r.child[1].attributeValue["id"], r.child[2].child[1].text)
  show(r.child[3].name)
end)";
  const std::string javaScript = R"(function startMovie() {
  var x = new plix("XmlParser");
  x.parseString(")" + document + R"(");
  var r = x.child[1];
  show(x.child.count, r.name, r.child.count, r.attributeName.count, r.attributeName[2], r.attributeValue[1]);
  show(r.child[1].attributeValue["id"], r.child[2].child[1].text);
  show(r.child[3].name);
})";
  const std::string shown = shownAtStart(ormel, "#ormel");
  EXPECT_EQ(shown, "1 \"root\" 2 2 \"b\" \"1\"\n\"x\" \"two\" VOID VOID VOID VOID\nerror 60");
  EXPECT_EQ(shownAtStart(javaScript, "#javascript"), shown);
}

// The error that a movie's script stops with at its start, the message and what it names, as the log tells it. The
// movie has a handler `show` of its own too.
std::string firstErrorAtStart(const std::string& statements, const char* syntax) {
  const bool ormel = syntax == std::string_view("#ormel");
  const std::string text = ormel ? "on startMovie\n" + statements + "\nend\non show x\nput \"shown\", x\nend"
                                 : "function startMovie() {\n" + statements + "\n}\nfunction show(x) { put('shown'); }";
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov",
                          fmt::format("m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = {}\n"
                                      "m.scriptText = kText",
                                      syntax),
                          {{"kText", text}}),
            "");
  const auto [output, log] = playWithLog(bundle, 2);
  const size_t start = log.find("Script error ");
  return start == std::string::npos ? output : log.substr(start + 13, log.find('\n', start) - start - 13);
}

// A name that a model's shaderList lacks as a list is read in every slot's shader, in JavaScript as in Ormel: what a
// set through it gave the shaders reads back through it, and a layer through it is the shader's layer.
TEST(JavaScriptMovies, AModelsShaderListReadsItsShadersPropertiesAsInOrmel) {
  const std::string ormel = R"(on startMovie
  w = new(#quellarin3d)
  b = w.newModel("b", w.newModelResource("r", #box))
  b.shaderList.blend = 40
  show(integer(b.shaderList.blend), integer(b.shader.blend), b.shaderList.textureList[1], b.shaderList.count)
end)";
  const std::string javaScript = R"(function startMovie() {
  var w = _movie.newMember(symbol("quellarin3d"));
  var b = w.newModel("b", w.newModelResource("r", symbol("box")));
  b.shaderList.blend = 40;
  show(Math.round(b.shaderList.blend), Math.round(b.shader.blend), b.shaderList.textureList[1], b.shaderList.count);
})";
  const std::string shown = shownAtStart(ormel, "#ormel");
  EXPECT_EQ(shown, "40 40 texture(\"DefaultTexture\") 6 VOID VOID");
  EXPECT_EQ(shownAtStart(javaScript, "#javascript"), shown);
  // A name that the place of such a list does not read either is refused as before, not read as a method there.
  const std::string refused = firstErrorAtStart(
      "var w = _movie.newMember(symbol(\"quellarin3d\"));\nput(w.camera(1).rect.zork);", "#javascript");
  EXPECT_EQ(refused.substr(0, 4), "108:") << refused;
}

// Statements in a language, and the error that a movie whose startMovie runs them stops with.
struct FirstError {
  const char* syntax;
  const char* statements;
  const char* error;
};

void expectEachFirstError(std::span<const FirstError> rows) {
  for (const auto& [syntax, statements, error] : rows) {
    EXPECT_EQ(firstErrorAtStart(statements, syntax), error) << statements;
  }
}

// A read through an index past what a module's object holds names the index, as the same read of a list kept in a
// variable does, and a method called at the end of a chain is the value's, as in a variable: one that the value lacks
// is the language's error, and no handler of the movie's that bears its name runs in its place.
TEST(JavaScriptMovies, AChainThatFailsNamesWhatTheSameValueInAVariableNames) {
  constexpr const char* kXml = R"(x = new(plix "XmlParser")
x.parseString("<a><b/></a>")
put x.child[1].child[0])";
  constexpr const char* kXmlInJavaScript = R"(var x = new plix("XmlParser");
x.parseString("<a><b/></a>");
put(x.child[1].child[0]);)";
  const FirstError rows[] = {
      {"#ormel", "put transform().position[4]", "60: Index out of range: 4"},
      {"#javascript", "put(transform().position[4]);", "60: Index out of range: 4"},
      {"#javascript", "var p = transform().position;\nput(p[4]);", "60: Index out of range: 4"},
      {"#ormel", "put transform().position.getAt(4)", "60: Index out of range: 4"},
      {"#ormel", kXml, "60: Index out of range: 0"},
      {"#javascript", kXmlInJavaScript, "60: Index out of range: 0"},
      // A shader has eight layers; one beyond them is no index past the items, and the property is named.
      {"#javascript",
       "var w = _movie.newMember(symbol(\"quellarin3d\"));\nput(w.newShader(\"s\", "
       "symbol(\"standard\")).textureList[9]);",
       "121: The shader \"s\" has eight texture layers, 1 to 8: textureList[9] is none of them"},
      {"#javascript",
       "var w = _movie.newMember(symbol(\"quellarin3d\"));\nvar b = w.newModel(\"b\", w.newModelResource(\"r\", "
       "symbol(\"box\")));\nput(b.shaderList.textureList[9]);",
       "121: The shader \"DefaultShader\" has eight texture layers, 1 to 8: textureList[9] is none of them"},
      {"#ormel", "w = new(#quellarin3d)\nw.camera(1).overlay.foo()", "5: The object has no such handler: #foo"},
      {"#ormel", "w = new(#quellarin3d)\nw.camera(1).overlay.show()", "5: The object has no such handler: #show"},
      {"#ormel", "w = new(#quellarin3d)\nw.newLight(\"l\", #point).color.show()",
       "5: The object has no such handler: #show"},
      {"#ormel", "w = new(#quellarin3d)\nw.newGroup(\"g\").transform.position.show()",
       "5: The object has no such handler: #show"},
      {"#javascript",
       "var w = _movie.newMember(symbol(\"quellarin3d\"));\nw.newGroup(\"g\").transform.position.show();",
       "4: Handler not defined: #show"},
  };
  expectEachFirstError(rows);
}

// A value of the wrong kind given to a module's object through a chain of names, or through an index, is named as the
// same value given to the object in a variable is, in both languages.
TEST(JavaScriptMovies, AValueOfTheWrongKindGivenThroughAChainIsNamed) {
  const FirstError rows[] = {
      {"#ormel", "t = transform()\nt.position.x = \"a\"", "9: Float expected: \"a\""},
      {"#javascript", "var t = transform();\nt.position.x = \"a\";", "9: Float expected: \"a\""},
      {"#javascript", "var t = transform();\nt.scale.y = symbol(\"b\");", "9: Float expected: #b"},
      {"#ormel", "t = transform()\nt.position[2] = #b", "9: Float expected: #b"},
      {"#ormel", "t = transform()\nt.position = 5", "119: Vector expected: 5"},
      {"#ormel", "w = new(#quellarin3d)\nl = w.newLight(\"l\", #point)\nl.color.red = \"a\"",
       "7: Integer expected: \"a\""},
      // An index that is no number is what is wrong, not the value.
      {"#ormel", "w = new(#quellarin3d)\ne = w.newModelResource(\"e\", #extruder)\ne.displayFace[\"a\"] = #back",
       "7: Integer expected: \"a\""},
  };
  expectEachFirstError(rows);
}

// A property that an object lacks, read or set through an index (object.name[i]) or by a property list's setProp, is
// the property not found, as object.name is, in both languages.
TEST(JavaScriptMovies, AMissingPropertyReachedThroughAnIndexIsNamed) {
  const FirstError rows[] = {
      {"#ormel", "p = [#a: 1]\np.setProp(#a, 5)\nput p\np.setProp(#c, 3)", "55: Property not found: #c"},
      {"#javascript", "var p = propList(symbol(\"a\"), 1);\np.setProp(\"a\", 5);\nput(p);\np.setProp(\"c\", 3);",
       "55: Property not found: #c"},
      {"#ormel", "p = [#a: 1]\nsetProp(p, #c, 3)", "55: Property not found: #c"},
      {"#ormel", "p = [#a: [1, 2]]\np.a[2] = 8\nput p\nput p.zz[2]", "55: Property not found: #zz"},
      {"#ormel", "member(1).zz[2] = 1", "55: Property not found: #zz"},
      {"#ormel", "put rect(1, 2, 3, 4).zz[1]", "55: Property not found: #zz"},
  };
  expectEachFirstError(rows);
}

// A member that no cast holds is reported as missing whether it was named by its name or by its number.
TEST(JavaScriptMovies, AMissingMemberIsReportedForItsName) {
  EXPECT_EQ(firstErrorAtStart("installMenu \"nosuch\"", "#ormel"), "35: There is no such cast member: \"nosuch\"");
  EXPECT_EQ(firstErrorAtStart("_player.installMenu(\"nosuch\");", "#javascript"),
            "35: There is no such cast member: \"nosuch\"");
}

// A 3D sprite's camera and a 3D member's families are read and called as Ormel reads and calls them: camera(2) is the
// sprite's second camera beside the first that camera reads, and an index of a family is the member's own, which reads
// VOID past the last object, is no name and cannot be set.
TEST(JavaScriptMovies, A3DSpritesCameraAndAMembersFamiliesAnswerAsInOrmel) {
  const char* ormel = R"(on beginSprite me
  w = sprite(1).member
  w.newModel("m", w.newModelResource("b", #box))
  sprite(1).addCamera(w.newCamera("second"), 2)
  show(sprite(1).camera(2), sprite(1).camera.name, w.model[1], w.model[2], w.model.count)
end)";
  const char* javaScript = R"(function beginSprite(me) {
  var w = sprite(1).member;
  w.newModel("m", w.newModelResource("b", symbol("box")));
  sprite(1).addCamera(w.newCamera("second"), 2);
  show(sprite(1).camera(2), sprite(1).camera.name, w.model[1], w.model[2], w.model.count);
  [function() { return w.model["m"]; }, function() { w.model[1] = 5; }].forEach(function(f) {
    try { put(f()); } catch (e) { put(e.message); }
  });
  put(typeof sprite(1).camera.pointAt, sprite(1).camera.transform.position.z);
})";
  const auto play = [](const char* behaviour, const char* syntax) {
    return playedWorldBehaviour(behaviour, syntax, R"(s = new(#script)
s.scriptType = #movie
s.scriptText = "on show a, b, c, d, e" & RETURN & "put a, b, c, d, e" & RETURN & "end"
)");
  };
  const std::string shown = "camera(\"second\") \"DefaultView\" model(\"m\") VOID 1";
  EXPECT_EQ(play(ormel, "#ormel"), shown);
  EXPECT_EQ(play(javaScript, "#javascript"),
            shown +
                "\n// This value is not allowed here: \"m\" \n// This property cannot be set: #model "
                "\n// function 250 ");
}

// A 3D member's family or a node's children read whole are a new empty list, in a world the movie kept as in one a
// script added to: the objects are reached by place, by name or by count, never through a list kept from them.
// Before, the read listed them, so count(w.model) counted them and a list kept in a variable went stale as the world
// changed.
TEST(JavaScriptMovies, AFamilyOrChildrenReadWholeAreAnEmptyListAndTheirCountIsTheWorlds) {
  const char* setUp =
      "m.newModel(\"a\", m.newModelResource(\"r\", #box))\nm.newModel(\"b\")\n"
      "m.newGroup(\"g\").addChild(m.model(\"b\"))\nm.saveWorld()\n";
  const char* ormel = R"(on beginSprite me
  w = sprite(1).member
  w.newLight("l", #point)
  g = w.group("g")
  g.addChild(w.light("l"))
  kept = w.model
  put w.model, w.light, g.child, kept.count, count(w.modelResource), count(g.child)
  put w.model.count, w.light.count, w.modelResource.count, w.group.count, w.camera.count, g.child.count
  put w.model[2], w.model("a"), w.count(#model), w.light[w.light.count], g.child[2], g.child("b")
end)";
  const char* javaScript = R"(function beginSprite(me) {
  var w = sprite(1).member;
  w.newLight("l", symbol("point"));
  var g = w.group("g");
  g.addChild(w.light("l"));
  put(w.model.toString(), w.light.toString(), g.child.toString());
  put(w.model.count, w.light.count, w.modelResource.count, w.group.count, w.camera.count, g.child.count);
  put(w.model[2], w.model("a"), w.count("model"), w.light[w.light.count], g.child[2], g.child("b"));
})";
  const std::string last = "model(\"b\") model(\"a\") 2 light(\"l\") light(\"l\") model(\"b\")";
  EXPECT_EQ(playedWorldBehaviour(ormel, "#ormel", setUp), "[] [] [] 0 0 0\n2 3 2 2 1 2\n" + last);
  EXPECT_EQ(playedWorldBehaviour(javaScript, "#javascript", setUp),
            "// <[]> <[]> <[]> \n// 2 3 2 2 1 2 \n// <model(\"b\")> <model(\"a\")> 2 <light(\"l\")> <light(\"l\")> "
            "<model(\"b\")> ");
}

// A mesh deform modifier's meshes are reached by index alone, and their lists a step further, from JavaScript as from
// Ormel.
TEST(JavaScriptMovies, AMeshDeformModifiersMeshesAreReachedByIndex) {
  const char* ormel = R"(on beginSprite me
  w = sprite(1).member
  m = w.newModel("m", w.newModelResource("p", #plane))
  m.addModifier(#meshDeform)
  m.meshDeform.mesh[1].vertexList[1] = vector(1, 2, 3)
  put m.meshDeform.mesh.count, m.meshDeform.mesh[1].vertexList.count, m.meshDeform.mesh[1].vertexList[1]
end)";
  const char* javaScript = R"(function beginSprite(me) {
  var w = sprite(1).member;
  var m = w.newModel("m", w.newModelResource("p", symbol("plane")));
  m.addModifier(symbol("meshDeform"));
  m.meshDeform.mesh[1].vertexList[1] = vector(1, 2, 3);
  put(m.meshDeform.mesh.count, m.meshDeform.mesh[1].vertexList.count, m.meshDeform.mesh[1].vertexList[1]);
})";
  const auto play = [](const char* behaviour, const char* syntax) { return playedWorldBehaviour(behaviour, syntax); };
  EXPECT_EQ(play(ormel, "#ormel"), "2 4 vector(1.0000, 2.0000, 3.0000)");
  EXPECT_EQ(play(javaScript, "#javascript"), "// 2 4 <vector(1.0000, 2.0000, 3.0000)> ");
}

// What a module's object reaches by index alone goes on as in Ormel: a mesh deform modifier's textureLayer takes add()
// at its first layer, a face read by index reads its corners and its neighbor list after it is the face's, and a
// resource's bone, which is only counted and reached by index, is no method. Before, JavaScript took .add for an
// index ("Integer expected"), read .neighbor of the corner list ("Property not found") and called bone a function.
TEST(JavaScriptMovies, WhatAModulesObjectReachesByIndexGoesOnAsInOrmel) {
  const char* ormel = R"(on beginSprite me
  w = sprite(1).member
  w.loadFile("FILE")
  put w.modelResource("tri").bone.count
  m = w.newModel("m", w.newModelResource("p", #plane, #back))
  m.addModifier(#meshDeform)
  d = m.meshDeform
  d.mesh[1].textureLayer.add()
  put d.mesh[1].textureLayer.count, d.mesh[1].face[2], d.mesh[1].face[1].neighbor[2], d.mesh[1].face[2].neighbor[1]
end)";
  const char* javaScript = R"(function beginSprite(me) {
  var w = sprite(1).member;
  w.loadFile("FILE");
  var r = w.modelResource("tri");
  put(r.bone.count, typeof r.bone);
  var m = w.newModel("m", w.newModelResource("p", symbol("plane"), symbol("back")));
  m.addModifier(symbol("meshDeform"));
  var d = m.meshDeform;
  d.mesh[1].textureLayer.add();
  var face = d.mesh[1].face[2];
  put(d.mesh[1].textureLayer.count, face, d.mesh[1].face[1].neighbor[2], face.neighbor[1]);
  put(face.count, face[1], typeof d.mesh[1].textureLayer, d.mesh[1].textureLayer[2].textureCoordinateList[1]);
  try { d.mesh[1].textureLayer.teapot(); } catch (e) { put(e.message); }
})";
  using namespace skinned_world;
  const auto play = [](const char* behaviour, const char* syntax) {
    TestBundle bundle;
    BehaviourSprite sprite;
    sprite.syntax = syntax;
    const std::string file =
        bundle.write("tri.w3d", skinnedTriangle({{"Bip Pelvis"}, {"Bip R Thigh", 0, 2}}, {0, 1, 1}));
    EXPECT_EQ(authorWorldBehaviour(bundle, replacingAll(behaviour, "FILE", file), sprite), "");
    HeadlessPlayer player(bundle);
    player.tick(2);
    return player.output();
  };
  // The plane's back is one mesh of two faces, the second of corners 3, 4 and 1; the edge opposite the second corner
  // of the first face is the second face's, opposite its first.
  EXPECT_EQ(play(ormel, "#ormel"), "2\n2 [3, 4, 1] [[1, 2, 1, 1]] [[1, 1, 2, 1]]");
  EXPECT_EQ(play(javaScript, "#javascript"),
            "// 2 object \n// 2 <[3, 4, 1]> <[[1, 2, 1, 1]]> <[[1, 1, 2, 1]]> \n"
            "// 3 3 object <[0.0000, 0.0000]> \n// Handler not defined: #teapot ");
}

// A property that an object has but cannot read now fails as in Ormel, where only a name that it lacks is a method.
TEST(JavaScriptMovies, APropertyThatCannotBeReadFailsAndIsNoMethod) {
  JavaScriptWorld world(R"(function beginSprite(me) {
  var w = sprite(1).member;
  var m = w.newModel("m", w.newModelResource("b", symbol("box")));
  put(typeof m.name, typeof m.pointAt);
  w.deleteModel("m");
  try { put(m.name); } catch (e) { put(e.message); }
})",
                        2);
  HeadlessPlayer& player = world.player;
  EXPECT_EQ(player.output(),
            "// string function \n// The model is gone: it was deleted from its 3D world, or the world was reset ");
}

// A 3D object that its world let go of, by a delete or a reset, answers voidP() with 1 from JavaScript as from Ormel,
// while its properties and other methods still fail as gone.
TEST(JavaScriptMovies, AnObjectGoneFromItsWorldAnswersVoidPAsInOrmel) {
  const char* ormel = R"(on beginSprite me
  w = sprite(1).member
  r = w.newModelResource("b", #box)
  m = w.newModel("m", r)
  s = w.newShader("s", #standard)
  c = w.newCamera("c")
  w.deleteModel("m")
  w.deleteShader("s")
  put m.voidP(), s.voidP()
  w.resetWorld()
  put c.voidP(), r.voidP()
end)";
  const char* javaScript = R"(function beginSprite(me) {
  var w = sprite(1).member;
  var r = w.newModelResource("b", symbol("box"));
  var m = w.newModel("m", r);
  var s = w.newShader("s", symbol("standard"));
  var c = w.newCamera("c");
  w.deleteModel("m");
  w.deleteShader("s");
  put(m.voidP(), s.voidP());
  w.resetWorld();
  put(c.voidP(), r.voidP());
  [function() { return m.name; }, function() { return m.pointAt(1, 2, 3); }].forEach(function(f) {
    try { put(f()); } catch (e) { put(e.message); }
  });
})";
  const auto play = [](const char* behaviour, const char* syntax) { return playedWorldBehaviour(behaviour, syntax); };
  EXPECT_EQ(play(ormel, "#ormel"), "1 1\n1 1");
  const std::string gone = "\n// The model is gone: it was deleted from its 3D world, or the world was reset ";
  EXPECT_EQ(play(javaScript, "#javascript"), "// 1 1 \n// 1 1 " + gone + gone);
}

// A failure that a module tells in its own words reaches JavaScript in those words: as the message of the exception
// that a script catches, and in the report of one that it does not.
TEST(JavaScriptMovies, AModulesFailureKeepsItsOwnWords) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(w = new(#quellarin3d)
w.name = "world"
w.newModel("box")
w.saveWorld()
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = #javascript
m.scriptText = kText)",
                          {{"kText",
                            "function startMovie() {\n  var w = member('world');\n"
                            "  try { w.newModel('box'); } catch (e) { put(e.message); }\n"
                            "  w.model[1].clone('box');\n}"}}),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  const std::string report = testing::internal::GetCapturedStderr();
  const std::string words = "The 3D world already holds a model named \"box\"";
  EXPECT_EQ(player.output(), "// " + words + " \nerror 115");
  EXPECT_NE(report.find("Script error 115: " + words + "\n"), std::string::npos) << report;
}

// A member's property given a value of the wrong kind names the value in the message of the exception that a script
// catches, as an Ormel error names it, also where the error has words of its own, as a media that is no media object.
TEST(JavaScriptMovies, AMemberPropertyGivenAValueOfTheWrongKindNamesTheValue) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(new(#field)
new(#bitmap)
m = new(#script)
m.scriptType = #movie
m.scriptSyntax = #javascript
m.scriptText = kText)",
                          {{"kText",
                            "function startMovie() {\n"
                            "  [function() { member(1).fontSize = 'x'; }, function() { member(2).media = 3; },\n"
                            "   function() { member(2).image = 4; }].forEach(function(set) {\n"
                            "    try { set(); } catch (e) { put(e.message); } });\n}"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "// Integer expected: \"x\" \n// Media expected: 3 \n// Image expected: 4 ");
}

// Reading a name that an Ormel object neither has nor answers fails as in Ormel, with an error that the script can
// catch; left uncaught, it stops the Ormel handler that called the script with its report, rather than ending both
// without a word.
TEST(JavaScriptMovies, ANameThatAnOrmelObjectLacksIsAnErrorTheScriptCanCatch) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(repeat with row in [[kOrmel, #ormel], [kScript, #javascript]]
  m = new(#script)
  m.scriptType = #movie
  m.scriptSyntax = row[2]
  m.scriptText = row[1]
end repeat)",
                          {{"kOrmel", "on startMovie\n  put \"before\"\n  x = missing()\n  put \"after\"\nend"},
                           {"kScript",
                            "function tried(read) { try { return typeof read(); } catch (e) { return e.message; } }\n"
                            "function missing() {\n"
                            "  var l = list(1, 2), p = propList(symbol('a'), 1);\n"
                            "  put(tried(function() { return l.zz; }), tried(function() { return p.b; }),\n"
                            "      tried(function() { return l.add; }), tried(function() { return p.a; }));\n"
                            "  return l.zz;\n}"}}),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.output(),
            "\"before\"\n// Property not found: #zz Property not found: #b function number \nerror 55");
  EXPECT_NE(report.find("Script error 55: Property not found: #zz\n"), std::string::npos) << report;
}

// A handler that a module calls and that throws fails the call, as an Ormel handler's script error does: the parser
// says that its handler stopped with an error, and the store tells the transaction again to the next handler set, since
// none has heard of it. A timeout's handler that throws leaves the other timeouts due to fire.
TEST(JavaScriptMovies, AHandlerThatAModuleCallsAndThatThrowsFailsTheCall) {
  const struct {
    const char* module;
    const char* ormel;
    const char* javaScript;
    const char* heard;  // what Ormel puts, which JavaScript puts as "// " and the text
  } rows[] = {
      {"parser",
       "on startMovie\n  p = plix(\"XmlParser\").new()\n  p.parseURL(\"feed.xml\", #parsed)\nend\n"
       "on parsed\n  put \"parsed\"\n  n = 1\n  put 1 / 0\nend\n"
       "on exitFrame\n  if n = 1 then put p.getError()\n  n = 2\n  go the frame\nend",
       "function startMovie() {\n  p = new plix('XmlParser');\n  p.parseURL('feed.xml', symbol('parsed'));\n}\n"
       "function parsed() {\n  put('parsed');\n  n = 1;\n  throw new Error('no');\n}\n"
       "function exitFrame() {\n  if (n == 1) put(p.getError());\n  n = 2;\n  _movie.go(_movie.frame);\n}",
       "parsed|error|The handler could not be called or stopped with an error"},
      {"store",
       "on startMovie\n  store = plix(\"IosStoreKit\").new()\n  store.makePurchase(\"nothing\")\nend\n"
       "on fails t\n  put \"fails\" && t.transactionIdentifier\n  put 1 / 0\nend\n"
       "on heard t\n  put \"heard\" && t.transactionIdentifier\nend\n"
       "on exitFrame\n  n = n + 1\n  if n = 2 then store.setTransactionHandler(#fails)\n"
       "  if n = 5 then store.setTransactionHandler(#heard)\n  go the frame\nend",
       "function startMovie() {\n  store = new plix('IosStoreKit');\n  store.makePurchase('nothing');\n}\n"
       "function fails(t) {\n  put('fails ' + t.transactionIdentifier);\n  throw new Error('no');\n}\n"
       "function heard(t) { put('heard ' + t.transactionIdentifier); }\n"
       "function exitFrame() {\n  n = n + 1;\n  if (n == 2) store.setTransactionHandler(symbol('fails'));\n"
       "  if (n == 5) store.setTransactionHandler(symbol('heard'));\n  _movie.go(_movie.frame);\n}",
       "fails 1|error|heard 1"},
      {"timeout",
       "on startMovie\n  timeout().new(\"b\", 50, #fb)\n  timeout().new(\"a\", 50, #fa)\nend\n"
       "on fa\n  put \"fa\"\n  put 1 / 0\nend\n"
       "on fb\n  put \"fb\"\n  the timeoutList = []\nend\n"
       "on exitFrame\n  go the frame\nend",
       "function startMovie() {\n  new timeout('b', 50, symbol('fb'));\n  new timeout('a', 50, symbol('fa'));\n}\n"
       "function fa() {\n  put('fa');\n  throw new Error('no');\n}\n"
       "function fb() {\n  put('fb');\n  _movie.timeoutList = list();\n}\n"
       "function exitFrame() { _movie.go(_movie.frame); }",
       "fa|error|fb"},
  };
  for (const auto& row : rows) {
    for (const bool javaScript : {false, true}) {
      TestBundle bundle;
      bundle.write("feed.xml", "<feed/>");
      bundle.write("services.ini", "[Product level2]\ntitle = Level 2\nprice = 0.99\n");
      ASSERT_EQ(bundle.author("a.vmov",
                              fmt::format("m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = {}\n"
                                          "m.scriptText = kText",
                                          javaScript ? "#javascript" : "#ormel"),
                              {{"kText", javaScript ? std::string("var p, store, n = 0;\n") + row.javaScript
                                                    : std::string("global p, store, n\n") + row.ormel}}),
                "");
      std::string heard;
      for (std::string_view rest = row.heard; !rest.empty();) {
        const std::string text(rest.substr(0, rest.find('|')));
        rest.remove_prefix(std::min(rest.size(), text.size() + 1));
        heard += !heard.empty() ? "\n" : "";
        heard += text == "error" ? fmt::format("error {}", javaScript ? 4 : 6)
                 : javaScript    ? "// " + text + " "
                                 : "\"" + text + "\"";
      }
      svc_Reset();
      HeadlessPlayer player(bundle);
      player.tick(20);
      EXPECT_EQ(player.output(), heard) << row.module << (javaScript ? " in JavaScript" : " in Ormel");
    }
  }
}

// An exception thrown in the alert hook while it hears of an uncaught one is reported, and the first is still reported
// as the script error it is, as in Ormel.
TEST(JavaScriptMovies, AnExceptionThatTheAlertHookThrowsLeavesTheFirstAScriptError) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\n"
                          "m.scriptText = kText",
                          {{"kText",
                            "function prepareMovie() { _player.alertHook = _movie; }\n"
                            "function alertHook(me, error, text) { throw new Error('in hook'); }\n"
                            "function startMovie() { throw new Error('first'); }"}}),
            "");
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(2);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Script error 4: Error: in hook\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Script error 4: Error: first\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Compile error"), std::string::npos) << report;
}

// What a promise does next runs once the script that made it has returned, before the player goes on: a then's
// function, the rest of an async function after each await, a catch. A then's function that throws is reported as an
// uncaught exception is, and the movie plays on.
TEST(JavaScriptMovies, PromisesGoOnOnceTheirScriptHasReturned) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "repeat with row in [[kJs, #javascript], [kOrmel, #ormel]]\n  m = new(#script)\n"
                          "  m.scriptType = #movie\n  m.scriptSyntax = row[2]\n  m.scriptText = row[1]\nend repeat",
                          {{"kJs", R"(function startMovie() {
  Promise.resolve(list(4, 12)).then(function(v) { put("then", v); });
  Promise.reject(new Error("no")).catch(function(e) { put("caught", e.message); });
  Promise.resolve().then(function() { throw new Error("late"); });
  put("start ends");
}
async function later() { put("later", await propList(symbol("a"), 1), await 5); })"},
                           {"kOrmel", "on enterFrame\n  later()\n  put \"after later\"\n  halt\nend"}}),
            "");
  const auto [output, log] = playWithLog(bundle, 3);
  EXPECT_EQ(output,
            "// start ends \n// then <[4, 12]> \n// caught no \nerror 4\n// later <[#a: 1]> 5 \n\"after later\"");
  EXPECT_NE(log.find("Script error 4: Error: late\n"), std::string::npos) << log;
}

// A movie in a sprite whose handler the JavaScript of the movie around it calls runs its promises' jobs as its own
// script returns, where `_movie` is still that movie, not once the call of the movie around it has returned.
TEST(JavaScriptMovies, AMovieInASpriteRunsItsPromisesAsItself) {
  TestBundle bundle;
  authorSpriteMovie(
      bundle, "b.vmov",
      {{"kMovie", "//\nfunction later() { Promise.resolve().then(function() { put('inner', _movie.name); }); }"}});
  ASSERT_EQ(authorMovieInASprite(bundle, "b.scriptSyntax = #javascript\nb.scriptText = kOuter",
                                 {{"kOuter",
                                   "function exitFrame() { sprite(1).movie.later(); put('outer', _movie.name); "
                                   "_movie.halt(); }"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "// inner b.vmov \n// outer a.vmov ");
}

// A go to another movie drops what the promises of the movie left had still to do, as a movie's end does: they do not
// run in the movie that has come, on its sprites, once the handler that went returns, whether that movie's startMovie
// is in Ormel or in JavaScript, or the go is made by one of the jobs. Those that its own startMovie makes run, and so
// do those of a movie whose handler sends the movie of a window to another.
TEST(JavaScriptMovies, PromisesOfAMovieLeftDoNotRunInTheNextMovie) {
  const char* going = R"(//
async function later() { await 0; put('a later', _movie.name); sprite(1).locH = 200; }
function exitFrame() {
  Promise.resolve().then(function() { put('a job', _movie.name); sprite(1).locH = 300; });
  later();
  _movie.go(1, 'b');
})";
  const char* sendingWindow = R"(//
var n = 0, w;
function startMovie() { w = window()._new('w.vmov'); w.open(); }
function exitFrame() {
  if (++n == 2) {
    Promise.resolve().then(function() { put('a job', _movie.name); });
    w.movie.go(1, 'b');
  }
  if (n == 4) _movie.halt();
  _movie.go(_movie.frame);
})";
  const char* jsNext =
      "//\nfunction startMovie() { Promise.resolve().then(function() { put('b job', _movie.name); }); }\n"
      "function exitFrame() { put('b frame', sprite(1).locH); _movie.halt(); }";
  const char* goingInAJob = R"(//
function exitFrame() {
  Promise.resolve().then(function() { _movie.go(1, 'b'); });
  Promise.resolve().then(function() { put('a job', _movie.name); });
})";
  const char* ormelNext =
      "on startMovie\n  put \"b start\"\nend\non exitFrame\n  put \"b frame\", sprite(1).locH\n  halt\nend";
  const struct {
    const char* first;
    const char* next;
    const char* heard;
  } rows[] = {
      {going, ormelNext, "\"b start\"\n\"b frame\" 30"},
      {going, jsNext, "// b job b.vmov \n// b frame 30 "},
      {sendingWindow, "on startMovie\n  put \"b start\"\nend", "\"b start\"\n// a job a.vmov "},
      {goingInAJob, jsNext, "// b job b.vmov \n// b frame 30 "},
  };
  for (const auto& row : rows) {
    TestBundle bundle;
    for (const auto& [name, script] : {std::pair{"a.vmov", row.first}, std::pair{"b.vmov", row.next},
                                       std::pair{"w.vmov", "on exitFrame\n  go the frame\nend"}}) {
      ASSERT_EQ(bundle.author(name,
                              "m = new(#script)\nm.scriptType = #movie\nif kText starts \"//\" then "
                              "m.scriptSyntax = #javascript\nm.scriptText = kText\nbeginRecording\n"
                              "sprite(1).member = new(#shape)\nsprite(1).loc = point(30, 30)\nupdateFrame\n"
                              "endRecording",
                              {{"kText", script}}),
                "");
    }
    const auto played = playWithLog(bundle, 20);
    EXPECT_EQ(played.output, row.heard) << played.log;
  }
}

// A handler that turns the trace on returns as it would without it, and the handlers after it are traced line by line,
// as in Ormel.
TEST(JavaScriptMovies, AHandlerThatTurnsTheTraceOnReturns) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov",
                          "m = new(#script)\nm.scriptType = #movie\nm.scriptSyntax = #javascript\nm.scriptText = kText",
                          {{"kText",
                            "function startMovie() {\n  _movie.traceScript = 1;\n  put('start ends');\n}\n"
                            "function enterFrame() {\n  put('frame');\n  _movie.halt();\n}"}}),
            "");
  const auto [output, log] = playWithLog(bundle, 3);
  EXPECT_NE(output.find("--> put('start ends');\n// start ends \n"), std::string::npos) << output;
  EXPECT_NE(output.find("Handler: enterFrame \n"), std::string::npos) << output;
  EXPECT_NE(output.find("--> put('frame');\n// frame \n--> _movie.halt();"), std::string::npos) << output;
  EXPECT_EQ(log.find("Script error"), std::string::npos) << log;
}

// An actor whose stepFrame fails while a handler's updateStage steps it stops itself only, in JavaScript as in Ormel:
// the handler goes on after updateStage.
TEST(JavaScriptMovies, AnActorThatThrowsDuringUpdateStageStopsItselfOnly) {
  const struct {
    const char* movie;
    const char* actor;
    const char* heard;
  } rows[] = {
      {"global n\non exitFrame\n  n = n + 1\n  if n = 2 then\n    (the "
       "actorList).add(sprite(1).scriptInstanceList[1])\n"
       "    updateStage\n    put \"after\"\n    (the actorList).deleteAll()\n  end if\n  go the frame\nend",
       "on stepFrame me\n  put \"step\"\n  put 1 / 0\nend", "\"step\"\nerror 6\n\"after\""},
      {"// the actor steps while the stage is updated\nvar n = 0;\nfunction exitFrame() {\n  n = n + 1;\n"
       "  if (n == 2) {\n    _movie.actorList.add(sprite(1).scriptInstanceList[1]);\n    _movie.updateStage();\n"
       "    put('after');\n    _movie.actorList = list();\n  }\n  _movie.go(_movie.frame);\n}",
       "// throws\nfunction stepFrame(me) { put('step'); throw new Error('no'); }", "// step \nerror 4\n// after "},
  };
  for (const auto& row : rows) {
    TestBundle bundle;
    ASSERT_EQ(authorSpriteMovie(bundle, "a.vmov", {{"kMovie", row.movie}, {"kSprite", row.actor}}), "");
    HeadlessPlayer player(bundle);
    player.tick(20);
    EXPECT_EQ(player.output(), row.heard) << row.movie;
  }
}

}  // namespace ruvi
