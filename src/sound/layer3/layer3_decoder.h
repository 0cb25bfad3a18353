// The layer III frame decoder. Compressed bytes are fed in; each decode finds the next frame, checks that the frame
// after it agrees, and turns it into 16-bit samples, stereo interleaved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "sound/layer3/mpeg_header.h"

namespace ruvi::layer3 {

enum class DecodeStatus : uint32_t {
  Ok = 0,
  CrcFailed = 0x41010001,         // decoded from cleared side information
  ReservoirMissing = 0x41010002,  // a frame of silence was written
  NoSync = 0x81010001,
  SyncLost = 0x81010002,
  NeedMore = 0x81010003,
  EndOfStream = 0x81010004,
  NotLayer3 = 0xC1010002,
  NoRoom = 0xC1010003,
};

struct FrameInfo {
  int sampleRate = 0;
  int channels = 0;
  int samplesPerFrame = 0;
  int bitRate = 0;
};

class Layer3Decoder {
 public:
  static constexpr size_t kInputSize = 8192;
  static constexpr size_t kMaxFrameSamples = 1152 * 2;

  Layer3Decoder();
  ~Layer3Decoder();
  Layer3Decoder(const Layer3Decoder&) = delete;
  Layer3Decoder& operator=(const Layer3Decoder&) = delete;

  void reset();
  // Bytes of room in the input.
  size_t inputRoom() const;
  // Answers how many bytes it took.
  size_t feed(std::span<const uint8_t> bytes);
  void endInput() { ended_ = true; }

  // Decodes the next frame into `pcm`; `produced` counts bytes.
  DecodeStatus decode(std::span<int16_t> pcm, size_t& produced);
  const FrameInfo& info() const { return info_; }

 private:
  struct State;

  DecodeStatus sync();
  uint32_t peekWord(int64_t bit) const;

  std::array<uint8_t, kInputSize> input_{};
  size_t inputStart_ = 0;  // bytes
  size_t inputEnd_ = 0;
  int64_t bitOffset_ = 0;  // of the read position within the first byte, 0 to 7
  bool ended_ = false;
  DecodeStatus status_ = DecodeStatus::NoSync;
  bool lastBeforeLoss_ = false;  // the frame just decoded had no frame after it
  int64_t framesDecoded_ = 0;
  uint32_t signature_ = 0;
  CMpegHeader header_;
  FrameInfo info_;
  std::unique_ptr<State> state_;
};

}  // namespace ruvi::layer3
