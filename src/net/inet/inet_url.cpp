/*
 * Runs one HTTP transfer per object on a detached thread and reports its end once. `start` checks
 * the request, opens the stream and starts the worker, whose reader calls `onStatusLine`,
 * `onHeaders` and `onBody`; `FinishTransfer` then records the result. `DeliverCompletion` tells
 * the client, either at once on the thread that finished or later from an idle notification or the
 * completion queue. `mutex_` guards `state_`, which goes from Unused over Running and Ended to
 * Delivered. The FTP calls are separate and go to a `CFTP` made on demand.
 */
#include "net/inet/inet_url.h"

#include <thread>

namespace ruvi {
namespace {

constexpr size_t kMaxRequestHeaders = 15;
constexpr size_t kMaxRequestHeaderText = 99;
// A stream has no way to say that it has room again, so a writer that finds it full sleeps and offers the rest anew.
constexpr std::chrono::milliseconds kFullStreamPause(4);

}  // namespace

ZunResult ProxySettings::set(ProxyKind kind, const Proxy& proxy) {
  if (kind != ProxyKind::Ftp && kind != ProxyKind::Http) return kErrBadParam;
  (kind == ProxyKind::Ftp ? ftp_ : http_) = proxy;
  return kOk;
}

ZunResult ProxySettings::get(ProxyKind kind, Proxy& proxy) const {
  if (kind != ProxyKind::Ftp && kind != ProxyKind::Http) return kErrBadParam;
  proxy = kind == ProxyKind::Ftp ? ftp_ : http_;
  return kOk;
}

void CompletionQueue::post(Ref<IZunInetIdle> transfer) {
  const std::scoped_lock lock(mutex_);
  ended_.push_back(std::move(transfer));
}

void CompletionQueue::deliverAll() {
  std::unique_lock lock(mutex_);
  // The list is taken out and the lock released first, so a client may cause another `post` while
  // it is being told. What is posted meanwhile waits for the next call.
  const auto ended = std::exchange(ended_, {});
  lock.unlock();
  for (const auto& transfer : ended) transfer->DeliverCompletion();
}

ZunResult CZunInetUrl::Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client) {
  return start(url, destination, std::nullopt, client);
}

ZunResult CZunInetUrl::Post(std::string_view url, IZunStream2& destination, PostBody body, IZunInetUrlClient* client) {
  if (body.contentType && breaksLine(*body.contentType)) return kErrBadParam;
  return start(url, destination, std::move(body), client);
}

ZunResult CZunInetUrl::start(std::string_view url, IZunStream2& destination, std::optional<PostBody> body,
                             IZunInetUrlClient* client) {
  std::unique_lock lock(mutex_);
  // No method here sets `state_` back to Unused, so a second start fails even after the first
  // transfer was delivered.
  if (state_ != State::Unused) return kErrTransferBusy;
  if (const ZunResult result = prepareDelivery(); failed(result)) return result;
  HttpRequest request = {.proxy = proxies_.http(), .body = std::move(body)};
  if (failed(ParseInetUrl(url, request.url)) || request.url.scheme != UrlScheme::Http) return kErrBadUrl;

  // `headerCount_` decides what is sent: with slots 0 to 3 filled and a count of 2, slots 2 and 3
  // are dropped. Both fields are emptied because the reply's headers will use them.
  headers_.resize(std::exchange(headerCount_, 0));
  request.headers = std::exchange(headers_, {});
  std::erase_if(request.headers, [](const Header& header) { return header.name.empty(); });
  state_ = State::Running;
  stream_ = &destination;
  client_ = client;
  ZunResult result = destination.Open(StreamMode::Write, StreamSettings::Sequential);
  if (!failed(result)) result = startWorker(std::move(request));
  lock.unlock();
  // From Running on, a failure reaches the caller as a completion and not as the return value. The
  // lock is released first, so that the client is not called with it held.
  if (failed(result)) FinishTransfer(result);
  return kOk;
}

ZunResult CZunInetUrl::prepareDelivery() {
  if (delivery_ != Delivery::Undecided) return kOk;
  delivery_ = Delivery::AtOnce;
  int32_t policy = 1;
  const auto host = query<IZunInetDeliveryPolicy>(*callback_);
  if (!host || failed(host->GetDeliveryPolicy(policy)) || policy != 0) return kOk;
  if (!query<IZunNotificationServices>(*callback_)) return kErrNoIdleCalls;
  // Must be set before the call, which refuses any other mode. `EnableIdleCalls` also locks
  // `mutex_` again while `start` holds it, so the mutex has to be recursive.
  delivery_ = Delivery::OnIdle;
  const ZunResult result = EnableIdleCalls(true);
  if (failed(result)) delivery_ = Delivery::AtOnce;
  return result;
}

