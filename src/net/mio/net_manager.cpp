/*
 * Starts transfers, keeps records of them and drives them from `Idle`. A Get or Post passes
 * `checkUrl`, takes a transfer object from `main_` or, for some marker URLs, from `alternate_`,
 * and reports to a record in `records_`. `Idle` delivers completions, then lets the watched
 * downloads act on their news, and then drops finished records. `init` must have succeeded first,
 * because `main_` is used without a check. `Shutdown` repeats `Idle` for a limited time, closes
 * what is left, and closes the cache last.
 */
#include "net/mio/net_manager.h"

#include <algorithm>
#include <thread>

#include "net/inet/host_net.h"
#include "net/inet/inet_factory.h"
#include "net/inet/url.h"
#include "net/mio/net_download.h"
#include "net/mio/stream_attributes.h"

namespace ruvi {
namespace {

// The server is not on the engine's clock, so these are real time.
constexpr std::chrono::milliseconds kShutdownGrace(950);
// With a grace of 950 this gives at most about 190 rounds in `Shutdown`.
constexpr std::chrono::milliseconds kShutdownStep(5);

}  // namespace

// Holds nothing but its reference to the manager, so the new object made by each QueryInterface
// call acts just like an earlier one.
class NetManagerObject::BrowserServices final : public Component<IZunBrowserServices> {
 public:
  explicit BrowserServices(NetManagerObject& manager) : manager_(&manager) {}

  ZunResult SetHostCallback(const HostNetCallback& host) override {
    Ref<IZunBrowserServices> services;
    // Made first, so that a failure leaves the present services and their transfers as they are.
    if (const ZunResult result = manager_->callback_->CreateInstance(kHostNetClassId, services); failed(result)) {
      return result;
    }
    manager_->closeTransfers();  // The old services would no longer be asked to deliver them.
    manager_->main_ = services;
    return services->SetHostCallback(host);
  }

  // An application of the first version serves only marker URLs, and we do the rest ourselves.
  ZunResult GetEventProc(HostNetEventProc& procedure) override {
    if (const ZunResult result = manager_->main_->GetEventProc(procedure); failed(result)) return result;
    manager_->hostServices_ = true;
    Ref<IZunBrowserServices> own;
    // GetVersion asks `main_`, so it has to come before the exchange. Afterwards `main_` is our
    // own factory and `alternate_` the application's services. If ours cannot be made, the
    // application's stay in `main_` and are asked for every URL.
    if (GetVersion() <= 1 && succeeded(manager_->callback_->CreateInstance(CInetFactory::kClassId, own))) {
      manager_->alternate_ = std::exchange(manager_->main_, own);
    }
    return kOk;
  }

  ZunResult GotoUrl(std::string_view url, std::string_view target) override { return browser().GotoUrl(url, target); }
  ZunResult ShowStatus(std::string_view text) override { return browser().ShowStatus(text); }
  ZunResult SendExternalEvent(std::string_view text) override { return browser().SendExternalEvent(text); }
  bool DeliverAllCompletions(ZunResult& status) override { return manager_->Idle(status); }
  int32_t GetVersion() override { return manager_->main_->GetVersion(); }

 private:
  // Page changes, status texts and events are for the application, wherever the exchange above has
  // put its services.
  IZunBrowserServices& browser() const { return manager_->alternate_ ? *manager_->alternate_ : *manager_->main_; }

  Ref<NetManagerObject> manager_;
};

// The transfers start with the system's proxy, so that a linked member fetched before any script has reached the
// network takes it as a script's transfer does.
ZunResult NetManagerObject::init() {
  if (const ZunResult result = callback_->CreateInstance(CInetFactory::kClassId, main_); failed(result)) return result;
  if (const Proxy proxy = inet_SystemHttpProxy(); !proxy.host.empty()) main_->SetProxy(ProxyKind::Http, proxy);
  return kOk;
}

void* NetManagerObject::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (id == IZunBrowserServices::kId) return makeRef<BrowserServices>(*this)->QueryInterface(id, holder);
  return Component::QueryInterface(id, holder);
}

ZunResult NetManagerObject::checkUrl(std::string_view url) const {
  // Without a check set, the URL goes straight to the test of its kind.
  if (const ZunResult result = preCheck_ ? preCheck_(url) : kOk; result != kOk) return result;
  return net_UrlKind(url) == UrlKind::None ? kErrBadUrl : kOk;
}

ZunResult NetManagerObject::Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client,
                                StartedTransfer& started) {
  return start(url, std::nullopt, destination, client, started);
}

ZunResult NetManagerObject::Post(std::string_view url, PostBody body, IZunStream2& destination,
                                 IZunInetUrlClient* client, StartedTransfer& started) {
  return start(url, std::move(body), destination, client, started);
}

