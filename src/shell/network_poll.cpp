#include <thread>

#include "movie/modules/hosting.h"
#include "movie/upcalls.h"

namespace ruvi {

// Whether a transfer ran is asked first, so that the caller looks once more after the round that ended the last one.
bool shell_PollStatus(PlayerRecord& player, ZunResult& status) {
  // Real time, on the stepped clock too: it is a server that we wait for.
  constexpr std::chrono::microseconds kPause(500);
  const auto manager = reg_GetNetManager(player);
  const bool transferring = manager && manager->IsTransferring();
  if (transferring) std::this_thread::sleep_for(kPause);
  reg_IdleNetManager(player, false, status);
  return transferring;
}

}  // namespace ruvi
