// Members that a playing movie fills from files on a server.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/headless_player.h"
#include "support/loopback_servers.h"

namespace ruvi {
namespace {

// Plays a movie whose startMovie runs `statements` against the server at `u`, and answers what it put and logged.
std::pair<std::string, std::string> playImports(TestBundle& bundle, const std::string& u,
                                                const std::string& statements) {
  authorSpriteMovie(
      bundle, "a.vmov",
      {{"kMovie", fmt::format("on startMovie\n  u = \"{}\"\n{}\nend", u, statements)}, {"kFrame", kLoopOnFrame}});
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(2);
  std::string log = testing::internal::GetCapturedStderr();
  return {player.output(), log};
}

// Without #linked nothing on a server is imported, and the log says so for every member alike: a text member and a
// field given a text file, and a bitmap given a file whose address names no kind, where the first two answered 0
// without a word and the bitmap was said to be damaged though nothing had been fetched.
TEST(ServerImports, AFileOnAServerImportsOnlyLinkedAndTheLogSaysSo) {
  TestBundle bundle;
  bundle.write("a.txt", "hello\r\nthere\r\n");
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic"));
  const auto web = ServerProcess::web(bundle);
  const auto [output, log] = playImports(bundle, web.url("/"),
                                         "  t = new(#text, member 11)\n  f = new(#field, member 12)\n"
                                         "  b = new(#bitmap, member 13)\n"
                                         "  put t.importFileInto(u & \"a.txt\"), t.type, t.text\n"
                                         "  put f.importFileInto(u & \"a.txt\"), f.type, f.text\n"
                                         "  put b.importFileInto(u & \"pic\"), b.type, b.width\n"
                                         "  put t.importFileInto(u & \"a.txt\", [#linked: 1]), t.text");
  EXPECT_EQ(output, "0 #text \"\"\n0 #field \"\"\n0 #bitmap 0\n1 \"hello\nthere\n\"");
  std::string expected;
  for (const auto& [file, member] : {std::pair{"a.txt", 11}, {"a.txt", 12}, {"pic", 13}}) {
    expected += fmt::format(
        "{}: a file on a server imports into member {} of castLib 1 only linked, with #linked: 1, "
        "and the member is as it was\n",
        web.url(std::string("/") + file), member);
  }
  EXPECT_EQ(log, expected);
}

// An address that names no kind of file gets its kind from the bytes that come from it, as a file on the disk with a
// bare name does: a PNG and a WAVE import linked, also as a bitmap's fileName, where each was said to be damaged
// though nothing had been fetched. Bytes of no kind, and a file that does not come, are each named in the log with
// what really failed.
TEST(ServerImports, AnAddressThatNamesNoKindIsReadByWhatComes) {
  TestBundle bundle;
  bundle.write("words", "hello\r\nthere\r\n");
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic && sox -n -r 22050 -c 1 -b 16 -t wav tone synth 0.5 sine 440"));
  const auto web = ServerProcess::web(bundle);
  const auto [output, log] =
      playImports(bundle, web.url("/"),
                  "  b = new(#bitmap, member 11)\n  s = new(#sound, member 12)\n  f = new(#bitmap, member 13)\n"
                  "  put b.importFileInto(u & \"pic\", [#linked: 1]), b.width, b.height, b.name\n"
                  "  put s.importFileInto(u & \"tone\", [#linked: 1]), s.type, s.duration\n"
                  "  f.fileName = u & \"pic\"\n  put f.width, f.linked\n"
                  "  put f.importFileInto(u & \"words\", [#linked: 1]), f.width\n"
                  "  put f.importFileInto(u & \"gone\", [#linked: 1]), f.width");
  EXPECT_EQ(output, "1 8 6 \"pic\"\n1 #sound 500\n8 1\n0 8\n0 8");
  EXPECT_EQ(log, fmt::format("{}: the file did not import into member 13 of castLib 1: it is damaged or of a kind that "
                             "a bitmap member does not read\n"
                             "{}: the file for member 13 of castLib 1 did not come from its server: its server did "
                             "not send it, and the member is as it was\n",
                             web.url("/words"), web.url("/gone")));
}

// An address with a login before its host reaches that host, and the log names the address without the login, whose
// password is no one else's to read. The log names the member as the author knows it, "pic", also while a file that
// does not come would have replaced it; before, it named it by that file, "gone.png", a name it never had.
TEST(ServerImports, AnAddressWithALoginReachesItsHostAndTheLogLeavesTheLoginOut) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic.png"));
  const auto web = ServerProcess::web(bundle);
  const std::string plain = web.url("/");
  const std::string login = "http://ann:se@cret@" + plain.substr(std::string_view("http://").size());
  const auto [output, log] = playImports(bundle, login,
                                         "  b = new(#bitmap, member 11)\n"
                                         "  put b.importFileInto(u & \"pic.png\", [#linked: 1]), b.width, b.height\n"
                                         "  put b.importFileInto(u & \"gone.png\", [#linked: 1]), b.width\n"
                                         "  put b.importFileInto(u & \"pic.png\"), b.width\n"
                                         "  b.fileName = u & \"gone.png\"\n  put b.width\n"
                                         "  go movie u & \"pic.png\"");
  // The number the alert shows is the last script error the process met, which depends on the tests run before.
  EXPECT_EQ(std::regex_replace(output, std::regex("error \\d+"), "error"), "1 8 6\n0 8\n0 8\n8\nerror");
  EXPECT_EQ(
      log,
      fmt::format("{0}gone.png: the media of member 11 of castLib 1 \"pic\" did not come from its server: its "
                  "server did not send it\n"
                  "{0}pic.png: a file on a server imports into member 11 of castLib 1 only linked, with "
                  "#linked: 1, and the member is as it was\n"
                  "{0}gone.png: the media of member 11 of castLib 1 \"pic\" did not come from its server: its server "
                  "did not send it\n"
                  "This is not a movie or cast file: {0}pic.png\n",
                  plain));
}

// An address with a query reaches its server with the query, from a bitmap's fileName and from a linked import, and
// the member keeps it, with the slash before it: its fileName reads it, also in a movie saved with the link, which
// shows the picture.
// The server here sends the picture only when it is asked with the query. Before, the member's link dropped the query,
// so the server was asked for another thing, and the fileName read without it. Each address is asked for once: a
// reply to an address with a query is never kept, and a bitmap given its first fileName asked for its file twice.
TEST(ServerImports, AnAddressWithAQueryReachesItsServerWithTheQuery) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic"));
  const std::string picture = bundle.read("pic");
  ScriptedServer server([&picture](const std::string& request) {
    const bool asked = request.starts_with("GET /pic.png?v=2 ") ||
                       request.starts_with("GET /art/thumb.png?id=3&s=8 ") || request.starts_with("GET /thumbs/?id=4 ");
    return ScriptedServer::Reply{asked ? ScriptedServer::ok(picture)
                                       : std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")};
  });
  const std::string u = server.url("/");
  const auto [output, log] =
      playImports(bundle, u,
                  "  b = new(#bitmap, member 11)\n  b.fileName = u & \"pic.png?v=2\"\n  put b.width, b.fileName\n"
                  "  c = new(#bitmap, member 12)\n"
                  "  put c.importFileInto(u & \"art/thumb.png?id=3&s=8\", [#linked: 1]), c.width, c.fileName\n"
                  "  d = new(#bitmap, member 13)\n  d.fileName = u & \"thumbs/?id=4\"\n  put d.width, d.fileName");
  EXPECT_EQ(output, fmt::format("8 \"{0}pic.png?v=2\"\n1 8 \"{0}art/thumb.png?id=3&s=8\"\n8 \"{0}thumbs/?id=4\"", u));
  EXPECT_EQ(log, "");
  EXPECT_EQ(server.requests().size(), 3U);

  TestBundle saved;
  saved.author("a.vmov",
               fmt::format("b = new(#bitmap)\nb.fileName = \"{}pic.png?v=2\"\nm = new(#script)\n"
                           "m.scriptType = #movie\nm.scriptText = kMovie",
                           u),
               {{"kMovie", "on startMovie\n  put member(1).width, member(1).fileName\nend"}});
  HeadlessPlayer player(saved);
  player.tick(2);
  EXPECT_EQ(player.output(), fmt::format("8 \"{}pic.png?v=2\"", u));
  for (const std::string& request : server.requests())
    EXPECT_TRUE(request.find("?") < request.find(" HTTP")) << request;
}

// A JPEG from a server keeps the quality it was saved at, as one from the disk does, whether it is imported linked, is
// a new bitmap's first fileName or replaces a bitmap's picture. Before, the member took the default of 80 when it was
// imported from a server, since the quality was read only as the file was imported from the disk.
TEST(ServerImports, AJpegFromAServerKeepsTheQualityItWasSavedAt) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("ppmmake red 16 16 | pnmtojpeg -quality 37 > q.jpg"));
  const auto web = ServerProcess::web(bundle);
  const auto [output, log] = playImports(
      bundle, web.url("/"),
      "  d = new(#bitmap, member 11)\n  put d.importFileInto(\"" + bundle / "q.jpg" +
          "\"), d.imageQuality\n"
          "  b = new(#bitmap, member 12)\n  put b.importFileInto(u & \"q.jpg\", [#linked: 1]), b.imageQuality\n"
          "  f = new(#bitmap, member 13)\n  f.fileName = u & \"q.jpg?v=1\"\n  put f.width, f.imageQuality\n"
          "  p = new(#bitmap, member 14)\n  p.image = image(4, 4, 32)\n"
          "  put p.importFileInto(u & \"q.jpg?v=2\", [#linked: 1]), p.imageQuality");
  EXPECT_EQ(log, "");
  const std::string quality = output.substr(2, output.find('\n') - 2);
  EXPECT_NE(quality, "80");
  EXPECT_EQ(output, fmt::format("1 {0}\n1 {0}\n16 {0}\n1 {0}", quality));
}

