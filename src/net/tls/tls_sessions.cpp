// The secure-connection module: sessions over OpenSSL. It reaches nothing of the player beyond its header.
#include "net/tls/tls_module.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>

#include "interfaces/module/transfers.h"
#include "platform/base/log.h"

namespace ruvi {
namespace {

constexpr size_t kReadAhead = 65536;

// The socket is reached through a BIO of our own, as OpenSSL's would raise SIGPIPE when a server has gone.
int descriptorOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

bool mustRetry() { return errno == EAGAIN || errno == EINTR; }

int socketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = send(descriptorOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL);
  if (sent < 0 && mustRetry()) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

int socketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t received = recv(descriptorOf(bio), data, static_cast<size_t>(size), 0);
  if (received < 0 && mustRetry()) BIO_set_retry_read(bio);
  if (received == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
  return static_cast<int>(received);
}

// The library takes a connection's end for a server's goodbye only when the BIO says that it has ended.
long socketControl(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH: return 1;
    case BIO_CTRL_EOF: return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0 ? 1 : 0;
    default: return 0;
  }
}

BIO_METHOD* socketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket without SIGPIPE");
    if (made) {
      BIO_meth_set_write(made, socketWrite);
      BIO_meth_set_read(made, socketRead);
      BIO_meth_set_ctrl(made, socketControl);
    }
    return made;
  }();
  return method;
}

BIO* newSocketBio(int descriptor) {
  BIO* bio = socketMethod() ? BIO_new(socketMethod()) : nullptr;
  if (!bio) return nullptr;
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)));
  BIO_set_init(bio, 1);
  return bio;
}

// One context serves every connection; a new one replaces it when the trusted certificates change, and the sessions
// that hold the old one keep it until they end. It is made for the first connection, since reading the system's
// certificates takes longer than a movie takes to show its first frame, and most movies never connect.
struct SharedContext {
  std::mutex mutex;
  SSL_CTX* context = nullptr;
  bool made = false;
  std::optional<std::string> trusted;  // the certificates that the next context made trusts beside the system's
};

SharedContext& shared() {
  static SharedContext instance;
  return instance;
}

// Whether the store holds this very certificate, as the settings' file holds a server's own.
bool isTrustedItself(X509_STORE* store, X509* certificate) {
  if (!store || !certificate) return false;
  X509_STORE_lock(store);
  const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  bool found = false;
  for (int i = 0; !found && i < sk_X509_OBJECT_num(objects); ++i) {
    const X509* held = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
    found = held && X509_cmp(held, certificate) == 0;
  }
  X509_STORE_unlock(store);
  return found;
}

// A certificate that signs itself and carries no key identifier is checked against whichever trusted certificate of its
// subject the library finds first, and beside another of the same subject it is taken for one that nobody trusts. A
// server that shows one that is trusted as it is stands on it; its dates and its names are checked on from there.
int trustSelfSignedItself(int verified, X509_STORE_CTX* check) {
  if (verified || X509_STORE_CTX_get_error(check) != X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
      !isTrustedItself(X509_STORE_CTX_get0_store(check), X509_STORE_CTX_get_current_cert(check))) {
    return verified;
  }
  X509_STORE_CTX_set_error(check, X509_V_OK);
  return 1;
}

SSL_CTX* newContext(const std::optional<std::string>& trusted) {
  // Transfers run on threads that nobody joins, so the library must not be torn down under them at exit.
  OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, trustSelfSignedItself);
  // A reply cut short is told by its length, as over plain HTTP; many servers close without saying goodbye.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
  // One receive takes as many records as have come, rather than a header and then its record.
  SSL_CTX_set_read_ahead(context, 1);
  SSL_CTX_set_default_read_buffer_len(context, kReadAhead);
  if (SSL_CTX_set_default_verify_paths(context) != 1) logLine("The system's trusted certificates cannot be read");
  if (trusted && SSL_CTX_load_verify_locations(context, trusted->c_str(), nullptr) != 1) {
    logLine("{}: no certificates can be read from it", *trusted);
  }
  ERR_clear_error();
  return context;
}

// A new reference, which the caller frees.
SSL_CTX* currentContext() {
  SharedContext& state = shared();
  const std::scoped_lock lock(state.mutex);
  if (!state.made) {
    state.context = newContext(state.trusted);
    state.made = true;
  }
  if (state.context) SSL_CTX_up_ref(state.context);
  return state.context;
}

