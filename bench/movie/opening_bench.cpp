// Opening a movie should cost in proportion to its members, whatever the size of their media, which a movie of
// 32,000 members opened turn about with one of 1,000 shows; and what a member costs in memory once open.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "movie/file/movie_file.h"
#include "movie/member/member_store.h"
#include "movie/preloading.h"
#include "peer_timing.h"
#include "support/movie_builder.h"
#include "support/temp_folder.h"
#include "support/test_player.h"

namespace ruvi {
namespace {

PathRef writeMovie(const TempFolder& folder, int64_t members, int64_t mediaBytes, FileForm form,
                   MemberType type = MemberType::Palette, FourCC media = fourCC("CLUT")) {
  MovieBuilder builder;
  for (int16_t number = 1; number <= members; ++number) {
    builder.cast().add(number, type, "member " + std::to_string(number)).chunk(media, Bytes(mediaBytes));
  }
  builder.write(folder / "a.vmov", form);
  return path_FromText(folder / "a.vmov");
}

void open(benchmark::State& state) {
  const TempFolder folder;
  const PathRef path = writeMovie(folder, state.range(0), state.range(1), static_cast<FileForm>(state.range(2)));
  TestPlayer player;
  for (auto _ : state) {
    if (mov_LoadMovie(player.stage(), path, 0, 0) != LoadResult::Done) state.SkipWithError("the movie did not open");
  }
}
BENCHMARK(open)
    ->ArgNames({"members", "mediaBytes", "form"})
    ->Args({1000, 12, 0})
    ->Args({32000, 12, 0})
    ->Args({32000, 12, 2})
    ->Args({1000, 1 << 20, 0})
    ->MinTime(0.1)
    ->Unit(benchmark::kMillisecond);

// A movie of 32,000 members opened turn about with one of 1,000: `vs_thousand` is the median of
// the rounds' ratios.
void openGrowth(benchmark::State& state) {
  const TempFolder large, small;
  const PathRef many = writeMovie(large, 32000, 12, FileForm::BigEndian);
  const PathRef few = writeMovie(small, 1000, 12, FileForm::BigEndian);
  // Each movie opens on a stage of its own, which lets go of the same movie each time it opens it again.
  TestPlayer player, fewPlayer;
  AlternateTiming timing(state);
  for (auto _ : state) {
    LoadResult opened = LoadResult::Done, fewOpened = LoadResult::Done;
    timing.time([&] { opened = mov_LoadMovie(player.stage(), many, 0, 0); },
                [&] { fewOpened = mov_LoadMovie(fewPlayer.stage(), few, 0, 0); });
    if (opened != LoadResult::Done || fewOpened != LoadResult::Done) state.SkipWithError("the movie did not open");
  }
  timing.report("vs_thousand");
}
BENCHMARK(openGrowth)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);

double heapBytes() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// A movie of 29 MB: 10,000 bitmaps of 2,900 bytes each. `bytes_per_member` is the heap that the open movie holds,
// by the member. The movie opened before is closed outside the timing, which is the opening's alone.
void openBitmaps(benchmark::State& state) {
  constexpr int64_t kMembers = 10'000;
  const TempFolder folder;
  const PathRef path = writeMovie(folder, kMembers, 2900, FileForm::BigEndian, MemberType::Bitmap, fourCC("BITD"));
  TestPlayer player;
  const double before = heapBytes();
  if (mov_LoadMovie(player.stage(), path, 0, 0) != LoadResult::Done)
    return state.SkipWithError("the movie did not open");
  state.counters["bytes_per_member"] = (heapBytes() - before) / kMembers;
  for (auto _ : state) {
    state.PauseTiming();
    mov_CloseMovie(player.movie());
    state.ResumeTiming();
    if (mov_LoadMovie(player.stage(), path, 0, 0) != LoadResult::Done) state.SkipWithError("the movie did not open");
  }
}
BENCHMARK(openBitmaps)->MinTime(0.1)->Unit(benchmark::kMillisecond);

// Loading every member's media one after another should cost in proportion to the members, however many are resident
// already: 8,000 over 1,000. The media goes again between rounds.
void loadEvery(benchmark::State& state) {
  const int16_t members = static_cast<int16_t>(state.range(0));
  const TempFolder folder;
  TestPlayer player;
  if (mov_LoadMovie(player.stage(), writeMovie(folder, members, 12, FileForm::BigEndian), 0, 0) != LoadResult::Done)
    return state.SkipWithError("the movie did not open");
  for (auto _ : state) {
    if (mov_PreloadMembers(player.movie(), {1, 1}, {1, members}, false) != MovieMemberRef{1, members})
      state.SkipWithError("a member did not load");
    state.PauseTiming();
    mov_UnloadMembers(player.movie(), {1, 1}, {1, members}, true);
    state.ResumeTiming();
  }
}
BENCHMARK(loadEvery)->ArgName("members")->Arg(1000)->Arg(8000)->MinTime(0.1)->Unit(benchmark::kMillisecond);

void findName(benchmark::State& state) {
  const TempFolder folder;
  TestPlayer player;
  mov_LoadMovie(player.stage(), writeMovie(folder, state.range(0), 12, FileForm::BigEndian), 0, 0);
  const std::string name = "MEMBER " + std::to_string(state.range(0));
  mbr_FindMemberByName(player.stage(), 0, name);
  for (auto _ : state) benchmark::DoNotOptimize(mbr_FindMemberByName(player.stage(), 0, name));
}
BENCHMARK(findName)->Arg(1000)->Arg(32000);

}  // namespace
}  // namespace ruvi
