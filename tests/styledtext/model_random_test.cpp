#include <gtest/gtest.h>

#include <random>

#include "styledtext/editing/delete_text.h"
#include "styledtext/engine_fixture.h"
#include "styledtext/selection/selection.h"
#include "styledtext/styles/font_info.h"
#include "styledtext/styles/named_styles.h"
#include "styledtext/styles/paragraph_format.h"
#include "styledtext/styles/style_info.h"
#include "styledtext/tabs/tab_sets.h"

namespace ruvi {
namespace {

class FormattingModelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    named = globals.defaultStyle;
    named.pointSize = 20 << 16;
    ste_AddNamedStyle(*document, "Big", &named, nullptr, nullptr);
  }
  // `steps` random changes to the document as it stands; with a `reach`, a range spans that many bytes at most.
  void run(int steps, int64_t reach = 0);

  SteStyleRecord named;
};

// Random style, named-style, paragraph and tab changes between insertions and deletions agree with a plain
// model kept a character (here a byte) at a time, and leave the runs, tables and use counts consistent.
void FormattingModelTest::run(int steps, int64_t reach) {
  std::mt19937 random(1234);
  const auto below = [&](int64_t n) { return n <= 0 ? 0 : static_cast<int64_t>(random() % static_cast<uint64_t>(n)); };
  std::vector<int16_t> italic;
  std::vector<int64_t> sizes;
  for (int64_t i = 0; i < document->textLength; ++i) {
    italic.push_back(ste_StyleAtOffset(*document, i).attributes[kAttrItalic]);
    sizes.push_back(ste_StyleAtOffset(*document, i).pointSize);
  }
  for (int step = 0; step < steps; ++step) {
    const int64_t length = document->textLength;
    int64_t a = below(length + 1), b = below(length + 1);
    if (a > b) std::swap(a, b);
    if (reach > 0) b = std::min(b, a + reach);
    const SteRange range{a, b};
    int64_t op = below(6);
    // A text kept long: it grows by longer insertions when it has grown short, and a stretch of it is made italic by
    // turns now and then, so that runs stay many.
    if (reach > 0 && length < 2000) op = 0;
    if (reach > 0 && step % 10 == 9) {
      for (int64_t at = a; at < std::min(length, a + 4 * reach); at += 2) {
        const SteRange pair{at, std::min(length, at + 2)};
        SteStyleRecord style;
        style.attributes[kAttrItalic] = static_cast<int16_t>(at / 2 % 2 ? -1 : 0);
        SteStyleMask mask;
        mask.set(style_field::attribute(kAttrItalic));
        ste_SetStyleInfo(*document, &pair, style, mask, 0);
        std::fill(italic.begin() + pair.start, italic.begin() + pair.end, style.attributes[kAttrItalic]);
      }
    }
    switch (op) {
      case 0: {
        const auto count = static_cast<size_t>(reach > 0 ? 20 + below(60) : 1 + below(12));
        const std::string text(count, static_cast<char>('a' + below(26)));
        insert(text, a);
        // Which style inserted text takes is the insertion's business: the model learns it from the document.
        const SteStyleRecord& style = ste_StyleAtOffset(*document, a);
        italic.insert(italic.begin() + a, text.size(), style.attributes[kAttrItalic]);
        sizes.insert(sizes.begin() + a, text.size(), style.pointSize);
        break;
      }
      case 1:
        if (b > a) {
          ste_DeleteRange(*document, &range, 0);
          italic.erase(italic.begin() + a, italic.begin() + b);
          sizes.erase(sizes.begin() + a, sizes.begin() + b);
        }
        break;
      case 2: {
        SteStyleRecord style;
        style.attributes[kAttrItalic] = static_cast<int16_t>(below(2) ? -1 : 0);
        SteStyleMask mask;
        mask.set(style_field::attribute(kAttrItalic));
        ste_SetStyleInfo(*document, &range, style, mask, 0);
        if (b > a) std::fill(italic.begin() + a, italic.begin() + b, style.attributes[kAttrItalic]);
        break;
      }
      case 3:
        ste_ApplyNamedStyleIndex(*document, &range, 1, 0);
        if (b > a) std::fill(sizes.begin() + a, sizes.begin() + b, named.pointSize);
        break;
      case 4: {
        SteParagraphRecord format;
        format.leftIndent = below(5) * 10;
        SteParagraphMask mask;
        mask.set(paragraph_field::leftIndent);
        ste_SetParagraphFormat(*document, &range, format, mask, 0);
        ste_SetTab(*document, &range, {1, 36 * (1 + below(3)), 0, 0}, 0);
        break;
      }
      default: ste_SetSelection(*document, a, b, below(2) ? kClickWord : 0, 0); break;
    }
    ASSERT_EQ(document->textLength, static_cast<int64_t>(italic.size())) << step;
    for (int64_t i = 0; i < document->textLength; ++i) {
      const SteStyleRecord& style = ste_StyleAtOffset(*document, i);
      ASSERT_EQ(style.attributes[kAttrItalic], italic[i]) << "step " << step << " byte " << i;
      ASSERT_EQ(style.pointSize, sizes[i]) << "step " << step << " byte " << i;
    }
    for (const SteRun& run : document->styleRuns) ASSERT_LT(run.runIndex, document->styleTable.size());
    for (const SteRun& run : document->paragraphRuns) ASSERT_LT(run.runIndex, document->paragraphTable.size());
  }
  // The named style's definition holds a use of its own besides those of the runs.
  SteStyleRecord* definition = ste_FindStyleById(*document, document->namedStyles[0].styleId, nullptr);
  ASSERT_NE(definition, nullptr);
  --definition->useCount;
  expectConsistent(*document);
}

TEST_F(FormattingModelTest, RandomFormattingAgreesWithAPerByteModel) { run(400); }

// The same over a long text of blocks of a few bytes, italic by turns, so that the style runs fill many chunks and
// the blocks many pages, and each change crosses their edges.
TEST_F(FormattingModelTest, RandomFormattingAcrossBlockPagesAndRunChunksAgrees) {
  document->blockSizeLimit = 8;
  insert(std::string(3000, 'a'), 0);
  // Under the named style first: applying it again keeps the italic of the bytes made italic since.
  const SteRange all{0, 3000};
  ste_ApplyNamedStyleIndex(*document, &all, 1, 0);
  SteStyleRecord italic;
  italic.attributes[kAttrItalic] = -1;
  SteStyleMask mask;
  mask.set(style_field::attribute(kAttrItalic));
  for (int64_t at = 0; at < 3000; at += 4) {
    const SteRange range{at, at + 2};
    ste_SetStyleInfo(*document, &range, italic, mask, 0);
  }
  ASSERT_GT(document->styleRuns.size(), 1000u);
  ASSERT_GT(document->textBlocks.size(), 200u);
  run(300, 100);
}

}  // namespace
}  // namespace ruvi
