// Fields, palettes, sounds, rich text and labels, through their stored forms.
#include <gmock/gmock.h>

#include "movie/file/stored_texts.h"
#include "movie/media/field_chunk.h"
#include "movie/media/field_data.h"
#include "movie/media/rich_text_media.h"
#include "movie/media/sound_chunks.h"
#include "movie_fixture.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

// Each value is cut to 16 bits, so -1 is stored as 0xFFFF; the tail follows as raw bytes without a
// length.
Bytes words(std::initializer_list<int> values, std::string_view tail = {}) {
  ByteWriter out;
  for (const int value : values) out.u16(value);
  out.text(tail);
  return out.take();
}

// Runs of size 20 in font 4 that start at those offsets.
Bytes textChunk(std::string_view text, std::initializer_list<int> starts) {
  // Three 32-bit sizes come first: the header's own 12 bytes, the text, and the styles, which are
  // a 2-byte count plus 20 bytes a run. "ab" with one run gives 12, 2 and 22, so 36 bytes in all.
  ByteWriter out;
  for (const size_t word : {size_t{12}, text.size(), 2 + 20 * starts.size()}) out.u32(word);
  out.text(text);
  out.u16(starts.size());
  for (const int start : starts) out.bytes(words({0, start, 0, 0, 4, 0x2100, 20, 0xFFFF, 0, 0x8080}));
  return out.take();
}

class SimpleMedia : public MovieFixture {
 protected:
  // The value goes both ways: the caller fills in the start or point that selects the place, and
  // the answer comes back in it. A refused code fails the test but does not stop it.
  MemberPropertyValue get(int16_t number, Code code, MemberPropertyValue value = {}) {
    EXPECT_TRUE(getMediaProperty(&stage(), member(number), code, value)) << static_cast<int>(code);
    return value;
  }
  void set(int16_t number, Code code, MemberPropertyValue value) {
    EXPECT_TRUE(setMediaProperty(&stage(), member(number), code, value)) << static_cast<int>(code);
  }
  void newField(std::string_view text) {
    ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(1), MemberType::Field, {makeRef<MemHandle>(asBytes(text))}));
  }
  void open(const MovieBuilder& builder) {
    builder.write(folder / "built.vmov");
    ASSERT_EQ(load("built.vmov"), LoadResult::Done);
  }
  // The movie is emptied between the save and the load, so whatever is read afterwards can only
  // come from the file. A failed ASSERT leaves just this helper, and the test that called it goes
  // on.
  void saveAndReload() {
    const PathRef saved = path("saved.vmov");
    ASSERT_TRUE(mov_SaveMovie(movie(), &saved, false));
    ASSERT_TRUE(mov_NewEmptyMovie(movie()));
    ASSERT_EQ(load("saved.vmov"), LoadResult::Done);
  }
  // Takes the member's data out as one block and sets it at another number, a second way to store
  // a member besides the movie file.
  void copyByBlob(int16_t from, int16_t to) {
    MediaRequest request;
    ASSERT_EQ(mbr_GetMediaData(movie(), member(from), request, false), MediaStatus::Done);
    ASSERT_EQ(mbr_SetMediaData(stage(), ref(to), request), MediaStatus::Done);
  }
};

TEST_F(SimpleMedia, AFieldKeepsItsStylesAndSettings) {
  // Offsets count from 0: "plain " fills 0 to 5, so the styles set from 6 cover "stylé", and
  // offset 5 must stay plain. The end, 99, lies beyond the 11 characters.
  newField("plain stylé");
  set(1, Code::Font, {.start = 6, .end = 99, .text = "Geneva"});
  set(1, Code::FontStyle, {.integer = 0x4009, .start = 6, .end = 99});
  set(1, Code::ForeColor, {.start = 6, .end = 99, .color = ColorRecord::fromRgb(255, 0, 128)});
  for (const auto& [code, value] : {std::pair{Code::Border, 1}, {Code::Margin, 3}, {Code::BoxDropShadow, 2}}) {
    set(1, code, {.integer = value});
  }
  saveAndReload();
  copyByBlob(1, 2);

  for (const int16_t number : {1, 2}) {
    EXPECT_EQ(get(number, Code::Text).text, "plain stylé");
    EXPECT_EQ(get(number, Code::Font, {.start = 6}).text, "Geneva");
    EXPECT_EQ(get(number, Code::FontStyle, {.start = 6}).integer, 0x4009);
    EXPECT_EQ(get(number, Code::FontStyle, {.start = 5}).integer, 0);
    EXPECT_EQ(get(number, Code::ForeColor, {.start = 6}).color, ColorRecord::fromRgb(255, 0, 128));
    EXPECT_EQ(get(number, Code::Alignment).integer, 0);
    // Left is border 1 + margin 3 = 4, while the top gets only 2. The drop shadow adds its 2 on
    // the right and at the bottom, for 6 and 4.
    EXPECT_EQ(get(number, Code::TextInsets).rect, (GfxRect{4, 2, 6, 4}));
  }
}

