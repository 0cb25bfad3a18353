// The running engine with its stage: everything that is started before the first movie opens. Members start in their
// order and stop in reverse, which also undoes a start that fails halfway.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/player_instance.h"
#include "platform/window/window.h"
#include "registry/registry.h"

namespace ruvi {

struct MovieScriptEnv;

class Engine {
 public:
  // The run mode is "Projector" for the player and "Author" for the authoring program.
  explicit Engine(std::string runMode = "Projector");
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the stage's player, which has no movie yet, and runs the start-up script.
  bool openStage();

  EngineRecord& record() { return record_; }
  EngineData* data() { return &data_; }
  PlayerInstance& player() { return player_; }
  Window& window() { return window_; }
  MovieScriptEnv& env();

  // Fires timers and delivers the input that has arrived.
  void serviceEvents();
  // One step of the stage's movie and of those in windows. Answers the milliseconds until the stage's movie has
  // something to do, or 0 when it does not say.
  uint32_t step();
  bool isActive() const { return active_; }
  // Asked whenever a script or an effect that waits gives the shell its turn: true ends the run there, stopping the
  // script, as closing the window would.
  void endRunWhen(std::function<bool()> ended) { runEnded_ = std::move(ended); }

  // Writes the player's last error, which names the file, as a failure.
  void reportPlayerError(const PathRef& file);
  // Whether a script error was reported, or a movie could not be opened or saved.
  bool hasFailed() const { return failed_; }

 private:
  void installCallbacks();
  void deliver(const EventRecord& record);

  std::string runMode_;
  RegistryScope registry_;
  Window window_;
  EngineRecord record_;
  EngineData data_;
  PlayerInstance player_;
  std::function<bool()> runEnded_;
  bool active_ = true;
  bool failed_ = false;
};

}  // namespace ruvi
