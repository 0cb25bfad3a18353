#include <algorithm>
#include <random>

#include "engine_fixture.h"
#include "styledtext/hooks/document_hooks.h"
#include "styledtext/hooks/text_hooks.h"
#include "styledtext/links/links.h"
#include "styledtext/positions/position_cache.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/runs/text_bounds.h"
#include "styledtext/selection/selection.h"

namespace ruvi {
namespace {

using RunsTest = EngineTest;
using Bounds = std::pair<int64_t, int64_t>;

TEST(RunLookup, AnswersTheLastOfRunsThatStartTogether) {
  const SteRunList runs = {{0, 0}, {5, 1}, {5, 2}, {9, 3}, {12, 0}};
  struct Case {
    int64_t offset;
    size_t run;
  };
  for (const auto& [offset, run] : std::vector<Case>{{0, 0}, {4, 0}, {5, 2}, {8, 2}, {9, 3}, {11, 3}}) {
    EXPECT_EQ(ste_FindRunAtOffset(runs, offset), run) << offset;
  }
  EXPECT_EQ(ste_FindRunAtOffset({{0, 0}, {2, 0}}, 1), 0u);
  EXPECT_EQ(ste_FindRunAtOffset({{0, 0}, {0, 1}, {4, 0}}, 0), 0u);
}

// The chunked run list against a plain vector taking the same steps: runs going in and out anywhere, whole ranges
// erased, every start from some run on moved, starts and whole runs written in place, copies and moves; the list
// grows to a few thousand runs and shrinks back, so that chunks are cut, emptied and packed again.
TEST(RunList, AgreesWithAPlainVector) {
  SteRunList list;
  std::vector<SteRun> plain;
  std::mt19937 random(5);
  const auto expectSame = [&](int step) {
    ASSERT_EQ(list.size(), plain.size()) << step;
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(list[i], plain[i]) << "step " << step << " run " << i;
    if (!plain.empty()) {
      ASSERT_EQ(list.begin()[std::ssize(plain) / 2], plain[plain.size() / 2]);
    }
  };
  size_t longest = 0;
  for (int step = 0; step < 9000; ++step) {
    const size_t size = plain.size();
    longest = std::max(longest, size);
    const size_t at = random() % (size + 1);
    const int op = static_cast<int>(random() % 10);
    const bool growing = (step / 3000) % 2 == 0;
    if (op < (growing ? 6 : 3) || size == 0) {
      const SteRun run(static_cast<int64_t>(random() % 1000), static_cast<uint16_t>(step % 7), step);
      list.insert(list.begin() + static_cast<ptrdiff_t>(at), run);
      plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), run);
    } else if (op < 7 && at < size) {
      const size_t to = std::min(size, at + 1 + random() % (growing ? 3 : 40));
      list.erase(list.begin() + static_cast<ptrdiff_t>(at), list.begin() + static_cast<ptrdiff_t>(to));
      plain.erase(plain.begin() + static_cast<ptrdiff_t>(at), plain.begin() + static_cast<ptrdiff_t>(to));
    } else if (op < 8) {
      const int64_t delta = static_cast<int64_t>(random() % 21) - 10;
      list.shiftFrom(at, delta);
      for (size_t i = at; i < size; ++i) plain[i].setStart(plain[i].start() + delta);
    } else if (op < 9 && at < size) {
      list[at].setStart(list[at].start() + 3);
      plain[at].setStart(plain[at].start() + 3);
      const SteRun replaced(7, 1, 2);
      list[size - 1 - at] = replaced;
      plain[size - 1 - at] = replaced;
    } else {
      SteRunList copy = list;
      list = std::move(copy);
      EXPECT_TRUE(copy.empty());
    }
    expectSame(step);
  }
  EXPECT_GT(longest, 1000u);
  // A copy keeps its starts when the list it came from moves on.
  const SteRun kept = list.front();
  list.shiftFrom(0, 100);
  EXPECT_EQ(kept.start() + 100, list.front().start());
  EXPECT_EQ(SteRunList(list.begin(), list.end()), list);

