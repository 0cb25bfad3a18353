// Runs a fuzz target over the files of the folders named, without libFuzzer. As the fuzzer does, it fails once the
// process has grown past 2 GB, naming the input that took it there.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr long kMemoryLimitKb = 2048L * 1024;

long peakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
      std::ifstream file(entry.path(), std::ios::binary);
      const std::vector<uint8_t> input(std::istreambuf_iterator<char>(file), {});
      LLVMFuzzerTestOneInput(input.data(), input.size());
      if (peakKb() > kMemoryLimitKb) {
        std::fprintf(stderr, "%s: the process grew to %ld MB\n", entry.path().c_str(), peakKb() / 1024);
        return 1;
      }
    }
  }
}
