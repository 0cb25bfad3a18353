// The tour as a user meets it: the player program in a window of a virtual X display, driven by real clicks, drags
// and keys. It starts a display of its own, and is skipped where none can be started.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "support/headless_player.h"
#include "support/temp_folder.h"
#include "support/tour_landmarks.h"

namespace ruvi {
namespace {

constexpr uint32_t kPatienceMilliseconds = 60'000;

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

// A program run in the background, stopped at the end unless it has ended.
class Background {
 public:
  // With standard output and error to files when named, and `keep` left open for the program.
  Background(std::vector<std::string> arguments, const std::string& folder, const std::string& output = "",
             int keep = -1) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    for (const auto& [name, fd] : {std::pair{output + ".out", 1}, std::pair{output + ".err", 2}}) {
      if (output.empty()) break;
      const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0 || dup2(file, fd) < 0) _exit(127);
    }
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keep) close(fd);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  ~Background() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  pid_t pid() const { return pid_; }

  // The exit status once it has ended, waiting for it up to the patience.
  std::optional<int> status() {
    for (const uint32_t start = time_Milliseconds(); !status_ && time_Milliseconds() - start < kPatienceMilliseconds;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      if (!status_) time_Wait(20'000);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Waits for a line in what the file holds, up to the patience.
bool waitForLine(const TempFolder& folder, const std::string& name, const std::string& line) {
  for (const uint32_t start = time_Milliseconds(); time_Milliseconds() - start < kPatienceMilliseconds;) {
    if (folder.read(name).find(line + "\n") != std::string::npos) return true;
    time_Wait(20'000);
  }
  return false;
}

// Waits until the file holds `text` and nothing more.
bool waitForOutput(const TempFolder& folder, const std::string& name, const std::string& text) {
  for (const uint32_t start = time_Milliseconds(); time_Milliseconds() - start < kPatienceMilliseconds;) {
    const std::string now = folder.read(name);
    if (now == text) return true;
    if (now.size() > text.size()) return false;
    time_Wait(20'000);
  }
  return false;
}

struct Screenshot {
  int width = 0;
  std::vector<uint8_t> rgb;

  explicit Screenshot(const std::string& path) {
    png_image image = {.version = PNG_IMAGE_VERSION};
    if (!png_image_begin_read_from_file(&image, path.c_str())) return;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
    width = static_cast<int>(image.width);
  }
  // As 0xRRGGBB.
  uint32_t at(int x, int y) const {
    const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
  }
};

bool near(uint32_t pixel, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 4) {
      return false;
    }
  }
  return true;
}

bool toolsInstalled() { return installed("Xvfb") && installed("xdotool") && installed("setxkbmap"); }

// Starts a virtual display for the process and its children, and answers its number ("" when it did not start).
std::string startDisplay(const TempFolder& folder, std::unique_ptr<Background>& display) {
  // Xvfb picks a free display and writes its number to the pipe. It must not reset when its last client leaves, or
  // the keyboard layout set before the player connects is lost and xdotool types through keys it remaps on the fly,
  // which a slow player may read only after they are mapped back.
  int numbered[2];
  if (pipe(numbered) != 0) return "";
  display = std::make_unique<Background>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(numbered[1]), "-nolisten", "tcp", "-noreset",
                               "-screen", "0", "1024x768x24"},
      folder.path(), folder / "xvfb", numbered[1]);
  close(numbered[1]);
  std::string number;
  for (char c; read(numbered[0], &c, 1) == 1 && c != '\n';) number += c;
  close(numbered[0]);
  if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  return number;
}

TEST(DisplayTour, AnswersRealClicksDragsAndKeys) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TempFolder folder;
  std::filesystem::copy(RUVI_TOUR_FOLDER, folder / "tour");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");

  // A French keyboard has a key of its own for é, as a user's would.
  ASSERT_EQ(std::system("setxkbmap fr"), 0);
  Background player({RUVI_PROGRAM, "tour", "--screenshot", "shot.png"}, folder.path(), folder / "player");
  const std::string window = "xdotool search --sync --name '^tour$' ";
  auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };

