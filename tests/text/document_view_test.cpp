#include "text/views/document_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "styledtext/blocks/block_table.h"
#include "styledtext/document/document.h"
#include "styledtext/editing/delete_text.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/engine/globals.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/fonts/colors.h"
#include "styledtext/html/html_styles.h"
#include "styledtext/links/links.h"
#include "styledtext/memory/mem_ref.h"
#include "styledtext/scrolling/scrolling.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"

namespace ruvi {
namespace {

class DocumentViewTest : public testing::Test {
 protected:
  void SetUp() override {
    ste_InitMemGlobals(memory, 0);
    ste_InitGlobals(globals, memory);
    globals.blockSizeLimit = 128;
    document = ste_NewDefaultDocument(globals);
    const SteRect page{0, 0, 1000, 200};
    ste_SetViewRects(*document, &page, &page);
  }
  void TearDown() override {
    view.reset();
    document.reset();
    ste_DisposeGlobals(globals, 0);
    ste_DisposeMemGlobals(memory);
  }
  void insert(const std::string& text, int64_t at) {
    ste_InsertText(*document, text.data(), static_cast<int64_t>(text.size()), at, kInsertRaw, 0, 0);
  }
  CDocumentView& makeView(double width = 200) {
    view = std::make_unique<CDocumentView>(*document);
    view->SetLayoutWidth(width);
    return *view;
  }

  // Walks the lines, which must tile the text and the page one under the other; `each` sees every line's end
  // and box. Answers where the last line ends.
  template <class Each>
  static int64_t walkLines(CDocumentView& v, Each each) {
    int64_t previousEnd = 0, previousBottom = 0;
    for (int64_t line = 1; line <= v.lineCount(); ++line) {
      int64_t first = 0, end = 0;
      v.lineBounds(line, first, end);
      EXPECT_EQ(first, previousEnd) << line;
      SteRect rect;
      v.lineRect(line, true, rect);
      EXPECT_EQ(rect.top, previousBottom) << line;
      EXPECT_GT(rect.bottom, rect.top) << line;
      EXPECT_EQ(v.lineOf(first, true), line) << line;
      each(line, end, rect);
      previousEnd = end;
      previousBottom = rect.bottom;
    }
    return previousEnd;
  }

  SteMemGlobals memory;
  SteGlobals globals;
  SteDocPtr document;
  std::unique_ptr<CDocumentView> view;
};

TEST_F(DocumentViewTest, AnEmptyDocumentHasOneLineAndOneParagraph) {
  CDocumentView& v = makeView();
  EXPECT_EQ(v.lineCount(), 1);
  EXPECT_EQ(v.GetParagraphCount(), 1);
  EXPECT_EQ(v.hitTest({50, 50}, true), 0);
  SteRect caret;
  v.charRect(0, true, 0, caret);
  EXPECT_GT(caret.bottom, caret.top);
}

TEST_F(DocumentViewTest, LinesAnswerFromTheirBoxes) {
  insert("one two three four five six seven eight nine ten\rsecond\r", 0);
  CDocumentView& v = makeView(80);
  ASSERT_GE(v.lineCount(), 4);  // the wrapped paragraph, "second" and the empty last line
  EXPECT_EQ(walkLines(v, [](int64_t, int64_t, const SteRect&) {}), 56);
  // Home and End of the "second" line come from its bounds: the break belongs to the line.
  int64_t first = 0, end = 0;
  v.lineBounds(v.lineOf(52, true), first, end);
  EXPECT_EQ(first, 49);
  EXPECT_EQ(end, 56);
  // Below the text: its end. Right of "second": before its break.
  EXPECT_EQ(v.hitTest({5000, 5}, true), 56);
  SteRect rect;
  v.lineRect(v.lineOf(50, true), true, rect);
  EXPECT_EQ(v.hitTest({(rect.top + rect.bottom) / 2, 190}, true), 55);
}

TEST_F(DocumentViewTest, AParagraphLongerThanABlockGoesOnOnTheSameLine) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  insert(text + "end\rnext", 0);
  ASSERT_GT(document->textBlocks.size(), 2u);
  CDocumentView& v = makeView(200);
  // Every line of the paragraph but its last is full, whatever block its words are in.
  const int64_t paragraphEnd = static_cast<int64_t>(text.size()) + 4;
  const int64_t last = v.lineOf(paragraphEnd - 1, true);
  const int64_t end = walkLines(v, [&](int64_t line, int64_t lineEnd, const SteRect& rect) {
    if (line >= last) return;
    EXPECT_GT(rect.right, 140) << line;
    // Right of a line's end: the end of that line, before the blank that wrapped it.
    EXPECT_EQ(v.hitTest({(rect.top + rect.bottom) / 2, 199}, true), lineEnd - 1) << line;
  });
  EXPECT_EQ(end, paragraphEnd + 4);

