// https through movies: nginx serves TLS on the loopback interface with certificates that a test authority, made as
// the tests run, has signed, and the bundle trusts that authority by its settings file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "net/inet/tls_channel.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/net_session.h"
#include "support/test_authority.h"

namespace ruvi {
namespace {

// Making keys takes a while, so one authority signs for every test.
TestAuthority& authority() {
  static TestAuthority made;
  return made;
}

class Https : public testing::Test {
 protected:
  Https() {
    bundle.run(fmt::format("mkdir certificates && cp {} certificates/ours.pem", authority().certificate()));
    bundle.write("note.txt", "over TLS");
  }

  // Plays a movie that runs `atStart` as it starts and then stays on its frame until `ready` is true, when it runs
  // `atEnd`. Its handler `w` waits for an operation and answers its net id. Answers what it put.
  std::string play(const std::string& atStart, const std::string& ready = "1", const std::string& atEnd = "") {
    const std::string script = fmt::format(R"(global finished
on w id
  repeat while not netDone(id)
  end repeat
  return id
end
on startMovie
  {}
end
on exitFrame
  if not finished and ({}) then
    finished = 1
    {}
    put "end"
  end if
  go the frame
end)",
                                           atStart, ready, atEnd);
    bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n[Network]\nTrustedCertificates=certificates/ours.pem\n");
    EXPECT_EQ(bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                            {{"kScript", script}}),
              "");
    HeadlessPlayer player(bundle);
    std::string output;
    const auto take = [&] {
      const std::string lines = player.output();  // without the line end of its last line
      output += output.empty() || lines.empty() ? lines : "\n" + lines;
      return output.ends_with("\"end\"");
    };
    if (!take()) eventually([&] { return !player.tick() || take(); });
    return output;
  }

  TestBundle bundle;
  ServerProcess web = ServerProcess::secureWeb(bundle, authority().issue("localhost"));
};

