// A 3D member linked to a world file on a web server that sends it a part at a time: the movie's preloader watches
// the member's figures rise as the world arrives, and the world is whole at the end; the authoring program names a
// change made to the world while it arrives.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "graphics/codecs/dib.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

// A world of one mesh of 20,000 points, some 480 kB, and a movie whose member 2 is linked to it at kUrl. Its movie
// script prints the member's state and figures each time they change, and the model count once the world is whole.
constexpr std::string_view kAuthoring = R"(b = new(#quellarin3d, member 1)
r = b.newMesh("points", 0, 20000)
l = []
repeat with i = 1 to 20000
  l.add(vector(i, i mod 7, i mod 13))
end repeat
r.vertexList = l
r.normalList = l
b.newModel("cloud", r)
b.savew3d(kFile)
b.erase()
m = new(#quellarin3d, member 2)
m.pathName = kUrl
s = new(#script, member 3)
s.scriptType = #movie
s.scriptText = kMovieScript
)";

constexpr std::string_view kMovieScript = R"(global last
on startMovie
  member(2).preload()
end
on exitFrame
  m = member(2)
  now = [m.state, m.bytesStreamed, m.streamSize, m.percentStreamed]
  if now <> last then put now
  if now <> last and m.state = 4 then put m.modelCount(), m.model(1).resource.vertexList.count
  last = now
  go the frame
end
)";

struct Figures {
  int64_t state = 0, bytes = 0, size = 0, percent = 0;
};

std::vector<Figures> figuresIn(const std::string& output) {
  std::vector<Figures> figures;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    Figures f;
    if (std::sscanf(line.c_str(), "[%ld, %ld, %ld, %ld]", &f.state, &f.bytes, &f.size, &f.percent) == 4) {
      figures.push_back(f);
    }
  }
  return figures;
}