  // The name field, then the button; xdotool pauses between the steps of a gesture as a hand would, and a hand
  // waits for the movie to show before it clicks, which takes longer on a busy machine.
  ASSERT_EQ(act("sleep 2 mousemove --window %1 410 338 click 1 sleep 0.2 type --delay 100 mé"), 0);
  // Home and End move the caret, shift with Home selects back to the start, and the command key copies and pastes;
  // neither they nor a page key is typed into the text, while a command letter that is no editing shortcut is.
  ASSERT_EQ(act("key --delay 100 Home X End Y shift+Home ctrl+c End ctrl+v ctrl+b Prior Next"), 0);
  ASSERT_EQ(act("sleep 0.2 mousemove --window %1 318 395 click 1"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"Welcome, XAdaméYXAdaméYb\""))
      << folder.read("player.out") << folder.read("player.err");
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"The bell rings again at its cue ring\""));

  // The moon follows the pointer from where it is taken to where it is let go.
  ASSERT_EQ(act("mousemove --window %1 520 190 mousedown 1 sleep 0.2 mousemove --window %1 480 175 sleep 0.2 "
                "mousemove --window %1 440 160 sleep 0.2 mouseup 1"),
            0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"The moon rests at point(440, 160)\""))
      << folder.read("player.out") << folder.read("player.err");

  ASSERT_EQ(act("key Escape"), 0);
  EXPECT_EQ(player.status(), 0) << folder.read("player.err");
  const Screenshot shot(folder / "shot.png");
  ASSERT_EQ(shot.width, 640);
  // The garden's sky at its top, from the colours that its script gives, and the moon, lit, where it was dropped.
  EXPECT_TRUE(near(shot.at(5, 5), 0x08293D)) << std::hex << shot.at(5, 5);
  const uint32_t moon = shot.at(440, 160), left = shot.at(520, 175);
  EXPECT_GT(moon >> 16, 180u) << std::hex << moon;
  EXPECT_LT(left >> 16, 100u) << std::hex << left;
}

// An editable text member's sprite takes real keys: Home and End move the caret, Ctrl with a letter selects all,
// cuts, copies, pastes and undoes the last edit, and neither they, a Ctrl letter that is no shortcut, nor the page
// keys are typed. F1 has the movie show the text.
TEST(DisplayTour, EditsATextSpriteWithRealKeys) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TestBundle bundle;
  ASSERT_EQ(bundle.author("keys.vmov", R"(
    m = new(#text)
    m.name = "note"
    m.text = "ab"
    m.fontSize = 24
    m.editable = 1
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = "on keyUp" & RETURN & "if the keyCode = 122 then put member(" & QUOTE & "note" & QUOTE & ").text" & RETURN & "end"
    beginRecording
    sprite(1).member = m
    sprite(1).loc = point(100, 100)
    set the frameScript to f.number
    updateFrame
    endRecording)"),
            "");
  TempFolder folder;
  std::filesystem::copy(bundle.path(), folder / "keys");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  ASSERT_EQ(std::system("setxkbmap us"), 0);
  Background player({RUVI_PROGRAM, "keys"}, folder.path(), folder / "player");
  const std::string window = "xdotool search --sync --name '^keys$' ";
  auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };
  ASSERT_EQ(act("sleep 2 mousemove --window %1 110 112 click 1 sleep 0.2 key --delay 100 ctrl+a ctrl+x ctrl+z End H "
                "Home S End ctrl+a ctrl+c End ctrl+v ctrl+v ctrl+z Z ctrl+z ctrl+b Prior Next F1"),
            0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"SabHSabH\""))
      << folder.read("player.out") << folder.read("player.err");
  ASSERT_EQ(act("key Escape"), 0);
  EXPECT_EQ(player.status(), 0) << folder.read("player.err");
}

