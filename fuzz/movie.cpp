// Plays a movie file as the player opens one from a bundle: a few frames, then a click and a key on the stage.
#include <string_view>

#include "platform/input/event_record.h"
#include "support/headless_player.h"

namespace {

constexpr int kTicksToPlay = 4;
constexpr uint8_t kKeyA = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace ruvi;
  static const TempFolder bundle;
  bundle.write("ruvi.ini", "[Movies]\n1=movie.vmov\n");
  bundle.write("movie.vmov", {reinterpret_cast<const char*>(bytes), size});
  HeadlessPlayer player(bundle);
  if (!player.tick(kTicksToPlay)) return 0;
  player.click({320, 240});
  player.key(kKeyA, 'a');
  player.tick();
  return 0;
}
