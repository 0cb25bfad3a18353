// The text engine object through its interfaces, made by the player's text manager.
#include <gtest/gtest.h>

#include <array>

#include "graphics/pixmap/pixmap.h"
#include "graphics/port/port.h"
#include "interfaces/host/player.h"
#include "interfaces/host/text_services.h"
#include "interfaces/host/values.h"
#include "registry/registry.h"
#include "styledtext/editing/insert_text.h"
#include "styledtext/memory/error_codes.h"
#include "styledtext/undo/undo_record.h"
#include "support/headless_player.h"
#include "text/engine/text_interfaces.h"
#include "text/engine/text_undo.h"
#include "text/engine/zun_text.h"

namespace ruvi {
namespace {

class StringStream final : public Component<IZunStream> {
 public:
  explicit StringStream(std::string bytes = {}) : bytes(std::move(bytes)) {}
  ZunResult Open(StreamMode, StreamSettings) override { return kOk; }
  ZunResult Close() override { return kOk; }
  ZunResult Read(MutableByteSpan buffer, size_t* count) override {
    const size_t n = std::min(buffer.size(), bytes.size() - position);
    std::copy_n(bytes.data() + position, n, buffer.data());
    position += n;
    if (count) *count = n;
    return n == buffer.size() || count ? kOk : kErrEndOfStream;
  }
  ZunResult ReadAhead(MutableByteSpan, size_t*) override { return kErrNotImplemented; }
  ZunResult Write(ByteSpan data, size_t* count) override {
    bytes.replace(position, std::min(data.size(), bytes.size() - position), reinterpret_cast<const char*>(data.data()),
                  data.size());
    position += data.size();
    if (count) *count = data.size();
    return kOk;
  }
  ZunResult GetPos(int64_t& at) override { return at = static_cast<int64_t>(position), kOk; }
  ZunResult SetPos(int64_t at) override { return position = static_cast<size_t>(at), kOk; }
  ZunResult GetEnd(int64_t& end) override { return end = static_cast<int64_t>(bytes.size()), kOk; }
  ZunResult Flush() override { return kOk; }
  ZunResult GetModeAndSettings(StreamMode&, StreamSettings&) override { return kOk; }

  std::string bytes;
  size_t position = 0;
};

class TextObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    Ref<IZunTextManager> manager;
    ASSERT_EQ(reg_CreateInstance(kTextManagerClassId, manager), kOk);
    ASSERT_EQ(manager->CreateText(0, text), kOk);
    const SteRect rect{0, 0, 400, 300};
    text->SetRects(&rect, &rect);
  }

  std::string all() {
    int64_t length = 0;
    text->GetByteLength(length);
    Ref<MemHandle> handle;
    EXPECT_EQ(text->CopyText(0, length, handle), kOk);
    if (!handle) return {};
    const Bytes& bytes = handle->bytes();
    EXPECT_EQ(bytes.back(), 0);  // the copy ends with a NUL
    return std::string(bytes.begin(), bytes.end() - 1);
  }
  uint32_t styleOf(int64_t start, int64_t end, uint32_t* uniform = nullptr) {
    const TextRange range{start, end};
    uint32_t bits = 0, same = 0;
    text->GetStyle(&range, bits, same);
    if (uniform) *uniform = same;
    return bits;
  }

  AuthoringSession session;
  Ref<IZunText> text;
};

// The engine's module registers the three objects that other modules make of it.
TEST_F(TextObjectTest, TheEngineRegistersItsManagerTextAndUndoClasses) {
  const std::pair<ZunID, ZunID> pairs[] = {{kTextManagerClassId, IZunTextManager::kId},
                                           {CZunText::kClassId, IZunText::kId},
                                           {CZunTextUndo::kClassId, IZunTextUndo::kId}};
  for (const auto& [classId, interfaceId] : pairs) {
    const std::vector<RegEntry> entries = reg_GetRegCache()->entriesFor(interfaceId);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].classId, classId);
  }
}

// A member's textIntf is a number that the text manager turns back into the member's text object while it lives;
// it is no address, is refused as a setting, and names nothing once the member has gone.
TEST_F(TextObjectTest, AMembersTextIntfNamesItsTextObjectWhileItLives) {
  EXPECT_EQ(session.run("m = new(#text, member 1)\nm.text = \"first\"\nn = new(#text, member 2)\n"
                        "put [m.textIntf > 0, m.textIntf = m.textIntf, m.textIntf <> n.textIntf]"),
            "[1, 1, 1]");
  const auto idOf = [&](int number) {
    return std::stoll(session.run("put member(" + std::to_string(number) + ").textIntf"));
  };
  const int64_t first = idOf(1);
  Ref<IZunTextManager> manager;
  ASSERT_EQ(reg_CreateInstance(kTextManagerClassId, manager), kOk);
  Ref<IZunText> found;
  ASSERT_EQ(manager->FindText(first, found), kOk);
  int64_t length = 0;
  found->GetCharLength(length);
  EXPECT_EQ(length, 5);
  EXPECT_NE(session.run("member(1).textIntf = 7"), "");
  EXPECT_EQ(idOf(1), first);
  found = nullptr;
  session.run("erase member 1");
  EXPECT_EQ(manager->FindText(first, found), kErrBadParam);
  EXPECT_FALSE(found);
}

TEST_F(TextObjectTest, OffsetsCountCharactersAndTheBytesTwinsCountBytes) {
  text->SetText("a\xC3\xA9 b\xF0\x9F\x98\x80z");  // a é space b 😀 z
  int64_t characters = 0, bytes = 0;
  text->GetCharLength(characters);
  text->GetByteLength(bytes);
  EXPECT_EQ(characters, 6);
  EXPECT_EQ(bytes, 10);
  const std::pair<int64_t, int64_t> pairs[] = {{0, 0}, {2, 3}, {4, 5}, {5, 9}, {6, 10}};
  for (const auto& [character, byte] : pairs) {
    int64_t converted = -1;
    text->CharToByteOffset(character, &converted);
    EXPECT_EQ(converted, byte) << character;
    text->ByteToCharOffset(byte, &converted);
    EXPECT_EQ(converted, character) << byte;
  }
  for (const int64_t sentinel : {int64_t{-1}, int64_t{0x3FFFFF}, int64_t{0x7FFFFFF}}) {
    int64_t converted = 0;
    text->CharToByteOffset(sentinel, &converted);
    EXPECT_EQ(converted, sentinel);
  }
  text->SetSelection(4, 5);
  int64_t start = 0, end = 0;
  text->GetSelectionBytes(start, end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 9);
  // A four-byte character is one step: deleting it leaves the rest whole.
  text->DeleteRange(nullptr);
  EXPECT_EQ(all(), "a\xC3\xA9 bz");
  // Insertions: -1 is the selection, other negatives the start, and past the end the end.
  text->SetSelection(1, 1);
  text->InsertText("<", -1, 0);
  text->InsertText("[", -7, 0);
  text->InsertText("]", 999, 0);
  EXPECT_EQ(all(), "[a<\xC3\xA9 bz]");
}

