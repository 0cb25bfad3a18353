#include "movie/member/linked_media.h"
#include "movie/member/media_blob.h"
#include "movie/preloading.h"
#include "movie_fixture.h"

namespace ruvi {
namespace {

class MemberStoreTest : public MovieFixture {
 protected:
  std::optional<PlayerMemberRef> find(std::string_view name, int16_t position = 0, MemberType type = MemberType::Any) {
    return mbr_FindMemberByName(stage(), position, name, type);
  }
  void use(int16_t number) { ASSERT_TRUE(MediaLock(&stage(), member(number))); }

  std::vector<int> purgeAll() {
    std::vector<int> loaded;
    for (int16_t number = 1; number <= 5; ++number) {
      if (member(number).has(kMemberLoaded)) loaded.push_back(number);
    }
    std::vector<int> order;
    while (mbr_PurgeOne(stage())) {
      for (const int number : loaded) {
        if (!member(number).has(kMemberLoaded) && !std::ranges::count(order, number)) order.push_back(number);
      }
    }
    return order;
  }
};

TEST_F(MemberStoreTest, NamesFollowTheirMembers) {
  openPalettes({"Äpfel", "vivid", "twin", "twin"});
  EXPECT_EQ(find("äPFEL"), ref(1));
  EXPECT_EQ(find("Vivid"), ref(2));
  EXPECT_EQ(find("Vivid", 0, MemberType::Palette), (PlayerMemberRef{-1, -5}));
  EXPECT_EQ(find("twin", 0, MemberType::Bitmap), std::nullopt);

  EXPECT_TRUE(mbr_EraseMember(stage(), ref(3)));
  EXPECT_FALSE(mbr_EraseMember(stage(), ref(3)));
  EXPECT_EQ(find("twin"), ref(4));
  EXPECT_TRUE(mbr_MoveMember(stage(), ref(4), ref(9, 2)));
  EXPECT_EQ(find("twin"), ref(9, 2));
  EXPECT_EQ(find("twin", 1), std::nullopt);

  ScratchPtr copy = mbr_DuplicateMember(stage(), ref(9, 2));
  ASSERT_TRUE(mbr_InstallMember(&stage(), ref(1), copy, true, true));
  EXPECT_EQ(find("twin"), ref(1));
  EXPECT_EQ(find("Äpfel"), std::nullopt);

  mbr_SetName(member(1), std::string(300, 'x'));
  EXPECT_EQ(find(std::string(255, 'x')), ref(1));
  EXPECT_EQ(find("twin"), ref(9, 2));
}

TEST_F(MemberStoreTest, SlotsAndWalks) {
  openPalettes({"a", "b"});
  mov_AddInternalCast(movie(), "Third");
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(32000, 3), MemberType::Shape));
  EXPECT_FALSE(mbr_CreateMember(&stage(), player(), ref(32001, 3), MemberType::Shape));
  EXPECT_FALSE(mbr_MoveMember(stage(), ref(1), ref(0)));

  std::vector<PlayerMemberRef> walked;
  MemberWalk walk = mov_BeginMemberWalk(movie());
  while (const MemberRecord* next = mov_NextMemberInWalk(walk)) walked.push_back(next->ref);
  EXPECT_EQ(walked, (std::vector{ref(1), ref(2), ref(32000, 3)}));
  EXPECT_EQ(cast_FindEmptySlot(player(), ref(1)), ref(3));
  EXPECT_EQ(cast_FindEmptySlot(player(), ref(32000, 3)), ref(1, 3));

  // Members made out of order, past the last, in gaps, and again, as a damaged file could list them, each have one
  // slot, in order of their numbers.
  for (const int16_t number : {7, 40, 20, 40, 9, 40, 8, 7}) member(number, 2).chunkId = number;
  std::vector<int16_t> numbers;
  for (const auto& made : mov_GetCastLib(movie(), 2)->members) numbers.push_back(made->ref.member);
  EXPECT_EQ(numbers, (std::vector<int16_t>{7, 8, 9, 20, 40}));
  EXPECT_EQ(mbr_FindMember(player(), ref(9, 2))->chunkId, 9);

  const PlayerMemberRef shape = ref(32000, 3);
  ASSERT_TRUE(mov_RemoveCastEntry(movie(), 2));
  EXPECT_EQ(plr_CastLibIdToPos(movie(), shape), (MovieMemberRef{2, 32000}));
  EXPECT_EQ(mov_FindCastEntryByName(movie(), "THIRD")->position, 2);
  EXPECT_EQ(plr_CastLibIdToPos(movie(), {77, 1}), (MovieMemberRef{0x4000 + 77, 1}));
  EXPECT_EQ(mov_GetCastLib(movie(), 0x4000 + shape.castLib), mov_GetCastLib(movie(), 2));
}

TEST_F(MemberStoreTest, PurgesByPriorityThenLeastRecentUse) {
  openPalettes({"", "", "", "", ""});
  for (int16_t number = 1; number <= 5; ++number) use(number);
  mbr_SetPurgePriority(member(1), 1);
  mbr_SetPurgePriority(member(5), 3);
  mbr_TouchPurgeList(member(2));
  EXPECT_EQ(purgeAll(), (std::vector{3, 4, 2, 1}));

  for (int16_t number = 1; number <= 4; ++number) use(number);
  mbr_LockMedia(&stage(), member(2));
  mbr_NoteMediaChange(&stage(), member(3));
  EXPECT_EQ(purgeAll(), (std::vector{4, 1}));
  EXPECT_TRUE(mbr_UnlockMedia(member(2)));
  EXPECT_FALSE(mbr_UnlockMedia(member(2)));
  ASSERT_TRUE(mov_SaveMovie(movie(), nullptr, false));
  EXPECT_EQ(purgeAll(), (std::vector{2, 3}));

  // A list whose link names no member stops the walk before the lists of later priorities.
  use(1);
  use(2);
  mbr_LockMedia(&stage(), member(2));
  member(2).previousInPurgeList = ref(9);
  EXPECT_EQ(purgeAll(), std::vector<int>{});
  EXPECT_TRUE(member(1).has(kMemberLoaded));
  member(2).previousInPurgeList = {};
  EXPECT_TRUE(mbr_UnlockMedia(member(2)));
}

