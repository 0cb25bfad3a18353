// Finding MPEG audio frames in a stream or a block of memory: a frame counts only when a header of the same version,
// layer and sampling frequency follows it where its length says. Also the Xing header by which a variable-rate file
// gives its frame count.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/base/bytes.h"
#include "platform/streams/zun_stream.h"

namespace ruvi {

struct MpegFrameInfo {
  int32_t versionBit1 = 0;
  int32_t versionIndex = 0;  // 1 MPEG-1, 0 MPEG-2, 2 MPEG-2.5
  int32_t layer = 0;
  int32_t crcPresent = 0;
  int32_t bitrateIndex = 0;
  int32_t sampleRateIndex = 0;
  int32_t padding = 0;
  int32_t privateBit = 0;
  int32_t channelMode = 0;  // 3 is mono
  int32_t modeExtension = 0;
  int32_t copyright = 0;
  int32_t original = 0;
  int32_t emphasis = 0;
  double sampleRate = 0;  // kHz
  int32_t bitrate = 0;    // kbit/s
  int64_t samplesPerFrame = 0;
  int64_t frameStart = 0;  // bits
  int64_t nextFrame = 0;   // bits
};

class MpegHeaderScanner {
 public:
  static constexpr size_t kBufferSize = 4096;

  explicit MpegHeaderScanner(Ref<IZunStream> stream);
  // Keeps the first 4096 bytes.
  explicit MpegHeaderScanner(ByteSpan memory);

  // kOk with the next confirmed frame, or kErrEndOfStream, back where it started.
  ZunResult FindFrame(MpegFrameInfo& info);
  // The header at the start of the bytes given, when one is there whose length can be worked out, of the version, layer
  // and sampling frequency of `like` when that is given.
  static std::optional<MpegFrameInfo> ReadHeaderAt(ByteSpan bytes, const MpegFrameInfo* like = nullptr);
  // The frame after `previous`. A frame where that one ends, of the same version, layer and sampling frequency, is
  // decoded whole when the stream holds it, though the frame after it be of another rate or no frame at all, as at the
  // end of the stream or before a tag there; anything else is looked past to a frame that the next one confirms.
  ZunResult FollowFrame(const MpegFrameInfo& previous, int64_t endByte, MpegFrameInfo& next);
  // The frames of a stream whose first frame was just found, each looked for where the one before it ends, up to the
  // stream's end, and the samples that they decode to, each frame its own number; the reading position is left
  // anywhere.
  int64_t CountFrames(const MpegFrameInfo& first, int64_t endByte, int64_t* samples = nullptr);
  bool FindSync(uint32_t pattern, int width);
  bool CheckSync(uint32_t pattern, int width);
  bool SeekBit(int64_t position);
  int64_t bitPosition() const { return position_; }
  // Whether a read found the stream's data not yet come, as from a server still sending it.
  bool stillArriving() const { return arriving_; }

 private:
  uint32_t readBits(int count);
  // Reads the header after a sync word into `frame`; whether its length can be worked out.
  bool readHeader(MpegFrameInfo& frame, int32_t& versionBit2, int32_t& layerBits);
  bool agrees(const MpegFrameInfo& frame, int32_t versionBit2, int32_t layerBits);
  void toByteBoundary();
  uint8_t takeByte();
  void refill();

  Ref<IZunStream> stream_;
  std::array<uint8_t, kBufferSize> buffer_{};
  size_t cursor_ = 0;
  size_t unread_ = 0;  // bytes from the cursor
  uint8_t current_ = 0;
  int bitsLeft_ = 0;  // of `current_`
  int64_t position_ = 0;
  int64_t bufferStart_ = 0;  // bit position of buffer_[0]
  bool endOfInput_ = false;
  bool exhausted_ = false;
  bool arriving_ = false;
};

// Counts the frames of a stream that is read once, as its bytes go by: each frame is looked for where the one before
// it ends, and past damage found again, as CountFrames finds them.
class MpegFrameTally {
 public:
  // From the first frame's header, at this byte of the stream.
  MpegFrameTally(const MpegFrameInfo& first, int64_t firstByte)
      : previous_(first), taken_(firstByte), nextFrame_(firstByte) {}

  // The stream's next bytes, in order.
  void take(ByteSpan bytes);
  // The samples of the frames held whole before the stream's end, once its bytes up to there were taken.
  std::optional<int64_t> samples(int64_t endByte) const;

 private:
  void count(const MpegFrameInfo& frame, int64_t at);
  ByteSpan held(int64_t at) const;
  bool searchOn();
  int64_t keptFrom() const { return searchFrom_ ? *searchFrom_ : nextFrame_; }

  MpegFrameInfo previous_;   // the header of the last frame counted, or the first frame's
  Bytes window_;             // the bytes taken from keptFrom() on
  int64_t windowStart_ = 0;  // the stream's byte of window_[0]
  int64_t taken_ = 0;        // the stream's byte after the last one taken
  int64_t nextFrame_ = 0;
  int64_t lastEnd_ = 0;                // of the last frame counted
  int64_t samples_ = 0;                // of the frames counted
  std::optional<int64_t> searchFrom_;  // where no frame was found: the byte that the search for the next stands at
};

struct XingHeader {
  static constexpr uint32_t kHasFrames = 1;
  static constexpr uint32_t kHasBytes = 2;
  static constexpr uint32_t kHasToc = 4;
  static constexpr uint32_t kHasQuality = 8;

  bool mpeg1 = false;
  int32_t sampleRate = 0;
  uint32_t flags = 0;
  int32_t frames = 0;
  int32_t bytes = 0;
  std::optional<std::array<uint8_t, 100>> toc;
  int32_t quality = -1;
};

// From at least 156 bytes of the first frame; nothing when it holds no Xing header, or the same header tagged "Info",
// which a constant-rate file may begin with. Either frame is no sound, and its count leaves it out.
std::optional<XingHeader> xing_ReadHeader(ByteSpan frame);

}  // namespace ruvi
