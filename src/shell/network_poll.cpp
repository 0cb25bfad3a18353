#include <thread>

#include "movie/modules/hosting.h"
#include "movie/upcalls.h"
#include "platform/base/clock.h"

namespace ruvi {

// Whether a transfer ran is asked first, so that the caller looks once more after the round that ended the last one.
bool shell_PollStatus(PlayerRecord& player, ZunResult& status) {
  // Real time, on the stepped clock too: it is a server that we wait for. The stepped clock passes the same time, so
  // that a wait for a server that sends nothing counts toward a headless run's ticks as any other wait does.
  constexpr std::chrono::microseconds kPause(500);
  const auto manager = reg_GetNetManager(player);
  const bool transferring = manager && manager->IsTransferring();
  if (transferring) {
    std::this_thread::sleep_for(kPause);
    if (time_IsStepped()) time_Wait(kPause.count());
  }
  reg_IdleNetManager(player, false, status);
  return transferring;
}

}  // namespace ruvi