// Real double clicks: the second press is a double click to the scripts, a lone click and two slow ones are not, and
// in an edited field, whose scripts hear both presses, a double click selects the word that typing then replaces. F1
// has the movie show the text once a click elsewhere has ended the editing.
TEST(DisplayTour, TellsADoubleClickFromSingleOnes) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TestBundle bundle;
  ASSERT_EQ(bundle.author("clicks.vmov", R"(
    m = new(#field)
    m.name = "note"
    m.text = "hello world"
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = "on mouseDown" & RETURN & "put the doubleClick" & RETURN & "end" & RETURN & "on keyUp" & RETURN & "if the keyCode = 122 then put member(" & QUOTE & "note" & QUOTE & ").text" & RETURN & "end"
    beginRecording
    sprite(1).member = m
    sprite(1).loc = point(100, 100)
    sprite(1).editable = 1
    set the frameScript to f.number
    updateFrame
    endRecording)"),
            "");
  TempFolder folder;
  std::filesystem::copy(bundle.path(), folder / "clicks");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  ASSERT_EQ(std::system("setxkbmap us"), 0);
  Background player({RUVI_PROGRAM, "clicks"}, folder.path(), folder / "player");
  const std::string window = "xdotool search --sync --name '^clicks$' ";
  auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };
  // Each step goes once the player has answered the last, so that a busy machine cannot deliver a slow click with
  // the one before it, and each waits a second more, past the desktop's double-click time.
  const std::pair<const char*, const char*> steps[] = {
      {"sleep 2 mousemove --window %1 400 300 click 1", " -- 0\n"},
      {"sleep 1 click --repeat 2 1", " -- 0\n -- 1\n"},
      {"sleep 1 click 1", " -- 0\n"},
      {"sleep 1 click 1", " -- 0\n"},
      {"sleep 1 mousemove --window %1 140 112 click --repeat 2 1", " -- 0\n -- 1\n"},
      {"sleep 0.2 key X sleep 0.2 mousemove --window %1 400 300 click 1", " -- 0\n"},
      {"sleep 0.2 key F1", " -- \"hello X\"\n"},
  };
  std::string said;
  for (const auto& [actions, answer] : steps) {
    ASSERT_EQ(act(actions), 0) << actions;
    said += answer;
    ASSERT_TRUE(waitForOutput(folder, "player.out", said)) << actions << "\n" << folder.read("player.out");
  }
  ASSERT_EQ(act("key Escape"), 0);
  EXPECT_EQ(player.status(), 0) << folder.read("player.err");
}