// A picture from a server loses its white border on import, as the same picture from the disk does, unless the import
// keeps it: a dark square of 10 pixels in a white one of 40 imports as the square, its regPoint at its centre. Before,
// a picture from a server kept its border, since it was trimmed only as a file from the disk was imported.
TEST(ServerImports, APictureFromAServerLosesItsWhiteBorderAsOneFromTheDiskDoes) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("ppmmake white 40 40 > w.ppm && ppmmake '#141414' 10 10 > d.ppm && "
                 "pnmpaste d.ppm 15 12 w.ppm | pnmtopng > border.png"));
  const auto web = ServerProcess::web(bundle);
  const auto [output, log] = playImports(
      bundle, web.url("/"),
      "  d = new(#bitmap, member 11)\n  put d.importFileInto(\"" + bundle / "border.png" +
          "\"), d.width, d.height, d.regPoint\n"
          "  b = new(#bitmap, member 12)\n  put b.importFileInto(u & \"border.png\", [#linked: 1]), b.width, b.height, "
          "b.regPoint\n"
          "  f = new(#bitmap, member 13)\n  f.fileName = u & \"border.png\"\n  put f.width, f.height\n"
          "  p = new(#bitmap, member 14)\n  p.image = image(4, 4, 32)\n"
          "  put p.importFileInto(u & \"border.png\", [#linked: 1]), p.width\n"
          "  k = new(#bitmap, member 15)\n  put k.importFileInto(u & \"border.png\", [#linked: 1, #trimWhiteSpace: "
          "0]), "
          "k.width\n"
          "  put k.image.getPixel(19, 16), k.image.getPixel(0, 0)");
  EXPECT_EQ(log, "");
  EXPECT_EQ(output, "1 10 10 point(5, 5)\n1 10 10 point(5, 5)\n10 10\n1 10\n1 40\nrgb(20, 20, 20) rgb(255, 255, 255)");
}

