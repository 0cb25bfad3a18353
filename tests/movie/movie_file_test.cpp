#include <algorithm>
#include <filesystem>

#include "movie/cast/cast_numbers.h"
#include "movie/file/chunk_file_ref.h"
#include "movie/member/linked_media.h"
#include "movie/movie_settings.h"
#include "movie/records/movie_versions.h"
#include "movie_fixture.h"
#include "platform/files/save_faults.h"
#include "support/arriving_file.h"

namespace ruvi {
namespace {

constexpr FourCC kColors = fourCC("CLUT");
constexpr FourCC kUnknown = fourCC("what");

// Bytes that do not compress, so that a compressed file arrives as slowly as a plain one.
Bytes noise(size_t length) {
  Bytes bytes(length);
  uint32_t state = 1;
  for (uint8_t& byte : bytes) byte = (state = state * 1664525 + 1013904223) >> 24;
  return bytes;
}

class MovieFileTest : public MovieFixture {
 protected:
  Bytes chunkOf(const MemberRecord& of, FourCC code) {
    const MemberChunk chunk = mbr_ReadChildChunk(of, code);
    return chunk.handle ? chunk.handle->bytes() : Bytes();
  }

  void writeCastFile(std::string_view name, FileForm form = FileForm::BigEndian, bool isProtected = false) {
    MovieBuilder cast;
    cast.castFile = true;
    cast.config.isProtected = isProtected;
    cast.cast().add(3, MemberType::Palette, "shared").chunk(kColors, Bytes(12, 3));
    cast.write(folder / name, form);
  }

  static MovieBuilder sampleMovie() {
    MovieBuilder builder;
    builder.config.stageRect = {10, 20, 330, 220};
    builder.chunks.emplace_back(kUnknown, Bytes{7});
    BuiltMember& first = builder.cast().add(1, MemberType::Palette, "first").chunk(kColors, Bytes(12, 1));
    first.chunk(kUnknown, {1, 2, 3}).purgePriority = 2;
    first.info.setText(MemberInfoItem::Comments, "a note");
    builder.addCast("Art", "/another/machine/art.vcst").loadMode = kLoadAfterFrameOne;
    builder.addCast("More").add(32000, MemberType::Palette, "last").chunk(kColors, Bytes(12, 2));
    return builder;
  }

  void expectSampleMovie() {
    ASSERT_EQ(movie().castCount(), 3);
    EXPECT_EQ(mov_GetStageRect(movie()), (GfxRect{10, 20, 330, 220}));
    EXPECT_EQ(movie().casts[1]->name, "Art");
    EXPECT_EQ(movie().casts[1]->loadMode, kLoadAfterFrameOne);
    EXPECT_EQ(mbr_GetName(member(1)), "first");
    EXPECT_EQ(member(1).purgePriority, 2);
    EXPECT_EQ(member(1).info.text(MemberInfoItem::Comments), "a note");
    EXPECT_FALSE(member(1).has(kMemberLoaded));
    EXPECT_EQ(chunkOf(member(1), kUnknown), (Bytes{1, 2, 3}));
    EXPECT_EQ(chunkOf(member(3, 2), kColors), Bytes(12, 3));
    EXPECT_EQ(chunkOf(member(32000, 3), kColors), Bytes(12, 2));
    EXPECT_EQ(rif_GetChildChunkLength(movie().file, kUnknown, kFileOwner), 1u);
  }
};

TEST_F(MovieFileTest, EveryFormOpensSavesAndReloads) {
  for (const FileForm form : kAllFileForms) {
    writeCastFile("art.vcst", form);
    sampleMovie().write(folder / "a.vmov", form);
    ASSERT_EQ(load("a.vmov"), LoadResult::Done);
    expectSampleMovie();

    mbr_SetName(member(3, 2), "renamed");
    mbr_NoteChange(&stage(), member(3, 2), kChangedProperties);
    ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, true));
    expectSampleMovie();
    EXPECT_EQ(folder.read("art.vcst").substr(0, 4) + folder.read("a.vmov").substr(8, 4), "RIFXMV93");

