/*
 * Checks objects embedded in styled text, each standing in the text as two placeholder bytes whose
 * style entry holds the object. Tests build an object, prepare and register a style for it, make
 * that the insertion style and insert the bytes raw, then look at measuring, copying, pointer
 * presses, undo and use counts. The native tests collect the written image and object payloads and
 * read them into a second document, where a list of numbers parallel to the style table says which
 * entry gets which object. Messages sent to the object handler are gathered in a global list that
 * has to be cleared before the step under test.
 */
#include <algorithm>
#include <random>
#include "engine_fixture.h"
#include "support/fixed_pitch_view.h"

#include "styledtext/activation/activation.h"
#include "styledtext/clipboard/range_copy.h"
#include "styledtext/editing/caret_moves.h"
#include "styledtext/embedded/embed_native.h"
#include "styledtext/embedded/embed_record.h"
#include "styledtext/memory/error_codes.h"
#include "styledtext/native/native_codec.h"
#include "styledtext/native/native_format.h"
#include "styledtext/runs/style_walker.h"
#include "styledtext/selection/selection.h"
#include "styledtext/undo/undo_record.h"

namespace ruvi {
namespace {

class EmbedTest : public EngineTest {
 protected:
  // Puts an object's two placeholder bytes at the offset under its style.
  void place(const SteEmbedPtr& record, int64_t at, SteDocument* in = nullptr) {
    // A null document means the fixture's own one.
    SteDocument& d = in ? *in : *document;
    SteStyleRecord style;
    ste_PrepareEmbedStyle(d, at, record, 0, 0, 0, style, false);
    // The insertion style has to be set before the insertion below, since that is how the two
    // bytes come to carry the object.
    d.insertionStyle = ste_FindOrAddStyle(d, nullptr, kReasonApply, style);
    ste_InsertText(d, "[]", 2, at, kInsertRaw, 0, 0);
  }
};

// The rectangle runs top, left, bottom, right, so {0, 0, 30, 40} is 40 wide and 30 high.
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
  // Positions run on from the 100 already in the first slot. The 40-wide object takes 42 units
  // with its pads, split evenly over its two bytes: 100 + 21 = 121, then 142.
  walker.curStyle->hooks->measure(*document, walker, "[]", 2, 0, positions, nullptr);
  EXPECT_EQ(positions[1], 121);
  EXPECT_EQ(positions[2], 142);

  // Typing right after the object gives plain text.
  ste_PlaceCaret(*document, 3);
  // Offset 3 is directly behind the object's two bytes. The style for the next typed text is
  // derived from there, and it must not carry the object along, or "c" would become part of it.
  ste_DeriveInsertionStyle(*document);
  type("c");
  EXPECT_EQ(text(), "a[]cb");
  EXPECT_FALSE(ste_StyleAtOffset(*document, 3).isEmbedded());
  expectConsistent(*document);
}

// Bold is set on the first of the two selected characters only, so its value differs over the
// selection and the mask must not claim it.
TEST_F(EmbedTest, APreparedStyleMasksTheObjectsFields) {
  insert("ab", 0);
  setAttribute(0, 1, kAttrBold, 1);
  ste_SetSelection(*document, 0, 2, 0, 0);
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  SteStyleRecord style;
  SteStyleMask mask;
  SteFontRecord font;
  SteFontMask fontMask;
  // The 5 given to ste_NewEmbed is expected back in embedWord1, and the 3 given here in the tag
  // attribute, so each number shows which argument ended up in which field.
  ste_PrepareEmbedStyle(*document, 1, ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 5, false), 3, 0, 0, style, false,
                        &mask, &font, &fontMask);
  // What differs over the selection is left out; the object's fields are in, and so are its hooks.
  EXPECT_FALSE(mask.has(style_field::attribute(kAttrBold)));
  EXPECT_TRUE(mask.has(style_field::pointSize));
  const size_t objectFields[] = {style_field::hooks, style_field::embedRef, style_field::embedWord1,
                                 style_field::charUnitStep, style_field::attribute(kAttrTag)};
  for (const size_t field : objectFields) EXPECT_TRUE(mask.has(field)) << field;
  EXPECT_EQ(style.embedWord1, 5);
  EXPECT_EQ(style.attributes[kAttrTag], 3);
  EXPECT_TRUE(fontMask.full());
  EXPECT_EQ(font, ste_FontOfStyle(*document, style));
}

