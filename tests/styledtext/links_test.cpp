/*
 * Checks the link records of a document: how ids are given out, how a new link merges with those
 * it meets, how offsets follow edits, and how links are found, removed and restyled. Each test
 * starts from the same imported text of twenty characters, adds source links through link() and
 * compares what is left through ranges(). Ids count from 1 in the order the links are made, which
 * the tests that name an id rely on.
 */
#include <gtest/gtest.h>

#include "format_fixture.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/links/links.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

class LinksTest : public FormatTest {
 protected:
  void SetUp() override {
    FormatTest::SetUp();
    document = import <SteImportFilter>("0123456789abcdefghij");
  }
  void link(int64_t start, int64_t end, std::string_view text) {
    const SteRange range{start, end};
    ste_NewSourceLink(*document, &range, text, std::nullopt, nullptr, 0, 0, 0, 0, false);
  }
  // Leaves out the last record, which closes the list and is no link: it starts two past the text
  // length. Writing the bound as i + 1 < size also keeps an empty list from wrapping around.
  std::vector<std::pair<int64_t, int64_t>> ranges() const {
    std::vector<std::pair<int64_t, int64_t>> all;
    for (size_t i = 0; i + 1 < document->linkSources.size(); ++i) {
      all.emplace_back(document->linkSources[i].start, document->linkSources[i].end);
    }
    return all;
  }
  SteDocPtr document;
};

TEST_F(LinksTest, NewIdsAreFreeInNestedTextToo) {
  // The only source link sits in nested text and holds id 1, so the next free source id is 2.
  // Targets are numbered separately and still begin at 1.
  SteSubRefPtr nested = ste_NewSubRef(memory);
  SteLinkRecord inner;
  inner.id = 1;
  inner.start = 0;
  inner.end = 1;
  auto& innerLinks = nested->records.front().linkSources;
  innerLinks.insert(innerLinks.begin(), inner);
  document->textBlocks.front().subRefs.push_back(nested);
  EXPECT_EQ(ste_NextFreeLinkId(*document, SteLinkList::Sources), 2);
  EXPECT_EQ(ste_NextFreeLinkId(*document, SteLinkList::Targets), 1);
}

TEST_F(LinksTest, ANewLinkSwallowsTheLinksItTouches) {
  link(2, 4, "a");
  link(8, 10, "b");
  link(14, 16, "c");
  // Overlaps 2-4 and 8-10, so the result runs from the lowest start to the highest end, 2-10,
  // under the new text. 14-16 is not touched and stays.
  link(3, 9, "new");
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{2, 10}, {14, 16}}));
  EXPECT_EQ(document->linkSources[0].text, "new");
  EXPECT_EQ(document->linkSources.back().start, document->textLength + 2);
}

TEST_F(LinksTest, ShiftWithInsertionsAndDeletions) {
  link(4, 8, "x");
  link(12, 14, "y");
  // A positive amount is an insertion at the offset, a negative one a deletion running forward
  // from it. Here 4-8 becomes 7-11 and 12-14 becomes 15-17.
  ste_ShiftLinks(*document, SteLinkList::Sources, 4, 3);  // at a link's start: the link moves
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{7, 11}, {15, 17}}));
  ste_ShiftLinks(*document, SteLinkList::Sources, 9, 2);  // inside it: the link grows
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{7, 13}, {17, 19}}));
  // Takes out 5 to 9. The first link, 7-13, loses its first two characters and closes up to 5-9;
  // the second, 17-19, moves back by four.
  ste_ShiftLinks(*document, SteLinkList::Sources, 5, -4);  // over its start: it shortens
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{5, 9}, {13, 15}}));
  // Takes out 12 to 16, which covers 13-15 entirely.
  ste_ShiftLinks(*document, SteLinkList::Sources, 12, -4);  // the whole of the second: it goes
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{5, 9}}));
}

TEST_F(LinksTest, FindsLinksByTextAndId) {
  link(0, 2, "help.html");
  link(5, 7, "index.html");
  SteLinkRecord found;
  // The answer is the start of the link found, or -1. The last flag ignores case, the one before
  // it accepts a match on the beginning of the text, and an id of 0 does not narrow the search.
  EXPECT_EQ(ste_FindLink(*document, SteLinkList::Sources, 0, {0, "HELP.HTML", false, true}, &found), 0);
  EXPECT_EQ(ste_FindLink(*document, SteLinkList::Sources, 0, {0, "HELP.HTML", false, false}, nullptr), -1);
  EXPECT_EQ(ste_FindLink(*document, SteLinkList::Sources, 0, {0, "ind", true, false}, nullptr), 5);
  // The search begins at offset 1, past the start of the link at 0, so that link is not found.
  EXPECT_EQ(ste_FindLink(*document, SteLinkList::Sources, 1, {0, "help.html", false, false}, nullptr), -1);
  EXPECT_EQ(ste_GetSourceLinkText(*document, 6).value_or(""), "index.html");
  EXPECT_FALSE(ste_GetSourceLinkText(*document, 3));
  EXPECT_TRUE(ste_RemoveSourceLink(*document, 1, false));
  EXPECT_EQ(ranges(), (std::vector<std::pair<int64_t, int64_t>>{{5, 7}}));
}

TEST_F(LinksTest, LinkStatesChangeTheCurrentStyle) {
  link(0, 4, "a");
  // A copy, so the style indices can still be compared after the state changes.
  const SteLinkRecord made = document->linkSources[0];
  EXPECT_NE(made.activeStyle, made.normalStyle);
  EXPECT_TRUE(ste_SetSourceLinkState(*document, 1, SteLinkState::Active, false));
  EXPECT_EQ(document->linkSources[0].currentStyle, made.activeStyle);
  // No link has id 9, so the call reports false; -1 below is accepted although no link has that id
  // either.
  EXPECT_FALSE(ste_SetSourceLinkState(*document, 9, SteLinkState::Visited, false));
  EXPECT_TRUE(ste_SetSourceLinkState(*document, -1, SteLinkState::Normal, false));
  EXPECT_EQ(document->styleTable[made.normalStyle].textColor, kSteSourceNormalColor);
  EXPECT_NE(document->styleTable[made.normalStyle].attributes[kAttrUnderline], 0);
}

}  // namespace
}  // namespace ruvi
