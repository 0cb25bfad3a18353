/*
 * Gives network tests servers on the loopback interface. ScriptedServer answers inside the test
 * process: one thread accepts, each connection gets a worker running serve(), and release() or the
 * destructor wakes workers that hold back part of a reply. ServerProcess runs an outside program
 * as a child, is ready once its port accepts a connection, and kills the child in its destructor.
 */
#include "support/loopback_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace ruvi {
namespace {

// A port on the loopback interface that the system picks, bound, which `port` then holds; connections to it are
// refused until it listens.
Descriptor bindOnLoopback(uint16_t& port) {
  Descriptor bound(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The port is left at 0, which asks the system for a free one; getsockname then reads back which
  // it was.
  sockaddr_in address = {.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof address;
  if (bind(bound.get(), generic, size) || getsockname(bound.get(), generic, &size)) {
    throw std::runtime_error("cannot bind on the loopback interface");
  }
  port = ntohs(address.sin_port);
  return bound;
}

void startListening(const Descriptor& bound) {
  if (listen(bound.get(), SOMAXCONN)) throw std::runtime_error("cannot listen on the loopback interface");
}

Descriptor listenOnLoopback(uint16_t& port) {
  Descriptor listener = bindOnLoopback(port);
  startListening(listener);
  return listener;
}

bool isWholeRequest(const std::string& text) {
  constexpr std::string_view kLength = "Content-length: ", kHeadEnd = "\r\n\r\n";
  const size_t head = text.find(kHeadEnd);
  const size_t length = text.find(kLength);
  if (head == text.npos) return false;
  // A missing Content-length compares as npos, beyond any head, and one after the head belongs to
  // a body; either way the request is whole at its blank line. With the blank line found at 60 and
  // a length of 5, 60 + 4 + 5 = 69 bytes are needed.
  return length > head || text.size() >= head + kHeadEnd.size() + std::stoul(text.substr(length + kLength.size()));
}

void sendAll(const Descriptor& connection, std::string_view text) {
  // MSG_NOSIGNAL keeps a client that has hung up from ending the test process with SIGPIPE.
  send(connection.get(), text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

uint16_t unusedPort() {
  uint16_t port = 0;
  // The temporary closes at the end of this statement, which leaves the port free for a server to
  // bind.
  listenOnLoopback(port);
  return port;
}

std::string loopbackUrl(uint16_t port, std::string_view path) {
  return fmt::format("http://127.0.0.1:{}{}", port, path);
}

// Tries at once, then about every 200 microseconds for up to 20 seconds. A step already running at
// the deadline still counts.
bool eventually(const std::function<bool()>& step) {
  using namespace std::chrono;
  for (const auto deadline = steady_clock::now() + 20s; steady_clock::now() < deadline;
       std::this_thread::sleep_for(200us)) {
    if (step()) return true;
  }
  return false;
}

ScriptedServer::ScriptedServer(std::function<Reply(const std::string&)> answer, Start start)
    : answer_(std::move(answer)), listener_(bindOnLoopback(port_)) {
  if (start == Start::Now) listen();
}

void ScriptedServer::listen() {
  startListening(listener_);
  // The loop ends when accept4 fails, which the destructor brings about by shutting the listener
  // down. The vector then joins its workers, so the acceptor ends after them.
  acceptor_ = std::jthread([this] {
    std::vector<std::jthread> workers;
    while (Descriptor connection{accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}) {
      workers.emplace_back([this, connection = std::move(connection)] { serve(connection); });
    }
  });
}

ScriptedServer::~ScriptedServer() {
  {
    // The flag is set under the lock so that no worker can miss it between its check and its wait.
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  shutdown(listener_.get(), SHUT_RDWR);
}

// moreHeaders goes in as it stands, so each header in it must bring its own line end.
std::string ScriptedServer::ok(std::string_view body, std::string_view moreHeaders) {
  return fmt::format("HTTP/1.0 200 OK\r\n{}Content-Length: {}\r\n\r\n{}", moreHeaders, body.size(), body);
}

std::vector<std::string> ScriptedServer::requests() {
  const std::scoped_lock lock(mutex_);
  return requests_;
}

void ScriptedServer::release() {
  const std::scoped_lock lock(mutex_);
  ++releases_;
  changed_.notify_all();
}

void ScriptedServer::serve(const Descriptor& connection) {
  std::string request;
  for (char block[4096]; !isWholeRequest(request);) {
    const ssize_t count = recv(connection.get(), block, sizeof block, 0);
    if (count <= 0) return;
    request.append(block, count);
  }
  std::unique_lock lock(mutex_);
  requests_.push_back(request);
  // Runs under the lock, so answers are made one at a time. release() takes the same lock, hence
  // the unlock before it.
  const Reply reply = answer_(request);
  lock.unlock();

  sendAll(connection, reply.first);
  if (reply.releases) release();
  const auto sendOnceReleased = [&](int releases, const std::string& part) {
    lock.lock();
    changed_.wait(lock, [&] { return releases_ >= releases || stopping_; });
    lock.unlock();
    sendAll(connection, part);
  };
  if (reply.afterRelease) sendOnceReleased(1, *reply.afterRelease);
  // afterRelease and the first of `later` both wait for release 1, the second of `later` for
  // release 2. Releases are counted, so an early one is not lost; stopping sends the rest at once.
  for (int releases = 1; const std::string& part : reply.later) sendOnceReleased(releases++, part);
  // With l_onoff set and a linger time of 0, closing the connection sends a reset instead of an
  // orderly end.
  const linger abortive = {.l_onoff = reply.reset};
  setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
}

ServerProcess ServerProcess::web(const TempFolder& folder) { return nginx(folder, "", nullptr); }

// The text lands inside the listen directive: "ssl;" closes it, and the last directive here has no
// semicolon because the template supplies it.
ServerProcess ServerProcess::secureWeb(const TempFolder& folder, const ServerIdentity& identity) {
  return nginx(folder,
               fmt::format("ssl; ssl_protocols TLSv1.2 TLSv1.3; ssl_certificate {}; ssl_certificate_key {}",
                           identity.certificate, identity.key),
               &identity);
}

ServerProcess ServerProcess::nginx(const TempFolder& folder, const std::string& listening,
                                   const ServerIdentity* identity) {
  const uint16_t port = unusedPort();
  // Each server has its own settings and log files, so that several may serve one folder.
  const std::string name = fmt::format("nginx-{}", port);
  // Without a daemon or master process, the spawned process is the server itself, so killing it is
  // enough. Doubled braces are fmt's escape for single ones.
  const std::string settings = folder.write(name + ".conf", fmt::format(R"(
    daemon off; master_process off; pid {3}.pid; events {{}}
    http {{
      access_log {3}.access.log; sendfile on; types {{ text/plain txt; }}
      client_body_temp_path .; proxy_temp_path .; fastcgi_temp_path .; uwsgi_temp_path .; scgi_temp_path .;
      server {{
        listen 127.0.0.1:{0} {2}; root {1};
        location /slow/ {{ alias {1}/; limit_rate 100k; }}
        location /moved/ {{ return 302 http://127.0.0.1:{0}/; }}
      }}
    }})",
                                                                        port, folder.path(), listening, name));
  ServerProcess server({"/usr/sbin/nginx", "-p", folder.path(), "-e", name + ".error.log", "-c", settings}, port);
  server.secure_ = identity != nullptr;
  return server;
}

ServerProcess ServerProcess::proxy(const TempFolder& folder) {
  const uint16_t port = unusedPort();
  const std::string settings = fmt::format("Port {}\nListen 127.0.0.1\nTimeout 20\nLogFile \"{}\"\nLogLevel Connect\n",
                                           port, folder / "proxy.log");
  return {{"/usr/bin/tinyproxy", "-d", "-c", folder.write("proxy.conf", settings)}, port};
}

ServerProcess ServerProcess::secureAbrupt(const TempFolder& folder, const ServerIdentity& identity,
                                          std::string_view reply) {
  const uint16_t port = unusedPort();
  // The start-up check connects and leaves without a handshake, and the script must swallow the
  // resulting OSError to go on. Closing the detached descriptor skips the TLS closing message, so
  // the stream breaks off. The reply travels as a command argument and cannot hold a zero byte.
  const std::string script = folder.write(fmt::format("abrupt-{}.py", port), R"(import os, socket, ssl, sys
port, certificate, key, reply = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4].encode("latin-1")
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
listener = socket.create_server(("127.0.0.1", port))
while True:
    connection, _ = listener.accept()
    try:
        secure = context.wrap_socket(connection, server_side=True)
        request = b""
        while b"\r\n\r\n" not in request:
            piece = secure.recv(4096)
            if not piece:
                break
            request += piece
        secure.sendall(reply)
        os.close(secure.detach())
    except OSError:
        pass
)");
  ServerProcess server(
      {"/usr/bin/python3", script, std::to_string(port), identity.certificate, identity.key, std::string(reply)}, port);
  server.secure_ = true;
  return server;
}

ServerProcess ServerProcess::ftp(const TempFolder& folder) {
  const uint16_t port = unusedPort();
  return {{"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-w", "-u", "ann",
           "-P", "secret", "-d", folder.path()},
          port};
}

ServerProcess::ServerProcess(std::vector<std::string> command, uint16_t port) : port_(port) {
  // The pointers lead into `command`, which must live through the spawn, and the list has to end
  // with a null. posix_spawn does not search PATH, so command[0] is a full path.
  std::vector<char*> arguments;
  for (std::string& word : command) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  for (const int output : {STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&quiet, output, "/dev/null", O_WRONLY, 0);
  }
  const int error = posix_spawn(&process_, arguments[0], &quiet, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  const auto listens = [&] { return C_WSClient().Connect({htonl(INADDR_LOOPBACK)}, port) == ConnectResult::Connected; };
  if (!error && eventually(listens)) return;
  // The destructor does not run when the constructor throws, so the process is killed here.
  if (!error) kill(process_, SIGKILL);
  throw std::runtime_error(command[0] + " did not start");
}

// The moved-from object is left with process 0, so only one of the two kills the server.
ServerProcess::ServerProcess(ServerProcess&& other) noexcept
    : port_(other.port_), process_(std::exchange(other.process_, 0)), secure_(other.secure_) {}

ServerProcess::~ServerProcess() {
  // kill with 0 would signal the test's whole process group.
  if (process_ == 0) return;
  kill(process_, SIGKILL);
  waitpid(process_, nullptr, 0);
}

std::string ServerProcess::url(std::string_view path) const {
  return secure_ ? fmt::format("https://localhost:{}{}", port_, path) : loopbackUrl(port_, path);
}

// Promises the whole movie's size but sends only what precedes the XMED chunk. The empty
// afterRelease adds no bytes; it keeps the connection open until release(), after which it is
// reset.
ScriptedServer::Reply stalledBeforeTheText(const std::string& movie) {
  size_t at = 12;  // the chunks after the file's own header, each a code, a length and its bytes
  while (at + 8 <= movie.size() && movie.compare(at, 4, "XMED") != 0) {
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(movie[at + i])); };
    const uint32_t length = byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7);
    // Chunks are padded to an even length: one at 12 with 5 bytes leads to 12 + 8 + 5 + 1 = 26.
    at += 8 + length + (length & 1);
  }
  return ScriptedServer::Reply{
      .first = fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", movie.size()) + movie.substr(0, at),
      .afterRelease = "",
      .reset = true};
}

}  // namespace ruvi
