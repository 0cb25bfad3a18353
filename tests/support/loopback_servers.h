// Servers on the loopback interface, which last as long as their object.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "net/inet/socket_client.h"
#include "support/temp_folder.h"
#include "support/test_authority.h"

namespace ruvi {

// A port on which nothing listens.
uint16_t unusedPort();
std::string loopbackUrl(uint16_t port, std::string_view path);

// Repeats the step until it answers true; false when a server has had far longer than it needs.
bool eventually(const std::function<bool()>& step);

// Records each HTTP request, and answers it byte for byte as the test says.
class ScriptedServer {
 public:
  struct Reply {
    std::string first;
    std::optional<std::string> afterRelease;  // With this the server stalls until `release`.
    bool reset = false;                       // Ends the connection with a reset.
    bool releases = false;                    // Once sent, the replies that stall go on.
    std::vector<std::string> later;           // Part i waits until `release` has been called i + 1 times.
  };

  // A server started `Later` holds its port but refuses connections until `listen`, so that a movie can be authored
  // with its address before anything answers there.
  enum class Start { Now, Later };

  explicit ScriptedServer(std::function<Reply(const std::string& request)> answer, Start start = Start::Now);
  explicit ScriptedServer(const Reply& reply, Start start = Start::Now)
      : ScriptedServer([reply](const std::string&) { return reply; }, start) {}
  ~ScriptedServer();

  // Status 200 with the body's length.
  static std::string ok(std::string_view body, std::string_view moreHeaders = "");

  uint16_t port() const { return port_; }
  std::string url(std::string_view path = "/") const { return loopbackUrl(port_, path); }
  std::vector<std::string> requests();
  void release();
  void listen();

 private:
  void serve(const Descriptor& connection);

  std::function<Reply(const std::string&)> answer_;
  uint16_t port_ = 0;
  Descriptor listener_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int releases_ = 0;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  std::jthread acceptor_;
};

// The reply that sends the movie file `movie` up to its first text media chunk and then stalls, until the server is
// released and cuts the connection off with a reset.
ScriptedServer::Reply stalledBeforeTheText(const std::string& movie);

// A real server program. Those that serve files serve the folder.
class ServerProcess {
 public:
  // Under "/slow/" the same files come at 100 KB a second, and "/moved/" redirects to "http://127.0.0.1:PORT/".
  static ServerProcess web(const TempFolder& folder);
  // The same over TLS, as the host "localhost", showing the certificate given.
  static ServerProcess secureWeb(const TempFolder& folder, const ServerIdentity& identity);
  // Answers every request over TLS with `reply` and then closes the connection without ending the TLS session, as
  // many servers do.
  static ServerProcess secureAbrupt(const TempFolder& folder, const ServerIdentity& identity, std::string_view reply);
  // Logs each request to the folder's "proxy.log".
  static ServerProcess proxy(const TempFolder& folder);
  // For the user "ann" with the password "secret".
  static ServerProcess ftp(const TempFolder& folder);

  ServerProcess(const ServerProcess&) = delete;
  ServerProcess(ServerProcess&& other) noexcept;
  ~ServerProcess();

  uint16_t port() const { return port_; }
  std::string url(std::string_view path) const;

 private:
  ServerProcess(std::vector<std::string> command, uint16_t port);
  static ServerProcess nginx(const TempFolder& folder, const std::string& listening, const ServerIdentity* identity);

  uint16_t port_;
  pid_t process_ = 0;
  bool secure_ = false;
};

}  // namespace ruvi