TEST(WorldStream, APreloaderSeesTheFiguresRiseAsTheWorldArrives) {
  TestBundle bundle;
  const auto web = ServerProcess::web(bundle);
  ASSERT_EQ(bundle.author("a.vmov", kAuthoring,
                          {{"kFile", bundle / "world.w3d"},
                           {"kUrl", web.url("/slow/world.w3d")},
                           {"kMovieScript", std::string(kMovieScript)}}),
            "");
  const int64_t size = int64_t(std::filesystem::file_size(bundle / "world.w3d"));
  ASSERT_GT(size, 400'000);

  HeadlessPlayer player(bundle);
  std::string output;
  ASSERT_TRUE(eventually([&] {
    player.tick();
    // Each take is its lines without the last line end.
    if (const std::string lines = player.output(); !lines.empty()) output += lines + "\n";
    return output.find("\n1 20000\n") != std::string::npos;
  })) << output;

  const std::vector<Figures> figures = figuresIn(output);
  ASSERT_GE(figures.size(), 4u) << output;
  // The figures rise from the first part to the whole file, through parts in between: the server sends some 100 kB a
  // second, so about four, of which a busy machine can join two in one frame.
  int between = 0;
  for (size_t i = 1; i < figures.size(); ++i) {
    EXPECT_GE(figures[i].bytes, figures[i - 1].bytes) << output;
    EXPECT_GE(figures[i].percent, figures[i - 1].percent) << output;
    if (figures[i].bytes > 0 && figures[i].bytes < size) {
      ++between;
      EXPECT_EQ(figures[i].size, size);
      EXPECT_EQ(figures[i].percent, figures[i].bytes * 100 / size);
      EXPECT_NE(figures[i].state, 4);
    }
  }
  EXPECT_GE(between, 2) << output;
  EXPECT_EQ(figures.back().state, 4);
  EXPECT_EQ(figures.back().bytes, size);
  EXPECT_EQ(figures.back().size, size);
  EXPECT_EQ(figures.back().percent, 100);
}

// The bytes of a world file of 40 boxes, each of its own resource, as a movie saves it.
std::string fortyBoxes(TestBundle& bundle) {
  AuthoringSession session;
  session.run(
      "b = new(#quellarin3d)\nrepeat with i = 1 to 40\nb.newModel(\"box\" & i, b.newModelResource(\"r\" & i, "
      "#box))\nend repeat\nb.savew3d(kFile)",
      {{"kFile", bundle / "world.w3d"}});
  return bundle.read("world.w3d");
}

// Authors a.vmov, whose member 2 is a world linked to `url` and member 3 the movie script `movieScript`.
std::string authorLinkedWorld(TestBundle& bundle, const std::string& url, std::string_view movieScript) {
  return bundle.author("a.vmov",
                       "m = new(#quellarin3d, member 2)\nm.pathName = kUrl\ns = new(#script, member 3)\n"
                       "s.scriptType = #movie\ns.scriptText = kMovieScript",
                       {{"kUrl", url}, {"kMovieScript", std::string(movieScript)}});
}

// A reply that promises all of `world` and sends the first half of it.
std::string halfOf(const std::string& world) {
  return fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", world.size()) + world.substr(0, world.size() / 2);
}

// A world whose transfer fails once its header has come, from a server that promised its length and closed the
// connection at half or reset it, ends in state -1, and the log names the file and why. One that promised no length
// and closed at half has sent less than its world file declares, and is cut short all the same.
TEST(WorldStream, ATransferCutShortEndsTheLoad) {
  TestBundle bundle;
  const std::string world = fortyBoxes(bundle);
  ASSERT_GT(world.size(), 2000u);
  struct Cut {
    bool promised;
    bool reset;
    const char* why;
  };
  for (const Cut& cut : {Cut{true, false, "its transfer ended before the length that the server promised"},
                         Cut{true, true, "the connection to its server was lost"},
                         Cut{false, false, "it is cut short or damaged, or it did not arrive"}}) {
    SCOPED_TRACE(cut.why);
    const std::string length = cut.promised ? fmt::format("Content-Length: {}\r\n", world.size()) : "";
    const std::string head = "HTTP/1.0 200 OK\r\n" + length + "\r\n";
    ScriptedServer server({.first = head + world.substr(0, world.size() / 2), .reset = cut.reset});
    ASSERT_EQ(authorLinkedWorld(bundle, server.url("/world.w3d"), kMovieScript), "");
    testing::internal::CaptureStderr();
    std::string output;
    {
      HeadlessPlayer player(bundle);
      eventually([&] {
        player.tick();
        if (const std::string lines = player.output(); !lines.empty()) output += lines + "\n";
        return output.find("[-1,") != std::string::npos;
      });
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<Figures> figures = figuresIn(output);
    ASSERT_FALSE(figures.empty()) << output;
    EXPECT_EQ(figures.back().state, -1) << output;
    EXPECT_NE(log.find("The linked world file " + server.url("/world.w3d") + " did not load: " + cut.why), log.npos)
        << log;
  }
}

// The member's state tells of a transfer that failed as soon as the log does: each frame from the one whose log names
// the file reads -1, where the frames before it read 1 while the world decoded what had come.
TEST(WorldStream, ALinkedWorldReadsFailedOnceItsLogSaysItDidNotLoad) {
  TestBundle bundle;
  const std::string world = fortyBoxes(bundle);
  ScriptedServer server({.first = halfOf(world)});
  ASSERT_EQ(authorLinkedWorld(bundle, server.url("/world.w3d"),
                              "on startMovie\n  member(2).preload()\nend\n"
                              "on exitFrame\n  put member(2).state\n  go the frame\nend\n"),
            "");
  // The states put in the ticks after the one whose log said that the file did not load.
  std::string after;
  bool said = false;
  {
    HeadlessPlayer player(bundle);
    eventually([&] {
      testing::internal::CaptureStderr();
      player.tick();
      const bool saidNow = testing::internal::GetCapturedStderr().find("did not load") != std::string::npos;
      const std::string states = player.output();
      if (said && !states.empty()) after += states + "\n";
      said = said || saidNow;
      return after.size() >= 6;
    });
  }
  ASSERT_TRUE(said);
  EXPECT_EQ(after.substr(0, 6), "-1\n-1\n");
}

// A world file joined whole to the world whose transfer failed ends that load, as one joined to a world whose file was
// damaged does: the member reads 4 from then on.
TEST(WorldStream, AFileJoinedAfterAFailedTransferLeavesTheWorldLoaded) {
  TestBundle bundle;
  const std::string world = fortyBoxes(bundle);
  ScriptedServer server({.first = halfOf(world)});
  ASSERT_EQ(authorLinkedWorld(bundle, server.url("/world.w3d"),
                              "global joined\non startMovie\n  member(2).preload()\nend\n"
                              "on exitFrame\n  m = member(2)\n  if m.state = -1 and not joined then\n"
                              "    joined = TRUE\n    m.loadFile(the moviePath & \"world.w3d\", FALSE)\n  end if\n"
                              "  if joined then put m.state, m.modelCount()\n  go the frame\nend\n"),
            "");
  HeadlessPlayer player(bundle);
  std::string states;
  eventually([&] {
    player.tick();
    if (const std::string now = player.output(); !now.empty()) states += now + "\n";
    return states.size() >= 10;
  });
  EXPECT_EQ(states.substr(0, 10), "4 40\n4 40\n");
}

// A linked bitmap whose transfer is cut short fails as a damaged file does: the log names the file and the member,
// which keeps the empty image that it had, and so for each file that the member is linked to in turn. One that arrives
// whole shows its image.
TEST(LinkedBitmap, ATransferCutShortFailsAsADamagedFileDoes) {
  TestBundle bundle;
  const std::string picture(asText(img_WriteDib(*pix_NewPixmap({32}, nullptr, 40, 30), nullptr)));
  for (const int cut : {0, 1, 2}) {
    SCOPED_TRACE(cut);
    const std::string head = fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", picture.size());
    ScriptedServer server(
        {.first = head + (cut == 0 ? picture : picture.substr(0, picture.size() / 2)), .reset = cut == 2});
    ASSERT_EQ(bundle.author("a.vmov", "s = new(#script, member 3)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                            {{"kMovieScript", fmt::format("on startMovie\n  m = new(#bitmap, member 4)\n"
                                                          "  repeat with file in [\"{}\", \"{}\"]\n"
                                                          "    m.fileName = file\n    m.preload()\n"
                                                          "    put [m.width, m.height, m.mediaReady]\n"
                                                          "  end repeat\nend",
                                                          server.url("/red.bmp"), server.url("/blue.bmp"))}}),
              "");
    const auto [output, log] = playWithLog(bundle, 2);
    // The empty bitmap stays as it was, ready, where the file did not arrive.
    EXPECT_EQ(output, cut == 0 ? "[40, 30, 1]\n[40, 30, 1]" : "[0, 0, 1]\n[0, 0, 1]");
    for (const char* file : {"/red.bmp", "/blue.bmp"}) {
      EXPECT_EQ(log.find(server.url(file) + ": the media of member 4 of castLib 1") != log.npos, cut != 0) << log;
    }
  }
}

