// A player with a new empty movie, and a folder for its files.
#pragma once

#include <gtest/gtest.h>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "movie/file/movie_file.h"
#include "movie/member/media_data.h"
#include "movie/member/member_info.h"
#include "movie/member/member_store.h"
#include "movie/member/residency.h"
#include "support/movie_builder.h"
#include "support/temp_folder.h"
#include "support/test_player.h"

namespace ruvi {

class MovieFixture : public testing::Test, public TestPlayer {
 protected:
  PathRef path(std::string_view name) const { return path_FromText(folder / name); }
  LoadResult load(std::string_view name, uint32_t flags = 0) { return mov_LoadMovie(stage(), path(name), 0, flags); }

  PlayerMemberRef ref(int16_t number, int16_t position = 1) { return plr_CastLibPosToId(movie(), {position, number}); }
  MemberRecord& member(int16_t number, int16_t position = 1) {
    return *ensureMemberSlot(player(), ref(number, position));
  }

  // Opens a movie whose members are palettes of one colour each, named as given.
  void openPalettes(std::initializer_list<std::string_view> names) {
    MovieBuilder builder;
    uint8_t number = 0;
    for (const std::string_view name : names) {
      ++number;
      builder.cast().add(number, MemberType::Palette, name).chunk(fourCC("CLUT"), Bytes(12, number));
    }
    builder.addCast("Second");
    builder.write(folder / "palettes.vmov");
    ASSERT_EQ(load("palettes.vmov"), LoadResult::Done);
  }

  TempFolder folder;
};

}  // namespace ruvi
