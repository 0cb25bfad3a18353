// Memory references: the counted arrays of fixed-size elements that the styled-text engine keeps its byte data in
// (typing and word buffers, import and export buffers, copied text). A reference stays the same while the bytes
// behind it are resized or moved; the references of one document share an owner id, so that they can be unlocked
// after an error and disposed in bulk. All of them are made against one `SteMemGlobals`, which keeps the master
// blocks of slots, the memory budget with its emergency reserve, the purge procedure and the error frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/mem_handle.h"

namespace ruvi {

class IZunHandle;
struct SteErrorFrame;
struct SteMemGlobals;
struct SteMasterBlock;

// Every handle starts with a header of this many bytes, which counts against the budget.
inline constexpr int64_t kSteMemHeaderBytes = 72;
inline constexpr uint16_t kStePurgeDefault = 128;
inline constexpr uint16_t kSteStateMark = 0x2000;
inline constexpr uint16_t kSteStateNotify = 0x8000;
// Purge priorities in use; the purge procedure does not consult them.
inline constexpr int kStePriorityStructure = 255;
inline constexpr int kStePriorityCache = 224;
inline constexpr int kStePriorityRuns = 160;

// One reference: its header and its host handle, which holds allocated x element size bytes.
struct SteMemHeader {
  uint16_t elementSize = 0;
  int16_t extend = 0;
  int64_t count = 0;
  int64_t allocated = 0;
  uint16_t lockCount = 0;
  uint16_t state = kStePurgeDefault;
  int64_t ownerId = 0;
  int64_t accessCount = 0;
  SteMemGlobals* globals = nullptr;
  SteMasterBlock* master = nullptr;
  int slot = 0;
  Ref<MemHandle> handle;
};
using SteMemRef = SteMemHeader*;

inline constexpr int kSteSlotsPerBlock = 255;
inline constexpr int64_t kSteFirstBlockBytes = 2072;
inline constexpr int64_t kSteLaterBlockBytes = 2816;

// 255 slots, the next block, the number of used slots and the lowest and highest owner id of its references.
struct SteMasterBlock {
  std::array<std::unique_ptr<SteMemHeader>, kSteSlotsPerBlock> slots;
  std::unique_ptr<SteMasterBlock> next;
  int used = 0;
  int64_t lowestOwner = 0;
  int64_t highestOwner = 0;
};

using SteFatalHandler = void (*)(int16_t code, int64_t value);
using SteNotifyProc = void (*)(SteMemRef ref, SteMemGlobals& globals, int verb);
using StePurgeProc = int64_t (*)(SteMemGlobals& globals, SteMemRef requester, int64_t wanted);
using SteNoFrameHandler = void (*)(SteMemGlobals& globals);

inline constexpr int16_t kSteMemSignature = 0x7777;
inline constexpr int16_t kSteMemVersion = 143;
inline constexpr int64_t kSteReserveBytes = 0x4000;
inline constexpr int64_t kSteInitialInUse = 0x4800;
inline constexpr int64_t kStePurgeSlack = 0x10000;
inline constexpr int64_t kSteUnlimitedBudget = 0x7FFFFFFF;

struct SteMemGlobals {
  SteMemGlobals();
  ~SteMemGlobals();
  SteMemGlobals(const SteMemGlobals&) = delete;
  SteMemGlobals& operator=(const SteMemGlobals&) = delete;

