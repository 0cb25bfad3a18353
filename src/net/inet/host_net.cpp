/*
 * Leaves network transfers to the host: commands go out through the procedure it has set, and its
 * events come back through hnet_HandleEvent to the HostNetUrl they belong to. start sends the
 * command, ResponseStarted opens the destination stream, Data fills it, and Finished or Closed
 * ends the transfer. Bytes that the stream does not take at once wait in buffer_. If some are left
 * at Finished, idle notifications go on writing them. The end is reported to the client through
 * complete, which lets go of stream and client so that it is told once.
 */
#include "net/inet/host_net.h"

#include <fmt/format.h>

#include <algorithm>

#include "interfaces/host/notifications.h"
#include "net/inet/http_response.h"
#include "net/inet/url.h"
#include "net/modules.h"
#include "platform/text/text.h"
#include "registry/reg_cache.h"

namespace ruvi {
namespace {

using enum HostNetCommandCode;

constexpr size_t kBufferCapacity = 32768;
constexpr NotificationPeriod kDrainPeriod = {100};

bool isAscii(char c) { return static_cast<uint8_t>(c) < 0x80; }

// The characters that mean the same in a URL whether escaped or not.
bool isUnreserved(char c) {
  const char lower = txt_ToLowerAscii(c);
  return (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

// Decodes the escapes of the bytes that `wanted` accepts.
std::string hnet_UnescapeUrl(std::string_view url, bool (*wanted)(char)) {
  std::string plain;
  while (!url.empty()) {
    const auto byte = leadingEscape(url);
    const bool decoded = byte && wanted(*byte);
    // An escape that is not wanted, or not valid, loses just its first character to this step, and
    // the rest follows as ordinary text. With isUnreserved, "%41%2F" becomes "A%2F".
    plain += decoded ? *byte : url[0];
    url.remove_prefix(decoded ? kEscapeLength : 1);
  }
  return plain;
}

// Escapes the bytes from 0x80 up and leaves "%" alone, so that escapes already there are not
// escaped again.
std::string hnet_EscapeUtf8(std::string_view text) {
  std::string escaped;
  for (const char c : text) escaped += isAscii(c) ? std::string(1, c) : fmt::format("%{:02X}", static_cast<uint8_t>(c));
  return escaped;
}

// One spelling of the URL, with the same meaning.
std::string normalizedUrl(std::string_view url) {
  // Bytes from 0x80 up are decoded first and then escaped anew, which gives their hex digits one
  // case: "%7Eb%c3%a9" becomes "~b%C3%A9". "%2F" stays, because a plain slash would change the
  // meaning.
  return hnet_EscapeUtf8(hnet_UnescapeUrl(url, [](char c) { return isUnreserved(c) || !isAscii(c); }));
}

class HostNetServices final : public Component<IZunBrowserServices> {
 public:
  explicit HostNetServices(IZunCallback& callback) : callback_(&callback) {}

  // Each query for a URL object makes a new one.
  void* QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) override;

  ZunResult SetHostCallback(const HostNetCallback& host) override {
    host_ = host;
    return kOk;
  }
  ZunResult GetEventProc(HostNetEventProc& procedure) override {
    procedure = &hnet_HandleEvent;
    return kOk;
  }
  ZunResult GotoUrl(std::string_view url, std::string_view target) override {
    return send({HostNetCommandCode::GotoUrl, url, target});
  }
  ZunResult ShowStatus(std::string_view text) override { return send({HostNetCommandCode::ShowStatus, text}); }
  ZunResult SendExternalEvent(std::string_view text) override { return send({ExternalEvent, text}); }
  ZunResult NewInetUrl(Ref<IZunInetUrl>& url) override {
    // The query reaches QueryInterface below, which makes a new HostNetUrl for this services
    // object.
    url = query<IZunInetUrl>(*this);
    return kOk;
  }
  int32_t GetVersion() override {
    HostNetCommand command = {HostNetCommandCode::GetVersion};
    // Calls the procedure directly because the host writes the version into the command, and send
    // would give it a copy.
    return host_.procedure && host_.procedure(command) == kOk ? command.version : 0;
  }

  ZunResult send(HostNetCommand command) const { return host_.procedure ? host_.procedure(command) : kErrInternal; }
  Ref<IZunNotificationServices> notifications() const { return query<IZunNotificationServices>(*callback_); }

 private:
  Ref<IZunCallback> callback_;
  HostNetCallback host_;
};

// One transfer and the state it needs between the host's events. A null stream_ means that none is
// under way.
class HostNetUrl final : public Component<IZunInetUrl, IZunNotificationClient> {
 public:
  explicit HostNetUrl(HostNetServices& services) : services_(&services) {}

  ZunResult Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client) override {
    return start({.code = HostNetCommandCode::Get, .text = normalizedUrl(url)}, destination, client);
  }
  ZunResult Post(std::string_view url, IZunStream2& destination, PostBody body, IZunInetUrlClient* client) override {
    if (body.contentType && breaksLine(*body.contentType)) return kErrBadParam;
    return start({.code = HostNetCommandCode::Post, .text = url, .body = std::move(body)}, destination, client);
  }
  ZunResult Abort(ZunResult result) override {
    // Without a handle the host has no running transfer to name: either no response has started,
    // or it has ended.
    if (handle_ == 0) return kOk;
    // Stored before the command goes out. Finished replaces the result only while it is kOk, so
    // the reason given here survives.
    result_ = result;
    return services_->send({.code = HostNetCommandCode::Abort, .handle = handle_});
  }

  size_t GetHeaderCount() override { return headers_.size(); }
  std::optional<Header> GetHeader(size_t index) override {
    return index < headers_.size() ? std::optional(headers_[index]) : std::nullopt;
  }
  std::optional<std::string> FindHeader(std::string_view name) override {
    const auto found = std::ranges::find(headers_, name, &Header::name);
    // An empty value counts as missing, such as the content type of a response that gave none.
    return found == headers_.end() || found->value.empty() ? std::nullopt : std::optional(found->value);
  }
  std::optional<int64_t> GetContentLength() override {
    // A length of 0 stands for one that is not known.
    return progress_.contentLength ? std::optional(progress_.contentLength) : std::nullopt;
  }

  ZunResult Notify(const ZunID& id, void*, void*) override {
    if (id != NotifyEngineIdle || !drain()) return kOk;
    // Unregistering and completing may drop the last outside reference, and this object must live
    // until both are done.
    const Ref self(this);
    if (const auto services = services_->notifications()) services->UnregisterNotificationClient(*this, &id);
    draining_ = false;
    complete(result_);
    return kOk;
  }

  int64_t handle(const HostNetEvent::ResponseStarted& response) {
    if (!stream_) return kErrInternal;
    handle_ = response.handle;
    progress_ = {.contentLength = response.contentLength};
    // A RealUrl event that came earlier takes precedence over the response's own URL.
    if (realUrl_.empty()) realUrl_ = hnet_UnescapeUrl(response.escapedUrl, [](char) { return true; });
    headers_ = {{"content-type", response.contentType.value_or("")}, {std::string(key::kMioRealUrl), realUrl_}};
    if (response.lastModified) headers_.push_back({"last-modified", hnet_FormatHttpDate(response.lastModified)});
    if (response.contentLength) headers_.push_back({"content-length", std::to_string(response.contentLength)});

    // Held locally because the client may end the transfer from inside the call, which empties
    // stream_ and client_.
    const Ref stream = stream_;
    const ZunResult heard = Ref(client_)->HeadersReceived(*stream);
    const ZunResult opened = stream->Open(StreamMode::Write, StreamSettings::Sequential);
    // The client hears of the headers before the stream is opened. Its refusal outranks the result
    // of opening.
    return heard != kOk ? heard : opened;
  }

  int64_t handle(const HostNetEvent::Finished& finished) {
    handle_ = 0;
    // The first failure is kept, be it from an abort or from an earlier write.
    if (result_ == kOk) result_ = finished.result;
    if (!drain()) {
      // The host is done but the stream has not taken everything, so Notify carries on from here.
      const auto services = services_->notifications();
      draining_ = services && succeeded(services->RegisterNotificationClient(*this, NotifyEngineIdle, kDrainPeriod));
      if (draining_) return 0;
      // Nothing would write the waiting bytes any more, so the transfer cannot count as whole.
      if (result_ == kOk) result_ = kErrTransferIncomplete;
    }
    complete(result_);
    return 0;
  }

  int64_t handle(const HostNetEvent::QuerySpace&) {
    // With 30000 bytes still waiting the answer is 2768. A failed flush answers the full capacity;
    // the Data event is where a failed write is reported, as -1.
    return static_cast<int64_t>(failed(hnet_FlushBuffer()) ? kBufferCapacity : kBufferCapacity - buffer_.size());
  }

  int64_t handle(const HostNetEvent::Data& data) {
    size_t written = 0;
    // New bytes go straight to the stream only when none are waiting, or they would overtake the
    // older ones.
    if (failed(hnet_FlushBuffer()) || (buffer_.empty() && failed(hnet_WriteData(data.bytes, written)))) return -1;
    const ByteSpan rest = data.bytes.subspan(written);
    const ByteSpan kept = rest.first(std::min(rest.size(), kBufferCapacity - buffer_.size()));
    buffer_.insert(buffer_.end(), kept.begin(), kept.end());
    // The answer is what was taken, which can be less than was offered. If the stream takes 5000
    // of 40000 bytes and the buffer was empty, 32768 are kept and the answer is 37768.
    return static_cast<int64_t>(written + kept.size());
  }

  int64_t handle(const HostNetEvent::Closed& closed) {
    handle_ = 0;
    // While draining, Notify completes the transfer later. After Finished has completed it,
    // complete finds no stream and does nothing.
    if (!draining_) complete(closed.result);
    return 0;
  }

  int64_t handle(const HostNetEvent::RealUrl& real) {
    if (real.url.empty()) return 0;
    realUrl_ = real.url;
    // Before the response there is no such header yet, and ResponseStarted will use realUrl_.
    const auto header = std::ranges::find(headers_, key::kMioRealUrl, &Header::name);
    if (header != headers_.end()) header->value = realUrl_;
    return 0;
  }

 private:
  ZunResult start(HostNetCommand command, IZunStream2& destination, IZunInetUrlClient* client) {
    if (!client) return kErrBadParam;
    if (breaksLine(command.text)) return kErrBadUrl;
    // Set before the command is sent, since the host may send events before its procedure returns.
    // A refused command undoes both.
    stream_ = &destination;
    client_ = client;
    command.transfer = this;
    const ZunResult answer = services_->send(std::move(command));
    if (answer != kOk) {
      stream_ = nullptr;
      client_ = nullptr;
    }
    return answer;
  }

  ZunResult hnet_WriteData(ByteSpan bytes, size_t& taken) {
    const Ref stream = stream_;
    if (const ZunResult result = stream ? stream->Write(bytes, &taken) : kErrInternal; failed(result)) return result;
    // Progress counts what the stream has taken, not what has arrived, so bytes in the buffer are
    // not in it yet.
    progress_.lastBlock = static_cast<int64_t>(taken);
    progress_.received += progress_.lastBlock;
    Ref(client_)->DataReceived(*stream, progress_);
    return kOk;
  }

  ZunResult hnet_FlushBuffer() {
    size_t taken = 0;
    const ZunResult result = buffer_.empty() ? kOk : hnet_WriteData(buffer_, taken);
    // Removes just the part that was taken; the rest keeps its order for the next flush.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(taken));
    return result;
  }

  // Whether there is nothing left to wait for.
  bool drain() {
    const ZunResult flushed = hnet_FlushBuffer();
    if (result_ == kOk) result_ = flushed;
    // A failed write also ends the waiting, even with bytes left in the buffer.
    return buffer_.empty() || failed(flushed);
  }

  void complete(ZunResult result) {
    // Both are moved out before the client is called, so a second call does nothing, and the
    // client can start another transfer from TransferDone.
    const Ref<IZunStream2> stream = std::move(stream_);
    const Ref<IZunInetUrlClient> client = std::move(client_);
    if (!stream) return;
    // The stream gets its final status first, so the client finds it set.
    stream->SetStatus(result);
    client->TransferDone(result, *stream);
  }

  Ref<HostNetServices> services_;
  Ref<IZunStream2> stream_;  // Held together with the client.
  Ref<IZunInetUrlClient> client_;
  int64_t handle_ = 0;
  std::string realUrl_;
  HeaderTable headers_;
  TransferProgress progress_;
  Bytes buffer_;  // What the stream has not taken yet.
  ZunResult result_ = kOk;
  bool draining_ = false;
};

void* HostNetServices::QueryInterface(const ZunID& id, Ref<IZunUnknown>& holder) {
  if (id == IZunInetUrl::kId) return makeRef<HostNetUrl>(*this)->QueryInterface(id, holder);
  return Component::QueryInterface(id, holder);
}

constexpr ClassRow kClasses[] = {classRow<HostNetServices>(kHostNetClassId)};

ZunResult registerHostNet(RegCache& cache, IZunCallback&) {
  cache.AddEntry(kHostNetClassId, IZunBrowserServices::kId);
  // Listed under the same class because a services object answers a query for a URL object by
  // making one.
  cache.AddEntry(kHostNetClassId, IZunInetUrl::kId);
  return kOk;
}

}  // namespace

int64_t hnet_HandleEvent(const HostNetEvent& event) {
  // Held for the whole event, as completing a transfer may drop other references to it. An object
  // that is not a HostNetUrl is answered with 0.
  const Ref<HostNetUrl> transfer = dynamic_cast<HostNetUrl*>(&event.transfer);
  return transfer ? std::visit([&](const auto& news) { return transfer->handle(news); }, event.news) : 0;
}

const ModuleRow kHostNetModule = {"HostNet", kClasses, &registerHostNet};

}  // namespace ruvi
