// Files that a playing movie names from its own folder.
#include <gtest/gtest.h>

#include "support/headless_player.h"

namespace ruvi {
namespace {

// A path from the movie's folder may be written with colons or backslashes, as movies made on other systems write
// them: "@:sub:g.png" and "@\sub\g.png" reach what "@/sub/g.png" does, by an import, a bitmap's and a window's
// fileName, FileIO and a go to another movie. Climbing out of the folder that way is refused in safe playback as
// "@/../" is. Before, the "@" and all after it were taken for the name of one file, which no folder held.
TEST(MovieFolder, APathFromItMayBeWrittenWithColonsOrBackslashes) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("mkdir -p m/sub && pgmnoise 8 6 | pnmtopng > m/sub/g.png && printf hello > m/sub/t.txt && "
                 "pgmnoise 3 3 | pnmtopng > up.png"));
  const std::string movieScript = R"(on startMovie
  repeat with p in ["@/sub/", "@:sub:", "@\sub\"]
    b = new(#bitmap)
    c = new(#bitmap)
    c.fileName = p & "g.png"
    f = plix("fileio").new()
    f.openFile(p & "t.txt", 1)
    put b.importFileInto(p & "g.png"), b.width, c.width, f.readFile()
    f.closeFile()
  end repeat
  w = window().new("w")
  w.fileName = "@:sub:b"
  put w.movie.movieName
  set the safePlayer to 1
  repeat with p in ["@/../up.png", "@::up.png", "@\..\up.png", "@:sub:g.png"]
    put new(#bitmap).importFileInto(p)
  end repeat
end
on exitFrame
  go to movie "@\sub\b.vmov"
end)";
  for (const auto& [name, script] :
       {std::pair{"m/a.vmov", movieScript}, {"m/sub/b.vmov", std::string("on startMovie\n  put the movieName\nend")}}) {
    ASSERT_EQ(
        bundle.author(name, "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript", {{"kScript", script}}),
        "");
  }
  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  player.tick(3);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(player.output(),
            "1 8 8 \"hello\"\n1 8 8 \"hello\"\n1 8 8 \"hello\"\n\"b.vmov\"\n\"b.vmov\"\n0\n0\n0\n1\n\"b.vmov\"");
}

}  // namespace
}  // namespace ruvi
