// URL transfers: the objects that run one, the services that make them, and the client that hears how it goes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/streams/zun_stream.h"

namespace ruvi {

inline constexpr ZunResult kErrHostNotFound = 0x80041032;
inline constexpr ZunResult kErrCannotConnect = 0x80041038;
inline constexpr ZunResult kErrNoTransferStream = 0x80041039;
inline constexpr ZunResult kErrConnectionLost = 0x8004103a;
inline constexpr ZunResult kErrBadUrl = 0x8004103f;
inline constexpr ZunResult kErrNoIdleCalls = 0x80041040;
inline constexpr ZunResult kErrTransferBusy = 0x80041042;
inline constexpr ZunResult kErrNoWorker = 0x80041043;
inline constexpr ZunResult kErrNoSocket = 0x80041044;
inline constexpr ZunResult kErrBadStatus = 0x80041045;
// An https server whose certificate is not to be trusted, is for another name or is out of date, or that could not
// be spoken to securely at all.
inline constexpr ZunResult kErrCertificateUntrusted = 0x80041049;
inline constexpr ZunResult kErrCertificateWrongName = 0x8004104a;
inline constexpr ZunResult kErrCertificateOutOfDate = 0x8004104b;
inline constexpr ZunResult kErrSecureConnectionFailed = 0x8004104c;
inline constexpr ZunResult kErrNoNetManager = 0x80041090;
inline constexpr ZunResult kErrStreamHasNoUrl = 0x80041091;
inline constexpr ZunResult kErrTransferAborted = 0x80041092;
inline constexpr ZunResult kErrUnknownCacheMode = 0x80041094;
inline constexpr ZunResult kErrTransferIncomplete = 0x800412e4;

struct TransferFailureRow {
  ZunResult code;
  std::string_view why;
};

inline constexpr TransferFailureRow kTransferFailures[] = {
    {kErrTransferIncomplete, "its transfer ended before the length that the server promised"},
    {kErrConnectionLost, "the connection to its server was lost"},
    {kErrBadStatus, "its server did not send it"},
    {kErrCannotConnect, "its server could not be reached"},
    {kErrHostNotFound, "the name of its server is not known"},
    {kErrCertificateUntrusted, "its server's certificate is not trusted"},
    {kErrCertificateWrongName, "its server's certificate is for another host name"},
    {kErrCertificateOutOfDate, "its server's certificate is out of date"},
    {kErrSecureConnectionFailed, "its server could not be spoken to securely"},
};

// Why a transfer failed, for a message that names its file; empty for a failure that is not the transfer's own.
constexpr std::string_view transferFailureText(ZunResult failure) {
  for (const TransferFailureRow& row : kTransferFailures) {
    if (row.code == failure) return row.why;
  }
  return {};
}

struct HostNetCallback;
struct HostNetEvent;
struct UrlParts;

struct Header {
  std::string name;
  std::string value;
  bool operator==(const Header&) const = default;
};

struct PostBody {
  Bytes data;
  std::optional<std::string> contentType;
};

enum class ProxyKind : int32_t { Ftp = 1, Http = 2 };

struct Proxy {
  std::string host;  // empty for none
  int64_t port = -1;
};

struct TransferProgress {
  int64_t contentLength = 0;  // 0 when the server did not say
  int64_t received = 0;
  int64_t lastBlock = 0;
};

// The first two are called on the transfer's own thread. A failure answered by DataReceived stops the transfer.
class IZunInetUrlClient : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("A7BC0111-0B36-11D0-B8ED-0020AF233A70");

  virtual ZunResult HeadersReceived(IZunStream2& stream) = 0;
  virtual ZunResult DataReceived(IZunStream2& stream, const TransferProgress& progress) = 0;
  virtual void TransferDone(ZunResult result, IZunStream2& stream) = 0;
  // An end reported apart from the completion; the URL objects here never send it.
  virtual ZunResult TransferEnded(ZunResult, IZunStream2&) { return kOk; }
};

