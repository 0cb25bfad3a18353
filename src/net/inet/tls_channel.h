// TLS over a connected socket, for one thread. Every server is verified: its chain against the system's trusted
// certificates and those that the bundle adds, its name and its dates. There is no way to turn that off. The work is
// done by a module of the player, loaded at the first connection; without it, no handshake succeeds.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"
#include "platform/base/result.h"

namespace ruvi {

class TlsSession;

// A PEM file of certificates to trust beside the system's; none for the system's alone. Connections made from now on
// use it.
void tls_SetTrustedCertificates(std::optional<std::string> path);

// Why a secure connection was not made: kOk with no reason when it was.
struct TlsVerdict {
  ZunResult result = kOk;
  std::string reason;  // the end of a sentence that begins with the host's name
};

class TlsChannel {
 public:
  // Waits until the socket is ready for the poll events given; false when the wait was interrupted or failed.
  using Wait = std::function<bool(short events)>;

  TlsChannel(int descriptor, Wait wait);
  TlsChannel(const TlsChannel&) = delete;
  TlsChannel& operator=(const TlsChannel&) = delete;
  ~TlsChannel();

  // Names `host` to the server and verifies that the certificate it shows is for that host.
  TlsVerdict handshake(std::string_view host);
  bool send(ByteSpan bytes);
  // As `recv`: 0 once the server has closed the session, nothing after a failure or a cut.
  std::optional<size_t> receive(MutableByteSpan buffer);
  // Bytes that arrived and are decrypted but not yet read.
  bool hasPending() const;

 private:
  std::unique_ptr<TlsSession> session_;  // null when the module cannot be loaded or made none
};

}  // namespace ruvi
