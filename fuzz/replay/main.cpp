// Runs one fuzz target, named first, over the files of the folders named after it, without libFuzzer. As the fuzzer
// does, it fails once the process has grown past 2 GB, naming the input that took it there.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "fuzz_targets.inc"

namespace {

struct FuzzTarget {
  std::string_view name;
  int (*testOneInput)(const uint8_t* data, size_t size);
};

constexpr FuzzTarget kTargets[] = {
#include "fuzz_target_rows.inc"
};

constexpr long kMemoryLimitKb = 2048L * 1024;

long peakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

const FuzzTarget* findTarget(std::string_view name) {
  for (const FuzzTarget& target : kTargets) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const FuzzTarget* target = argc > 1 ? findTarget(argv[1]) : nullptr;
  if (!target) {
    std::fprintf(stderr, "usage: fuzz_replay TARGET FOLDER...; the targets are:");
    for (const FuzzTarget& each : kTargets) std::fprintf(stderr, " %.*s", int(each.name.size()), each.name.data());
    std::fprintf(stderr, "\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream file(entry.path(), std::ios::binary);
      const std::vector<uint8_t> input(std::istreambuf_iterator<char>(file), {});
      target->testOneInput(input.data(), input.size());
      if (peakKb() > kMemoryLimitKb) {
        std::fprintf(stderr, "%s: the process grew to %ld MB\n", entry.path().c_str(), peakKb() / 1024);
        return 1;
      }
    }
  }
}