TEST_F(TextObjectTest, TypingInLongParagraphsKeepsTheLinesTilingTheTextWithinTheBox) {
  std::string start;
  for (int i = 0; i < 300; ++i) start += "w" + std::to_string(i) + (i % 37 == 36 ? "\r" : " ");
  text->SetBlockSize(128);  // many blocks, so that paragraphs run on from one into the next
  text->SetText(start);
  text->Activate(1);
  const Ref<IZunTextLineNumUtils> lines = query<IZunTextLineNumUtils>(text);
  int64_t blocks = 0;
  lines->GetParagraphCount(blocks);
  ASSERT_GT(blocks, 5);
  uint32_t seed = 3;
  const auto random = [&](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 8) % n;
  };
  constexpr uint64_t kBackspace = 8, kReturn = 13, kForwardDelete = 127, kDown = 31;
  const uint64_t keys[] = {'a', ' ', kBackspace, kReturn, kForwardDelete, kDown, 'b'};
  for (int step = 0; step < 150; ++step) {
    int64_t characters = 0;
    text->GetCharLength(characters);
    if (random(6) == 0) {
      const auto at = static_cast<int64_t>(random(static_cast<uint32_t>(characters + 1)));
      text->SetSelection(at, at);
    }
    text->TypeChar(keys[random(7)], 0);
    if (random(10) == 0) text->SetHoldFlag(random(2) == 0);
    text->GetCharLength(characters);
    int64_t count = 0, previousEnd = 0, previousTop = -1;
    lines->GetLineCount(&count);
    for (int64_t line = 1; line <= count; ++line) {
      int64_t first = 0, end = 0;
      lines->LineToRange(line, first, end);
      SteRect rect;
      lines->LineToRect(line, 1, rect);
      ASSERT_EQ(first, previousEnd) << step << " " << line;
      ASSERT_GT(rect.top, previousTop) << step << " " << line;
      ASSERT_LE(rect.right, 300 + 4) << step << " " << line;  // a blank may hang past the edge
      previousEnd = end;
      previousTop = rect.top;
    }
    ASSERT_EQ(previousEnd, characters) << step;
  }
}

TEST_F(TextObjectTest, ASizeIsLaidOutByItsMagnitudeUpToTheLargestAFontCanBe) {
  text->SetText("Size");
  const TextRange all{0, 4};
  const auto lineHeight = [&](int64_t points) {
    text->SetFontSize(&all, points);
    SteRect rect;
    text->CharPosToLoc(0, 1, 0, rect);
    return rect.bottom - rect.top;
  };
  EXPECT_EQ(lineHeight(-20), lineHeight(20));
  // The insertion point's line is as high as its text: DejaVu Sans stands 0.928 of its size above the baseline and
  // 0.236 below, with no leading, so that 20 points are 19 + 5 and a fifth of that, and 40 points 37 + 9 + 9.
  text->SetText("small\rlarge");
  const TextRange whole{0, 11}, large{6, 11};
  text->SetFont(&whole, "DejaVu Sans");
  text->SetFontSize(&whole, 20);
  text->SetFontSize(&large, 40);
  int64_t small = 0, tall = 0;
  text->SetSelection(2, 2);
  query<IZunTextParagraph>(text)->GetInsertionLineHeight(small);
  text->SetSelection(8, 8);
  query<IZunTextParagraph>(text)->GetInsertionLineHeight(tall);
  EXPECT_EQ(small, 29);
  EXPECT_EQ(tall, 55);
  text->SetText("Size");
  EXPECT_EQ(lineHeight(99999), lineHeight(32767));
  EXPECT_GT(lineHeight(32767), lineHeight(20) * 1000);
}

TEST_F(TextObjectTest, TypedBytesAndKeysEditAtTheSelection) {
  text->SetText("one\rtwo");
  text->SetSelection(3, 3);
  text->TypeChar(0xA9C3, 0);  // é, lowest byte first
  EXPECT_EQ(all(), "one\xC3\xA9\rtwo");
  text->SetSelection(1, 1);
  text->NavigateKey(kTextKeyEnd, 0);
  int64_t start = 0, end = 0;
  text->GetSelection(start, end);
  EXPECT_EQ(start, 4);  // before the CR
  text->NavigateKey(kTextKeyHome, kTextModExtendSelection);
  text->GetSelection(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);
  text->SetSelection(6, 6);
  text->NavigateKey(kTextKeyEnd, 0);
  text->GetSelection(start, end);
  EXPECT_EQ(start, 8);
  text->NavigateKey(kTextKeyHome, kTextModDocumentEnds);
  text->GetSelection(start, end);
  EXPECT_EQ(start, 0);

  // On a line that wrapped, End stops before the blank where it wrapped, on the same line, and Home goes back.
  text->SetText("one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen");
  int64_t first = 0, wrap = 0;
  text->GetLineBounds(0, first, wrap);
  ASSERT_LT(wrap, 80);
  text->SetSelection(2, 2);
  text->NavigateKey(kTextKeyEnd, 0);
  text->GetSelection(start, end);
  EXPECT_EQ(start, wrap - 1);
  text->NavigateKey(kTextKeyHome, 0);
  text->GetSelection(start, end);
  EXPECT_EQ(start, 0);
}

// Paging keeps the caret on a line that the view shows whole, moves the view only the way of the key and reaches
// the ends of the text, also where the page stops short at an end of a text whose lines differ in height: a caret
// left on a line that the view cuts would hold the view there.
TEST_F(TextObjectTest, PageKeysKeepTheCaretOnAWholeLineInView) {
  std::string lines;
  for (int i = 1; i <= 12; ++i) lines += "line " + std::to_string(i) + (i < 12 ? "\r" : "");
  text->SetText(lines);
  const TextRange tall{0, 6};
  text->SetFontSize(&tall, 20);
  SteRect first;
  text->CharPosToLoc(8, 0, 1, first);
  const int64_t height = first.bottom - first.top;
  ASSERT_GT(height, 0);
  const SteRect view{0, 0, height * 7 / 2, 400};
  text->SetRects(&view, &view);
  text->SetSelection(0, 0);
  const auto caretLine = [&] {
    int64_t start = 0, end = 0;
    text->GetSelection(start, end);
    SteRect rect;
    text->CharPosToLoc(start, 0, 1, rect);
    return std::pair{start, rect};
  };
  for (const int32_t key : {kTextKeyPageDown, kTextKeyPageUp}) {
    if (key == kTextKeyPageUp)
      text->SetSelection(static_cast<int64_t>(lines.size()), static_cast<int64_t>(lines.size()));
    int64_t h = 0, v = 0, maxH = 0, maxV = 0;
    const auto scrolled = [&] {
      text->GetScrollValues(h, v, maxH, maxV);
      return v;
    };
    int64_t previous = caretLine().first;
    int64_t previousScroll = scrolled();
    for (int step = 0; step < 6; ++step) {
      text->NavigateKey(key, 0);
      const auto [at, rect] = caretLine();
      const int64_t scroll = scrolled();
      EXPECT_GE(rect.top, view.top) << key << " " << step;
      EXPECT_LE(rect.bottom, view.bottom) << key << " " << step;
      if (key == kTextKeyPageDown) {
        EXPECT_GE(at, previous);
        EXPECT_GE(scroll, previousScroll) << step;
      } else {
        EXPECT_LE(at, previous);
        EXPECT_LE(scroll, previousScroll) << step;
      }
      previous = at;
      previousScroll = scroll;
    }
    // Enough pages reach the end of the text that the key goes to.
    EXPECT_EQ(previousScroll, key == kTextKeyPageDown ? maxV : 0) << key;
  }
}

