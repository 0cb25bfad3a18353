// The network manager. Its list of records is the engine thread's alone: a worker touches only its own record.
#pragma once

#include <vector>

#include "interfaces/host/movie.h"
#include "interfaces/host/notifications.h"
#include "interfaces/hosting/module_hosting.h"
#include "net/mio/stream_cache.h"
#include "net/mio/transfer_record.h"
#include "registry/callback.h"

namespace ruvi {

// Null when there is none.
Ref<IZunVtMovie> activeMovie(IZunCallback& callback);
// The number that tells movies apart; -1 when it cannot be had.
int64_t net_MovieInstance(IZunVtMovie* movie);

class NetManagerObject final : public Component<IZunNetManager, IZunNotificationClient> {
 public:
  static constexpr ZunID kClassId = kNetManagerClassId;

  explicit NetManagerObject(IZunCallback& callback) : callback_(&callback) {}
  ~NetManagerObject() override { closeTransfers(); }
  ZunResult init();

  // Also answers IZunBrowserServices, through which an embedding application takes over the transfers.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  ZunResult Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client,
                StartedTransfer& started) override;
  ZunResult Post(std::string_view url, PostBody body, IZunStream2& destination, IZunInetUrlClient* client,
                 StartedTransfer& started) override;
  ZunResult OpenUrl(std::string_view url, Ref<IZunInetUrl>& object) override;
  ZunResult Abort(std::string_view url) override;
  void SetPreCheck(UrlPreCheck check) override { preCheck_ = std::move(check); }

  StreamCacheObject& GetCache() override { return *cache_; }
  void SetBrowserName(BrowserName name) override { browserName_ = std::move(name); }
  BrowserName GetBrowserName() override { return browserName_; }
  ZunResult SetProxy(ProxyKind kind, const Proxy& proxy) override { return main_->SetProxy(kind, proxy); }
  ZunResult GetProxy(ProxyKind kind, Proxy& proxy) override { return main_->GetProxy(kind, proxy); }
  bool IsHostServicesMode() override { return hostServices_; }

  ZunResult SetStreamStatus(int64_t& flag) override;
  ZunResult GetStreamStatus(std::string_view url, StreamStatusRecord& status) override;
  ZunResult Notify(const ZunID& id, void* data, void* refCon) override;

  bool Idle(ZunResult& status) override;
  bool IsTransferring() override;
  void Shutdown() override;

  // A download is moved on by every Idle for as long as it is watched.
  void watch(NetDownload& download) { downloads_.push_back(&download); }
  void forget(NetDownload& download) { std::erase(downloads_, &download); }
  void abortTransferTo(const IZunStream2& destination, ZunResult result);

 private:
  class BrowserServices;

  ZunResult checkUrl(std::string_view url) const;
  ZunResult start(std::string_view url, std::optional<PostBody> body, IZunStream2& destination,
                  IZunInetUrlClient* client, StartedTransfer& started);
  Ref<TransferRecord> findRecord(std::string_view url);
  void removeDelivered();
  void mio_ProcessNetStreams();
  void closeTransfers();
  void reportChanges();
  ZunResult tellAnotherMovie();
  void getCachedStatus(const PathRef& url, StreamStatusRecord& status);

  Ref<IZunCallback> callback_;
  Ref<IZunBrowserServices> main_;
  Ref<IZunBrowserServices> alternate_;  // An application's services, when they serve only marker URLs.
  bool hostServices_ = false;
  Ref<StreamCacheObject> cache_ = makeRef<StreamCacheObject>();
  BrowserName browserName_;
  UrlPreCheck preCheck_;
  std::vector<Ref<TransferRecord>> records_;  // Newest first.
  std::vector<NetDownload*> downloads_;
  bool reportsStatus_ = false;
  Ref<IZunVtMovie> statusTarget_;
};

}  // namespace ruvi
