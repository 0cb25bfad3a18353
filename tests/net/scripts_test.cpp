// The network handlers, through scripts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/movie_in_sprite.h"

namespace ruvi {
namespace {

using Reply = ScriptedServer::Reply;

// `u` is the server's address, and `w` waits for an operation and answers its net id.
std::string runWith(AuthoringSession& session, const std::string& url, std::string_view statements) {
  return session.runScript(
      fmt::format("on w id\nrepeat while not netDone(id)\nend repeat\nreturn id\nend\non main\nu = \"{}\"\n{}\nend",
                  url, statements));
}

std::string runWith(const std::string& url, std::string_view statements) {
  AuthoringSession session;
  return runWith(session, url, statements);
}

std::string bodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

TEST(NetScript, HandlersThatNeedNoServer) {
  const std::pair<const char*, const char*> cases[] = {
      {"put [netPresent(), getLatestNetID(), netDone(9), netError(9), netTextResult()]", R"([1, 0, 1, "", ""])"},
      {R"(put [urlEncode("a b/c?d=e-_.!*'(),$é"), urlEncode(), urlEncode([#nick: "x y", "n": 2])])",
       R"(["a+b%2fc%3fd%3de-_.!*'(),$%c3%a9", "", "nick=x+y&n=2"])"},
      {R"(put [urlEncode(RETURN), urlEncode(RETURN, "win"), urlEncode(numToChar(10), "Mac")])",
       R"(["%0a", "%0d%0a", "%0d"])"},
      {R"(put [netError(postNetText(u)), netError(postNetText("ftp://a/", "x")), netError(postNetByteArray(u, [:]))])",
       "[2018, 4159, 1]"},
      {R"(put [netError(w(getNetText(u))), netError(w(getNetText("ftp://a/"))), netError(w(getNetText("mailto:a")))])",
       "[4152, 4159, 4159]"},
      {R"(put [netError(w(getNetText("no such file"))), gotoNetPage(5), gotoNetPage("/bin/true")])", "[6, 0, 0]"},
      {"proxyServer(#http, \"p\", 8080)\na = [proxyServer(#http), proxyServer(#http, #port), proxyServer(#ftp)]\n"
       "proxyServer(#stop)\nput [a, proxyServer(#http, #port)]",
       R"([["p", 8080, ""], -1])"},
      {"browserName(\"b\")\nput [browserName(#enabled), browserName(#enable, 0), browserName(#enabled), browserName()]",
       R"([1, 0, 0, "b"])"},
      {"put [cacheSize(), cacheSize(100), cacheDocVerify(#always), cacheDocVerify(#sometimes), cacheDocVerify()]",
       "[2000, 100, #always, #sometimes, #always]"},
      // With no browser to tell, the author sees the external event in the message window.
      {"netStatus(\"a\")\nexternalEvent(\"b\")\nput [tellStreamStatus(), tellStreamStatus(1), tellStreamStatus(5)]",
       "externalEvent: b\n[0, 1, 1]"},
  };
  const std::string nobody = loopbackUrl(unusedPort(), "/");
  for (const auto& [script, expected] : cases) EXPECT_EQ(runWith(nobody, script), expected) << script;
}

// An operation on a local file tells its size once it has ended, whatever it keeps of the file, as the status of the
// file's path does; a file that is not there is an error. The file is named by its path or by a file URL, with a host
// or without one.
TEST(NetScript, AnOperationOnALocalFileTellsItsSize) {
  const TempFolder folder;
  folder.write("eleven.txt", "eleven byte");
  for (const char* scheme : {"", "file://", "FILE:"}) {
    for (const char* operation : {"w(getNetText(u))", "w(getNetByteArray(u))", "w(preloadNetThing(u))",
                                  "w(downloadNetThing(u, \"{}.copy\"))", "u"}) {
      for (const char* name : {"eleven.txt", "missing.txt"}) {
        const std::string path = folder / name;
        const std::string started = fmt::format(fmt::runtime(operation), path);
        SCOPED_TRACE(fmt::format("{} of {}{}", started, scheme, name));
        EXPECT_EQ(runWith(scheme + path,
                          fmt::format("s = getStreamStatus({})\nput [s.state, s.bytesSoFar, s.bytesTotal, s.error]",
                                      started)),
                  std::string_view(name) == "eleven.txt" ? R"(["Complete", 11, 11, "OK"])" : R"(["Error", 0, 0, 6])");
      }
    }
  }
}

// The environment's proxy is taken when it is a plain one; a proxy spoken to over TLS is none that a transfer can use.
TEST(NetScript, TakesAPlainProxyFromTheEnvironment) {
  const char* const before = std::getenv("http_proxy");
  const std::string restored = before ? before : "";
  const std::pair<const char*, const char*> cases[] = {
      {"http://ann:pw@p:81/", R"(["p", 81])"},
      {"q:82", R"(["q", 82])"},
      {"https://p:81/", R"(["", -1])"},
  };
  for (const auto& [setting, expected] : cases) {
    setenv("http_proxy", setting, 1);
    EXPECT_EQ(authored("put [proxyServer(#http), proxyServer(#http, #port)]"), expected) << setting;
  }
  before ? setenv("http_proxy", restored.c_str(), 1) : unsetenv("http_proxy");
}

// A movie that no script takes to the network fetches its linked members through the environment's proxy as well,
// where they went straight to their server until some script's network call had taken the proxy.
TEST(NetScript, LinkedMediaComesThroughTheEnvironmentsProxy) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic.png"));
  ScriptedServer server({ScriptedServer::ok(bundle.read("pic.png"), "Content-Type: image/png\r\n")});
  const TempFolder proxyFolder;
  const auto proxy = ServerProcess::proxy(proxyFolder);
  bundle.author("a.vmov", fmt::format("b = new(#bitmap, member 5)\nput b.importFileInto(\"{}\", [#linked: 1])\n"
                                      "beginRecording\nsprite(1).member = member 5\nupdateFrame\nendRecording",
                                      server.url("/pic.png")));
  const char* const before = std::getenv("http_proxy");
  const std::string restored = before ? before : "";
  setenv("http_proxy", fmt::format("http://127.0.0.1:{}/", proxy.port()).c_str(), 1);
  {
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(eventually([&] {
      player.tick();
      return server.requests().size() == 2;
    })) << "made, then played";
  }
  before ? setenv("http_proxy", restored.c_str(), 1) : unsetenv("http_proxy");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[0].find("tinyproxy"), std::string::npos) << requests[0];
  EXPECT_TRUE(requests[1].starts_with("GET /pic.png HTTP")) << requests[1];
  EXPECT_NE(requests[1].find("tinyproxy"), std::string::npos) << requests[1];
}

// A proxy that the script sets carries its queries and forms to the server, and once stopped the server is reached
// straight.
TEST(NetScript, AProxySetByTheScriptCarriesTransfersUntilStopped) {
  ScriptedServer server({ScriptedServer::ok("here")});
  const TempFolder proxyFolder;
  const auto proxy = ServerProcess::proxy(proxyFolder);
  EXPECT_EQ(runWith(server.url(), fmt::format(R"(proxyServer(#http, "127.0.0.1", {})
                                                 a = netTextResult(w(getNetText(u & "a", ["q": "x y"])))
                                                 b = netTextResult(w(postNetText(u & "b", ["f": "1&2"])))
                                                 proxyServer(#stop)
                                                 put [a, b, netTextResult(w(getNetText(u & "c")))])",
                                              proxy.port())),
            R"(["here", "here", "here"])");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_TRUE(requests[0].starts_with("GET /a?q=x+y HTTP")) << requests[0];
  EXPECT_TRUE(requests[1].starts_with("POST /b HTTP") && bodyOf(requests[1]) == "f=1%262") << requests[1];
  EXPECT_TRUE(requests[2].starts_with("GET /c HTTP")) << requests[2];
  for (int i : {0, 1}) EXPECT_NE(requests[i].find("tinyproxy"), std::string::npos) << requests[i];
  EXPECT_EQ(requests[2].find("tinyproxy"), std::string::npos) << requests[2];
}

// The page goes to the desktop's opener as it stands, as one argument, and the log names it without the login.
TEST(NetScript, GotoNetPageOpensThePageAndKeepsTheLoginOutOfTheLog) {
  const TempFolder folder;
  folder.write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.page\"\n");
  ASSERT_TRUE(folder.run("chmod +x xdg-open"));
  const char* const path = std::getenv("PATH");
  const std::string restored = path ? path : "";
  setenv("PATH", (folder.path() + ":" + restored).c_str(), 1);
  const std::string page = "http://ann:secret@example/it's;$(touch opened)";
  testing::internal::CaptureStderr();
  const std::string output = runWith("", fmt::format(R"(put gotoNetPage("{}"))", page));
  const std::string log = testing::internal::GetCapturedStderr();
  setenv("PATH", restored.c_str(), 1);
  EXPECT_EQ(output, "1");
  EXPECT_NE(log.find("Opening http://example/it's;$(touch opened)"), log.npos) << log;
  EXPECT_EQ(log.find("secret"), log.npos);
  EXPECT_TRUE(eventually([&] { return folder.read("xdg-open.page") == page; }));
}