// A bitmap or a sound given the address of a file on a server keeps the media that it has until the new file has
// arrived whole and been read: a transfer cut short, reset or refused, and a file that arrives damaged, leave it as
// it was, as a damaged file on the disk does, and the log names the address and what failed. So does one already
// linked, to a file on the server or on the disk, and it keeps its link. A server that stalls, after its headers or
// part of the file, is waited for 10 seconds of the movie's clock and no longer, and leaves the media as it was too. A
// file that arrives whole and sound replaces the media. The log names the member as it stays, "old", not by the file
// that did not replace it. A text member given a file that does not import keeps its text, and the log names the file
// and why, as the error of its import does.
TEST(LinkedMedia, AFileThatDoesNotArriveWholeAndSoundLeavesTheMediaAsItWas) {
  TestBundle bundle;
  const std::string oldPicture(asText(img_WriteDib(*pix_NewPixmap({32}, nullptr, 40, 30), nullptr)));
  const std::string newPicture(asText(img_WriteDib(*pix_NewPixmap({32}, nullptr, 16, 8), nullptr)));
  const auto samples = [](int64_t frame, int) { return static_cast<int16_t>(frame * 50); };
  const std::string oldSound = waveFile(22050, 1, 22050, samples);
  const std::string newSound = waveFile(22050, 1, 11025, samples);
  // Scripts that make member 4 and read it; in those of a linked member, "{old}" is the file that it is linked to, on
  // the server or in the bundle.
  struct SetUp {
    std::string script;
    const char* read;
    std::string old;
  };
  const SetUp bitmap{
      fmt::format("m = new(#bitmap, member 4)\n  m.importFileInto(\"{}\")", bundle.write("old.bmp", oldPicture)),
      "m.width, m.height"};
  const SetUp sound{
      fmt::format("m = new(#sound, member 4)\n  m.importFileInto(\"{}\")", bundle.write("old.wav", oldSound)),
      "m.duration"};
  const SetUp text{"m = new(#text, member 4)\n  m.text = \"old\"", "m.text"};
  const auto linked = [](const char* type, const char* read, std::string old) {
    return SetUp{fmt::format("m = new(#{}, member 4)\n  m.fileName = \"{{old}}\"\n  m.preload()", type), read,
                 std::move(old)};
  };
  const SetUp linkedBitmap = linked("bitmap", "m.width, m.height, m.fileName = \"{old}\"", "/old.bmp");
  const SetUp linkedSound = linked("sound", "m.duration, m.fileName = \"{old}\"", "/old.wav");
  const SetUp bitmapOnDisk = linked("bitmap", "m.width, m.height, m.fileName = \"{old}\"", "old.bmp");
  const SetUp soundOnDisk = linked("sound", "m.duration, m.fileName = \"{old}\"", "old.wav");
  bundle.write("cut.rtf", "{\\rtf1\\ansi new {\\b bold");
  bundle.write("damaged.bmp", "BM" + std::string(400, 'x'));
  const auto head = [](size_t length) { return fmt::format("HTTP/1.0 200 OK\r\nContent-Length: {}\r\n\r\n", length); };
  const auto half = [&](const std::string& file) { return head(file.size()) + file.substr(0, file.size() / 2); };
  const std::string damaged = ScriptedServer::ok("RIFF" + std::string(400, 'x'));
  const std::string refused = "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnone";
  constexpr std::string_view kCut = "{0}: the media of member 4 of castLib 1 \"old\" did not arrive whole";
  constexpr std::string_view kDamaged = "{0}: the media of member 4 of castLib 1 \"old\" is damaged";
  constexpr std::string_view kLinkCut = "{0}: the media of member 4 of castLib 1 did not arrive whole";
  constexpr std::string_view kRefused =
      "{0}: the media of member 4 of castLib 1 \"old\" did not come from its server: its server did not send it";
  constexpr std::string_view kLinkRefused =
      "{0}: the media of member 4 of castLib 1 did not come from its server: its server did not send it";
  constexpr std::string_view kLinkDamaged = "{0}: the media of member 4 of castLib 1 is damaged";
  constexpr std::string_view kStalled =
      "{0}: the media of member 4 of castLib 1 \"old\" was not waited for longer than 10 seconds: ";
  // A server that stalls after its headers, or after half the file.
  const auto stalled = [](std::string sent) { return ScriptedServer::Reply{.first = sent, .afterRelease = ""}; };
  struct Row {
    const SetUp& setUp;
    const char* file;
    ScriptedServer::Reply reply;
    const char* output;
    std::string_view logged;
  };
  const Row rows[] = {
      {bitmap, "/new.bmp", {ScriptedServer::ok(newPicture)}, "[16, 8, 1]", ""},
      {bitmap, "/new.bmp", {half(newPicture)}, "[40, 30, 1]", kCut},
      {bitmap, "/new.bmp", {.first = half(newPicture), .reset = true}, "[40, 30, 1]", kCut},
      {bitmap, "/new.bmp", {refused}, "[40, 30, 1]", kRefused},
      {bitmap, "/new.bmp", {damaged}, "[40, 30, 1]", kDamaged},
      {bitmap, "/new.bmp", stalled(half(newPicture)), "[40, 30, 1]", kStalled},
      {linkedBitmap, "/new.bmp", {ScriptedServer::ok(newPicture)}, "[16, 8, 0, 1]", ""},
      {linkedBitmap, "/new.bmp", {half(newPicture)}, "[40, 30, 1, 1]", kLinkCut},
      {linkedBitmap, "/new.bmp", {.first = half(newPicture), .reset = true}, "[40, 30, 1, 1]", kLinkCut},
      {linkedBitmap, "/new.bmp", {refused}, "[40, 30, 1, 1]", kLinkRefused},
      {linkedBitmap, "/new.bmp", {damaged}, "[40, 30, 1, 1]", kLinkDamaged},
      {linkedBitmap, "damaged.bmp", {}, "[40, 30, 1, 1]", kLinkDamaged},
      {bitmapOnDisk, "/new.bmp", {ScriptedServer::ok(newPicture)}, "[16, 8, 0, 1]", ""},
      {bitmapOnDisk, "/new.bmp", {half(newPicture)}, "[40, 30, 1, 1]", kLinkCut},
      {bitmapOnDisk, "/new.bmp", {.first = half(newPicture), .reset = true}, "[40, 30, 1, 1]", kLinkCut},
      {bitmapOnDisk, "/new.bmp", {refused}, "[40, 30, 1, 1]", kLinkRefused},
      {sound, "/new.wav", {ScriptedServer::ok(newSound)}, "[500, 1]", ""},
      {sound, "/new.wav", {half(newSound)}, "[1000, 1]", kCut},
      {sound, "/new.wav", {.first = half(newSound), .reset = true}, "[1000, 1]", kCut},
      {sound, "/new.wav", {refused}, "[1000, 1]", kRefused},
      {sound, "/new.wav", {damaged}, "[1000, 1]", kDamaged},
      {sound, "/new.wav", stalled(head(newSound.size())), "[1000, 1]", kStalled},
      {linkedSound, "/new.wav", {ScriptedServer::ok(newSound)}, "[500, 0, 1]", ""},
      {linkedSound, "/new.wav", {half(newSound)}, "[1000, 1, 1]", kLinkCut},
      {linkedSound, "/new.wav", {refused}, "[1000, 1, 1]", kLinkRefused},
      {linkedSound, "/new.wav", {damaged}, "[1000, 1, 1]", kLinkDamaged},
      {soundOnDisk, "/new.wav", {.first = half(newSound), .reset = true}, "[1000, 1, 1]", kLinkCut},
      {text,
       "/new.rtf",
       {half("{\\rtf1 new text}")},
       "[\"old\", 1]",
       "The file \"{0}\" did not import: its transfer ended before the length that the server promised"},
      {text, "/new.rtf", {refused}, "[\"old\", 1]", "The file \"{0}\" did not import: its server did not send it"},
      {text,
       "none.rtf",
       {},
       "[\"old\", 1]",
       "{0}: the file for member 4 of castLib 1 was not found, and the member is as it was"},
      {text,
       "cut.rtf",
       {},
       "[\"old\", 1]",
       "The file \"{0}\" did not import: it is damaged, cut short or of another kind than its member reads"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{} {} {}", row.setUp.old, row.file, row.output));
    // The file that a linked member starts with is always there.
    ScriptedServer server([&](const std::string& request) {
      if (request.starts_with("GET /old.bmp")) return ScriptedServer::Reply{ScriptedServer::ok(oldPicture)};
      if (request.starts_with("GET /old.wav")) return ScriptedServer::Reply{ScriptedServer::ok(oldSound)};
      return row.reply;
    });
    const auto where = [&](const std::string& file) {
      return file.starts_with('/') ? server.url(file) : bundle / file;
    };
    const std::string file = where(row.file);
    const std::string old = row.setUp.old.empty() ? "" : where(row.setUp.old);
    const auto linkedTo = [&](const char* script) { return fmt::format(fmt::runtime(script), fmt::arg("old", old)); };
    const std::string movieScript =
        fmt::format("on startMovie\n  {}\n  m.fileName = \"{}\"\n  m.preload()\n  put [{}, m.mediaReady]\nend",
                    linkedTo(row.setUp.script.c_str()), file, linkedTo(row.setUp.read));
    ASSERT_EQ(bundle.author("a.vmov", "s = new(#script, member 3)\ns.scriptType = #movie\ns.scriptText = kMovieScript",
                            {{"kMovieScript", movieScript}}),
              "");
    const auto [output, log] = playWithLog(bundle, 2);
    EXPECT_EQ(output, row.output);
    if (row.logged.empty()) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(fmt::format(fmt::runtime(row.logged), file)), log.npos) << log;
    }
  }
}

