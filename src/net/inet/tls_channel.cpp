#include "net/inet/tls_channel.h"

#include <mutex>

#include "interfaces/module/transfers.h"
#include "net/tls/tls_module.h"
#include "platform/system/program_module.h"

namespace ruvi {
namespace {

// The sessions live in a module that links the TLS library, opened at the first secure connection: most movies never
// make one, and loading the library costs every start of the player.
struct LoadedModule {
  std::mutex mutex;
  std::optional<std::string> trusted;  // until the module is loaded
  TlsModule* module = nullptr;
  std::optional<std::string> failure;  // why it cannot be loaded, once that was tried
};

LoadedModule& loaded() {
  static LoadedModule instance;
  return instance;
}

// Null, with the reason in `failure`, when the module cannot be loaded.
TlsModule* tlsModule() {
  LoadedModule& state = loaded();
  const std::scoped_lock lock(state.mutex);
  if (state.module || state.failure) return state.module;
  const ModuleEntry found = sys_OpenModule(kTlsModuleFile, kTlsModuleEntry);
  const auto entry = reinterpret_cast<decltype(&ruvi_tls_module)>(found.entry);
  state.module = entry ? entry(kTlsModuleVersion) : nullptr;
  if (!state.module) {
    state.failure = entry ? std::string("the module ") + kTlsModuleFile + " is of another version" : found.error;
  } else if (state.trusted) {
    state.module->setTrustedCertificates(std::exchange(state.trusted, std::nullopt));
  }
  return state.module;
}

}  // namespace

void tls_SetTrustedCertificates(std::optional<std::string> path) {
  LoadedModule& state = loaded();
  const std::scoped_lock lock(state.mutex);
  if (state.module) {
    state.module->setTrustedCertificates(std::move(path));
  } else {
    state.trusted = std::move(path);
  }
}

TlsChannel::TlsChannel(int descriptor, Wait wait) {
  if (TlsModule* module = tlsModule()) session_ = module->newSession(descriptor, std::move(wait));
}

TlsChannel::~TlsChannel() = default;

TlsVerdict TlsChannel::handshake(std::string_view host) {
  if (session_) return session_->handshake(host);
  const LoadedModule& state = loaded();
  return {kErrSecureConnectionFailed, state.failure ? "no secure connection can be set up: " + *state.failure
                                                    : "no secure connection can be set up"};
}

bool TlsChannel::send(ByteSpan bytes) { return session_ && session_->send(bytes); }

std::optional<size_t> TlsChannel::receive(MutableByteSpan buffer) {
  return session_ ? session_->receive(buffer) : std::nullopt;
}

bool TlsChannel::hasPending() const { return session_ && session_->hasPending(); }

}  // namespace ruvi
