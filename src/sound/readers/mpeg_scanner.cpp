/*
 * Finds MPEG audio frames in a stream or memory block and works out their lengths and sample
 * counts. MpegHeaderScanner reads bits through a small buffer; its searches find a sync word, have
 * readHeader decode what follows, then seek to where that frame should end. CountFrames repeats
 * this from frame to frame through FollowFrame, so it needs a stream it can seek in.
 * MpegFrameTally does the same count on bytes that pass once, keeping only those that a header
 * still to be read may need. Scanner positions are in bits, the tally's in bytes. xing_ReadHeader
 * stands apart and reads a frame count straight from the first frame's bytes.
 */
#include "sound/readers/mpeg_scanner.h"

#include <algorithm>
#include <cstring>

namespace ruvi {

namespace {

constexpr uint32_t kSync = 0x7FF;
constexpr int kSyncBits = 11;
constexpr size_t kRefillBelow = 5;
constexpr size_t kHeaderBytes = 4;

// By version index (MPEG-2, MPEG-1, MPEG-2.5) and rate index.
constexpr double kRates[3][4] = {{22.05, 24, 16, 0}, {44.1, 48, 32, 0}, {11.025, 12, 8, 0}};
// The first index is 0 for MPEG-1 and 1 for the lower versions, then come layer less one and the
// header's bitrate index. The zeros at both ends of a row make readHeader work out a length of no
// slots and refuse the header.
constexpr int32_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int64_t kSamplesPerFrame[2][3] = {{384, 1152, 1152}, {384, 1152, 576}};

}  // namespace

MpegHeaderScanner::MpegHeaderScanner(Ref<IZunStream> stream) : stream_(std::move(stream)) {}

// There is no stream here, so the end of input is set at once to keep refill from reading one. For
// the same reason SeekBit fails for a position outside the copied bytes.
MpegHeaderScanner::MpegHeaderScanner(ByteSpan memory) {
  unread_ = std::min(memory.size(), kBufferSize);
  std::memcpy(buffer_.data(), memory.data(), unread_);
  endOfInput_ = true;
}

void MpegHeaderScanner::refill() {
  if (endOfInput_) return;
  // The unread bytes move while the cursor still tells where they are; only then do the buffer's
  // start and the cursor change, so both go on naming the same stream byte.
  std::memmove(buffer_.data(), buffer_.data() + cursor_, unread_);
  bufferStart_ += static_cast<int64_t>(cursor_) * 8;
  cursor_ = 0;
  size_t got = 0;
  const ZunResult result = stream_->Read(std::span(buffer_).subspan(unread_), &got);
  if (failed(result) || got == 0) endOfInput_ = true;
  // This stays set through later seeks, so a caller can ask about it once a whole count is over.
  if (result == kErrDataNotAvailable) arriving_ = true;
  unread_ += got;
}

uint8_t MpegHeaderScanner::takeByte() {
  if (unread_ < kRefillBelow) refill();
  if (unread_ == 0) {
    // Set only when a byte past the last one is asked for, not when the last one is taken. The 0
    // returned looks like data, so callers must test this flag before they believe the bits.
    exhausted_ = true;
    return 0;
  }
  --unread_;
  return buffer_[cursor_++];
}

uint32_t MpegHeaderScanner::readBits(int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    if (bitsLeft_ == 0) {
      current_ = takeByte();
      bitsLeft_ = 8;
    }
    --bitsLeft_;
    value = value << 1 | ((current_ >> bitsLeft_) & 1);
    ++position_;
  }
  return value;
}

void MpegHeaderScanner::toByteBoundary() {
  // Bits left in the current byte are skipped, and the position must count them too or frame
  // starts would drift.
  position_ += bitsLeft_;
  bitsLeft_ = 0;
}

bool MpegHeaderScanner::FindSync(uint32_t pattern, int width) {
  toByteBoundary();
  const uint32_t mask = (1u << width) - 1;
  // After the first 11 bits the window moves a whole byte at a time, so only sync words that start
  // on a byte are found. With bytes 00 FF FB the window is first 0x007, then 0x7FF, and the
  // position is 19, which puts the frame's start at bit 8.
  uint32_t window = readBits(width);
  while (window != pattern && !exhausted_) window = ((window << 8) | readBits(8)) & mask;
  return !exhausted_ && window == pattern;
}

bool MpegHeaderScanner::CheckSync(uint32_t pattern, int width) {
  toByteBoundary();
  return readBits(width) == pattern && !exhausted_;
}

