// Between the player's TLS channels and the module that links the TLS library, which is loaded at the first secure
// connection. Both sides are built from this header, so that they agree on its classes; the module's one C entry point
// hands out its factory.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/inet/tls_channel.h"

namespace ruvi {

inline constexpr char kTlsModuleFile[] = "ruvi-tls.so";
inline constexpr char kTlsModuleEntry[] = "ruvi_tls_module";
inline constexpr int kTlsModuleVersion = 1;

// One connection's session, for one thread.
class TlsSession {
 public:
  virtual ~TlsSession() = default;
  virtual TlsVerdict handshake(std::string_view host) = 0;
  virtual bool send(ByteSpan bytes) = 0;
  virtual std::optional<size_t> receive(MutableByteSpan buffer) = 0;
  virtual bool hasPending() const = 0;
};

// It lives as long as the process, and may be called from any thread.
class TlsModule {
 public:
  virtual void setTrustedCertificates(std::optional<std::string> path) = 0;
  // Null when no session can be set up.
  virtual std::unique_ptr<TlsSession> newSession(int descriptor, TlsChannel::Wait wait) = 0;

 protected:
  ~TlsModule() = default;
};

}  // namespace ruvi

// Null unless the module was built from the same version of this header.
extern "C" ruvi::TlsModule* ruvi_tls_module(int version);
