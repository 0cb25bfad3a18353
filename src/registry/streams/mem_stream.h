// A stream over the bytes of a handle, which grows as it is written and is never cut short.
#pragma once

#include "platform/base/mem_handle.h"
#include "registry/streams/seekable_stream.h"

namespace ruvi {

// How the creator of a memory stream by class id reaches its storage.
class IZunMemStream : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("08C562D8-AA12-11D0-A347-00A024C656E1");

  // Null for a new, empty one.
  virtual void SetHandle(Ref<MemHandle> handle) = 0;
  virtual Ref<MemHandle> handle() = 0;
};

class CMemStream final : public Component<SeekableStream, IZunMemStream> {
 public:
  static constexpr ZunID kClassId = ZunID("08C562D7-AA12-11D0-A347-00A024C656E1");

  explicit CMemStream(Ref<MemHandle> handle = {}) { SetHandle(std::move(handle)); }
  // Over a copy.
  explicit CMemStream(ByteSpan bytes) : handle_(makeRef<MemHandle>(bytes)) {}

  void SetHandle(Ref<MemHandle> handle) override { handle_ = handle ? std::move(handle) : makeRef<MemHandle>(); }
  Ref<MemHandle> handle() override { return handle_; }

 private:
  int64_t storageSize() override { return static_cast<int64_t>(handle_->size()); }
  ZunResult readAt(int64_t position, std::span<uint8_t> buffer) override;
  ZunResult writeAt(int64_t position, ByteSpan bytes) override;

  Ref<MemHandle> handle_;
};

}  // namespace ruvi
