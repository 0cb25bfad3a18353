// Handles and plain blocks.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "host/support/host_classes.h"
#include "interfaces/host/memory.h"

namespace ruvi {
namespace {

// Lies before the data of a plain block.
struct alignas(std::max_align_t) BlockHeader {
  // Counts the data alone, without this header: 10 for NewPtr(10).
  size_t size;
};

// Steps back over the header, so the block must have come from NewPtr or ResizePtr.
BlockHeader* headerOf(const void* block) { return static_cast<BlockHeader*>(const_cast<void*>(block)) - 1; }

// Serves new and existing blocks alike, since realloc allocates when given null. On failure it
// returns null, and an old block stays valid with its old size.
void* resizeBlock(BlockHeader* old, size_t size) {
  if (size > MemHandle::kMaxSize) return nullptr;
  const size_t oldSize = old ? old->size : 0;
  auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  auto* data = reinterpret_cast<uint8_t*>(header + 1);
  // Only the added bytes are cleared: growing from 10 to 16 zeroes bytes 10 to 15, and a new block
  // is zeroed whole.
  if (size > oldSize) std::memset(data + oldSize, 0, size - oldSize);
  return data;
}

class MemoryServices final : public Service<IZunHandle, IZunPtr> {
 public:
  Ref<MemHandle> Alloc(size_t size) override { return hdl_New(size); }
  Ref<MemHandle> AllocClear(size_t size) override { return hdl_New(size); }
  size_t GetSize(const MemHandle* handle) override { return handle ? handle->size() : 0; }
  bool SetSize(MemHandle* handle, size_t size) override { return handle && handle->resize(size); }
  uint8_t* Lock(MemHandle* handle) override { return handle ? handle->data() : nullptr; }
  int32_t GetFreeMemory() override { return INT32_MAX; }

  void* NewPtr(size_t size) override { return resizeBlock(nullptr, size); }
  size_t GetPtrSize(const void* block) override { return block ? headerOf(block)->size : 0; }
  // Null is refused here, unlike with realloc; new blocks come from NewPtr.
  void* ResizePtr(void* block, size_t size) override { return block ? resizeBlock(headerOf(block), size) : nullptr; }
  void DisposePtr(void*& block) override {
    // The caller's pointer becomes null before the block is freed, so disposing through it again
    // does nothing.
    if (block) std::free(headerOf(std::exchange(block, nullptr)));
  }
};

}  // namespace

void* queryMemoryServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<MemoryServices>(id, holder); }

}  // namespace ruvi
