// The tour, played on and on between its two movies, and its world through resets and reloads, with an eye on the
// memory it holds. It takes minutes, so it runs on request only: `ctest -C soak -R soak`, or the program itself, with
// RUVI_SOAK_TICKS for a shorter or longer run.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/headless_player.h"

#if defined(__SANITIZE_ADDRESS__)
#define RUVI_LIVE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUVI_LIVE_HEAP 1
#endif
#endif
#ifdef RUVI_LIVE_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ruvi {
namespace {

constexpr long kTicks = 100'000;
constexpr long kTicksPerMovie = 100;  // a switch at each, 1,000 in all
constexpr GfxPoint kComeIn{318, 395};
constexpr GfxPoint kBack{318, 435};

#ifdef RUVI_LIVE_HEAP
// The address sanitizer holds freed blocks in a quarantine of a few hundred megabytes before it hands them out
// again, so resident memory swings by tens of megabytes with it; what the player holds is the live heap.
constexpr const char* kHeld = "live heap";
long heldKilobytes() { return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024); }
#else
constexpr const char* kHeld = "resident memory";
long heldKilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
#endif

long ticksWanted() {
  const char* given = std::getenv("RUVI_SOAK_TICKS");
  return given ? std::atol(given) : kTicks;
}

size_t countOf(const std::string& text, std::string_view line) {
  size_t count = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

TEST(Soak, TheTourPlaysOnWithFlatMemory) {
  TempFolder bundle;
  std::filesystem::copy(RUVI_TOUR_FOLDER, bundle.path());
  HeadlessPlayer player(bundle);
  const long switches = ticksWanted() / kTicksPerMovie;
  std::vector<long> held;
  size_t greeted = 0, chimed = 0;
  for (long round = 0; round < switches; ++round) {
    player.click(round % 2 == 0 ? kComeIn : kBack);
    ASSERT_TRUE(player.tick(kTicksPerMovie - 2)) << "ended at switch " << round;
    const std::string output = player.output();
    greeted += countOf(output, "\"Welcome, Ada\"");
    chimed += countOf(output, "\"The bell rings again at its cue ring\"");
    held.push_back(heldKilobytes());
  }
  // Each visit to the garden greets the visitor and hears the chime's cue.
  const auto visits = static_cast<size_t>((switches + 1) / 2);
  EXPECT_EQ(greeted, visits);
  EXPECT_EQ(chimed, visits);

  // The first switches fill caches and pools; from then on memory stays where it is.
  ASSERT_GE(held.size(), 20u);
  const long settled = held[10], middle = held[held.size() / 2], last = held.back();
  std::printf("%s after %zu switches: %ld kB, after %zu: %ld kB, after %zu: %ld kB\n", kHeld, size_t{11}, settled,
              held.size() / 2 + 1, middle, held.size(), last);
  constexpr long kSlackKilobytes = 4096;
  EXPECT_LT(last - middle, kSlackKilobytes);
}

// The tour's world, played on and on: every other stretch R sets it back to the world saved with the movie, and in
// between Back and "A world" read the movie and its world again; each time a click on the box still names it.
TEST(Soak, TheWorldPlaysOnThroughResetsAndReloadsWithFlatMemory) {
  constexpr GfxPoint kTheBox{196, 240}, kWorldBack{318, 460}, kAWorld{460, 434};
  constexpr uint8_t kKeyR = 15;
  TempFolder bundle;
  std::filesystem::copy(RUVI_TOUR_FOLDER, bundle.path());
  std::ofstream(bundle / "ruvi.ini") << "[Movies]\n1=world.vmov\n";
  HeadlessPlayer player(bundle);
  const long rounds = ticksWanted() / kTicksPerMovie;
  std::vector<long> held;
  size_t picked = 0, restarted = 0;
  for (long round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      player.key(kKeyR, 'r');
    } else {
      player.click(kWorldBack);
      ASSERT_TRUE(player.tick(5)) << "ended at round " << round;
      player.click(kAWorld);
    }
    ASSERT_TRUE(player.tick(kTicksPerMovie - 10)) << "ended at round " << round;
    player.click(kTheBox);
    const std::string output = player.output();
    picked += countOf(output, "\"You picked the box\"");
    restarted += countOf(output, "\"The world starts again\"");
    held.push_back(heldKilobytes());
  }
  EXPECT_EQ(picked, static_cast<size_t>(rounds));
  EXPECT_EQ(restarted, static_cast<size_t>((rounds + 1) / 2));
  ASSERT_GE(held.size(), 20u);
  const long settled = held[10], middle = held[held.size() / 2], last = held.back();
  std::printf("%s after %zu rounds: %ld kB, after %zu: %ld kB, after %zu: %ld kB\n", kHeld, size_t{11}, settled,
              held.size() / 2 + 1, middle, held.size(), last);
  constexpr long kSlackKilobytes = 4096;
  EXPECT_LT(last - middle, kSlackKilobytes);
}

