// The state machine that plays a bundle's movies one after another.
#pragma once

#include "shell/engine.h"
#include "shell/settings.h"

namespace ruvi {

class Projector {
 public:
  explicit Projector(Settings settings);

  // One turn of the main loop. False once the application should end.
  bool tick();
  // How long the main loop rests after a tick, at least.
  int32_t sleepMilliseconds() const;
  // The milliseconds after the last tick at which the movie's next frame falls due, or 0 when it gave none.
  uint32_t dueMilliseconds() const { return due_; }
  // Stops the movie that is playing, if any.
  void finish();

  Engine& engine() { return engine_; }

 private:
  enum class State { Starting, OpenNext, Running, Paused, CloseMovie, BetweenMovies, Quit, Exit };

  State start();
  State openNext();
  State run();
  State closeMovie();
  State betweenMovies();

  Settings settings_;
  Engine engine_;
  State state_ = State::Starting;
  size_t next_ = 0;
  uint32_t due_ = 0;
};

}  // namespace ruvi