  // In a list in order of start, the bounds of an offset agree with a search of the vector, runs starting together
  // and offsets before, between and after the runs included.
  plain.clear();
  for (int i = 0; i < 700; ++i) plain.emplace_back(i / 3 * 2, 0);
  list.assign(plain.begin(), plain.end());
  const auto starts = [](const SteRun& run) { return run.start(); };
  for (int64_t offset = -1; offset < 470; ++offset) {
    EXPECT_EQ(list.upperBound(offset),
              static_cast<size_t>(std::ranges::upper_bound(plain, offset, {}, starts) - plain.begin()));
    EXPECT_EQ(list.lowerBound(offset),
              static_cast<size_t>(std::ranges::lower_bound(plain, offset, {}, starts) - plain.begin()));
  }
  // Lookups answer from the place of the last one where it still holds: bounds asked near and far between changes
  // that keep the order agree with the vector too.
  for (int step = 0; step < 3000; ++step) {
    const size_t at = random() % plain.size();
    switch (random() % 4) {
      case 0: {
        const SteRun run(plain[at].start(), 1);
        list.insert(list.begin() + static_cast<ptrdiff_t>(at), run);
        plain.insert(plain.begin() + static_cast<ptrdiff_t>(at), run);
        break;
      }
      case 1:
        if (plain.size() > 100) {
          list.erase(list.begin() + static_cast<ptrdiff_t>(at));
          plain.erase(plain.begin() + static_cast<ptrdiff_t>(at));
        }
        break;
      case 2: {
        const auto delta = static_cast<int64_t>(random() % 5);
        list.shiftFrom(at, delta);
        for (size_t i = at; i < plain.size(); ++i) plain[i].setStart(plain[i].start() + delta);
        break;
      }
      default: break;
    }
    const int64_t near = plain[at].start() + static_cast<int64_t>(random() % 5) - 2;
    for (const int64_t offset : {near, near + 1, static_cast<int64_t>(random() % 2000)}) {
      ASSERT_EQ(list.upperBound(offset),
                static_cast<size_t>(std::ranges::upper_bound(plain, offset, {}, starts) - plain.begin()))
          << "step " << step << " offset " << offset;
      ASSERT_EQ(list.lowerBound(offset),
                static_cast<size_t>(std::ranges::lower_bound(plain, offset, {}, starts) - plain.begin()))
          << "step " << step << " offset " << offset;
    }
  }
}

// Over a thousand style runs over a long text, so that the runs fill several chunks: after each insertion, deletion and
// change of style the style at every byte is the one a per-byte model holds.
TEST_F(RunsTest, OverAThousandRunsFollowEveryEdit) {
  insert(std::string(6000, 'a'), 0);
  std::vector<int16_t> model(6000, 0);
  std::mt19937 random(9);
  const auto set = [&](int64_t from, int64_t to, int16_t value) {
    setAttribute(from, to, kAttrBold, value);
    std::fill(model.begin() + from, model.begin() + to, value);
  };
  for (int64_t at = 0; at + 10 < 6000; at += 10) set(at, at + 5, static_cast<int16_t>(1 + at % 3));
  ASSERT_GT(document->styleRuns.size(), 1000u);
  for (int step = 0; step < 150; ++step) {
    const auto size = static_cast<int64_t>(model.size());
    const auto at = static_cast<int64_t>(random() % static_cast<uint64_t>(size));
    const int64_t to = std::min<int64_t>(size, at + 1 + static_cast<int64_t>(random() % 40));
    if (step % 3 == 0) {
      const int16_t style = at > 0 ? model[static_cast<size_t>(at - 1)] : model[0];
      document->insertionStyle = kSteNoIndex;
      insert(std::string(static_cast<size_t>(to - at), 'b'), at);
      model.insert(model.begin() + at, static_cast<size_t>(to - at), style);
    } else if (step % 3 == 1) {
      const SteRange range{at, to};
      ste_DeleteRange(*document, &range, 0);
      model.erase(model.begin() + at, model.begin() + to);
    } else {
      set(at, to, static_cast<int16_t>(step % 4));
    }
    ASSERT_EQ(attributeAt(kAttrBold), model) << "step " << step;
    expectConsistent(*document);
  }
}