    mov_NewEmptyMovie(movie());
    EXPECT_TRUE(player().openContainers.empty());
    ASSERT_EQ(load("a.vmov"), LoadResult::Done);
    expectSampleMovie();
    EXPECT_EQ(mbr_GetName(member(3, 2)), "renamed");
    mov_NewEmptyMovie(movie());
  }
}

TEST_F(MovieFileTest, AMovieFindsItsFilesAfterTheyAllMoved) {
  ASSERT_TRUE(folder.run("mkdir -p old/media && touch old/media/clip.mov"));
  writeCastFile("old/media/art.vcst");
  const PathRef clip = path("old/media/clip.mov");
  const PathRef art = path("old/media/art.vcst");
  const PathRef saved = path("old/a.vmov");
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(1), MemberType::Shape, {.path = &clip, .link = true}));
  ASSERT_EQ(mov_AddExternalCast(movie(), &art, 0), 2);
  ASSERT_TRUE(mov_SaveMovie(movie(), &saved, true));
  mov_NewEmptyMovie(movie());

  ASSERT_TRUE(folder.run("mv old new"));
  ASSERT_EQ(load("new/a.vmov"), LoadResult::Done);
  EXPECT_EQ(mbr_GetName(member(3, 2)), "shared");
  PathRef found;
  EXPECT_TRUE(mbr_ResolveLinkedFile(movie(), member(1), found, LinkSearch::Quietly));
  EXPECT_EQ(path_ToString(found), folder / "new/media/clip.mov");
}

TEST_F(MovieFileTest, AnOldMovieIsSavedAsACurrentOne) {
  MovieBuilder builder;
  builder.setVersion(1224);
  builder.cast().add(1, MemberType::Palette, "caf\xE9");
  builder.write(folder / "old.vmov");
  ASSERT_EQ(load("old.vmov"), LoadResult::Done);
  EXPECT_EQ(movie().productVersion, 0x700);
  const PathRef target = path("new.vmov");
  ASSERT_TRUE(mov_SaveMovie(movie(), &target, false));
  ASSERT_EQ(load("new.vmov"), LoadResult::Done);
  EXPECT_EQ(movie().productVersion, 0x1201);
  EXPECT_EQ(mbr_GetName(member(1)), "café");
}

// The first and last version word of each release, and the authoring word before the file's own.
TEST(MovieVersions, EachReleaseBeginsAtItsFirstVersionWord) {
  const std::pair<int32_t, int32_t> kEdges[] = {
      {1027, 0x200},  {1028, 0x300},  {1029, 0x310},  {1114, 0x310},  {1115, 0x400},   {1116, 0x400},  {1117, 0x404},
      {1200, 0x404},  {1201, 0x500},  {1217, 0x500},  {1218, 0x600},  {1223, 0x600},   {1224, 0x700},  {1409, 0x700},
      {1410, 0x800},  {1699, 0x800},  {1700, 0x850},  {1850, 0x850},  {1851, 0x1000},  {1920, 0x1000}, {1921, 0x1100},
      {1922, 0x1150}, {1923, 0x1200}, {1950, 0x1200}, {1951, 0x1201}, {0xFFFF, 0x1201}};
  for (const auto& [version, product] : kEdges) EXPECT_EQ(mov_VersionToProduct(version), product) << version;

  MovieConfig config{.fileVersion = 1224};
  config.authoringVersion = 0;
  EXPECT_EQ(mov_GetProductVersion(config), 0x700);
  config.authoringVersion = 1922;
  EXPECT_EQ(mov_GetProductVersion(config), 0x1150);
}