TEST(NetScript, TextArrivesAsUtf8WithReturns) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\r\nc\n\rd", "a%0db%0dc%0dd"},
      {"\xEF\xBB\xBFx", "x"},
      {"\xFF\xFEx\0\xE9\0"s, "x%c3%a9"},
      {"\xFE\xFF\0x"s, "x"},
      {"x\xE9y", "x%ef%bf%bdy"},
      // The text is what comes before a zero byte, in UTF-8 or UTF-16: the bytes after it are no text.
      {"x\0y"s, "x"},
      {"\xFF\xFEx\0\0\0y\0"s, "x"},
      {"", ""},
      // A noncharacter, U+FFFF or U+FDD0, is one character that one mark stands for.
      {"x\xEF\xBF\xBFy\xEF\xB7\x90", "x%ef%bf%bdy%ef%bf%bd"},
  };
  for (const auto& [body, encoded] : cases) {
    ScriptedServer server({ScriptedServer::ok(body, "Content-Type: a/b\r\nLast-Modified: then\r\n")});
    EXPECT_EQ(runWith(server.url(), R"(w(getNetText(u))
                                       put [urlEncode(netTextResult(), "Mac"), netError(), netMime(), netLastModDate()])"),
              fmt::format(R"(["{}", "OK", "a/b", "then"])", encoded));
  }
}