ZunResult CZunInetUrl::EnableIdleCalls(bool enable) {
  const std::scoped_lock lock(mutex_);
  if (delivery_ != Delivery::OnIdle) return kErrNoIdleCalls;
  if (enable && idleRegistered_) return kOk;
  const auto services = query<IZunNotificationServices>(*callback_);
  if (!services) return kErrNoInterface;
  if (enable) {
    idleRegistered_ = succeeded(services->RegisterNotificationClient(*this, NotifyInetIdle));
  } else if (std::exchange(idleRegistered_, false)) {
    services->UnregisterNotificationClient(*this, &NotifyInetIdle);
  }
  return kOk;
}

ZunResult CZunInetUrl::Notify(const ZunID& id, void*, void*) {
  const Ref self(this);  // Delivery drops the services' hold on it.
  if (id == NotifyInetIdle) DeliverCompletion();
  return kOk;
}

// The thread is never joined: looking up a name cannot be interrupted, and nobody may have to wait for that.
ZunResult CZunInetUrl::startWorker(HttpRequest request) try {
  const auto http = std::make_shared<CHTTPAsync>();
  http_ = http;
  // The thread's own `Ref` keeps this object alive until `FinishTransfer` returns. `http_` is only
  // a weak link, through which `Abort` can interrupt the exchange while it lasts.
  std::thread([self = Ref(this), http, request = std::move(request)] {
    self->FinishTransfer(http->run(request, *self));
  }).detach();
  return kOk;
} catch (const std::system_error&) {
  return kErrNoWorker;
}

void CZunInetUrl::onStatusLine(std::string_view line) {
  const std::scoped_lock lock(mutex_);
  statusLine_ = line;
}

ZunResult CZunInetUrl::onHeaders(HeaderTable headers, std::optional<int64_t> contentLength) {
  const std::scoped_lock lock(mutex_);
  if (state_ != State::Running) return kErrTransferAborted;
  headers_ = std::move(headers);
  headerCount_ = headers_.size();
  contentLength_ = contentLength;
  progress_.contentLength = contentLength.value_or(0);
  // The client is called with the lock held and may call back on this thread, even `Abort`, which
  // empties both members; the temporary `Ref`s keep client and stream alive until the call
  // returns.
  if (client_) Ref(client_)->HeadersReceived(*Ref(stream_));
  return kOk;
}

ZunResult CZunInetUrl::onBody(ByteSpan block) {
  std::unique_lock lock(mutex_);
  for (ByteSpan rest = block; state_ == State::Running;) {
    size_t taken = 0;
    if (const ZunResult result = stream_->Write(rest, &taken); failed(result)) return result;
    rest = rest.subspan(taken);
    if (rest.empty()) {
      progress_.lastBlock = std::ssize(block);
      progress_.received += progress_.lastBlock;
      return client_ ? Ref(client_)->DataReceived(*Ref(stream_), progress_) : kOk;
    }
    // Waiting releases the lock, so `Abort` can get in and wake this thread; the loop then sees
    // that `state_` is no longer Running. After a partial write the rest is offered again without
    // a pause.
    if (taken == 0) aborted_.wait_for(lock, kFullStreamPause);
  }
  return kErrTransferAborted;
}

void CZunInetUrl::FinishTransfer(ZunResult result) {
  {
    const std::scoped_lock lock(mutex_);
    // `Abort` came first: its result stands and the worker's late one is dropped.
    if (state_ != State::Running) return;
    state_ = State::Ended;
    const ZunResult flushed = stream_->Flush();
    result_ = result != kOk ? result : flushed;
  }
  if (delivery_ == Delivery::AtOnce) DeliverCompletion();
  // Posted in either mode. A transfer already delivered is no longer Ended, so its turn in the
  // queue does nothing.
  if (const auto queue = queue_.lock()) queue->post(this);
}

