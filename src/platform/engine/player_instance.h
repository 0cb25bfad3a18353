// One running player: that of the stage, or of a movie in a window. The shell's state machine acts on its stop code.
#pragma once

#include "platform/engine/engine_record.h"

namespace ruvi {

class Window;

enum class PlayState { Stopped = -1, Playing = 1, Paused = 2 };
enum class StopCode { None = 0, MovieEnded = 1, Halt = 2, Quit = 3, Restart = 4, ShutDown = 5 };

struct PlayerInstance {
  EngineData* engineData = nullptr;
  MovieContext* context = nullptr;
  Window* window = nullptr;
  PlayState state = PlayState::Stopped;
  StopCode stopCode = StopCode::None;
  bool noAutoplay = false;
  bool inWindow = false;  // plays a movie in a window, not on the stage
  bool closing = false;
  bool waitingForClick = false;
  bool inUserEvent = false;
};

inline bool shell_IsActivePlayer(const PlayerInstance* player) {
  return player && player->engineData && player->engineData->mainPlayer == player;
}

}  // namespace ruvi