bool MpegHeaderScanner::SeekBit(int64_t position) {
  const int64_t byte = position / 8;
  const int64_t start = bufferStart_ / 8;
  const int64_t end = start + static_cast<int64_t>(cursor_ + unread_);
  // Bytes before the cursor are still in the buffer, so short steps back, as after a false sync
  // word, need no seek in the stream.
  if (byte >= start && byte < end) {
    const auto at = static_cast<size_t>(byte - start);
    unread_ = static_cast<size_t>(end - byte);
    cursor_ = at;
    bitsLeft_ = 0;
    position_ = byte * 8;
    // The end-of-input flag is left alone here, because the buffer still ends where it did; only a
    // seek in the stream below clears it.
    exhausted_ = false;
    if (position % 8) {
      current_ = takeByte();
      bitsLeft_ = 8 - static_cast<int>(position % 8);
      position_ = position;
    }
    return true;
  }
  if (!stream_ || failed(stream_->SetPos(byte))) return false;
  cursor_ = unread_ = 0;
  bitsLeft_ = 0;
  bufferStart_ = byte * 8;
  position_ = byte * 8;
  endOfInput_ = exhausted_ = false;
  if (position % 8) readBits(static_cast<int>(position % 8));
  return true;
}

// Whether the header after the sync word just read has the version, layer and sampling frequency of the frame.
bool MpegHeaderScanner::agrees(const MpegFrameInfo& frame, int32_t versionBit2, int32_t layerBits) {
  const auto version = static_cast<int32_t>(readBits(2));
  const auto layer = static_cast<int32_t>(readBits(2));
  // Skips the CRC bit and the bitrate index, so frames of a variable-rate file still agree.
  readBits(5);
  const auto rate = static_cast<int32_t>(readBits(2));
  return !exhausted_ && version == (frame.versionBit1 << 1 | versionBit2) && layer == layerBits &&
         rate == frame.sampleRateIndex;
}

bool MpegHeaderScanner::readHeader(MpegFrameInfo& f, int32_t& versionBit2, int32_t& layerBits) {
  // Holds only when the sync word was the last thing read.
  f.frameStart = position_ - kSyncBits;
  f.versionBit1 = static_cast<int32_t>(readBits(1));
  versionBit2 = static_cast<int32_t>(readBits(1));
  layerBits = static_cast<int32_t>(readBits(2));
  f.crcPresent = readBits(1) == 0;
  f.bitrateIndex = static_cast<int32_t>(readBits(4));
  f.sampleRateIndex = static_cast<int32_t>(readBits(2));
  f.padding = static_cast<int32_t>(readBits(1));
  f.privateBit = static_cast<int32_t>(readBits(1));
  f.channelMode = static_cast<int32_t>(readBits(2));
  f.modeExtension = static_cast<int32_t>(readBits(2));
  f.copyright = static_cast<int32_t>(readBits(1));
  f.original = static_cast<int32_t>(readBits(1));
  f.emphasis = static_cast<int32_t>(readBits(2));
  // Version bits 11 give 1, 10 give 0 and 00 give 2; the reserved 01 also gives 1 and so uses the
  // MPEG-1 tables.
  f.versionIndex = f.versionBit1 == 0 && versionBit2 == 0 ? 2 : versionBit2;
  f.layer = 4 - layerBits;
  // Layer bits of 0 would make the layer 4, past the end of the tables, so this must come before
  // the lookups.
  if (layerBits == 0 || exhausted_) return false;
  const int lower = f.versionIndex == 1 ? 0 : 1;
  f.sampleRate = kRates[f.versionIndex][f.sampleRateIndex];
  f.bitrate = kBitrates[lower][f.layer - 1][f.bitrateIndex];
  f.samplesPerFrame = kSamplesPerFrame[lower][f.layer - 1];
  // The reserved version counts at half the MPEG-1 rate.
  const double rate = f.versionBit1 == 0 && versionBit2 == 1 ? kRates[1][f.sampleRateIndex] / 2 : f.sampleRate;
  const int slot = f.layer == 1 ? 32 : 8;
  // The slot count is cut to a whole number before padding is added. For MPEG-1 layer 3 at 128
  // kbit/s and 44.1 kHz, 1152 / 44.1 * 16 is 417.96, so 417 slots, and the next frame starts 3336
  // bits on, or 3344 with padding.
  const auto slots = rate > 0 ? static_cast<int64_t>(static_cast<double>(f.samplesPerFrame) / rate *
                                                     (static_cast<double>(f.bitrate) / slot))
                              : 0;
  f.nextFrame = f.frameStart + (f.padding + slots) * slot;
  return static_cast<int64_t>(rate) > 0 && slots > 0;
}

