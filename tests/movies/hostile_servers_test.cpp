// The player against servers that send too much or too fast, run as a program of its own, whose memory and ending are
// watched from outside.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/headless_player.h"
#include "support/loopback_servers.h"
#include "support/peak_memory.h"

namespace ruvi {
namespace {

// A reply of 100 MB that a real server sends as fast as the loopback takes it arrives whole, in about the memory that
// it needs once as text and once as the script's copy of it, where the bytes taken all at once at each poll grew by
// halves and were copied again as text.
TEST(HostileServers, ALargeTextReplyArrivesWholeInLittleMoreThanItsSize) {
  constexpr size_t kBodySize = 100'000'000;
  constexpr long kMostKilobytes = kSanitizerKilobytes + 250 * 1024;
  const TempFolder folder;
  folder.write("large.txt", std::string(kBodySize, 'a'));
  const auto web = ServerProcess::web(folder);
  folder.write("get.orm", fmt::format("on main\n  id = getNetText(\"{}\")\n  repeat while not netDone(id)\n  end "
                                      "repeat\n  put netError(id), netTextResult(id).length\nend\n",
                                      web.url("/large.txt")));
  std::string output;
  const long peak = peakKilobytes(folder, {RUVI_AUTHOR_PROGRAM, "get.orm"}, output);
  EXPECT_EQ(output, fmt::format(" -- \"OK\" {}\n", kBodySize));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMostKilobytes);
}

// A reply that ends as its server closes the connection, giving no length, comes in many blocks; those are let go
// before the reply is read again whole, where joining them held it twice and took 330 MB for 100 MB. Its letters, each
// after the one before, show that the reply read again begins at its first byte and ends at its last.
TEST(HostileServers, ALargeTextReplyOfNoGivenLengthArrivesWholeInLittleMoreThanItsSize) {
  constexpr size_t kBodySize = 100'000'000;
  constexpr long kMostKilobytes = kSanitizerKilobytes + 250 * 1024;
  std::string body(kBodySize, ' ');
  for (size_t index = 0; index < kBodySize; ++index) body[index] = static_cast<char>('a' + index % 26);
  const ScriptedServer server({"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body});
  const TempFolder folder;
  folder.write("get.orm", fmt::format("on main\n  id = getNetText(\"{}\")\n  repeat while not netDone(id)\n  end "
                                      "repeat\n  t = netTextResult(id)\n  put netError(id), t.length, t.char[1..3], "
                                      "t.char[t.length - 2..t.length]\nend\n",
                                      server.url("/large.txt")));
  std::string output;
  const long peak = peakKilobytes(folder, {RUVI_AUTHOR_PROGRAM, "get.orm"}, output);
  EXPECT_EQ(output, fmt::format(" -- \"OK\" {} \"abc\" \"{}\"\n", kBodySize, body.substr(kBodySize - 3)));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMostKilobytes);
}

// The cache folders in `folder`, each with the bytes of its files.
std::vector<std::uintmax_t> cacheFolders(const TempFolder& folder) {
  std::vector<std::uintmax_t> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    if (!entry.path().filename().string().starts_with("ruvi-cache-")) continue;
    std::uintmax_t bytes = 0;
    for (const auto& file : std::filesystem::directory_iterator(entry.path())) bytes += file.file_size();
    found.push_back(bytes);
  }
  return found;
}

// A player told to end by the system or the terminal while a preload fills its cache ends as the Escape key ends it,
// and its cache goes with it, where the signal ended the process and left the folder behind. The authoring program's
// script that waits for the preload stops too, and saves nothing.
TEST(HostileServers, AProgramEndedByASignalRemovesItsCache) {
  TestBundle bundle;
  bundle.write("large.bin", std::string(20'000'000, 'b'));
  const auto web = ServerProcess::web(bundle);
  const std::string url = web.url("/slow/large.bin");
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format("on startMovie\n  preloadNetThing(\"{}\")\nend\non exitFrame\n  go "
                                                 "the frame\nend\n",
                                                 url)}}),
            "");
  bundle.write("wait.orm", fmt::format("on main\n  id = preloadNetThing(\"{}\")\n  repeat while not netDone(id)\n  end "
                                       "repeat\nend\n",
                                       url));
  const TempFolder temporary;
  const std::string variable = "TMPDIR=" + temporary.path();
  std::vector<char*> environment{const_cast<char*>(variable.c_str())};
  for (char** entry = environ; *entry; ++entry) {
    if (!std::string_view(*entry).starts_with("TMPDIR=")) environment.push_back(*entry);
  }
  environment.push_back(nullptr);
  const struct {
    std::vector<std::string> command;
    int status;
  } programs[] = {
      {{RUVI_PROGRAM, "--headless", bundle.path()}, EXIT_SUCCESS},
      {{RUVI_AUTHOR_PROGRAM, bundle / "wait.orm", bundle / "saved.vmov"}, EXIT_FAILURE},
  };
  for (auto [command, expected] : programs) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(command[0] + " " + std::to_string(number));
      std::vector<char*> arguments;
      for (std::string& argument : command) arguments.push_back(argument.data());
      arguments.push_back(nullptr);
      pid_t child = 0;
      ASSERT_EQ(posix_spawn(&child, arguments[0], nullptr, nullptr, arguments.data(), environment.data()), 0);
      EXPECT_TRUE(eventually([&] {
        const auto folders = cacheFolders(temporary);
        return folders.size() == 1 && folders[0] > 0;
      }));
      kill(child, number);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected) << status;
      EXPECT_TRUE(cacheFolders(temporary).empty());
    }
  }
  EXPECT_FALSE(bundle.run("test -e saved.vmov"));
}