// Runs at most one transfer, into a stream that it opens itself. Once Get or Post has succeeded, the outcome reaches
// the client's TransferDone and the stream's SetStatus, exactly once.
class IZunInetUrl : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("5C1DEF60-332E-11D2-8FC6-006097414E5C");

  virtual ZunResult Get(std::string_view url, IZunStream2& destination, IZunInetUrlClient* client) = 0;
  virtual ZunResult Post(std::string_view url, IZunStream2& destination, PostBody body, IZunInetUrlClient* client) = 0;
  virtual ZunResult Abort(ZunResult result) = 0;
  virtual ZunResult Reserved(std::string_view /*url*/) { return kErrNotSupported; }

  // The caller's request headers before the transfer, and the response's once they have arrived.
  virtual size_t GetHeaderCount() = 0;
  virtual std::optional<Header> GetHeader(size_t index) = 0;
  virtual std::optional<std::string> FindHeader(std::string_view name) = 0;
  // The body's length as the response announced it, read from the whole head, past the headers that are kept.
  virtual std::optional<int64_t> GetContentLength() = 0;
  virtual ZunResult SetHeader(size_t /*index*/, const Header&) { return kErrNotSupported; }
  virtual ZunResult SetHeaderCount(size_t) { return kErrNotSupported; }
  virtual ZunResult ClearHeaders() { return kErrNotSupported; }
  virtual ZunResult GetStatusLine(std::string&) { return kErrNotSupported; }
  virtual int32_t GetStatusCode() { return 0; }

  virtual ZunResult ParseUrl(std::string_view, UrlParts&) { return kErrNotSupported; }
  virtual ZunResult SetProxy(ProxyKind, const Proxy&) { return kErrNotSupported; }
  virtual ZunResult GetProxy(ProxyKind, Proxy&) { return kErrNotSupported; }
  ZunResult ClearProxy(ProxyKind kind) { return SetProxy(kind, {}); }
};

class IZunInetIdle : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B22D3324-C88C-11D0-A3D0-00A0246E22B3");

  virtual ZunResult EnableIdleCalls(bool enable) = 0;
  // Tells the client and the stream, if the transfer has ended and they have not been told.
  virtual void DeliverCompletion() = 0;
};

// Sent by a host that delivers transfers on its own idle pass; nothing in this player sends it.
inline constexpr ZunID NotifyInetIdle = ZunID("AF37A967-0021-7E26-0000-080007F78FBF");

// Offered by a host that wants URL objects made outside a factory to deliver on NotifyInetIdle rather than on their
// worker. A policy of 0 asks for that.
class IZunInetDeliveryPolicy : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("73D73CFA-54E9-11CF-967F-080007EF5449");

  virtual ZunResult GetDeliveryPolicy(int32_t& policy) = 0;
};

// Is told how many bytes have been sent, and answers whether to stop.
using FtpProgressProc = std::function<bool(int64_t sent)>;

// Uploads. Each call blocks until the server has answered; its results are in net/inet/ftp_client.h.
class IZunInetFtp : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("B22D3324-C88C-11D0-A3D0-00B0236E22B3");
  static constexpr uint16_t kPort = 21;

  virtual ZunResult Connect(std::string_view host, std::string_view user, std::string_view password,
                            uint16_t port = kPort) = 0;
  virtual ZunResult Close() = 0;
  virtual ZunResult PutFile(std::string_view localPath, std::string_view remoteName) = 0;
  virtual ZunResult ChangeFolder(std::string_view folder) = 0;
  virtual ZunResult SetOption(FtpProgressProc progress) = 0;
};

using HostNetEventProc = int64_t (*)(const HostNetEvent&);

// A class overrides what it offers.
class IZunBrowserServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("EFBE640B-7CAC-11D1-AA4A-00A0C9091428");

  virtual ZunResult SetHostCallback(const HostNetCallback&) { return kErrNotSupported; }
  virtual ZunResult GetEventProc(HostNetEventProc&) { return kErrNotSupported; }
  virtual ZunResult GotoUrl(std::string_view /*url*/, std::string_view /*target*/) { return kErrNotSupported; }
  virtual ZunResult ShowStatus(std::string_view) { return kErrNotSupported; }
  virtual ZunResult SendExternalEvent(std::string_view) { return kErrNotSupported; }
  virtual ZunResult NewInetUrl(Ref<IZunInetUrl>&) { return kErrNotImplemented; }
  virtual ZunResult SetProxy(ProxyKind, const Proxy&) { return kErrNotImplemented; }
  virtual ZunResult GetProxy(ProxyKind, Proxy&) { return kErrNotImplemented; }
  ZunResult ClearProxy(ProxyKind kind) { return SetProxy(kind, {}); }
  // Answers whether these services want to be called again while transfers run.
  virtual bool DeliverAllCompletions(ZunResult& /*status*/) { return false; }
  virtual int32_t GetVersion() { return 0; }
};

// The older form: its URL objects deliver as soon as they end, on their own thread.
class IZunBrowserServices_V1 : public IZunBrowserServices {
 public:
  static constexpr ZunID kId = ZunID("3886350E-72E1-11D0-BB93-000502E4AEEF");
};

}  // namespace ruvi
