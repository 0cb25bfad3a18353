#include "engine_fixture.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/runs/style_walker.h"

namespace ruvi {
namespace {

class EmbedTest : public EngineTest {
 protected:
  // Puts an object's two placeholder bytes at the offset under its style.
  void place(const SteEmbedPtr& record, int64_t at, SteDocument* in = nullptr) {
    SteDocument& d = in ? *in : *document;
    SteStyleRecord style;
    ste_PrepareEmbedStyle(d, at, record, 0, 0, 0, style, false);
    d.insertionStyle = ste_FindOrAddStyle(d, nullptr, kReasonApply, style);
    ste_InsertText(d, "[]", 2, at, kInsertRaw, 0, 0);
  }
};

TEST_F(EmbedTest, AnObjectMeasuresAsOneUnitWithItsPads) {
  SteEmbedData box;
  box.rect = {0, 0, 30, 40};
  const SteEmbedPtr record = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false);
  EXPECT_EQ(record->width, 40);
  EXPECT_EQ(record->height, 30);
  insert("ab", 0);
  place(record, 1);
  ASSERT_EQ(text(), "a[]b");
  EXPECT_EQ(record->useCount, 1);
  expectConsistent(*document);

  SteStyleWalker walker;
  ste_OpenWalker(*document, 1, walker, false);
  ASSERT_TRUE(walker.curStyle->isEmbedded());
  int64_t positions[3] = {100, 0, 0};
  walker.curStyle->hooks->measure(*document, walker, "[]", 2, 0, positions, nullptr);
  EXPECT_EQ(positions[1], 121);
  EXPECT_EQ(positions[2], 142);

  // Typing right after the object gives plain text.
  ste_PlaceCaret(*document, 3);
  ste_DeriveInsertionStyle(*document);
  type("c");
  EXPECT_EQ(text(), "a[]cb");
  EXPECT_FALSE(ste_StyleAtOffset(*document, 3).isEmbedded());
  expectConsistent(*document);
}

TEST_F(EmbedTest, ShortTextsStayInline) {
  SteEmbedData text;
  text.bytes = std::string(50, 't');
  const SteEmbedPtr longer = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  EXPECT_EQ(longer->data.size(), 50u);
  text.bytes = std::string(10, 's');
  const SteEmbedPtr shorter = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  EXPECT_TRUE(shorter->data.empty());
  EXPECT_EQ(shorter->text(), std::string(10, 's'));
  EXPECT_TRUE(shorter->kindFlags & kEmbedWholeLine);
}

TEST_F(EmbedTest, CopiesShareTheObjectUnlessItAsksToBeCopied) {
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  const SteEmbedPtr shared = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false);
  const SteEmbedPtr own = ste_NewEmbed(globals, kEmbedRect, &box, 0, kEmbedCopied, 0, 0, false);
  insert("xy", 0);
  place(shared, 1);
  place(own, 3);
  ASSERT_EQ(text(), "x[][]y");
  const SteRange all{0, 6};
  const SteDocPtr copy = ste_CopyRange(*document, &all);
  ASSERT_TRUE(copy);
  EXPECT_EQ(text(copy.get()), "x[][]y");
  EXPECT_EQ(shared->useCount, 2);
  EXPECT_EQ(own->useCount, 1);
  EXPECT_NE(ste_StyleAtOffset(*copy, 3).embedRef, own);
  expectConsistent(*copy);
}

}  // namespace
}  // namespace ruvi