// A movie member linked to a movie on a server plays in its sprite once the movie has come: its loaded turns 1 and
// the sprite shows the movie's green square. The server is asked for the movie once, also at an address with a
// query, whose reply is never kept. Before, the member waited for ever: its first load found the movie still
// arriving and only a later load would go on, but the sprite asked for one only once the member was ready, which only
// a load could make it. And the movie was asked for twice, once as the member's download and once more as its movie
// was read, so a movie at an address with a query came down twice.
TEST(ServerImports, AMovieMemberFromAServerPlaysInItsSpriteOnceItHasCome) {
  TestBundle source;
  source.author("inner.vmov",
                "art = image(30, 30, 32)\nart.fill(art.rect, rgb(0, 200, 0))\nb = new(#bitmap)\nb.image = art\n"
                "f = new(#script)\nf.scriptType = #score\nf.scriptText = kFrame\nbeginRecording\n"
                "sprite(1).member = b\nsprite(1).loc = point(320, 240)\nset the frameScript to f.number\nupdateFrame\n"
                "endRecording",
                {{"kFrame", "on exitFrame\n  go the frame\nend"}});
  const std::string movie = source.read("inner.vmov");
  for (const char* address : {"/inner.vmov", "/inner.vmov?v=2"}) {
    SCOPED_TRACE(address);
    // The server listens only once the movie is authored, so that the requests it counts are the played movie's alone:
    // authoring reads the member's file too, and its requests may come in late.
    ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(movie)}, ScriptedServer::Start::Later);
    TestBundle bundle;
    bundle.author("a.vmov",
                  "m = new(#movie)\nm.fileName = kAddress\nf = new(#script)\nf.scriptType = #score\n"
                  "f.scriptText = kFrame\nbeginRecording\nsprite(1).member = m\nsprite(1).loc = point(100, 100)\n"
                  "set the frameScript to f.number\nupdateFrame\nendRecording",
                  {{"kAddress", server.url(address)},
                   {"kFrame",
                    "on exitFrame\n  global shown\n  if member(1).loaded and not shown then\n"
                    "    shown = TRUE\n    put member(1).width\n  end if\n  go the frame\nend"}});
    server.listen();
    HeadlessPlayer player(bundle);
    std::string output;
    EXPECT_TRUE(eventually([&] {
      player.tick();
      output += player.output();
      return !output.empty();
    }));
    EXPECT_EQ(output, "640");
    player.tick(2);
    EXPECT_EQ(player.pixel(100, 100), 0x00C800u);
    player.tick(30);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// A script that links a movie member to a movie on a server asks the server for it once, also at an address with a
