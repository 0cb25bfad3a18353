// Decoding layer III files made by lame, whole, into 16-bit samples. Each run turns about with libmpg123 on the same
// bytes, which the two must decode to as many samples; the time shown is ours, and `vs_mpg123` is the ratio of the
// two. A whole file of a minute is also read,
// decoded and written as a WAV file in this process, beside the mpg123 program doing the same from its start to
// its exit.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sound/layer3/layer3_decoder.h"
#include "support/temp_folder.h"

namespace ruvi {
namespace {

using layer3::DecodeStatus;
using layer3::Layer3Decoder;

// Makes the input by running sox and then lame through a shell command, and returns the MP3 bytes,
// or an empty vector if the command fails, which callers test for. The -t leaves out lame's info
// frame, from which a decoder can trim the encoder's padding, so lengths compare on the audio
// alone.
std::vector<uint8_t> encoded(int rate, const char* mode, int kbps, int seconds = 10) {
  TempFolder folder;
  const std::string command = "sox -n -r " + std::to_string(rate) + " -c 2 -b 16 in.wav synth " +
                              std::to_string(seconds) +
                              " sine 200-3000 sine 1500 noise gain -6 remix 1 2v0.3,3 && "
                              "lame -t --quiet -m " +
                              mode + " -b " + std::to_string(kbps) + " in.wav out.mp3";
  if (!folder.run(command)) return {};
  std::ifstream in(folder / "out.mp3", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts samples over both channels. The decoder is asked first and fed when it wants more; `fed`
// moves by what feed() took, so a partly taken buffer is offered again from there.
size_t decodeOurs(const std::vector<uint8_t>& file) {
  Layer3Decoder decoder;
  std::vector<int16_t> frame(Layer3Decoder::kMaxFrameSamples);
  size_t fed = 0;
  size_t samples = 0;
  while (true) {
    size_t produced = 0;
    const DecodeStatus status = decoder.decode(frame, produced);
    if (status == DecodeStatus::EndOfStream) break;
    if (status == DecodeStatus::NoSync || status == DecodeStatus::NeedMore) {
      // Once the whole file is in, endInput() must be called, since the loop ends on EndOfStream
      // alone.
      if (fed == file.size()) {
        decoder.endInput();
      } else {
        fed += decoder.feed(std::span(file).subspan(fed));
      }
      continue;
    }
    // `produced` is in bytes: 4608 bytes are 2304 samples, or 1152 for each of two channels.
    samples += produced / 2;
  }
  return samples;
}

size_t decodeTheirs(const std::vector<uint8_t>& file) {
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET, 0);
  mpg123_open_feed(handle);
  std::vector<unsigned char> out(1 << 16);
  size_t samples = 0;
  size_t done = 0;
  // The whole file goes in with this call; those in the loop pass no input and drain what is left,
  // up to 65536 bytes at a time. With nothing more to feed, MPG123_NEED_MORE marks the end.
  int result = mpg123_decode(handle, file.data(), file.size(), out.data(), out.size(), &done);
  samples += done / 2;
  while (result != MPG123_ERR && result != MPG123_NEED_MORE) {
    result = mpg123_decode(handle, nullptr, 0, out.data(), out.size(), &done);
    samples += done / 2;
  }
  mpg123_delete(handle);
  return samples;
}

template <typename Work>
double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(work());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void decode(benchmark::State& state, int rate, const char* mode, int kbps) {
  const std::vector<uint8_t> file = encoded(rate, mode, kbps);
  if (file.empty()) {
    state.SkipWithError("sox or lame failed");
    return;
  }
  // Checked before timing, so that a ratio is not taken between decoders that did different
  // amounts of work. It compares counts, not sample values.
  if (decodeOurs(file) != decodeTheirs(file)) return state.SkipWithError("the two decoders make different lengths");
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    const double seconds = secondsFor([&] { return decodeOurs(file); });
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += secondsFor([&] { return decodeTheirs(file); });
  }
  // Below 1 we are faster: 0.2 s against 0.4 s gives 0.5.
  state.counters["vs_mpg123"] = ours / theirs;
}

void writeWav(const std::string& path, const std::vector<int16_t>& samples, int rate, int channels) {
  std::ofstream out(path, std::ios::binary);
  // Writes the low byte first, as WAV wants: 44100, 0xAC44, in four bytes goes out as 44 AC 00 00.
  const auto word = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i)));
  };
  const auto data = static_cast<uint32_t>(samples.size() * 2);
  out << "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // chunk's header make 36.
  word(36 + data, 4);
  out << "WAVEfmt ";
  word(16, 4);
  word(1, 2);
  word(static_cast<uint32_t>(channels), 2);
  word(static_cast<uint32_t>(rate), 4);
  word(static_cast<uint32_t>(rate * channels * 2), 4);
  word(static_cast<uint32_t>(channels * 2), 2);
  word(16, 2);
  out << "data";
  word(data, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(data));
}