ZunResult MpegHeaderScanner::FindFrame(MpegFrameInfo& info) {
  const int64_t started = position_;
  bool found = FindSync(kSync, kSyncBits);
  while (found) {
    MpegFrameInfo f;
    int32_t versionBit2 = 0, layerBits = 0;
    const bool usable = readHeader(f, versionBit2, layerBits);
    const int64_t afterHeader = position_;
    if (usable && SeekBit(f.nextFrame) && CheckSync(kSync, kSyncBits) && agrees(f, versionBit2, layerBits)) {
      // The check has moved the position into the following frame; going back lets the next search
      // find that frame too.
      if (!SeekBit(afterHeader)) break;
      info = f;
      return kOk;
    }
    // The search goes on just past the false sync word, so that no frame after it is passed over.
    if (!SeekBit(f.frameStart + 8)) break;
    found = FindSync(kSync, kSyncBits);
  }
  SeekBit(started);
  return kErrEndOfStream;
}

std::optional<MpegFrameInfo> MpegHeaderScanner::ReadHeaderAt(ByteSpan bytes, const MpegFrameInfo* like) {
  // The scanner starts at bit 0, so the nextFrame of the result is the frame's length in bits, not
  // a place in the stream.
  MpegHeaderScanner scanner(bytes.first(std::min<size_t>(bytes.size(), kHeaderBytes)));
  MpegFrameInfo frame;
  int32_t versionBit2 = 0, layerBits = 0;
  if (!scanner.CheckSync(kSync, kSyncBits) || !scanner.readHeader(frame, versionBit2, layerBits) ||
      (like && (frame.layer != like->layer || frame.versionIndex != like->versionIndex ||
                frame.sampleRateIndex != like->sampleRateIndex))) {
    return std::nullopt;
  }
  return frame;
}

void MpegFrameTally::take(ByteSpan bytes) {
  const int64_t from = taken_;
  taken_ += std::ssize(bytes);
  // The next header lies beyond these bytes, so nothing of them is kept.
  if (taken_ <= keptFrom()) return;
  // Only the bytes from the next frame's start on, or from where the search for one stands, are kept.
  const int64_t skip = std::max<int64_t>(0, keptFrom() - from);
  // With 417-byte frames from byte 0 and blocks of 1000 bytes, the first block counts frames at 0,
  // 417 and 834 and expects the next at 1251. The second block then skips 251 bytes and the window
  // starts at 1251.
  if (window_.empty()) windowStart_ = from + skip;
  window_.insert(window_.end(), bytes.begin() + skip, bytes.end());
  while (searchFrom_ ? searchOn() : nextFrame_ + int64_t{kHeaderBytes} <= taken_) {
    const ByteSpan here = held(nextFrame_);
    std::optional<MpegFrameInfo> frame = MpegHeaderScanner::ReadHeaderAt(here, &previous_);
    // The decoder finds its sync again on frames of another version or sampling frequency that begin where the last
    // one ends, and each decodes to its own number of samples.
    if (!frame && (frame = MpegHeaderScanner::ReadHeaderAt(here)) && frame->layer != previous_.layer) frame.reset();
    if (!frame) {
      // From here the loop condition calls searchOn until a frame is found or bytes run out.
      searchFrom_ = nextFrame_;
      continue;
    }
    count(*frame, nextFrame_);
  }
  const auto drop = static_cast<size_t>(std::clamp<int64_t>(keptFrom() - windowStart_, 0, std::ssize(window_)));
  window_.erase(window_.begin(), window_.begin() + static_cast<ptrdiff_t>(drop));
  windowStart_ += static_cast<int64_t>(drop);
}

void MpegFrameTally::count(const MpegFrameInfo& frame, int64_t at) {
  previous_ = frame;
  // A frame is counted as soon as its header is seen, before its body has come; samples() makes up
  // for that at the end.
  samples_ += frame.samplesPerFrame;
  lastEnd_ = at + frame.nextFrame / 8;
  nextFrame_ = lastEnd_;
}

ByteSpan MpegFrameTally::held(int64_t at) const {
  return ByteSpan(window_).subspan(static_cast<size_t>(at - windowStart_));
}

