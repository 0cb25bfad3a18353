// The 32-bit header of an MPEG audio frame, split into its fields, and what follows from them.
#pragma once

#include <cstdint>

namespace ruvi::layer3 {

// The bits that stay the same from frame to frame of one stream: sync, version, layer and sampling frequency.
inline constexpr uint32_t kSignatureMask = 0xFFFE0C00;

struct CMpegHeader {
  enum Version { Mpeg1 = 0, Mpeg2 = 1, Mpeg25 = 2 };
  static constexpr int kMono = 3;
  static constexpr int kJointStereo = 1;

  uint32_t word = 0;
  bool valid = false;
  int version = 0;
  int layer = 0;
  bool isProtected = false;
  int bitRateIndex = 0;
  int samplingIndex = 0;
  bool padding = false;
  int mode = 0;
  int modeExtension = 0;
  int channels = 0;
  int sampleRate = 0;
  int bitRate = 0;  // bits per second
  int samplesPerFrame = 0;
  int frameBytes = 0;

  // Fills every field of a valid layer I, II or III header; `valid` stays false for any other.
  static CMpegHeader parse(uint32_t word);
  bool isLayer3() const { return valid && layer == 3; }
  bool lowerRates() const { return version != Mpeg1; }
  int granules() const { return lowerRates() ? 1 : 2; }
  int sideInfoBytes() const;
  int64_t frameBits() const { return int64_t{frameBytes} * 8; }
};

}  // namespace ruvi::layer3
