/*
 * Opens streams for addresses that the path rules allow, and paces waiting for the network. A
 * NetWait clears the player's abort flag when made; next() then lets the transfer move on and
 * tells whether to keep waiting, and finish() gives the outcome. The status is shared between the
 * two.
 */
#include "movie/file/net_wait.h"

#include "movie/modules/hosting.h"
#include "movie/records/player_record.h"
#include "movie/upcalls.h"
#include "platform/files/path_search.h"
#include "registry/files/file_object.h"
#include "registry/registry.h"

namespace ruvi {

Ref<IZunStream2> newUrlStream(const PathRef& url) {
  Ref<IZunFile2> file;
  Ref<IZunStream2> stream;
  const bool made = path_IsAllowed(url) && succeeded(reg_CreateInstance(kUrlFileClassId, file)) &&
                    succeeded(file->SetPathFromString(path_ToString(url))) &&
                    succeeded(file->NewStream(kDefaultStreamBuffer, stream));
  return made ? stream : nullptr;
}

bool path_IsStreamUrlAllowed(IZunStream2& stream) {
  Ref<IZunMIOProperties> properties;
  std::string address;
  if (failed(stream.GetProperties(properties)) || failed(properties->Get(key::kMioRealUrl, address))) return true;
  bool allowed = false;
  if (succeeded(properties->Get(key::kMioDomainAllowed, allowed))) return allowed;
  allowed = path_IsUrlAllowed(address);
  // The answer is stored with the stream, so later calls skip the address test.
  properties->SetValue(key::kMioDomainAllowed, allowed);
  return allowed;
}

NetWait::NetWait(PlayerRecord& player) : player_(player) { player.abortWait = false; }

bool NetWait::next() {
  const bool working =
      managerAnswered_ ? shell_PollStatus(player_, status_) : reg_IdleNetManager(player_, false, status_);
  // Once the manager has reported work, later rounds poll the shell instead, and the flag never
  // goes back.
  managerAnswered_ |= working;
  if (!working || failed(status_)) return false;
  if (!player_.abortWait && !plr_PeriodicYield(player_)) return true;
  status_ = kErrWaitCancelled;
  return false;
}

ZunResult NetWait::finish() {
  // Polls once more, but never over a failure or a cancelled wait.
  if (managerAnswered_ && status_ == kOk) shell_PollStatus(player_, status_);
  return status_;
}

}  // namespace ruvi
