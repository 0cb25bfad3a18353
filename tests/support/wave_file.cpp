/*
 * Builds a PCM file in memory from the inside out: each chunk's body is filled first, then chunk()
 * puts its id and length ahead of it, and the RIFF size is written once the whole body is known.
 * Cue points and labels come before the samples, and are left out when there are no cues.
 */
#include "support/wave_file.h"

#include <string_view>

namespace ruvi {
namespace {

constexpr int kSampleBytes = 2;
constexpr int kMillisecondsPerSecond = 1000;

// Low byte first, whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
void put(std::string& to, uint32_t value, int size) {
  for (int at = 0; at < size; ++at) to.push_back(static_cast<char>(value >> (8 * at)));
}

std::string chunk(std::string_view id, const std::string& body) {
  std::string made(id);
  put(made, static_cast<uint32_t>(body.size()), 4);
  made += body;
  // RIFF chunks start at even offsets. The padding byte is not counted in the length: a body of 5
  // bytes says 5 but takes 6.
  if (body.size() % 2) made.push_back('\0');
  return made;
}

}  // namespace

std::string waveFile(int rate, int channels, int64_t frames, const std::function<int16_t(int64_t, int)>& sample,
                     const WaveCues& cues) {
  std::string format;
  const auto frameBytes = static_cast<uint32_t>(channels * kSampleBytes);
  put(format, 1, 2), put(format, static_cast<uint32_t>(channels), 2), put(format, static_cast<uint32_t>(rate), 4);
  // Bytes per second, bytes per frame, bits per sample: 44100 Hz in stereo gives 176400, 4 and 16.
  put(format, static_cast<uint32_t>(rate) * frameBytes, 4), put(format, frameBytes, 2), put(format, 16, 2);
  std::string samples;
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) put(samples, static_cast<uint16_t>(sample(frame, channel)), 2);
  }
  std::string body = "WAVE" + chunk("fmt ", format);
  if (!cues.empty()) {
    std::string points;
    std::string labels = "adtl";
    put(points, static_cast<uint32_t>(cues.size()), 4);
    for (size_t at = 0; at < cues.size(); ++at) {
      // Ids count from 1, and the label repeats its cue's id, which is what ties the two together.
      const auto id = static_cast<uint32_t>(at + 1);
      // Milliseconds become a frame number, rounded down: 500 ms at 22050 Hz is frame 11025. The
      // product is 64-bit, since a minute at 44100 Hz already overflows an int.
      const auto offset = static_cast<uint32_t>(int64_t{rate} * cues[at].first / kMillisecondsPerSecond);
      put(points, id, 4), put(points, offset, 4);
      points += "data";
      put(points, 0, 4), put(points, 0, 4), put(points, offset, 4);
      std::string label;
      put(label, id, 4);
      label += cues[at].second + '\0';
      labels += chunk("labl", label);
    }
    body += chunk("cue ", points) + chunk("LIST", labels);
  }
  body += chunk("data", samples);
  std::string file = "RIFF";
  // Counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and this size.
  put(file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

}  // namespace ruvi