// From the file on disk to the WAV file on disk.
bool decodeFileOurs(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  Layer3Decoder decoder;
  std::vector<int16_t> frame(Layer3Decoder::kMaxFrameSamples);
  std::vector<int16_t> samples;
  // Enough to avoid regrowing at 128 kbps: 16,000 bytes a second hold 88,200 samples, about 5.5 a
  // byte.
  samples.reserve(file.size() * 12);
  size_t fed = 0;
  while (true) {
    size_t produced = 0;
    const DecodeStatus status = decoder.decode(frame, produced);
    if (status == DecodeStatus::EndOfStream) break;
    if (status == DecodeStatus::NoSync || status == DecodeStatus::NeedMore) {
      if (fed == file.size()) {
        decoder.endInput();
      } else {
        fed += decoder.feed(std::span(file).subspan(fed));
      }
      continue;
    }
    samples.insert(samples.end(), frame.begin(), frame.begin() + static_cast<ptrdiff_t>(produced / 2));
  }
  // The rate and channels are fixed to match what wholeFile encodes; another input needs them
  // changed here.
  writeWav(to, samples, 44100, 2);
  return !samples.empty();
}

// Waits for the child to exit, so its start and end count in the time. A child killed by a signal
// fails as a nonzero exit does.
bool decodeFileTheirs(const std::string& from, const std::string& to) {
  const char* arguments[] = {"mpg123", "-q", "-w", to.c_str(), from.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "mpg123", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void wholeFile(benchmark::State& state) {
  const std::vector<uint8_t> file = encoded(44100, "j", 128, 60);
  if (file.empty()) return state.SkipWithError("sox or lame failed");
  const TempFolder folder;
  {
    std::ofstream out(folder / "in.mp3", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    bool done = false;
    // The lambda's assignment both keeps the result for the check below and hands it to
    // secondsFor.
    const double seconds = secondsFor([&] { return done = decodeFileOurs(folder / "in.mp3", folder / "ours.wav"); });
    if (!done) return state.SkipWithError("the file did not decode");
    state.SetIterationTime(seconds);
    ours += seconds;
    theirs += secondsFor([&] { return done = decodeFileTheirs(folder / "in.mp3", folder / "theirs.wav"); });
    if (!done) return state.SkipWithError("mpg123 failed");
  }
  if (std::filesystem::file_size(folder / "ours.wav") != std::filesystem::file_size(folder / "theirs.wav")) {
    return state.SkipWithError("the two WAV files differ in length");
  }
  state.counters["vs_mpg123"] = ours / theirs;
}
BENCHMARK(wholeFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Manual time is needed because decode reports our seconds itself; otherwise libmpg123's turn
// would count too.
#define DECODE_CASE(name, ...) \
  BENCHMARK_CAPTURE(decode, name, __VA_ARGS__)->UseManualTime()->Unit(benchmark::kMillisecond)

DECODE_CASE(mpeg1_joint_128, 44100, "j", 128);
DECODE_CASE(mpeg1_stereo_320, 48000, "s", 320);
DECODE_CASE(mpeg1_mono_64, 32000, "m", 64);
DECODE_CASE(mpeg2_joint_64, 22050, "j", 64);
DECODE_CASE(mpeg25_mono_16, 8000, "m", 16);

}  // namespace
}  // namespace ruvi