  // Whatever the width, a word that does not fit after the end of the block before starts the next line.
  for (int width = 150; width < 320; width += 7) {
    v.SetLayoutWidth(width);
    walkLines(v, [&](int64_t line, int64_t, const SteRect& rect) {
      EXPECT_LE(rect.right, width + 4) << width << " " << line;  // a blank may hang past the edge
    });
  }
}

// A return that ends the text opens an empty last line below the paragraph it ends, wherever the blocks of that
// paragraph meet: also where the last block holds no more than the end of a line that the block before began, as
// it does once most of its words are deleted.
TEST_F(DocumentViewTest, AReturnThatEndsTheTextOpensAnEmptyLastLine) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
  insert(text + "end\r", 0);
  const SteTextBlock& last = document->textBlocks.back();
  const SteRange words{last.start() + 3, last.end() - 6};
  ste_DeleteRange(*document, &words, 0);
  ASSERT_LT(document->textBlocks.back().length(), 12);
  const int64_t length = document->textLength;
  CDocumentView& v = makeView(200);
  for (int width = 150; width < 420; width += 7) {
    v.SetLayoutWidth(width);
    EXPECT_EQ(walkLines(v, [](int64_t, int64_t, const SteRect&) {}), length) << width;
    int64_t first = 0, end = 0;
    v.lineBounds(v.lineCount(), first, end);
    EXPECT_EQ(first, length) << width;
    EXPECT_EQ(v.lineOf(length, true), v.lineCount()) << width;
    EXPECT_EQ(v.lineOf(length - 1, true), v.lineCount() - 1) << width;
  }
}

TEST_F(DocumentViewTest, AfterEveryEditTheViewAnswersAsOneMadeAfresh) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "word" + std::to_string(i) + (i % 23 == 22 ? "\r" : " ");
  insert(text, 0);
  CDocumentView& v = makeView(200);
  v.lineCount();
  // Random edits, which also make the engine split and merge its blocks.
  uint32_t seed = 7;
  const auto random = [&](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  const std::string pieces[] = {"x", "longer words here ", "\r", " ", "abc\rdef ", "and a great many more words "};
  for (int step = 0; step < 300; ++step) {
    const int64_t length = document->textLength;
    const auto at = static_cast<int64_t>(random(static_cast<uint32_t>(length + 1)));
    const uint32_t kind = random(5);
    if (kind == 0 && length > 10) {
      const SteRange range{at, std::min<int64_t>(length, at + random(30))};
      ste_DeleteRange(*document, &range, 0);
    } else if (kind == 1) {
      SteStyleRecord style;
      style.pointSize = int64_t{random(2) == 0 ? 12 : 20} << 16;
      SteStyleMask mask;
      mask.set(style_field::pointSize);
      const SteRange range{at, std::min<int64_t>(length, at + random(40))};
      ste_SetStyleInfo(*document, &range, style, mask, 0);
    } else {
      const std::string& piece = pieces[random(6)];
      ste_InsertText(*document, piece.data(), static_cast<int64_t>(piece.size()), at, kInsertRaw, 0, 0);
    }
    CDocumentView fresh(*document);
    fresh.SetLayoutWidth(200);
    ASSERT_EQ(v.lineCount(), fresh.lineCount()) << step;
    for (int64_t line = 1; line <= fresh.lineCount(); ++line) {
      int64_t first = 0, end = 0, freshFirst = 0, freshEnd = 0;
      v.lineBounds(line, first, end);
      fresh.lineBounds(line, freshFirst, freshEnd);
      SteRect rect, freshRect;
      v.lineRect(line, true, rect);
      fresh.lineRect(line, true, freshRect);
      ASSERT_EQ(std::tie(first, end, rect.top, rect.right),
                std::tie(freshFirst, freshEnd, freshRect.top, freshRect.right))
          << step << " " << line;
    }
    document->textView = &v;  // the fresh view took the document's notices
  }
}

