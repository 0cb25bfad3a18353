/*
 * Moves sound from a source to a channel by way of a decompressor. Pump puts compressed bytes in
 * the ring, and the decompressor takes them through the compressed stream. A channel's read of the
 * decoded stream runs the decompressor, whose writes come back through that same stream into the
 * buffer being read. That buffer is known only during the read, through target_ and wanted_. Begin
 * must come first, and Close cuts both streams off from the driver.
 */
#include "sound/qla/decompression_driver.h"

#include <algorithm>
#include <cstring>

#include "net/upcalls.h"
#include "sound/formats/sound_ids.h"

namespace ruvi::qla {

namespace {

constexpr ZunResult kErrNoObject = 0x80040001;
constexpr ZunResult kErrNoMemory = 0x80040002;
// Decoding calls that deliver nothing, one after another, before a read gives up until it is called again.
constexpr int kIdleDecodes = 8;
constexpr ZunResult kErrNoPosition = 0x80040053;

}  // namespace

ZunResult CompressedDataStream::Read(MutableByteSpan buffer, size_t* count) {
  if (count) *count = 0;
  return owner_ ? owner_->readCompressed(buffer, count) : kErrEndOfStream;
}
ZunResult CompressedDataStream::Write(ByteSpan, size_t* count) {
  if (count) *count = 0;
  return kOk;
}
ZunResult CompressedDataStream::GetPos(int64_t&) { return kErrNoPosition; }
// Position 0 is accepted but rewinds nothing.
ZunResult CompressedDataStream::SetPos(int64_t position) { return position == 0 ? kOk : kErrNoPosition; }

ZunResult DecompressedDataStream::Read(MutableByteSpan buffer, size_t* count) {
  if (count) *count = 0;
  return owner_ ? owner_->readDecoded(buffer, count) : kErrEndOfStream;
}
ZunResult DecompressedDataStream::Write(ByteSpan bytes, size_t* count) {
  if (count) *count = 0;
  return owner_ ? owner_->writeDecoded(bytes, count) : kErrStreamFull;
}
// Counts bytes handed to the channel; skipped ones are not included.
ZunResult DecompressedDataStream::GetPos(int64_t& position) {
  position = owner_ ? owner_->delivered() : 0;
  return kOk;
}

CDecompressionDriver::~CDecompressionDriver() { Close(); }

ZunResult CDecompressionDriver::Begin(IZunStream& source, const ZunID& decompressor, int64_t skipBytes, size_t ringSize,
                                      DriverOwner& owner) {
  source_ = &source;
  skipBytes_ = std::max<int64_t>(skipBytes, 0);
  owner_ = &owner;
  try {
    ring_.assign(ringSize, 0);
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  }
  readPos_ = buffered_ = 0;
  // Both streams exist before the decompressor begins, since it is given the compressed one at
  // once. A failure below leaves this state in place until Close.
  compressed_ = makeRef<CompressedDataStream>(*this);
  decompressed_ = makeRef<DecompressedDataStream>(*this);
  if (failed(callback_->CreateInstance(decompressor, decompressor_)) || !decompressor_) return kErrNoObject;
  return decompressor_->Begin(*compressed_, &kLayer3FormatId);
}

// The decompressor ends while its input stream is still attached. The decoded stream is detached
// because a channel may still hold it; its reads then report the end. Repeated calls do no harm,
// and Close relies on that.
ZunResult CDecompressionDriver::EndDecompression() {
  if (decompressor_) decompressor_->End();
  decompressor_ = nullptr;
  if (decompressed_) decompressed_->detach();
  decompressed_ = nullptr;
  return kOk;
}

ZunResult CDecompressionDriver::Close() {
  EndDecompression();
  ring_ = {};
  readPos_ = buffered_ = 0;
  source_ = nullptr;
  owner_ = nullptr;
  if (compressed_) compressed_->detach();
  compressed_ = nullptr;
  return kOk;
}

ZunResult CDecompressionDriver::GetDecompressedStream(Ref<IZunStream>& stream) {
  if (!decompressed_) return kErrNoObject;
  stream = decompressed_;
  return kOk;
}

bool CDecompressionDriver::IsEndOfData() { return !decompressed_ || endOfData_; }

ZunResult CDecompressionDriver::Pump() {
  // Give the network its time; a download moves on only when its manager is idled.
  if (const Ref<IZunNetManager> manager = reg_GetActiveNetManager()) {
    ZunResult status = kOk;
    if (manager->Idle(status) && status != kOk) return status;
  }
  if (!source_ || ring_.empty() || buffered_ >= ring_.size()) return kOk;
  // One call fills a single unbroken run. With a ring of 100, readPos_ 30 and buffered_ 50,
  // writing starts at 80 and takes at most 20 bytes; the next call goes on from 0.
  const size_t write = (readPos_ + buffered_) % ring_.size();
  const size_t count = std::min(ring_.size() - buffered_, ring_.size() - write);
  size_t got = 0;
  const ZunResult result = source_->Read(MutableByteSpan(ring_.data() + write, count), &got);
  if (result != kOk && result != kErrEndOfStream && result != kErrDataNotAvailable) return result;
  buffered_ += std::min(got, count);
  return kOk;
}

ZunResult CDecompressionDriver::readCompressed(MutableByteSpan buffer, size_t* count) {
  // An empty ring is bypassed, which keeps the bytes in order because nothing older is waiting.
  if (buffered_ == 0) return source_ ? source_->Read(buffer, count) : kErrEndOfStream;
  const size_t n = std::min({ring_.size() - readPos_, buffered_, buffer.size()});
  std::memcpy(buffer.data(), ring_.data() + readPos_, n);
  buffered_ -= n;
  readPos_ += n;
  // Starting again at 0 when empty gives the next Pump the whole ring as one run.
  if (buffered_ == 0 || readPos_ == ring_.size()) readPos_ = 0;
  if (count) *count = n;
  return kOk;
}

ZunResult CDecompressionDriver::readDecoded(MutableByteSpan buffer, size_t* count) {
  if (endOfData_) return kErrEndOfStream;
  // Zero bytes with kOk means silence for now, not the end; the stream's Read has already zeroed
  // the count.
  if (!owner_ || !owner_->isPlaying() || paused_ || buffer.empty() || !decompressor_) return kOk;
  target_ = buffer.data();
  wanted_ = buffer.size();
  ZunResult outcome = kOk;
  for (int idle = 0; wanted_ != 0 && idle < kIdleDecodes;) {
    const size_t before = wanted_;
    const ZunResult result = decompressor_->DecompressToStream(*compressed_, *decompressed_);
    if (result == kOk || result == kErrNothingYet) {
      // Progress is measured by wanted_, so decoded bytes that are all skipped count as idle too.
      idle = wanted_ == before ? idle + 1 : 0;
      continue;
    }
    if (result == kErrSoundExhausted) {
      // Samples gathered before the end still go out with kOk; the next read reports the end.
      endOfData_ = true;
    } else if (result != kErrDataNotAvailable) {
      outcome = result;
    }
    break;
  }
  const size_t got = buffer.size() - wanted_;
  target_ = nullptr;
  wanted_ = 0;
  delivered_ += static_cast<int64_t>(got);
  if (count) *count = got;
  return outcome == kErrEndOfStream && got > 0 ? kOk : outcome;
}

ZunResult CDecompressionDriver::writeDecoded(ByteSpan bytes, size_t* count) {
  // The skip can span several writes: with 3000 bytes to skip and writes of 2304, the first is
  // dropped whole and the second loses 696.
  const size_t dropped = static_cast<size_t>(std::min<int64_t>(skipBytes_, static_cast<int64_t>(bytes.size())));
  skipBytes_ -= static_cast<int64_t>(dropped);
  bytes = bytes.subspan(dropped);
  // Outside a read there is nowhere to put samples, so only skipped bytes can be accepted.
  if (!target_) {
    if (count) *count = dropped;
    return dropped > 0 ? kOk : kErrStreamFull;
  }
  const size_t copied = std::min(bytes.size(), wanted_);
  std::memcpy(target_, bytes.data(), copied);
  target_ += copied;
  wanted_ -= copied;
  // Skipped bytes count as taken, so the writer does not offer them again.
  if (count) *count = dropped + copied;
  return kOk;
}

}  // namespace ruvi::qla
