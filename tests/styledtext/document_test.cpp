/*
 * Checks a document's life from creation to disposal: the defaults it takes from the globals,
 * changes to its attributes, device and page information, and what is released or told when it
 * goes. Each test gets fresh memory and globals from the fixture and builds its documents on them.
 * Teardown runs after a test's local documents are gone, so these never outlive the globals they
 * were made from. The hook tests record calls in namespace-scope variables, which they reset just
 * before the step they measure.
 */
#include <gtest/gtest.h>

#include "styledtext/document/document.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/records/style_record.h"

namespace ruvi {
namespace {

class DocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
  }
  // Undoes SetUp in reverse: the globals were initialised on the memory globals, so they go first.
  void TearDown() override {
    ste_DisposeGlobals(globals, 0);
    ste_DisposeMemGlobals(memory);
  }
  SteMemGlobals memory;
  SteGlobals globals;
};

TEST_F(DocumentTest, StartsEmptyWithTheGlobalsDefaults) {
  const SteDocPtr document = ste_NewDefaultDocument(globals);
  ASSERT_TRUE(document);
  EXPECT_EQ(document->textLength, 0);
  // Even with a text length of 0 there is a closing run, at offset 2. Both runs point at table
  // entry 0, which is why its use count below is 2.
  EXPECT_EQ(document->styleRuns, (SteRunList{{0, 0}, {2, 0}}));
  EXPECT_EQ(document->paragraphRuns, (SteRunList{{0, 0}, {2, 0}}));
  EXPECT_EQ(document->styleTable.at(0).useCount, 2);
  EXPECT_EQ(document->paragraphTable.at(0).useCount, 2);
  EXPECT_EQ(document->paragraphTable[0].tabInterval, 24);
  EXPECT_EQ(document->blockSizeLimit, 4096);
  EXPECT_EQ(document->backColor, (SteColor{0xFFFF, 0xFFFF, 0xFFFF, 0}));
  EXPECT_EQ(document->pageInfo.flags(), kPageDefault);
  EXPECT_EQ(document->linkSources.at(0).start, 2);
  EXPECT_TRUE(document->attributes & kDocDefaultDevice);

  // Keys 0 to 26 but 3, 20 and 24, then two high ones, however often the table is reset.
  ste_ResetKeyTable(globals);
  ste_ResetKeyTable(globals);
  // 27 keys less the 3 skipped, plus 2 high ones, make 26. With 3 skipped, index 3 holds key 4.
  ASSERT_EQ(globals.keyTable.size(), 26u);
  EXPECT_EQ(globals.keyTable[3].key, 4);
  EXPECT_EQ(globals.keyTable.back().key, 297);
}

TEST_F(DocumentTest, TheViewStartsAtThePageArea) {
  // The order is top, left, bottom, right, so the origin is {10, 20} and the right edge 400.
  const SteRect page{10, 20, 500, 400};
  SteShape shape = ste_NewShape(&page);
  const SteDocPtr document = ste_NewDocument(globals, -1, nullptr, &shape, nullptr, 0);
  EXPECT_EQ(document->layoutOrigin, (StePoint{10, 20}));
  EXPECT_EQ(document->layoutRight, 400);
}