TEST_F(DocumentViewTest, CharactersNotBytesAcrossBlocks) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "\xC3\xA9t\xC3\xA9 " + std::to_string(i) + "\r";
  insert(text, 0);
  ASSERT_GT(document->textBlocks.size(), 1u);
  CDocumentView& v = makeView();
  const int64_t characters = document->textBlocks.back().charEnd();
  SteRect previous{};
  for (int64_t i = 0; i <= characters; ++i) {
    SteRect r;
    v.charRect(i, true, 0, r);
    EXPECT_TRUE(r.top > previous.top || (r.top == previous.top && r.left >= previous.left)) << i;
    previous = r;
    if (i < characters && i % 7 != 6) {  // not a break: the character's middle hits it
      SteRect box;
      v.charRect(i, true, 0, box);
      EXPECT_EQ(v.hitTest({(box.top + box.bottom) / 2, box.left + 1}, true), i) << i;
    }
  }
}

TEST_F(DocumentViewTest, AnEditLaysOutOnlyItsParagraph) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "paragraph number " + std::to_string(i) + " with some words\r";
  insert(text, 0);
  const size_t blocks = document->textBlocks.size();
  ASSERT_GT(blocks, 3u);
  CDocumentView& v = makeView();
  v.lineCount();
  EXPECT_EQ(v.layoutCount(), static_cast<int64_t>(blocks));
  v.lineCount();
  SteRect r;
  v.charRect(500, true, 0, r);
  EXPECT_EQ(v.layoutCount(), static_cast<int64_t>(blocks));  // nothing changed, nothing laid out

  // Scrolling and keeping the scroll inside the text move the view, not the text: nothing is laid out again.
  ste_ScrollToPosition(*document, 0, 300, 0);
  ste_ClampScroll(*document, 0, false);
  v.lineCount();
  v.charRect(500, false, 0, r);
  EXPECT_EQ(v.layoutCount(), static_cast<int64_t>(blocks));

  const int64_t before = v.layoutCount();
  insert("x", 200);
  v.lineCount();
  EXPECT_EQ(v.layoutCount() - before, 1);

  // The inserted character moved what follows it: offsets after it find it.
  int64_t first = 0, end = 0;
  v.lineBounds(v.lineCount(), first, end);
  EXPECT_EQ(end, document->textBlocks.back().charEnd());
}

TEST_F(DocumentViewTest, TheBackgroundIsFilledOnceInItsColourBeforeAnyParagraph) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "WWWWWWWWWWWW\r";
  insert(text, 0);
  ASSERT_GT(document->textBlocks.size(), 1u);
  CDocumentView& v = makeView(200);
  std::vector<uint32_t> pixels(200 * 300, 0);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 300, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0x336699, true, 0, 0, 0);
  EXPECT_EQ(pixels[199], 0xFF336699u);        // right of the first line
  EXPECT_EQ(pixels[299 * 200], 0xFF336699u);  // below the text
  // Every paragraph's text is there: none was painted over by a later one.
  for (size_t p = 0; p < document->textBlocks.size(); ++p) {
    const SteRect rect = v.ParagraphRect(static_cast<int64_t>(p) + 1);
    int dark = 0;
    for (int64_t y = rect.top; y < std::min<int64_t>(rect.bottom, 300); ++y)
      for (int x = 0; x < 100; ++x) dark += (pixels[static_cast<size_t>(y * 200 + x)] & 0xFF) < 0x40;
    if (rect.top < 300) {
      EXPECT_GT(dark, 0) << p;
    }
  }
}

