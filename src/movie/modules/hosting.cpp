/*
 * Sets up and tears down what a player keeps to host modules, and hands it out in between. The
 * class table and the notification table last from start to stop, while the network manager is
 * made on first request and shut down at the stop. A file-wide list keeps hosting players in the
 * order they started.
 */
#include "movie/modules/hosting.h"

#include "movie/modules/call_context.h"
#include "movie/modules/notifications.h"
#include "movie/modules/upcalls.h"
#include "movie/records/entry_scope.h"
#include "net/upcalls.h"
#include "platform/base/clock.h"
#include "registry/registry.h"

namespace ruvi {

namespace {

std::vector<PlayerRecord*> hostingPlayers;

}  // namespace

// When the newest player stops hosting, the one that started before it takes its place.
PlayerRecord* newestHostingPlayer() { return hostingPlayers.empty() ? nullptr : hostingPlayers.back(); }

void reg_StartPlayerHosting(PlayerRecord& player) {
  const EntryScope scope(player);
  hostingPlayers.push_back(&player);
  player.hosting = std::make_shared<ModuleHosting>();
  player.notifications = newNotificationTable();
  for (const std::string& name : player.hosting->classTable().duplicates()) {
    host_AlertPlixError(PlixError::DuplicateClass, name);
  }
}

void reg_StopPlayerHosting(PlayerRecord& player) {
  const EntryScope scope(player);
  // The manager shuts down while the class and notification tables still exist, and before the
  // player drops its reference.
  if (const auto manager = query<IZunNetManager>(player.netManager)) manager->Shutdown();
  player.netManager = nullptr;
  player.notifications.reset();
  player.hosting.reset();
  std::erase(hostingPlayers, &player);
}

const PlixClassTable& reg_GetPlixClassTable(const PlayerRecord& player) {
  static const PlixClassTable none;
  return player.hosting ? player.hosting->classTable() : none;
}

bool reg_IsTransitionClass(PlayerRecord& player, int32_t classKey) {
  return reg_IsTransitionClass(reg_GetPlixClassTable(player), Symbol{classKey});
}

Ref<IZunNetManager> reg_GetNetManager(PlayerRecord& player) {
  const EntryScope scope(player);
  if (!player.netManager) reg_CreateInstance(kNetManagerClassId, player.netManager);
  return query<IZunNetManager>(player.netManager);
}

Ref<IZunNetManager> reg_GetActiveNetManager() {
  PlayerRecord* player = reg_GetCallContext().player;
  return player ? reg_GetNetManager(*player) : nullptr;
}

bool reg_IdleNetManager(PlayerRecord& player, bool throttle, ZunResult& status) {
  // Idling reads the field directly, so it does not create a manager that nothing asked for.
  const auto manager = query<IZunNetManager>(player.netManager);
  status = manager ? kOk : kErrNoNetManager;
  if (!manager) return false;
  const uint32_t now = time_Milliseconds();
  // The unsigned difference survives a wrap of the clock: from 4294967290 to 10 is 16
  // milliseconds.
  if (throttle && now - player.netIdleTime < player.netIdleInterval) return true;
  player.netIdleTime = now;
  const EntryScope scope(player);
  return manager->Idle(status);
}

}  // namespace ruvi
