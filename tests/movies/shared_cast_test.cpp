#include <gtest/gtest.h>

#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

void authorWithCast(TestBundle& bundle, const std::string& name, const std::string& script) {
  bundle.author(name, "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kScript", {{"kScript", script}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / name);
  ASSERT_TRUE(movie);
  movie->addCast("art", bundle / "art.vcst");
  movie->write(bundle / name);
}

// A movie and the movie that it plays in a window both link one cast file; once the window is forgotten, the movie
// still reads the cast's member, and its media again once they were unloaded.
TEST(SharedCast, OutlivesTheOtherMovieThatOpenedIt) {
  TestBundle bundle;
  authorWithCast(bundle, "a.vmov", R"(on startMovie
  global w
  put member(1, 2).name
  w = window().new("child.vmov")
  w.open()
end
on exitFrame
  global n, w
  n = n + 1
  if n = 3 then w.forget()
  if n = 5 then unloadMember member(1, 2)
  if n = 6 then put member(1, 2).name, member(1, 2).type, ilk(member(1, 2).media)
  go the frame
end)");
  authorWithCast(bundle, "child.vmov", "on startMovie\n  put \"child\", member(1, 2).name\nend");
  MovieBuilder cast;
  cast.castFile = true;
  cast.cast().add(1, MemberType::Palette, "shared").chunk(fourCC("CLUT"), Bytes(18, 7));
  cast.write(bundle / "art.vcst");

  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(30));
  EXPECT_EQ(player.output(), "\"shared\"\n\"child\" \"shared\"\n\"shared\" #palette #media");
}

}  // namespace
}  // namespace ruvi