TEST_F(MovieFileTest, BadFilesAreReportedByName) {
  writeCastFile("art.vcst", FileForm::BigEndian, true);
  folder.write("foreign.vmov", std::string(200, 'x'));
  folder.write("cut.vmov", asText(sampleMovie().build()).substr(0, 300));
  MovieBuilder builder;
  builder.cast().add(1, static_cast<MemberType>(99));
  builder.write(folder / "member.vmov");
  builder = {};
  builder.addCast("Gone", "gone.vcst");
  builder.write(folder / "lonely.vmov");
  sampleMovie().write(folder / "protected.vmov");

  const struct {
    std::string_view file, named;
    PlayerError error;
    bool keepsOldMovie;
  } cases[] = {
      {"none.vmov", "none.vmov", PlayerError::FileNotFound, true},
      {"foreign.vmov", "foreign.vmov", PlayerError::NotAMovieFile, true},
      {"art.vcst", "art.vcst", PlayerError::NotAMovieFile, true},
      {"cut.vmov", "cut.vmov", PlayerError::DamagedData, true},
      {"member.vmov", "member.vmov", PlayerError::DamagedData, false},
      {"lonely.vmov", "gone.vcst", PlayerError::FileNotFound, false},
      {"protected.vmov", "art.vcst", PlayerError::ProtectedCast, false},
  };
  for (const auto& [file, named, error, keepsOldMovie] : cases) {
    SCOPED_TRACE(file);
    mov_NewEmptyMovie(movie());
    EXPECT_EQ(load(file, kLoadForEditing), LoadResult::Failed);
    const ErrorRecord taken = plr_TakeLastError(player());
    EXPECT_EQ(taken.code, error);
    EXPECT_NE(taken.text.find(named), std::string::npos) << taken.text;
    EXPECT_EQ(movie().castCount(), keepsOldMovie ? 1 : 0);
    EXPECT_TRUE(player().openContainers.empty());
    EXPECT_EQ(plr_TakeLastError(player()).code, PlayerError::None);
  }
}

TEST_F(MovieFileTest, AFailedSaveLosesNothing) {
  openPalettes({"a", "b"});
  ASSERT_TRUE(mbr_MoveMember(stage(), ref(1), ref(5)));
  const PathRef nowhere = path("missing/folder.vmov");
  EXPECT_FALSE(mov_SaveMovie(movie(), &nowhere, false));
  EXPECT_EQ(plr_TakeLastError(player()).code, PlayerError::WriteFailed);
  EXPECT_TRUE(movie().modified);

  ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, false));
  EXPECT_FALSE(movie().modified);
  ASSERT_EQ(load("palettes.vmov"), LoadResult::Done);
  EXPECT_EQ(chunkOf(member(5), kColors), Bytes(12, 1));
  EXPECT_EQ(member(1).type, MemberType::Empty);
}

// A failure at any step of a save, of a movie or of an external cast, fails the call, keeps the old file whole and
// leaves no draft behind; the next save still succeeds.
TEST_F(MovieFileTest, ASaveFailingAtAnyStepKeepsTheOldFile) {
  writeCastFile("art.vcst");
  openPalettes({"a", "b"});
  const PathRef art = path("art.vcst");
  ASSERT_EQ(mov_AddExternalCast(movie(), &art, 0), 3);
  const std::string oldMovie = folder.read("palettes.vmov");
  const std::string oldCast = folder.read("art.vcst");
  // A failed write or flush is reported as a full disk, a failed rename as a failed write.
  const auto expectWriteError = [&](std::string_view named) {
    const ErrorRecord taken = plr_TakeLastError(player());
    EXPECT_TRUE(taken.code == PlayerError::DiskFull || taken.code == PlayerError::WriteFailed) << taken.text;
    EXPECT_NE(taken.text.find(named), std::string::npos) << taken.text;
  };
  const auto onlyOldFilesRemain = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"art.vcst", "palettes.vmov"};
  };

  for (const SaveStep step : {SaveStep::Write, SaveStep::Flush, SaveStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    mbr_SetName(member(1), "changed");
    mbr_NoteChange(&stage(), member(1), kChangedProperties);
    file_FailNextSave(step);
    EXPECT_FALSE(mov_SaveMovie(movie(), nullptr, false));
    expectWriteError("palettes.vmov");
    EXPECT_TRUE(movie().modified);
    EXPECT_EQ(folder.read("palettes.vmov"), oldMovie);

    mbr_SetName(member(3, 3), "changed");
    mbr_NoteChange(&stage(), member(3, 3), kChangedProperties);
    file_FailNextSave(step);
    EXPECT_FALSE(mov_SaveMovieFile(movie(), mov_GetCastLib(movie(), 3), nullptr));
    expectWriteError("art.vcst");
    EXPECT_EQ(folder.read("art.vcst"), oldCast);
    EXPECT_TRUE(onlyOldFilesRemain());
    // The movie still reads its members from the old files.
    EXPECT_EQ(chunkOf(member(2), kColors), Bytes(12, 2));
    EXPECT_EQ(chunkOf(member(3, 3), kColors), Bytes(12, 3));
  }

  ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, true));
  EXPECT_TRUE(onlyOldFilesRemain());
  mov_NewEmptyMovie(movie());
  ASSERT_EQ(load("palettes.vmov"), LoadResult::Done);
  EXPECT_EQ(mbr_GetName(member(1)), "changed");
  EXPECT_EQ(mbr_GetName(member(3, 3)), "changed");
  EXPECT_EQ(chunkOf(member(3, 3), kColors), Bytes(12, 3));
}

