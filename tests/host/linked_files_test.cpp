// A module member whose media is kept in a file beside the movie, as the player finds that file for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/headless_player.h"
#include "support/movie_script.h"

namespace ruvi {
namespace {

// A movie made in one folder and played from another, its world file carried with it, finds the file where it is
// now: the member names that file from the start, before its world is first used, as a bitmap's fileName does.
TEST(LinkedFiles, AMovedMovieNamesTheFileWhereItFoundIt) {
  TestBundle made;
  const std::string authoring = R"(
b = new(#quellarin3d)
b.newModel("box", b.newModelResource("b", #box))
b.savew3d(kFile)
b.erase()
m = new(#quellarin3d)
m.name = "w"
m.pathName = kFile
)";
  constexpr const char* kMovieScript = R"(
on startMovie
  put member("w").pathName
  put member("w").model.count
end
)";
  ASSERT_EQ(authorWithMovieScript(made, authoring, kMovieScript, {{"kFile", made / "box.w3d"}}), "");
  TestBundle moved;
  for (const char* file : {"a.vmov", "box.w3d", "ruvi.ini"}) std::filesystem::rename(made / file, moved / file);
  HeadlessPlayer player(moved);
  player.tick(2);
  EXPECT_EQ(player.output(), "\"" + moved / "box.w3d" + "\"\n1");
}

}  // namespace

}  // namespace ruvi