// A reply is whole at the length that its head gave, though its server keeps the connection open after it, as a
// server may that answers in HTTP/1.1, and what it sends beyond that length is no part of the text.
TEST(NetScript, AReplyEndsAtItsLength) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: keep-alive\r\n\r\nhello", R"(["OK", "hello"])"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, and more", R"(["OK", "hello"])"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", R"(["OK", ""])"},
  };
  for (const auto& [reply, expected] : cases) {
    ScriptedServer server({.first = reply, .afterRelease = ""});
    EXPECT_EQ(runWith(server.url(), "w(getNetText(u))\nput [netError(), netTextResult()]"), expected) << reply;
  }
}

// A reply keeps its first 14 headers, each cut to 99 characters, however many follow: a date in the 14th is read, in
// the 15th it is not, and neither costs more than reading the head once.
TEST(NetScript, AReplyKeepsItsFirstHeadersCut) {
  for (const int before : {12, 13}) {
    SCOPED_TRACE(before);
    std::string headers = "Content-Type: " + std::string(200'000, 't') + "\r\n";
    for (int i = 0; i < before; ++i) headers += fmt::format("H{}: h\r\n", i);
    headers += "Last-Modified: then\r\n";
    for (int i = 0; i < 8'000; ++i) headers += "X: 1\r\n";
    ScriptedServer server({ScriptedServer::ok("text", headers)});
    EXPECT_EQ(runWith(server.url(), R"(w(getNetText(u))
                                       put [netTextResult(), netMIME().length, netMIME().char[99], netLastModDate()])"),
              fmt::format(R"(["text", 99, "t", "{}"])", before == 12 ? "then" : ""));
  }
}

// A reply's length frames its body wherever the head says it, among the headers that are kept or after them: a body
// cut short fails alike, and one that comes whole reads whole, while the kept headers stay the same.
TEST(NetScript, AReplyCutShortFailsWhereverItsLengthComes) {
  for (const int lengthAt : {2, 20}) {
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: a/b\r\n";
    for (int header = 2; header <= 20; ++header) {
      head += header == lengthAt ? "Content-Length: 8\r\n" : fmt::format("X-Header-{}: {}\r\n", header, header);
    }
    for (const char* body : {"abcd", "abcdefgh"}) {
      SCOPED_TRACE(fmt::format("length {}th, body {}", lengthAt, body));
      ScriptedServer server({head + "\r\n" + body});
      EXPECT_EQ(runWith(server.url(), "w(getNetText(u))\nput [netError(), netTextResult(), netMIME()]"),
                std::string_view(body).size() == 8 ? R"(["OK", "abcdefgh", "a/b"])" : R"([4836, "", ""])");
    }
  }
}

// The cache's size holds what it keeps, of the replies that come after it is set as of those it already held: the
// oldest go first, and with a size of 0 every text is fetched again.
TEST(NetScript, TheCacheKeepsNoMoreThanItsSize) {
  constexpr int kBodyLength = 600;
  int served = 0;
  ScriptedServer server(
      [&](const std::string&) { return Reply{ScriptedServer::ok(fmt::format("{:<{}}", ++served, kBodyLength))}; });
  const std::pair<const char*, const char*> cases[] = {
      {"", "[1, 1, 2, 1]"},
      {"cacheSize(1)", "[1, 1, 2, 3]"},
      {"cacheSize(0)", "[1, 2, 3, 4]"},
  };
  for (const auto& [setting, expected] : cases) {
    served = 0;
    EXPECT_EQ(runWith(server.url(), fmt::format(R"({}
                                                   t = []
                                                   repeat with p in ["a", "a", "b", "a"]
                                                     t.add(value(word 1 of netTextResult(w(getNetText(u & p)))))
                                                   end repeat
                                                   put t)",
                                                setting)),
              expected)
        << setting;
  }
}

TEST(NetScript, ResultsAreKeptThroughSixStartsOrUntilRead) {
  ScriptedServer server({ScriptedServer::ok("x")});
  EXPECT_EQ(runWith(server.url(), R"(repeat with i = 1 to 8
                                       w(getNetText(u))
                                     end repeat
                                     a = [netTextResult(1), netTextResult(2), netTextResult(8)]
                                     getNetText(u)
                                     put [a, netTextResult(8)])"),
            R"([["", "x", "x"], ""])");
}

TEST(NetScript, SendsQueriesAndForms) {
  ScriptedServer server({ScriptedServer::ok("")});
  runWith(server.url(), R"(w(getNetText(u, ["a": 1, "b": "x y"]))
                           w(postNetText(u, ["a": "1&2"]))
                           w(postNetText(u, "a" & RETURN, "Win", "utf-8", "x/y"))
                           form = ["n": 1, "n": "two"]
                           form.addProp("q" & QUOTE & RETURN, "")
                           w(postNetByteArray(u, form)))");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4);
  EXPECT_TRUE(requests[0].starts_with("GET /?a=1&b=x+y HTTP"));
  EXPECT_TRUE(requests[1].ends_with("Content-type: application/x-www-form-urlencoded\r\n\r\na=1%262"));
  EXPECT_TRUE(requests[2].ends_with("Content-type: x/y\r\n\r\na\r\n"));
  EXPECT_EQ(bodyOf(requests[3]).find("\r\n"), 42);

  const TempFolder folder;
  folder.write("message", requests[3].substr(requests[3].find("Content-type")));
  folder.write("read.py", R"(import email
for part in email.message_from_binary_file(open("message", "rb")).get_payload():
    print(part.get_param("name", header="content-disposition"), part.get_payload()))");
  ASSERT_TRUE(folder.run("python3 read.py > parts"));
  EXPECT_EQ(folder.read("parts"), "n 1\nn two\nq%22%0D \n");
}

// A form's query joins a query the address has already, and goes before its fragment, so that a server reads every
// field: a second "?" would make the form's first field part of the address's last, and a fragment is never sent.
TEST(NetScript, AFormsQueryJoinsTheAddresssOwn) {
  ScriptedServer server({ScriptedServer::ok("")});
  runWith(server.url(), R"(w(getNetText(u & "find?lang=en", [#q: "x y", #n: 2]))
                           w(getNetByteArray(u & "find#top", [#q: 1]))
                           w(getNetText(u & "find?lang=en&", [#q: 3]))
                           w(getNetText(u & "find?", [#q: 4])))");
  const TempFolder folder;
  std::string targets;
  for (const std::string& request : server.requests()) targets += request.substr(4, request.find(' ', 4) - 4) + "\n";
  folder.write("targets", targets);
  folder.write("read.py", R"(import sys, urllib.parse
for target in open("targets"):
    split = urllib.parse.urlsplit(target.strip())
    print(split.path, sorted(urllib.parse.parse_qsl(split.query))))");
  ASSERT_TRUE(folder.run("python3 read.py > fields"));
  EXPECT_EQ(folder.read("fields"),
            "/find [('lang', 'en'), ('n', '2'), ('q', 'x y')]\n/find [('q', '1')]\n"
            "/find [('lang', 'en'), ('q', '3')]\n/find [('q', '4')]\n");
}

// A login before the host names no part of the server: the connection reaches the host after it, and the server is
// told that host's name and nothing of the login, a password with a colon or an at sign in it included.
TEST(NetScript, ALoginBeforeTheHostIsNotSentAsPartOfIt) {
  for (const char* login : {"ann@", "ann:secret@", "ann:se@cret@", "ann:8080@"}) {
    SCOPED_TRACE(login);
    ScriptedServer server({ScriptedServer::ok("here")});
    const std::string url = fmt::format("http://{}127.0.0.1:{}/", login, server.port());
    EXPECT_EQ(runWith(url, R"(a = netTextResult(w(getNetText(u & "a")))
                              put [a, netTextResult(w(postNetText(u & "b", "x")))])"),
              R"(["here", "here"])");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    for (const auto& request : requests) {
      EXPECT_NE(request.find(fmt::format("\r\nHost: 127.0.0.1:{}\r\n", server.port())), std::string::npos) << request;
      EXPECT_NE(request.find("\r\nReferer: http://127.0.0.1/\r\n"), std::string::npos) << request;
      for (const char* part : {"ann", "secret", "cret", "@"})
        EXPECT_EQ(request.find(part), std::string::npos) << request;
    }
  }
}

// A name with letters beyond ASCII goes in the request line as the escapes of its UTF-8 bytes, which servers decode
// into that name, where its raw bytes were no valid request and a strict server found no such file.
TEST(NetScript, LettersBeyondAsciiGoEscapedInTheRequestLine) {
  ScriptedServer server({ScriptedServer::ok("here")});
  EXPECT_EQ(runWith(server.url("/d\u00e9j\u00e0 vu.txt?q=\u00fc\t#\u00e9"),
                    R"(a = netTextResult(w(getNetText(u)))
                       put [a, netTextResult(w(postNetText(u, "x")))])"),
            R"(["here", "here"])");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2);
  for (const auto& [request, method] : {std::pair(requests[0], "GET"), std::pair(requests[1], "POST")}) {
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              fmt::format("{} /d%C3%A9j%C3%A0%20vu.txt?q=%C3%BC%09 HTTP/1.0", method));
  }
}

// Transfers go through files in the temporary folder: one that cannot be used fails them, and the log says why.
TEST(NetScript, ATemporaryFolderThatCannotBeUsedIsNamed) {
  ScriptedServer server({ScriptedServer::ok("here")});
  const TempFolder folder;
  folder.write("file", "");
  const char* const previous = std::getenv("TMPDIR");
  const std::string restored = previous ? previous : "";
  const std::pair<std::string, const char*> cases[] = {
      {folder / "gone", "No such file or directory"},
      {folder / "file", "Not a directory"},
  };
  for (const auto& [temporary, reason] : cases) {
    setenv("TMPDIR", temporary.c_str(), 1);
    testing::internal::CaptureStderr();
    const std::string output = runWith(server.url(), "put netError(w(getNetText(u)))");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "900");
    EXPECT_NE(log.find(fmt::format("The folder for downloads, {}, cannot be used: {}", temporary, reason)), log.npos)
        << log;
  }
  previous ? setenv("TMPDIR", restored.c_str(), 1) : unsetenv("TMPDIR");
}

TEST(NetScript, DownloadsToFilesUnlessRestricted) {
  const TempFolder folder;
  const std::string contents(700'000, '\xA0');
  folder.write("source", contents);
  const auto web = ServerProcess::web(folder);
  const std::string output = runWith(web.url("/source"), fmt::format(R"(
      put netError(w(downloadNetThing(u, "{0}/copy")))
      put netError(w(downloadNetThing(u, "{0}/no/copy")))
      put netError(w(downloadNetThing(u & "2", "{0}/copy")))
      _player.safePlayer = 1
      put _player.safePlayer
      downloadNetThing(u, "{0}/barred"))",
                                                                     folder.path()));
  EXPECT_TRUE(output.starts_with("\"OK\"\n6\n4165\n1\nerror")) << output;
  EXPECT_TRUE(folder.read("copy") == contents);
  EXPECT_FALSE(folder.run("test -e barred"));
}

// A download is copied to its file a few megabytes a poll, beside the file that it replaces, which keeps its
// permissions: a download stopped while it is copied leaves that file whole and nothing beside it, where the copy was
// made in one poll as it ended.
TEST(NetScript, ADownloadIsCopiedAStepAtATimeAndReplacesItsFileWhole) {
  const TempFolder folder;
  const std::string contents(12'000'000, 'n');
  folder.write("source", contents);
  folder.write("copy", "old");
  folder.write("whole", "older");
  ASSERT_TRUE(folder.run("chmod 600 whole"));
  const auto web = ServerProcess::web(folder);
  const std::string output = runWith(web.url("/source"), fmt::format(R"(
      f = plix("fileio").new()
      id = downloadNetThing(u, "{0}/copy")
      repeat while not netDone(id)
        f.openFile("{0}/copy.ruvi-draft", 1)
        if f.status() = 0 then exit repeat
      end repeat
      f.closeFile()
      put netDone(id)
      netAbort(id)
      put netError(w(downloadNetThing(u, "{0}/whole"))))",
                                                                     folder.path()));
  EXPECT_EQ(output, "0\n\"OK\"");
  EXPECT_EQ(folder.read("copy"), "old");
  EXPECT_TRUE(folder.read("whole") == contents);
  EXPECT_TRUE(folder.run("test $(stat -c %a whole) = 600")) << "the file replaced keeps its permissions";
  EXPECT_FALSE(folder.run("ls | grep -q draft")) << "no draft is left";
}

// A transfer whose server stalls after its headers, or after some of its body, is in progress with the length that the
// server promised, for text as for bytes, until it is aborted.
TEST(NetScript, AStalledTransferStaysInProgressUntilAborted) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"getNetByteArray", "abc", "[1, \"InProgress\", 3, 6, \"\", 0]"},
      {"getNetText", "abc", "[1, \"InProgress\", 3, 6, \"\", 0]"},
      {"getNetText", "", "[1, \"InProgress\", 0, 6, \"\", 0]"},
      {"postNetText", "", "[1, \"InProgress\", 0, 6, \"\", 0]"},
  };
  for (const auto& [start, sent, expected] : cases) {
    SCOPED_TRACE(start);
    ScriptedServer server({std::string("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n") + sent, ""});
    EXPECT_EQ(runWith(server.url(), fmt::format(R"({}(u, "x")
                                                  repeat with i = 1 to 1000000
                                                    s = getStreamStatus()
                                                    if s.bytesTotal = 6 and s.bytesSoFar = {} then exit repeat
                                                  end repeat
                                                  put [s.url = u, s.state, s.bytesSoFar, s.bytesTotal, s.error, netDone()]
                                                  netAbort(u)
                                                  put [netDone(), netError(), getStreamStatus().state, getStreamStatus(u).state])",
                                                start, std::string_view(sent).size())),
              std::string(expected) + "\n[1, 4242, \"Error\", \"NoInformation\"]");
  }
}

// A transfer that the script stops by its net ID has failed, as one stopped by its address has; one that had ended
// keeps what it ended with.
TEST(NetScript, ATransferStoppedByItsIdHasFailed) {
  const ScriptedServer stalled({"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabc", ""});
  EXPECT_EQ(runWith(stalled.url(), R"(id = getNetText(u)
                                      repeat while getStreamStatus(id).bytesSoFar < 3
                                      end repeat
                                      netAbort(id)
                                      put [netDone(id), netError(id), netTextResult(id)])"),
            "[1, 4242, \"\"]");
  const ScriptedServer whole({ScriptedServer::ok("abc")});
  EXPECT_EQ(runWith(whole.url(), "id = w(getNetText(u))\nnetAbort(id)\nput [netDone(id), netError(id)]"),
            "[1, \"OK\"]");
}

TEST(NetScript, TheMovieHearsOfStreamsAndGoesToANetMovie) {
  TestBundle bundle;
  const auto web = ServerProcess::web(bundle);
  const auto author = [&](const std::string& name, const std::string& script) {
    return bundle.author(name, "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText", {{"kText", script}});
  };
  ASSERT_EQ(author("a.vmov", fmt::format(R"(on startMovie
                                              tellStreamStatus(1)
                                              preloadNetThing("{0}")
                                            end
                                            on exitFrame
                                              go the frame
                                            end
                                            on streamStatus url, state, soFar, total, code
                                              if state <> "Complete" then exit
                                              put [soFar = total, code]
                                              gotoNetMovie(url)
                                            end)",
                                         web.url("/b.vmov"))),
            "");
  ASSERT_EQ(author("b.vmov", "on startMovie\nput \"arrived\"\nend"), "");
  HeadlessPlayer player(bundle);
  std::string output;
  eventually([&] { return !player.tick() || (output += player.output()).ends_with("\"arrived\""); });
  output += player.output();
  std::erase(output, '\n');  // the two lines may come in one tick or in two
  EXPECT_EQ(output, "[1, 0]\"arrived\"");
}

// A movie that plays in a sprite hears of its own transfer, and what its streamStatus handler changes is drawn in the
// sprite: the black square at (100, 30) in the movie turns red, and the square at (30, 30) moves down to (30, 200).
// Scaled by half into the sprite at (100, 50), the two are at (150, 65) and (115, 150) on the stage.
TEST(NetScript, WhatAMovieInASpriteChangesAsItHearsOfAStreamIsDrawn) {
  const ScriptedServer server({ScriptedServer::ok("hello")});
  TestBundle bundle;
  ASSERT_EQ(bundle.author("b.vmov", R"(
      f = new(#script)
      f.scriptType = #score
      f.scriptText = "on exitFrame" & RETURN & "go the frame" & RETURN & "end"
      s = new(#script)
      s.scriptType = #movie
      s.scriptText = kScript
      art = image(40, 40, 32)
      art.fill(art.rect, rgb(0, 0, 0))
      new(#bitmap).image = art
      new(#bitmap).image = art
      art.fill(art.rect, rgb(255, 0, 0))
      new(#bitmap).image = art
      beginRecording
      sprite(1).member = member(3)
      sprite(1).loc = point(30, 30)
      sprite(2).member = member(4)
      sprite(2).loc = point(100, 30)
      set the frameScript to 1
      updateFrame
      endRecording)",
                          {{"kScript", fmt::format(R"(on startMovie
                                                      tellStreamStatus(1)
                                                      getNetText("{}")
                                                    end
                                                    on streamStatus url, state
                                                      if state <> "Complete" then exit
                                                      put "heard"
                                                      member(4).image = member(5).image
                                                      sprite(1).locV = 200
                                                    end)",
                                                   server.url("/t.txt"))}}),
            "");
  ASSERT_EQ(authorMovieInASprite(bundle, "sprite(1).rect = rect(100, 50, 420, 290)"), "");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  EXPECT_EQ(player.pixel(150, 65), 0u);
  EXPECT_EQ(player.pixel(115, 65), 0u);
  std::string output;
  ASSERT_TRUE(
      eventually([&] { return !player.tick() || (output += player.output()).find("heard") != std::string::npos; }));
  // The change is drawn with the sprite's next frame, which comes a tick or a few after the handler, as the reply
  // lands between frames or within one.
  for (int frames = 0; frames < 10 && player.pixel(150, 65) != 0xFF0000u; ++frames) player.tick();
  EXPECT_EQ(output + player.output(), "\"heard\"");
  EXPECT_EQ(player.pixel(150, 65), 0xFF0000u);
  EXPECT_EQ(player.pixel(115, 150), 0u);
  EXPECT_EQ(player.pixel(115, 65) & 0xFFFFFF, 0xFFFFFFu);
}

// The movie hears that a reply which ends before the length its head gave has failed, as netError says, and that one
// which comes whole, with that length or with none, is complete.
TEST(NetScript, TheMovieHearsThatAReplyCutShortFailed) {
  ScriptedServer server([](const std::string& request) -> Reply {
    if (request.starts_with("GET /cut")) return {"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabc"};
    if (request.starts_with("GET /opn")) return {"HTTP/1.0 200 OK\r\n\r\nabc"};
    return {ScriptedServer::ok("abcdef")};
  });
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format(R"(global ids
                                                    on startMovie
                                                      tellStreamStatus(1)
                                                      ids = [getNetText("{0}cut"), getNetText("{0}all")]
                                                      ids.add(preloadNetThing("{0}opn"))
                                                    end
                                                    on exitFrame
                                                      go the frame
                                                    end
                                                    on streamStatus url, state, soFar, total, code
                                                      if state = "Complete" or state = "Error" then
                                                        put [url.char[url.length - 2..url.length], state, soFar, total, code]
                                                      end if
                                                    end)",
                                                 server.url("/"))}}),
            "");
  HeadlessPlayer player(bundle);
  std::string output;
  eventually([&] { return !player.tick() || std::ranges::count((output += player.output()), ']') == 3; });
  output += player.output();
  // The lines may come in one tick or in several, and the transfers end in any order.
  std::vector<std::string> lines;
  std::erase(output, '\n');
  for (size_t start = 0, end = 0; (end = output.find(']', start)) != output.npos; start = end + 1) {
    lines.push_back(output.substr(start, end + 1 - start));
  }
  std::ranges::sort(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{R"(["all", "Complete", 6, 6, 0])", R"(["cut", "Error", 3, 6, 4836])",
                                             R"(["opn", "Complete", 3, 0, 0])"}));
}