// A player that ends while the movie that gotoNetMovie asked for is still arriving ends cleanly: here the movie quits
// once the other has come up to its text's media and the server stalls. Before, the player crashed as it ended.
TEST(HostileServers, APlayerThatEndsWhileAMovieArrivesEndsCleanly) {
  TestBundle source;
  ASSERT_EQ(source.author("b.vmov",
                          "m = new(#text)\nm.text = \"Hello\"\nbeginRecording\nsprite(1).member = m\nupdateFrame\n"
                          "endRecording"),
            "");
  const std::string movie = source.read("b.vmov");
  const ScriptedServer server(stalledBeforeTheText(movie));
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kText",
                          {{"kText", fmt::format("global u\non startMovie\n  u = \"{}\"\n  gotoNetMovie(u)\nend\n"
                                                 "on exitFrame\n  if getStreamStatus(u).bytesSoFar > 0 then\n"
                                                 "    put #arriving\n    quit\n  end if\n  go the frame\nend\n",
                                                 server.url("/b.vmov"))}}),
            "");
  // The ticks only bound a run that goes wrong.
  EXPECT_TRUE(bundle.run(fmt::format("'{}' --headless --ticks 1000000 . >out.txt 2>errors.txt", RUVI_PROGRAM)))
      << bundle.read("errors.txt");
  EXPECT_EQ(bundle.read("out.txt"), " -- #arriving\n");
}

// A preload that no longer fits where the cache is kept, here under a limit on the size of a file, ends in an error
// that the movie hears of, and the cache keeps nothing of it.
TEST(HostileServers, APreloadThatDoesNotFitEndsInAnErrorAndLeavesNothing) {
  const TempFolder folder;
  folder.write("large.bin", std::string(8'000'000, 'b'));
  const auto web = ServerProcess::web(folder);
  const TempFolder temporary;
  folder.write("preload.orm",
               fmt::format("on main\n  id = preloadNetThing(\"{}\")\n  repeat while not netDone(id)\n  end repeat\n"
                           "  put netError(id) <> \"OK\", netError(id) <> \"\"\nend\n",
                           web.url("/large.bin")));
  folder.write("start.py", fmt::format(R"(import os, resource, signal, subprocess
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (4000000, resource.RLIM_INFINITY))
ran = subprocess.run(["{}", "preload.orm"], env=dict(os.environ, TMPDIR="{}"), restore_signals=False,
                     stdout=open("output.txt", "w"))
raise SystemExit(ran.returncode)
)",
                                       RUVI_AUTHOR_PROGRAM, temporary.path()));
  ASSERT_TRUE(folder.run("python3 start.py"));
  EXPECT_EQ(folder.read("output.txt"), " -- 1 1\n");
  EXPECT_TRUE(cacheFolders(temporary).empty());
}

}  // namespace
}  // namespace ruvi
