// Waiting on the engine's thread for data that another thread downloads.
#pragma once

#include "platform/base/result.h"

namespace ruvi {

struct PlayerRecord;

constexpr ZunResult kErrWaitCancelled = 0x80045208;

class NetWait {
 public:
  explicit NetWait(PlayerRecord& player);

  // Lets the network work for a round. False when nothing is being transferred, or the wait was interrupted.
  bool next();
  // Ends the wait; answers what the network reported, or kErrWaitCancelled.
  ZunResult finish();

 private:
  PlayerRecord& player_;
  ZunResult status_ = kOk;
  bool managerAnswered_ = false;
};

}  // namespace ruvi