  int16_t signature = 0;
  int16_t version = 0;
  std::unique_ptr<SteMasterBlock> firstBlock;
  Ref<MemHandle> reserve;
  SteMasterBlock* currentBlock = nullptr;
  int nextFreeSlot = 0;
  int64_t inUseTotal = 0;
  int64_t budget = 0;
  int64_t purgeSlack = 0;
  SteFatalHandler fatalHandler = nullptr;
  SteNotifyProc notify = nullptr;
  StePurgeProc purge = nullptr;
  SteMemRef disposeAtExit = nullptr;
  // Document references for the purge procedure; nothing in the engine fills it.
  SteMemRef documentList = nullptr;
  int64_t idCounter = 0;
  int64_t currentOwnerId = 0;
  SteMemRef errorRef = nullptr;
  SteErrorFrame* topFrame = nullptr;
  SteNoFrameHandler noFrameHandler = nullptr;
  int16_t lastError = 0;
};

// The host allocator all engines of the process share; without one, handles are plain blocks.
void ste_AcquireHandleInterface(IZunHandle* handles);
void ste_ReleaseHandleInterface();

int64_t ste_ElementBytes(int64_t elementSize, int64_t count);

void ste_InitMemGlobals(SteMemGlobals& globals, int64_t budget);
void ste_DisposeMemGlobals(SteMemGlobals& globals);

SteMemRef ste_NewMemRef(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend, bool clear);
SteMemRef ste_NewMemRefOwned(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend,
                             int64_t ownerId);
SteMemRef ste_NewMemRefOwnedClear(SteMemGlobals& globals, int64_t elementSize, int64_t count, int64_t extend,
                                  int64_t ownerId);
SteMemRef ste_DuplicateMemRef(SteMemRef ref);
SteMemRef ste_DuplicateMemRefOwned(SteMemRef ref, int64_t ownerId);

std::byte* ste_LockMemRef(SteMemRef ref);
void ste_UnlockMemRef(SteMemRef ref);
uint16_t ste_GetMemRefLockCount(SteMemRef ref);
int ste_UnlockMemRefFully(SteMemRef ref);
SteMemHeader* ste_LockRaw(SteMemRef ref);
void ste_UnlockRaw(SteMemRef ref);

int64_t ste_GetMemRefCount(SteMemRef ref);
int64_t ste_GetElementSize(SteMemRef ref);
int64_t ste_GetMemRefBytes(SteMemRef ref);
int64_t ste_GetMemRefOwner(SteMemRef ref);
SteMemGlobals* ste_GetMemRefGlobals(SteMemRef ref);
uint16_t ste_GetMemRefFlags(SteMemRef ref);
int ste_SetMemRefCount(SteMemRef ref, int64_t count);
std::byte* ste_GetElementPtr(SteMemRef ref, int64_t index, bool lock);
void ste_CopyRecord(SteMemRef ref, int64_t index, void* destination);
std::byte* ste_AppendElements(SteMemRef ref, int64_t n, bool clear);
std::byte* ste_InsertElements(SteMemRef ref, int64_t index, int64_t n);
void ste_DeleteElements(SteMemRef ref, int64_t index, int64_t n);
void ste_CompactMemRef(SteMemRef ref);
void ste_ResetMemRef(SteMemRef ref, int64_t elementSize, int64_t extend);
int ste_CopyMemRef(SteMemRef source, SteMemRef destination);
void ste_SetPurgePriority(SteMemRef ref, int priority, bool mark);
bool ste_EqualWords(const void* a, const void* b, int64_t byteLength);

SteMemRef ste_DisposeMemRef(SteMemRef ref);
SteMemRef ste_DisposeMemRefIfAny(SteMemRef ref);
SteMemRef ste_UnlockThenDispose(SteMemRef ref);
SteMemRef ste_DisposeMemRefUnlocked(SteMemRef ref);
void ste_DisposeOwnerRefs(SteMemGlobals& globals, int64_t ownerId);
void ste_UnlockOwnerRefs(SteMemGlobals& globals, int64_t ownerId, bool fully);
void ste_ReleaseOwnerLocks(SteMemGlobals& globals, int64_t ownerId);

// Asks the purge procedure for `wanted` bytes: 0 when it freed enough, 257 when it freed too little.
int16_t ste_PurgeMemory(SteMemGlobals& globals, int64_t wanted, SteMemRef requester);

// A negative length copies the -length bytes just below each address, from the top down, so that a destination
// above an overlapping source keeps the data.
void ste_CopyBytes(const void* source, void* destination, int64_t length);
void ste_FillBytes(void* address, int64_t length, uint8_t byte);

}  // namespace ruvi