bool isAddress(const std::string& host) {
  in6_addr address = {};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// What the server's certificate failed, or the handshake.
TlsVerdict verdictOf(SSL* session) {
  switch (const long check = SSL_get_verify_result(session)) {
    case X509_V_OK: break;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return {kErrCertificateWrongName, "its certificate is for another host name"};
    case X509_V_ERR_CERT_HAS_EXPIRED: return {kErrCertificateOutOfDate, "its certificate has expired"};
    case X509_V_ERR_CERT_NOT_YET_VALID: return {kErrCertificateOutOfDate, "its certificate is not valid yet"};
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
      return {kErrCertificateUntrusted, "its certificate is not from an authority that is trusted"};
    default:
      return {kErrCertificateUntrusted,
              std::string("its certificate cannot be trusted: ") + X509_verify_cert_error_string(check)};
  }
  const char* detail = ERR_reason_error_string(ERR_peek_last_error());
  return {kErrSecureConnectionFailed,
          std::string("the handshake failed: ") + (detail ? detail : "the server ended it")};
}

// A session over a connected socket.
class OpenSslSession final : public TlsSession {
 public:
  OpenSslSession(SSL* session, TlsChannel::Wait wait) : session_(session), wait_(std::move(wait)) {}
  OpenSslSession(const OpenSslSession&) = delete;
  OpenSslSession& operator=(const OpenSslSession&) = delete;
  ~OpenSslSession() override { SSL_free(session_); }

  TlsVerdict handshake(std::string_view host) override;
  bool send(ByteSpan bytes) override;
  std::optional<size_t> receive(MutableByteSpan buffer) override;
  bool hasPending() const override { return SSL_pending(session_) > 0; }

 private:
  // After a call that did not succeed: whether it may be made again once the socket is ready.
  bool waitAfter(int returned);

  SSL* const session_;
  const TlsChannel::Wait wait_;
};

bool OpenSslSession::waitAfter(int returned) {
  const int error = SSL_get_error(session_, returned);
  return (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) &&
         wait_(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
}

TlsVerdict OpenSslSession::handshake(std::string_view name) {
  const std::string host(name);
  X509_VERIFY_PARAM* checks = SSL_get0_param(session_);
  // A host's names are its certificate's alternative names alone: a subject's common name names no host.
  X509_VERIFY_PARAM_set_hostflags(checks, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  // An address is checked as one and never sent as a server name.
  const bool named = isAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(checks, host.c_str()) == 1
                                     : SSL_set_tlsext_host_name(session_, host.c_str()) == 1 &&
                                           X509_VERIFY_PARAM_set1_host(checks, host.c_str(), host.size()) == 1;
  if (!named) return {kErrSecureConnectionFailed, "its name cannot be checked"};
  for (;;) {
    ERR_clear_error();
    const int returned = SSL_connect(session_);
    if (returned == 1) return {};
    const int error = SSL_get_error(session_, returned);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return verdictOf(session_);
    // Only an interruption ends a wait, and the transfer's abort says why.
    if (!wait_(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT)) return {kErrConnectionLost, ""};
  }
}

bool OpenSslSession::send(ByteSpan bytes) {
  while (!bytes.empty()) {
    size_t sent = 0;
    ERR_clear_error();
    const int returned = SSL_write_ex(session_, bytes.data(), bytes.size(), &sent);
    if (returned == 1) {
      bytes = bytes.subspan(sent);
    } else if (!waitAfter(returned)) {
      return false;
    }
  }
  return true;
}

// A record holds at most 16 kB, so the buffer takes every record that has arrived, up to its size, before it is handed
// on: the body goes on in blocks as large as over plain HTTP.
std::optional<size_t> OpenSslSession::receive(MutableByteSpan buffer) {
  size_t total = 0;
  for (;;) {
    size_t count = 0;
    ERR_clear_error();
    const int returned = SSL_read_ex(session_, buffer.data() + total, buffer.size() - total, &count);
    if (returned == 1) {
      total += count;
      if (total == buffer.size() || !SSL_has_pending(session_)) return total;
      continue;
    }
    if (total > 0) return total;  // what went wrong is seen again at the next call
    // With unexpected ends ignored, a server that just closes the connection ends the stream too.
    if (SSL_get_error(session_, returned) == SSL_ERROR_ZERO_RETURN) return 0;
    if (!waitAfter(returned)) return std::nullopt;
  }
}

class OpenSslModule final : public TlsModule {
 public:
  void setTrustedCertificates(std::optional<std::string> path) override {
    SharedContext& state = shared();
    const std::scoped_lock lock(state.mutex);
    SSL_CTX_free(std::exchange(state.context, nullptr));
    state.trusted = std::move(path);
    state.made = false;
  }

  std::unique_ptr<TlsSession> newSession(int descriptor, TlsChannel::Wait wait) override {
    SSL_CTX* context = currentContext();
    SSL* session = context ? SSL_new(context) : nullptr;
    SSL_CTX_free(context);
    BIO* bio = session ? newSocketBio(descriptor) : nullptr;
    if (!bio) {
      SSL_free(session);
      return nullptr;
    }
    SSL_set_bio(session, bio, bio);
    return std::make_unique<OpenSslSession>(session, std::move(wait));
  }
};

}  // namespace
}  // namespace ruvi

extern "C" [[gnu::visibility("default")]] ruvi::TlsModule* ruvi_tls_module(int version) {
  static ruvi::OpenSslModule module;
  return version == ruvi::kTlsModuleVersion ? &module : nullptr;
}