// A sprite at the window's right edge hears the pointer go when the pointer leaves the window over that edge, and no
// mouseWithin while it is away, though the desktop tells of no move outside the window; the mouseLoc is where the
// pointer is. It hears the pointer come again as it comes back.
TEST(DisplayTour, ASpriteAtTheWindowsEdgeHearsThePointerLeaveTheWindow) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TestBundle bundle;
  ASSERT_EQ(bundle.author("edge.vmov", R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    square = new(#bitmap)
    square.image = art
    square.regPoint = point(0, 0)
    square.scriptText = kRolls
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = "on keyUp" & RETURN & "put the mouseLoc" & RETURN & "end"
    beginRecording
    sprite(1).member = square
    sprite(1).loc = point(600, 200)
    set the frameScript to f.number
    updateFrame
    endRecording)",
                          {{"kRolls",
                            "on mouseEnter\nput \"enter\"\nend\non mouseWithin\nput \"within\"\nend\n"
                            "on mouseLeave\nput \"leave\"\nend"}}),
            "");
  TempFolder folder;
  std::filesystem::copy(bundle.path(), folder / "edge");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  ASSERT_EQ(std::system("setxkbmap us"), 0);
  Background player({RUVI_PROGRAM, "edge"}, folder.path(), folder / "player");
  const std::string window = "xdotool search --sync --name '^edge$' ";
  auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };
  ASSERT_EQ(act("sleep 2 mousemove --window %1 620 220"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"within\"")) << folder.read("player.out");
  ASSERT_EQ(act("mousemove --window %1 700 220"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"leave\"")) << folder.read("player.out");
  ASSERT_EQ(act("key F1"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- point(700, 220)")) << folder.read("player.out");
  ASSERT_EQ(act("mousemove --window %1 622 222"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"enter\"\n -- \"within\"")) << folder.read("player.out");
  ASSERT_EQ(act("key Escape"), 0);
  EXPECT_EQ(player.status(), 0) << folder.read("player.err");
  const std::string said = folder.read("player.out");
  const size_t left = said.find(" -- \"leave\"\n");
  EXPECT_EQ(said.substr(left, said.find("enter", left) - left), " -- \"leave\"\n -- point(700, 220)\n -- \"") << said;
}

// A stage window that the desktop moves or gives another size, as the user dragging it or its edge does, tells its
// movie with moveWindow or resizeWindow, and its rect and the stage's edges read where it now is: a stage that is not
// resizable keeps its own size in the window, while the window's rect reads the size it has, and a resizable one takes
// the new size where the window lies, so that placing the stage where it is leaves the window there. A move or a size
// that the movie gives the stage itself is not told back to it. Before, the desktop's resize reached no script, the
// rect kept the old size, and a resizable stage's edges were put at the screen's corner, where the window then jumped.
// The screenshot of the grown stage is the window as it shows, its red sprite at the corner and the stage's white
// beside and below it; it was once drawn again by OpenGL, whose surface still had the old size, so the stage lay at
// the picture's foot with black above it and to its right.
// The screenshot of a stage that kept its size shows it whole in the larger window; the window's new picture once held
// none of it, and stayed black but where the stage changed afterwards.
TEST(DisplayTour, TheStageWindowMovedOrResizedOnTheDesktopTellsItsMovie) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  struct Step {
    std::string action;  // xdotool's, on the window
    std::string heard;   // the line that the movie then puts
  };
  struct Place {
    int x, y;
    uint32_t color;
  };
  struct Row {
    std::string name;
    std::string handlers;
    std::vector<Step> steps;
    std::vector<Place> shown = {};  // pixels of an 800 by 600 screenshot, when given
  };
  const std::string edges = "(the stage).rect && the stageLeft && the stageTop && the stageRight && the stageBottom";
  const std::vector<Row> rows = {
      {"moved",
       "on moveWindow\nput \"moved\" && (the stage).rect && the stageLeft && the stageTop\nend\n"
       "on keyUp\n(the stage).rect = rect(50, 60, 690, 540)\nput (the stage).rect, the stageLeft, the stageTop\nend",
       {{"windowmove %1 300 200", " -- \"moved rect(300, 200, 940, 680) 300 200\""},
        {"key F1", " -- rect(50, 60, 690, 540) 50 60"}}},
      {"resized",
       "on resizeWindow\nput \"resized\" && (the stage).rect && the stageRight && the stageBottom\nend\n"
       "on keyUp\n(the stage).rect = rect(50, 60, 450, 360)\nput (the stage).rect\nend",
       {{"windowsize %1 800 600", " -- \"resized rect(192, 144, 992, 744) 832 624\""},
        {"key F1", " -- rect(50, 60, 450, 360)"}}},
      {"kept",
       "on resizeWindow\nput \"kept\" && (the stage).rect && the stageRight && the stageBottom\nend",
       {{"windowsize %1 800 600", " -- \"kept rect(192, 144, 992, 744) 832 624\""}},
       {{5, 5, 0xFF0000}, {315, 235, 0xFF0000}, {325, 5, 0xFFFFFF}, {5, 245, 0xFFFFFF}, {635, 475, 0xFFFFFF}}},
      {"grown",
       "on startMovie\n(the stage).resizable = 1\nend\n"
       "on resizeWindow\nput (the stage).rect, the stageLeft, the stageTop, the stageRight\nend\n"
       "on keyUp\nthe fixStageSize = TRUE\nthe centerStage = FALSE\nput (the stage).rect\nend",
       {{"windowsize %1 800 600", " -- rect(192, 144, 992, 744) 192 144 992"},
        {"key F1", " -- rect(192, 144, 992, 744)"}},
       {{5, 5, 0xFF0000}, {315, 235, 0xFF0000}, {325, 5, 0xFFFFFF}, {5, 245, 0xFFFFFF}, {795, 595, 0xFFFFFF}}},
      {"moved-and-grown",
       "on startMovie\n(the stage).resizable = 1\nend\n"
       "on moveWindow\nput \"moved\" && " +
           edges +
           "\nend\n"
           "on resizeWindow\nput \"resized\" && " +
           edges +
           "\nend\n"
           "on keyUp\n(the stage).rect = rect(100, 50, 500, 350)\nput \"set\" && " +
           edges + "\nend",
       {{"windowmove %1 300 200", " -- \"moved rect(300, 200, 940, 680) 300 200 940 680\""},
        {"windowsize %1 800 600", " -- \"resized rect(300, 200, 1100, 800) 300 200 1100 800\""},
        {"windowsize %1 500 400", " -- \"resized rect(300, 200, 800, 600) 300 200 800 600\""},
        {"key F1", " -- \"set rect(100, 50, 500, 350) 100 50 500 350\""}}},
  };
  TempFolder folder;
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  ASSERT_EQ(std::system("setxkbmap us"), 0);
  // Each row in a lambda of its own, so that a row that fails leaves the others played.
  const auto play = [&](const Row& row) {
    const auto& [name, handlers, steps, shown] = row;
    TestBundle bundle;
    ASSERT_EQ(bundle.author(name + ".vmov", R"(
    f = new(#script)
    f.scriptType = #score
    f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
    s = new(#script)
    s.scriptType = #movie
    s.scriptText = kMovie
    r = new(#shape)
    r.filled = 1
    r.pattern = 1
    beginRecording
    set the frameScript to f.number
    sprite(1).member = r
    sprite(1).rect = rect(0, 0, 320, 240)
    sprite(1).color = rgb(255, 0, 0)
    updateFrame
    endRecording)",
                            {{"kMovie", handlers}}),
              "");
    std::filesystem::copy(bundle.path(), folder / name);
    Background player({RUVI_PROGRAM, name, "--screenshot", name + ".png"}, folder.path(), folder / name);
    const std::string window = "xdotool search --sync --name '^" + name + "$' ";
    auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };
    std::string heard;
    for (size_t step = 0; step < steps.size(); ++step) {
      ASSERT_EQ(act((step == 0 ? "sleep 2 " : "") + steps[step].action), 0) << steps[step].action;
      ASSERT_TRUE(waitForLine(folder, name + ".out", steps[step].heard)) << folder.read(name + ".out");
      heard += steps[step].heard + "\n";
    }
    ASSERT_EQ(act("sleep 1 key Escape"), 0);
    EXPECT_EQ(player.status(), 0) << folder.read(name + ".err");
    EXPECT_EQ(folder.read(name + ".out"), heard);
    if (shown.empty()) return;
    const Screenshot shot(folder / (name + ".png"));
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.rgb.size(), size_t{800 * 600 * 3});
    for (const auto& [x, y, color] : shown) EXPECT_EQ(shot.at(x, y), color) << x << ", " << y;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    play(row);
  }
}

