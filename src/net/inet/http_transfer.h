// One HTTP/1.0 exchange over one connection, run on the thread that calls it, over TLS for an https URL. There is no
// time-out.
#pragma once

#include "net/inet/http_response.h"
#include "net/inet/socket_client.h"
#include "net/inet/url.h"

namespace ruvi {

struct HttpRequest {
  UrlParts url;
  Proxy proxy;
  HeaderTable headers;           // the caller's, which go first
  std::optional<PostBody> body;  // none for a GET
};

class CHTTPAsync {
 public:
  ZunResult run(const HttpRequest& request, HttpListener& listener);
  // From any thread.
  void interrupt() { connection_.Interrupt(); }

 private:
  ZunResult Connect(const HttpRequest& request);
  // Verifies the server, through a tunnel when there is a proxy.
  ZunResult secure(const HttpRequest& request);
  ZunResult tunnel(const Proxy& proxy, const std::string& server);
  ZunResult receive(HttpListener& listener);

  C_WSClient connection_;
};

}  // namespace ruvi
