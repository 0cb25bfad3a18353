// The manager's record of one transfer. It stands between the URL object and the requester's client, and so hears, on
// the transfer's thread, what the engine's thread later reports.
#pragma once

#include <mutex>

#include "interfaces/module/net_manager.h"

namespace ruvi {

// URLs that begin so name data that the embedding application serves; the real URL arrives with the response.
inline constexpr std::string_view MarkerUrlPrefix = "http://ruvihost.invalid/";

std::string_view streamStateName(StreamState state);
// How a status shows a result: its low 16 bits, signed.
inline int16_t shortCode(ZunResult result) { return static_cast<int16_t>(result); }

struct TransferStatus {
  std::string url;
  StreamState state = StreamState::Connecting;
  ZunResult result = kOk;
  TransferProgress progress;

  bool ended() const { return state == StreamState::Complete || state == StreamState::Error; }
};

class TransferRecord final : public Component<IZunInetUrlClient> {
 public:
  TransferRecord(std::string_view url, IZunInetUrl& object, IZunStream2& destination, IZunInetUrlClient* client,
                 bool hostServed)
      : object_(&object),
        destination_(&destination),
        client_(client),
        hostServed_(hostServed),
        status_{std::string(url)} {}

  ZunResult HeadersReceived(IZunStream2& stream) override;
  ZunResult DataReceived(IZunStream2& stream, const TransferProgress& progress) override;
  void TransferDone(ZunResult result, IZunStream2& stream) override;
  ZunResult TransferEnded(ZunResult result, IZunStream2& stream) override;

  // For a transfer that never started; its client is not told.
  void refuse(ZunResult result);
  bool wasRefused() const { return refused_; }
  ZunResult abort(ZunResult result) { return done() ? kOk : object_->Abort(result); }
  // Ends it now, also when the application that runs it would answer an abort only later.
  void close(ZunResult result);

  bool writesTo(const IZunStream2& stream) const { return destination_ == &stream; }
  bool isHostServed() const { return hostServed_; }
  TransferStatus status() const;
  bool done() const;
  // The status, if it has changed since it was last taken.
  std::optional<TransferStatus> takeChange();

 private:
  // Answers false, and changes nothing, once the transfer has ended.
  template <class Change>
  bool update(StreamState state, Change change);

  const Ref<IZunInetUrl> object_;
  const Ref<IZunStream2> destination_;
  const Ref<IZunInetUrlClient> client_;
  const bool hostServed_;
  bool refused_ = false;

  mutable std::mutex mutex_;  // Never held during a call to another object.
  TransferStatus status_;
  bool changed_ = true;
  bool done_ = false;  // The client has heard TransferDone, or never will.
};

}  // namespace ruvi