// Fonts that a save adds are stored under the code of Mac, and are this platform's own when the movie comes back.
TEST_F(SimpleMedia, SavingAgainAddsNoFonts) {
  newField("one font");
  set(1, Code::Font, {.start = 1, .end = 99, .text = "Liberation Sans"});
  const auto fontsListed = [&] { return ByteReader(mov_GetCastLib(movie(), 1)->fontList->bytes()).u32(); };
  saveAndReload();
  // Counted after the first save, which may add fonts of its own; from then on the number has to
  // stand still.
  const uint32_t listed = fontsListed();
  for (int save = 0; save < 3; ++save) {
    saveAndReload();
    EXPECT_EQ(fontsListed(), listed) << save;
    EXPECT_EQ(get(1, Code::Font, {.start = 1}).text, "Liberation Sans");
  }
}

TEST_F(SimpleMedia, OldTextIsConvertedThroughTheFontMap) {
  MovieBuilder builder;
  builder.setVersion(1218);
  builder.cast()
      .add(1, MemberType::Field)
      .withTypeData(words({0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 99, 0, 0, 0}))
      .chunk(fourCC("STXT"), textChunk("caf\x8E", {0}));
  // Two labels, each a frame and an offset into the text, then a closing entry whose offset 6 ends
  // the last one. Bytes 0 to 2 give "ét", as 0x8E is é in Mac Roman, and bytes 2 to 6 give "loop".
  builder.chunks = {{kLabelsChunk, words({2, 1, 0, 10, 2, 0, 6}, "\x8Etloop")},
                    {kFontSubstChunk, toBytes("Mac:Monaco=>Linux:'Courier New' 9=>10 -- fixed")}};
  open(builder);
  // Saving before anything is read shows that the converted text, font and labels also survive
  // being written again.
  saveAndReload();
  EXPECT_EQ(get(1, Code::Text).text, "café");
  EXPECT_EQ(get(1, Code::Font).text, "Courier New");
  EXPECT_EQ(get(1, Code::FontStyle).integer, 0x4001);
  ASSERT_EQ(movie().labels.size(), 2u);
  EXPECT_EQ(movie().labels[0].text + "," + movie().labels[1].text, "ét,loop");
}

TEST_F(SimpleMedia, MalformedChunksAreRefused) {
  Bytes longer = textChunk("ab", {0});
  longer.push_back(0);
  // In turn: a byte more than the sizes account for, two runs at one offset, a run at 3 in a text
  // of 2, a run at 1 in an empty text, and less than the 12-byte header.
  for (const Bytes& chunk :
       {longer, textChunk("ab", {0, 0}), textChunk("ab", {0, 3}), textChunk("", {0, 1}), Bytes(5)}) {
    EXPECT_FALSE(fld_ParseTextChunk(chunk, {}, {}, false));
  }
  // An empty text may still have a run at 0, and that run's style becomes the default one.
  EXPECT_EQ(fld_ParseTextChunk(textChunk("", {0}), {}, {}, false)->defaultStyle.size, 20);

  // In turn: too short for a count, a count of 0xFFFF, nine labels with room for far fewer, an end
  // at 3 in a text of 2 bytes, and a label that starts at 2 but ends at 1.
  for (const Bytes& chunk :
       {Bytes(1), words({-1, 0, 0}), words({9, 0, 0}), words({1, 1, 0, 0, 3}, "ab"), words({1, 1, 2, 0, 1}, "ab")}) {
    EXPECT_FALSE(mov_ReadFrameLabels(movie(), *strm_NewMemory(chunk), chunk.size()));
  }
  EXPECT_EQ(err_GetPlayerErrorCode(player()), PlayerError::DamagedData);

  MovieBuilder builder;
  builder.cast().chunks = {{kFontMapChunk, words({0, 28, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})}};
  builder.write(folder / "fonts.vmov");
  // A damaged font map fails the whole load, not just the fonts.
  EXPECT_EQ(load("fonts.vmov"), LoadResult::Failed) << "more fonts than capacity";
}