TEST_F(TextObjectTest, UpAndDownArrowsMoveByTheLaidOutLines) {
  text->SetText("first line\rsecond line\rthird");
  text->Activate(1);
  text->SetSelection(3, 3);
  constexpr uint64_t kUpArrow = 30, kDownArrow = 31;
  int64_t start = 0, end = 0;
  text->TypeChar(kDownArrow, 0);
  text->GetSelection(start, end);
  EXPECT_GE(start, 13);  // about the same place on the next line
  EXPECT_LE(start, 15);
  text->TypeChar(kDownArrow, 0);
  text->GetSelection(start, end);
  EXPECT_GE(start, 23);
  EXPECT_LE(start, 26);
  text->TypeChar(kUpArrow, 0);
  text->TypeChar(kUpArrow, 0);
  text->GetSelection(start, end);
  EXPECT_LE(start, 4);
  EXPECT_GE(start, 2);
}

class NoticeRecorder final : public Component<TextNotificationClient> {
 public:
  void EngineChanged(int64_t a, int64_t b) override { changes.push_back({a, b}); }
  void ScrollChanged(int64_t, int64_t, int64_t, int64_t) override { ++scrolls; }
  void TextEvent(int32_t kind, int64_t a, int64_t b) override { events.push_back({kind, a, b}); }
  std::vector<std::array<int64_t, 3>> events;
  std::vector<std::array<int64_t, 2>> changes;
  int scrolls = 0;
};

// A change of the text (its byte offset and length) reaches the client when the next change comes, so the text set
// before the client came is told at the first insertion. A press is told
// as an engine event, after which the selection and the text end are told again though neither changed.
TEST_F(TextObjectTest, TellTheClientOfEachChangeWhenTheNextComesAndOfPointerEvents) {
  const Ref<NoticeRecorder> client = makeRef<NoticeRecorder>();
  text->SetText("abc");
  text->SetSelection(0, 0);
  text->SetNotificationClient(client.get());
  text->Idle();
  text->InsertText("\xC3\xA9", 1, 2);
  EXPECT_EQ(client->changes, (std::vector<std::array<int64_t, 2>>{{0, 3}}));
  text->InsertText("z", 0, 2);
  EXPECT_EQ(client->changes, (std::vector<std::array<int64_t, 2>>{{0, 3}, {1, 2}}));
  text->SetSelection(0, 0);
  text->Idle();
  client->events.clear();
  text->DragSelect({1, 1}, 0, 0, false);
  text->Idle();
  const std::vector<std::array<int64_t, 3>> expected = {{0, 0, 0}, {101, 0, 0}, {100, 0, 5}};
  EXPECT_EQ(client->events, expected);
}

TEST_F(TextObjectTest, IdleReportsANewTextEndAndSelectionOnce) {
  const Ref<NoticeRecorder> client = makeRef<NoticeRecorder>();
  text->SetNotificationClient(client.get());
  text->SetText("\xC3\xA9t\xC3\xA9");
  text->SetSelection(1, 2);
  text->Idle();
  text->Idle();
  const std::vector<std::array<int64_t, 3>> expected = {{100, 0, 3}, {101, 1, 2}};
  EXPECT_EQ(client->events, expected);
  EXPECT_EQ(client->scrolls, 1);
  // A scroll is told at once, and a scroll that goes nowhere is not.
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "line\r";
  text->SetText(tall);
  const int before = client->scrolls;
  text->ScrollBy(0, -1);
  EXPECT_EQ(client->scrolls, before + 1);
  text->ScrollTo(0, 0, true);
  text->ScrollTo(0, 0, true);
  EXPECT_EQ(client->scrolls, before + 2);
}

TEST_F(TextObjectTest, SetStyleTogglesFacesThatAreUniformAndSetsMixedOnes) {
  text->SetText("bold and plain");
  const TextRange bold{0, 4};
  text->SetStyle(&bold, kFaceBold, kFaceBold);
  uint32_t uniform = 0;
  EXPECT_EQ(styleOf(0, 4, &uniform) & kFaceBold, kFaceBold);
  EXPECT_EQ(uniform & kFaceBold, kFaceBold);
  EXPECT_EQ(styleOf(0, 14, &uniform) & kFaceBold, kFaceBold);
  EXPECT_EQ(uniform & kFaceBold, 0u);
  // Over a mixed range bold goes on; over a wholly bold range it goes off.
  const TextRange whole{0, 14};
  text->SetStyle(&whole, kFaceBold, kFaceBold);
  EXPECT_EQ(styleOf(5, 14) & kFaceBold, kFaceBold);
  text->SetStyle(&whole, kFaceBold, kFaceBold);
  EXPECT_EQ(styleOf(0, 14) & kFaceBold, 0u);

  // A face in the change mask but not among the bits goes off.
  text->SetStyle(&bold, kFaceBold | kFaceItalic, kFaceBold | kFaceItalic);
  text->SetStyle(&bold, 0, kFaceBold);
  EXPECT_EQ(styleOf(0, 4), kFaceItalic);
  // Superscript switched on by its bit raises the text by 3 points, which rich text writes in half points.
  constexpr uint32_t kFaceSuperscript = 1u << 12;
  text->SetStyle(&bold, kFaceSuperscript, kFaceSuperscript);
  StringStream rtf;
  ASSERT_EQ(text->Export(rtf, TextExportFormat::Rtf, 0), kOk);
  EXPECT_NE(rtf.bytes.find("\\up6"), std::string::npos) << rtf.bytes;

  text->SetFontSize(&whole, 0);
  int64_t points = 0;
  bool same = false;
  text->GetFontSize(&whole, points, same);
  EXPECT_EQ(points, 12);
  EXPECT_TRUE(same);
  text->SetColor(&bold, {200, 10, 20});
  TextRgb rgb{};
  text->GetColor(&bold, rgb, same);
  EXPECT_EQ(rgb, (TextRgb{200, 10, 20}));
  text->GetColor(&whole, rgb, same);
  EXPECT_FALSE(same);
}