TEST_F(DocumentViewTest, ParagraphFormatsPlaceTheLines) {
  insert("ab\rab\rab\rx\tab\r*\titem\rwide\r", 0);
  const auto format = [&](int64_t from, int64_t to, auto&& change, std::initializer_list<size_t> fields) {
    SteParagraphRecord record;
    change(record);
    SteParagraphMask mask;
    for (const size_t field : fields) mask.set(field);
    const SteRange range{from, to};
    ste_SetParagraphFormat(*document, &range, record, mask, 0);
  };
  format(0, 2, [](SteParagraphRecord& r) { r.alignment = kAlignCentre; }, {paragraph_field::alignment});
  format(3, 5, [](SteParagraphRecord& r) { r.leftIndent = 30; }, {paragraph_field::leftIndent});
  format(6, 8, [](SteParagraphRecord& r) { r.alignment = kAlignRight; }, {paragraph_field::alignment});
  format(9, 13,
         [](SteParagraphRecord& r) {
           r.tabCount = 1;
           r.tabs[0] = {3, 150, 0, 0};  // a right tab
         },
         {paragraph_field::tabCount, paragraph_field::tabs});
  format(3, 5, [](SteParagraphRecord& r) { r.lineSpacing1 = 40; }, {paragraph_field::lineSpacing1});
  format(14, 20,
         [](SteParagraphRecord& r) {
           r.leftIndent = 40;
           r.firstIndent = -20;
         },
         {paragraph_field::leftIndent, paragraph_field::firstIndent});
  format(21, 25, [](SteParagraphRecord& r) { r.leftIndent = 500; }, {paragraph_field::leftIndent});
  CDocumentView& v = makeView(200);
  SteRect spaced;
  v.lineRect(2, true, spaced);
  EXPECT_EQ(spaced.bottom - spaced.top, 40);  // a fixed line spacing
  const auto leftOf = [&](int64_t index) {
    SteRect r;
    v.charRect(index, true, 0, r);
    return r.left;
  };
  const auto rightOf = [&](int64_t index) {
    SteRect r;
    v.charRect(index, true, 0, r);
    return r.right;
  };
  EXPECT_NEAR(static_cast<double>(leftOf(0) + rightOf(1)) / 2, 100, 2);  // centred
  EXPECT_EQ(leftOf(3), 30);                                              // indented
  EXPECT_NEAR(static_cast<double>(rightOf(7)), 200, 1);                  // against the right edge
  EXPECT_NEAR(static_cast<double>(rightOf(12)), 150, 1);                 // ends at the right tab
  // A hanging first line: its bullet at the first-line indent, and a tab from there to the left indent.
  EXPECT_EQ(leftOf(14), 20);
  EXPECT_EQ(leftOf(16), 40);
  // An indent wider than the box leaves the line whole rather than a letter a line.
  EXPECT_EQ(leftOf(21), 0);
  EXPECT_EQ(v.lineOf(24, true), v.lineOf(21, true));
}

TEST_F(DocumentViewTest, TheSelectionIsHighlightedOnItsLinesOnly) {
  insert("first line\rsecond line\rthird line", 0);
  CDocumentView& v = makeView(200);
  std::vector<uint32_t> pixels(200 * 100, 0);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 100, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0xFFFFFF, true, 13, 16, 0x00FF00);  // "ond" on the second line
  SteRect second, from, to;
  v.lineRect(2, true, second);
  v.charRect(13, true, 0, from);
  v.charRect(16, true, 0, to);
  int inside = 0, outside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool green = pixels[static_cast<size_t>(y * 200 + x)] == 0xFF00FF00;
      const bool within = y >= second.top && y < second.bottom && x >= from.left && x < to.left;
      (within ? inside : outside) += green;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