TEST(SubstMap, ReadsOnlyWhatAppliesHere) {
  // The first three lines give no entry: a comment, a target on another platform, and a size
  // mapped from 0. The fourth is read in spite of its semicolon and wins over the later line for
  // the same font. Names match in any case.
  const FontSubstMap map = font_ParseSubstMap(
      "; Mac:A => Linux:no\nMac:A => Win:no\nMac:A => Linux:no 0=>3\n"
      ";$!$: Mac:A=>linux:\"B b\" NoCharMap 12 => 14\nMac:A => Linux:later\nX:(Win) C => Y:(Linux) D\n"
      "Mac: => Linux: 128=>200 5=>6 129=>201");
  ASSERT_EQ(map.entries.size(), 3u);
  EXPECT_FALSE(map.entries[0].mapChars);
  EXPECT_EQ(map.entries[0].sizes.at(0).to, 14);
  EXPECT_EQ(font_Substitute(&map, "mac", "a").name, "B b");
  EXPECT_EQ(font_Substitute(&map, "Win", "C").name, "D");
  std::string text = "\x80\x81";
  font_MapCharsFromMac(&map, text);
  // 128 becomes 200, which is 0xC8. The pair 5=>6 ends the list, so 129 stays as it is although a
  // pair for it follows.
  EXPECT_EQ(text, "\xC8\x81");
}

TEST_F(SimpleMedia, AFieldScrollsAndScales) {
  newField("0\r1\r2\r3\r4\r5\r6\r7\r8\r9");
  set(1, Code::BoxType, {.integer = 1});
  set(1, Code::LineHeight, {.integer = 10});
  set(1, Code::Rect, {.rect = {0, 0, 100, 30}});
  // Each step starts where the last one ended. Ten lines of 10 in a box of 30 scroll to 100 - 30 =
  // 70 at most. A page is the box less one line, so 20 goes to 40, and position 35 drops to the
  // whole line at 30.
  const struct {
    ScrollKind kind;
    bool up;
    int amount;
    int scrollTop;
  } kSteps[] = {{ScrollKind::Line, false, 2, 20},    {ScrollKind::Page, false, 1, 40},
                {ScrollKind::Line, true, 99, 0},     {ScrollKind::ToCharacter, false, 12, 50},
                {ScrollKind::Extreme, false, 0, 70}, {ScrollKind::Position, false, 35, 30}};
  for (const auto& step : kSteps) {
    fld_ScrollMember(&stage(), member(1), step.kind, step.up, step.amount);
    EXPECT_EQ(get(1, Code::ScrollTop).integer, step.scrollTop) << static_cast<int>(step.kind);
  }

  stage().isScaled = true;
  stage().scaleSource = {0, 0, 100, 100};
  stage().scaleDestination = {0, 0, 300, 200};
  // The point is not scaled: 15 + the scroll of 30 = 45 falls in the fifth line, whose last
  // character, the return, is the tenth.
  EXPECT_EQ(get(1, Code::LineAtPoint, {.point = {0, 15}}).integer, 5);
  EXPECT_EQ(get(1, Code::CharAtPoint, {.point = {90, 15}}).integer, 10);
  mbr_SetFieldSelection(&stage(), member(1), 8, 10);
  // Characters 8 and 9 are "4" and its return, so the whole line is lit, from 40 - 30 = 10 to 20.
  // The stage scales that by 3 across and 2 down.
  EXPECT_EQ(fld_GetScaledHighlight(member(1), &stage()).at(0), (GfxRect{0, 20, 300, 40}));
}