// query, whose reply is never kept. Before, the member read the movie on its own before its download began, and then
// the download asked for it again.
TEST(ServerImports, LinkingAMovieMemberToAServerAsksForTheMovieOnce) {
  TestBundle source;
  source.author("inner.vmov", "b = new(#bitmap)\nb.image = image(30, 30, 32)");
  ScriptedServer server(ScriptedServer::Reply{ScriptedServer::ok(source.read("inner.vmov"))});
  TestBundle bundle;
  // Preloaded, the movie has come before authoring ends, so its request is not lost with the session.
  EXPECT_EQ(bundle.author("a.vmov", "m = new(#movie)\nm.fileName = kAddress\nm.preLoad()\nput m.loaded",
                          {{"kAddress", server.url("/inner.vmov?v=2")}}),
            "1");
  EXPECT_EQ(server.requests().size(), 1u);
}

// A movie member whose server does not send the movie, or cuts it off, is named in the log with the reason, once, and
// its server is not asked again; one whose server sends something that is no movie is named as damaged. Before, each
// look at the member started the movie over from its server, about every other frame, and nothing was said of either.
TEST(ServerImports, AMovieMemberThatItsServerDoesNotSendIsNamedAndNotAskedForAgain) {
  // The movie cut off is a real one, so that what has come of it before the cut cannot be told for damage.
  TestBundle source;
  source.author("inner.vmov", "b = new(#bitmap)\nb.image = image(30, 30, 32)");
  const std::string movie = source.read("inner.vmov");
  const std::string noMovie(1000, 'x');
  const struct {
    ScriptedServer::Reply reply;
    const char* said;
  } cases[] = {
      {{.first = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
       "did not come from its server: its server did not send it"},
      {{.first = ScriptedServer::ok(movie).substr(0, 300), .reset = true}, "did not arrive whole"},
      {{.first = ScriptedServer::ok(noMovie)}, "is damaged"},
  };
  for (const auto& [reply, said] : cases) {
    TestBundle bundle;
    ScriptedServer server(reply, ScriptedServer::Start::Later);
    bundle.author("a.vmov",
                  "m = new(#movie)\nm.fileName = kAddress\nf = new(#script)\nf.scriptType = #score\n"
                  "f.scriptText = \"on exitFrame\" & RETURN & \"go the frame\" & RETURN & \"end\"\nbeginRecording\n"
                  "sprite(1).member = m\nset the frameScript to f.number\nupdateFrame\nendRecording",
                  {{"kAddress", server.url("/inner.vmov")}});
    // Listening once the movie is authored, the server counts the played movie's requests alone.
    server.listen();
    // The log is read from before the player opens the movie, whose first frame may already find the member's file.
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    std::string log;
    EXPECT_TRUE(eventually([&] {
      player.tick();
      log += testing::internal::GetCapturedStderr();
      testing::internal::CaptureStderr();
      return !log.empty();
    }));
    player.tick(60);
    log += testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, server.url("/inner.vmov") + ": the media of member 1 of castLib 1 " + said + "\n");
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// A palette from a server takes its colours in, as one from the disk does, since a palette never reads them from a file
// again: a RIFF palette of four colours colours an image made with it, last colour first, from either place. Before,
// the member was left linked to the address and never read it, and its colours were the system palette's.
TEST(ServerImports, APaletteFromAServerTakesItsColoursIn) {
  TestBundle bundle;
  std::string riff = "PAL data" + std::string("\x14\0\0\0\0\x03\x04\0", 8);
  for (const char* color : {"\xFF\0\0", "\0\xFF\0", "\0\0\xFF", "\x0A\x14\x1E"}) riff += std::string(color, 3) + '\0';
  bundle.write("p.pal", "RIFF" + std::string("\x20\0\0\0", 4) + riff);
  const auto web = ServerProcess::web(bundle);
  const std::string colours =
      "  img = image(4, 1, 8, c)\n  repeat with i = 0 to 3\n    img.setPixel(i, 0, paletteIndex(i))\n  end repeat\n"
      "  big = image(4, 1, 32)\n  big.copyPixels(img, big.rect, img.rect)\n"
      "  put big.getPixel(0, 0), big.getPixel(3, 0), c.linked\n";
  const auto [output, log] = playImports(bundle, web.url("/"),
                                         "  c = new(#palette, member 11)\n  put c.importFileInto(\"" +
                                             bundle / "p.pal" + "\", [#linked: 1])\n" + colours +
                                             "  c = new(#palette, member 12)\n"
                                             "  put c.importFileInto(u & \"p.pal\", [#linked: 1])\n" +
                                             colours);
  EXPECT_EQ(log, "");
  EXPECT_EQ(output, "1\nrgb(10, 20, 30) rgb(255, 0, 0) 0\n1\nrgb(10, 20, 30) rgb(255, 0, 0) 0");
}

// A file on a server that ends before its media does is taken in with what it holds, as one from the disk is, and the
// log names it as cut short, as it names one from the disk: half a JPEG and a WAVE cut short, by importFileInto.
// Before, a file from a server was taken in without a word.
TEST(ServerImports, AFileFromAServerThatIsCutShortIsNamedInTheLog) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("pgmnoise 64 64 | pnmtojpeg > whole.jpg && head -c $(( $(stat -c %s whole.jpg) / 2 )) "
                 "whole.jpg > cut.jpg && sox -n -r 22050 -c 1 -b 16 whole.wav synth 1 sine 440 && "
                 "head -c 20000 whole.wav > cut.wav"));
  const auto web = ServerProcess::web(bundle);
  const auto [output, log] =
      playImports(bundle, web.url("/"),
                  "  b = new(#bitmap, member 11)\n  put b.importFileInto(u & \"cut.jpg\", [#linked: 1]), b.width\n"
                  "  s = new(#sound, member 12)\n  put s.importFileInto(u & \"cut.wav\", [#linked: 1]), s.duration");
  EXPECT_EQ(output, "1 64\n1 452");
  // The members have no names as the file comes; they are named "cut" once it has.
  EXPECT_EQ(log, fmt::format("{}: the media of member 11 of castLib 1 is cut short: the member holds what the file "
                             "held\n{}: the media of member 12 of castLib 1 is cut short: the member holds what the "
                             "file held\n",
                             web.url("/cut.jpg"), web.url("/cut.wav")));
}