TEST_F(TextObjectTest, ANamedStyleDefinedFromARangeCoversItAndADefinitionAgainChangesItsText) {
  const Ref<IZunTextStylesheet> sheet = query<IZunTextStylesheet>(text);
  ASSERT_TRUE(sheet);
  text->SetText("big small");
  const TextRange big{0, 3}, small{4, 9};
  text->SetFontSize(&big, 30);
  text->SetFontSize(&small, 10);
  sheet->DefineStyleFromRange(&big, "Heading");
  std::string name;
  bool found = false;
  sheet->GetStyleAtRange(&big, name, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(name, "Heading");
  int64_t points = 0;
  sheet->GetStyleSize("Heading", points);
  EXPECT_EQ(points, 30);

  // Defined again from the small text: the big text, which is in the style, follows.
  sheet->DefineStyleFromRange(&small, "Heading");
  int64_t count = 0;
  sheet->GetStyleCount(count);
  EXPECT_EQ(count, 1);
  bool uniform = false;
  text->GetFontSize(&big, points, uniform);
  EXPECT_EQ(points, 10);
  sheet->GetStyleAtRange(&small, name, found);
  EXPECT_EQ(name, "Heading");
}

// A new document has no reference value and holds the maps of the high bytes between the character sets.
TEST_F(TextObjectTest, NewDocumentsCarryTheHostCharacterMaps) {
  const auto* object = dynamic_cast<CZunText*>(text.get());
  ASSERT_TRUE(object && object->document());
  const SteDocument& document = *object->document();
  EXPECT_EQ(document.refCon, -1);
  struct Case {
    uint8_t byte, mapped, kept;
  };
  // Ä é Ÿ from the published tables; 0x81 has no character; the dashes, the currency sign, the soft hyphen and
  // ÿ map as stored documents expect.
  for (const Case& c : {Case{0xC4, 0x80, 0xC4}, Case{0xE9, 0x8E, 0}, Case{0x9F, 0xD9, 0x9F}, Case{0x81, 0, 0x81},
                        Case{0x96, 0xD1, 0x96}, Case{0x97, 0xD0, 0x97}, Case{0xA4, 0xDB, 0xA4}, Case{0xAD, 0x1F, 0xAD},
                        Case{0xFF, 0, 0}, Case{0xA0, 0xCA, 0}, Case{0xBD, 0, 0}}) {
    EXPECT_EQ(document.hostCharMap[c.byte - 0x80], c.mapped) << int(c.byte);
    EXPECT_EQ(document.hostCharKeep[c.byte - 0x80], c.kept) << int(c.byte);
  }
}

TEST_F(TextObjectTest, TabStopsAreReadByIndexFromOne) {
  const Ref<IZunTextParagraph> paragraph = query<IZunTextParagraph>(text);
  ASSERT_TRUE(paragraph);
  text->SetText("a\tb\tc");
  const TextRange all{0, 5};
  int32_t type = 0;
  int64_t position = 0;
  bool uniform = false;
  EXPECT_EQ(paragraph->GetTab(&all, 1, type, position, uniform), kErrOutOfRange);  // no tabs yet
  paragraph->AddTab(&all, 1, 72);
  paragraph->AddTab(&all, 2, 144);
  int64_t count = 0;
  paragraph->GetTabCount(&all, count);
  EXPECT_EQ(count, 2);
  struct Case {
    int64_t index;
    ZunResult result;
    int64_t position;
  };
  // An index past the last tab reads the last one.
  for (const Case& c : {Case{1, kOk, 72}, Case{2, kOk, 144}, Case{5, kOk, 144}, Case{0, kErrOutOfRange, 0}}) {
    position = 0;
    EXPECT_EQ(paragraph->GetTab(&all, c.index, type, position, uniform), c.result) << c.index;
    EXPECT_EQ(position, c.position) << c.index;
  }
  paragraph->RemoveTab(&all, 72);
  paragraph->GetTabCount(&all, count);
  EXPECT_EQ(count, 1);
}

TEST_F(TextObjectTest, UndoPutsADeletionBackAndGivesItsRedo) {
  text->SetText("keep this");
  text->SetSelection(4, 9);
  Ref<IZunTextUndo> undo;
  ASSERT_EQ(text->NewUndo(kUndoCut, nullptr, undo), kOk);
  ASSERT_TRUE(undo);
  text->DeleteRange(nullptr);
  EXPECT_EQ(all(), "keep");
  Ref<IZunTextUndo> redo;
  ASSERT_EQ(text->PerformUndo(undo.get(), 0, redo), kOk);
  EXPECT_EQ(all(), "keep this");
  ASSERT_TRUE(redo);
  Ref<IZunTextUndo> again;
  text->PerformUndo(redo.get(), 0, again);
  EXPECT_EQ(all(), "keep");

  // Undoing a format lays the text out as it was.
  const auto lineHeight = [&] {
    SteRect rect;
    text->CharPosToLoc(0, 1, 0, rect);
    return rect.bottom - rect.top;
  };
  const int64_t plain = lineHeight();
  text->SetSelection(0, 4);
  Ref<IZunTextUndo> format;
  ASSERT_EQ(text->NewUndo(kUndoFormat, nullptr, format), kOk);
  ASSERT_TRUE(format);
  text->SetFontSize(nullptr, 40);
  EXPECT_GT(lineHeight(), plain * 2);
  text->SetSelection(0, 0);
  // Laid out again after the highlight went, as a drawing of the caret does.
  EXPECT_GT(lineHeight(), plain * 2);
  text->PerformUndo(format.get(), 0, redo);
  EXPECT_EQ(lineHeight(), plain);
}

// An insertion's undo takes its length from the text object about to be inserted.
TEST_F(TextObjectTest, UndoOfAnInsertionRemovesTheInsertedText) {
  Ref<IZunTextManager> manager;
  ASSERT_EQ(reg_CreateInstance(kTextManagerClassId, manager), kOk);
  Ref<IZunText> piece;
  ASSERT_EQ(manager->CreateText(0, piece), kOk);
  piece->SetText(" \xC3\xA9t\xC3\xA9");
  text->SetText("one two");
  text->SetSelection(3, 3);
  Ref<IZunTextUndo> undo;
  ASSERT_EQ(text->NewUndo(kUndoInsertLength, piece.get(), undo), kOk);
  ASSERT_TRUE(undo);
  text->InsertTextBytes(" \xC3\xA9t\xC3\xA9", -1, kInsertRaw);
  EXPECT_EQ(all(), "one \xC3\xA9t\xC3\xA9 two");
  Ref<IZunTextUndo> redo;
  ASSERT_EQ(text->PerformUndo(undo.get(), 0, redo), kOk);
  EXPECT_EQ(all(), "one two");
}

// An older document holds its text in the system set: it reads as UTF-8, its styles over the same characters.
TEST_F(TextObjectTest, OlderNativeDocumentsConvertTheirText) {
  // A document written by an older version: "caf\xE9 na\xEFve bold" with "bold" in italics.
  text->SetText("cafe naive bold");
  const TextRange bold{11, 15};
  text->SetStyle(&bold, kFaceItalic, kFaceItalic);
  SteDocument& document = *dynamic_cast<CZunText*>(text.get())->document();
  ASSERT_EQ(document.textBlocks.size(), 1u);
  document.textBlocks[0].text[3] = '\xE9';
  document.textBlocks[0].text[7] = '\xEF';
  StringStream older;
  ASSERT_EQ(text->StreamOutNative(older), kOk);
  const size_t version = older.bytes.find(
      "\x02"
      "40003");
  ASSERT_NE(version, std::string::npos);
  older.bytes[version + 5] = '1';
  older.position = 0;

  text->SetText("");
  ASSERT_EQ(text->StreamInNative(older), kOk);
  EXPECT_EQ(all(), "caf\xC3\xA9 na\xC3\xAFve bold");
  int64_t length = 0;
  text->GetCharLength(length);
  EXPECT_EQ(length, 15);
  EXPECT_EQ(styleOf(0, 11) & kFaceItalic, 0u);
  EXPECT_EQ(styleOf(11, 15) & kFaceItalic, kFaceItalic);
}

TEST_F(TextObjectTest, NativeStreamsKeepTextAndStyles) {
  text->SetText("styled \xC3\xA9t\xC3\xA9");
  const TextRange part{0, 6};
  text->SetStyle(&part, kFaceItalic, kFaceItalic);
  StringStream out;
  ASSERT_EQ(text->StreamOutNative(out), kOk);
  int64_t size = 0;
  text->GetStreamOutSize(size);
  EXPECT_GT(size, 0);
  EXPECT_LE(size, static_cast<int64_t>(out.bytes.size()));

  text->SetText("something else");
  StringStream in(out.bytes);
  ASSERT_EQ(text->StreamInNative(in), kOk);
  EXPECT_EQ(all(), "styled \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(styleOf(0, 6) & kFaceItalic, kFaceItalic);
  EXPECT_EQ(styleOf(7, 10) & kFaceItalic, 0u);
  // The first version whose text is UTF-8 is read and says so by its result.
  StringStream older(out.bytes);
  const size_t version = older.bytes.find(
      "\x02"
      "40003");
  ASSERT_NE(version, std::string::npos);
  older.bytes[version + 5] = '2';
  text->SetText("");
  EXPECT_EQ(text->StreamInNative(older), ZunResult{2023});
  EXPECT_EQ(all(), "styled \xC3\xA9t\xC3\xA9");

  // A stream cut short fails with its reader's result, the end of the source; only a damaged record or a lack of
  // memory fails every later read, so a whole stream then reads.
  StringStream bad(out.bytes.substr(0, out.bytes.size() / 2));
  text->SetText("x");
  EXPECT_EQ(text->StreamInNative(bad), static_cast<ZunResult>(kSteEndOfSource));
  StringStream good(out.bytes);
  EXPECT_EQ(text->StreamInNative(good), kOk);
  EXPECT_EQ(all(), "styled \xC3\xA9t\xC3\xA9");
}

TEST_F(TextObjectTest, ImportsTellTheirFormatAndExportsWriteEach) {
  const std::pair<std::string, std::string> sources[] = {
      {"{\\rtf1\\ansi {\\b Bold} rest}", "Bold rest"},
      {"  <!-- note --><p><b>Bold</b> rest</p>", "Bold rest"},
      {"<HTML><body><b>Bold</b> rest</body></HTML>", "Bold rest"},
      {"\xEF\xBB\xBF<b>plain</b>", "<b>plain</b>"},
      {"just text", "just text"},
  };
  for (const auto& [source, expected] : sources) {
    StringStream in(source);
    ASSERT_EQ(text->Import(in, TextUnmarkedSource::Plain), kOk) << source;
    std::string imported = all();
    // Paragraph tags may add breaks around the text.
    while (!imported.empty() && (imported.back() == '\r' || imported.back() == '\n')) imported.pop_back();
    const size_t first = imported.find_first_not_of("\r\n");
    const int64_t lead = first == std::string::npos ? 0 : static_cast<int64_t>(first);
    imported.erase(0, static_cast<size_t>(lead));
    EXPECT_EQ(imported, expected) << source;
    if (expected.starts_with("Bold")) {
      EXPECT_EQ(styleOf(lead, lead + 4) & kFaceBold, kFaceBold) << source;
    }
  }
  StringStream html("<html><body><i>slanted</i> words</body></html>");
  ASSERT_EQ(text->Import(html, TextUnmarkedSource::Plain), kOk);
  const std::pair<TextExportFormat, std::string> formats[] = {
      {TextExportFormat::Plain, "slanted words"},
      {TextExportFormat::Rtf, "{\\rtf"},
      {TextExportFormat::Html, "<i>slanted</i>"},
  };
  for (const auto& [format, contains] : formats) {
    StringStream out;
    ASSERT_EQ(text->Export(out, format, 0), kOk);
    EXPECT_NE(out.bytes.find(contains), std::string::npos) << out.bytes;
  }
  StringStream out;
  EXPECT_EQ(text->Export(out, static_cast<TextExportFormat>(9), 0), 769u);
}

TEST_F(TextObjectTest, HyperlinksAndLinesAnswerInCharacters) {
  text->SetText("\xC3\xA9 go to the site now");
  const Ref<IZunTextHypertext> links = query<IZunTextHypertext>(text);
  ASSERT_TRUE(links);
  const TextRange link{8, 12};
  links->SetHyperlink(&link, "http://example.org/");
  int64_t count = 0;
  links->GetHyperlinkCount(count);
  EXPECT_EQ(count, 1);
  bool found = false;
  std::string target;
  links->GetHyperlink(9, found, target);
  EXPECT_TRUE(found);
  EXPECT_EQ(target, "http://example.org/");
  int64_t start = 0, end = 0;
  links->GetHyperlinkRange(9, start, end);
  EXPECT_EQ(start, 8);
  EXPECT_EQ(end, 12);
  links->GetHyperlink(3, found, target);
  EXPECT_FALSE(found);

  const Ref<IZunTextLineNumUtils> lines = query<IZunTextLineNumUtils>(text);
  ASSERT_TRUE(lines);
  text->SetText("first\rsecond\rthird");
  int64_t lineCount = 0;
  lines->GetLineCount(&lineCount);
  EXPECT_EQ(lineCount, 3);
  lines->LineToRange(2, start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 13);
  int64_t line = 0;
  lines->PositionToLine(15, 0, line);
  EXPECT_EQ(line, 3);

  // Rectangles are in the view, scrolled, unless the flags ask for the document's own.
  std::string tall;
  for (int i = 0; i < 60; ++i) tall += "line\r";
  text->SetText(tall);
  text->ScrollTo(0, 20, false);
  SteRect scrolled, unscrolled;
  lines->LineToRect(2, 0, scrolled);
  lines->LineToRect(2, 1, unscrolled);
  EXPECT_EQ(unscrolled.top - scrolled.top, 20);
  lines->ParagraphToRect(1, 0, scrolled);
  lines->ParagraphToRect(1, 1, unscrolled);
  EXPECT_EQ(unscrolled.top - scrolled.top, 20);
  EXPECT_EQ(unscrolled.bottom - scrolled.bottom, 20);
}

class LinkRecorder final : public Component<IZunTextHyperlinkCallback> {
 public:
  ZunResult HyperlinkEvent(int32_t event, int64_t position, std::string_view linkText,
                           std::string_view secondText) override {
    events.push_back({event, position, std::string(linkText), std::string(secondText)});
    return kOk;
  }
  struct Event {
    int32_t kind;
    int64_t position;
    std::string link, under;
  };
  std::vector<Event> events;
};

TEST_F(TextObjectTest, AClickOnAHyperlinkTellsTheCallbackItsTextAndPosition) {
  text->SetText("\xC3\xA9 go to the site now");
  const Ref<IZunTextHypertext> links = query<IZunTextHypertext>(text);
  const TextRange link{12, 16};
  links->SetHyperlink(&link, "http://example.org/");
  const Ref<LinkRecorder> recorder = makeRef<LinkRecorder>();
  links->SetHyperlinkCallback(recorder.get());
  SteRect rect;
  text->CharPosToLoc(13, 1, 0, rect);
  const StePoint inside{(rect.top + rect.bottom) / 2, rect.left + 2};
  text->DragSelect(inside, 0, 0, false);
  text->DragSelect(inside, 0, 2, false);
  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0].kind, 0);
  EXPECT_EQ(recorder->events[1].kind, 2);
  for (const auto& event : recorder->events) {
    EXPECT_EQ(event.link, "http://example.org/");
    EXPECT_EQ(event.under, "site");
    EXPECT_GE(event.position, 12);
    EXPECT_LE(event.position, 16);
  }
  // A click beside the link tells nothing.
  text->CharPosToLoc(2, 1, 0, rect);
  text->DragSelect({(rect.top + rect.bottom) / 2, rect.left + 1}, 0, 0, false);
  EXPECT_EQ(recorder->events.size(), 2u);
}

