// What the player needs of the shell, which defines it.
#pragma once

#include "platform/engine/player_instance.h"
#include "platform/input/event_record.h"

namespace ruvi {

struct CoreGlobals;

bool shell_PlayerOpen(PlayerInstance& player, EngineData& data, Window* window);
void shell_PlayerClose(PlayerInstance& player);
void shell_PlayerAttachWindow(PlayerInstance& player, Window* window);
// Waits for a movie that is still arriving. A failure leaves its reason as the player error.
bool shell_PlayerOpenMovie(PlayerInstance& player, const PathRef& path);
void shell_PlayerPlay(PlayerInstance& player);
// Halts a playing instance: its frame, timers and sounds hold still until shell_PlayerPlay.
void shell_PlayerPause(PlayerInstance& player);
// Sends prepareMovie, begins the frame's sprites, draws it, and sends startMovie.
bool shell_PlayerPrepareMovie(PlayerInstance& player, int frame);
void shell_PlayerRefresh(PlayerInstance& player);
// One engine step of a player that is playing. Answers the milliseconds until it has more to do.
uint32_t shell_PlayerStepInstance(PlayerInstance& player);
// Sends stopMovie and ends the sprites.
void shell_PlayerStop(PlayerInstance& player);
StopCode shell_PlayerTakeStopCode(PlayerInstance& player);
bool shell_PlayerHandleEvent(PlayerInstance& player, const EventRecord& record);
bool shell_IsBusyCursorShown(const CoreGlobals& core);

}  // namespace ruvi