// The handler is the author's own: a script error in it is reported as one in any handler, and stops that call only.
// The next transfer's change still reaches it, and the movie plays on.
TEST(NetScript, AScriptErrorInTheStreamStatusHandlerIsReported) {
  TestBundle bundle;
  bundle.write("feed.txt", "twelve bytes");
  const auto web = ServerProcess::web(bundle);
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format(R"(on startMovie
                                                      tellStreamStatus(1)
                                                      getNetText("{0}?1")
                                                    end
                                                    on exitFrame
                                                      go the frame
                                                    end
                                                    on streamStatus url, state
                                                      if state <> "Complete" then exit
                                                      put url.char[url.length]
                                                      if url contains "?1" then getNetText("{0}?2")
                                                      put 1 / 0
                                                      put "not reached"
                                                    end)",
                                                 web.url("/feed.txt"))}}),
            "");
  HeadlessPlayer player(bundle);
  std::string output;
  eventually([&] { return !player.tick() || (output += player.output()).ends_with("\"2\"\nerror 6"); });
  player.tick(3);
  output += player.output();
  std::erase(output, '\n');  // the lines may come in one tick or in two
  EXPECT_EQ(output, "\"1\"error 6\"2\"error 6");
  EXPECT_TRUE(player.tick());
}

// The flag stays on when the movie that turned it on goes; the movie after it that asks for the calls has them.
TEST(NetScript, TheMovieAfterOneThatHeardOfStreamsHearsWhenItAsks) {
  TestBundle bundle;
  bundle.write("feed.txt", "twelve bytes");
  const auto web = ServerProcess::web(bundle);
  const auto author = [&](const std::string& name, const std::string& script) {
    return bundle.author(name, "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText", {{"kText", script}});
  };
  ASSERT_EQ(author("a.vmov", "on startMovie\n  tellStreamStatus(1)\nend\non exitFrame\n  go to movie \"b.vmov\"\nend"),
            "");
  ASSERT_EQ(author("b.vmov", fmt::format(R"(on startMovie
                                              put [tellStreamStatus(), tellStreamStatus(1)]
                                              getNetText("{0}")
                                            end
                                            on exitFrame
                                              go the frame
                                            end
                                            on streamStatus url, state
                                              if state = "Complete" then put [the movieName, state]
                                            end)",
                                         web.url("/feed.txt"))),
            "");
  HeadlessPlayer player(bundle);
  std::string output;
  eventually([&] { return !player.tick() || (output += player.output()).ends_with("\"Complete\"]"); });
  std::erase(output, '\n');  // the lines may come in one tick or in two
  EXPECT_EQ(output, "[1, 1][\"b.vmov\", \"Complete\"]");
}