// A run that names no entry, as a damaged file may leave one, reads as the first entry of its table.
TEST_F(RunsTest, ARunNamingNoEntryReadsAsTheFirst) {
  insert("abc", 0);
  document->styleRuns[0].runIndex = 9;
  document->paragraphRuns[0].runIndex = 9;
  EXPECT_EQ(&ste_StyleAtOffset(*document, 1), &document->styleTable[0]);
  EXPECT_EQ(&ste_ParagraphFormatAtOffset(*document, 1), &document->paragraphTable[0]);
  document->styleRuns[0].runIndex = 0;
  document->paragraphRuns[0].runIndex = 0;
}

TEST_F(RunsTest, EqualNeighboursMergeAndUnusedStylesGo) {
  insert("abcdefghij", 0);
  setAttribute(2, 4, kAttrBold, 1);
  setAttribute(6, 8, kAttrItalic, 1);
  ASSERT_EQ(document->styleTable.size(), 3u);
  setAttribute(2, 4, kAttrBold, 0);
  // The bold entry is gone and the italic one moved down to take its place.
  EXPECT_EQ(document->styleTable.size(), 2u);
  EXPECT_EQ(document->styleRuns.size(), 4u);
  EXPECT_EQ(attributeAt(kAttrItalic), (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
  expectConsistent(*document);

  // Adding an equal style makes no entry.
  SteStyleRecord copy = document->styleTable[1];
  EXPECT_EQ(ste_FindOrAddStyle(*document, nullptr, kReasonApply, copy), 1);
  EXPECT_EQ(document->styleTable.size(), 2u);
}

TEST_F(RunsTest, RangeListsAreOrderedAndDisjoint) {
  insert(std::string(50, 'x'), 0);
  SteRange pair{20, 5};
  EXPECT_EQ(ste_BuildRangeList(*document, &pair, false, false), (std::vector<SteRange>{{5, 20}}));
  document->selectionPoints = {{}, {}, {}, {}};
  document->selectionPoints[0].offset = 30;
  document->selectionPoints[1].offset = 40;
  document->selectionPoints[2].offset = 35;
  document->selectionPoints[3].offset = 10;
  document->selectionPairCount = 2;
  EXPECT_EQ(ste_BuildRangeList(*document, nullptr, false, false), (std::vector<SteRange>{{10, 35}, {35, 40}}));
}

TEST_F(RunsTest, TableEntriesAreNormalisedAsTheyGoIn) {
  SteStyleRecord style = document->styleTable[0];
  style.attributes[kAttrSmallCaps] = -1;
  ste_AddSmallCapsCompanion(*document, style);
  EXPECT_EQ(document->styleTable[static_cast<size_t>(style.smallCapsStyle)].pointSize, 9 << 16);
  style.attributes[kAttrSmallCaps] = 50;
  ste_AddSmallCapsCompanion(*document, style);
  EXPECT_EQ(document->styleTable[static_cast<size_t>(style.smallCapsStyle)].pointSize, 6 << 16);

  SteParagraphRecord format = document->paragraphTable[0];
  // A first line may start left of the margin; the margins themselves are never negative.
  format.leftIndent = -10;
  format.firstIndent = -30;
  const uint16_t index = ste_AddParagraphFormat(*document, kReasonApply, nullptr, format);
  EXPECT_EQ(document->paragraphTable[index].leftIndent, 0);
  EXPECT_EQ(document->paragraphTable[index].firstIndent, -30);
}

TEST_F(RunsTest, CharacterClasses) {
  insert("a b\x7F\r", 0);
  struct Case {
    int64_t offset;
    uint64_t mask, answer;
  };
  for (const auto& [offset, mask, answer] : std::vector<Case>{
           {0, 0x1, 0}, {1, 0x1, 1}, {4, 0x1, 1}, {3, 0xFF, 0x80}, {4, 0x100, 0x100}, {1, 0x4, 0x4}, {0, 0x36, 0x30}}) {
    EXPECT_EQ(ste_GetCharClass(*document, offset, mask), answer) << offset << " " << mask;
  }
  // A change of font face ends a word.
  SteFontRecord font = document->fontTable[0];
  ste_SetFontNameText(font.name, "Other");
  font.defaultFace = 3;
  SteStyleRecord style = document->styleTable[0];
  style.fontIndex = static_cast<int16_t>(ste_FindOrAddFont(*document, font));
  const uint16_t other = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  SteRunChange change;
  change.document = document.get();
  ste_ApplyOverRuns(
      *document, document->styleRuns, change, [other](SteRunChange&, const SteRun&) { return other; }, 1, 5);
  EXPECT_EQ(ste_GetCharClass(*document, 0, 0x36), 0x36u);
}

TEST_F(RunsTest, WordAndParagraphBounds) {
  insert("one two\rthree\rfour", 0);
  int64_t start = 0;
  int64_t end = 0;
  ste_FindWord(*document, 5, start, end, false, false);
  EXPECT_EQ(Bounds(start, end), Bounds(4, 7));
  ste_FindWord(*document, 1, start, end, false, true);
  EXPECT_EQ(Bounds(start, end), Bounds(0, 4));
  ste_GetParagraphBounds(*document, 10, &start, &end);
  EXPECT_EQ(Bounds(start, end), Bounds(8, 14));

  // A break in hidden text ends no paragraph.
  setAttribute(13, 14, kAttrHidden, 1);
  ste_GetParagraphBounds(*document, 10, &start, &end);
  EXPECT_EQ(Bounds(start, end), Bounds(8, 18));
}

TEST_F(RunsTest, TabPositions) {
  SteStyleWalker walker;
  ste_OpenWalker(*document, 0, walker, true);
  int64_t index = 0;
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 0, 0, 1000, "", 0, nullptr, index), 24);
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 24, 0, 1000, "", 0, nullptr, index), 48);

  SteParagraphRecord format = document->paragraphTable[0];
  format.tabCount = 1;
  format.tabs[0] = {3, 200, 0, 0};
  walker.curParagraph = &format;
  const int64_t positions[] = {0, 10, 20, 30, 40, 50};
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 0, 0, 1000, "hello\t", 6, positions, index), 150);
  EXPECT_EQ(index, 0x8000);
  EXPECT_EQ(ste_DefaultTabPosition(*document, walker, 170, 0, 1000, "hello\t", 6, positions, index), 170);
}

