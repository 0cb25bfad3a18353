#include "shell/main_loop.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "net/inet/ftp_client.h"
#include "platform/base/clock.h"
#include "platform/base/log.h"
#include "platform/files/folders.h"
#include "platform/fonts/font_catalog.h"
#include "platform/input/system_events.h"
#include "platform/window/display.h"
#include "platform/window/gl_driver.h"
#include "shell/end_signals.h"
#include "shell/projector.h"

namespace ruvi {
namespace {

constexpr int64_t kTickMicroseconds = 1'000'000 / kTicksPerSecond;
constexpr uint64_t kLeastTurnMicroseconds = 1000;

int fail(std::string_view reason) {
  logLine("{}", reason);
  return EXIT_FAILURE;
}

bool writePng(const Frame& frame, const std::string& path) {
  png_image image = {.version = PNG_IMAGE_VERSION,
                     .width = static_cast<png_uint_32>(frame.width),
                     .height = static_cast<png_uint_32>(frame.height),
                     .format = PNG_FORMAT_BGRA};
  return !frame.pixels.empty() && png_image_write_to_file(&image, path.c_str(), 0, frame.pixels.data(), 0, nullptr);
}

// Sleeps until the next tick is due, or until the movie's frame is when that comes first, but never less than the
// settings ask. Ticks that were missed are not made up.
class DisplayLink {
 public:
  void waitForTick(int32_t leastMilliseconds, uint32_t frameDueMilliseconds) {
    const auto now = static_cast<int64_t>(time_Microseconds());
    int64_t next = last_ + kTickMicroseconds;
    if (frameDueMilliseconds > 0) next = std::min(next, now + int64_t{frameDueMilliseconds} * 1000);
    last_ = std::max({next, last_ + int64_t{leastMilliseconds} * 1000, now});
    time_Wait(last_ - now);
  }

 private:
  int64_t last_ = time_Microseconds();
};

// A headless run paced on the real clock, while the movie keeps its stepped one. Ticks that were missed are not made
// up.
class RealPace {
 public:
  void waitForTick() {
    next_ = std::max(next_ + std::chrono::microseconds(kTickMicroseconds), std::chrono::steady_clock::now());
    std::this_thread::sleep_until(next_);
  }

 private:
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

int play(Settings settings, const PlayOptions& options) {
  std::optional<SteppedClock> clock;
  if (options.headless) clock.emplace();
  Projector projector(std::move(settings));
  Engine& engine = projector.engine();
  DisplayLink link;
  RealPace pace;
  // Headless, the ticks of the run are those of the movie's clock, so the time that a turn waits counts too, whether
  // a script's `go` waits for its frame's transition or a script's loop reads the clock until it moves on. The run
  // may end in the middle of such a wait, with the frame shown then.
  const auto ranOut = [&](uint64_t turns) {
    return options.ticks && (clock ? clock->ticksPassed() : turns) >= *options.ticks;
  };
  std::optional<Frame> lastShown;
  uint64_t lastTurn = 0;
  engine.endRunWhen([&] {
    if (shell_EndSignalled()) return true;
    // A script that runs for ever reads the stepped clock too seldom to move it on by itself, and would hold the run
    // on its tick for ever. So each turn that the shell gets takes a millisecond at least, about what the work between
    // two turns takes on the real clock.
    if (clock) {
      const uint64_t sinceLastTurn = time_Microseconds() - lastTurn;
      if (sinceLastTurn < kLeastTurnMicroseconds) time_Wait(kLeastTurnMicroseconds - sinceLastTurn);
      lastTurn = time_Microseconds();
    }
    if (clock && ranOut(0) && !lastShown) lastShown = engine.window().readBack();
    return lastShown.has_value();
  });
  for (uint64_t turns = 0; !ranOut(turns) && !shell_EndSignalled() && projector.tick(); ++turns) {
    if (clock && options.paced) pace.waitForTick();
    clock ? clock->advanceTicks() : link.waitForTick(projector.sleepMilliseconds(), projector.dueMilliseconds());
  }
  engine.endRunWhen(nullptr);
  // On a display a frame without OpenGL layers goes into the window as the window holds it, and OpenGL's surface may
  // still have the size the window had before the desktop resized it.
  const auto lastFrame = [&] { return options.headless ? engine.window().readBack() : engine.window().shown(); };
  const bool shot = options.screenshot.empty() || writePng(lastShown ? *lastShown : lastFrame(), options.screenshot);
  projector.finish();
  if (engine.hasFailed()) return EXIT_FAILURE;
  return shot ? EXIT_SUCCESS : fail(options.screenshot + ": the screenshot could not be written");
}

}  // namespace

int playBundle(const PlayOptions& options) {
  path_SetBundleFolder(path_FromText(options.bundle));
  Settings settings = readSettings();
  if (!settings.problem.empty()) return fail(settings.problem);
  ftp_SetAnonymousPassword(settings.anonymousFtpPassword);
  if (!options.headless) {
    if (const auto problem = ui_OpenDisplay()) return fail(*problem + "; try --headless");
    // The fonts are read on a thread of their own, started only now: the display's input method reads its compose
    // table a character at a time, which costs a lock a character once the process has a second thread.
    fnt_StartReadingFonts();
    ui_StartSensors();
    // The GL driver that the windows draw with loads beside the movie's opening. It starts last: loading holds the
    // dynamic loader's lock for tens of milliseconds, and every new thread takes that lock as it starts.
    gl_StartLoadingDriver();
  }
  shell_CatchEndSignals();
  const int status = play(std::move(settings), options);
  ui_CloseDisplay();
  return status;
}

}  // namespace ruvi