// A movie that gotoNetMovie cannot open, whose transfer was cut short, reset or refused or whose file is damaged, ends
// its operation with an error, and the movie that asked for it plays on; the log names the file and why.
TEST(NetScript, AMovieThatDoesNotArriveWholeLeavesTheMovieThatPlays) {
  TestBundle source;
  ASSERT_EQ(source.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", "on startMovie\nput \"arrived\"\nend"}}),
            "");
  const std::string movie = source.read("b.vmov");
  const std::string head = fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", movie.size());
  const std::string half = movie.substr(0, movie.size() / 2);
  struct Row {
    Reply reply;
    const char* why;
  };
  for (const auto& [reply, why] :
       {Row{{head + half}, "The download failed: "},
        Row{{.first = head + half, .reset = true}, "The download failed: "},
        Row{{ScriptedServer::ok(std::string(movie.size(), 'x'))}, "This is not a movie or cast file: "},
        // A movie load answers every failure alike, a server's refusal too.
        Row{{"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}, "The download failed: "}}) {
    SCOPED_TRACE(reply.first.substr(head.size(), 8));
    ScriptedServer server(reply);
    TestBundle bundle;
    ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                            {{"kText", fmt::format("global id\non startMovie\n  gotoNetMovie(\"{}\")\n"
                                                   "  id = getLatestNetID()\nend\non exitFrame\n  if netDone(id) then "
                                                   "put [netError(id), the movieName]\n  go the frame\nend",
                                                   server.url("/b.vmov"))}}),
              "");
    testing::internal::CaptureStderr();
    std::string output;
    {
      HeadlessPlayer player(bundle);
      // The movie is still there two frames after the operation has ended.
      eventually([&] {
        if (!player.tick()) return true;
        if (const std::string lines = player.output(); !lines.empty()) output += lines + "\n";
        return std::ranges::count(output, '\n') >= 2;
      });
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output, "[20, \"a.vmov\"]\n[20, \"a.vmov\"]\n");
    EXPECT_NE(log.find(why + server.url("/b.vmov")), log.npos) << log;
  }
}

