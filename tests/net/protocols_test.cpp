// URLs, and the bytes that HTTP and FTP put on the wire.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>

#include "net/inet/http_response.h"
#include "net/inet/inet_factory.h"
#include "net/inet/tls_channel.h"
#include "net/mio/transfer_record.h"
#include "registry/streams/mem_stream.h"
#include "support/loopback_servers.h"

namespace ruvi {
namespace {

TEST(Url, SplitsIntoItsParts) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP://Host:8080/a?b=1", "2 :@Host 8080 /a?b=1 1"},
      {" \thttp://host", "2 :@host 80 / 1"},
      {"http://host?x=1", "2 :@host 80 /?x=1 1"},
      {"http://host:81?x=1", "2 :@host 81 /?x=1 1"},
      {"http://host/a:12/b", "2 :@host 80 /a:12/b 1"},
      {"http://host/%2Fa%20b", "2 :@host 80 /%2Fa%20b 1"},
      {"ftp://ann:p%40ss@host/docs/file;type=a", "1 ann:p@ss@host 21 docs/file 0"},
      {"ftp://ann:pw@host:2121/%2Fetc/file", "1 ann:pw@host 2121 /etc/file 1"},
      {"ftp://host:21/list=d", "1 :@host 21 list 2"},
      {"file:///tmp/x", "9 :@ 0 tmp/x 1"},
      {"gopher://x/", nullptr},
      {"https://x/", "2 :@x 443 / 1"},
      {"HTTPS://x:8443?q", "2 :@x 8443 /?q 1"},
      {"ftp://ann:pw/x", nullptr},
      {"http://host:65616/", nullptr},
      {"http://host/a\r\nX: y", nullptr},
      {"ftp://a:%0d@host/", nullptr},
      {"http://evil:80@good/", "2 :@good 80 / 1"},
      {"http://ann:p@ss@host:81/a", "2 :@host 81 /a 1"},
      {"http://good#@evil/", nullptr},
  };
  for (const auto& [url, expected] : cases) {
    UrlParts p;
    EXPECT_EQ(ParseInetUrl(url, p), expected ? kOk : kErrBadUrl) << url;
    EXPECT_EQ(
        fmt::format("{} {}:{}@{} {} {} {}", int(p.scheme), p.user, p.password, p.host, p.port, p.path, int(p.ftpType)),
        expected ? expected : "0 :@ 0  1");
  }
}

// A transfer of an object that delivers on its worker. Ending twice would throw.
struct Transfer final : Component<IZunInetUrlClient> {
  ZunResult HeadersReceived(IZunStream2&) override { return kOk; }
  ZunResult DataReceived(IZunStream2&, const TransferProgress&) override { return kOk; }
  void TransferDone(ZunResult result, IZunStream2&) override { done.set_value(result); }

  ZunResult run(const std::string& url, std::optional<PostBody> body = {}) {
    const ZunResult result = body ? object->Post(url, *stream, *body, this) : object->Get(url, *stream, this);
    return result != kOk ? result : done.get_future().get();
  }
  std::string_view body() const { return asText(stream->handle()->bytes()); }

  Ref<IZunInetUrl> object = makeRef<CZunInetUrl>();
  Ref<CMemStream> stream = makeRef<CMemStream>();
  std::promise<ZunResult> done;
};

