// What a player keeps for its modules: their classes, their notification clients and the network manager.
#pragma once

#include "interfaces/hosting/module_hosting.h"
#include "interfaces/module/net_manager.h"

namespace ruvi {

struct PlayerRecord;

// Over the registry that is open now.
void reg_StartPlayerHosting(PlayerRecord& player);
void reg_StopPlayerHosting(PlayerRecord& player);
// The player of calls that come from outside any entry point; null when none hosts modules.
PlayerRecord* newestHostingPlayer();

// Empty while the player hosts no modules.
const PlixClassTable& reg_GetPlixClassTable(const PlayerRecord& player);
bool reg_IsTransitionClass(PlayerRecord& player, int32_t classKey);

// Made on first use; null without the network module.
Ref<IZunNetManager> reg_GetNetManager(PlayerRecord& player);
// Answers whether a transfer is pending. With `throttle`, a call that comes too soon only answers true.
bool reg_IdleNetManager(PlayerRecord& player, bool throttle, ZunResult& status);

}  // namespace ruvi