TEST_F(TextObjectTest, StyledTextRunsTravelAndAShortTableReadsOnlyWhatItHolds) {
  text->SetText("plain bold");
  const TextRange bold{6, 10};
  text->SetStyle(&bold, kFaceBold, kFaceBold);
  text->SetFontSize(&bold, 30);
  text->SetColor(&bold, {255, 0, 0});
  const Ref<IZunTextMacConversion> styled = query<IZunTextMacConversion>(text);
  ASSERT_TRUE(styled);
  std::string bytes, styles;
  styled->ExportStyledText(0, bytes, styles);
  EXPECT_EQ(bytes, "plain bold");
  ASSERT_EQ(styles.size(), 2 + 2 * 20u);
  EXPECT_EQ(styles.substr(0, 2), std::string("\0\2", 2));
  EXPECT_EQ(styles.substr(22, 4), std::string("\0\0\0\6", 4));  // the second run starts at byte 6
  EXPECT_EQ(static_cast<uint8_t>(styles[22 + 10]) & 1, 1);      // bold
  EXPECT_EQ(static_cast<uint8_t>(styles[22 + 13]), 30);

  text->SetText("");
  std::string claimsMore = styles;
  claimsMore[1] = 9;  // nine runs claimed, two present
  styled->ImportStyledText(0, "plain bold", &claimsMore, true);
  EXPECT_EQ(all(), "plain bold");
  EXPECT_EQ(styleOf(6, 10) & kFaceBold, kFaceBold);
  EXPECT_EQ(styleOf(0, 5) & kFaceBold, 0u);
  // Text typed after the end continues the last run.
  text->SetSelection(10, 10);
  text->TypeChar('!', 0);
  EXPECT_EQ(styleOf(10, 11) & kFaceBold, kFaceBold);

  // A count from 0x8000 on is no table at all.
  std::string tooMany = styles;
  tooMany[0] = '\x80';
  tooMany[1] = 0;
  styled->ImportStyledText(0, "plain bold", &tooMany, true);
  EXPECT_EQ(styleOf(0, 10) & kFaceBold, 0u);
}