TEST(Http, SendsExactRequests) {
  ScriptedServer server({ScriptedServer::ok("")});
  const std::string accept = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
  const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", server.port());
  const struct {
    std::string url;
    bool proxied;
    std::optional<PostBody> body;
    std::string request;
  } cases[] = {
      {server.url("/p q"),
       false,
       {},
       "GET /p%20q HTTP/1.0\r\nX: y\r\n" + host + "Connection: close\r\nReferer: http://127.0.0.1/\r\n" + accept +
           "\r\n"},
      {server.url("/p?q#part"),
       false,
       {},
       "GET /p?q HTTP/1.0\r\nX: y\r\n" + host + "Connection: close\r\nReferer: http://127.0.0.1/\r\n" + accept +
           "\r\n"},
      {"http://example/p",
       true,
       {},
       "GET http://example/p HTTP/1.0\r\nProxy-Connection:  Keep-Alive\r\nX: y\r\nHost: example\r\n"
       "Proxy-connection: close\r\nReferer: http://example/\r\n" +
           accept + "\r\n"},
      {"http://example:81/p", true, PostBody{toBytes("hello")},
       "POST http://example:81/p HTTP/1.0\r\nX: y\r\nHost: example:81\r\nReferer: http://example/\r\n"
       "Proxy-connection: close\r\n" +
           accept + "Content-length: 5\r\nContent-type: text/plain\r\n\r\nhello"},
  };
  for (const auto& row : cases) {
    const auto transfer = makeRef<Transfer>();
    if (row.proxied) transfer->object->SetProxy(ProxyKind::Http, {"127.0.0.1", server.port()});
    EXPECT_EQ(transfer->object->SetHeader(0, {"X", "y\r\nZ: z"}), kErrBadParam);
    transfer->object->SetHeader(0, {"X", "y"});
    transfer->object->SetHeaderCount(1);
    ASSERT_EQ(transfer->run(row.url, row.body), kOk);
    EXPECT_EQ(server.requests().back(), row.request);
    EXPECT_EQ(transfer->run(row.url), kErrTransferBusy);
  }
  EXPECT_EQ(makeRef<Transfer>()->run(server.url(), PostBody{{}, "a\r\nb: c"}), kErrBadParam);
  EXPECT_EQ(makeRef<Transfer>()->run("ftp://127.0.0.1/x"), kErrBadUrl);
  EXPECT_EQ(makeRef<Transfer>()->run(loopbackUrl(unusedPort(), "/")), kErrCannotConnect);
  EXPECT_EQ(makeRef<Transfer>()->run("http:///"), kErrHostNotFound);
}