// A text of 50 bytes is kept in the object's data, while one of 10 leaves data empty. Code that
// wants the text should therefore ask text(), which finds it when data is empty too.
TEST_F(EmbedTest, ShortTextsStayInline) {
  SteEmbedData text;
  text.bytes = std::string(50, 't');
  const SteEmbedPtr longer = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  EXPECT_EQ(longer->data.size(), 50u);
  text.bytes = std::string(10, 's');
  const SteEmbedPtr shorter = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  EXPECT_TRUE(shorter->data.empty());
  EXPECT_EQ(shorter->text(), std::string(10, 's'));
  // No flags were passed in, so a text object gets this one by its kind.
  EXPECT_TRUE(shorter->kindFlags & kEmbedWholeLine);
}

// Offsets after both insertions: x at 0, the shared object at 1 and 2, the one with kEmbedCopied
// at 3 and 4, y at 5.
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
  // Uses are counted per style entry: one in the source's table and one in the copy's. The object
  // that asks to be copied stays at 1, because the copy's entry holds a new object instead.
  EXPECT_EQ(shared->useCount, 2);
  EXPECT_EQ(own->useCount, 1);
  EXPECT_NE(ste_StyleAtOffset(*copy, 3).embedRef, own);
  expectConsistent(*copy);
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// One record as the writer handed it over. The order of a list of these is the order of writing,
// and reading has to follow it.
struct WrittenKey {
  int16_t key;
  std::string payload;
};

// Carries objects from one document to another by their own keys alone, without writing or reading
// a whole document.
class EmbedNativeTest : public EmbedTest {
 protected:
  // Runs ste_WriteEmbeds with a callback that copies each payload's bytes, so the result does not
  // depend on the writer after the call returns.
  std::vector<WrittenKey> write(SteDocument& from) {
    std::vector<WrittenKey> keys;
    const SteKeyRecordPut put = [&](int16_t key, SteNativeWriter& payload) {
      keys.push_back({key, payload.bytes});
      return kSteOk;
    };
    EXPECT_EQ(ste_WriteEmbeds(from, put), kSteOk);
    return keys;
  }

  // A document whose style table is the source's without its objects, as the style key leaves it.
  SteDocPtr readInto(SteDocument& from, const std::vector<WrittenKey>& keys, int64_t version = kSteNativeVersion) {
    SteDocPtr into = newDocument();
    into->readVersion = version;
    into->styleTable.clear();
    // Entry i of styleEmbedNumbers belongs to entry i of styleTable, so both lists must grow
    // together. The object reference is dropped from the copy only; the source keeps its own,
    // which is then turned into a number.
    for (const SteStyleRecord& style : from.styleTable) {
      SteStyleRecord stored = style;
      stored.embedRef.reset();
      into->styleTable.push_back(stored);
      into->styleEmbedNumbers.push_back(ste_EmbedNumber(from, style.embedRef.get()));
    }
    // One state serves all keys of a reading: an object record finds its image through what an
    // earlier image key left there.
    SteEmbedReadState state;
    for (const WrittenKey& key : keys) {
      SteNativeReader reader(key.payload);
      ste_ReadEmbedKey(*into, key.key, reader, state);
    }
    return into;
  }
};

