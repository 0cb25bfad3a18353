#include "graphics/codecs/dib.h"
#include "movie/media/bitmap_data.h"
#include "movie/member/linked_media.h"
#include "movie/member/media_blob.h"
#include "movie/movie_settings.h"
#include "movie_fixture.h"
#include "platform/files/files.h"
#include "stage/members/nested_media.h"
#include "support/score_builder.h"

namespace ruvi {
namespace {

using Code = MemberPropertyCode;

class MemberMedia : public MovieFixture {
 protected:
  void SetUp() override { ASSERT_EQ(mov_AddInternalCast(movie(), "Second"), 2); }

  MemberRecord& make(int16_t number, MemberType type, std::any media = {}) {
    EXPECT_TRUE(mbr_CreateMember(&stage(), player(), ref(number), type, {.media = std::move(media)}));
    return member(number);
  }
  MemberPropertyValue get(MemberRecord& of, Code code) {
    MemberPropertyValue value;
    EXPECT_TRUE(getMediaProperty(&stage(), of, code, value)) << int(code);
    return value;
  }
  void set(MemberRecord& of, Code code, MemberPropertyValue value) {
    EXPECT_TRUE(setMediaProperty(&stage(), of, code, value)) << int(code);
  }
  Ref<Pixmap> imageOf(MemberRecord& of) { return std::any_cast<Ref<Pixmap>>(get(of, Code::Image).other); }
  void saveAndReload() {
    const PathRef file = path("saved.vmov");
    ASSERT_TRUE(mov_SaveMovie(movie(), &file, false));
    ASSERT_EQ(load("saved.vmov"), LoadResult::Done);
  }
  void copyByBlob(MemberRecord& from, PlayerMemberRef to) {
    MediaRequest request;
    ASSERT_EQ(mbr_GetMediaData(movie(), from, request, false), MediaStatus::Done);
    ASSERT_EQ(mbr_SetMediaData(stage(), to, request), MediaStatus::Done);
  }
};

// Wide and flat images are stored packed, the small ones plain.
Ref<Pixmap> sampleImage(PixelFormat format, int width) {
  const Ref<Pixmap> image = pix_NewPixmap(format, {}, width, 3);
  pix_SetRawPixel(*image, 1, 1, 0x80123451);
  return image;
}

TEST_F(MemberMedia, BitmapsKeepTheirPixelsThroughFilesAndBlobs) {
  const struct {
    PixelFormat format;
    int width;
  } cases[] = {{{1}, 17}, {{4}, 300}, {{8}, 3}, {{16}, 100}, {kFormatRgb32, 3}, {kFormatArgb32, 100}};
  int16_t number = 0;
  for (const auto& each : cases) make(++number, MemberType::Bitmap, sampleImage(each.format, each.width));
  saveAndReload();
  number = 0;
  for (const auto& each : cases) {
    SCOPED_TRACE(++number);
    EXPECT_EQ(get(member(number), Code::RegPoint).point, (GfxPoint{each.width / 2, 1}));
    EXPECT_FALSE(member(number).has(kMemberLoaded));
    copyByBlob(member(number), ref(number, 2));
    const Ref<Pixmap> copy = imageOf(member(number, 2));
    EXPECT_EQ(copy->format(), each.format);
    EXPECT_TRUE(pix_Equal(copy.get(), sampleImage(each.format, each.width).get()));
  }
}

TEST_F(MemberMedia, ABitmapsSettingsAndPaletteFollowItToAnotherCast) {
  MemberRecord& bitmap = make(1, MemberType::Bitmap, sampleImage({8}, 4));
  set(bitmap, Code::Palette, {.member = ref(7)});
  set(bitmap, Code::RegPoint, {.point = {-5, 9}});
  set(bitmap, Code::ImageQuality, {.integer = 33});
  copyByBlob(bitmap, ref(2, 2));
  ASSERT_TRUE(mbr_MoveMember(stage(), ref(1), ref(1, 2)));
  saveAndReload();
  for (const int16_t number : {1, 2}) {
    EXPECT_EQ(get(member(number, 2), Code::Palette).member, ref(7));
    EXPECT_EQ(get(member(number, 2), Code::RegPoint).point, (GfxPoint{-5, 9}));
  }
  EXPECT_EQ(get(member(1, 2), Code::ImageQuality).integer, 33);
}

TEST_F(MemberMedia, ImportedImagesKeepTheirColoursAndTheirTrimming) {
  const Ref<ColorTable> colors = clr_NewColorTable(256);
  const ColorSpec orange = ColorSpec::fromRgb(250, 128, 3);
  clr_SetColors(*colors, 5, {&orange, 1});
  const Ref<Pixmap> image = pix_NewPixmap({8}, colors, 6, 6);
  pix_SetRawPixel(*image, 2, 3, 5);
  ASSERT_TRUE(file_Save(path("dot.bmp"), img_WriteDib(*image, colors.get())));
  for (const bool link : {false, true}) {
    ASSERT_TRUE(
        mbr_ImportFromFile(stage(), ref(1 + link), path_ToString(path("dot.bmp")), link, kImportTrimWhiteSpace));
  }
  saveAndReload();
  for (const int16_t number : {1, 2}) {
    const Ref<Pixmap> dot = imageOf(member(number));
    ASSERT_EQ(dot->bounds(), (GfxRect{0, 0, 1, 1})) << number;
    EXPECT_EQ(mbr_GetBitmapColorTable(stage(), member(number))->colors[*pix_GetRawPixel(*dot, 0, 0)], orange);
  }
  ASSERT_TRUE(mbr_TryPurgeMedia(&stage(), member(2)));
  ASSERT_TRUE(file_Delete(path("dot.bmp")));
  EXPECT_EQ(imageOf(member(2))->width, 0) << "a missing file loads as nothing";
}

// Such a movie shows every image in the colours of its palette, the system's here: an imported one, and a linked one
// also when it is read from its file again.
TEST_F(MemberMedia, AMovieOfFewColoursReadsImagesInItsOwn) {
  const Ref<Pixmap> image = pix_NewPixmap(kFormatRgb32, {}, 2, 1);
  pix_SetRawPixel(*image, 0, 0, 0xFF0000);
  pix_SetRawPixel(*image, 1, 0, 0xFFFFFF);
  ASSERT_TRUE(file_Save(path("red.bmp"), img_WriteDib(*image, nullptr)));
  for (const int16_t depth : {8, 4}) {
    SCOPED_TRACE(depth);
    MovieBuilder builder;
    builder.config.colorDepth = depth;
    builder.write(folder / "few.vmov");
    ASSERT_EQ(load("few.vmov"), LoadResult::Done);
    ASSERT_TRUE(mbr_ImportFromFile(stage(), ref(1), path_ToString(path("red.bmp")), false, 0));
    ASSERT_TRUE(mbr_ImportFromFile(stage(), ref(2), path_ToString(path("red.bmp")), true, 0));
    mbr_UnloadMedia(&stage(), member(2), false);
    for (const int16_t number : {1, 2}) {
      SCOPED_TRACE(number);
      const Ref<Pixmap> read = imageOf(member(number));
      ASSERT_EQ(read->depth, depth);
      const ColorTable& colors = *mbr_GetBitmapColorTable(stage(), member(number));
      EXPECT_TRUE(colors.colors[*pix_GetRawPixel(*read, 1, 0)].isWhite());
      const ColorSpec red = colors.colors[*pix_GetRawPixel(*read, 0, 0)];
      EXPECT_GT(red.red, 0xC000);
      EXPECT_LT(std::max(red.green, red.blue), 0x4000);
    }
  }
}

TEST_F(MemberMedia, ACutBlobChangesNothing) {
  MediaRequest whole;
  mbr_GetMediaData(movie(), make(1, MemberType::Bitmap, sampleImage({8}, 4)), whole, false);
  for (size_t size = 0; size < whole.data->size(); ++size) {
    const auto cut = makeRef<MemHandle>(ByteSpan(whole.data->bytes()).first(size));
    EXPECT_EQ(mbr_SetMediaBlob(stage(), ref(1), cut), MediaStatus::Failed) << size;
  }
  EXPECT_EQ(imageOf(member(1))->width, 4);
}

TEST_F(MemberMedia, AFilmLoopNamesTheSameMembersFromAnyCast) {
  make(1, MemberType::Bitmap, sampleImage({8}, 4));
  const auto score =
      buildScore(2, [](int frame, FrameBuffer& records) { records[recordOfSprite(0)] = spriteRecord(frame); });
  ASSERT_EQ(mbr_SetMediaBlob(stage(), ref(2), mov_ScoreToFilmLoopBlob(movie(), *score, {0, 0, 40, 30})),
            MediaStatus::Done);
  EXPECT_TRUE(askMember(&stage(), member(2), MediaMessageCode::mmDependentsReady)) << "though it contains itself";
  set(member(2), Code::Loop, {.integer = 0});
  ASSERT_TRUE(mbr_MoveMember(stage(), ref(2), ref(5, 2)));
  saveAndReload();

  MemberRecord& loop = member(5, 2);
  EXPECT_EQ(get(loop, Code::Rect).rect, (GfxRect{0, 0, 40, 30}));
  EXPECT_EQ(get(loop, Code::Loop).integer, 0);
  MediaRequest request{.label = MediaLabel::Score};
  ASSERT_EQ(mbr_GetMediaData(movie(), loop, request, false), MediaStatus::Done);
  const Ref<ScoreData> read = mov_ReadFilmLoopBlob(movie(), request.data);
  FrameReader frames(read->frames);
  ASSERT_TRUE(frames.next());
  EXPECT_EQ(frames.frame()[recordOfSprite(0)].member(sprite_field::kMember), (MovieMemberRef{1, 1}));
}

TEST_F(MemberMedia, AMovieMemberLoadsItsFile) {
  MovieBuilder inner;
  inner.config.stageRect = {0, 0, 120, 90};
  inner.write(folder / "inner.vmov");
  ASSERT_TRUE(mbr_ImportFromFile(stage(), ref(1), path_ToString(path("inner.vmov")), true, 0));
  saveAndReload();
  EXPECT_EQ(get(member(1), Code::Rect).rect, inner.config.stageRect);
  const MediaLock lock(&stage(), member(1));
  EXPECT_EQ(member(1).data<NestedMediaData>().linkedMovie->castCount(), 1);
}

TEST_F(MemberMedia, TransitionSettingsAreClampedAndSaved) {
  const struct {
    Code code;
    int given, kept;
  } cases[] = {{Code::Duration, 40000, 32000}, {Code::Duration, -1, 0},  {Code::ChunkSize, 0, 1},
               {Code::ChunkSize, 200, 128},    {Code::ChangeArea, 7, 1}, {Code::TransitionType, 52, 52}};
  int16_t number = 0;
  for (const auto& each : cases) set(make(++number, MemberType::Transition), each.code, {.integer = each.given});
  saveAndReload();
  number = 0;
  for (const auto& each : cases) EXPECT_EQ(get(member(++number), each.code).integer, each.kept) << number;
}

}  // namespace
}  // namespace ruvi