// Each movie's first frame, the one that the player shows right after it starts on a display, where it loads the GL
// driver while the movie opens. The colours are the scripts': row 2 of the welcome's sky, and row 204 of it through its
// text box; the world's night sky above and below it, its floor, and what its script built.
TEST(DisplayTour, ShowsEachMoviesFirstFrameInAWindow) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TempFolder folder;
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  const auto nightSky = [](uint32_t p) { return near(p, 0x101434); };
  const std::vector<Landmark> welcome = {
      {"the sky's row 2", {2, 2, 3, 3}, nightSky, 1},
      {"the sky's row 204", {124, 204, 125, 205}, [](uint32_t p) { return near(p, 0x3D264D); }, 1},
  };
  std::vector<Landmark> world = {
      {"the night sky above", {5, 60, 6, 61}, nightSky, 1},
      {"the night sky below", {5, 470, 6, 471}, nightSky, 1},
      {"the floor",
       {300, 390, 340, 410},
       [](uint32_t p) { return greenOf(p) > redOf(p) + 20 && greenOf(p) > blueOf(p) + 20; },
       800},
  };
  world.insert(world.end(), std::begin(kTourWorldLandmarks), std::end(kTourWorldLandmarks));
  for (const auto& [movie, landmarks] : {std::pair{"welcome.vmov", welcome}, std::pair{"world.vmov", world}}) {
    std::filesystem::remove_all(folder / "tour");
    std::filesystem::copy(RUVI_TOUR_FOLDER, folder / "tour");
    folder.write("tour/ruvi.ini", std::string("[Movies]\n1=") + movie + "\n");
    Background player({RUVI_PROGRAM, "tour", "--ticks", "1", "--screenshot", "shot.png"}, folder.path(),
                      folder / "player");
    ASSERT_EQ(player.status(), 0) << movie << folder.read("player.err");
    const Screenshot shot(folder / "shot.png");
    ASSERT_EQ(shot.width, 640) << movie;
    for (const auto& [what, box, matches, least] : landmarks) {
      int count = 0;
      for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) count += matches(shot.at(x, y)) ? 1 : 0;
      }
      EXPECT_GE(count, least) << movie << ": " << what << ", " << std::hex << shot.at(box.left, box.top);
    }
  }
}

// On a display a player that shows no window still ends, and says why: one whose movie is missing tells it while the
// GL driver and the fonts may still be loading, and one whose driver cannot be loaded says so as its window fails.
TEST(DisplayTour, SaysWhyItShowsNoWindow) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TempFolder folder;
  std::filesystem::copy(RUVI_TOUR_FOLDER, folder / "tour");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  const struct {
    const char* movies;
    const char* environment;  // a setting for the player, if any
    int status;
    const char* said;
  } kRuns[] = {
      {"1=missing.vmov", "", 1, "The file was not found: "},
      {"1=world.vmov", "SDL_VIDEO_EGL_DRIVER=/nowhere/libEGL.so.1", 0,
       "Cannot open an OpenGL ES window: Could not load EGL library\n"},
  };
  for (const auto& [movies, environment, status, said] : kRuns) {
    folder.write("tour/ruvi.ini", std::string("[Movies]\n") + movies + "\n");
    std::vector<std::string> command = {"env", RUVI_PROGRAM, "tour", "--ticks", "1"};
    if (*environment) command.insert(command.begin() + 1, environment);
    Background player(command, folder.path(), folder / "player");
    EXPECT_EQ(player.status(), status) << movies;
    EXPECT_NE(folder.read("player.err").find(said), std::string::npos) << movies << folder.read("player.err");
  }
}

