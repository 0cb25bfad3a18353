/*
 * Runs whole documents through text streaming, nested sub-references, page repeats, activation,
 * floating objects and the native file format. Streamed text collects in blocks of its own between
 * ste_BeginInsertStream and ste_EndInsertStream, and the latter merges it into the document.
 * Sub-references swap their text with the document's, so the same calls then work on the nested
 * text. Floating objects are placed against the page shape, then written and read back to see
 * which fields survive. The document, its globals and the insert and text helpers come from the
 * ModelTest fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "styledtext/activation/activation.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/floating/floating_objects.h"
#include "styledtext/layout/invalidation.h"
#include "styledtext/model_fixture.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/native/native_format.h"
#include "styledtext/streams/insert_stream.h"
#include "styledtext/subrefs/sub_ref.h"

namespace ruvi {
namespace {

using StreamsTest = ModelTest;

TEST_F(StreamsTest, StreamedTextKeepsItsStyleRunsAndParagraphs) {
  ste_BeginInsertStream(*document, 0);
  SteStyleRecord plain = document->styleTable.front(), bold = plain, italic = plain;
  // An attribute that is on holds -1, and one that is off holds 0.
  bold.attributes[kAttrBold] = -1;
  italic.attributes[kAttrItalic] = -1;
  ste_StreamText(*document, "one ", 4, nullptr, &plain, nullptr, 0);
  ste_StreamText(*document, "two ", 4, nullptr, &bold, nullptr, 0);
  SteParagraphRecord centred = document->paragraphTable.front();
  centred.alignment = kAlignCentre;
  ste_StreamText(*document, "thr\xC3\xA9\r", 6, nullptr, &italic, &centred, 0);
  // The three calls bring 4 + 4 + 6 = 14 bytes; dropping the closing return leaves 13.
  ste_StreamDropLastChar(*document, '\r');
  ste_EndInsertStream(*document, false, 0);

  EXPECT_EQ(text(), "one two thr\xC3\xA9");
  EXPECT_EQ(document->textLength, 13);
  // Block ends are counted in characters as well as bytes: the accented letter takes two bytes, so
  // 13 bytes make 12 characters.
  EXPECT_EQ(document->textBlocks.front().charEnd(), 12);
  std::vector<int64_t> starts;
  for (const SteRun& run : document->styleRuns) starts.push_back(run.start());
  // The last run marks the end and holds no text. It starts two past the text length, 13 + 2 = 15.
  EXPECT_EQ(starts, (std::vector<int64_t>{0, 4, 8, 15}));
  EXPECT_EQ(ste_StyleAtOffset(*document, 5).attributes[kAttrBold], -1);
  EXPECT_EQ(ste_StyleAtOffset(*document, 9).attributes[kAttrItalic], -1);
  // The format came with the third piece, but all three pieces belong to one paragraph, so offset
  // 2 has it too.
  EXPECT_EQ(ste_ParagraphFormatAtOffset(*document, 2).alignment, kAlignCentre);
  // With false as its second argument ste_EndInsertStream leaves the caret after the streamed
  // text; the next test passes true and the caret stays at 0.
  EXPECT_EQ(document->selectionPoints.front().offset, 13);
  EXPECT_EQ(ste_ActiveInsertStream(*document), nullptr);
}

TEST_F(StreamsTest, LongStreamsStartANewBlockAfterAParagraphOnceABlockIsFull) {
  ste_BeginInsertStream(*document, 0);
  const std::string line = std::string(99, 'x') + "\r";
  for (int i = 0; i < 100; ++i) ste_StreamText(*document, line.data(), 100, nullptr, nullptr, nullptr, 0);
  const SteInsertStream* stream = ste_ActiveInsertStream(*document);
  ASSERT_NE(stream, nullptr);
  // The last block is skipped because it holds only what is left over: 10000 bytes make three
  // blocks of 3200 and one of 400. After 31 lines a block has 3100 bytes, so the 32nd line closes
  // it.
  for (size_t i = 0; i + 1 < stream->streamBlocks.size(); ++i) {
    EXPECT_EQ(stream->streamBlocks[i].text.back(), '\r');
    EXPECT_EQ(stream->streamBlocks[i].length(), 3200);  // the line streamed after 3072 bytes ends the block
  }
  ste_EndInsertStream(*document, true, 0);
  EXPECT_EQ(document->textLength, 10000);
  EXPECT_EQ(document->selectionPoints.front().offset, 0);
  // After the merge the blocks must follow each other without gaps or overlaps, from 0 to the text
  // length.
  int64_t at = 0;
  for (const SteTextBlock& block : document->textBlocks) {
    EXPECT_EQ(block.start(), at);
    at = block.end();
  }
  EXPECT_EQ(at, 10000);
}

TEST_F(StreamsTest, StreamingIntoTextMergesAtTheOffset) {
  insert("[]", 0);
  ste_BeginInsertStream(*document, 1);
  SteStyleRecord bold = document->styleTable.front();
  bold.attributes[kAttrBold] = -1;
  ste_StreamText(*document, "in", 2, nullptr, &bold, nullptr, 0);
  ste_EndInsertStream(*document, false, 0);
  EXPECT_EQ(text(), "[in]");
  // The brackets keep the style they had; only the two streamed letters between them are bold.
  EXPECT_EQ(ste_StyleAtOffset(*document, 0).attributes[kAttrBold], 0);
  EXPECT_EQ(ste_StyleAtOffset(*document, 1).attributes[kAttrBold], -1);
  EXPECT_EQ(ste_StyleAtOffset(*document, 3).attributes[kAttrBold], 0);
  EXPECT_EQ(document->styleRuns.back().start(), 6);
}

TEST_F(StreamsTest, EnteringASubReferenceSwapsItsTextIn) {
  insert("outer", 0);
  SteSubRefPtr nested = ste_NewSubRef(memory);
  const uint16_t style = document->insertionStyle;
  ste_EnterSubRef(*document, nested);
  // The outer text is set aside while the document holds the nested one, so the length starts
  // again at 0.
  EXPECT_EQ(document->textLength, 0);
  insert("inner text", 0);
  EXPECT_EQ(text(), "inner text");
  SteSubRefPtr deeper = ste_NewSubRef(memory);
  ste_EnterSubRef(*document, deeper);
  // The path lists the sub-references from the outermost inwards, which is the order
  // ste_RestoreSubRefPath needs to enter them again.
  const SteSubRefPath path = ste_LeaveAllSubRefs(*document, true);
  EXPECT_EQ(path, (SteSubRefPath{nested, deeper}));
  EXPECT_EQ(text(), "outer");
  EXPECT_EQ(document->insertionStyle, style);
  ste_RestoreSubRefPath(*document, path);
  EXPECT_EQ(document->currentSubRef, deeper);
  ste_LeaveSubRef(*document);
  EXPECT_EQ(text(), "inner text");
  ste_LeaveSubRef(*document);
  EXPECT_EQ(document->textLength, 5);
  // Leaving a sub-reference puts its text back into its record, here the 10 bytes of "inner text".
  EXPECT_EQ(nested->records.front().textLength, 10);
  // At the outermost text there is nothing to leave, and the result is null.
  EXPECT_EQ(ste_LeaveSubRef(*document), nullptr);
}

TEST_F(StreamsTest, DeletingAnAnchorDisposesItsSubReference) {
  // The literal is split because b and c are hexadecimal digits and would otherwise be read as
  // part of the \x07 escape. The anchors land at offsets 1, 3 and 5.
  insert(
      "a\x07"
      "b\x07"
      "c\x07",
      0);
  SteTextBlock& block = document->textBlocks.front();
  std::vector<SteSubRefPtr> refs{ste_NewSubRef(memory), ste_NewSubRef(memory), ste_NewSubRef(memory)};
  // Sub-references pair with the anchor characters by order: the second entry belongs to the
  // second anchor, at offset 3.
  block.subRefs = refs;
  EXPECT_EQ(ste_SubRefAt(*document, 3), refs[1]);
  EXPECT_EQ(ste_SubRefAnchorOffset(*document, refs[2]), 5);
  // Two bytes from offset 2 take in "b" and the anchor at 3, so the middle entry goes and the
  // third moves up.
  ste_DeleteSubRefs(block, 2, 2);
  ASSERT_EQ(block.subRefs.size(), 2u);
  EXPECT_EQ(block.subRefs[1], refs[2]);
  // Disposal empties the records even though the test still holds a pointer to the sub-reference.
  EXPECT_TRUE(refs[1]->records.empty());

  // A copy has its own owner and survives the original.
  SteSubRefPtr copy = ste_CopySubRef(document.get(), document.get(), refs[0], nullptr);
  EXPECT_NE(copy->records.front().ownerId, refs[0]->records.front().ownerId);
  ste_DisposeSubRef(refs[0]);
  EXPECT_EQ(copy->records.size(), 1u);
}

TEST_F(StreamsTest, PagesRepeatingDownward) {
  const SteRect page{0, 0, 1000, 300};
  ste_SetShapeRect(document->pageShape, &page);
  document->pageInfo.setFlags(kPageRepeats);
  document->pageInfo.setWord(kPageGapVAt, 20);
  document->scroll.textBounds = {0, 0, 3000, 300};
  SteRepeat repeat;
  // Pages repeat every 1000 + 20 = 1020 units. Row 2100 lies in the page that starts at 2 * 1020 =
  // 2040, which has index 2 counting from 0.
  EXPECT_EQ(ste_PageIndexAtPoint(*document, {2100, 10}, &repeat, false), 2);
  EXPECT_EQ(repeat.offset.v, 2040);
  EXPECT_EQ(repeat.vertical, 1020);
}

TEST_F(StreamsTest, ActivationDecidesWhetherTheDocumentTakesPart) {
  ste_SetActivation(*document, kActivationOff, kActivationOff, 0);
  EXPECT_FALSE(ste_IsActive(*document));
  ste_SetActivation(*document, kActivationOn, kActivationOn, 0);
  EXPECT_TRUE(ste_IsActive(*document));
  ste_SetActivation(*document, kActivationOff, kActivationKeep, 0);
  // The document takes part only when both switches are on. kActivationKeep leaves a switch as it
  // was, so the first is still off here.
  ste_SetActivation(*document, kActivationKeep, kActivationOn, 0);
  EXPECT_FALSE(ste_IsActive(*document));

  ste_SetActivation(*document, kActivationOn, kActivationOn, 0);
  document->typingBuffer = "ab";
  document->typingDrawMode = 1;
  // Idle time moves the waiting typed text into the document and returns true; the second call
  // finds the buffer empty and returns false.
  EXPECT_TRUE(ste_Idle(*document));
  EXPECT_EQ(text(), "ab");
  EXPECT_FALSE(ste_Idle(*document));
}

TEST_F(StreamsTest, FloatingObjectsArePlacedAndAnchored) {
  insert("first paragraph\rsecond paragraph\r", 0);
  const SteRect page{0, 0, 2000, 400};
  ste_SetShapeRect(document->pageShape, &page);
  SteFloatingObject object;
  object.floatWrap = {0, 0, 50, 100};
  object.floatBounds = object.floatWrap;
  object.floatFlags = kFloatAtCentre | kFloatAnchored;
  object.anchorOffset = 20;
  object.hostValue = 1;
  ste_AddFloatingObject(*document, object, 0, 0);
  ASSERT_EQ(document->exclusionRefs.size(), 1u);
  // Centred on a page 400 wide, an object 100 wide starts at (400 - 100) / 2 = 150.
  EXPECT_EQ(document->exclusionRefs[0]->floatWrap.left, 150);
  // The anchor moves from 20 back to the start of its paragraph: "first paragraph" and its return
  // take 16 bytes.
  EXPECT_EQ(document->exclusionRefs[0]->anchorOffset, 16);
  ASSERT_EQ(document->floatingObjects.size(), 1u);
  EXPECT_EQ(document->floatingObjects[0].rectNumber, 1);

  SteFloatingObject second = object;
  // Replacing the flags also drops kFloatAnchored, so this object gets an exclusion rectangle but
  // no entry in floatingObjects.
  second.floatFlags = kFloatAtLeft;
  ste_AddFloatingObject(*document, second, 0, 0);
  EXPECT_EQ(document->exclusionRefs[0]->floatWrap.left, 0);
  // rectNumber counts from 1 into exclusionRefs. The new object went in front, so the anchored one
  // is now number 2 and its entry had to be renumbered.
  EXPECT_EQ(document->floatingObjects[0].rectNumber, 2);

  // Saved, the objects come back with their exclusion rectangles and anchors.
  SteDocPtr copy = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*copy, ste_NativeBytes(*document)), 0);
  ASSERT_EQ(copy->exclusionRefs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(copy->exclusionRefs[i]);
    EXPECT_EQ(copy->exclusionRefs[i]->floatWrap, document->exclusionRefs[i]->floatWrap);
    // The two bits in 0x6 are not kept by the file, so they are masked out before comparing.
    EXPECT_EQ(copy->exclusionRefs[i]->floatFlags, document->exclusionRefs[i]->floatFlags & ~uint64_t{0x6});
  }
  ASSERT_EQ(copy->floatingObjects.size(), 1u);
  EXPECT_EQ(copy->floatingObjects[0].offset, document->floatingObjects[0].offset);
  EXPECT_EQ(copy->floatingObjects[0].rectNumber, 2);

  document->lineList.assign(1, SteRect{});
  ste_FrameShape(*document, {0, 0, 10, 20}, 0, 0, 1);
  ASSERT_EQ(document->lineList.size(), 5u);
  // Lines store the horizontal coordinate first, unlike rectangles. The frame is drawn inside the
  // shape, so a width of 20 and a height of 10 end at 19 and 9.
  EXPECT_EQ(document->lineList[1], (SteRect{0, 0, 19, 0}));
  EXPECT_EQ(document->lineList[2], (SteRect{19, 0, 19, 9}));
  EXPECT_EQ(document->lineList[4], (SteRect{0, 9, 0, 0}));
  // Entry 0 is a header and not a line; its right field grows by two for each line, giving 8 for
  // four.
  EXPECT_EQ(document->lineList[0].right, 8);
}

TEST_F(StreamsTest, FloatingObjectsAndPicturesRoundTripWithoutAddresses) {
  SteFloatingObject object;
  std::copy_n("frame", 5, object.floatName.begin());
  object.floatFlags = kFloatAnchored | kFloatHighlighted | kFloatNeedsDrawing;
  object.floatWrap = {1, 2, 3, 4};
  object.floatBounds = {5, 6, 7, 8};
  object.floatColor = 0x123456;
  object.floatData = 0x7F00DEADBEEF;  // the engine's own data: its record's number is written in its place
  SteNativeWriter writer;
  ste_PutFloatingObject(writer, object, 3);
  object.hostValue = 9;  // a host's value is
  object.floatData = 44;
  ste_PutFloatingObject(writer, object, 3);
  ste_FinishPayload(writer);
  SteNativeReader reader(writer.bytes);
  const SteFloatingObject engine = ste_GetFloatingObject(reader);
  const SteFloatingObject host = ste_GetFloatingObject(reader);
  EXPECT_EQ(std::string(engine.floatName.data()), "frame");
  // Highlighting and the need to draw are not restored; only the anchored flag comes back.
  EXPECT_EQ(engine.floatFlags, kFloatAnchored);
  EXPECT_EQ(engine.floatWrap, object.floatWrap);
  EXPECT_EQ(engine.floatBounds, object.floatBounds);
  EXPECT_EQ(engine.floatColor, 0x123456);
  EXPECT_EQ(engine.floatData, 3);
  EXPECT_EQ(host.floatData, 44);
  // A function address has no meaning in a file, so reading sets the default hook.
  EXPECT_EQ(host.floatHook, &ste_DefaultFloatingHook);

  StePicture picture{10, 20, 3, {{1, 2}, {3, 4}, {5, 6}}};
  SteNativeWriter pictures;
  ste_PutPicture(pictures, &picture);
  // A null picture still has to be written, so that the reader stays in step and gives null back
  // in its turn.
  ste_PutPicture(pictures, nullptr);
  ste_FinishPayload(pictures);
  SteNativeReader read(pictures.bytes);
  const auto back = ste_GetPicture(read);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->points, picture.points);
  EXPECT_EQ(back->width, 10);
  EXPECT_FALSE(ste_GetPicture(read));

  document->lineList.assign(1, SteRect{});
  ste_DrawPicture(*document, *back, {100, 200, 150, 260});
  EXPECT_EQ(document->lineList.size(), 2u);  // the odd last point is dropped
  // Points are given as row, column and are added to the top left corner without scaling: {1, 2}
  // at {100, 200} becomes column 202, row 101.
  EXPECT_EQ(document->lineList[1], (SteRect{202, 101, 204, 103}));
}

TEST_F(StreamsTest, AFloatingObjectOfTheEngineGetsItsObjectBackFromAFile) {
  insert("text", 0);
  SteEmbedData box;
  box.rect = {0, 0, 30, 40};
  SteFloatingObject object;
  object.floatWrap = object.floatBounds = {0, 0, 30, 40};
  // hostValue stays 0 here, which marks the object as the engine's own; the second object sets it
  // to 1.
  object.embed = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false);
  ste_AddFloatingObject(*document, object, 0, 0);
  SteFloatingObject host;
  host.hostValue = 1;
  host.floatData = 1;  // a host's value that happens to equal the object's number
  host.floatWrap = host.floatBounds = {50, 0, 60, 40};
  ste_AddFloatingObject(*document, host, 0, 0);
  ASSERT_EQ(document->exclusionRefs.size(), 2u);

  SteDocPtr copy = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*copy, ste_NativeBytes(*document)), 0);
  ASSERT_EQ(copy->exclusionRefs.size(), 2u);
  // Which is which: the host's object keeps its value and takes nothing.
  const auto& engine = copy->exclusionRefs[0]->hostValue == 0 ? copy->exclusionRefs[0] : copy->exclusionRefs[1];
  const auto& other = copy->exclusionRefs[0]->hostValue == 0 ? copy->exclusionRefs[1] : copy->exclusionRefs[0];
  ASSERT_TRUE(engine->embed);
  EXPECT_EQ(engine->embed->width, 40);
  EXPECT_EQ(engine->embed->height, 30);
  EXPECT_FALSE(other->embed);
  EXPECT_EQ(other->floatData, 1);
  // The object is the one the floating object's style holds, not a second copy.
  const auto holder = std::find_if(copy->styleTable.begin(), copy->styleTable.end(),
                                   [](const SteStyleRecord& style) { return style.embedRef != nullptr; });
  ASSERT_NE(holder, copy->styleTable.end());
  EXPECT_EQ(holder->embedRef, engine->embed);
  // The mark that the object was taken is the read's own: written and read again, the file stays the same.
  EXPECT_FALSE(engine->floatFlags & kFloatFromFile);
  // The comparison starts from the copy's bytes, so it shows that one more read and write changes
  // nothing.
  const std::string once = ste_NativeBytes(*copy);
  SteDocPtr again = ste_NewDefaultDocument(globals);
  ASSERT_EQ(ste_ReadNativeBytes(*again, once), 0);
  EXPECT_EQ(ste_NativeBytes(*again), once);
}

}  // namespace
}  // namespace ruvi
