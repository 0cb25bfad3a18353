/*
 * Keeps the open mode and the position of a stream and turns calls into checked reads and writes
 * on storage that a subclass supplies. The mode doubles as the open flag, so the calls here other
 * than Open fail with kErrStreamNotOpen until Open has set it. The position moves only after the
 * storage has succeeded, so a failed transfer leaves it where it was.
 */
#include "registry/streams/seekable_stream.h"

#include <algorithm>

namespace ruvi {

ZunResult SeekableStream::Open(StreamMode mode, StreamSettings settings) {
  if (mode_) return kErrStreamAlreadyOpen;
  if (const ZunResult result = openStorage(mode); failed(result)) return result;
  mode_ = mode;
  settings_ = settings;
  position_ = 0;
  return kOk;
}

ZunResult SeekableStream::Close() {
  if (!mode_) return kErrStreamNotOpen;
  // Cleared first, so the stream counts as closed even when closeStorage fails.
  mode_.reset();
  return closeStorage();
}

ZunResult SeekableStream::Read(std::span<uint8_t> buffer, size_t* count) {
  if (count) *count = 0;
  if (!mode_) return kErrStreamNotOpen;
  if (mode_ == StreamMode::Write) return kErrStreamMode;
  if (buffer.empty()) return kOk;
  // The storage may have shrunk below the position since it was set; without the floor of 0 a
  // negative difference would become a huge size.
  const auto left = static_cast<size_t>(std::max<int64_t>(storageSize() - position_, 0));
  // With 3 bytes left and a buffer of 8, a caller that passes count gets 3 bytes and kOk, while
  // one that passes null gets kErrEndOfStream.
  if (left == 0 || (!count && left < buffer.size())) return kErrEndOfStream;

  buffer = buffer.first(std::min(left, buffer.size()));
  if (const ZunResult result = readAt(position_, buffer); failed(result)) return result;
  position_ += std::ssize(buffer);
  if (count) *count = buffer.size();
  return kOk;
}

ZunResult SeekableStream::ReadAhead(std::span<uint8_t> buffer, size_t* count) {
  const int64_t start = position_;
  const ZunResult result = Read(buffer, count);
  position_ = start;
  return result;
}

ZunResult SeekableStream::Write(ByteSpan bytes, size_t* count) {
  if (count) *count = 0;
  if (!mode_) return kErrStreamNotOpen;
  if (mode_ == StreamMode::Read) return kErrStreamMode;
  if (bytes.empty()) return kOk;
  if (const ZunResult result = writeAt(position_, bytes); failed(result)) return result;
  position_ += std::ssize(bytes);
  if (count) *count = bytes.size();
  return kOk;
}

ZunResult SeekableStream::GetPos(int64_t& position) {
  if (!mode_) return kErrStreamNotOpen;
  position = position_;
  return kOk;
}

ZunResult SeekableStream::SetPos(int64_t position) {
  if (!mode_) return kErrStreamNotOpen;
  if (position < 0 || position > storageSize()) return kErrStreamPosition;
  position_ = position;
  return kOk;
}

ZunResult SeekableStream::GetEnd(int64_t& end) {
  if (!mode_) return kErrStreamNotOpen;
  end = storageSize();
  return kOk;
}

ZunResult SeekableStream::GetModeAndSettings(StreamMode& mode, StreamSettings& settings) {
  if (!mode_) return kErrStreamNotOpen;
  mode = *mode_;
  settings = settings_;
  return kOk;
}

ZunResult SeekableStream::Seek(int64_t offset, SeekOrigin origin) {
  if (!mode_) return kErrStreamNotOpen;
  const int64_t base = origin == SeekOrigin::Start ? 0 : origin == SeekOrigin::Current ? position_ : storageSize();
  int64_t position = 0;
  // At position 10, an offset of -12 from Current gives -2, which SetPos refuses; a sum that does
  // not fit 64 bits is refused before it gets there.
  return __builtin_add_overflow(base, offset, &position) ? kErrStreamPosition : SetPos(position);
}

}  // namespace ruvi