ZunResult NetManagerObject::start(std::string_view url, std::optional<PostBody> body, IZunStream2& destination,
                                  IZunInetUrlClient* client, StartedTransfer& started) {
  started = {};
  if (const ZunResult result = checkUrl(url); result != kOk) return result;
  const bool toAlternate = alternate_ && !body && url.starts_with(MarkerUrlPrefix);
  // Once there is an alternate, ordinary URLs and posts are ours, even a post to a marker URL.
  // Without one, `hostServices_` decides for all transfers alike.
  const bool hostServed = alternate_ ? toAlternate : hostServices_;
  Ref<IZunInetUrl> object;
  if (const ZunResult result = (toAlternate ? alternate_ : main_)->NewInetUrl(object); failed(result)) return result;

  // `removeDelivered` leaves refused records alone, so a new request for the same URL clears them
  // here.
  std::erase_if(records_, [&](const auto& old) { return old->wasRefused() && old->status().url == url; });
  const auto record = makeRef<TransferRecord>(url, *object, destination, client, hostServed);
  // Listed before the request goes out, so that a refused one can still be looked up, and in
  // front, so that `findRecord` meets the newest first.
  records_.insert(records_.begin(), record);
  const ZunResult result = body ? object->Post(url, destination, std::move(*body), record.get())
                                : object->Get(url, destination, record.get());
  if (result != kOk) {
    record->refuse(result);
    return result;
  }
  // The null object is how NetDownload learns that the application serves the URL; the header view
  // is given in both cases.
  started = {newHeaderView(*object), hostServed ? nullptr : object};
  return kOk;
}

ZunResult NetManagerObject::OpenUrl(std::string_view url, Ref<IZunInetUrl>& object) {
  object = nullptr;
  Ref<IZunInetUrl> made;
  ZunResult result = checkUrl(url);
  if (result == kOk) result = main_->NewInetUrl(made);
  if (result == kOk) result = made->Reserved(url);
  // With an application's services the answer is kOk and a null object, so callers must test the
  // object as well as the result.
  if (result == kOk && !hostServices_ && !alternate_) object = made;
  return result;
}

Ref<TransferRecord> NetManagerObject::findRecord(std::string_view url) {
  removeDelivered();
  const auto found = std::ranges::find_if(records_, [&](const auto& record) { return record->status().url == url; });
  return found == records_.end() ? nullptr : *found;
}

// While the movie is being told, a record stays until its end has been reported.
void NetManagerObject::removeDelivered() {
  if (reportsStatus_) return;
  std::erase_if(records_, [](const auto& record) { return record->status().ended() && !record->wasRefused(); });
}

ZunResult NetManagerObject::Abort(std::string_view url) {
  // Aborts the newest record of this URL. Finding none counts as success.
  const auto record = findRecord(url);
  return record ? record->abort(kErrTransferAborted) : kOk;
}

void NetManagerObject::abortTransferTo(const IZunStream2& destination, ZunResult result) {
  const auto found = std::ranges::find_if(records_, [&](const auto& record) { return record->writesTo(destination); });
  // Searched by destination, since several transfers may have the same URL. The extra reference
  // keeps the record alive should the abort take it out of the list.
  if (found != records_.end()) Ref(*found)->abort(result);
}

bool NetManagerObject::Idle(ZunResult& status) {
  status = kOk;
  if (alternate_) alternate_->DeliverAllCompletions(status);
  // An error from the alternate skips `main_` for this round, but downloads and records are still
  // seen to.
  const bool working = status == kOk && main_->DeliverAllCompletions(status);
  mio_ProcessNetStreams();
  removeDelivered();
  return working;
}

void NetManagerObject::mio_ProcessNetStreams() {
  // Loops over a copy that holds references, because `process` can call `forget`, which changes
  // `downloads_` and would upset a loop over it.
  for (const auto& download : std::vector<Ref<NetDownload>>(downloads_.begin(), downloads_.end())) download->process();
}

bool NetManagerObject::IsTransferring() {
  return std::ranges::any_of(records_, [](const auto& record) { return !record->status().ended(); });
}

void NetManagerObject::closeTransfers() {
  // The list is emptied before the closing begins, so that a call back into the manager finds no
  // record that is half closed.
  for (const auto& record : std::exchange(records_, {})) record->close(kErrTransferAborted);
}

void NetManagerObject::Shutdown() {
  int64_t off = 0;
  SetStreamStatus(off);
  // Transfers that the application serves are not waited for.
  const auto isOursAndRunning = [](const auto& record) { return !record->isHostServed() && !record->status().ended(); };
  const auto deadline = std::chrono::steady_clock::now() + kShutdownGrace;
  while (std::ranges::any_of(records_, isOursAndRunning) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kShutdownStep);
    ZunResult status = kOk;
    Idle(status);
  }
  closeTransfers();
  // Lets the downloads take in their last news while the cache is still open, since they commit to
  // its entries or fail them.
  mio_ProcessNetStreams();
  cache_->Close();
}

}  // namespace ruvi
