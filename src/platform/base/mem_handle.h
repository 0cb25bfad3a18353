// A resizable block of bytes that several owners share. A block with one owner is plain `Bytes`.
#pragma once

#include <new>

#include "platform/base/bytes.h"
#include "platform/base/ref.h"

namespace ruvi {

class MemHandle : public RefCounted {
 public:
  static constexpr size_t kMaxSize = INT32_MAX;

  MemHandle() = default;
  explicit MemHandle(Bytes bytes) : bytes_(std::move(bytes)) {}
  explicit MemHandle(ByteSpan bytes) : bytes_(toBytes(bytes)) {}

  size_t size() const { return bytes_.size(); }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

  // New bytes are zero. A size that cannot be had leaves the block as it was.
  bool resize(size_t size) {
    if (size > kMaxSize) return false;
    try {
      bytes_.resize(size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

 private:
  Bytes bytes_;
};

// A cleared block, or null when the size cannot be had.
inline Ref<MemHandle> hdl_New(size_t size) {
  auto handle = makeRef<MemHandle>();
  return handle->resize(size) ? handle : nullptr;
}

inline Ref<MemHandle> hdl_Duplicate(const Ref<MemHandle>& handle) {
  return handle ? makeRef<MemHandle>(handle->bytes()) : nullptr;
}

}  // namespace ruvi