TEST_F(TextObjectTest, DrawInRectDrawsTheLinesThatFitAndSaysWhereTheNextRectangleBegins) {
  text->SetText("one\rtwo\rthree\rfour");
  SteRect line;
  text->CharPosToLoc(0, 1, 0, line);
  const int height = static_cast<int>(line.bottom - line.top);
  constexpr uint32_t kRed = 0xFF0000;
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 300, 200);
  ASSERT_TRUE(pixmap);
  GfxPort port(pixmap);
  const auto pixel = [&](int x, int y) { return *pix_GetRawPixel(*pixmap, x, y) & 0xFFFFFF; };
  const auto darkRows = [&](int y0, int y1) {
    int rows = 0;
    for (int y = y0; y < y1; ++y) {
      bool dark = false;
      for (int x = 0; x < 300; ++x) dark = dark || (pixel(x, y) & 0x808080) == 0;
      rows += dark;
    }
    return rows;
  };
  const auto paintRed = [&] {
    for (int y = 0; y < 200; ++y) std::fill_n(pixmap->row32(y), 300, kRed);
  };

  paintRed();
  int64_t offset = 0;
  const int top = 20, left = 10;
  SteRect rect{top, left, top + 2 * height + height / 2, left + 150};
  ASSERT_EQ(text->DrawInRect(&port, offset, rect), kOk);
  EXPECT_EQ(offset, 8);  // "three" did not fit
  EXPECT_EQ(pixel(left, top), 0xFFFFFFu) << "the document's white background";
  EXPECT_EQ(pixel(left - 1, top), kRed);
  EXPECT_EQ(pixel(left + 150, top), kRed);
  EXPECT_EQ(pixel(left, top + 2 * height), kRed) << "the line that did not fit is not drawn";
  EXPECT_GT(darkRows(top, top + height), 0);
  EXPECT_GT(darkRows(top + height, top + 2 * height), 0);
  EXPECT_EQ(darkRows(0, top) + darkRows(top + 2 * height, 200), 0);

  paintRed();
  ASSERT_EQ(text->DrawInRect(&port, offset, rect), kOk);
  EXPECT_EQ(offset, 0);  // the rest did
  EXPECT_EQ(rect.bottom, top + 2 * height);
  EXPECT_GT(darkRows(top, top + height), 0) << "\"three\" starts at the rectangle's top";

  offset = 0;
  SteRect tall{0, 0, 200, 150};
  EXPECT_EQ(text->DrawInRect(nullptr, offset, tall), kOk);  // without a port it only measures
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(tall.bottom, 4 * height);
}