// A new container may ask for a file that is not there yet, or for one that is.
TEST_F(MovieFileTest, ANewContainerChecksTheFileItIsToReplace) {
  folder.write("there.vmov", "x");
  const struct {
    const char* name;
    ContainerTarget target;
    ChunkFileStatus status;
  } cases[] = {
      {"there.vmov", ContainerTarget::New, ChunkFileStatus::ExistenceMismatch},
      {"there.vmov", ContainerTarget::Existing, ChunkFileStatus::Done},
      {"absent.vmov", ContainerTarget::New, ChunkFileStatus::Done},
      {"absent.vmov", ContainerTarget::Existing, ChunkFileStatus::ExistenceMismatch},
      {"absent.vmov", ContainerTarget::Either, ChunkFileStatus::Done},
  };
  for (const auto& [name, target, status] : cases) {
    ChunkFileRef ref;
    EXPECT_EQ(rif_CreateSharedChunkFile(player(), ref, path(name), target), status) << name;
    rif_CloseSharedChunkFile(ref);
  }
}

TEST_F(MovieFileTest, ACastBringsTheCastsThatItRefersTo) {
  writeCastFile("one.vcst");
  writeCastFile("two.vcst");
  const PathRef one = path("one.vcst");
  const PathRef two = path("two.vcst");
  ASSERT_EQ(mov_AddExternalCast(movie(), &one, 0), 2);
  ASSERT_EQ(mov_AddExternalCast(movie(), &two, 0), 3);
  const auto mapped = [&](CastLibMapKind kind, int16_t number) {
    return cast_ResolveCastLibMapEntry(cast_GetCastLibNumberMap(*mov_GetCastLib(movie(), 2), kind, movie()), number);
  };
  EXPECT_EQ(mapped(CastLibMapKind::MovieToStored, 2), kOwnCastLib);
  EXPECT_EQ(mapped(CastLibMapKind::MovieToStored, 3), 1);
  ASSERT_TRUE(mov_SaveMovieFile(movie(), mov_GetCastLib(movie(), 2), nullptr));

  mov_NewEmptyMovie(movie());
  ASSERT_EQ(mov_AddExternalCast(movie(), &one, 0), 2);
  ASSERT_EQ(movie().castCount(), 3);
  EXPECT_EQ(movie().casts[2]->name, "two");
  EXPECT_EQ(mbr_GetName(member(3, 3)), "shared");
  EXPECT_EQ(mapped(CastLibMapKind::StoredToMovie, 1), 3);
}

TEST_F(MovieFileTest, AMoviePlaysBeforeItsMediaHasArrived) {
  for (const FileForm form : kAllFileForms) {
    SCOPED_TRACE(static_cast<int>(form));
    MovieBuilder builder;
    builder.cast().add(1, MemberType::Palette).chunk(kColors, noise(1536));
    const auto download = makeRef<ArrivingFile>(builder.build(form), 0);
    const PathRef url = path_FromText("http://localhost/a.vmov");
    movie().loadStep = LoadStep::Container;
    movie().awaitedPath = url;
    movie().download = download;

    while (mov_LoadMovie(stage(), url, 0, 0) == LoadResult::StillStreaming) download->receive(40);
    ASSERT_TRUE(movie().hasFile);
    EXPECT_FALSE(MediaLock(&stage(), member(1)));
    EXPECT_FALSE(mbr_EnsureMediaAvailable(movie(), member(1)));
    download->receive(2000);
    EXPECT_TRUE(MediaLock(&stage(), member(1)));
    mov_NewEmptyMovie(movie());
  }
}

}  // namespace
}  // namespace ruvi
