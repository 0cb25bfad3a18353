// Waiting on the engine's thread for data that another thread downloads.
#pragma once

#include "platform/files/path_ref.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

struct PlayerRecord;

constexpr ZunResult kErrWaitCancelled = 0x80045208;

// A stream over a network address, not open yet; null when the network module is missing or refuses the address.
Ref<IZunStream2> newUrlStream(const PathRef& url);
// Whether the movie may use the address that a stream really comes from. The stream remembers the answer.
bool path_IsStreamUrlAllowed(IZunStream2& stream);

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
