#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "container/chunk_file.h"
#include "container/file_access.h"
#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

void authorWithCast(TestBundle& bundle, const std::string& name, const std::string& script) {
  bundle.author(name, "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript", {{"kScript", script}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / name);
  ASSERT_TRUE(movie);
  movie->addCast("art", bundle / "art.vcst");
  movie->write(bundle / name);
}

// The cast files art.vcst, of one palette "shared", and other.vcst, of "first" and "second".
void writeTheTwoCastFiles(const TestBundle& bundle) {
  MovieBuilder art;
  art.castFile = true;
  art.cast().add(1, MemberType::Palette, "shared").chunk(fourCC("CLUT"), Bytes(18, 7));
  art.write(bundle / "art.vcst");
  MovieBuilder other;
  other.castFile = true;
  other.cast().add(1, MemberType::Palette, "first").chunk(fourCC("CLUT"), Bytes(18, 9));
  other.cast().add(2, MemberType::Palette, "second").chunk(fourCC("CLUT"), Bytes(18, 9));
  other.write(bundle / "other.vcst");
}

// A movie and the movie that it plays in a window both link one cast file; once the window is forgotten, the movie
// still reads the cast's member, and its media again once they were unloaded.
TEST(SharedCast, OutlivesTheOtherMovieThatOpenedIt) {
  TestBundle bundle;
  authorWithCast(bundle, "a.vmov", R"(on startMovie
  global w
  put member(1, 2).name
  w = window().new("child.vmov")
  w.open()
end
on exitFrame
  global n, w
  n = n + 1
  if n = 3 then w.forget()
  if n = 5 then unloadMember member(1, 2)
  if n = 6 then put member(1, 2).name, member(1, 2).type, ilk(member(1, 2).media)
  go the frame
end)");
  authorWithCast(bundle, "child.vmov", "on startMovie\n  put \"child\", member(1, 2).name\nend");
  MovieBuilder cast;
  cast.castFile = true;
  cast.cast().add(1, MemberType::Palette, "shared").chunk(fourCC("CLUT"), Bytes(18, 7));
  cast.write(bundle / "art.vcst");

  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(30));
  EXPECT_EQ(player.output(), "\"shared\"\n\"child\" \"shared\"\n\"shared\" #palette #media");
}

// A cast file that a movie links is relinked to another file and back. A relink to a file that is not there, or a save
// of the cast into a folder that is not there, is told and leaves the cast as it was, and the movie plays on, its
// playhead going from frame to frame as before. The movie's own cast is not relinked.
TEST(SharedCast, ARelinkOrSaveThatFailsLeavesTheMoviePlaying) {
  TestBundle bundle;
  authorWithCast(bundle, "a.vmov", R"(on startMovie
  castLib(2).fileName = the moviePath & "missing.vcst"
  put castLib(2).save(the moviePath & "nowhere/art.vcst")
  castLib(1).fileName = the moviePath & "other.vcst"
  put member(1, 2).name, member(1, 1).type
end
on exitFrame
  global n
  n = n + 1
  if n = 3 then castLib(2).fileName = the moviePath & "other.vcst"
  if n = 4 then castLib(2).fileName = the moviePath & "art.vcst"
  if n < 6 then put n, member(1, 2).name, member(2, 2).name
  go the frame
end)");
  writeTheTwoCastFiles(bundle);
  const auto [output, log] = playWithLog(bundle, 40);
  const std::string folder = bundle.path() + "/";
  EXPECT_EQ(log, "castLib 2 keeps the file it had. The file was not found: " + folder +
                     "missing.vcst\ncastLib 2 was not saved. The file could not be written: " + folder +
                     "nowhere/art.vcst\n");
  EXPECT_EQ(output,
            "0\n\"shared\" #script\n1 \"shared\" \"\"\n2 \"shared\" \"\"\n3 \"first\" \"second\"\n4 \"shared\" \"\"\n"
            "5 \"shared\" \"\"");
}