// Each line style that the style names is drawn across its text, in its own part of the line: an underline in the
// lowest part, a strike-out in the middle, an overline at the top. A row of letters alone is broken between them. The
// line keeps a fifth of its letters' height below their descent, where nothing is drawn.
TEST_F(DocumentViewTest, DrawsUnderlinesStrikeOutsAndOverlines) {
  insert("xxxxxx\rxxxxxx\rxxxxxx\rxxxxxx\rxxxxxx\rxxxxxx\r", 0);
  // The last line is a link, which shows its link style's underline.
  const std::pair<std::optional<size_t>, const char*> lines[] = {{std::nullopt, "none"},
                                                                 {kAttrUnderline, "underline"},
                                                                 {kAttrDoubleUnderline, "double underline"},
                                                                 {kAttrStrikethrough, "strike-out"},
                                                                 {kAttrUnderlineVariant, "overline"},
                                                                 {kAttrUnderline, "link"}};
  const SteRange linked{35, 41};
  ste_NewSourceLink(*document, &linked, "x.html", std::nullopt, nullptr, 0, 0, 0, 0, false);
  for (size_t i = 0; i + 1 < std::size(lines); ++i) {
    if (!lines[i].first) continue;
    SteStyleRecord style;
    style.attributes[*lines[i].first] = -1;
    SteStyleMask mask;
    mask.set(style_field::attribute(*lines[i].first));
    const SteRange range{static_cast<int64_t>(7 * i), static_cast<int64_t>(7 * i + 6)};
    ste_SetStyleInfo(*document, &range, style, mask, 0);
  }
  CDocumentView& v = makeView(200);
  std::vector<uint32_t> pixels(200 * 150);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 150, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  size_t singleRows = 0;
  for (size_t i = 0; i < std::size(lines); ++i) {
    SteRect first, last;
    v.charRect(static_cast<int64_t>(7 * i), true, 0, first);
    v.charRect(static_cast<int64_t>(7 * i + 5), true, 0, last);
    // The rows that are dark all the way across the letters, as a fraction of the way down the line.
    std::vector<double> solid;
    for (int64_t y = first.top; y < first.bottom; ++y) {
      bool across = true;
      for (int64_t x = first.left + 1; x < last.right - 1 && across; ++x) {
        // Dark, or the link's blue.
        const uint32_t pixel = pixels[static_cast<size_t>(y * 200 + x)];
        across = ((pixel >> 16) & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80;
      }
      if (across) solid.push_back(static_cast<double>(y - first.top) / static_cast<double>(first.bottom - first.top));
    }
    SCOPED_TRACE(lines[i].second);
    if (!lines[i].first) {
      EXPECT_TRUE(solid.empty());
      continue;
    }
    ASSERT_FALSE(solid.empty());
    const size_t attribute = *lines[i].first;
    if (attribute == kAttrStrikethrough) {
      EXPECT_GT(solid.front(), 0.4);
      EXPECT_LT(solid.back(), 0.8);
    } else if (attribute == kAttrUnderlineVariant) {
      EXPECT_LT(solid.back(), 0.3);
    } else {
      EXPECT_GT(solid.front(), 0.6);
    }
    // A double underline is two lines, each as thick as a single one.
    if (attribute == kAttrUnderline) singleRows = solid.size();
    if (attribute == kAttrDoubleUnderline) {
      EXPECT_GE(solid.size(), 2 * singleRows);
    }
  }
}

// A list item draws its bullet in the room its indent leaves before its first line, and nothing after its text.
TEST_F(DocumentViewTest, ListItemsDrawTheirMarkBeforeTheirText) {
  insert("one\rtwo\rplain\r", 0);
  SteParagraphRecord item;
  item.formatFlags = kParagraphMarkWidth;
  item.paraWord3 = kHtmlListUnordered;
  item.paraWord4 = 1;
  item.leftIndent = 36;
  SteParagraphMask mask;
  for (const size_t field : {paragraph_field::formatFlags, paragraph_field::paraWord3, paragraph_field::paraWord4,
                             paragraph_field::leftIndent}) {
    mask.set(field);
  }
  const SteRange items{0, 8};
  ste_SetParagraphFormat(*document, &items, item, mask, 0);
  CDocumentView& v = makeView(200);
  std::vector<uint32_t> pixels(200 * 80);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 80, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  const auto dark = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    int count = 0;
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) count += (pixels[static_cast<size_t>(y * 200 + x)] & 0xFF) < 0x60;
    return count;
  };
  for (const auto& [start, length] : {std::pair<int64_t, int64_t>{0, 3}, {4, 3}, {8, 5}}) {
    SteRect first, last;
    v.charRect(start, true, 0, first);
    v.charRect(start + length - 1, true, 0, last);
    SCOPED_TRACE(start);
    EXPECT_EQ(dark(0, first.left - 1, first.top, first.bottom) > 0, start != 8);
    int inked = 0;
    for (int64_t y = first.top; y < first.bottom; ++y)
      for (int64_t x = last.right + 1; x < 200; ++x)
        inked += (pixels[static_cast<size_t>(y * 200 + x)] & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_EQ(inked, 0);
  }
}

