/*
 * Copies bytes between a caller's span and the handle at a position that SeekableStream has
 * already checked; a write that ends past the handle enlarges it first.
 */
#include "registry/streams/mem_stream.h"

#include <algorithm>

namespace ruvi {

ZunResult CMemStream::readAt(int64_t position, std::span<uint8_t> buffer) {
  std::copy_n(handle_->data() + position, buffer.size(), buffer.begin());
  return kOk;
}

ZunResult CMemStream::writeAt(int64_t position, ByteSpan bytes) {
  const size_t end = static_cast<size_t>(position) + bytes.size();
  if (end > handle_->size() && !handle_->resize(end)) return kErrStreamFull;
  std::ranges::copy(bytes, handle_->data() + position);
  return kOk;
}

}  // namespace ruvi
