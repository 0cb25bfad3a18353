// WAVE files of 16-bit samples for sound tests, with cue points at given milliseconds and their labels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ruvi {

using WaveCues = std::vector<std::pair<int, std::string>>;

// `sample` gives each channel's sample of each frame.
std::string waveFile(int rate, int channels, int64_t frames, const std::function<int16_t(int64_t, int)>& sample,
                     const WaveCues& cues = {});

}  // namespace ruvi