// A world whose movie clones a model each frame and deletes the copy, with a save of the world every thousand
// frames: what the copies took goes with them, so memory and the saved file stay as they were. A copy under a name
// of its own leaves that name behind, as a later model of that name takes its place: its characters, an entry for its
// id and a slot of the index of names, some forty bytes, sixty at most while the tables double. That is all that may
// grow; copies that all take one name leave nothing.
TEST(Soak, AModelClonedAndDeletedEachFrameLeavesNothingBehind) {
  constexpr long kFramesPerSave = 1000;
  constexpr long kSlackKilobytes = 1024;
  struct Case {
    const char* copyName;
    long bytesPerFrame;
  };
  for (const Case& test : {Case{"\"c\" & n", 64}, Case{"\"c\"", 0}}) {
    SCOPED_TRACE(test.copyName);
    TestBundle bundle;
    const std::string file = bundle / "w.w3d";
    authorWorldBehaviour(bundle,
                         "property n\n"
                         "on beginSprite me\n"
                         "  w = sprite(1).member\n"
                         "  r = w.newModelResource(\"r\", #box)\n"
                         "  repeat with i = 1 to 20\n"
                         "    w.newModel(\"m\" & i, r).shaderList[1] = w.newShader(\"s\" & i, #standard)\n"
                         "  end repeat\n"
                         "  n = 0\n"
                         "end\n"
                         "on exitFrame me\n"
                         "  w = sprite(1).member\n"
                         "  n = n + 1\n"
                         "  w.model(\"m\" & (n mod 20 + 1)).clone(" +
                             std::string(test.copyName) + ")\n" + "  w.deleteModel(" + test.copyName + ")\n" +
                             "  if n mod " + std::to_string(kFramesPerSave) + " = 0 then\n" + "    w.savew3d(\"" +
                             file + "\")\n" +
                             "    put w.modelCount()\n"
                             "  end if\n"
                             "end\n",
                         {.frameScript = kLoopOnFrame});
    HeadlessPlayer player(bundle);
    const long saves = ticksWanted() / kFramesPerSave;
    std::vector<long> held;
    std::vector<uintmax_t> sizes;
    std::string output;
    for (long save = 0; save < saves; ++save) {
      ASSERT_TRUE(player.tick(kFramesPerSave)) << "ended at save " << save;
      output += player.output();
      if (std::filesystem::exists(file)) sizes.push_back(std::filesystem::file_size(file));
      held.push_back(heldKilobytes());
    }
    ASSERT_GE(held.size(), 20u);
    // Each save holds the twenty models, and is as large as the first.
    EXPECT_TRUE(!output.empty() && output.find_first_not_of("20\n") == std::string::npos) << output;
    ASSERT_FALSE(sizes.empty());
    for (const uintmax_t size : sizes) EXPECT_EQ(size, sizes.front());
    std::printf("copies named %s: %s, in kB, after", test.copyName, kHeld);
    for (size_t at = 0; at + 1 < held.size(); at += std::max<size_t>(1, held.size() / 10)) {
      std::printf(" %ld frames: %ld,", long(at + 1) * kFramesPerSave, held[at]);
    }
    std::printf(" %ld frames: %ld; the world file %ju bytes\n", long(held.size()) * kFramesPerSave, held.back(),
                sizes.back());
    // The first ten thousand frames, or the first tenth of a longer run, fill caches and pools; from then on only the
    // kept names may add to memory.
    const size_t settled = std::max<size_t>(held.size() / 10, 9);
    const long frames = long(held.size() - 1 - settled) * kFramesPerSave;
    EXPECT_LT(held.back() - held[settled], kSlackKilobytes + frames * test.bytesPerFrame / 1024);
  }
}

}  // namespace
}  // namespace ruvi