// A player whose alert waits for a click ends when it is asked to by SIGTERM, as it would at Escape. The desktop's
// dialog program here is one that waits until it is ended and leaves its number beside it. Before, the signal was only
// noted while the player waited for the dialog, so the run went on until someone dismissed it.
TEST(DisplayTour, EndsOnASignalWhileItsAlertWaits) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TempFolder folder;
  std::filesystem::copy(RUVI_TOUR_FOLDER, folder / "tour");
  folder.write("tour/ruvi.ini", "[Movies]\n1=missing.vmov\n");
  std::filesystem::create_directory(folder / "bin");
  const std::string dialog =
      folder.write("bin/zenity", "#!/bin/sh\n[ \"$1\" = --version ] && { echo 3.44.0; exit 0; }\necho $$ > \"" +
                                     folder / "dialog.pid" + ".new\"\nmv \"" + folder / "dialog.pid" + ".new\" \"" +
                                     folder / "dialog.pid" + "\"\nexec sleep 600\n");
  std::filesystem::permissions(dialog, std::filesystem::perms::owner_all);
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  Background player({"env", "PATH=" + folder / "bin" + ":" + std::getenv("PATH"), RUVI_PROGRAM, "tour"}, folder.path(),
                    folder / "player");
  bool shown = false;
  for (const uint32_t start = time_Milliseconds(); !shown && time_Milliseconds() - start < kPatienceMilliseconds;) {
    shown = std::filesystem::exists(folder / "dialog.pid");
    if (!shown) time_Wait(20'000);
  }
  ASSERT_TRUE(shown) << folder.read("player.err");
  ASSERT_EQ(kill(player.pid(), SIGTERM), 0);
  const std::optional<int> status = player.status();
  EXPECT_EQ(status, 1) << folder.read("player.err");
  // Without it the dialog is ended here, so that the player can end.
  if (!status) kill(std::stoi(folder.read("dialog.pid")), SIGKILL);
}

// The tour's world under real clicks: from the garden to the world, a click on the box names it and a drag across
// the world turns the camera round.
TEST(DisplayTour, TurnsAndPicksInTheWorld) {
  if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool or setxkbmap is not installed";
  TempFolder folder;
  std::filesystem::copy(RUVI_TOUR_FOLDER, folder / "tour");
  std::unique_ptr<Background> display;
  if (startDisplay(folder, display).empty()) GTEST_SKIP() << "Xvfb did not start: " << folder.read("xvfb.err");
  Background player({RUVI_PROGRAM, "tour"}, folder.path(), folder / "player");
  const std::string window = "xdotool search --sync --name '^tour$' ";
  auto act = [&](const std::string& actions) { return std::system(("timeout 60 " + window + actions).c_str()); };

  // A hand goes on once the garden has opened, and its bell rung, and clicks in the world once it has opened.
  ASSERT_EQ(act("sleep 2 mousemove --window %1 318 395 click 1"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"The bell rings again at its cue ring\""))
      << folder.read("player.out") << folder.read("player.err");
  ASSERT_EQ(act("mousemove --window %1 460 434 click 1"), 0);
  ASSERT_TRUE(
      waitForLine(folder, "player.out", " -- \"Drag to turn the world, click a model, press R to start again.\""))
      << folder.read("player.out") << folder.read("player.err");
  ASSERT_EQ(act("mousemove --window %1 196 240 click 1"), 0);
  ASSERT_TRUE(waitForLine(folder, "player.out", " -- \"You picked the box\""))
      << folder.read("player.out") << folder.read("player.err");
  ASSERT_EQ(act("mousemove --window %1 100 300 mousedown 1 sleep 0.2 mousemove --window %1 200 300 sleep 0.2 "
                "mousemove --window %1 300 300 sleep 0.2 mousemove --window %1 400 300 sleep 0.2 mouseup 1"),
            0);
  ASSERT_EQ(act("sleep 1 key Escape"), 0);
  EXPECT_EQ(player.status(), 0) << folder.read("player.err");
  EXPECT_NE(folder.read("player.out").find(" -- \"The camera looks from vector(-"), std::string::npos)
      << folder.read("player.out");
}

}  // namespace
}  // namespace ruvi
