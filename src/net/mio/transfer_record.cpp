#include "net/mio/transfer_record.h"

#include "registry/keys.h"

namespace ruvi {

std::string_view streamStateName(StreamState state) {
  constexpr std::string_view kNames[] = {"NoInformation", "Connecting", "Started",   "InProgress",
                                         "Complete",      "Error",      "PreFetched"};
  return kNames[static_cast<size_t>(state)];
}

template <class Change>
bool TransferRecord::update(StreamState state, Change change) {
  const std::scoped_lock lock(mutex_);
  if (status_.ended()) return false;
  status_.state = state;
  changed_ = true;
  change();
  return true;
}

ZunResult TransferRecord::HeadersReceived(IZunStream2& stream) {
  const auto realUrl = object_->FindHeader(key::kMioRealUrl);
  const bool running = update(StreamState::Started, [&] {
    if (realUrl && status_.url.starts_with(MarkerUrlPrefix)) status_.url = *realUrl;
  });
  return running && client_ ? client_->HeadersReceived(stream) : kOk;
}

ZunResult TransferRecord::DataReceived(IZunStream2& stream, const TransferProgress& progress) {
  const bool running = update(StreamState::InProgress, [&] { status_.progress = progress; });
  return running && client_ ? client_->DataReceived(stream, progress) : kOk;
}

void TransferRecord::TransferDone(ZunResult result, IZunStream2& stream) {
  bool first = false;
  update(result == kOk ? StreamState::Complete : StreamState::Error, [&] { status_.result = result; });
  {
    const std::scoped_lock lock(mutex_);
    first = !std::exchange(done_, true);
  }
  if (first && client_) client_->TransferDone(result, stream);
}

// The status ends here, but the client still hears TransferDone when the object delivers it.
ZunResult TransferRecord::TransferEnded(ZunResult result, IZunStream2& stream) {
  update(result == kOk ? StreamState::Complete : StreamState::Error, [&] { status_.result = result; });
  return client_ ? client_->TransferEnded(result, stream) : kOk;
}

void TransferRecord::refuse(ZunResult result) {
  refused_ = update(StreamState::Error, [&] {
    status_.result = result;
    done_ = true;
  });
}

void TransferRecord::close(ZunResult result) {
  abort(result);
  if (done()) return;
  destination_->SetStatus(result);
  TransferDone(result, *destination_);
}

TransferStatus TransferRecord::status() const {
  const std::scoped_lock lock(mutex_);
  return status_;
}

bool TransferRecord::done() const {
  const std::scoped_lock lock(mutex_);
  return done_;
}

std::optional<TransferStatus> TransferRecord::takeChange() {
  const std::scoped_lock lock(mutex_);
  return std::exchange(changed_, false) ? std::optional(status_) : std::nullopt;
}

}  // namespace ruvi
