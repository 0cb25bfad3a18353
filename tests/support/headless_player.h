// The real engine, headless and on the stepped clock, for tests that go through scripts and movies.
//
// Sources use \n for line ends. In the output each `put` is a line, without its " -- " and the last line end; a script
// error adds the line "error 7".
//
//   EXPECT_EQ(authored("put the frame"), "1");
//
//   TestBundle bundle;
//   bundle.author("a.vmov", "m = new(#script) ...", {{"kText", "on startMovie ..."}});
//   HeadlessPlayer player(bundle);
//   player.click({10, 10});
//   EXPECT_EQ(player.output(), "...");
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/clock.h"
#include "shell/projector.h"
#include "support/temp_folder.h"

namespace ruvi {

// Texts that an authoring script finds in globals of those names, already declared; their \n become RETURN.
using ScriptTexts = std::map<std::string, std::string>;

// Collects what an engine prints.
class OutputCapture {
 public:
  void attach(Engine& engine);
  // What came since the last call.
  std::string take();

 private:
  std::string text_;
};

// A new empty movie, as ruvi-author opens it.
class AuthoringSession {
 public:
  AuthoringSession();
  ~AuthoringSession();

  // These answer the output. The first runs a whole script's handler `main`.
  std::string runScript(std::string_view script);
  std::string run(std::string_view statements, const ScriptTexts& texts = {});
  // Steps the movie that is being made.
  std::string tick(int count = 1);
  bool save(const std::string& path);

  Engine& engine() { return engine_; }

 private:
  SteppedClock clock_;
  OutputCapture output_;
  Engine engine_{"Author"};
};

// The output of the statements in a session of their own.
std::string authored(std::string_view statements, const ScriptTexts& texts = {});

// Statements that put, for red, blue, green, yellow and magenta in that order, the most pixels of that colour on any
// one row of the image `img`: the widths that a table's coloured cells are drawn at.
constexpr std::string_view kPutWidestColourRuns = R"(
colours = [rgb(255, 0, 0), rgb(0, 0, 255), rgb(0, 255, 0), rgb(255, 255, 0), rgb(255, 0, 255)]
most = [0, 0, 0, 0, 0]
repeat with y = 0 to img.height - 1
  counts = [0, 0, 0, 0, 0]
  repeat with x = 0 to img.width - 1
    k = colours.getPos(img.getPixel(x, y))
    if k > 0 then counts[k] = counts[k] + 1
  end repeat
  repeat with k = 1 to 5
    most[k] = max(most[k], counts[k])
  end repeat
end repeat
put most)";

class TestBundle : public TempFolder {
 public:
  // Makes a movie, and answers the script's output. The first one made is the one that plays.
  std::string author(const std::string& name, std::string_view statements, const ScriptTexts& texts = {});
};

// Statements that make a score script of each text in the globals `names` ("kA, kB"), in that order, each in
// JavaScript when it starts with "//".
std::string scoreScriptsOf(std::string_view names);

// Writes in the bundle a world file of the six boxes "box1" to "box6" as `whole`, its first half as "cut.w3d", and a
// copy whose every seventh byte from the 40th is turned as `damaged`.
void writeBoxWorldFiles(TestBundle& bundle, const std::string& whole, const std::string& damaged);

// Makes a movie whose sprite 1 is a black square at (10, 10) to (50, 50) for `frames` frames, with the movie script
// kMovie, the frame script kFrame and the behaviour kSprite, each in JavaScript when it starts with "//". Answers the
// output.
std::string authorSpriteMovie(TestBundle& bundle, const std::string& name, ScriptTexts scripts, int frames = 1);

// Makes the movie "a.vmov" of one frame, which its frame script kFrame holds (by default kLoopOnFrame): `members`
// makes its members, kMovie (when given) is its movie script, and `sprites` fills the frame's channels as the score
// records. Answers the output.
std::string authorFrameMovie(TestBundle& bundle, std::string_view members, std::string_view sprites,
                             ScriptTexts scripts = {});

// The movie "a.vmov" of one recorded frame, whose member 1 is `script`, the script kScript of `type` in `syntax`, and
// member 2 `bitmap`, a blank bitmap of `width` by `height`. `recorded` goes in the frame's recording and `after` runs
// once it is recorded.
struct ScriptedBitmapMovie {
  std::string type = "#movie";
  std::string syntax;  // Ormel when empty
  int width = 8, height = 8;
  std::string recorded;
  std::string after;
};
// Makes the movie with kScript as `scriptText`; answers the output.
std::string authorScriptedBitmap(TestBundle& bundle, const ScriptedBitmapMovie& movie, const std::string& scriptText);

// Sprite 1 of a movie that shows a new 3D member `m`, made ready by the statements `setUp`. The sprite takes `rect`,
// or with a `loc` keeps the member's default rectangle about that point. With a `frameScript` the movie's frames have
// that frame script (kLoopOnFrame keeps the movie on its frame); `recorded` adds statements to the score's recording,
// and `readBack` runs once it is recorded.
struct BehaviourSprite {
  std::string setUp;
  std::string rect = "rect(100, 100, 300, 250)";
  std::string loc;
  int frames = 1;
  std::string frameScript;
  std::string recorded;
  std::string readBack;
  std::string syntax;  // the behaviour's, such as #javascript; Ormel when empty
};
inline constexpr const char* kLoopOnFrame = "on exitFrame\n  go the frame\nend\n";
// A behaviour's exitFrame handler that holds the movie on its frame and runs `statements` at its `count`th call.
std::string exitFrameAt(int count, const std::string& statements);
// That handler, which at its second call joins the world file `file`, in the movie's folder, to its sprite's world,
// the member in w, and then runs `statements`.
std::string joinedAtSecondExitFrame(const std::string& file, const std::string& statements);
// Makes a movie whose sprite shows a new 3D member with the behaviour given, if any; answers the output.
std::string authorWorldBehaviour(TestBundle& bundle, const std::string& behaviour, const BehaviourSprite& sprite = {});

class HeadlessPlayer {
 public:
  // Opens the bundle's first movie, up to its startMovie; `prepare` sees the engine before the movie starts.
  explicit HeadlessPlayer(const TempFolder& bundle, const std::function<void(Engine&)>& prepare = {});
  ~HeadlessPlayer();

  // False once the player has ended.
  bool tick(int count = 1);
  // Each posts its events and ticks once.
  void post(const EventRecord& event);
  void click(GfxPoint point);
  void key(uint8_t keyCode, uint32_t character, uint8_t modifiers = 0);

  std::string output() { return output_.take(); }
  // As 0xRRGGBB.
  uint32_t pixel(int x, int y);
  Engine& engine() { return projector_->engine(); }

 private:
  SteppedClock clock_;
  OutputCapture output_;
  std::unique_ptr<Projector> projector_;
};

// What the bundle's first movie printed in its first `ticks` ticks, and what went to standard error meanwhile.
struct PlayedWithLog {
  std::string output;
  std::string log;
};
PlayedWithLog playWithLog(const TempFolder& bundle, int ticks);

}  // namespace ruvi