// A text, a large download and a world that a 3D member streams all arrive whole, straight from the server and through
// a proxy's tunnel, which sees only where they go. A login before the host is no part of the name that the server's
// certificate must show, nor of where the tunnel goes.
TEST_F(Https, TextsDownloadsAndWorldsArrive) {
  ASSERT_TRUE(bundle.run("head -c 16777216 /dev/urandom > large"));
  AuthoringSession session;
  session.run(
      "b = new(#quellarin3d)\nrepeat with i = 1 to 6\nb.newModel(\"box\" & i, b.newModelResource(\"r\" & i, "
      "#box))\nend repeat\nb.savew3d(kFile)",
      {{"kFile", bundle / "boxes.w3d"}});
  const TempFolder proxyFolder;
  const auto proxy = ServerProcess::proxy(proxyFolder);
  for (const bool proxied : {false, true}) {
    SCOPED_TRACE(proxied ? "through the proxy" : "straight");
    const std::string copy = bundle / (proxied ? "copy2" : "copy1");
    const std::string output = play(fmt::format(R"(u = "{}"
  clearCache()
  if {} then proxyServer(#http, "127.0.0.1", {})
  put [netError(w(getNetText(u & "note.txt"))), netTextResult()]
  put [netError(w(getNetText("{}"))), netTextResult()]
  put netError(w(downloadNetThing(u & "large", "{}")))
  importFileInto member(5), u & "boxes.w3d", [#linked: true])",
                                                web.url("/"), int{proxied}, proxy.port(),
                                                fmt::format("https://ann@localhost:{}/note.txt", web.port()), copy),
                                    "member(5).model.count > 0", "put member(5).model.count\n    proxyServer(#stop)");
    EXPECT_EQ(output, "[\"OK\", \"over TLS\"]\n[\"OK\", \"over TLS\"]\n\"OK\"\n6\n\"end\"");
    EXPECT_TRUE(bundle.read("large") == bundle.read(proxied ? "copy2" : "copy1"));
  }
  const std::string log = proxyFolder.read("proxy.log");
  const std::string tunnel = fmt::format("CONNECT localhost:{} HTTP/1.0", web.port());
  size_t tunnels = 0;
  for (size_t at = log.find(tunnel); at != log.npos; at = log.find(tunnel, at + 1)) ++tunnels;
  EXPECT_EQ(tunnels, 4) << log;
  EXPECT_EQ(log.find("GET"), log.npos);
}

// A server that fails a check is refused with the reason in the log, and nothing that it sends reaches the script;
// neither does a redirect, which is no more followed than over plain HTTP, nor is a plain server spoken to instead. A
// certificate that names its host only as its subject's common name names none.
TEST_F(Https, RefusesServersThatFailTheirChecks) {
  TestAuthority stranger;
  const ServerProcess servers[] = {
      ServerProcess::secureWeb(bundle, authority().issue("elsewhere.test")),
      ServerProcess::secureWeb(bundle, authority().issue("localhost", true)),
      ServerProcess::secureWeb(bundle, stranger.issue("localhost")),
      ServerProcess::web(bundle),
      ServerProcess::secureWeb(bundle, authority().issue("localhost", false, TestAuthority::Naming::CommonNameOnly)),
  };
  const struct {
    uint16_t port;
    std::string path;
    const char* put;
    const char* logged;
    const char* linked;  // why a bitmap given the address as its file is without its media
  } cases[] = {
      {servers[0].port(), "/note.txt", "[4170, \"\", 4170]", "its certificate is for another host name",
       "its server's certificate is for another host name"},
      {servers[1].port(), "/note.txt", "[4171, \"\", 4171]", "its certificate has expired",
       "its server's certificate is out of date"},
      {servers[2].port(), "/note.txt", "[4169, \"\", 4169]", "its certificate is not from an authority that is trusted",
       "its server's certificate is not trusted"},
      {servers[3].port(), "/note.txt", "[4172, \"\", 4172]", "the handshake failed",
       "its server could not be spoken to securely"},
      {servers[4].port(), "/note.txt", "[4170, \"\", 4170]", "its certificate is for another host name",
       "its server's certificate is for another host name"},
      {web.port(), "/moved/", "[4165, \"\", 4165]", nullptr, "its server did not send it"},
  };
  for (const auto& row : cases) {
    const std::string url = fmt::format("https://localhost:{}{}", row.port, row.path);
    SCOPED_TRACE(url);
    testing::internal::CaptureStderr();
    const std::string output = play(fmt::format(R"(u = "{}"
  put [netError(w(getNetText(u))), netTextResult(), netError(w(downloadNetThing(u, "{}")))]
  new(#bitmap, member(7)).fileName = u)",
                                                url, bundle / "copy"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, std::string(row.put) + "\n\"end\"");
    if (row.logged) {
      const std::string line = fmt::format("No secure connection to localhost:{}: {}", row.port, row.logged);
      EXPECT_NE(log.find(line), log.npos) << log;
    }
    const std::regex linked(url + ".* did not (import|come from its server): " + row.linked + "(\n|,)");
    EXPECT_TRUE(std::regex_search(log, linked)) << log;
    EXPECT_FALSE(bundle.run("test -e copy"));
  }
}

// A certificate that signs itself and is trusted by the settings is checked as itself, also beside others of the same
// subject in the file, as an author who made new ones and kept the old gets: the server that shows one in date is
// spoken to, the one that shows an old one is told that it has expired, and one for another host that it is for
// another name. A certificate of the same subject that the file does not hold is trusted by nobody. The ones that
// `openssl x509 -signkey` writes carry no key identifier that would tell them apart.
TEST_F(Https, ACertificateThatSignsItselfIsTrustedAsItselfBesideOthersOfItsName) {
  const auto signedBy = [](const std::string& name, int days, const char* names = "own.ext") {
    return fmt::format(
        "openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout {0}.key -out {0}.csr "
        "-subj /CN=localhost 2>/dev/null && "
        "openssl x509 -req -in {0}.csr -signkey {0}.key -days {1} -extfile {2} -out {0}.pem 2>/dev/null && ",
        name, days, names);
  };
  ASSERT_TRUE(bundle.run(
      "printf 'subjectAltName=DNS:localhost\\n' > own.ext && "
      "printf 'subjectAltName=DNS:elsewhere.test\\n' > other.ext && " +
      signedBy("old", -1) +
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout new.key -out new.pem -days 30 "
      "-subj /CN=localhost -addext subjectAltName=DNS:localhost 2>/dev/null && " +
      signedBy("renewed", 30) + signedBy("elsewhere", 30, "other.ext") + signedBy("namesake", 30) +
      "cat old.pem new.pem renewed.pem elsewhere.pem >> certificates/ours.pem"));
  const struct {
    const char* name;
    const char* put;
    const char* logged;
  } cases[] = {
      {"old", "[4171, \"\", 4171]", "its certificate has expired"},
      {"new", "[\"OK\", \"over TLS\", \"OK\"]", nullptr},
      {"renewed", "[\"OK\", \"over TLS\", \"OK\"]", nullptr},
      {"elsewhere", "[4170, \"\", 4170]", "its certificate is for another host name"},
      {"namesake", "[4169, \"\", 4169]", "its certificate is not from an authority that is trusted"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto server = ServerProcess::secureWeb(
        bundle, {bundle / fmt::format("{}.pem", row.name), bundle / fmt::format("{}.key", row.name)});
    testing::internal::CaptureStderr();
    const std::string output = play(fmt::format(R"(u = "{}"
  put [netError(w(getNetText(u))), netTextResult(), netError(w(downloadNetThing(u, "{}")))])",
                                                server.url("/note.txt"), bundle / "copy"));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, std::string(row.put) + "\n\"end\"");
    if (row.logged) {
      EXPECT_NE(log.find(fmt::format("No secure connection to localhost:{}: {}", server.port(), row.logged)), log.npos)
          << log;
    }
    bundle.run("rm -f copy");
  }
}

// Many servers close the connection without ending the TLS session: a reply without a length ends there whole, and one
// shorter than its length fails as it would over plain HTTP.
TEST_F(Https, AServerMayCloseWithoutSayingGoodbye) {
  const ServerIdentity identity = authority().issue("localhost");
  const struct {
    const char* reply;
    const char* put;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nover TLS", "[\"OK\", \"over TLS\", \"OK\"]"},
      {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nover TLS", "[4836, \"\", 4836]"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.reply);
    const auto server = ServerProcess::secureAbrupt(bundle, identity, row.reply);
    const std::string output = play(fmt::format(R"(u = "{}"
  put [netError(w(getNetText(u))), netTextResult(), netError(w(downloadNetThing(u, "{}")))])",
                                                server.url("/"), bundle / "copy"));
    EXPECT_EQ(output, std::string(row.put) + "\n\"end\"");
    EXPECT_EQ(bundle.read("copy"), row.put[2] == 'O' ? "over TLS" : "");
    bundle.run("rm -f copy");
  }
}

// The bundle's movie list may name a movie at an https address, whose server the bundle's settings or the system
// trust.
TEST_F(Https, AMovieOfTheListPlaysFromItsAddress) {
  ASSERT_EQ(bundle.author("b.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                          {{"kScript", "on startMovie\nput \"from afar\"\nend"}}),
            "");
  for (const bool bySystem : {false, true}) {
    SCOPED_TRACE(bySystem ? "trusted by the system" : "trusted by the settings");
    // A query keeps the cache from answering for the server.
    const std::string movies = fmt::format("[Movies]\n1={}\n", web.url(bySystem ? "/b.vmov?2" : "/b.vmov?1"));
    bundle.write("ruvi.ini", bySystem ? movies : movies + "[Network]\nTrustedCertificates=certificates/ours.pem\n");
    if (bySystem) setenv("SSL_CERT_FILE", authority().certificate().c_str(), 1);
    HeadlessPlayer player(bundle);
    std::string output;
    EXPECT_TRUE(eventually([&] { return player.tick() && (output += player.output()) == "\"from afar\""; }));
    unsetenv("SSL_CERT_FILE");
  }
}

// The cache keeps an https reply under its own URL: the same host, port and path in the clear is another, for which
// the server's refusal is the answer.
TEST_F(Https, TheCacheKeepsRepliesUnderTheirOwnUrl) {
  tls_SetTrustedCertificates(authority().certificate());
  NetSession session;
  const auto fetch = [&](const std::string& url) {
    const auto stream = session.open(url);
    EXPECT_TRUE(session.finishTransfers());
    Bytes buffer(64);
    size_t count = 0;
    stream->Read(buffer, &count);
    return std::string(asText(buffer).substr(0, count));
  };
  EXPECT_EQ(fetch(web.url("/note.txt")), "over TLS");
  bundle.write("note.txt", "changed");
  EXPECT_EQ(fetch(web.url("/note.txt")), "over TLS");
  EXPECT_EQ(fetch(fmt::format("http://localhost:{}/note.txt", web.port())), "");
  EXPECT_EQ(fetch(web.url("/note.txt?again")), "changed");
  tls_SetTrustedCertificates(std::nullopt);
}

}  // namespace
}  // namespace ruvi