TEST_F(DocumentViewTest, TableRowsDrawTheirCellsEachInItsOwnColumn) {
  insert("Longwordlongwordlongwordlongword\tBeta\rafter", 0);
  SteParagraphRecord format;
  format.tableBlock[kTableColumns] = 2;
  SteParagraphMask mask;
  mask.set(size_t{paragraph_field::tableBlock} + kTableColumns);
  const SteRange row{0, 10};
  ste_SetParagraphFormat(*document, &row, format, mask, 0);
  CDocumentView& v = makeView(200);
  SteRect beta;
  v.charRect(33, true, 0, beta);
  EXPECT_GE(beta.left, 100);
  EXPECT_EQ(v.hitTest({(beta.top + beta.bottom) / 2, beta.left + 1}, true), 33);
  SteRect first;
  v.charRect(0, true, 0, first);
  EXPECT_EQ(first.top, beta.top);

  std::vector<uint32_t> pixels(200 * 60);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 60, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  const auto dark = [&](int x0, int x1, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += (pixels[static_cast<size_t>(y * 200 + x)] & 0xFF) < 0x60;
    return count;
  };
  const int rowBottom = static_cast<int>(beta.bottom);
  EXPECT_GT(dark(103, 197, 2, rowBottom), 0);  // the second cell's text
  EXPECT_GT(dark(2, 98, 2, rowBottom), 0);     // the first cell's
  // The long word stops at its column: between the border and "Beta" nothing is drawn.
  EXPECT_EQ(dark(101, static_cast<int>(beta.left) - 1, 2, rowBottom - 2), 0);
}

// The plain view of the text object's view flag: a table row is a line of text, and every paragraph of a block
// takes the format of the block's first, here an indent.
TEST_F(DocumentViewTest, ThePlainViewLaysATableRowOutAsTextInTheFormatOfTheFirstParagraph) {
  insert("ab\rLw\tBeta\r", 0);
  SteParagraphRecord indented;
  indented.leftIndent = 30;
  SteParagraphMask indent;
  indent.set(paragraph_field::leftIndent);
  const SteRange first{0, 2};
  ste_SetParagraphFormat(*document, &first, indented, indent, 0);
  SteParagraphRecord table;
  table.tableBlock[kTableColumns] = 2;
  SteParagraphMask columns;
  columns.set(size_t{paragraph_field::tableBlock} + kTableColumns);
  const SteRange row{3, 10};
  ste_SetParagraphFormat(*document, &row, table, columns, 0);
  CDocumentView& v = makeView(200);
  const auto leftOf = [&](int64_t index) {
    SteRect r;
    v.charRect(index, true, 0, r);
    return r.left;
  };
  EXPECT_GE(leftOf(6), 100);
  v.SetPlainView(true);
  EXPECT_EQ(leftOf(3), 30);
  EXPECT_LT(leftOf(6), 100);
  EXPECT_EQ(v.lineOf(6, true), v.lineOf(3, true));
  v.SetPlainView(false);
  EXPECT_GE(leftOf(6), 100);
}