// Bold on the first placeholder byte alone gives the two bytes different styles, so one object has
// two style entries and a use count of 2, yet it must be written once.
TEST_F(EmbedNativeTest, ObjectsAreStoredOnceAndNamedByNumber) {
  auto image = std::make_shared<SteSharedImage>();
  image->name = "photo";
  image->width = 20;
  image->height = 10;
  image->data = "pixels";
  SteEmbedData data;
  data.image = image;
  const SteEmbedPtr picture = ste_NewEmbed(globals, kEmbedSharedImage, &data, 0, 0, 0, 0, false);
  insert("ab", 0);
  place(picture, 1);
  // A second style holding the same object.
  setAttribute(1, 2, kAttrBold, 1);
  ASSERT_EQ(picture->useCount, 2);
  image->dataKind = 1;  // as a file may give it: data present, no mark of an object taking it

  const std::vector<WrittenKey> keys = write(*document);
  // The image comes before the object that refers to it. Turned round, the object's image position
  // would point at nothing yet read.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, kSteSharedImageKey);
  EXPECT_EQ(keys[1].key, kSteEmbedKey);
  // The payload names the object by its position, never by an address.
  SteNativeReader header(keys[1].payload);
  EXPECT_EQ(header.number(), 1);

  const SteDocPtr read = readInto(*document, keys);
  const SteStyleRecord* first = nullptr;
  for (const SteStyleRecord& style : read->styleTable) {
    if (!style.embedRef) continue;
    if (!first) first = &style;
    EXPECT_EQ(style.embedRef, first->embedRef);
  }
  ASSERT_TRUE(first);
  EXPECT_EQ(first->embedRef->useCount, 2);
  ASSERT_TRUE(first->embedRef->image);
  EXPECT_EQ(first->embedRef->image->name, "photo");
  EXPECT_EQ(first->embedRef->image->data, "pixels");
  EXPECT_EQ(first->embedRef->width, 20);

  // Read again into a document that keeps the images of an earlier reading: the objects take this reading's.
  const SteDocPtr again = newDocument();
  // With this image already in the list, a position counted from the start of the document's
  // images would find "earlier" instead of "photo". Positions must count within one reading.
  auto earlier = std::make_shared<SteSharedImage>();
  earlier->name = "earlier";
  again->sharedImages.push_back(earlier);
  again->readVersion = kSteNativeVersion;
  again->styleTable = read->styleTable;
  for (SteStyleRecord& style : again->styleTable) style.embedRef.reset();
  // Every entry asks for object 1, so checking the first entry is enough.
  again->styleEmbedNumbers.assign(again->styleTable.size(), 1);
  SteEmbedReadState state;
  for (const WrittenKey& key : keys) {
    SteNativeReader reader(key.payload);
    ste_ReadEmbedKey(*again, key.key, reader, state);
  }
  ASSERT_TRUE(again->styleTable.front().embedRef);
  ASSERT_TRUE(again->styleTable.front().embedRef->image);
  EXPECT_EQ(again->styleTable.front().embedRef->image->name, "photo");

  // Once no style holds the object, it gives back its use of the image.
  const int64_t uses = image->useCount;
  const SteRange all{0, document->textLength};
  ste_DeleteRange(*document, &all, 0);
  EXPECT_EQ(picture->useCount, 0);
  EXPECT_EQ(image->useCount, uses - 1);
}

