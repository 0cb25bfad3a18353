/*
 * Shows a stretch of an inner stream as a stream of samples, changing their byte order or sign on
 * the way in and out. After init and Open, positions count from the start of that stretch, and
 * Read and ReadAhead share one routine that gives whole samples only. When the source stops inside
 * a sample, its first bytes are held for the next read; the inner stream is then ahead by that
 * many, which the position sums take off again.
 */
#include "sound/streams/sample_stream.h"

#include <algorithm>
#include <array>
#include <utility>

#include "sound/formats/sound_ids.h"

namespace ruvi {

// Works in place, and each conversion undoes itself, so reading and writing can share it. Bytes at
// the end that do not fill a sample stay as they are.
void snd_ConvertSamples(MutableByteSpan samples, SampleConversion conversion) {
  switch (conversion) {
    case SampleConversion::None: return;
    case SampleConversion::FlipSign:
      // Moves between unsigned and signed 8-bit samples: silence at 0x80 becomes 0, and back.
      for (uint8_t& byte : samples) byte ^= 0x80;
      return;
    case SampleConversion::Swap16:
      for (size_t at = 0; at + 2 <= samples.size(); at += 2) std::swap(samples[at], samples[at + 1]);
      return;
    case SampleConversion::Swap24:
      // The middle byte stays in place: 12 34 56 becomes 56 34 12.
      for (size_t at = 0; at + 3 <= samples.size(); at += 3) std::swap(samples[at], samples[at + 2]);
      return;
    case SampleConversion::Swap32:
      for (size_t at = 0; at + 4 <= samples.size(); at += 4)
        std::reverse(samples.begin() + at, samples.begin() + at + 4);
      return;
  }
}

CSoundSampleStream::~CSoundSampleStream() {
  if (open_ && openedInner_) inner_->Close();
}

void CSoundSampleStream::init(const SoundDescription& description, Ref<IZunStream> inner) {
  inner_ = std::move(inner);
  start_ = description.iOffset;
  // A negative size counts as an empty sound, whose reads answer end of stream at once.
  length_ = std::max<int64_t>(description.iSize, 0);
  open_ = false;
}

size_t CSoundSampleStream::sampleWidth() const {
  switch (conversion_) {
    case SampleConversion::Swap16: return 2;
    case SampleConversion::Swap24: return 3;
    case SampleConversion::Swap32: return 4;
    default: return 1;
  }
}

ZunResult CSoundSampleStream::Open(StreamMode mode, StreamSettings settings) {
  if (!inner_) return kErrNoSource;
  if (open_) return kErrStreamAlreadyOpen;
  const ZunResult result = inner_->Open(mode, settings);
  if (failed(result) && result != kErrStreamAlreadyOpen) return result;
  // An inner stream that was already open is used as it is, and is left open by Close and the
  // destructor, since someone else opened it.
  openedInner_ = result != kErrStreamAlreadyOpen;
  open_ = true;
  heldCount_ = 0;
  return kOk;
}

ZunResult CSoundSampleStream::Close() {
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  const ZunResult result = openedInner_ ? inner_->Close() : kOk;
  open_ = openedInner_ = false;
  return result;
}

ZunResult CSoundSampleStream::read(MutableByteSpan buffer, size_t* count, bool keepPosition) {
  if (count) *count = 0;
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  int64_t position = 0;
  if (const ZunResult result = inner_->GetPos(position); failed(result)) return result;
  // With a start of 44, the inner stream at 51 and one byte held, the reader is at 6.
  position -= start_ + static_cast<int64_t>(heldCount_);
  if (position >= length_ || position < 0) return kErrEndOfStream;
  size_t wanted = static_cast<size_t>(std::min<int64_t>(std::ssize(buffer), length_ - position));
  // Whole samples only: 100 bytes of 24-bit sound become 99. As fewer bytes than a sample are ever
  // held, what is wanted is always more than what is held. A buffer smaller than one sample gets
  // end of stream.
  wanted -= wanted % sampleWidth();
  if (wanted == 0) return kErrEndOfStream;
  // A sample that the last read ended inside begins this one.
  std::copy_n(held_.begin(), heldCount_, buffer.begin());
  size_t got = 0;
  const MutableByteSpan into = buffer.subspan(heldCount_, wanted - heldCount_);
  const ZunResult result = keepPosition ? inner_->ReadAhead(into, &got) : inner_->Read(into, &got);
  // A source that is still arriving gives what has come with its answer: those samples are read all the same.
  const bool arriving = result == kErrDataNotAvailable;
  // The held bytes are untouched here, so a failed read does not lose the start of a sample.
  if (failed(result) && !arriving) return result;
  got += heldCount_;
  // With 32-bit samples, 2 bytes held and 5 read make 7: one sample is given and 3 bytes are left
  // over.
  const size_t partial = got % sampleWidth();
  got -= partial;
  // After reading ahead the inner stream has not moved, so the bytes held before still come first
  // in the next read.
  if (!keepPosition) {
    // The bytes of a sample cut where the source stopped are kept, to be joined with the rest that comes next.
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(got), partial, held_.begin());
    heldCount_ = partial;
  }
  // Only the whole samples are converted. The held bytes stay in the source's order until the rest
  // of their sample has come.
  snd_ConvertSamples(buffer.first(got), conversion_);
  // Without a count a short read has to show in the answer: as data still arriving, or as the end.
  if (count) {
    *count = got;
  } else if (got < buffer.size()) {
    return arriving ? result : kErrEndOfStream;
  }
  return arriving ? result : kOk;
}