// A cast file on a server links its castLib once it has come, as a member's file does: the movie waits for it and
// reads its members at once, also from an address with a query, whose reply is not kept, and an address that has no
// file is named as one that is not found, one cut off as a download that failed. Before, such a cast was found still
// arriving and the castLib kept the file it had, without a word, however often it was asked.
TEST(SharedCast, ACastFileOnAServerIsReadOnceItHasCome) {
  TestBundle bundle;
  const auto web = ServerProcess::web(bundle);
  ScriptedServer cut({.first = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nRIFX", .reset = true});
  authorWithCast(bundle, "a.vmov",
                 fmt::format("on startMovie\n  castLib(2).fileName = \"{0}gone.vcst\"\n  put member(1, 2).name\n"
                             "  castLib(2).fileName = \"{1}\"\n"
                             "  castLib(2).fileName = \"{0}other.vcst\"\n"
                             "  put castLib(2).fileName, member(1, 2).name, member(2, 2).name\n"
                             "  castLib(2).fileName = \"{0}art.vcst?v=2\"\n  put member(1, 2).name\nend",
                             web.url("/"), cut.url("/cut.vcst")));
  writeTheTwoCastFiles(bundle);
  const auto [output, log] = playWithLog(bundle, 2);
  EXPECT_EQ(log, "castLib 2 keeps the file it had. The file was not found: " + web.url("/gone.vcst") +
                     "\ncastLib 2 keeps the file it had. The download failed: " + cut.url("/cut.vcst") + "\n");
  EXPECT_EQ(output, fmt::format("\"shared\"\n\"{}\" \"first\" \"second\"\n\"shared\"", web.url("/other.vcst")));
}

// The chunks a file holds, by owner and kind.
std::vector<std::pair<int32_t, std::string>> keysOf(const std::filesystem::path& path) {
  ChunkError error = ChunkError::None;
  Ref<ChunkFile> file;
  const Ref<FileAccess> access = openLocalFileAccess(path, error);
  std::vector<std::pair<int32_t, std::string>> keys;
  if (!access || rif_OpenChunkFile(access, file) != ChunkError::None) return keys;
  for (const KeyEntry& key : file->keys) keys.emplace_back(key.owner, fourCCText(key.code));
  return keys;
}

// A cast file written from a copy of a movie that the test builder laid, whose first cast shares the file's owner id,
// is read as a cast: its members and scripts are the movie's, once each, and it holds no cast list of its own, nor the
// movie's score, labels or channel names: the same chunks as the player writes when it saves that cast.
TEST(SharedCast, ACastFileMadeFromACopyOfABuiltMovieIsReadAsACast) {
  TestBundle bundle;
  bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript",
                {{"kScript", "on startMovie\n  hello\n  castLib(2).save(the moviePath & \"saved.vcst\")\nend"}});
  bundle.author("lib.vmov",
                "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript\nb = new(#bitmap)\n"
                "b.name = \"art\"",
                {{"kScript", "on hello\n  put \"from the cast\", member(2, 2).name\nend"}});
  std::optional<MovieBuilder> built = MovieBuilder::copyOf(bundle / "lib.vmov");
  ASSERT_TRUE(built);
  built->write(bundle / "lib.vmov");
  std::optional<MovieBuilder> cast = MovieBuilder::copyOf(bundle / "lib.vmov");
  ASSERT_TRUE(cast);
  cast->castFile = true;
  cast->write(bundle / "lib.vcst");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  movie->addCast("lib", bundle / "lib.vcst");
  movie->write(bundle / "a.vmov");

  testing::internal::CaptureStderr();
  std::string output;
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    output = player.output();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(output, "\"from the cast\" \"art\"");
  EXPECT_EQ(keysOf(bundle / "lib.vcst"), keysOf(bundle / "saved.vcst"));
}

// A world in a cast that the stage's movie and the movie in its window both link steps once a frame while the window
// plays, with the frames of the stage's movie. Before, each of the two movies' frames stepped it, twice a frame.
TEST(SharedCast, AWorldInACastOfTwoMoviesStepsOnceAFrame) {
  TestBundle bundle;
  bundle.author("lib.vmov", "w = new(#quellarin3d)\nw.name = \"world\"", {});
  std::optional<MovieBuilder> cast = MovieBuilder::copyOf(bundle / "lib.vmov");
  ASSERT_TRUE(cast);
  cast->castFile = true;
  cast->write(bundle / "art.vcst");
  authorWithCast(bundle, "a.vmov", R"(on startMovie
  global w
  member(1, 2).resetWorld()
  member(1, 2).registerForEvent(#timeFrame, #tick, 0, 0, 1, 0)
  w = window().new("child.vmov")
  w.open()
end
on tick
  global n
  n = n + 1
end
on enterFrame
  global n
  put integer(n)
end
on exitFrame
  go the frame
end)");
  authorWithCast(bundle, "child.vmov", "on exitFrame\n  go the frame\nend");
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(12));
  EXPECT_EQ(player.output(), "1\n2\n3\n4\n5\n6");
}

}  // namespace
}  // namespace ruvi