TEST_F(TextObjectTest, ProportionalLineSpacingMultipliesTheLineHeightAndFixedSpacingReplacesIt) {
  text->SetText("one\rtwo\rthree");
  const Ref<IZunTextParagraph> paragraphs = query<IZunTextParagraph>(text);
  ASSERT_TRUE(paragraphs);
  const auto heightOf = [&](int64_t offset) {
    SteRect r;
    text->CharPosToLoc(offset, 1, 0, r);
    return r.bottom - r.top;
  };
  const int64_t single = heightOf(4);
  ASSERT_GT(single, 0);
  const TextRange second{4, 5};
  struct Case {
    int32_t kind;
    int64_t value;
    double expected;
  };
  for (const Case c : {Case{2, 0x20000, 2.0 * single}, Case{2, 0x18000, 1.5 * single}, Case{2, 0x10000, 1.0 * single},
                       Case{1, 40, 40}, Case{2, 0, 1.0 * single}}) {
    ASSERT_EQ(paragraphs->SetLineSpacing(&second, c.kind, c.value), kOk);
    EXPECT_NEAR(static_cast<double>(heightOf(4)), c.expected, 1.0) << c.kind << " " << c.value;
    EXPECT_EQ(heightOf(0), single) << "the paragraph before keeps its spacing";
    int32_t kind = 0;
    int64_t value = -1;
    bool uniform = false;
    paragraphs->GetLineSpacing(&second, kind, value, uniform);
    EXPECT_EQ(std::tuple(kind, value, uniform), std::tuple(c.kind, c.value, true));
  }
  ASSERT_EQ(paragraphs->SetLineSpacing(&second, 2, 0x20000), kOk);
  SteRect third;
  text->CharPosToLoc(8, 1, 0, third);
  EXPECT_NEAR(static_cast<double>(third.top), 3.0 * single, 1.0) << "the next paragraph moves down";
}

TEST_F(TextObjectTest, HyperlinksShowTheirLinkColourUnlessHypertextStylesAreOff) {
  text->SetText("go link");
  const TextRange all{0, 7}, word{3, 7};
  text->SetFontSize(&all, 36);
  const Ref<IZunTextHypertext> links = query<IZunTextHypertext>(text);
  ASSERT_TRUE(links);
  links->SetHyperlink(&word, "http://example.org/");
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 300, 80);
  GfxPort port(pixmap);
  // Pixels of the link's blue, and dark ones of the text's own black.
  const auto count = [&] {
    int64_t offset = 0;
    SteRect rect{0, 0, 80, 300};
    text->DrawInRect(&port, offset, rect);
    int blue = 0, black = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 300; ++x) {
        const uint32_t p = *pix_GetRawPixel(*pixmap, x, y);
        const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        blue += b > 0x90 && r < 0x50 && g < 0x50;
        black += b < 0x50 && r < 0x50 && g < 0x50;
      }
    }
    return std::pair{blue, black};
  };
  EXPECT_GT(count().first, 20) << "on by default";
  links->SetUseHypertextStyles(false);
  EXPECT_EQ(count().first, 0);
  EXPECT_GT(count().second, 20);
  links->SetUseHypertextStyles(true);
  EXPECT_GT(count().first, 20);

  // A text's first link, made while the styles are off, shows none either.
  links->SetUseHypertextStyles(false);
  links->RemoveHyperlink(4);
  links->SetHyperlink(&word, "http://example.org/");
  EXPECT_EQ(count().first, 0);
}

TEST_F(TextObjectTest, TheAntiAliasModeDecidesWhetherGlyphEdgesAreSmoothed) {
  text->SetText("Smooth edges");
  const TextRange all{0, 12};
  text->SetFontSize(&all, 36);
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 300, 80);
  GfxPort port(pixmap);
  // Pixels between white and black: what smoothing leaves at the edges.
  const auto greys = [&] {
    int64_t offset = 0;
    SteRect rect{0, 0, 80, 300};
    text->DrawInRect(&port, offset, rect);
    int count = 0;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 300; ++x) {
        const uint32_t green = *pix_GetRawPixel(*pixmap, x, y) >> 8 & 0xFF;
        count += green > 0x20 && green < 0xE0;
      }
    }
    return count;
  };
  struct Case {
    int64_t mode, threshold;
    bool smoothed;
  };
  for (const Case c :
       {Case{2, 0, true}, Case{0, 3000, false}, Case{1, 48, false}, Case{1, 24, true}, Case{10, 0, true}}) {
    text->SetAntiAlias(c.mode, c.threshold);
    if (c.smoothed)
      EXPECT_GT(greys(), 50) << c.mode << " " << c.threshold;
    else
      EXPECT_EQ(greys(), 0) << c.mode << " " << c.threshold;
  }
}

TEST_F(TextObjectTest, RaisedAndLoweredTextIsSmallerAndMovedByItsAscentOrSize) {
  text->SetText("HH");
  const TextRange all{0, 2}, second{1, 2};
  text->SetFontSize(&all, 40);
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 300, 100);
  GfxPort port(pixmap);
  // The rows that the ink of each letter covers: [top, bottom).
  const auto inkRows = [&](int x0, int x1) {
    pix_FillBlackOrWhite(*pixmap, FillShade::White);
    int64_t offset = 0;
    SteRect rect{0, 0, 100, 300};
    text->DrawInRect(&port, offset, rect);
    int top = 100, bottom = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = x0; x < x1; ++x)
        if ((*pix_GetRawPixel(*pixmap, x, y) >> 8 & 0xFF) < 0x80)
          top = std::min(top, y), bottom = std::max(bottom, y + 1);
    return std::pair{top, bottom};
  };
  SteRect split;
  text->CharPosToLoc(1, 1, 0, split);
  const auto [top, bottom] = inkRows(0, static_cast<int>(split.left));
  const int height = bottom - top;
  struct Case {
    uint32_t face;
    bool raised;
  };
  for (const Case c : {Case{1u << 12, true}, Case{1u << 13, false}}) {
    text->SetStyle(&all, 0, (1u << 12) | (1u << 13));
    text->SetStyle(&second, c.face, c.face);
    const auto [smallTop, smallBottom] = inkRows(static_cast<int>(split.left), 300);
    EXPECT_NEAR(smallBottom - smallTop, height * 0.7, 2) << c.face;  // 28 points of 40
    if (c.raised)
      EXPECT_LT(smallBottom, bottom - height / 3) << c.face;  // half the ascent up
    else
      EXPECT_NEAR(smallBottom, bottom + 7, 2) << c.face;  // a quarter of 28 points down
  }
}

