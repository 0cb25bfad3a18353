/*
 * Runs one TCP connection at a time over non-blocking sockets and makes it look blocking. An
 * operation first tries its system call and, when that cannot proceed, sleeps in waitFor, which
 * watches the socket together with an eventfd that Interrupt signals. Connect or Accept supplies
 * connection_, and StartTls then puts a TlsChannel over that same descriptor, after which Send and
 * Receive hand their bytes to it. Accept takes a second, control client, whose peer address
 * decides which caller is let in.
 */
#include "net/inet/socket_client.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace ruvi {
namespace {

// Sockets never block: all waiting is done in `poll`, where an interruption can end it.
constexpr int kSocketFlags = SOCK_NONBLOCK | SOCK_CLOEXEC;
constexpr int kBacklog = 5;

Descriptor newSocket() { return Descriptor(socket(AF_INET, SOCK_STREAM | kSocketFlags, 0)); }

sockaddr_in endpoint(in_addr address, uint16_t port) {
  return {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = address};
}

sockaddr* generic(sockaddr_in& address) { return reinterpret_cast<sockaddr*>(&address); }

// A signal may cut poll short with EINTR, which is no failure, so the wait starts over. The
// timeout of -1 means no time limit.
bool pollUntilReady(std::span<pollfd> watched) {
  while (poll(watched.data(), watched.size(), -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Reads errno, so it must directly follow the failed call. EINTR counts too: waiting and trying
// again is harmless then.
bool mustWait() { return errno == EAGAIN || errno == EINTR; }

}  // namespace

Descriptor::~Descriptor() {
  if (number_ >= 0) close(number_);
}

C_WSClient::C_WSClient() : interruption_(eventfd(0, EFD_CLOEXEC)) {}

// Members go in reverse order of declaration, so tls_ ends before the descriptor it works on is
// closed.
C_WSClient::~C_WSClient() = default;

std::optional<in_addr> C_WSClient::ResolveHost(std::string_view name) {
  // Without an "@", rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string host(name.substr(name.rfind('@') + 1));
  const addrinfo hints = {.ai_family = AF_INET, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  const in_addr address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return address;
}

bool C_WSClient::waitFor(short events) const {
  pollfd watched[] = {{connection_.get(), events}, {interruption_.get(), POLLIN}};
  // An interruption wins even when the socket is ready as well.
  return pollUntilReady(watched) && watched[1].revents == 0;
}

ConnectResult C_WSClient::Connect(in_addr address, uint16_t port) {
  // The channel holds the bare descriptor number, so it has to go before the assignment below
  // closes the old socket.
  tls_.reset();
  connection_ = newSocket();
  if (!connection_ || !interruption_) return ConnectResult::NoSocket;
  peer_ = address;
  sockaddr_in peer = endpoint(address, port);
  // A non-blocking connect normally reports EINPROGRESS. The socket turns writable when the
  // attempt ends, well or badly, and only SO_ERROR tells which.
  const bool begun = connect(connection_.get(), generic(peer), sizeof peer) == 0 || errno == EINPROGRESS;
  int error = 0;
  socklen_t size = sizeof error;
  const bool connected =
      begun && waitFor(POLLOUT) && getsockopt(connection_.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && !error;
  if (!connected) Close();
  return connected ? ConnectResult::Connected : ConnectResult::Failed;
}

bool C_WSClient::Listen(uint16_t port) {
  listener_ = newSocket();
  sockaddr_in local = endpoint({INADDR_ANY}, port);
  return listener_ && bind(listener_.get(), generic(local), sizeof local) == 0 &&
         listen(listener_.get(), kBacklog) == 0;
}

bool C_WSClient::Accept(const C_WSClient& control) {
  pollfd watched[] = {{listener_.get(), POLLIN}, {control.connection_.get(), POLLIN}};
  // A connection that is already waiting is taken even if the control peer has spoken too. If only
  // the control connection is ready, the loop ends.
  while (listener_ && pollUntilReady(watched) && watched[0].revents != 0) {
    sockaddr_in caller = {};
    socklen_t size = sizeof caller;
    Descriptor accepted(accept4(listener_.get(), generic(caller), &size, kSocketFlags));
    if (!accepted && !mustWait() && errno != ECONNABORTED) return false;
    // A caller from another address is dropped here: `accepted` closes its socket at the end of
    // the pass, and the wait resumes.
    if (!accepted || caller.sin_addr.s_addr != control.peer_.s_addr) continue;
    connection_ = std::move(accepted);
    peer_ = caller.sin_addr;
    return true;
  }
  return false;
}

TlsVerdict C_WSClient::StartTls(std::string_view host) {
  // The wait callback captures `this`, so the channel must not outlive this object; tls_ owns it.
  tls_ = std::make_unique<TlsChannel>(connection_.get(), [this](short events) { return waitFor(events); });
  TlsVerdict verdict = tls_->handshake(host);
  if (verdict.result != kOk) Close();
  return verdict;
}

// interruption_ is left alone, so an interrupted client stays interrupted through a Close and a
// new Connect.
void C_WSClient::Close() {
  tls_.reset();
  connection_ = Descriptor();
  listener_ = Descriptor();
}

// Nothing here reads the eventfd back, so it stays readable and later calls of waitFor fail as
// well. It touches no other member, which is what lets another thread call it.
void C_WSClient::Interrupt() { eventfd_write(interruption_.get(), 1); }

bool C_WSClient::Send(ByteSpan bytes) {
  if (tls_) return tls_->send(bytes);
  while (!bytes.empty()) {
    // The kernel may take only part: if 4 of 10 bytes go, the loop sends the other 6. MSG_NOSIGNAL
    // turns a closed peer into an error instead of a SIGPIPE that would end the process.
    const ssize_t sent = send(connection_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes = bytes.subspan(static_cast<size_t>(sent));
    } else if (!mustWait() || !waitFor(POLLOUT)) {
      return false;
    }
  }
  return true;
}

std::optional<size_t> C_WSClient::Receive(MutableByteSpan buffer) {
  if (tls_) return tls_->receive(buffer);
  do {
    if (const ssize_t count = recv(connection_.get(), buffer.data(), buffer.size(), 0); count >= 0) return count;
  } while (mustWait() && waitFor(POLLIN));
  return std::nullopt;
}

std::optional<std::string> C_WSClient::ReadLine(size_t limit) {
  std::string line;
  // With a limit of 3, "abc" and its line feed pass, since the feed is read while the size is 3; a
  // fourth character ends the loop. A carriage return counts towards the limit. Single-byte reads
  // leave what follows the line for the next Receive.
  for (uint8_t byte = 0; line.size() <= limit && Receive({&byte, 1}) == 1U;) {
    if (byte == '\n') return line.substr(0, line.size() - line.ends_with('\r'));
    line += static_cast<char>(byte);
  }
  return std::nullopt;
}

bool C_WSClient::HasData() const {
  int waiting = 0;
  // Bytes already decrypted have left the socket, so FIONREAD would not count them.
  if (tls_ && tls_->hasPending()) return true;
  return ioctl(connection_.get(), FIONREAD, &waiting) == 0 && waiting > 0;
}

std::string C_WSClient::GetLocalAddress() const {
  sockaddr_in local = {};
  socklen_t size = sizeof local;
  char text[INET_ADDRSTRLEN] = "";
  if (getsockname(connection_.get(), generic(local), &size) == 0)
    inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
  return text;
}

}  // namespace ruvi