// Past damage, as the decoder and the count of a file do, a frame is found again where a header is followed by a
// header of the same layer, version and sampling frequency where that frame ends. Answers whether there are more
// frames to follow; the search stands where it needs bytes that have not come yet.
bool MpegFrameTally::searchOn() {
  for (int64_t at = *searchFrom_; at + int64_t{kHeaderBytes} <= taken_; ++at) {
    searchFrom_ = at;
    const ByteSpan here = held(at);
    if (here[0] != 0xFF || (here[1] & 0xE0) != 0xE0) continue;  // no sync word here
    const std::optional<MpegFrameInfo> frame = MpegHeaderScanner::ReadHeaderAt(here);
    if (!frame) continue;
    const int64_t end = at + frame->nextFrame / 8;
    // The header that would confirm this frame has not come yet. The search stays at this byte and
    // tries it again with the next block.
    if (end + int64_t{kHeaderBytes} > taken_) return false;
    if (!MpegHeaderScanner::ReadHeaderAt(held(end), &*frame)) continue;
    // While this is set keptFrom() prefers it to the next frame's start, so it must be cleared for
    // the tally to follow frames again.
    searchFrom_.reset();
    count(*frame, at);
    return true;
  }
  // The last three bytes may begin a header, so they stay: with 1000 bytes taken the search stands
  // at 997.
  searchFrom_ = std::max(*searchFrom_, taken_ - int64_t{kHeaderBytes} + 1);
  return false;
}

std::optional<int64_t> MpegFrameTally::samples(int64_t endByte) const {
  if (taken_ < endByte) return std::nullopt;
  // Takes off a last frame that runs past the end. With frames ending at 417, 834 and 1251 and an
  // end at 1000, two of the three remain, 2304 samples at 1152 each.
  return samples_ - (lastEnd_ > endByte ? previous_.samplesPerFrame : 0);
}

ZunResult MpegHeaderScanner::FollowFrame(const MpegFrameInfo& previous, int64_t endByte, MpegFrameInfo& next) {
  if (!SeekBit(previous.nextFrame)) return kErrEndOfStream;
  int32_t versionBit2 = 0, layerBits = 0;
  if (CheckSync(kSync, kSyncBits) && readHeader(next, versionBit2, layerBits) &&
      next.versionBit1 == previous.versionBit1 && next.versionIndex == previous.versionIndex &&
      next.layer == previous.layer && next.sampleRateIndex == previous.sampleRateIndex &&
      next.nextFrame <= endByte * 8) {
    return kOk;
  }
  // The failed check has read into the header, and a search from there could miss a frame that
  // starts here.
  if (!SeekBit(previous.nextFrame)) return kErrEndOfStream;
  return FindFrame(next);
}

int64_t MpegHeaderScanner::CountFrames(const MpegFrameInfo& first, int64_t endByte, int64_t* samples) {
  int64_t count = 0;
  if (samples) *samples = 0;
  MpegFrameInfo frame = first;
  MpegFrameInfo next;
  while (true) {
    ++count;
    if (samples) *samples += frame.samplesPerFrame;
    // The walk ends, since readHeader accepts no frame without length and each next frame
    // therefore starts later.
    if (FollowFrame(frame, endByte, next) != kOk) return count;
    frame = next;
  }
}

std::optional<XingHeader> xing_ReadHeader(ByteSpan p) {
  // The furthest tag is at 36; tag, flags, two counts, the 100-byte table and the quality bring
  // that to 156, so the reads below need no further size checks.
  constexpr size_t kNeeded = 156;
  if (p.size() < kNeeded) return std::nullopt;
  XingHeader h;
  h.mpeg1 = (p[1] >> 3) & 1;
  const bool mono = p[3] >= 0xC0;
  // The tag follows the 4-byte frame header and the side information, which takes 32 bytes in
  // MPEG-1 stereo, 17 in MPEG-1 mono or lower-version stereo, and 9 in lower-version mono.
  const size_t at = h.mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
  // Encoders write the same header as "Info" in the first frame of a constant-rate file.
  if (std::memcmp(p.data() + at, "Xing", 4) != 0 && std::memcmp(p.data() + at, "Info", 4) != 0) return std::nullopt;
  constexpr int32_t kRatesHz[4] = {44100, 48000, 32000, 99999};
  h.sampleRate = kRatesHz[(p[2] >> 2) & 3];
  if (!h.mpeg1) h.sampleRate /= 2;
  size_t next = at + 4;
  // A field whose flag is clear takes no room, so the fields must be read in this order, and one
  // that is absent keeps its default.
  auto word = [&] {
    const uint32_t value = be_ReadU32(p.data() + next);
    next += 4;
    return value;
  };
  h.flags = word();
  if (h.flags & XingHeader::kHasFrames) h.frames = static_cast<int32_t>(word());
  if (h.flags & XingHeader::kHasBytes) h.bytes = static_cast<int32_t>(word());
  if (h.flags & XingHeader::kHasToc) {
    h.toc.emplace();
    std::memcpy(h.toc->data(), p.data() + next, 100);
    next += 100;
  }
  if (h.flags & XingHeader::kHasQuality) h.quality = static_cast<int32_t>(word());
  return h;
}

}  // namespace ruvi
