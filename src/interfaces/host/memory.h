// Memory that the player and a module can hand to each other. Running out gives null or false.
#pragma once

#include "platform/base/component.h"
#include "platform/base/mem_handle.h"

namespace ruvi {

// A handle is freed with its last reference, and its bytes stay in place until it is resized.
class IZunHandle : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("AB9D9921-7F02-2F99-487F-080007160DC3");

  virtual Ref<MemHandle> Alloc(size_t size) = 0;
  virtual Ref<MemHandle> AllocClear(size_t size) = 0;
  virtual size_t GetSize(const MemHandle* handle) = 0;
  virtual bool SetSize(MemHandle* handle, size_t size) = 0;
  virtual uint8_t* Lock(MemHandle* handle) = 0;
  virtual int32_t GetFreeMemory() = 0;
};

class IZunPtr : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("F345FD51-AF4F-11D4-A650-0001026DDE99");

  // Cleared.
  virtual void* NewPtr(size_t size) = 0;
  virtual size_t GetPtrSize(const void* block) = 0;
  // After a failure the old block is still valid.
  virtual void* ResizePtr(void* block, size_t size) = 0;
  virtual void DisposePtr(void*& block) = 0;
};

}  // namespace ruvi
