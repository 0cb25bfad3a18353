// Plays a movie file as the player opens one from a bundle: a few frames, then a click and a key on the stage. A
// script that runs on for long, as one whose loop a damaged number bounds, is ended as Escape ends it in a window.
#include <string_view>

#include "platform/input/event_record.h"
#include "support/headless_player.h"

namespace {

constexpr int kTicksToPlay = 4;
constexpr uint8_t kKeyA = 0;
// A running script lets the shell look at its events once in some hundred thousand of its steps, a few milliseconds;
// this many looks in one frame, or one event, end the movie.
constexpr int kShellTurnsPerFrame = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace ruvi;
  static const TempFolder bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=movie.vmov\n");
  bundle.write("movie.vmov", {reinterpret_cast<const char*>(bytes), size});
  int turns = 0;
  HeadlessPlayer player(bundle, [&turns](Engine& engine) {
    auto& idle = engine.record().callbacks.idle;
    idle = [shell = idle, &turns] { return ++turns > kShellTurnsPerFrame || (shell && shell()); };
  });
  for (int tick = 0; tick < kTicksToPlay; ++tick, turns = 0) {
    if (!player.tick()) return 0;
  }
  player.click({320, 240});
  turns = 0;
  player.key(kKeyA, 'a');
  turns = 0;
  player.tick();
  return 0;
}