TEST_F(DocumentTest, AttributesDevicesAndOwners) {
  const SteDocPtr document = ste_NewDefaultDocument(globals);
  EXPECT_TRUE(ste_SetDocAttributes(*document, kDocBoth12));
  // The change of bit 0x1 invalidated the text, which marks the layout changed.
  EXPECT_EQ(document->attributes & ~kDocLayoutChanged, kDocBoth12 | kDocAttr1 | kDocAttr2);
  EXPECT_FALSE(ste_SetDocAttributes(*document, document->attributes));

  // A document's own references go with it; another document's stay.
  const SteDocPtr other = ste_NewDefaultDocument(globals);
  const SteMemRef mine = ste_NewMemRefOwned(memory, 1, 4, 0, document->ownerId);
  const SteMemRef theirs = ste_NewMemRefOwned(memory, 1, 4, 0, other->ownerId);
  // The count of the block holding the other document's reference must drop by exactly one below,
  // for the reference that goes.
  SteMasterBlock* const block = theirs->master;
  const int used = block->used;

  SteDevice device;
  ste_InitDevice(globals, 77, 0, device);
  // Weak, so that the test itself doesn't keep the stack alive. Once the local device is cleared,
  // the document is the last holder, and the stack must expire with it.
  std::weak_ptr<std::vector<SteColor>> stack = device.stateStack;
  ste_SetDevice(*document, device);
  device = {};
  EXPECT_FALSE(document->attributes & kDocDefaultDevice);
  EXPECT_EQ(document->device.changeFlags & kDeviceReplaced, kDeviceReplaced);
  EXPECT_EQ(document->device.port, 77);
  std::weak_ptr<std::vector<SteColor>> shared = other->device.stateStack;

  (void)mine;
  const_cast<SteDocPtr&>(document).reset();
  EXPECT_TRUE(stack.expired());
  EXPECT_EQ(block->used, used - 1);
  EXPECT_EQ(theirs->ownerId, other->ownerId);
  EXPECT_FALSE(shared.expired());
}

int gBrackets = 0;

TEST_F(DocumentTest, PageInformationKeepsItsFlagsAndRedrawsWhenAsked) {
  const SteDocPtr document = ste_NewDefaultDocument(globals);
  // The lambda captures nothing, so its counter lives at namespace scope. Only calls with phase 0
  // count.
  document->hooks.DrawingHook = [](SteDocument&, int phase, int64_t) { gBrackets += phase == 0; };
  // Cleared so that the page bit checked below can only come from the call under test.
  document->device.changeFlags = 0;
  StePageInfo info;
  info.setFlags(kPageRepeats);
  gBrackets = 0;
  ste_SetPageInfo(*document, info, true, 0);
  EXPECT_EQ(document->pageInfo.flags(),
            kPageRepeats | kPageEmptyKeepsFirstLine);  // repeating pages keep the first line
  EXPECT_TRUE(document->device.changeFlags & kDevicePageInfo);
  EXPECT_TRUE(document->attributes & kDocPageInfoChanged);
  EXPECT_EQ(gBrackets, 0);
  info.setFlags(0);
  ste_SetPageInfo(*document, info, false, 1);
  // Flags of 0 are stored as kPageDefault, the value a new document starts with.
  EXPECT_EQ(document->pageInfo.flags(), kPageDefault);
  EXPECT_GT(gBrackets, 0);
}

std::vector<int> gToldReasons;

// A document that goes tells the styles of its runs that ask for it, then every table entry.
TEST_F(DocumentTest, DisposalTellsTheRunStylesAndTheTables) {
  // The style record keeps a pointer to these hooks, so they must outlive the document. Being a
  // copy, they leave those in the globals unchanged.
  static SteStyleHooks hooks = globals.styleHooks;
  hooks.broadcast1 = [](SteDocument&, int reason, SteStyleRecord&, int64_t, int64_t, const char*, int64_t) {
    gToldReasons.push_back(reason);
  };
  hooks.removedFromTable = [](SteDocument&, SteGlobals&, int reason, SteStyleRecord&) {
    // Negated to tell the two hooks apart in one list: 11 comes from a run's style, -11 from a
    // table entry.
    gToldReasons.push_back(-reason);
  };
  SteDocPtr document = ste_NewDefaultDocument(globals);
  document->styleTable[0].hooks = &hooks;
  document->styleTable[0].classFlags |= kClassBroadcast01;
  ste_InsertText(*document, "abc", 3, 0, kInsertRaw, 0, 0);
  // Drops whatever the insertion reported, leaving only the calls made by disposal.
  gToldReasons.clear();
  document.reset();
  EXPECT_EQ(gToldReasons, (std::vector<int>{11, -11}));
}

}  // namespace
}  // namespace ruvi
