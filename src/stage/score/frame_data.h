// The frames of a score as they are stored: a header, then one record a frame that holds only what differs from the
// frame before.
//
//   header  u32 used length, u32 offset of the first frame, u32 frame count,
//           i16 version, i16 channel record size, i16 channel count, i16 sprite channel count
//   frame   u16 length with these two bytes (0 ends the frames), then runs
//   run     u16 byte count, u16 offset into the frame buffer, the bytes
#pragma once

#include <optional>
#include <span>

#include "platform/base/bytes.h"
#include "stage/score/channel_record.h"

namespace ruvi {

class ByteWriter;

constexpr int kScoreVersion = 14;
constexpr size_t kScoreHeaderSize = 20;

struct ScoreHeader {
  uint32_t usedLength = kScoreHeaderSize;
  uint32_t firstFrameOffset = kScoreHeaderSize;
  int frameCount = 0;
  int version = kScoreVersion;
  int recordSize = kChannelRecordSize;
  int channelCount = kMaxFrameChannels;
  int spriteCount = kMaxSpriteChannels;
};

struct FrameData {
  ScoreHeader header;  // its two offsets are those of the file that was read; writing works them out afresh
  Bytes records;
};

// Nothing when fewer than 20 bytes are given. The sprite count is that of the version where the version fixes it.
std::optional<ScoreHeader> score_ParseHeader(ByteSpan bytes);
void score_WriteHeader(const ScoreHeader& header, ByteWriter& out);

// Cuts the used length and the frame count down to what the bytes can hold. No header makes an empty score.
FrameData readFrameData(ByteSpan bytes);
Bytes writeFrameData(const FrameData& frames);

FrameData score_NewFrameData(int recordSize = kChannelRecordSize, int spriteCount = kMaxSpriteChannels);

inline MutableByteSpan bytesOf(FrameBuffer& frame) {
  return {reinterpret_cast<uint8_t*>(frame.data()), frame.size() * kChannelRecordSize};
}

// Applies the frame record at `position` to the buffer and answers where the next one starts; nothing at the end of
// the frames. A damaged run ends its frame. An empty buffer just skips the record.
std::optional<size_t> score_DecodeFrame(ByteSpan records, size_t position, MutableByteSpan buffer);

// Appends the record that turns `previous` into `frame`, which are equally long.
void score_EncodeFrame(FrameData& frames, const FrameBuffer& frame, const FrameBuffer& previous);
// The same, but a sprite that begins a span is written whole, which wipes out what scripts left in its channel.
void score_EncodeFrameWithSpans(FrameData& frames, const FrameBuffer& frame, const FrameBuffer& previous);

int score_CountFrames(const FrameData& frames);
// The highest sprite channel that any frame writes to.
int score_CountUsedChannels(const FrameData& frames);

// Decodes frames one after the other into a buffer of every channel.
class FrameReader {
 public:
  explicit FrameReader(const FrameData& frames) : records_(frames.records) {}

  // False at the end, where the last frame stays.
  bool next();
  void skipTo(int frameNumber);

  const FrameBuffer& frame() const { return frame_; }
  ByteSpan bytes() { return bytesOf(frame_); }
  int frameNumber() const { return frameNumber_; }
  // The records of the frames decoded so far, and those still to come.
  ByteSpan behind() const { return records_.first(position_); }
  ByteSpan ahead() const { return records_.subspan(position_); }

 private:
  ByteSpan records_;
  size_t position_ = 0;
  int frameNumber_ = 0;
  FrameBuffer frame_ = FrameBuffer(kMaxFrameChannels);
};

// Encodes whole frames one after the other.
class FrameWriter {
 public:
  explicit FrameWriter(int spriteCount) : frames_(score_NewFrameData(kChannelRecordSize, spriteCount)) {}

  void append(const FrameBuffer& frame);
  FrameData finish() && { return std::move(frames_); }

 private:
  FrameData frames_;
  FrameBuffer previous_ = FrameBuffer(kMaxFrameChannels);
};

// Passes a copy of every frame through `edit` and stores what comes out.
template <typename Edit>
void rewriteFrames(FrameData& frames, Edit edit) {
  FrameWriter writer(frames.header.spriteCount);
  FrameBuffer frame;
  for (FrameReader reader(frames); reader.next();) {
    frame = reader.frame();
    edit(frame);
    writer.append(frame);
  }
  frames.records = std::move(writer).finish().records;
}

}  // namespace ruvi