// After a movie that did not arrive, a gotoNetMovie of one that does goes to it, and the failed one's netError stays.
TEST(NetScript, AGoodNetMovieAfterOneThatFailedArrives) {
  TestBundle source;
  ASSERT_EQ(source.author("b.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", "on startMovie\nput \"arrived\"\nend"}}),
            "");
  const std::string movie = source.read("b.vmov");
  ScriptedServer server([&](const std::string& request) -> ScriptedServer::Reply {
    if (request.find("/good.vmov") != std::string::npos) return {ScriptedServer::ok(movie)};
    return {fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", movie.size()) + movie.substr(0, 99)};
  });
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format("global id, first\non startMovie\n  gotoNetMovie(\"{}\")\n"
                                                 "  id = getLatestNetID()\n  first = id\nend\non exitFrame\n"
                                                 "  if id = first and netDone(id) then\n    put netError(first)\n"
                                                 "    gotoNetMovie(\"{}\")\n    id = getLatestNetID()\n  end if\n"
                                                 "  go the frame\nend",
                                                 server.url("/cut.vmov"), server.url("/good.vmov"))}}),
            "");
  testing::internal::CaptureStderr();
  std::string output;
  {
    HeadlessPlayer player(bundle);
    eventually([&] {
      if (!player.tick()) return true;
      if (const std::string lines = player.output(); !lines.empty()) output += lines + "\n";
      return output.find("arrived") != std::string::npos;
    });
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(output, "20\n\"arrived\"\n");
}

}  // namespace
}  // namespace ruvi
