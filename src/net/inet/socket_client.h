// A blocking TCP client over IPv4, which may speak TLS once connected. One thread uses it; any other may only
// interrupt it.
#pragma once

#include <netinet/in.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "net/inet/tls_channel.h"
#include "platform/base/bytes.h"

namespace ruvi {

class Descriptor {
 public:
  explicit Descriptor(int number = -1) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor();

  int get() const { return number_; }
  explicit operator bool() const { return number_ >= 0; }

 private:
  int number_;
};

enum class ConnectResult { Connected, NoSocket, Failed };

class C_WSClient {
 public:
  C_WSClient();
  ~C_WSClient();

  // A dotted address or a name; what precedes an "@" is ignored.
  static std::optional<in_addr> ResolveHost(std::string_view name);

  ConnectResult Connect(in_addr address, uint16_t port);
  // On every local address.
  bool Listen(uint16_t port);
  // Takes the first connection that comes from the peer of `control`. Gives up when that peer speaks instead.
  bool Accept(const C_WSClient& control);
  // From now on every byte goes through TLS with the server `host`, once its certificate is verified. A failure closes
  // the connection.
  TlsVerdict StartTls(std::string_view host);
  void Close();
  // Makes every wait fail, now and later.
  void Interrupt();

  bool Send(ByteSpan bytes);
  // Waits for some bytes. 0 at the end of the stream; nothing after a failure.
  std::optional<size_t> Receive(MutableByteSpan buffer);
  // Without its line end, and without taking a byte beyond it. Nothing when the stream ends first or the line is
  // longer.
  std::optional<std::string> ReadLine(size_t limit);
  bool HasData() const;
  // Dotted; empty when there is no connection.
  std::string GetLocalAddress() const;

 private:
  bool waitFor(short events) const;

  Descriptor connection_;
  std::unique_ptr<TlsChannel> tls_;
  Descriptor listener_;
  Descriptor interruption_;
  in_addr peer_ = {};
};

}  // namespace ruvi