ZunResult CSoundSampleStream::Read(MutableByteSpan buffer, size_t* count) { return read(buffer, count, false); }

ZunResult CSoundSampleStream::ReadAhead(MutableByteSpan buffer, size_t* count) { return read(buffer, count, true); }

ZunResult CSoundSampleStream::Write(ByteSpan bytes, size_t* count) {
  if (count) *count = 0;
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  if (conversion_ == SampleConversion::None) return inner_->Write(bytes, count);
  const size_t width = sampleWidth();
  // Bytes after the last whole sample are not written, and the count leaves them out.
  bytes = bytes.first(bytes.size() - bytes.size() % width);
  constexpr size_t kChunkSamples = 1024;
  std::array<uint8_t, kChunkSamples * 3> chunk;
  size_t written = 0;
  while (written < bytes.size()) {
    const size_t part = std::min(bytes.size() - written, kChunkSamples * width);
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(written), part, chunk.begin());
    snd_ConvertSamples(std::span(chunk).first(part), conversion_);
    size_t took = 0;
    const ZunResult result = inner_->Write(std::span(chunk).first(part), &took);
    written += took;
    if (count) *count = written;
    if (failed(result)) return result;
    // The inner stream took less than it was given. That is no failure, and the count tells the
    // caller where to go on.
    if (took < part) break;
  }
  return kOk;
}

ZunResult CSoundSampleStream::GetPos(int64_t& position) {
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  const ZunResult result = inner_->GetPos(position);
  position -= start_ + static_cast<int64_t>(heldCount_);
  return result;
}

ZunResult CSoundSampleStream::SetPos(int64_t position) {
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  // Held bytes belong to the old place and would be joined to the wrong sample. The new position
  // should fall on a sample boundary, as the byte swaps start from there.
  heldCount_ = 0;
  return inner_->SetPos(position + start_);
}

ZunResult CSoundSampleStream::GetEnd(int64_t& end) {
  if (!inner_) return kErrNoSource;
  // The described length, not what the inner stream holds; it can be asked before Open.
  end = length_;
  return kOk;
}

ZunResult CSoundSampleStream::Flush() {
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  return inner_->Flush();
}

ZunResult CSoundSampleStream::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  if (!inner_) return kErrNoSource;
  if (!open_) return kErrStreamNotOpen;
  return inner_->GetModeAndSettings(mode, settings);
}

}  // namespace ruvi