void CZunInetUrl::DeliverCompletion() {
  std::unique_lock lock(mutex_);
  if (state_ != State::Ended) return;
  // Changed under the lock, so that of several threads arriving here only one delivers.
  state_ = State::Delivered;
  const Ref<IZunStream2> stream = std::move(stream_);
  const Ref<IZunInetUrlClient> client = std::move(client_);
  const ZunResult result = result_;
  lock.unlock();
  if (delivery_ == Delivery::OnIdle) EnableIdleCalls(false);
  if (client) client->TransferDone(result, *stream);
  stream->SetStatus(result);
}

ZunResult CZunInetUrl::Abort(ZunResult result) {
  const Ref self(this);
  Close();
  {
    const std::scoped_lock lock(mutex_);
    // A transfer that has ended but is not yet delivered also takes the abort's result. One that
    // never started stays Unused, and nothing is delivered for it. The client is told without
    // waiting for the worker to stop.
    if (state_ == State::Running) state_ = State::Ended;
    result_ = result;
    if (const auto http = http_.lock()) http->interrupt();
  }
  aborted_.notify_all();
  DeliverCompletion();
  return kOk;
}

size_t CZunInetUrl::GetHeaderCount() {
  const std::scoped_lock lock(mutex_);
  return headerCount_;
}

std::optional<Header> CZunInetUrl::GetHeader(size_t index) {
  const std::scoped_lock lock(mutex_);
  return index < headerCount_ ? std::optional(headers_[index]) : std::nullopt;
}

std::optional<std::string> CZunInetUrl::FindHeader(std::string_view name) {
  const std::scoped_lock lock(mutex_);
  return findHeader(std::span(headers_).first(headerCount_), name);
}

std::optional<int64_t> CZunInetUrl::GetContentLength() {
  const std::scoped_lock lock(mutex_);
  return contentLength_;
}

ZunResult CZunInetUrl::SetHeader(size_t index, const Header& header) {
  const auto fits = [](const std::string& text) { return text.size() <= kMaxRequestHeaderText && !breaksLine(text); };
  if (index >= kMaxRequestHeaders || !fits(header.name) || !fits(header.value)) return kErrBadParam;
  const std::scoped_lock lock(mutex_);
  // Grows the table but leaves `headerCount_` alone: setting index 4 first makes 5 slots, of which
  // none is sent until `SetHeaderCount` covers them. Slots still without a name are left out by
  // `start`.
  headers_.resize(std::max(headers_.size(), index + 1));
  headers_[index] = header;
  return kOk;
}

ZunResult CZunInetUrl::SetHeaderCount(size_t count) {
  if (count > kMaxRequestHeaders) return kErrBadParam;
  const std::scoped_lock lock(mutex_);
  // Never shrinks, so slots beyond a lowered count keep their text and return when the count is
  // raised.
  headers_.resize(std::max(headers_.size(), count));
  headerCount_ = count;
  return kOk;
}

ZunResult CZunInetUrl::ClearHeaders() {
  const std::scoped_lock lock(mutex_);
  headers_.clear();
  headerCount_ = 0;
  return kOk;
}

ZunResult CZunInetUrl::GetStatusLine(std::string& line) {
  const std::scoped_lock lock(mutex_);
  line = statusLine_;
  return kOk;
}

int32_t CZunInetUrl::GetStatusCode() {
  const std::scoped_lock lock(mutex_);
  return statusCodeOf(statusLine_);
}

CFTP& CZunInetUrl::ftp() {
  if (!ftp_) ftp_ = std::make_unique<CFTP>();
  return *ftp_;
}

ZunResult CZunInetUrl::Connect(std::string_view host, std::string_view user, std::string_view password, uint16_t port) {
  return ftp().Connect(host, user, password, port);
}

ZunResult CZunInetUrl::Close() {
  if (ftp_) ftp_->Quit();
  return kOk;
}

ZunResult CZunInetUrl::PutFile(std::string_view localPath, std::string_view remoteName) {
  // Unlike `Connect` and `SetOption`, this does not create the `CFTP`, so it fails until one of
  // them has been called.
  return ftp_ ? ftp_->PutFile(localPath, remoteName) : kErrInternal;
}

ZunResult CZunInetUrl::ChangeFolder(std::string_view folder) {
  return ftp_ ? ftp_->ChangeFolder(folder) : kErrInternal;
}

ZunResult CZunInetUrl::SetOption(FtpProgressProc progress) {
  ftp().setProgress(std::move(progress));
  return kOk;
}

}  // namespace ruvi
