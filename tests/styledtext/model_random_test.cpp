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

// Random style, named-style, paragraph and tab changes between insertions and deletions agree with a plain
// model kept a character (here a byte) at a time, and leave the runs, tables and use counts consistent.
TEST_F(EngineTest, RandomFormattingAgreesWithAPerByteModel) {
  std::mt19937 random(1234);
  const auto below = [&](int64_t n) { return n <= 0 ? 0 : static_cast<int64_t>(random() % static_cast<uint64_t>(n)); };
  std::vector<int16_t> italic;
  std::vector<int64_t> sizes;
  SteStyleRecord named = globals.defaultStyle;
  named.pointSize = 20 << 16;
  ste_AddNamedStyle(*document, "Big", &named, nullptr, nullptr);

  for (int step = 0; step < 400; ++step) {
    const int64_t length = document->textLength;
    int64_t a = below(length + 1), b = below(length + 1);
    if (a > b) std::swap(a, b);
    const SteRange range{a, b};
    switch (below(6)) {
      case 0: {
        const std::string text(static_cast<size_t>(1 + below(12)), static_cast<char>('a' + below(26)));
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

}  // namespace
}  // namespace ruvi