// A move reports a change only when the style, a hyperlink or the highlight it stands in may differ.
TEST_F(RunsTest, WalkerReportsChangesAtRunsLinksAndTheHighlight) {
  insert("abcdefghij", 0);
  setAttribute(2, 4, kAttrBold, 1);
  SteStyleWalker walker;
  ste_OpenWalker(*document, 0, walker, true);
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);  // inside the first run
  EXPECT_EQ(ste_MoveWalker(walker, 1), 1);  // onto the bold run
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);
  EXPECT_EQ(ste_MoveWalker(walker, -2), 1);  // back before its start
  EXPECT_EQ(walker.curStyle->attributes[kAttrBold], 0);
  ste_CloseWalker(*document, true);

  SteLinkRecord link;
  link.text = "x";
  const SteRange linked{6, 8};
  ste_AddLink(*document, SteLinkList::Sources, &linked, link, std::nullopt, false);
  ste_OpenWalker(*document, 4, walker, false);
  EXPECT_EQ(ste_MoveWalker(walker, 2), 1);  // onto the link's start
  EXPECT_EQ(ste_MoveWalker(walker, 1), 0);  // inside it
  EXPECT_EQ(ste_MoveWalker(walker, 1), 1);  // out of it
  ste_CloseWalker(*document, false);

  // The piece under the walker is highlighted as far as the selection and its run reach.
  ste_SetSelection(*document, 3, 9, 0, 0);
  ste_OpenWalker(*document, 0, walker, false);
  EXPECT_FALSE(walker.highlighted);
  ste_SetWalkerOffset(walker, 2);
  EXPECT_TRUE(walker.highlighted);
  EXPECT_EQ(walker.highlightRange, (SteRange{3, 4}));
  EXPECT_EQ(walker.highlightColor, ste_HighlightColor());
  ste_CloseWalker(*document, false);
}

}  // namespace
}  // namespace ruvi
