// The start of a streaming audio file: an optional ID3 tag, then a QLA header with its cue point records, or plain
// MPEG audio frames. These parse bytes that have already arrived; the member decides when enough have.
//
// QLA header, big-endian, from the first byte after the tag. Two layouts were written; the later one has four more
// bytes before the version, which is why offset 8 holds a sample rate in the one and a small version in the other:
//
//   earlier: 0 header size H, 4 version, 8 rate, 12 bit rate, 16 priming frames, 20 frames, 24 loop start,
//            28 loop end, 32 bytes a sample (2), 34 channels (2), 36 "PELL", 40 decompressor class (16),
//            64 copyright (256); audio at H + 4
//   later:   the same from offset 4 on shifted by four: 8 version ... 40 "PELL", 44 class, 68 copyright; audio at H + 8
//
// In both the cue point count is at 320 and its 40-byte records follow at 324: time in ms (4), unused (4), name (32,
// NUL-terminated, Mac Roman). The fields from the signature on count only for version 3 or later with the signature.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/sound_description.h"
#include "platform/base/bytes.h"
#include "platform/base/result.h"
#include "platform/base/zun_id.h"

namespace ruvi::qla {

inline constexpr size_t kHeaderImageSize = 324;
inline constexpr size_t kId3HeaderSize = 10;
inline constexpr size_t kMpegSearchSize = 4096;
inline constexpr size_t kCueRecordSize = 40;
inline constexpr int64_t kMinHeaderSize = 32;
inline constexpr int64_t kMaxHeaderSize = 65536;
// A tag larger than this is taken as damage rather than waited for.
inline constexpr uint32_t kMaxId3TagSize = 4 << 20;

inline constexpr ZunResult kErrShortStream = 0x80040bbe;
inline constexpr ZunResult kErrBadStreamHeader = 0x800412c2;
inline constexpr ZunResult kErrUnknownStreamFormat = 0x800407d2;

// What the start of a stream says about it.
struct StreamFacts {
  int64_t dataStart = 0;  // the first audio byte, from the start of the stream
  int64_t bitRate = 0;
  int64_t mpegLayer = 0;
  int64_t sampleRate = 0;
  int64_t frames = 0;
  bool framesEstimated = false;  // from the bit rate, or not known yet, with no count in the file
  int64_t silentFrames = 0;      // counted with the frames, of a first frame that decodes to nothing
  int64_t loopStart = -1;
  int64_t loopEnd = -1;
  int64_t bytesPerSample = 2;
  int64_t channels = 2;
  int64_t primingBytes = 0;
  ZunID decompressor;
  std::string copyright;  // Mac Roman
  uint32_t cueCount = 0;
};

// The size of the tag of version 2.2, 2.3 or 2.4 that the first ten bytes open, its header and footer included; 0
// when they open none.
uint32_t GetId3TagSize(ByteSpan first);

// A header image of the first 324 bytes; nothing when they are no QLA header. The header's own size is checked
// against what it claims to hold.
std::optional<StreamFacts> readQlaHeader(ByteSpan image);
bool isQlaHeaderImage(ByteSpan image);

// Plain MPEG audio in the first 4096 bytes after the tag; the stream's end, when known, gives the frame count when no
// Xing header does. Offsets are from the tag's end; the caller adds its size.
std::optional<StreamFacts> readMpegStart(ByteSpan start, std::optional<int64_t> bytesAfterStart);

// The cue point records, in file order, with 0xCA in a name read as a space.
std::vector<CueItem> readCueRecords(ByteSpan records, uint32_t count);
// By time, the first of equal times first; a time of 2147483647 or more drops out.
std::vector<CueItem> SortCuePoints(std::vector<CueItem> cues);

// The text frames ("T...") and the comment ("COMM") of a version 2.3 tag, by frame id, in tag order; nothing for a
// tag of another version.
using Id3Frames = std::vector<std::pair<std::string, std::string>>;
std::optional<Id3Frames> ReadId3Tags(ByteSpan tag);

// The description of the decoded samples.
SoundDescription describeSamples(const StreamFacts& facts);

}  // namespace ruvi::qla