TEST_F(DocumentViewTest, TableCellsFillWithTheirColumnOrRowColourAndDrawTheBordersTheirFlagsAsk) {
  insert("a\tb\rc\td\rafter", 0);
  SteParagraphRecord format;
  format.tableBlock[kTableColumns] = 2;
  format.tableBlock[kTableShading] = 0xFF0000;  // blue, red in the low byte
  format.tableBlock[kTableBorderFlags] = 0x02;  // a left line two wide
  format.borderColors[0] = 0x0000FF;            // red
  format.tabs[1].tabRef = 0x00FF00;             // the second column's own green
  format.tabs[1].tabLeader = 0x010000;          // and its own top line, in the default colour
  SteParagraphMask mask;
  for (const int word : {kTableColumns, kTableShading, kTableBorderFlags})
    mask.set(size_t{paragraph_field::tableBlock} + static_cast<size_t>(word));
  mask.set(paragraph_field::borderColors);
  mask.set(paragraph_field::tab(1));
  const SteRange first{0, 3};
  ste_SetParagraphFormat(*document, &first, format, mask, 0);
  SteParagraphRecord plain;
  plain.tableBlock[kTableColumns] = 2;
  SteParagraphMask columnsOnly;
  columnsOnly.set(size_t{paragraph_field::tableBlock} + kTableColumns);
  const SteRange second{4, 7};
  ste_SetParagraphFormat(*document, &second, plain, columnsOnly, 0);

  CDocumentView& v = makeView(200);
  // The rows' first cells' lines, whose text stands inside its cell's margin of 3.
  SteRect row1, row2;
  v.lineRect(1, true, row1);
  v.lineRect(3, true, row2);
  for (SteRect* row : {&row1, &row2}) {
    row->top -= 3;
    row->bottom += 3;
  }
  std::vector<uint32_t> pixels(200 * 100);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 100, 200 * 4, 1};
  v.Draw(target, {0, 0}, 0xFFFFFF, true, 0, 0, 0);
  const auto at = [&](int64_t x, int64_t y) { return pixels[static_cast<size_t>(y * 200 + x)] & 0xFFFFFF; };
  const int64_t low = row1.bottom - 2;  // below the cells' text
  struct Case {
    int64_t x, y;
    uint32_t expected;
    const char* what;
  };
  for (const Case& c : {Case{90, low, 0x0000FF, "the row's colour"}, Case{190, low, 0x00FF00, "the column's own"},
                        Case{0, low, 0xFF0000, "the row's left line"}, Case{1, low, 0xFF0000, "two wide"},
                        Case{2, low, 0x0000FF, "and no wider"}, Case{50, row1.top, 0x0000FF, "no top line"},
                        Case{100, low, 0x00FF00, "the cell's own flags replace the row's"},
                        Case{150, row1.top, 0x808080, "the cell's own top line"},
                        Case{0, row2.bottom - 2, 0xFFFFFF, "a row without colours or flags draws neither"},
                        Case{100, row2.top + 1, 0xFFFFFF, "nor lines between its cells"}}) {
    EXPECT_EQ(at(c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;
  }
}

// The engine's own drawing (page borders, marks of invisible characters and paragraph ends) lands in the bitmap that
// the view draws, where the engine placed it.
TEST_F(DocumentViewTest, TheEnginesBordersAndMarksArePaintedWhereItPlacesThem) {
  constexpr uint32_t kBackground = 0x336699;
  const auto opaque = [](int64_t packed) {
    return 0xFF000000u | static_cast<uint32_t>(packed & 0xFF) << 16 | static_cast<uint32_t>(packed & 0xFF00) |
           static_cast<uint32_t>(packed >> 16 & 0xFF);
  };
  std::vector<uint32_t> pixels(220 * 120);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 220, 120, 220 * 4, 1};
  // The bitmap starts ten points above and left of the page, so that borders outside it show.
  const StePoint origin{-10, -10};
  const auto at = [&](int64_t h, int64_t v) { return pixels[static_cast<size_t>((v + 10) * 220 + (h + 10))]; };

  // A bevelled top border two wide, outside the page: the light line on top, the dark one d = 3 further in, the
  // ends pulled in by one.
  const SteColor grey = SteColor::fromBytes(0x80, 0x80, 0x80);
  document->backColor = grey;
  document->pageInfo.setWord(kPageBorderFlagsAt, int64_t{0x0A} << 16);
  CDocumentView& v = makeView(200);
  v.Draw(target, origin, kBackground, true, 0, 0, 0);
  EXPECT_EQ(at(50, -2), opaque(ste_ShadeColor(grey, 13)));
  EXPECT_EQ(at(50, 1), opaque(ste_ShadeColor(grey, -54)));
  EXPECT_EQ(at(50, -1), 0xFF000000u | kBackground);
  EXPECT_EQ(at(0, -2), 0xFF000000u | kBackground);
  EXPECT_EQ(at(1, -2), opaque(ste_ShadeColor(grey, 13)));
  // A dotted top border one wide along a page far wider than anything shown: every other point, where it shows.
  const SteRect page{0, 0, 1000, int64_t{1} << 50};
  ste_SetShapeRect(document->pageShape, &page);
  document->pageInfo.setWord(kPageBorderFlagsAt, int64_t{0x11} << 16);
  v.Draw(target, origin, kBackground, true, 0, 0, 0);
  for (const int64_t h : {0, 2, 150, 208}) EXPECT_EQ(at(h, -1), opaque(ste_PackColor(grey))) << h;
  for (const int64_t h : {1, 3, 151}) EXPECT_EQ(at(h, -1), 0xFF000000u | kBackground) << h;
  const SteRect shown{0, 0, 1000, 200};
  ste_SetShapeRect(document->pageShape, &shown);
  document->pageInfo.setWord(kPageBorderFlagsAt, 0);

  // A blank, a tab and the end of a paragraph that reserves a mark, after its second line.
  const std::string first = "a b\tc and enough words to go on to a second line";
  insert(first + "\rnext", 0);
  SteParagraphRecord format = document->paragraphTable[0];
  format.formatFlags |= kParagraphMarkWidth;
  SteParagraphMask mask;
  mask.set(paragraph_field::formatFlags);
  const SteRange paragraph{0, static_cast<int64_t>(first.size()) + 1};
  ste_SetParagraphFormat(*document, &paragraph, format, mask, 0);
  ASSERT_EQ(v.lineOf(static_cast<int64_t>(first.size()), true), 2);
  SteRect blank, tab, line;
  v.charRect(1, true, 0, blank);
  v.charRect(3, true, 0, tab);
  v.lineRect(2, true, line);
  struct Place {
    const char* what;
    int64_t h, v;
  };
  const Place marks[] = {
      {"the blank's dot", (blank.left + blank.right) / 2, (blank.top + std::min(blank.bottom, blank.top + 12)) / 2},
      {"the tab's box", tab.left, tab.top},
      {"the paragraph's end", line.right + 5 + 3, (line.top + line.bottom) / 2},
  };
  const auto drawn = [&](const Place& place) { return at(place.h, place.v) != (0xFF000000u | kBackground); };

  // Each is marked only while invisible characters show, and not in the render modes without decorations; the room
  // kept after the paragraph's end stays empty.
  for (const Place& place : marks) {
    v.Draw(target, origin, kBackground, true, 0, 0, 0);
    EXPECT_FALSE(drawn(place)) << place.what << " unshown";
  }
  document->attributes |= kDocShowInvisibles;
  v.Draw(target, origin, kBackground, true, 0, 0, 0);
  for (const Place& place : marks) EXPECT_EQ(drawn(place), place.what != marks[2].what) << place.what;
  v.SetRendering(8, 0, 1);
  v.Draw(target, origin, kBackground, true, 0, 0, 0);
  for (const Place& place : marks) EXPECT_FALSE(drawn(place)) << place.what << " in mode 8";
}

