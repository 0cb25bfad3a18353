/*
 * Hands out counted arrays whose header sits in a slot of a master block while the bytes sit in a
 * host handle that can be resized or replaced. Making and growing follow the same path: try the
 * host, on failure give up the reserve and ask the purge for room, try again, and at last raise to
 * the caller's frame. Memory gained is charged to `inUseTotal`, and disposal credits it back.
 * `ste_InitMemGlobals` has to run before a reference is made, and disposing the globals ends the
 * references made against them.
 */
#include "styledtext/memory/mem_ref.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "interfaces/host/memory.h"
#include "styledtext/memory/error_frame.h"

namespace ruvi {

namespace {

// The first acquire sets the allocator for the process; later ones only raise the use count, and
// the last release drops the pointer. A resize goes through whichever allocator is set at that
// moment, not the one that made the handle.
IZunHandle* gHandles = nullptr;
int gHandleUses = 0;

// The element bytes of a reference never reach this size, so that header and elements fit 31 bits.
constexpr int64_t kMaxElementBytes = 0x7FFFFFB8;

Ref<MemHandle> hostAlloc(int64_t size, bool clear) {
  if (gHandles)
    return clear ? gHandles->AllocClear(static_cast<size_t>(size)) : gHandles->Alloc(static_cast<size_t>(size));
  return hdl_New(static_cast<size_t>(size));
}

bool hostSetSize(MemHandle& handle, int64_t size) {
  if (gHandles) return gHandles->SetSize(&handle, static_cast<size_t>(size));
  return handle.resize(static_cast<size_t>(size));
}

int64_t handleSize(const SteMemHeader& header) {
  return header.handle ? static_cast<int64_t>(header.handle->size()) : 0;
}

void doNothingFatal(int16_t, int64_t) {}

// Restores the emergency block after it was spent. Failure is silent: `reserve` stays null,
// nothing is charged, and the next charge tries again.
void remakeReserve(SteMemGlobals& globals) {
  if (globals.reserve) return;
  globals.reserve = hostAlloc(kSteReserveBytes, false);
  if (globals.reserve) globals.inUseTotal += kSteReserveBytes;
}

// The budget is a soft limit: the bytes are already held, and the result of the purge is not
// looked at. The reserve is remade first so that its bytes count in the comparison. With a budget
// of 100000 and a total of 101000, the purge is asked for 1000 plus the usual slack of 65536, that
// is 66536 bytes.
void chargeBudget(SteMemGlobals& globals, int64_t bytes, SteMemRef requester) {
  globals.inUseTotal += bytes;
  remakeReserve(globals);
  if (globals.inUseTotal > globals.budget) {
    ste_PurgeMemory(globals, globals.inUseTotal - globals.budget + globals.purgeSlack, requester);
  }
}

// Spends the reserve and asks the purge for room; raises when nothing more can be had.
void spendReserve(SteMemGlobals& globals, int64_t bytes, SteMemRef requester) {
  if (!globals.reserve) return ste_RaiseError(globals, kSteOutOfMemory, requester);
  // Letting go of this block gives the host room even when the purge frees nothing, so the
  // caller's next attempt may succeed.
  globals.reserve = nullptr;
  globals.inUseTotal -= kSteReserveBytes;
  if (const int16_t result = ste_PurgeMemory(globals, globals.purgeSlack + bytes, requester)) {
    return ste_RaiseError(globals, result, requester);
  }
  globals.lastError = kSteOk;
}

// A handle of `bytes` element bytes; the header counts against the budget too.
Ref<MemHandle> allocateWithPurge(SteMemGlobals& globals, int64_t bytes, bool clear) {
  for (;;) {
    if (auto handle = hostAlloc(bytes, clear)) {
      chargeBudget(globals, kSteMemHeaderBytes + bytes, nullptr);
      return handle;
    }
    const bool hadReserve = globals.reserve != nullptr;
    spendReserve(globals, kSteMemHeaderBytes + bytes, nullptr);
    if (!hadReserve) return nullptr;  // raised with no frame open
  }
}

// The range only widens while the block is in use, so it may still cover owners whose references
// are gone. It lets the bulk passes skip a block but proves nothing about what is in it. A lowest
// owner of 0 marks a range not yet set; owners 5, 3 and 9 in turn give 3 to 9.
void widenOwnerRange(SteMasterBlock& block, int64_t ownerId) {
  if (block.lowestOwner == 0 || block.lowestOwner > ownerId) block.lowestOwner = ownerId;
  if (block.highestOwner < ownerId) block.highestOwner = ownerId;
}

int firstFreeSlot(const SteMasterBlock& block, int from) {
  for (int slot = from; slot < kSteSlotsPerBlock; ++slot) {
    if (!block.slots[slot]) return slot;
  }
  return -1;
}

// A `nextFreeSlot` of -1 means that no slot is free after the last one filled. Disposal does not
// move `nextFreeSlot` back, so emptied slots are found again only by this walk from the first
// block, which comes before a new block is chained on.
SteMasterBlock& blockWithRoom(SteMemGlobals& globals) {
  if (globals.nextFreeSlot != -1) return *globals.currentBlock;
  SteMasterBlock* last = nullptr;
  for (SteMasterBlock* block = globals.firstBlock.get(); block; block = block->next.get()) {
    if (block->used < kSteSlotsPerBlock) {
      globals.currentBlock = block;
      globals.nextFreeSlot = firstFreeSlot(*block, 0);
      return *block;
    }
    last = block;
  }
  last->next = std::make_unique<SteMasterBlock>();
  globals.currentBlock = last->next.get();
  globals.nextFreeSlot = 0;
  globals.inUseTotal += kSteLaterBlockBytes;
  remakeReserve(globals);
  return *globals.currentBlock;
}

// The slot owns the header, and the reference handed out is the header's plain address: it stays
// the same while the bytes move, and dies when the slot is cleared. `master` and `slot` let
// disposal find the slot without a search.
SteMemRef enterInSlot(SteMemGlobals& globals, std::unique_ptr<SteMemHeader> header) {
  SteMasterBlock& block = blockWithRoom(globals);
  const int slot = globals.nextFreeSlot;
  header->master = &block;
  header->slot = slot;
  block.slots[slot] = std::move(header);
  globals.nextFreeSlot = firstFreeSlot(block, slot + 1);
  ++block.used;
  widenOwnerRange(block, block.slots[slot]->ownerId);
  return block.slots[slot].get();
}

// Arguments out of range answer null without a raise, while running out of memory raises to the
// caller's frame and answers null only when none is open. `extend` is spare room beyond `count`:
// 10 elements of 4 bytes with an extend of 5 take 60 bytes, with `count` 10 and `allocated` 15.
SteMemRef newRef(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend, bool clear,
                 int64_t ownerId) {
  if (count < 0 || extend < 0 || count + extend < 0 || count > kSteUnlimitedBudget - extend) return nullptr;
  if (elementSize < 0 || elementSize > UINT16_MAX || extend > INT16_MAX) return nullptr;
  const int64_t bytes = ste_ElementBytes(elementSize, count + extend);
  if (bytes == -1 || bytes >= kMaxElementBytes) return nullptr;
  SteMemRef made = nullptr;
  // The inner frame also turns a failed `std::make_unique` into -108, so the caller meets one kind
  // of error whichever allocation failed.
  const int16_t code = ste_WithFrame(globals, [&] {
    auto handle = allocateWithPurge(globals, bytes, clear);
    auto header = std::make_unique<SteMemHeader>();
    header->elementSize = static_cast<uint16_t>(elementSize);
    header->extend = static_cast<int16_t>(extend);
    header->count = count;
    header->allocated = count + extend;
    header->ownerId = ownerId;
    header->globals = &globals;
    header->handle = std::move(handle);
    made = enterInSlot(globals, std::move(header));
  });
  if (code != kSteOk) {
    ste_RaiseError(globals, globals.lastError ? globals.lastError : code, globals.errorRef);
    return nullptr;
  }
  return made;
}

// Grows or shrinks the handle to hold `allocated` elements, moving to a new handle when it cannot grow in place.
bool resizeHandle(SteMemHeader& header, int64_t newBytes) {
  SteMemGlobals& globals = *header.globals;
  const int64_t oldBytes = handleSize(header);
  for (;;) {
    if (hostSetSize(*header.handle, newBytes)) break;
    if (auto moved = hostAlloc(newBytes, false)) {
      std::memcpy(moved->data(), header.handle->data(), static_cast<size_t>(std::min(oldBytes, newBytes)));
      header.handle = std::move(moved);
      break;
    }
    globals.lastError = kSteOutOfMemory;
    if (!globals.reserve) return false;
    globals.reserve = nullptr;
    globals.inUseTotal -= kSteReserveBytes;
    if (const int16_t result = ste_PurgeMemory(globals, globals.purgeSlack + newBytes - oldBytes, &header)) {
      ste_RaiseError(globals, result, &header);
      return false;
    }
    // Cleared before the next turn, because `ste_SetMemRefCount` takes a leftover -108 for a
    // failure even when the resize went through.
    globals.lastError = kSteOk;
  }
  chargeBudget(globals, newBytes - oldBytes, &header);
  return true;
}

void lockForResize(SteMemRef ref, bool& wasLocked) {
  wasLocked = ref->lockCount > 0;
  if (wasLocked) --ref->lockCount;
}

std::byte* relock(SteMemRef ref) { return ste_LockMemRef(ref); }

}  // namespace

SteMemGlobals::SteMemGlobals() = default;
SteMemGlobals::~SteMemGlobals() = default;

void ste_AcquireHandleInterface(IZunHandle* handles) {
  if (gHandleUses++ == 0) gHandles = handles;
}

void ste_ReleaseHandleInterface() {
  if (gHandleUses > 0 && --gHandleUses == 0) gHandles = nullptr;
}

// Answers -1 for a product that is too large. For sizes 2, 4, 8 and 16 the masks test the top bits
// of a 32-bit count, which keeps the product below 2^31: with 4-byte elements 0x20000000 would
// make 0x80000000 bytes and is refused, while 0x1FFFFFFF gives 0x7FFFFFFC. Callers then apply the
// slightly lower `kMaxElementBytes` themselves.
int64_t ste_ElementBytes(int64_t elementSize, int64_t count) {
  if (elementSize == 0 || count < 1) return 0;
  if (elementSize == 1) return count;
  const auto unsignedCount = static_cast<uint64_t>(count);
  switch (elementSize) {
    case 2:
      if (unsignedCount & 0xC0000000u) return -1;
      break;
    case 4:
      if (unsignedCount & 0xE0000000u) return -1;
      break;
    case 8:
      if (unsignedCount & 0xF0000000u) return -1;
      break;
    case 16:
      if (unsignedCount & 0xF8000000u) return -1;
      break;
    default:
      if (unsignedCount >= std::numeric_limits<uint64_t>::max() / (2 * static_cast<uint64_t>(elementSize))) return -1;
  }
  const int64_t product = elementSize * count;
  return product < 0 ? -1 : product;
}

// Takes fresh globals as well as used ones, since it disposes first. It resets `topFrame`, so it
// must not run inside an open frame of the same globals. `version` stays 0 until the last step, so
// a non-zero value means that the setup finished. A budget of 0 selects the unlimited one.
void ste_InitMemGlobals(SteMemGlobals& globals, int64_t budget) {
  ste_DisposeMemGlobals(globals);
  globals.signature = kSteMemSignature;
  globals.version = 0;
  globals.fatalHandler = doNothingFatal;
  globals.notify = nullptr;
  globals.purge = nullptr;
  globals.noFrameHandler = nullptr;
  globals.topFrame = nullptr;
  globals.errorRef = nullptr;
  globals.lastError = kSteOk;
  globals.disposeAtExit = nullptr;
  globals.documentList = nullptr;
  const int16_t code = ste_WithFrame(globals, [&] {
    globals.firstBlock = std::make_unique<SteMasterBlock>();
    globals.reserve = hostAlloc(kSteReserveBytes, false);
    globals.currentBlock = globals.firstBlock.get();
    globals.nextFreeSlot = 0;
  });
  if (code != kSteOk) {
    ste_DisposeMemGlobals(globals);
    return ste_RaiseError(globals, kSteOutOfMemory, nullptr);
  }
  globals.idCounter = 1;
  globals.currentOwnerId = 1;
  globals.purgeSlack = kStePurgeSlack;
  globals.inUseTotal = kSteInitialInUse;
  globals.budget = budget == 0 ? kSteUnlimitedBudget : budget;
  globals.version = kSteMemVersion;
}

void ste_DisposeMemGlobals(SteMemGlobals& globals) {
  // This reference goes first and by the normal route, so a notify call for it still finds the
  // blocks alive. The others go with the block chain, without a notify call.
  if (globals.disposeAtExit && globals.firstBlock) ste_DisposeMemRef(globals.disposeAtExit);
  globals.disposeAtExit = nullptr;
  globals.reserve = nullptr;
  globals.firstBlock.reset();
  globals.currentBlock = nullptr;
  globals.nextFreeSlot = -1;
  globals.inUseTotal = 0;
}

SteMemRef ste_NewMemRef(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend, bool clear) {
  return newRef(globals, elementSize, count, extend, clear, globals.currentOwnerId);
}

SteMemRef ste_NewMemRefOwned(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend,
                             int64_t ownerId) {
  return newRef(globals, elementSize, count, extend, false, ownerId);
}

SteMemRef ste_NewMemRefOwnedClear(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend,
                                  int64_t ownerId) {
  return newRef(globals, elementSize, count, extend, true, ownerId);
}

SteMemRef ste_DuplicateMemRef(SteMemRef ref) {
  if (!ref) return nullptr;
  const SteMemRef copy = ste_NewMemRef(*ref->globals, ref->elementSize, ref->count, ref->extend, false);
  if (copy) {
    const auto bytes = static_cast<size_t>(ste_GetMemRefBytes(ref));
    if (bytes) std::memcpy(copy->handle->data(), ref->handle->data(), bytes);
  }
  return copy;
}

// An `ownerId` of 0 keeps the source's owner, whereas `ste_DuplicateMemRef` alone gives the copy
// to the current owner. The block's range has to be widened after the change, or the bulk passes
// could skip the copy.
SteMemRef ste_DuplicateMemRefOwned(SteMemRef ref, int64_t ownerId) {
  const SteMemRef copy = ste_DuplicateMemRef(ref);
  if (copy) {
    copy->ownerId = ownerId == 0 ? ref->ownerId : ownerId;
    widenOwnerRange(*copy->master, copy->ownerId);
  }
  return copy;
}

// Locks nest, and each needs its own unlock. `accessCount` goes up with every lock and is not
// lowered by unlocking.
std::byte* ste_LockMemRef(SteMemRef ref) {
  if (!ref || !ref->handle) return nullptr;
  ++ref->lockCount;
  ++ref->accessCount;
  return reinterpret_cast<std::byte*>(ref->handle->data());
}

void ste_UnlockMemRef(SteMemRef ref) {
  if (ref && ref->lockCount > 0) --ref->lockCount;
}

// A count with its top bit set reads as unlocked: 0x8001 answers 0.
uint16_t ste_GetMemRefLockCount(SteMemRef ref) {
  if (!ref || (ref->lockCount & 0x8000)) return 0;
  return ref->lockCount;
}

int ste_UnlockMemRefFully(SteMemRef ref) {
  if (ref) ref->lockCount = 0;
  return 0;
}

SteMemHeader* ste_LockRaw(SteMemRef ref) { return ref; }
void ste_UnlockRaw(SteMemRef) {}

int64_t ste_GetMemRefCount(SteMemRef ref) { return ref ? ref->count : 0; }
int64_t ste_GetElementSize(SteMemRef ref) { return ref ? ref->elementSize : 0; }
// Counts the bytes in use, not those held: 10 elements of 4 bytes give 40 even when 15 are
// allocated.
int64_t ste_GetMemRefBytes(SteMemRef ref) { return ref ? ref->count * ref->elementSize : 0; }
int64_t ste_GetMemRefOwner(SteMemRef ref) { return ref ? ref->ownerId : 0; }
SteMemGlobals* ste_GetMemRefGlobals(SteMemRef ref) { return ref ? ref->globals : nullptr; }
uint16_t ste_GetMemRefFlags(SteMemRef ref) { return ref ? ref->state : 0; }

// Answers 1 when the reference now has `count` elements, else 0. Within `allocated` only the
// number changes; beyond it the handle grows by a further `extend`, so that repeated small growth
// seldom resizes. With 10 in use, 15 allocated and an extend of 5, asking for 12 touches no memory
// and asking for 20 allocates 25. Lowering the count gives nothing back; `ste_CompactMemRef` does
// that. Elements gained are not cleared.
int ste_SetMemRefCount(SteMemRef ref, int64_t count) {
  if (!ref) return 0;
  SteMemGlobals& globals = *ref->globals;
  globals.lastError = kSteOk;
  if (count < 0) return 0;
  if (count == ref->count) return 1;
  if (ref->allocated >= count) {
    ref->count = count;
    return 1;
  }
  const int64_t allocated = count + ref->extend;
  const int64_t newBytes = ste_ElementBytes(ref->elementSize, allocated);
  if (ste_ElementBytes(ref->elementSize, count) == -1 || newBytes == -1 || newBytes >= kMaxElementBytes) {
    ref->allocated = 0;
    return 0;
  }
  bool resized = false;
  const int16_t code = ste_WithFrame(globals, [&] { resized = resizeHandle(*ref, newBytes); });
  if (code != kSteOk) {
    ref->allocated = 0;
    ste_RaiseError(globals, code, ref);
    return 0;
  }
  if (!resized || globals.lastError == kSteOutOfMemory) {
    ref->allocated = 0;
    return 0;
  }
  ref->allocated = allocated;
  ref->count = count;
  return 1;
}

// The index is checked against the size of the handle, not `count`, so spare elements can be
// reached too. An index outside answers the first element rather than null, so the result cannot
// serve as a range check.
std::byte* ste_GetElementPtr(SteMemRef ref, int64_t index, bool lock) {
  if (!ref || !ref->handle) return nullptr;
  if (lock) ste_LockMemRef(ref);
  const int64_t size = handleSize(*ref);
  auto* const data = reinterpret_cast<std::byte*>(ref->handle->data());
  if (ref->elementSize == 0 || size < ref->elementSize) return nullptr;
  if (index >= 0 && (index + 1) * ref->elementSize <= size) return data + index * ref->elementSize;
  return data;
}

// An index outside the elements in use copies nothing: indices may come from a file.
void ste_CopyRecord(SteMemRef ref, int64_t index, void* destination) {
  if (!ref || index < 0 || index >= ref->count) return;
  std::memcpy(destination, ref->handle->data() + index * ref->elementSize, ref->elementSize);
}

std::byte* ste_AppendElements(SteMemRef ref, int64_t n, bool clear) {
  if (!ref || n < 0) return nullptr;
  std::byte* const first = ste_InsertElements(ref, ref->count, n);
  if (first && clear) std::memset(first, 0, static_cast<size_t>(n * ref->elementSize));
  return first;
}

// Success leaves the reference locked: one level is dropped before the resize and one taken after
// it, so an unlocked reference comes out with one lock and a locked one with its old count. The
// caller unlocks when done with the pointer. This holds for `ste_AppendElements` too, which passes
// the end as index.
std::byte* ste_InsertElements(SteMemRef ref, int64_t index, int64_t n) {
  if (!ref || n < 0 || index < 0 || index > ref->count) return nullptr;
  bool wasLocked = false;
  lockForResize(ref, wasLocked);
  const int64_t oldCount = ref->count;
  const int ok = ste_SetMemRefCount(ref, oldCount + n);
  if (!ok) {
    // Nothing was inserted: the lock balance is as it was.
    if (wasLocked) ++ref->lockCount;
    return nullptr;
  }
  std::byte* const data = relock(ref);
  if (!data) return nullptr;
  const int64_t size = ref->elementSize;
  // The tail may overlap its new place, hence memmove: inserting 2 elements at index 1 of 5 moves
  // elements 1 to 4 up to 3 to 6.
  std::memmove(data + (index + n) * size, data + index * size, static_cast<size_t>((oldCount - index) * size));
  return data + index * size;
}

// The range is kept within the elements in use.
void ste_DeleteElements(SteMemRef ref, int64_t index, int64_t n) {
  if (!ref || index < 0 || index >= ref->count || n <= 0) return;
  // With 10 elements, deleting 5 from index 8 removes just 2. The handle keeps its size, so the
  // freed places become spare room.
  n = std::min(n, ref->count - index);
  auto* const data = reinterpret_cast<std::byte*>(ref->handle->data());
  const int64_t size = ref->elementSize;
  std::memmove(data + index * size, data + (index + n) * size, static_cast<size_t>((ref->count - index - n) * size));
  ref->count -= n;
}

// Gives the spare room back: with 3 of 8 four-byte elements in use, the handle goes from 32 bytes
// to 12 and the total falls by 20. Afterwards `allocated` equals `count`, so the next growth has
// to resize.
void ste_CompactMemRef(SteMemRef ref) {
  if (!ref || ref->count >= ref->allocated) return;
  const int64_t oldBytes = handleSize(*ref);
  const int64_t newBytes = ref->count * ref->elementSize;
  hostSetSize(*ref->handle, newBytes);
  ref->allocated = ref->count;
  ref->globals->inUseTotal -= oldBytes - newBytes;
  if (handleSize(*ref) < newBytes) ste_RaiseError(*ref->globals, kSteOutOfMemory, ref);
}

// Makes the reference an empty array of a possibly different element size, with room for `extend`
// elements. Whatever it held counts as gone.
void ste_ResetMemRef(SteMemRef ref, int64_t elementSize, int64_t extend) {
  if (!ref) return;
  const int64_t oldBytes = handleSize(*ref);
  const int64_t newBytes = ste_ElementBytes(elementSize, extend);
  ref->elementSize = static_cast<uint16_t>(elementSize);
  ref->extend = static_cast<int16_t>(extend);
  ref->count = 0;
  ref->allocated = extend;
  if (newBytes >= 0 && hostSetSize(*ref->handle, newBytes)) ref->globals->inUseTotal += newBytes - oldBytes;
}

// A destination with another element size is first emptied and switched to the source's size. It
// keeps its own `extend` and owner.
int ste_CopyMemRef(SteMemRef source, SteMemRef destination) {
  if (!source || !destination) return 0;
  if (destination->elementSize != source->elementSize) {
    ste_ResetMemRef(destination, source->elementSize, destination->extend);
  }
  if (!ste_SetMemRefCount(destination, source->count)) return 0;
  const auto bytes = static_cast<size_t>(ste_GetMemRefBytes(source));
  if (bytes) std::memcpy(destination->handle->data(), source->handle->data(), bytes);
  return 1;
}

// The priority fills the low byte of `state`, and -1 leaves it as it is. The mark has no such
// neutral value: each call sets or clears it.
void ste_SetPurgePriority(SteMemRef ref, int priority, bool mark) {
  if (!ref) return;
  if (priority != -1) ref->state = static_cast<uint16_t>((ref->state & 0xFF00) | (priority & 0xFF));
  ref->state = mark ? (ref->state | kSteStateMark) : (ref->state & ~kSteStateMark);
}

// Compares whole 16-bit words, so an odd last byte is ignored: a length of 7 compares 6 bytes.
bool ste_EqualWords(const void* a, const void* b, int64_t byteLength) {
  return std::memcmp(a, b, static_cast<size_t>(byteLength / 2 * 2)) == 0;
}

// The notify call comes first, while header and bytes still exist. Clearing the slot destroys the
// header, which is why the globals, block and slot number are read out before. Locks do not hold
// disposal back. The null answer lets a caller overwrite its dead pointer in one statement.
SteMemRef ste_DisposeMemRef(SteMemRef ref) {
  if (!ref) return nullptr;
  SteMemGlobals& globals = *ref->globals;
  if ((ref->state & kSteStateNotify) && globals.notify) globals.notify(ref, globals, 3);
  globals.inUseTotal -= kSteMemHeaderBytes + handleSize(*ref);
  SteMasterBlock& block = *ref->master;
  const int slot = ref->slot;
  block.slots[slot].reset();
  if (--block.used == 0) block.lowestOwner = block.highestOwner = 0;
  return nullptr;
}

SteMemRef ste_DisposeMemRefIfAny(SteMemRef ref) { return ref ? ste_DisposeMemRef(ref) : nullptr; }

SteMemRef ste_UnlockThenDispose(SteMemRef ref) {
  ste_UnlockMemRef(ref);
  return ste_DisposeMemRefIfAny(ref);
}

SteMemRef ste_DisposeMemRefUnlocked(SteMemRef ref) {
  ste_UnlockMemRefFully(ref);
  return ste_DisposeMemRefIfAny(ref);
}

// Disposal empties a slot but leaves the slot array and the block chain in place, so the walk can
// go on past it.
void ste_DisposeOwnerRefs(SteMemGlobals& globals, int64_t ownerId) {
  for (SteMasterBlock* block = globals.firstBlock.get(); block; block = block->next.get()) {
    if (ownerId < block->lowestOwner || ownerId > block->highestOwner) continue;
    for (auto& slot : block->slots) {
      if (slot && slot->ownerId == ownerId) ste_DisposeMemRefUnlocked(slot.get());
    }
  }
}

// Without `fully`, each reference of the owner loses one lock level; with it, all levels go at
// once.
void ste_UnlockOwnerRefs(SteMemGlobals& globals, int64_t ownerId, bool fully) {
  for (SteMasterBlock* block = globals.firstBlock.get(); block; block = block->next.get()) {
    if (ownerId < block->lowestOwner || ownerId > block->highestOwner) continue;
    for (auto& slot : block->slots) {
      if (!slot || slot->ownerId != ownerId) continue;
      if (fully) {
        ste_UnlockMemRefFully(slot.get());
      } else {
        ste_UnlockMemRef(slot.get());
      }
    }
  }
}

void ste_ReleaseOwnerLocks(SteMemGlobals& globals, int64_t ownerId) { ste_UnlockOwnerRefs(globals, ownerId, true); }

// With neither a purge nor a notify procedure the answer is 0, which lets a caller that has just
// given up the reserve try again with that room. A purge that frees 3000 of 5000 wanted bytes
// lowers the total by 3000 and answers 257.
int16_t ste_PurgeMemory(SteMemGlobals& globals, int64_t wanted, SteMemRef requester) {
  int64_t freed = 0;
  if (globals.purge) {
    freed = globals.purge(globals, requester, wanted);
    globals.inUseTotal -= freed;
    if (freed >= wanted) return kSteOk;
  }
  if (!globals.notify) return freed > 0 ? kStePurgeShortfall : kSteOk;
  return kStePurgeShortfall;
}

// With a positive length the two areas must not overlap, as memcpy requires. A length of -4 copies
// the bytes from address - 4 to address - 1, and there an overlap is allowed.
void ste_CopyBytes(const void* source, void* destination, int64_t length) {
  if (length > 0) {
    std::memcpy(destination, source, static_cast<size_t>(length));
  } else if (length < 0) {
    const auto n = static_cast<size_t>(-length);
    std::memmove(static_cast<std::byte*>(destination) - n, static_cast<const std::byte*>(source) - n, n);
  }
}

void ste_FillBytes(void* address, int64_t length, uint8_t byte) {
  if (length > 0) std::memset(address, byte, static_cast<size_t>(length));
}

}  // namespace ruvi