TEST(Http, ReadsWhateverTheServerSends) {
  std::string manyHeaders;
  for (int i = 0; i < 40; ++i) manyHeaders += fmt::format("H{}: {}\r\n", i, std::string(2000, 'v'));
  const struct {
    ScriptedServer::Reply reply;
    ZunResult result;
    const char* body;
  } cases[] = {
      {{"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n" + manyHeaders + "\r\nbody"}, kOk, "body"},
      {{"HTTP/1.1 200 " + std::string(300, 'K') + "\n\nbody\r\n\r\nmore"}, kOk, "body\r\n\r\nmore"},
      {{"HTTP/1.0 200 OK\r\nA: b\r\n\r\n"}, kOk, ""},
      {{"HTTP/1.0 302 Found\r\nLocation: /\r\n\r\nmoved"}, kErrBadStatus, ""},
      {{std::string(1000, '\xFF')}, kErrBadStatus, ""},
      {{""}, kErrConnectionLost, ""},
      {{"HTTP/1.0 200 OK\r\nA: b"}, kErrConnectionLost, ""},
      {{"HTTP/1.0 200 OK\r\nA: " + std::string(300'000, 'b') + "\r\n\r\n"}, kErrConnectionLost, ""},
      {{.first = "HTTP/1.0 200 OK\r\n\r\n", .reset = true}, kErrConnectionLost, ""},
  };
  for (const auto& row : cases) {
    ScriptedServer server(row.reply);
    const auto transfer = makeRef<Transfer>();
    EXPECT_EQ(transfer->run(server.url()), row.result) << row.reply.first.substr(0, 40);
    EXPECT_EQ(transfer->body(), row.body);
    EXPECT_EQ(transfer->object->FindHeader("CONTENT-LENGTH").has_value(), &row == cases);
  }
}

// A head of 36,000 headers, some 250 kB, keeps its first 14, each name and value cut to 99 characters; a folded
// line continues the header that it follows, if that was kept, and the body comes whole. The first length frames the
// body even when it comes after the kept headers.
TEST(Http, KeepsTheFirstHeadersOfAHeadOfMany) {
  std::string head = "HTTP/1.0 200 OK\r\nContent-Type: " + std::string(10'000, 't') + "\r\n" + std::string(120, 'N') +
                     ": n\r\nFolded: a\r\n  b\r\n";
  for (int i = 3; i < 14; ++i) head += fmt::format("K{}: {}\r\n", i, std::string(20, 'k'));
  head += "Dropped: x\r\n  y\r\n";
  for (int i = 0; i < 36'000; ++i) head += "D: 1\r\n";
  head += "Content-Length: 4\r\nContent-Length: 9\r\n";
  ASSERT_LT(head.size(), HttpResponseReader::kMaxHeadSize);
  ScriptedServer server({head + "\r\nbody"});
  const auto transfer = makeRef<Transfer>();
  ASSERT_EQ(transfer->run(server.url()), kOk);
  EXPECT_EQ(transfer->body(), "body");
  IZunInetUrl& url = *transfer->object;
  ASSERT_EQ(url.GetHeaderCount(), 14);
  EXPECT_EQ(url.FindHeader("content-type"), std::string(99, 't'));
  EXPECT_EQ(url.GetHeader(1)->name, std::string(99, 'N'));
  EXPECT_EQ(url.FindHeader("folded"), "a b");
  EXPECT_EQ(url.GetHeader(13)->name, "K13");
  EXPECT_FALSE(url.FindHeader("dropped"));
  EXPECT_FALSE(url.FindHeader("d"));
  EXPECT_FALSE(url.FindHeader("content-length"));
  EXPECT_EQ(url.GetContentLength(), 4);
}

TEST(Http, AbortEndsAStalledTransferOnce) {
  ScriptedServer server({"HTTP/1.0 200 OK\r\n\r\nab", "cd"});
  const auto transfer = makeRef<Transfer>();
  auto done = transfer->done.get_future();
  transfer->object->Get(server.url(), *transfer->stream, transfer.get());
  ASSERT_TRUE(eventually([&] { return transfer->object->GetStatusCode() == 200; }));
  transfer->object->Abort(kErrTransferAborted);
  EXPECT_EQ(done.get(), kErrTransferAborted);
  EXPECT_TRUE(eventually([&] { return transfer->object->refCount() == 1; })) << "the worker has let go";
}

// A transfer waiting on a secure server, in its handshake or for more of the body, ends at once when aborted.
TEST(HttpOverTls, AbortEndsAStalledTransferOnce) {
  ScriptedServer silent({""});  // takes the connection and waits for a request that never comes in the clear
  TestAuthority authority;
  const TempFolder folder;
  folder.write("large", std::string(1'000'000, 'x'));
  const auto web = ServerProcess::secureWeb(folder, authority.issue("localhost"));
  tls_SetTrustedCertificates(authority.certificate());
  for (const std::string& url : {fmt::format("https://localhost:{}/", silent.port()), web.url("/slow/large")}) {
    SCOPED_TRACE(url);
    const auto transfer = makeRef<Transfer>();
    auto done = transfer->done.get_future();
    transfer->object->Get(url, *transfer->stream, transfer.get());
    if (url.ends_with("large")) {
      ASSERT_TRUE(eventually([&] { return transfer->object->GetStatusCode() == 200; }));
    }
    transfer->object->Abort(kErrTransferAborted);
    EXPECT_EQ(done.get(), kErrTransferAborted);
    EXPECT_TRUE(eventually([&] { return transfer->object->refCount() == 1; })) << "the worker has let go";
  }
  tls_SetTrustedCertificates(std::nullopt);
}

// An https request asks the proxy only for a tunnel, and its refusal ends the transfer; its answer is not the server's.
TEST(HttpOverTls, AProxyThatRefusesTheTunnelEndsTheTransfer) {
  ScriptedServer proxy({"HTTP/1.0 403 Forbidden\r\nX: y\r\n\r\nno"});
  const auto transfer = makeRef<Transfer>();
  transfer->object->SetProxy(ProxyKind::Http, {"127.0.0.1", proxy.port()});
  testing::internal::CaptureStderr();
  EXPECT_EQ(transfer->run("https://example.test:8443/p"), kErrCannotConnect);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(proxy.requests(),
            std::vector<std::string>{"CONNECT example.test:8443 HTTP/1.0\r\nHost: example.test:8443\r\n\r\n"});
  EXPECT_NE(log.find(fmt::format("The proxy 127.0.0.1:{} opened no tunnel to example.test:8443: HTTP/1.0 403 Forbidden",
                                 proxy.port())),
            log.npos)
      << log;
  EXPECT_EQ(transfer->object->GetStatusCode(), 0);
  EXPECT_EQ(transfer->body(), "");
}

TEST(Http, GoesThroughARealProxy) {
  const TempFolder folder;
  folder.write("a.txt", "by proxy");
  const auto web = ServerProcess::web(folder);
  const auto proxy = ServerProcess::proxy(folder);
  const auto factory = query<IZunBrowserServices_V1>(makeRef<CInetFactory>());
  factory->SetProxy(ProxyKind::Http, {"localhost", proxy.port()});
  const auto transfer = makeRef<Transfer>();
  factory->NewInetUrl(transfer->object);
  EXPECT_EQ(transfer->run(web.url("/a.txt")), kOk);
  EXPECT_EQ(transfer->body(), "by proxy");
  EXPECT_TRUE(transfer->object->FindHeader("via"));
}

TEST(Ftp, UploadsToARealServer) {
  const TempFolder folder;
  folder.run("mkdir in");
  const std::string contents = std::string(248, '\n') + "\r\xFF";
  const std::string local = folder.write("local", contents);
  const auto server = ServerProcess::ftp(folder);
  const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
  EXPECT_EQ(ftp->PutFile(local, "x"), kErrInternal);
  EXPECT_EQ(ftp->Connect("127.0.0.1", "ann", "secret", unusedPort()), kFtpCannotConnect);
  EXPECT_EQ(ftp->Connect("127.0.0.1", "ann\r\nPASS secret", "", server.port()), kFtpUserRefused);
  ASSERT_EQ(ftp->Connect("127.0.0.1", "ann", "secret", server.port()), kOk);
  EXPECT_EQ(ftp->ChangeFolder("missing"), kFtpFolderRefused);
  EXPECT_EQ(ftp->ChangeFolder("in"), kOk);

  std::vector<int64_t> progress;
  ftp->SetOption([&](int64_t sent) { return progress.push_back(sent), progress.size() > 3; });
  EXPECT_EQ(ftp->PutFile(local, "up"), kOk);
  EXPECT_EQ(progress, (std::vector<int64_t>{99, 198, 250}));
  EXPECT_EQ(ftp->PutFile(local, "x\r\nDELE up"), kFtpPutRefused);
  EXPECT_EQ(ftp->PutFile(local, "no/such/folder"), kFtpPutRefused);
  EXPECT_EQ(ftp->PutFile(local, "stopped"), kFtpStopped);
  EXPECT_EQ(ftp->PutFile(folder / "missing", "y"), kFtpSendFailed);
  EXPECT_EQ(folder.read("in/up"), contents);
}

// A wrong password is refused by the real server too. A server that goes away while a file is on its way ends the
// upload as not stored, and the next upload as refused, where either might wait for a reply that cannot come.
TEST(Ftp, AnUploadToAServerThatGoesAwayEnds) {
  const TempFolder folder;
  const std::string local = folder.write("local", std::string(1'000'000, 'q'));
  auto server = std::make_unique<ServerProcess>(ServerProcess::ftp(folder));
  const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
  EXPECT_EQ(ftp->Connect("127.0.0.1", "ann", "wrong", server->port()), kFtpPasswordRefused);
  ASSERT_EQ(ftp->Connect("127.0.0.1", "ann", "secret", server->port()), kOk);
  constexpr int64_t kSentBeforeTheCut = 9900;
  ftp->SetOption([&](int64_t sent) {
    if (sent >= kSentBeforeTheCut) server.reset();
    return false;
  });
  EXPECT_EQ(ftp->PutFile(local, "cut"), kFtpNotStored);
  EXPECT_EQ(ftp->PutFile(local, "again"), kFtpPutRefused);
  ftp->Close();
}

// A control connection of the test's own making: the greeting, then for each command line the answer of `reply`, which
// may also act on the connection. No answer resets it.
class FakeFtpServer {
 public:
  using Reply = std::function<std::optional<std::string>(std::string_view command, const Descriptor& connection)>;

  FakeFtpServer(std::string greeting, Reply reply) : listener_(loopbackSocket(INADDR_LOOPBACK)) {
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    if (listen(listener_.get(), 1) || getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size)) {
      throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
    server_ = std::jthread([this, greeting = std::move(greeting), reply = std::move(reply)] {
      const Descriptor connection(accept(listener_.get(), nullptr, nullptr));
      say(connection, greeting);
      for (std::string line; readLine(connection, line);) {
        const std::optional<std::string> answer = reply(line, connection);
        if (!answer) return resetOnClose(connection);
        say(connection, *answer);
      }
    });
  }

  ~FakeFtpServer() { shutdown(listener_.get(), SHUT_RDWR); }

  uint16_t port() const { return port_; }

  // A socket bound to that address of the loopback network.
  static Descriptor loopbackSocket(in_addr_t address) {
    Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local = {.sin_family = AF_INET, .sin_addr = {htonl(address)}};
    if (bind(socket.get(), reinterpret_cast<sockaddr*>(&local), sizeof local)) throw std::runtime_error("cannot bind");
    return socket;
  }
  static void say(const Descriptor& connection, std::string_view text) {
    send(connection.get(), text.data(), text.size(), MSG_NOSIGNAL);
  }
  static std::string readAll(const Descriptor& connection) {
    std::string text;
    for (char block[512]; const ssize_t count = recv(connection.get(), block, sizeof block, 0);) {
      if (count < 0) break;
      text.append(block, count);
    }
    return text;
  }

 private:
  static bool readLine(const Descriptor& connection, std::string& line) {
    line.clear();
    for (char byte = 0; recv(connection.get(), &byte, 1, 0) == 1;) {
      if (byte != '\n') {
        line += byte;
      } else {
        if (line.ends_with('\r')) line.pop_back();
        return true;
      }
    }
    return false;
  }
  static void resetOnClose(const Descriptor& connection) {
    const linger abortive = {.l_onoff = 1};
    setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }

  Descriptor listener_;
  uint16_t port_ = 0;
  std::jthread server_;
};

// The lines inside a long reply may begin with a number; only the reply's own code without the hyphen ends it.
TEST(Ftp, ReadsALongReplyToItsEnd) {
  // One reply for each command, so that a reader that stops early takes the rest of the greeting for the next.
  FakeFtpServer server("220-Welcome\r\n123 users are on line\r\n220 ready\r\n",
                       [](std::string_view command, const Descriptor&) {
                         return std::string(command.starts_with("USER") ? "331 password?\r\n" : "530 refused\r\n");
                       });
  const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
  EXPECT_EQ(ftp->Connect("127.0.0.1", "ann", "wrong", server.port()), kFtpPasswordRefused);
  ftp->Close();
}

// Without a user and a password the login is anonymous, with the password that the settings give, or the usual one.
TEST(Ftp, LogsInAnonymouslyWithTheSetPassword) {
  for (const std::optional<std::string>& setting : {std::optional<std::string>(), std::optional<std::string>("x@y")}) {
    std::vector<std::string> commands;
    {
      FakeFtpServer server("220 ready\r\n", [&](std::string_view command, const Descriptor&) {
        commands.emplace_back(command);
        return std::string(command.starts_with("USER") ? "331 password?\r\n" : "230 in\r\n");
      });
      ftp_SetAnonymousPassword(setting);
      const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
      EXPECT_EQ(ftp->Connect("127.0.0.1", "", "", server.port()), kOk);
      ftp->Close();
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"USER anonymous", "PASS " + setting.value_or("Vavedovod@"), "Quit"}));
  }
  ftp_SetAnonymousPassword(std::nullopt);
}

// A server that resets the connection ends the session; the farewell then goes nowhere, and no signal stops the
// program.
TEST(Ftp, AResetEndsTheSessionQuietly) {
  FakeFtpServer server("220 ready\r\n", [](std::string_view, const Descriptor&) { return std::nullopt; });
  const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
  EXPECT_EQ(ftp->Connect("127.0.0.1", "ann", "secret", server.port()), kFtpNoUserReply);
  ftp->Close();
}

// The data connection is taken only from the server's own address, since anyone may connect to the port it is told.
TEST(Ftp, TakesTheDataOnlyFromTheServer) {
  const TempFolder folder;
  const std::string contents = "the upload";
  const std::string local = folder.write("local", contents);
  uint16_t dataPort = 0;
  std::string toStranger, toServer;
  const auto connectFrom = [&](in_addr_t address) {
    Descriptor data = FakeFtpServer::loopbackSocket(address);
    const sockaddr_in port = {.sin_family = AF_INET, .sin_port = htons(dataPort), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    EXPECT_EQ(connect(data.get(), reinterpret_cast<const sockaddr*>(&port), sizeof port), 0);
    return data;
  };
  constexpr in_addr_t kStranger = INADDR_LOOPBACK + 1;
  {
    FakeFtpServer server("220 ready\r\n", [&](std::string_view command, const Descriptor& control) {
      if (command.starts_with("USER")) return "331 password?\r\n";
      if (command.starts_with("PORT")) {
        int high = 0, low = 0;
        std::sscanf(std::string(command).c_str(), "PORT %*d,%*d,%*d,%*d,%d,%d", &high, &low);
        dataPort = static_cast<uint16_t>(high << 8 | low);
      }
      if (!command.starts_with("STOR")) return "200 ok\r\n";
      FakeFtpServer::say(control, "150 go ahead\r\n");
      const Descriptor stranger = connectFrom(kStranger);
      const Descriptor fromServer = connectFrom(INADDR_LOOPBACK);
      toStranger = FakeFtpServer::readAll(stranger);
      toServer = FakeFtpServer::readAll(fromServer);
      return "226 stored\r\n";
    });
    const auto ftp = query<IZunInetFtp>(makeRef<CZunInetUrl>());
    ASSERT_EQ(ftp->Connect("127.0.0.1", "ann", "secret", server.port()), kOk);
    EXPECT_EQ(ftp->PutFile(local, "up"), kOk);
    ftp->Close();
  }
  EXPECT_EQ(toStranger, "");
  EXPECT_EQ(toServer, contents);
}

// An early end closes the status, yet the requester still hears the completion, once.
TEST(TransferRecord, EndedBeforeDoneStillDeliversOnce) {
  struct Requester final : Component<IZunInetUrlClient> {
    ZunResult HeadersReceived(IZunStream2&) override { return kOk; }
    ZunResult DataReceived(IZunStream2&, const TransferProgress&) override { return kOk; }
    void TransferDone(ZunResult result, IZunStream2&) override { done.push_back(result); }
    ZunResult TransferEnded(ZunResult result, IZunStream2&) override {
      ended.push_back(result);
      return kOk;
    }
    std::vector<ZunResult> done, ended;
  };
  const auto requester = makeRef<Requester>();
  const auto stream = makeRef<CMemStream>();
  const auto record = makeRef<TransferRecord>("http://a/", *makeRef<CZunInetUrl>(), *stream, requester.get(), false);
  record->takeChange();

  EXPECT_EQ(record->TransferEnded(kErrTransferIncomplete, *stream), kOk);
  const auto change = record->takeChange();
  ASSERT_TRUE(change);
  EXPECT_EQ(change->state, StreamState::Error);
  EXPECT_EQ(change->result, kErrTransferIncomplete);
  EXPECT_FALSE(record->done());

  record->TransferDone(kOk, *stream);
  record->close(kErrTransferAborted);
  EXPECT_EQ(requester->ended, std::vector{kErrTransferIncomplete});
  EXPECT_EQ(requester->done, std::vector{kOk});
  EXPECT_EQ(record->status().result, kErrTransferIncomplete);
}

}  // namespace
}  // namespace ruvi