// A change that a script makes to a world still arriving is lost when the movie is saved without saveWorld, as one
// made once the world is whole is: the authoring program says so. Reading the world meanwhile is no change.
TEST(WorldStream, ChangesToAWorldStillArrivingAreNamedWhenTheMovieKeepsThemNot) {
  const std::string_view kWorld = kAuthoring.substr(0, kAuthoring.find("b.erase()"));
  TestBundle bundle;
  const auto web = ServerProcess::web(bundle);
  for (const auto& [statement, told] :
       {std::pair{"put sprite(1).camera.fieldOfView > 0", false}, {"sprite(1).camera.fieldOfView = 10", true}}) {
    SCOPED_TRACE(statement);
    AuthoringSession session;
    ASSERT_EQ(session.run(std::string(kWorld) +
                              "b.erase()\nm = new(#quellarin3d, member 2)\nm.pathName = kUrl\n_movie.beginRecording()\n"
                              "sprite(1).member = m\nsprite(1).rect = rect(0, 0, 32, 24)\n_movie.updateFrame()\n"
                              "_movie.endRecording()\n_movie.go(1)\nput m.state",
                          {{"kFile", bundle / "world.w3d"}, {"kUrl", web.url("/slow/world.w3d")}}),
              "1");
    EXPECT_EQ(session.run(statement), told ? "" : "1");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(session.save(bundle / "a.vmov"));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Saving member 2 of castLib 1: what scripts changed in its "
                                                          "world is not saved") != std::string::npos,
              told);
  }
}

}  // namespace
}  // namespace ruvi
