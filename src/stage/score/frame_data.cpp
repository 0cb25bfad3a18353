/*
 * Reads and writes the delta-coded frames of a score. Decoding and measuring both go through
 * `forEachRun`, which checks the lengths of one record and yields its runs. Encoding compares a
 * frame with the one before in two-byte words, joins the differences into runs and appends them as
 * a record. Reader and writer both start from a zeroed buffer and keep the last frame, so records
 * make sense only in order from the first.
 */
#include "stage/score/frame_data.h"

#include <algorithm>
#include <cstring>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"

namespace ruvi {
namespace {

constexpr size_t kLengthSize = 2;
constexpr size_t kRunHeaderSize = 4;
constexpr size_t kWordSize = 2;
constexpr size_t kMaxRecordLength = 0xFFFF;

// Up to version 12 the stored count is ignored: version 7 gives 48 and version 11 gives 120. From
// 13 on it counts, and 0 stands for all 1000.
int spriteCountOf(int version, int stored) {
  if (version <= 7) return 48;
  if (version <= 12) return 120;
  return stored == 0 ? kMaxSpriteChannels : stored;
}

// Calls `visit(offset, bytes)` for the runs of one frame record; answers as `score_DecodeFrame` does.
template <typename Visit>
std::optional<size_t> forEachRun(ByteSpan records, size_t position, Visit visit) {
  if (position + kLengthSize > records.size()) return std::nullopt;
  const size_t length = be_ReadU16(&records[position]);
  if (length == 0 || position + length > records.size()) return std::nullopt;

  // A length of 1 is taken as 2, so that the position moves on and loops over the records come to
  // an end.
  const size_t end = position + std::max(length, kLengthSize);
  for (size_t at = position + kLengthSize; at + kRunHeaderSize <= end;) {
    const size_t count = be_ReadU16(&records[at]);
    const size_t offset = be_ReadU16(&records[at + kWordSize]);
    at += kRunHeaderSize;
    // A bad run drops the rest of its frame, but the answer is still `end`, so the next record is
    // found. The loop condition has made sure that `at` is not past `end`, so the subtraction
    // cannot wrap.
    if (count > kMaxFrameBytes || offset > kMaxFrameBytes || count > end - at) break;
    visit(offset, records.subspan(at, count));
    at += count;
  }
  return end;
}

struct Run {
  size_t begin;
  size_t end;
};

// Extends the last run when no more than `gap` bytes lie between the two.
void addRun(std::vector<Run>& runs, Run run, size_t gap) {
  // Runs must come in ascending order, or this unsigned difference would wrap.
  if (!runs.empty() && run.begin - runs.back().end <= gap) {
    runs.back().end = run.end;
  } else {
    runs.push_back(run);
  }
}

bool beginsSpan(const ChannelRecord& record, const ChannelRecord& previous) {
  const int32_t span = record.get(sprite_field::kSpan);
  return span != 0 && span != previous.get(sprite_field::kSpan);
}

std::vector<Run> findRuns(const FrameBuffer& frame, const FrameBuffer& previous, bool wholeSpanStarts) {
  std::vector<Run> runs;
  for (size_t channel = 0; channel < frame.size(); ++channel) {
    const ChannelRecord& now = frame[channel];
    const ChannelRecord& before = previous[channel];
    if (now == before) continue;
    const bool whole = wholeSpanStarts && channel >= kEffectChannelCount && beginsSpan(now, before);
    const size_t base = channel * kChannelRecordSize;
    for (size_t at = 0; at < kChannelRecordSize; at += kWordSize) {
      // If only `kLocH` of the first sprite changes, which is record 6, the run is bytes 302 to
      // 304: 6 * 48 + 14 and two more. Written whole, its 24 words join into one run from 288 to
      // 336.
      if (whole || std::memcmp(&now.bytes[at], &before.bytes[at], kWordSize) != 0) {
        addRun(runs, {base + at, base + at + kWordSize}, 0);
      }
    }
  }
  return runs;
}

size_t recordLength(const std::vector<Run>& runs) {
  size_t length = kLengthSize;
  for (const Run& run : runs) length += kRunHeaderSize + run.end - run.begin;
  return length;
}

// Once every gap is dearer than a run's header, the record is no longer than the whole frame in one run.
std::vector<Run> mergeCloseRuns(const std::vector<Run>& runs) {
  std::vector<Run> merged;
  // Bridging a gap of 4 bytes costs as much as a second header, and a smaller one costs less. The
  // bytes in the gap are equal in both frames, so decoding gives the same result.
  for (const Run& run : runs) addRun(merged, run, kRunHeaderSize);
  return merged;
}

void appendRecord(FrameData& frames, const FrameBuffer& frame, std::vector<Run> runs) {
  // The length must fit 16 bits. If every other word of a full frame changed, 12072 runs of 6
  // bytes would take 72434 bytes with the length; merged into one run they take 48294.
  if (recordLength(runs) > kMaxRecordLength) runs = mergeCloseRuns(runs);
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  ByteWriter out;
  // A frame equal to the one before still gets a record, of these two bytes alone. A length of 0
  // would end the frames.
  out.u16(static_cast<uint16_t>(recordLength(runs)));
  for (const Run& run : runs) {
    out.u16(static_cast<uint16_t>(run.end - run.begin));
    out.u16(static_cast<uint16_t>(run.begin));
    out.bytes({bytes + run.begin, bytes + run.end});
  }
  frames.records.insert(frames.records.end(), out.data().begin(), out.data().end());
  ++frames.header.frameCount;
}

}  // namespace

std::optional<ScoreHeader> score_ParseHeader(ByteSpan bytes) {
  ByteReader in(bytes);
  // Braces evaluate their reads from left to right, so this is the stored order.
  ScoreHeader header = {in.u32(), in.u32(), in.i32(), in.i16(), in.i16(), in.i16(), in.i16()};
  if (!in.ok()) return std::nullopt;
  header.spriteCount = spriteCountOf(header.version, header.spriteCount);
  return header;
}

void score_WriteHeader(const ScoreHeader& header, ByteWriter& out) {
  out.u32(header.usedLength);
  out.u32(header.firstFrameOffset);
  out.i32(header.frameCount);
  for (const int word : {header.version, header.recordSize, header.channelCount, header.spriteCount}) {
    out.i16(static_cast<int16_t>(word));
  }
}

FrameData readFrameData(ByteSpan bytes) {
  const auto header = score_ParseHeader(bytes);
  if (!header) return {};
  // `std::clamp` needs its lower bound to be no greater than the upper. The parsed header proves
  // that there are at least 20 bytes, and `end` is then at least 20 for the next line.
  const size_t end = std::clamp<size_t>(header->usedLength, kScoreHeaderSize, bytes.size());
  const size_t begin = std::clamp<size_t>(header->firstFrameOffset, kScoreHeaderSize, end);
  FrameData frames{*header, Bytes(bytes.begin() + begin, bytes.begin() + end)};
  // A frame takes at least its two length bytes, so 10 bytes hold no more than 5 frames.
  frames.header.frameCount = std::clamp(header->frameCount, 0, static_cast<int>((end - begin) / kLengthSize));
  return frames;
}

Bytes writeFrameData(const FrameData& frames) {
  ScoreHeader header = frames.header;
  header.firstFrameOffset = kScoreHeaderSize;
  header.usedLength = static_cast<uint32_t>(kScoreHeaderSize + frames.records.size());
  ByteWriter out;
  score_WriteHeader(header, out);
  out.bytes(frames.records);
  return out.take();
}

FrameData score_NewFrameData(int recordSize, int spriteCount) {
  return {{.recordSize = recordSize, .spriteCount = spriteCount}, {}};
}

std::optional<size_t> score_DecodeFrame(ByteSpan records, size_t position, MutableByteSpan buffer) {
  return forEachRun(records, position, [buffer](size_t offset, ByteSpan run) {
    // A run that starts beyond the buffer is ignored, and one that reaches over its end is cut.
    if (offset < buffer.size()) std::memcpy(&buffer[offset], run.data(), std::min(run.size(), buffer.size() - offset));
  });
}

void score_EncodeFrame(FrameData& frames, const FrameBuffer& frame, const FrameBuffer& previous) {
  appendRecord(frames, frame, findRuns(frame, previous, false));
}

void score_EncodeFrameWithSpans(FrameData& frames, const FrameBuffer& frame, const FrameBuffer& previous) {
  appendRecord(frames, frame, findRuns(frame, previous, true));
}

int score_CountFrames(const FrameData& frames) {
  int count = 0;
  // Counts the records themselves, not trusting the header's frame count.
  for (std::optional<size_t> at = 0; (at = score_DecodeFrame(frames.records, *at, {}));) ++count;
  return count;
}

int score_CountUsedChannels(const FrameData& frames) {
  size_t reach = 0;
  const auto note = [&reach](size_t offset, ByteSpan run) { reach = std::max(reach, offset + run.size()); };
  for (std::optional<size_t> at = 0; at;) at = forEachRun(frames.records, *at, note);
  // Rounds up to whole records: a reach of 304 bytes touches 7 of them, which leaves 1 sprite
  // channel after the 6 effect channels.
  const auto records = static_cast<int>((reach + kChannelRecordSize - 1) / kChannelRecordSize);
  return std::max(records - kEffectChannelCount, 0);
}

bool FrameReader::next() {
  // At the end of the records the buffer, position and number all stay untouched.
  const auto following = score_DecodeFrame(records_, position_, bytesOf(frame_));
  if (!following) return false;
  position_ = *following;
  ++frameNumber_;
  return true;
}

void FrameReader::skipTo(int frameNumber) {
  // Goes forward only. A number already passed does nothing, and one beyond the end stops at the
  // last frame.
  while (frameNumber_ < frameNumber && next()) {
  }
}

void FrameWriter::append(const FrameBuffer& frame) {
  score_EncodeFrameWithSpans(frames_, frame, previous_);
  previous_ = frame;
}

}  // namespace ruvi