// A movie that plays restricted asks once before its linked member reaches another server, and once the question is
// refused the member is missing until its link changes, with nothing fetched. Before, the first look at the member
// asked, and when refused asked the same again at once, as if the second question could find the file elsewhere.
TEST(ServerImports, ARestrictedMovieAsksOnceBeforeALinkedMemberReachesItsServer) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("pgmnoise 8 6 | pnmtopng > pic"));
  const std::string picture = bundle.read("pic");
  ScriptedServer server([&picture](const std::string&) { return ScriptedServer::Reply{ScriptedServer::ok(picture)}; });
  const std::string u = server.url("/pic.png");
  bundle.author("a.vmov",
                fmt::format("b = new(#bitmap)\nb.fileName = \"{}\"\nm = new(#script)\n"
                            "m.scriptType = #movie\nm.scriptText = kMovie",
                            u),
                {{"kMovie",
                  "on startMovie\n  the safePlayer = TRUE\n  preloadMember member(1)\n  put member(1).width\n"
                  "  preloadMember member(1)\n  put member(1).linked\nend"}});
  const size_t fetched = server.requests().size();
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            fmt::format("This movie wants to reach {0}. Allow it?\n"
                        "{0}: the media of member 1 of castLib 1 is missing: its file was not found\n",
                        u));
  EXPECT_EQ(player.output(), "8\n1");
  EXPECT_EQ(server.requests().size(), fetched);
}

}  // namespace
}  // namespace ruvi
