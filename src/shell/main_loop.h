// Ticks a projector sixty times a second, as a display link would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ruvi {

struct PlayOptions {
  std::string bundle;
  bool headless = false;
  std::optional<uint64_t> ticks;
  std::string screenshot;
};

// Answers the exit status.
int playBundle(const PlayOptions& options);

}  // namespace ruvi
