/*
 * Exercises the memory refs, growable arrays of fixed-size elements, together with the error
 * frames that failures jump to. Each test works on its own SteMemGlobals, set up and disposed of
 * by the fixture, which holds the byte total, the current owner id, the reserve and the top error
 * frame. The tests follow a ref's element count, allocated room and lock count through growth,
 * deletion and refused requests. To show memory running out, one test puts RefusingHandles in
 * place of the host's allocator for its duration.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interfaces/host/memory.h"
#include "platform/base/component.h"
#include "styledtext/memory/error_frame.h"
#include "styledtext/memory/mem_ref.h"

namespace ruvi {
namespace {

// A host allocator that refuses every block above a size, so that running out can be shown.
class RefusingHandles final : public Component<IZunHandle> {
 public:
  explicit RefusingHandles(size_t limit) : limit_(limit) {}
  Ref<MemHandle> Alloc(size_t size) override { return size > limit_ ? nullptr : hdl_New(size); }
  Ref<MemHandle> AllocClear(size_t size) override { return Alloc(size); }
  size_t GetSize(const MemHandle* handle) override { return handle->size(); }
  // The limit is tested first, so a refused resize never reaches the handle and its contents stay
  // as they were.
  bool SetSize(MemHandle* handle, size_t size) override { return size <= limit_ && handle->resize(size); }
  uint8_t* Lock(MemHandle* handle) override { return handle->data(); }
  int32_t GetFreeMemory() override { return 0; }

 private:
  size_t limit_;
};

class MemRefTest : public testing::Test {
 protected:
  void SetUp() override { ste_InitMemGlobals(globals, 0); }
  void TearDown() override { ste_DisposeMemGlobals(globals); }
  SteMemGlobals globals;
};

TEST_F(MemRefTest, GrowsIntoItsSlackThenByTheExtend) {
  const SteMemRef empty = ste_NewMemRef(globals, 8, 0, 0, true);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(ste_GetElementPtr(empty, 0, false), nullptr);

  // Two elements of four bytes in use, with room for three more. The final true hands the ref back
  // already locked once.
  const SteMemRef ref = ste_NewMemRef(globals, 4, 2, 3, true);
  const int64_t inUse = globals.inUseTotal;
  // 2 + 3 just fills the five elements allocated, so neither the allocation nor the byte total
  // moves. The true adds a lock, which is given back below.
  ASSERT_NE(ste_AppendElements(ref, 3, true), nullptr);
  EXPECT_EQ(ref->allocated, 5);
  EXPECT_EQ(globals.inUseTotal, inUse);
  ste_UnlockMemRef(ref);

  auto* const fourth = ste_GetElementPtr(ref, 3, false);
  std::memcpy(fourth, "abcd", 4);
  // The sixth element no longer fits, so the room becomes 6 + 3 = 9 elements, four more than
  // before at four bytes each.
  ASSERT_NE(ste_AppendElements(ref, 1, false), nullptr);
  EXPECT_EQ(ste_GetMemRefCount(ref), 6);
  EXPECT_EQ(ref->allocated, 9);
  EXPECT_EQ(globals.inUseTotal, inUse + 4 * 4);
  // The address is asked for again because growing may move the block; `fourth` must not be used
  // after the append.
  EXPECT_EQ(std::memcmp(ste_GetElementPtr(ref, 3, false), "abcd", 4), 0);
  // Past the handle's room the answer is element 0, not null.
  EXPECT_EQ(ste_GetElementPtr(ref, 9, false), ste_GetElementPtr(ref, 0, false));
  // The lock from creation is the one that remains.
  EXPECT_EQ(ste_GetMemRefLockCount(ref), 1);
}

TEST_F(MemRefTest, InsertAndAppendKeepTheCallersLocks) {
  const SteMemRef ref = ste_NewMemRef(globals, 1, 4, 0, false);
  std::memcpy(ste_LockMemRef(ref), "abcd", 4);
  // Opens a gap of two after 'a' and returns its address; "bcd" moves up to index 3.
  std::byte* const inserted = ste_InsertElements(ref, 1, 2);
  std::memcpy(inserted, "XY", 2);
  EXPECT_EQ(ste_GetMemRefLockCount(ref), 1);
  EXPECT_EQ(std::memcmp(ste_GetElementPtr(ref, 0, false), "aXYbcd", 6), 0);
  ste_DeleteElements(ref, 0, 3);
  EXPECT_EQ(std::memcmp(ste_GetElementPtr(ref, 0, false), "bcd", 3), 0);
  EXPECT_EQ(ste_GetMemRefCount(ref), 3);
  // Ranges and indices beyond the elements in use, as a damaged file may name them, touch nothing outside.
  ste_DeleteElements(ref, 2, 100);
  // Of the hundred elements asked for only one existed from index 2 on, so 3 becomes 2.
  EXPECT_EQ(ste_GetMemRefCount(ref), 2);
  ste_DeleteElements(ref, -1, 1);
  ste_DeleteElements(ref, 5, 1);
  EXPECT_EQ(ste_GetMemRefCount(ref), 2);
  char record = '?';
  // Only indices 0 and 1 are in use, so the copy leaves `record` as it was.
  ste_CopyRecord(ref, 7, &record);
  EXPECT_EQ(record, '?');
  ste_CopyRecord(ref, 1, &record);
  EXPECT_EQ(record, 'c');
}

TEST_F(MemRefTest, MasterBlocksAndOwnerIds) {
  std::vector<SteMemRef> refs;
  // Enough refs to fill the first master block, so that the next one made has to open a second.
  for (int i = 0; i < 255; ++i) refs.push_back(ste_NewMemRef(globals, 1, 1, 0, true));
  globals.currentOwnerId = 7;
  const SteMemRef second = ste_NewMemRef(globals, 1, 1, 0, true);
  // Takes its owner id from the argument, whereas `second` got 7 from currentOwnerId. Both land in
  // the same block, whose owner range becomes 7 to 8.
  const SteMemRef sibling = ste_NewMemRefOwned(globals, 1, 1, 0, 8);
  EXPECT_NE(second->master, refs.front()->master);
  EXPECT_EQ(second->master->lowestOwner, 7);
  EXPECT_EQ(second->master->highestOwner, 8);

  ste_LockMemRef(sibling);
  ste_LockMemRef(sibling);
  // Releases one lock of each ref of that owner, not all of them: two become one.
  ste_UnlockOwnerRefs(globals, 8, false);
  EXPECT_EQ(ste_GetMemRefLockCount(sibling), 1);
  ste_DisposeOwnerRefs(globals, 7);  // `second` is gone with its owner; its sibling shares the block
  EXPECT_EQ(sibling->master->used, 1);
  EXPECT_EQ(sibling->ownerId, 8);
  ste_DisposeMemRef(sibling);
  // Reached through the first block, as both refs of the second are gone. With nothing left in it,
  // its owner range falls back to 0.
  EXPECT_EQ(refs.front()->master->next->lowestOwner, 0);
  EXPECT_EQ(refs.front()->master->next->highestOwner, 0);
}

TEST_F(MemRefTest, SizesThatWouldOverflowAreRefused) {
  struct Case {
    int64_t elementSize, count, bytes;
  };
  // For elements larger than one byte the product must stay within 0x7FFFFFFF: 4 x 0x1FFFFFFF =
  // 0x7FFFFFFC passes, while 2 x 0x40000000 = 0x80000000 gives -1. With one-byte elements the
  // count comes back unchanged, however large.
  for (const auto& [size, count, bytes] : std::vector<Case>{{0, 5, 0},
                                                            {4, 0, 0},
                                                            {1, INT64_MAX, INT64_MAX},
                                                            {2, 0x40000000, -1},
                                                            {4, 0x1FFFFFFF, 0x7FFFFFFC},
                                                            {8, 0x10000000, -1},
                                                            {16, 0x08000000, -1}}) {
    EXPECT_EQ(ste_ElementBytes(size, count), bytes) << size << " x " << count;
  }
  EXPECT_EQ(ste_NewMemRef(globals, 1, -1, 0, false), nullptr);
  EXPECT_EQ(ste_NewMemRef(globals, 4, 0x20000000, 0, false), nullptr);
  const SteMemRef ref = ste_NewMemRef(globals, 8, 1, 0, false);
  EXPECT_EQ(ste_SetMemRefCount(ref, -1), 0);
  // 8 x 0x10000000 is 0x80000000, one past the limit. Zero reports the refusal and the count stays
  // at 1.
  EXPECT_EQ(ste_SetMemRefCount(ref, 0x10000000), 0);
  EXPECT_EQ(ste_GetMemRefCount(ref), 1);
  // A growth that fails leaves the locks as they were, whether or not the caller held one.
  EXPECT_EQ(ste_AppendElements(ref, 0x10000000, false), nullptr);
  EXPECT_EQ(ste_GetMemRefLockCount(ref), 0);
  ste_LockMemRef(ref);
  EXPECT_EQ(ste_InsertElements(ref, 0, 0x10000000), nullptr);
  EXPECT_EQ(ste_GetMemRefLockCount(ref), 1);
}

TEST_F(MemRefTest, BackwardCopyKeepsOverlappingBytes) {
  char text[] = "abcdefghijklmnopqrstuvwxyz";
  // With a negative count both pointers stand just past their ranges and the copy runs downwards,
  // from 19 to 22 first and 0 to 3 last. Going upwards would overwrite 'd' before it was read and
  // repeat "abc" all along.
  ste_CopyBytes(text + 20, text + 23, -20);
  EXPECT_STREQ(text, "abcabcdefghijklmnopqrstxyz");
}

// The handler receives nothing but a code and a number, so it reports through a global.
int gFatalCode = 0;
void noteFatal(int16_t code, int64_t) { gFatalCode = code; }

TEST_F(MemRefTest, ErrorsJumpToTheNearestFrame) {
  const SteMemRef held = ste_NewMemRef(globals, 1, 1, 0, false);
  ste_LockMemRef(held);
  bool skipped = true;
  // The error is raised two calls deep to show that the jump leaves both: neither assignment to
  // `skipped` may run. The frame's call then returns the code raised.
  const int16_t code = ste_WithFrame(globals, [&] {
    ste_LockMemRef(held);
    [&] {
      ste_RaiseError(globals, kStePurgeShortfall, held);
      skipped = false;
    }();
    skipped = false;
  });
  EXPECT_EQ(code, kStePurgeShortfall);
  EXPECT_TRUE(skipped);
  EXPECT_EQ(globals.errorRef, held);
  EXPECT_EQ(globals.topFrame, nullptr);
  // One lock was taken outside the frame and one inside it; this drops both, whatever level took
  // them.
  ste_ReleaseOwnerLocks(globals, held->ownerId);
  EXPECT_EQ(ste_GetMemRefLockCount(held), 0);

  globals.fatalHandler = noteFatal;
  // The frame above is closed, so the handler is called, and with kSteNoErrorFrame instead of the
  // code raised.
  ste_RaiseError(globals, kStePurgeShortfall, nullptr);
  EXPECT_EQ(gFatalCode, kSteNoErrorFrame);
}

TEST_F(MemRefTest, RunningOutReachesTheFrameAsOutOfMemory) {
  // Blocks up to 65536 bytes are granted; the requests for 1 << 20 below are refused.
  RefusingHandles handles(1 << 16);
  ste_AcquireHandleInterface(&handles);
  // The reserve is spent on the first failure; the purge frees nothing, and the frame sees -108.
  const int16_t code = ste_WithFrame(globals, [&] { ste_NewMemRef(globals, 1, 1 << 20, 0, false); });
  EXPECT_EQ(code, kSteOutOfMemory);
  EXPECT_EQ(globals.reserve, nullptr);
  // With no frame open the failure is only the null result.
  EXPECT_EQ(ste_NewMemRef(globals, 1, 1 << 20, 0, false), nullptr);
  // A resize that cannot be had fails without raising and keeps the count.
  const SteMemRef ref = ste_NewMemRef(globals, 1, 16, 0, false);
  EXPECT_EQ(ste_SetMemRefCount(ref, 1 << 20), 0);
  EXPECT_EQ(ste_GetMemRefCount(ref), 16);
  // `handles` is a local of this test, so it is given up before the test returns and TearDown
  // runs.
  ste_ReleaseHandleInterface();
}

}  // namespace
}  // namespace ruvi
