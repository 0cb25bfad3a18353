// How a sound's samples are laid out. Positions and sizes are bytes of sample data unless they say frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/zun_id.h"

namespace ruvi {

struct SoundDescription {
  static constexpr size_t kPlatformDataSize = 504;

  int64_t iOffset = 0;  // Of the first sample in the source.
  int64_t iSize = 0;
  int64_t iPlaybackStart = 0;
  int64_t iPlaybackStartFrame = 0;
  int64_t iLoopStart = 0;
  int64_t iLoopStartFrame = 0;
  int64_t iLoopEnd = 0;  // 0 without a loop.
  int64_t iLoopEndFrame = 0;
  int64_t iPlaybackEnd = 0;
  int64_t iPlaybackEndFrame = 0;
  int64_t iNumFrames = 0;
  int64_t iFrameRate = 0;
  int64_t iByteRate = 0;
  ZunID iCompressionType = {};  // The decompressor's class; null for plain samples.
  int64_t iBitsPerSample = 0;
  int64_t iBytesPerSample = 0;
  int64_t iNumChannels = 0;
  int64_t iBytesPerFrame = 0;
  ZunID SampleType = {};
  std::array<uint8_t, kPlatformDataSize> uPlatformData = {};  // From a reader to its decompressor.
  int64_t iBytesPerBlock = 0;
};

struct CueItem {
  int64_t milliseconds = 0;
  std::string name;
};

}  // namespace ruvi
