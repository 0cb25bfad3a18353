// What the search for the sprite under the pointer that hears rollovers adds to a frame and to a pointer move, in a
// score whose sprites want none.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// 150 squares of 20 across the stage, each with a behaviour that wants clicks only, and a frame that stays at tempo 60.
constexpr const char* kMovie = R"(m = new(#bitmap)
art = image(20, 20, 32)
art.fill(art.rect, rgb(0, 0, 0))
m.image = art
clicks = new(#script)
clicks.scriptType = #score
clicks.scriptText = "on mouseUp me" & RETURN & "end"
stays = new(#script)
stays.scriptType = #score
stays.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
beginRecording
the frameScript = stays.number
the frameTempo = 60
repeat with i = 1 to {}
  sprite(i).member = m
  sprite(i).loc = point(i * 37 mod 620, i * 11 mod 470)
  sprite(i).scriptNum = clicks.number
end repeat
updateFrame
endRecording)";

// Arg 1: the pointer moves once a tick, about the sprites; 0: it stays, and only the frame's look is made.
void FrameOverSpritesWithoutRollovers(benchmark::State& state) {
  TestBundle bundle;
  bundle.author("a.vmov", fmt::format(kMovie, 150));
  HeadlessPlayer player(bundle);
  player.tick(2);
  int step = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      player.tick();
      continue;
    }
    ++step;
    player.post({.type = EventType::MouseMoved, .point = {(step * 37) % 620, (step * 11) % 470}});
  }
}
BENCHMARK(FrameOverSpritesWithoutRollovers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruvi
