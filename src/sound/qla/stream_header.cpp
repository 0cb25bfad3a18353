#include "sound/qla/stream_header.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "platform/base/byte_reader.h"
#include "platform/base/zun_id.h"
#include "platform/text/encoding.h"
#include "sound/cues/cue_points.h"
#include "sound/formats/sound_ids.h"
#include "sound/readers/mpeg_scanner.h"

namespace ruvi::qla {

namespace {

constexpr uint32_t kExtendedVersion = 3;
constexpr uint32_t kSignature = 0x50454C4C;  // "PELL"
// A version is a small number and a sample rate is not; that tells the two layouts apart.
constexpr uint32_t kLowestRate = 1000;
constexpr uint32_t kHighestRate = 192000;
constexpr size_t kCueCountAt = 320;
constexpr size_t kCopyrightSize = 256;
constexpr size_t kCueNameSize = 32;
constexpr int64_t kDroppedCueTime = 2147483647;
// Without a Xing header the frames follow from the bit rate; this allows for the frames' headers and side data.
constexpr double kFrameOverhead = 1.031;
constexpr uint8_t kId3Version = 3;  // the version whose frames are read
// Tags of these versions share the header that gives their size, so that the audio after them is found.
constexpr uint8_t kOldestId3Version = 2;
constexpr uint8_t kNewestId3Version = 4;
constexpr uint8_t kId3Footer = 0x10;  // a copy of the header follows the tag
constexpr uint8_t kId3ExtendedHeader = 0x40;
constexpr uint8_t kId3Unsynchronised = 0x80;  // each 0xFF of the tag is followed by a 0 that is not the tag's
constexpr uint16_t kFrameCompressed = 0x80;
constexpr uint16_t kFrameEncrypted = 0x40;
constexpr uint16_t kFrameGrouped = 0x20;
constexpr uint32_t kMaxInflatedFrame = 1 << 20;

std::string cString(ByteSpan bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

// The 7-bit groups of an ID3 size.
uint32_t syncSafe(ByteSpan four) {
  uint32_t size = 0;
  for (uint8_t byte : four) size = size * 128 + (byte & 0x7F);
  return size;
}

// The strings of a frame's text, each up to its terminator, in UTF-8. Tags name their encoding: 0 Latin-1, 1 UTF-16
// with a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8.
std::vector<std::string> splitText(ByteSpan bytes, uint8_t encoding) {
  const bool wide = encoding == 1 || encoding == 2;
  const size_t unit = wide ? 2 : 1;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = start;
    while (end + unit <= bytes.size() && !(bytes[end] == 0 && (!wide || bytes[end + 1] == 0))) end += unit;
    const ByteSpan piece = bytes.subspan(start, std::min(end, bytes.size()) - start);
    std::string_view raw(reinterpret_cast<const char*>(piece.data()), piece.size());
    std::optional<std::string> text;
    if (!wide) {
      text = encoding == 3 ? std::string(raw) : txt_ToUtf8(raw, kCodePageWindowsLatin);
    } else {
      bool little = encoding == 1;
      if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE) {
        little = true, raw.remove_prefix(2);
      } else if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFE && uint8_t(raw[1]) == 0xFF) {
        little = false, raw.remove_prefix(2);
      }
      text = txt_ToUtf8(raw, little ? kCodePageUtf16Little : kCodePageUtf16Big);
    }
    parts.push_back(text.value_or(std::string()));
    start = end + unit;
  }
  return parts;
}

std::string macRoman(std::string text) { return txt_ToUtf8(text, kCodePageMacRoman).value_or(std::string()); }

std::optional<std::string> ReadId3Text(ByteReader frame, const std::string& id, uint16_t flags) {
  Bytes inflated;
  if (flags & kFrameCompressed) {
    const uint32_t size = frame.u32();
    if (!frame.ok() || size > kMaxInflatedFrame) return std::nullopt;
    if (flags & kFrameEncrypted) frame.skip(1);
    if (flags & kFrameGrouped) frame.skip(1);
    const ByteSpan packed = frame.rest();
    inflated.resize(size);
    uLongf length = size;
    const int status = ::uncompress(inflated.data(), &length, packed.data(), static_cast<uLong>(packed.size()));
    if (status != Z_OK && status != Z_BUF_ERROR) return std::nullopt;
    inflated.resize(length);
    frame = ByteReader(inflated);
  } else {
    if (flags & kFrameEncrypted) frame.skip(1);
    if (flags & kFrameGrouped) frame.skip(1);
  }
  const uint8_t encoding = frame.u8();
  if (id == "COMM") frame.skip(3);  // the language
  if (!frame.ok()) return std::string();
  const std::vector<std::string> parts = splitText(frame.rest(), encoding);
  std::string value = parts.empty() ? std::string() : parts[0];
  // A comment is its description, a terminator and its text; the text is what users see.
  if (id == "COMM" && parts.size() > 1 && !parts[1].empty()) value = parts[1];
  return value;
}

}  // namespace

uint32_t GetId3TagSize(ByteSpan first) {
  if (first.size() < kId3HeaderSize || first[0] != 'I' || first[1] != 'D' || first[2] != '3' ||
      first[3] < kOldestId3Version || first[3] > kNewestId3Version) {
    return 0;
  }
  const uint32_t footer = first[3] == kNewestId3Version && (first[5] & kId3Footer) ? kId3HeaderSize : 0;
  return syncSafe(first.subspan(6, 4)) + kId3HeaderSize + footer;
}

bool isQlaHeaderImage(ByteSpan image) {
  if (image.size() < 4) return false;
  ByteReader in(image);
  const int64_t size = in.u32();
  return size >= kMinHeaderSize && size <= kMaxHeaderSize;
}

std::optional<StreamFacts> readQlaHeader(ByteSpan image) {
  if (image.size() < kHeaderImageSize || !isQlaHeaderImage(image)) return std::nullopt;
  ByteReader in(image.first(kHeaderImageSize));
  const int64_t headerSize = in.u32();
  uint32_t version = in.u32();
  uint32_t rate = in.u32();
  const bool later = rate < kLowestRate;
  if (later) {
    version = rate;
    rate = in.u32();
  }
  StreamFacts facts;
  facts.dataStart = headerSize + (later ? 8 : 4);
  facts.mpegLayer = 3;
  facts.sampleRate = rate;
  facts.bitRate = in.u32();
  const uint32_t priming = in.u32();
  facts.frames = in.u32();
  facts.loopStart = in.i32();
  facts.loopEnd = in.i32();
  facts.bytesPerSample = in.i16();
  facts.channels = in.i16();
  facts.decompressor = kLayer3ClassId;
  if (!in.ok()) return std::nullopt;
  // What the file says is bounded by what can be played: the decoder makes 16-bit mono or stereo.
  if (rate == 0 || rate > kHighestRate || facts.channels < 1 || facts.channels > 2 || facts.bytesPerSample != 2) {
    return std::nullopt;
  }
  facts.primingBytes = int64_t{priming} * facts.channels * facts.bytesPerSample;
  // The extended part needs a header long enough to hold it; a shorter one has audio where it would be.
  const bool holdsExtended = facts.dataStart >= int64_t{kHeaderImageSize};
  if (version >= kExtendedVersion && in.u32() == kSignature && holdsExtended) {
    const ZunID decompressor = readZunId(in);
    in.skip(8);
    // In the later layout the copyright runs to the end of the image, over the cue count: writers end it sooner.
    const ByteSpan copyright = in.bytes(kCopyrightSize);
    in.seek(kCueCountAt);
    const uint32_t cues = in.u32();
    // The records lie between the header image and the audio.
    const int64_t room = std::max<int64_t>(0, facts.dataStart - int64_t{kHeaderImageSize}) / int64_t{kCueRecordSize};
    if (in.ok() && cues <= room) {
      if (decompressor != ZunID()) facts.decompressor = decompressor;
      facts.copyright = macRoman(cString(copyright));
      facts.cueCount = cues;
    }
  }
  return facts;
}

std::optional<StreamFacts> readMpegStart(ByteSpan start, std::optional<int64_t> bytesAfterStart) {
  MpegHeaderScanner scanner(start.first(std::min(start.size(), kMpegSearchSize)));
  MpegFrameInfo frame;
  if (scanner.FindFrame(frame) != kOk || frame.sampleRate <= 0 || frame.bitrate <= 0) return std::nullopt;
  StreamFacts facts;
  facts.dataStart = frame.frameStart / 8;
  facts.mpegLayer = frame.layer;
  facts.sampleRate = std::lround(frame.sampleRate * 1000);
  facts.bitRate = int64_t{frame.bitrate} * 1000;
  facts.channels = frame.channelMode == 3 ? 1 : 2;
  facts.decompressor = kLayer3ClassId;
  const auto offset = static_cast<size_t>(facts.dataStart);
  const std::optional<XingHeader> xing = offset < start.size() ? xing_ReadHeader(start.subspan(offset)) : std::nullopt;
  if (xing && (xing->flags & XingHeader::kHasFrames) && xing->frames > 0) {
    facts.frames = int64_t{xing->frames} * frame.samplesPerFrame;
  } else if (bytesAfterStart && *bytesAfterStart > facts.dataStart) {
    const double seconds = double(*bytesAfterStart - facts.dataStart) * kFrameOverhead / (double(facts.bitRate) / 8);
    facts.frames = static_cast<int64_t>(seconds * double(facts.sampleRate));
    facts.framesEstimated = true;
  } else {
    // A stream that does not say how long it is has its frames counted once it has all come.
    facts.framesEstimated = true;
  }
  // A Xing header that gives no count is a frame of its own, which is counted with the others but decodes to nothing.
  if (xing && facts.framesEstimated) facts.silentFrames = frame.samplesPerFrame;
  return facts;
}