TEST_F(MemberStoreTest, LoadsPurgeWhatWasUsedLeastRecentlyToStayWithinTheMediaBudget) {
  openPalettes({"", "", "", "", ""});
  use(1);
  const int64_t one = mbr_GetMediaSize(member(1));
  player().mediaBudget = 2 * one + one / 2;
  const auto loaded = [&] {
    std::vector<int> numbers;
    for (int16_t number = 1; number <= 5; ++number) {
      if (member(number).has(kMemberLoaded)) numbers.push_back(number);
    }
    return numbers;
  };
  use(2);
  EXPECT_EQ(loaded(), (std::vector{1, 2}));
  use(3);
  EXPECT_EQ(loaded(), (std::vector{2, 3}));

  // A locked member and one that must never go stay; the least recently used of the rest goes.
  ASSERT_TRUE(mbr_LockMedia(&stage(), member(2)));
  use(4);
  EXPECT_EQ(loaded(), (std::vector{2, 4}));
  mbr_SetPurgePriority(member(4), 3);
  use(5);
  EXPECT_EQ(loaded(), (std::vector{2, 4, 5}));
  // Past the budget, the next load purges until the media fits again.
  EXPECT_TRUE(mbr_UnlockMedia(member(2)));
  use(1);
  EXPECT_EQ(loaded(), (std::vector{1, 4}));
}

TEST_F(MemberStoreTest, PreloadsRangesNowOrInIdleTime) {
  openPalettes({"", "", "", ""});
  EXPECT_EQ(mov_PreloadMembers(movie(), {1, 2}, {1, 3}, false), (MovieMemberRef{1, 3}));
  EXPECT_EQ(purgeAll(), (std::vector{2, 3}));

  mov_SetIdleReadChunkSize(player(), 8);
  mov_PreloadMembers(movie(), {1, 1}, {1, 2}, true);
  int steps = 0;
  for (; !mov_IsIdleLoadDone(player(), 0); ++steps) mov_IdleLoadStep(player());
  bool compressed = false;
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(mbr_FindMissingChunk(member(2), compressed));
  EXPECT_FALSE(mbr_FindMissingChunk(member(3), compressed));
}

TEST_F(MemberStoreTest, ABlobMakesAMemberOrChangesNothing) {
  openPalettes({"kept"});
  ByteWriter out(ByteOrder::Little);
  out.zeros(40);
  out.u32(static_cast<uint32_t>(MemberType::Palette));
  out.u32(3);
  out.text("fmt");
  out.u32(0);
  const Bytes good = out.take();

  const auto changed = [&](size_t offset, uint8_t byte) {
    Bytes bytes = good;
    bytes[offset] = byte;
    return bytes;
  };
  for (const Bytes& bad : {Bytes(10), changed(40, 99), changed(45, 4), changed(51, 1)}) {
    EXPECT_EQ(mbr_SetMediaBlob(stage(), ref(1), makeRef<MemHandle>(bad)), MediaStatus::Failed);
    EXPECT_EQ(memberChunkLength(member(1), fourCC("CLUT")), 12u);
  }
  EXPECT_EQ(mbr_SetMediaBlob(stage(), ref(7), makeRef<MemHandle>(good)), MediaStatus::Done);
  EXPECT_EQ(member(7).type, MemberType::Palette);
  EXPECT_EQ(mbr_GetMediaFormatName(member(7)), "fmt");
}

TEST_F(MemberStoreTest, ALinkIsSearchedForOnce) {
  openPalettes({""});
  const PathRef elsewhere = path_FromText("/another/machine/clip.mov");
  ASSERT_TRUE(mbr_CreateMember(&stage(), player(), ref(2), MemberType::Shape, {.path = &elsewhere, .link = true}));
  PathRef found;
  EXPECT_FALSE(mbr_ResolveLinkedFile(movie(), member(2), found, LinkSearch::Quietly));
  folder.write("clip.mov", "12345");
  EXPECT_FALSE(mbr_ResolveLinkedFile(movie(), member(2), found, LinkSearch::Quietly));
  mbr_SetLinkedPath(member(2), elsewhere);
  EXPECT_TRUE(mbr_ResolveLinkedFile(movie(), member(2), found, LinkSearch::Quietly));
  EXPECT_EQ(path_ToString(found), folder / "clip.mov");
  EXPECT_EQ(mbr_GetLinkedFileSize(stage(), member(2)), 5u);
}

TEST_F(MemberStoreTest, TheHostHearsOfEachChangeOnce) {
  openPalettes({"", ""});
  std::vector<std::pair<MovieChange, int>> heard;
  host().movieChanged = [&](const MovieChangeRecord& change) {
    heard.emplace_back(change.type, change.data.member().member);
    if (heard.size() == 1) mbr_NoteChange(&stage(), member(1), kChangedProperties);
  };
  for (const int16_t number : {1, 2, 1}) mbr_NoteMediaChange(&stage(), member(number));
  mov_DeliverMovieChanges(context());
  EXPECT_EQ(heard,
            (decltype(heard){
                {MovieChange::MemberMedia, 1}, {MovieChange::MemberMedia, 2}, {MovieChange::MemberProperties, 1}}));
}

}  // namespace
}  // namespace ruvi