// A floating object's border is drawn with the text, in its colour, around its data rectangle (the wrap rectangle
// inset by the object's inset), and moves with the scroll as far as the text, the drawing's origin following the
// scroll as the member draws it.
TEST_F(DocumentViewTest, AFloatingObjectsBorderIsPaintedWithTheText) {
  constexpr uint32_t kBackground = 0xFFFFFF;
  std::vector<uint32_t> pixels(200 * 100);
  const TextBitmap target{reinterpret_cast<uint8_t*>(pixels.data()), 200, 100, 200 * 4, 1};
  const auto at = [&](int64_t h, int64_t v) { return pixels[static_cast<size_t>(v * 200 + h)]; };
  constexpr uint32_t kRed = 0xFFFF0000u;
  insert("text beside the object", 0);
  SteFloatingObject object;
  object.floatWrap = {20, 30, 60, 90};
  object.floatBounds = object.floatWrap;
  object.floatFlags = uint64_t{2} << kFloatInsetShift;
  object.floatBorder = 0x01010101;  // every side one wide
  object.floatColor = 0x0000FF;     // red, as 0x00BBGGRR
  ste_AddFloatingObject(*document, object, 0, 0);
  CDocumentView& v = makeView(200);
  v.Draw(target, {0, 0}, kBackground, true, 0, 0, 0);
  EXPECT_EQ(at(50, 22), kRed);  // top side, two in from the wrap
  EXPECT_EQ(at(32, 40), kRed);  // left side
  EXPECT_EQ(at(50, 20), 0xFF000000u | kBackground);
  EXPECT_EQ(at(50, 40), 0xFF000000u | kBackground);  // nothing inside
  document->scroll.position.v = 10;
  v.Draw(target, {10, 0}, kBackground, true, 0, 0, 0);
  EXPECT_EQ(at(50, 12), kRed);
  EXPECT_EQ(at(50, 2), 0xFF000000u | kBackground);
}

}  // namespace
}  // namespace ruvi
