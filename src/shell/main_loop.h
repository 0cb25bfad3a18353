// Ticks a projector sixty times a second, as a display link would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ruvi {

struct PlayOptions {
  std::string bundle;
  bool headless = false;
  // Headless, with a tick's real time between ticks as a window's run has, so that a benchmark can set one beside
  // the other: the caches and the processor cool between paced ticks alike.
  bool paced = false;
  std::optional<uint64_t> ticks;
  std::string screenshot;
};

// Answers the exit status.
int playBundle(const PlayOptions& options);

}  // namespace ruvi
