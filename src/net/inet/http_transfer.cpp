#include "net/inet/http_transfer.h"

#include <fmt/format.h>

#include "platform/base/log.h"

namespace ruvi {
namespace {

constexpr size_t kReceiveBufferSize = 32768;
constexpr const char* kAcceptList = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
// What a proxy may answer to the opening of a tunnel.
constexpr size_t kMaxTunnelLine = 1024;
constexpr size_t kMaxTunnelLines = 100;
constexpr int32_t kSuccessClass = 2;
constexpr int32_t kStatusesInClass = 100;

std::string_view schemeOf(const UrlParts& url) { return url.secure ? "https://" : "http://"; }

// The host that a connection reaches, which its certificate must name and the server is told: a login before it is
// no part of it.
std::string_view serverHost(const UrlParts& url) { return std::string_view(url.host).substr(url.host.rfind('@') + 1); }

std::string hostAndPort(const UrlParts& url) {
  const std::string_view host = serverHost(url);
  return url.port == (url.secure ? kHttpsPort : kHttpPort) ? std::string(host) : fmt::format("{}:{}", host, url.port);
}

bool connectsToProxy(const HttpRequest& request) { return !request.proxy.host.empty() && request.proxy.port > 0; }

// Whether the request itself goes to the proxy. An https request goes through a tunnel that the proxy opens instead,
// so that it sees neither the request nor the reply.
bool asksProxy(const HttpRequest& request) { return !request.proxy.host.empty() && !request.url.secure; }

// A blank would end the path in the request line, and a request line holds only visible ASCII: a letter beyond it
// goes as the escapes of its UTF-8 bytes, which servers decode into the name the script gave. A fragment names a
// place in the answer and is never sent.
std::string requestPath(const UrlParts& url) {
  std::string path;
  for (const char c : std::string_view(url.path).substr(0, url.path.find('#'))) {
    const auto byte = static_cast<uint8_t>(c);
    path += byte <= ' ' || byte >= 0x7F ? fmt::format("%{:02X}", byte) : std::string(1, c);
  }
  return path;
}

HeaderTable requestHeaders(const HttpRequest& request) {
  const Header host = {"Host", hostAndPort(request.url)};
  const Header connection = {"Connection", "close"};
  const Header referer = {"Referer", fmt::format("{}{}/", schemeOf(request.url), serverHost(request.url))};
  const Header accept = {"Accept", kAcceptList};
  HeaderTable headers = request.headers;
  if (request.body) {
    const Header length = {"Content-length", std::to_string(request.body->data.size())};
    const Header type = {"Content-type", request.body->contentType.value_or("text/plain")};
    headers.insert(headers.end(), {host, referer, connection, accept, length, type});
  } else {
    headers.insert(headers.end(), {host, connection, referer, accept});
  }
  return headers;
}

std::string requestHead(const HttpRequest& request) {
  const bool proxied = asksProxy(request);
  std::string head = fmt::format("{} {}{} HTTP/1.0\r\n", request.body ? "POST" : "GET",
                                 proxied ? "http://" + hostAndPort(request.url) : "", requestPath(request.url));
  if (proxied && !request.body) head += "Proxy-Connection:  Keep-Alive\r\n";
  for (const auto& [name, value] : requestHeaders(request)) {
    head += fmt::format("{}: {}\r\n", proxied && name == "Connection" ? "Proxy-connection" : name, value);
  }
  return head + "\r\n";
}

}  // namespace

ZunResult CHTTPAsync::run(const HttpRequest& request, HttpListener& listener) {
  if (const ZunResult result = Connect(request); failed(result)) return result;
  if (const ZunResult result = request.url.secure ? secure(request) : kOk; failed(result)) {
    connection_.Close();
    return result;
  }
  // A server may answer and close before it has read everything, so what it sent decides, and not a failed send.
  if (connection_.Send(asBytes(requestHead(request))) && request.body) connection_.Send(request.body->data);
  const ZunResult result = receive(listener);
  connection_.Close();
  return result;
}

ZunResult CHTTPAsync::Connect(const HttpRequest& request) {
  const bool proxied = connectsToProxy(request);
  const auto address = C_WSClient::ResolveHost(proxied ? request.proxy.host : request.url.host);
  const int64_t port = proxied ? request.proxy.port : request.url.port;
  if (!address) return kErrHostNotFound;
  if (port > UINT16_MAX) return kErrCannotConnect;
  switch (connection_.Connect(*address, static_cast<uint16_t>(port))) {
    case ConnectResult::Connected: return kOk;
    case ConnectResult::NoSocket: return kErrNoSocket;
    default: return kErrCannotConnect;
  }
}

ZunResult CHTTPAsync::secure(const HttpRequest& request) {
  const std::string_view host = serverHost(request.url);
  const std::string server = fmt::format("{}:{}", host, request.url.port);
  if (connectsToProxy(request)) {
    if (const ZunResult result = tunnel(request.proxy, server); failed(result)) return result;
  }
  const TlsVerdict verdict = connection_.StartTls(host);
  if (!verdict.reason.empty()) logLine("No secure connection to {}: {}", server, verdict.reason);
  return verdict.result;
}

ZunResult CHTTPAsync::tunnel(const Proxy& proxy, const std::string& server) {
  if (!connection_.Send(asBytes(fmt::format("CONNECT {0} HTTP/1.0\r\nHost: {0}\r\n\r\n", server)))) {
    return kErrConnectionLost;
  }
  const std::optional<std::string> status = connection_.ReadLine(kMaxTunnelLine);
  std::optional<std::string> line = status;
  for (size_t count = 0; line && !line->empty() && count < kMaxTunnelLines; ++count) {
    line = connection_.ReadLine(kMaxTunnelLine);
  }
  if (!status) return kErrConnectionLost;
  if (line && line->empty() && statusCodeOf(*status) / kStatusesInClass == kSuccessClass) return kOk;
  logLine("The proxy {}:{} opened no tunnel to {}: {}", proxy.host, proxy.port, server, *status);
  return kErrCannotConnect;
}

ZunResult CHTTPAsync::receive(HttpListener& listener) {
  HttpResponseReader reader(listener);
  Bytes buffer(kReceiveBufferSize);
  while (const auto count = connection_.Receive(buffer)) {
    if (*count == 0) return reader.finish();
    if (const ZunResult result = reader.feed(ByteSpan(buffer).first(*count)); result != kOk) return result;
    // A server that keeps the connection open though it was asked to close it has still sent the whole reply.
    if (reader.complete()) return kOk;
  }
  // A receive that fails loses the connection, unless what came before it was already a wrong answer.
  const ZunResult ended = reader.finish();
  return ended == kErrBadStatus ? ended : kErrConnectionLost;
}

}  // namespace ruvi
