// The URL object: one HTTP transfer on a thread of its own, or the commands of an FTP upload.
//
// The worker holds a reference, and reaches the stream and the client only under the object's lock. Delivery takes both
// away under that lock, so nothing is called after TransferDone, however long the worker takes to notice an abort.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "interfaces/host/notifications.h"
#include "net/inet/ftp_client.h"
#include "net/inet/http_transfer.h"
#include "registry/callback.h"

namespace ruvi {

class ProxySettings {
 public:
  ZunResult set(ProxyKind kind, const Proxy& proxy);
  ZunResult get(ProxyKind kind, Proxy& proxy) const;
  const Proxy& http() const { return http_; }

 private:
  Proxy ftp_;
  Proxy http_;
};

// Transfers that have ended and wait to be delivered. Any thread may post.
class CompletionQueue {
 public:
  void post(Ref<IZunInetIdle> transfer);
  void deliverAll();

 private:
  std::mutex mutex_;
  std::vector<Ref<IZunInetIdle>> ended_;
};

class CZunInetUrl final : public Component<IZunInetUrl, IZunInetIdle, IZunInetFtp, IZunNotificationClient>,
                          private HttpListener {
 public:
  static constexpr ZunID kClassId = ZunID("A7BC0117-0B36-11D0-B8ED-0020AF233A70");

  // Without a queue the object delivers as soon as it ends, on its worker.
  explicit CZunInetUrl(ProxySettings proxies = {}, const std::shared_ptr<CompletionQueue>& queue = nullptr)
      : proxies_(std::move(proxies)), queue_(queue), delivery_(queue ? Delivery::Queued : Delivery::AtOnce) {}
  // Made through the registry: the host decides, at the first Get or Post, how it is delivered.
  explicit CZunInetUrl(IZunCallback& callback) : callback_(&callback), delivery_(Delivery::Undecided) {}
  ~CZunInetUrl() override { DeliverCompletion(); }

  ZunResult Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client) override;
  ZunResult Post(std::string_view url, IZunStream2& destination, PostBody body, IZunInetUrlClient* client) override;
  ZunResult Abort(ZunResult result) override;
  ZunResult Reserved(std::string_view) override { return kOk; }

  size_t GetHeaderCount() override;
  std::optional<Header> GetHeader(size_t index) override;
  std::optional<std::string> FindHeader(std::string_view name) override;
  std::optional<int64_t> GetContentLength() override;
  ZunResult SetHeader(size_t index, const Header& header) override;
  ZunResult SetHeaderCount(size_t count) override;
  ZunResult ClearHeaders() override;
  ZunResult GetStatusLine(std::string& line) override;
  int32_t GetStatusCode() override;
  ZunResult ParseUrl(std::string_view url, UrlParts& parts) override { return ParseInetUrl(url, parts); }
  ZunResult SetProxy(ProxyKind kind, const Proxy& proxy) override { return proxies_.set(kind, proxy); }
  ZunResult GetProxy(ProxyKind kind, Proxy& proxy) override { return proxies_.get(kind, proxy); }

  // Only for an object that delivers on the host's idle pass.
  ZunResult EnableIdleCalls(bool enable) override;
  void DeliverCompletion() override;
  ZunResult Notify(const ZunID& id, void* data, void* refCon) override;

  ZunResult Connect(std::string_view host, std::string_view user, std::string_view password, uint16_t port) override;
  ZunResult Close() override;
  ZunResult PutFile(std::string_view localPath, std::string_view remoteName) override;
  ZunResult ChangeFolder(std::string_view folder) override;
  ZunResult SetOption(FtpProgressProc progress) override;

 private:
  enum class State { Unused, Running, Ended, Delivered };
  enum class Delivery { Undecided, Queued, OnIdle, AtOnce };

  ZunResult start(std::string_view url, IZunStream2& destination, std::optional<PostBody> body,
                  IZunInetUrlClient* client);
  ZunResult prepareDelivery();
  ZunResult startWorker(HttpRequest request);
  void FinishTransfer(ZunResult result);
  CFTP& ftp();

  void onStatusLine(std::string_view line) override;
  ZunResult onHeaders(HeaderTable headers, std::optional<int64_t> contentLength) override;
  ZunResult onBody(ByteSpan block) override;

  ProxySettings proxies_;
  const std::weak_ptr<CompletionQueue> queue_;
  const Ref<IZunCallback> callback_;
  Delivery delivery_;
  bool idleRegistered_ = false;
  std::unique_ptr<CFTP> ftp_;

  std::recursive_mutex mutex_;  // A client may call back.
  std::condition_variable_any aborted_;
  State state_ = State::Unused;
  ZunResult result_ = kOk;
  std::weak_ptr<CHTTPAsync> http_;  // The worker's.
  Ref<IZunStream2> stream_;
  Ref<IZunInetUrlClient> client_;
  std::string statusLine_;
  HeaderTable headers_;
  size_t headerCount_ = 0;  // A caller fills rows first, and then says how many count.
  std::optional<int64_t> contentLength_;
  TransferProgress progress_;
};

}  // namespace ruvi