TEST_F(EmbedNativeTest, ChainsBordersAndBadNumbers) {
  SteNativeWriter payload;
  // Builds one object record by hand in the field order the reader expects. The tenth number says
  // whether data follows, and only then is the image position put at the end, so the two must
  // agree.
  const auto record = [&](int64_t number, int64_t kind, bool withData, int64_t imageAt) {
    payload.clear();
    for (const int64_t v : {number, int64_t{6}, kind, int64_t{40}, int64_t{30}, int64_t{0}, int64_t{0}, int64_t{0},
                            int64_t{0}, int64_t{withData}, int64_t{0}}) {
      ste_PutLong(payload, v);
    }
    for (int i = 0; i < 5; ++i) ste_PutShort(payload, 1);
    ste_PutBlock(payload, std::string(44, '\0'));
    for (int i = 0; i < 3; ++i) ste_PutLong(payload, 0);
    if (withData) ste_PutLong(payload, imageAt);
    ste_FinishPayload(payload);
    return payload.bytes;
  };
  SteDocPtr into = newDocument();
  into->readVersion = kSteNativeVersion;
  // The first style entry waits for object 5, the number the first record below carries.
  into->styleEmbedNumbers = {5};
  SteEmbedReadState state;
  // An image position that no key-298 record gave is not followed.
  const std::string withBadImage = record(5, kEmbedSharedImage, true, 7);
  SteNativeReader first(withBadImage);
  ste_ReadEmbedKey(*into, kSteEmbedKey, first, state);
  ASSERT_TRUE(into->styleTable[0].embedRef);
  EXPECT_FALSE(into->styleTable[0].embedRef->image);
  // A continuing record has kSteChainContinues where the object number would be. It hangs on the
  // object read just before it, which is why the same state must be passed again, and it then
  // becomes state.last itself.
  const std::string continuing = record(kSteChainContinues, kEmbedRect, false, 0);
  SteNativeReader next(continuing);
  ste_ReadEmbedKey(*into, kSteEmbedKey, next, state);
  EXPECT_EQ(into->styleTable[0].embedRef->next, state.last);

  // Before the border words, the border came as a block: all sides, double, width 2.
  into->readVersion = 0x30000;
  payload.clear();
  for (const int64_t v : {int64_t{1}, int64_t{6}, int64_t{kEmbedRect}, int64_t{1}, int64_t{1}, int64_t{0}, int64_t{0},
                          int64_t{0}, int64_t{0}, int64_t{0}, int64_t{0}}) {
    ste_PutLong(payload, v);
  }
  for (int i = 0; i < 5; ++i) ste_PutShort(payload, 1);
  ste_PutBlock(payload, std::string(44, '\0'));
  // The length has to be given because the block contains zero bytes; without it the string would
  // end after the first three.
  ste_PutBlock(payload, std::string("\x01\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14));
  ste_FinishPayload(payload);
  SteNativeReader old(payload.bytes);
  int64_t number = 0;
  // Read directly rather than through ste_ReadEmbedKey, so the object is returned without being
  // tied to a style entry. The expected border word repeats the byte 0x42 once for each of the
  // four sides.
  const SteEmbedPtr bordered = ste_ReadEmbedRecord(*into, old, number);
  EXPECT_EQ(bordered->borderFlags, 0x42424242);
}

// Each record owns the next through a shared pointer, so plain destruction would nest one call per
// record, 300000 deep here. The release has to unlink the records in a loop.
TEST_F(EmbedNativeTest, ALongChainGoesWithoutExhaustingTheStack) {
  // Every continuing record of a file joins the chain: a long file makes a long chain.
  SteEmbedPtr head = ste_NewEmbed(globals, kEmbedRect, nullptr, 0, 0, 0, 0, false);
  SteEmbedRecord* last = head.get();
  for (int i = 0; i < 300000; ++i) {
    last->next = std::make_shared<SteEmbedRecord>();
    last = last->next.get();
  }
  // A weak pointer watches the second record without keeping it alive; an owning one would hold
  // the rest of the chain past the reset.
  const std::weak_ptr<SteEmbedRecord> second = head->next;
  head.reset();
  EXPECT_TRUE(second.expired());
}

// The bitmap's size comes from its bytes: the 8 at offset 56 is read as the width, the 4 at offset
// 58 as the height.
TEST_F(EmbedNativeTest, PicturesAndBitmapsReadBackAsWritten) {
  SteEmbedData picture;
  picture.picture = StePicture{30, 20, 0, {{1, 2}, {3, 4}}};
  const SteEmbedPtr drawing = ste_NewEmbed(globals, kEmbedPicture, &picture, 0, 0, 0, 0, false);
  EXPECT_EQ(drawing->width, 30);
  SteEmbedData bitmap;
  bitmap.bytes = std::string(86, '\0') + "rowsofpixels";
  bitmap.bytes[56] = 8;
  bitmap.bytes[58] = 4;
  const SteEmbedPtr pixels = ste_NewEmbed(globals, kEmbedBitmap, &bitmap, 0, 0, 0, 0, false);
  EXPECT_EQ(pixels->width, 8);
  EXPECT_EQ(pixels->height, 4);
  insert("ab", 0);
  place(drawing, 1);
  place(pixels, 3);
  const SteDocPtr read = readInto(*document, write(*document));
  std::vector<SteEmbedPtr> objects;
  for (const SteStyleRecord& style : read->styleTable) {
    if (style.embedRef) objects.push_back(style.embedRef);
  }
  // The objects are expected in the order they were placed, so the picture is first and the bitmap
  // second.
  ASSERT_EQ(objects.size(), 2u);
  ASSERT_TRUE(objects[0]->picture);
  EXPECT_EQ(objects[0]->picture->points.size(), 2u);
  // Points are given as v, then h, so the second point {3, 4} has h equal to 4.
  EXPECT_EQ(objects[0]->picture->points[1].h, 4);
  EXPECT_EQ(objects[1]->data, bitmap.bytes);
}

std::vector<int> gMessages;
// Notes only the message code and returns 0. The list is shared by several tests, and inserting an
// object may add to it, so each test clears it just before what it checks.
int64_t noteMessage(SteDocument*, SteEmbedRecord&, int64_t, int message, int64_t, void*, void*) {
  gMessages.push_back(message);
  return 0;
}

TEST_F(EmbedTest, ObjectsThatAskAreToldOfActivation) {
  ste_InstallEmbedHandlers(globals, noteMessage, nullptr);
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  const SteEmbedPtr record = ste_NewEmbed(globals, kEmbedRect, &box, 0, kEmbedActivates, 0, 0, false);
  SteStyleRecord style;
  // Passes 1 where place() passes 0, as do the other tests here that use the handler; so place()
  // is not used for them.
  ste_PrepareEmbedStyle(*document, 0, record, 0, 1, 0, style, false);
  document->insertionStyle = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  ste_InsertText(*document, "[]", 2, 0, kInsertRaw, 0, 0);
  gMessages.clear();
  ste_SetActivation(*document, kActivationOff, kActivationKeep, 0);
  ste_SetActivation(*document, kActivationOn, kActivationKeep, 0);
  EXPECT_EQ(gMessages, (std::vector<int>{kEmbedDeactivate, kEmbedActivate}));
}

// Both points have the same h, 25, within the object. They differ in v: 5 is on the only line,
// which ends at 20, while 65 is well below it, so being level with the object sideways is not
// enough.
TEST_F(EmbedTest, APressIsTheObjectsOnlyWhereThePointerIsOnIt) {
  FixedPitchView view(*document, 40);
  const SteRect page{0, 0, 1000, 400}, visible{0, 0, 100, 400};
  ste_SetViewRects(*document, &page, &visible);
  ste_InstallEmbedHandlers(globals, noteMessage, nullptr);
  insert("ab", 0);
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  SteStyleRecord style;
  ste_PrepareEmbedStyle(*document, 2, ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false), 0, 1, 0, style,
                        false);
  document->insertionStyle = ste_FindOrAddStyle(*document, nullptr, kReasonApply, style);
  ste_InsertText(*document, "[]", 2, 2, kInsertRaw, 0, 0);
  // The view sets characters 10 wide and lines 20 high: the object spans 20 to 40 on the first line.
  for (const auto& [point, taken] : {std::pair{StePoint{5, 25}, true}, std::pair{StePoint{65, 25}, false}}) {
    gMessages.clear();
    ste_TrackPointer(*document, point, kPointerPress, 0, nullptr, false);
    // Each press gets its release, so the second point does not start with a press still under
    // way.
    ste_TrackPointer(*document, point, kPointerRelease, 0, nullptr, false);
    EXPECT_EQ(std::count(gMessages.begin(), gMessages.end(), kEmbedPress), taken ? 1 : 0) << point.v;
  }
}

TEST_F(EmbedTest, TheHandlerDrawsObjectsButNotTextsDrawnAsAUnit) {
  ste_InstallEmbedHandlers(globals, noteMessage, nullptr);
  SteEmbedData box, label;
  box.rect = {0, 0, 10, 10};
  label.bytes = "label";
  insert("ab", 0);
  for (const auto& [kind, data] : {std::pair{kEmbedRect, &box}, std::pair{kEmbedText, &label}}) {
    SteStyleRecord style;
    ste_PrepareEmbedStyle(*document, 1, ste_NewEmbed(globals, kind, data, 0, 0, 0, 0, false), 0, 1, 0, style, false);
    SteStyleWalker walker;
    ste_OpenWalker(*document, 0, walker, false);
    // The walker is pointed at a local style that was not added to the style table, so the draw
    // hook can be called without inserting the object. The style must outlive this use, and the
    // walker is closed before it goes out of scope.
    walker.curStyle = &style;
    gMessages.clear();
    style.hooks->draw(*document, walker, "[]", 2, 20, 0);
    ste_CloseWalker(*document, false);
    EXPECT_EQ(gMessages, kind == kEmbedRect ? std::vector<int>{kEmbedDraw} : std::vector<int>{}) << kind;
  }
}

TEST_F(EmbedNativeTest, ADocumentWithAnObjectReadsBackWhole) {
  ste_InstallEmbedHandlers(globals, nullptr, nullptr);
  SteEmbedData text;
  text.bytes = "a label drawn as one unit";
  const SteEmbedPtr label = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  insert("before after", 0);
  place(label, 7);
  const std::string bytes = ste_NativeBytes(*document);
  const SteDocPtr read = newDocument();
  ASSERT_EQ(ste_ReadNativeBytes(*read, bytes), kSteOk);
  // The local variable named text hides the fixture's method, hence the explicit this.
  EXPECT_EQ(this->text(read.get()), "before []after");
  const SteStyleRecord& style = ste_StyleAtOffset(*read, 7);
  ASSERT_TRUE(style.embedRef);
  EXPECT_EQ(style.embedRef->text(), "a label drawn as one unit");
  // Both placeholder bytes share a single style entry, so there is one use and not two.
  EXPECT_EQ(style.embedRef->useCount, 1);
  EXPECT_FALSE(ste_StyleAtOffset(*read, 9).embedRef);
  EXPECT_EQ(ste_StyleAtOffset(*read, 8).embedRef, style.embedRef);
  EXPECT_EQ(ste_NativeBytes(*read), bytes);  // and writes the same bytes again
}

// The fixed seed gives the same payloads on every run. One state goes through all rounds, so what
// a damaged record leaves behind also meets the records after it.
TEST_F(EmbedNativeTest, DamagedObjectRecordsLeaveAUsableDocument) {
  // Payloads cut short or filled with noise read as zeros and blocks of what is there; nothing is followed.
  std::mt19937 random(5);
  // The explicit length of 26 keeps the zero byte in the middle from ending the alphabet early.
  const std::string alphabet = std::string("\x01\x02\x81\x82\xC1\xC2\x00\x03-,0123456789ABCDEF", 26);
  SteDocPtr into = newDocument();
  into->styleEmbedNumbers = {1};
  SteEmbedReadState state;
  for (int round = 0; round < 300; ++round) {
    std::string payload;
    for (size_t n = random() % 120; n > 0; --n) payload += alphabet[random() % alphabet.size()];
    SteNativeReader reader(payload);
    // Every third round is read as an image, the others as objects: 100 and 200 of the 300.
    // Payload lengths run from 0 to 119, so empty ones can occur.
    ste_ReadEmbedKey(*into, round % 3 == 0 ? kSteSharedImageKey : kSteEmbedKey, reader, state);
  }
  insert("ok", 0, into.get());
  EXPECT_EQ(text(into.get()), "ok");
  expectConsistent(*into);
}

// An object's two bytes are one character to the editing keys; undoing the backspace gives the object back, and
// the record that goes gives back the use it held.
TEST_F(EmbedTest, EditingKeysTakeTheWholeObject) {
  SteEmbedData box;
  box.rect = {0, 0, 10, 10};
  const SteEmbedPtr record = ste_NewEmbed(globals, kEmbedRect, &box, 0, 0, 0, 0, false);
  // Counts the style entries that hold the object now, so the use count can be compared without
  // assuming how many entries the edit and its undo leave.
  const auto holders = [&] {
    return std::count_if(document->styleTable.begin(), document->styleTable.end(),
                         [&](const SteStyleRecord& style) { return style.embedRef == record; });
  };
  insert("xy", 0);
  place(record, 1);
  ste_PlaceCaret(*document, 3);
  // The undo record is prepared while the object is still in the text, since the backspace that
  // follows removes what it has to bring back.
  SteUndoPtr undo = ste_PrepareUndo(*document, kUndoBackspace, {});
  type("\x08");
  EXPECT_EQ(text(), "xy");
  ste_PerformUndo(*document, *undo, false, 0, false);
  EXPECT_EQ(text(), "x[]y");
  EXPECT_EQ(ste_StyleAtOffset(*document, 1).embedRef, record);
  EXPECT_EQ(ste_StyleAtOffset(*document, 2).embedRef, record);
  ste_DisposeUndo(std::move(undo));
  EXPECT_EQ(record->useCount, holders());
  expectConsistent(*document);

  // Now the other direction: the caret is before the object, and a single forward delete must take
  // both bytes.
  ste_PlaceCaret(*document, 1);
  type("\x7F");
  EXPECT_EQ(text(), "xy");
  expectConsistent(*document);
}

TEST_F(EmbedTest, UndoingAFormatChangeKeepsTheObjects) {
  SteEmbedData text;
  text.bytes = "a long enough label to be kept in the object's own data";
  const SteEmbedPtr label = ste_NewEmbed(globals, kEmbedText, &text, 0, 0, 0, 0, false);
  insert("xy", 0);
  place(label, 1);
  SteUndoPtr record = ste_PrepareUndo(*document, kUndoFormat, {});
  // Italic covers all four bytes of "x[]y", so the object's style is replaced by another that
  // holds it too. Undo has to bring the old style back without losing the object or its count.
  setAttribute(0, 4, kAttrItalic, 1);
  ste_PerformUndo(*document, *record, false, 0, false);
  EXPECT_EQ(attributeAt(kAttrItalic), std::vector<int16_t>(4, 0));
  EXPECT_EQ(ste_StyleAtOffset(*document, 1).embedRef, label);
  EXPECT_EQ(label->text(), text.bytes);
  // One use for each style entry that holds it.
  EXPECT_EQ(label->useCount, std::count_if(document->styleTable.begin(), document->styleTable.end(),
                                           [&](const SteStyleRecord& style) { return style.embedRef == label; }));
}

TEST_F(EmbedNativeTest, ImageNamesTravelIn16BitFormWhenTheDocumentsNamesDo) {
  auto image = std::make_shared<SteSharedImage>();
  image->name = "Foto \xC3\xBC \xF0\x9D\x84\x9E";  // a letter of two bytes and a character beyond 16 bits
  image->displayName = "Bild";
  image->data = "pixels";
  SteEmbedData data;
  data.image = image;
  insert("ab", 0);
  place(ste_NewEmbed(globals, kEmbedSharedImage, &data, 0, 0, 0, 0, false), 1);
  document->stateFlags |= kStateNames16;
  const std::string bytes = ste_NativeBytes(*document);
  // Expected are the byte 0xFE and then 16-bit units, low byte first. The two-byte letter is
  // U+00FC, stored as FC 00; the last character, U+1D11E, needs the pair D834 DD1E, stored as 34
  // D8 1E DD. That makes 1 + 9 * 2 = 19 bytes. The literal is split after \xFE because the F that
  // follows would otherwise be read as part of the escape.
  EXPECT_NE(bytes.find(std::string("\xFE"
                                   "F\0o\0t\0o\0 \0\xFC\0 \0\x34\xD8\x1E\xDD",
                                   19)),
            std::string::npos);

  const SteDocPtr copy = newDocument();
  ASSERT_EQ(ste_ReadNativeBytes(*copy, bytes), 0);
  const auto holder = std::find_if(copy->styleTable.begin(), copy->styleTable.end(),
                                   [](const SteStyleRecord& style) { return style.embedRef != nullptr; });
  ASSERT_NE(holder, copy->styleTable.end());
  ASSERT_TRUE(holder->embedRef->image);
  // The name must come back in its UTF-8 form, equal to the one set above, whichever form it
  // travelled in.
  EXPECT_EQ(holder->embedRef->image->name, image->name);
  EXPECT_EQ(holder->embedRef->image->displayName, "Bild");
  EXPECT_EQ(holder->embedRef->image->data, "pixels");
}

}  // namespace
}  // namespace ruvi