TEST_F(TextObjectTest, AnImportedTableWithABorderDrawsItRoundEveryCell) {
  StringStream in(
      "<html><body bgcolor=#FFFFFF><table border=1><tr><td>north</td><td>south</td></tr>"
      "<tr><td>east</td><td>west</td></tr></table></body></html>");
  ASSERT_EQ(text->Import(in, TextUnmarkedSource::Plain), kOk);
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 300, 100);
  pix_FillBlackOrWhite(*pixmap, FillShade::White);
  GfxPort port(pixmap);
  int64_t offset = 0;
  SteRect rect{0, 0, 100, 300};
  text->DrawInRect(&port, offset, rect);
  const auto dark = [&](int x, int y) { return (*pix_GetRawPixel(*pixmap, x, y) >> 8 & 0xFF) < 0xC0; };
  // Rows crossed by a long line: the tops and bottoms of the cells. Columns likewise: their sides.
  int rows = 0, columns = 0;
  for (int y = 0; y < 100; ++y) {
    int run = 0, longest = 0;
    for (int x = 0; x < 300; ++x) longest = std::max(longest, run = dark(x, y) ? run + 1 : 0);
    rows += longest >= 100;
  }
  for (int x = 0; x < 300; ++x) {
    int run = 0, longest = 0;
    for (int y = 0; y < 100; ++y) longest = std::max(longest, run = dark(x, y) ? run + 1 : 0);
    columns += longest >= 20;
  }
  EXPECT_GE(rows, 3);
  EXPECT_GE(columns, 3);
  // Two rows of two cells of a line each, and the empty line after the table, which is no third row: it lies below
  // the second row's cells and their border, and nothing is drawn there.
  int64_t lines = 0;
  query<IZunTextLineNumUtils>(text)->GetLineCount(&lines);
  ASSERT_EQ(lines, 5);
  SteRect east, last;
  query<IZunTextLineNumUtils>(text)->LineToRect(3, 1, east);
  query<IZunTextLineNumUtils>(text)->LineToRect(5, 1, last);
  EXPECT_GT(last.top, east.bottom);
  int darkBelow = 0;
  for (int y = static_cast<int>(last.top); y < 100; ++y)
    for (int x = 0; x < 300; ++x) darkBelow += dark(x, y);
  EXPECT_EQ(darkBelow, 0);
}

TEST_F(TextObjectTest, DeferredDrawingLaysOutButLeavesTheTargetToTheDrawHook) {
  text->SetText("Deferred");
  const Ref<Pixmap> pixmap = pix_NewPixmap(kFormatRgb32, {}, 400, 300);
  GfxPort port(pixmap);
  Ref<IZunMmGC> target;
  ASSERT_EQ(query<IZunMmUtils>(reg_GetRegistry())->NewGC({.kind = SurfaceKind::Port, .port = &port}, target), kOk);
  text->SetGraphicsContext(target.get());
  std::vector<int64_t> finished;
  text->SetDrawHook(
      nullptr,
      [](int64_t mode, int64_t, int64_t, void* data) { static_cast<std::vector<int64_t>*>(data)->push_back(mode); },
      &finished);
  const auto whitePixels = [&] {
    int count = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) count += (*pix_GetRawPixel(*pixmap, x, y) & 0xFFFFFF) == 0xFFFFFF;
    return count;
  };
  text->SetAntiAlias(kTextDeferredDrawMode, 0);
  text->Draw(nullptr, 0);
  EXPECT_EQ(whitePixels(), 0);
  EXPECT_EQ(finished, std::vector<int64_t>{kTextDeferredDrawMode});
  int64_t lines = 0;
  query<IZunTextLineNumUtils>(text)->GetLineCount(&lines);
  EXPECT_EQ(lines, 1);
  // So does the redraw of an edit, which lays the text out again from its start.
  text->SetDrawEnabled(true);
  text->InsertText("x", 0, 2);
  EXPECT_EQ(finished.size(), 2u);

  // Any other mode draws into the target and leaves the hook alone.
  text->SetAntiAlias(2, 0);
  text->Draw(nullptr, 0);
  EXPECT_GT(whitePixels(), 1000);
  text->InsertText("y", 0, 2);
  EXPECT_EQ(finished.size(), 2u);
}

TEST_F(TextObjectTest, MissingFontsAreListedOnceWhateverTheirCase) {
  text->SetText("one two three");
  const TextRange a{0, 3}, b{4, 7}, c{8, 13};
  text->SetFont(&a, "Nosuch Fontface");
  text->SetFont(&b, "NOSUCH FONTFACE");
  text->SetFont(&c, "Liberation Sans");
  ScriptValue list;
  ASSERT_EQ(text->GetMissingFonts(list), kOk);
  query<IZunVtPlayer>(reg_GetRegistry())->SetGlobalValue(sym_NameStoreFind("gFonts"), list);
  EXPECT_EQ(session.run("global gFonts\nput gFonts"), "[\"Nosuch Fontface\"]");
}

TEST_F(TextObjectTest, AFontNameLongerThanItsFieldIsCutAtACharacter) {
  text->SetText("words");
  const TextRange all{0, 5};
  std::string name(62, 'a');
  name += "\xC3\xA9\xC3\xA9";  // the 63rd byte starts a two-byte character
  text->SetFont(&all, name);
  std::string stored;
  bool uniform = false;
  text->GetFont(&all, stored, uniform);
  EXPECT_TRUE(uniform);
  EXPECT_EQ(stored, std::string(62, 'a'));
  text->SetFont(&all, "Liberation Serif");
  text->GetFont(&all, stored, uniform);
  EXPECT_EQ(stored, "Liberation Serif");
  // The same for a named style's font and for a substitute.
  const Ref<IZunTextStylesheet> sheet = query<IZunTextStylesheet>(text);
  sheet->DefineStyleFromRange(&all, "Body");
  sheet->SetStyleFont("Body", name);
  sheet->GetStyleFont("Body", stored);
  EXPECT_EQ(stored, std::string(62, 'a'));
  text->SetFont(&all, "Liberation Serif");
  text->SubstituteFont("liberation serif", name);
  text->GetFont(&all, stored, uniform);
  EXPECT_EQ(stored, std::string(62, 'a'));
}

}  // namespace
}  // namespace ruvi