std::vector<CueItem> readCueRecords(ByteSpan records, uint32_t count) {
  ByteReader in(records);
  std::vector<CueItem> cues;
  if (!in.holds(count, kCueRecordSize)) return cues;
  cues.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    CueItem cue;
    cue.milliseconds = in.u32();
    in.skip(4);
    const ByteSpan name = in.bytes(kCueNameSize);
    cue.name = cue_NameFromMacRoman({reinterpret_cast<const char*>(name.data()), name.size()});
    cues.push_back(std::move(cue));
  }
  return cues;
}

std::vector<CueItem> SortCuePoints(std::vector<CueItem> cues) {
  std::erase_if(cues, [](const CueItem& cue) { return cue.milliseconds >= kDroppedCueTime; });
  std::stable_sort(cues.begin(), cues.end(),
                   [](const CueItem& a, const CueItem& b) { return a.milliseconds < b.milliseconds; });
  return cues;
}

std::optional<Id3Frames> ReadId3Tags(ByteSpan tag) {
  ByteReader whole(tag);
  const ByteSpan header = whole.bytes(kId3HeaderSize);
  if (!whole.ok()) return std::nullopt;
  Id3Frames frames;
  if (GetId3TagSize(header) == 0) return frames;
  // The frames of other versions are laid out otherwise, and are not read.
  if (header[3] != kId3Version) return std::nullopt;
  // The sizes in an unsynchronised tag count its bytes as they were before the zeros went in.
  Bytes restored;
  if (header[5] & kId3Unsynchronised) {
    const ByteSpan stored = whole.rest();
    restored.reserve(stored.size());
    for (size_t at = 0; at < stored.size(); ++at) {
      restored.push_back(stored[at]);
      if (stored[at] == 0xFF && at + 1 < stored.size() && stored[at + 1] == 0) ++at;
    }
  }
  ByteReader in = header[5] & kId3Unsynchronised ? ByteReader(restored) : whole.sub(whole.remaining());
  // The extended header gives the size of what follows its size: six bytes, or ten with a checksum.
  if (header[5] & kId3ExtendedHeader) {
    in.skip(in.u32());
    if (!in.ok()) return std::nullopt;
  }
  while (in.remaining() >= kId3HeaderSize) {
    const ByteSpan idBytes = in.bytes(4);
    const uint32_t size = in.u32();
    const uint16_t flags = in.u16();
    if (idBytes[0] == 0) break;  // padding
    if (size > in.remaining()) return std::nullopt;
    const ByteReader body = in.sub(size);
    const std::string id(idBytes.begin(), idBytes.end());
    if (id.front() == 'T' || id == "COMM") {
      std::optional<std::string> text = ReadId3Text(body, id, flags);
      if (!text) return std::nullopt;
      frames.emplace_back(id, std::move(*text));
    }
  }
  return frames;
}

SoundDescription describeSamples(const StreamFacts& facts) {
  SoundDescription d;
  const int64_t bytesPerFrame = facts.bytesPerSample * facts.channels;
  d.iOffset = 0;
  d.iNumFrames = d.iPlaybackEndFrame = facts.frames;
  d.iSize = d.iPlaybackEnd = facts.frames * bytesPerFrame;
  if (facts.loopStart >= 0 && facts.loopEnd > facts.loopStart) {
    d.iLoopStartFrame = facts.loopStart;
    d.iLoopEndFrame = facts.loopEnd;
    d.iLoopStart = facts.loopStart * bytesPerFrame;
    d.iLoopEnd = facts.loopEnd * bytesPerFrame;
  }
  d.iFrameRate = facts.sampleRate;
  d.iByteRate = facts.bytesPerSample * facts.sampleRate;
  d.iBitsPerSample = facts.bytesPerSample * 8;
  d.iBytesPerSample = facts.bytesPerSample;
  d.iNumChannels = facts.channels;
  d.iBytesPerFrame = bytesPerFrame;
  return d;
}

}  // namespace ruvi::qla