TEST_F(SimpleMedia, ASoundIsBoundByItsSamples) {
  // The header claims far more than the 4 bytes stored, and the playback end must come from those
  // bytes instead.
  const SoundDescription lying{.iSize = 1 << 30, .iNumFrames = 1 << 29, .iBitsPerSample = 16, .iBytesPerFrame = 2};
  MovieBuilder builder;
  builder.cast()
      .add(1, MemberType::Sound)
      .chunk(fourCC("sndH"), writeSoundHeader(lying))
      .chunk(fourCC("sndS"), {1, 2, 3, 4})
      .chunk(fourCC("cupt"), words({0x600, 0}));
  open(builder);
  EXPECT_EQ(get(1, Code::Duration).integer, 0);
  auto sound = std::any_cast<SoundMedia>(get(1, Code::SoundData).other);
  // The 16-bit samples are stored high byte first and swapped when read; the save further down has
  // to swap them back.
  EXPECT_EQ(sound.data->bytes(), (Bytes{2, 1, 4, 3}));
  EXPECT_EQ(sound.description->iPlaybackEnd, 4);

  sound.description->iFrameRate = 4;
  sound.cuePoints = {{250, "middle"}};
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(2), MemberType::Sound, {sound}));
  saveAndReload();
  EXPECT_EQ(mbr_ReadChildChunk(member(2), fourCC("sndS")).handle->bytes(), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(memberChunkLength(member(2), fourCC("sndH")), 100u);
  copyByBlob(2, 3);
  // 4 bytes are 2 frames, and 2 frames at a rate of 4 last 500 ms.
  EXPECT_EQ(get(3, Code::Duration).integer, 500);
  EXPECT_EQ(std::any_cast<std::vector<CueItem>>(get(3, Code::CuePoints).other).at(0).name, "middle");
}

TEST_F(SimpleMedia, PalettesAndRichText) {
  const Bytes settings = words({0, 0, 50, 9, 0, 0, 20, 9, 0, 0, 12, 20, 0, 0, 0xFFFF, 0, 0});
  MovieBuilder builder;
  builder.cast().add(1, MemberType::Palette).chunk(fourCC("CLUT"), words({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  builder.cast()
      .add(2, MemberType::RichText)
      .withTypeData(settings)
      .chunk(fourCC("RTE0"), {0})
      .chunk(fourCC("RTE1"), toBytes("words"))
      .chunk(fourCC("RTE2"), words({9, 50, 4}));
  builder.cast()
      .add(3, MemberType::RichText)
      .withTypeData(settings)
      .chunk(fourCC("RTE0"), {0})
      .chunk(fourCC("RTE1"), {0})
      .chunk(fourCC("RTE2"), words({9, 50}));
  open(builder);

  EXPECT_EQ(std::any_cast<Ref<ColorTable>>(get(1, Code::ColorTable).other)->colors.at(2), (ColorSpec{0, 7, 8, 9}));
  // A stored colour takes three words, so 18 bytes for three; here each has a fourth word in
  // front, which makes 3 * 8 = 24.
  EXPECT_EQ(mbr_TransferChunk(movie(), member(1), fourCC("CLUT"), false)->size(), 24u);

  EXPECT_EQ(get(2, Code::Text).text, "words");
  // The settings store the rectangle as top, left, bottom, right, so 0, 0, 50, 9 reads back as 9
  // wide and 50 high.
  EXPECT_EQ(get(2, Code::Rect).rect, (GfxRect{0, 0, 9, 50}));
  EXPECT_EQ(writeTypeData(&stage(), member(2), false), settings);
  // Each step moves 19, one less than the 20 of the second rectangle in the settings, and the last
  // stops at 50 - 1 = 49 rather than 57.
  for (const int scrollTop : {19, 38, 49}) {
    MediaMessage page{.member = &member(2),
                      .stage = &stage(),
                      .code = MediaMessageCode::mmScroll,
                      .scrollKind = 1,
                      .scrollAmount = 1};
    mbr_SendMediaMessage(page);
    EXPECT_EQ(get(2, Code::ScrollTop).integer, scrollTop);
  }
  // The RTE2 of this member ends after two words where that of member 2 has three, and the lock
  // fails.
  EXPECT_FALSE(MediaLock(&stage(), member(3)));
}

TEST_F(SimpleMedia, ALinkedScriptKeepsTheLineEndsOfItsFile) {
  host().holdsScriptSource = [](StageContext&, uint32_t) { return true; };
  const PathRef file = path_FromText(folder.write("script.txt", "a\r\nb"));
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(1), MemberType::Script, {.path = &file, .link = true}));
  ASSERT_TRUE(mbr_SendMediaMessage(&stage(), member(1), MediaMessageCode::mmLoad));
  EXPECT_EQ(mbr_GetScriptText(member(1)), "a\rb");
  mbr_SetScriptText(member(1), "c\rd");
  // Once the type data is written, the file must hold the new text, with each return turned back
  // into the pair that the file used and a UTF-8 mark in front.
  EXPECT_EQ(writeTypeData(&stage(), member(1), false), words({3}));
  EXPECT_EQ(folder.read("script.txt"),
            "\xEF\xBB\xBF"
            "c\r\nd");
}

}  // namespace
}  // namespace ruvi
