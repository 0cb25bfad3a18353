// A large file read a line at a time through a FileIO object, beside std::getline on the same file. `reads_per_line`
// is the read calls that the process made for each line, which buffering keeps far below one, and
// `stat_calls_per_line` the calls that asked the file's length of the system, which knowing the length between reads
// keeps as low.

#include <fcntl.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "support/headless_player.h"
#include "support/temp_folder.h"

namespace {
std::atomic<int64_t> statCalls = 0;
}

// Counts the calls that this program makes, the file streams' among them, and answers as the system does.
extern "C" int fstat(int descriptor, struct stat* status) noexcept {
  ++statCalls;
  return fstatat(descriptor, "", status, AT_EMPTY_PATH);
}

namespace ruvi {
namespace {

template <class Work>
double secondsOf(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The read calls of this process so far, as the kernel counts them.
double readCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    double value = 0;
    io >> value;
    if (key == "syscr:") return value;
  }
  return 0;
}

void readLines(benchmark::State& state) {
  const TempFolder folder;
  std::string text;
  int lines = 0;
  for (; text.size() < (size_t(state.range(0)) << 20); ++lines) text += fmt::format("line {} of the file\r", lines);
  folder.write("lines.txt", text);
  const std::string path = folder / "lines.txt";
  AuthoringSession session;
  const std::string script = fmt::format(
      "f = plix(\"fileio\").new()\nf.openFile(\"{}\", 1)\nn = 0\nrepeat while f.getPosition() < f.getLength()\n"
      "f.readLine()\nn = n + 1\nend repeat\nf.closeFile()\nput n",
      path);
  double ours = 0, peer = 0, reads = 0, stats = 0;
  for (auto _ : state) {
    const double before = readCalls();
    const int64_t statsBefore = statCalls;
    std::string output;
    const double seconds = secondsOf([&] { output = session.run(script); });
    reads += readCalls() - before;
    stats += static_cast<double>(statCalls - statsBefore);
    if (output != std::to_string(lines)) return state.SkipWithError(("read " + output + " lines").c_str());
    state.SetIterationTime(seconds);
    ours += seconds;
    peer += secondsOf([&] {
      std::ifstream file(path, std::ios::binary);
      int count = 0;
      for (std::string line; std::getline(file, line, '\r');) ++count;
      benchmark::DoNotOptimize(count);
    });
  }
  state.counters["vs_getline"] = ours / peer;
  state.counters["reads_per_line"] = reads / static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.counters["stat_calls_per_line"] = stats / static_cast<double>(lines) / static_cast<double>(state.iterations());
}

BENCHMARK(readLines)->ArgName("MB")->Arg(10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
