#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

Bytes bitsOf(const BuiltMember& member) {
  const auto found = std::ranges::find(member.chunks, fourCC("BITD"), &std::pair<FourCC, Bytes>::first);
  return found == member.chunks.end() ? Bytes{} : found->second;
}

// A saved bitmap's bits as the format lays them out, worked out by hand for a row of 40 pixels in rgb(16, 32, 48) and a
// row that starts with one white pixel. Packed, a deep row is a plane for each byte of its pixels, the alpha first; the
// packed form is taken only when it saves more than 32 bytes, and rows of one bit are padded to 16 bits.
TEST(StoredBitmaps, SavedBitsAreLaidOutAsTheFormatSays) {
  TestBundle bundle;
  bundle.author("a.vmov", R"(repeat with d in [32, 16, 8, 1]
  b = new(#bitmap)
  img = image(40, 2, d)
  if d = 8 then img.fill(0, 0, 40, 2, paletteIndex(7))
  else img.fill(0, 0, 40, 2, rgb(16, 32, 48))
  img.setPixel(0, 1, rgb(255, 255, 255))
  b.image = img
end repeat
b = new(#bitmap)
img = image(17, 3, 1)
img.setPixel(16, 0, rgb(0, 0, 0))
b.image = img)");
  const std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  const std::map<int16_t, BuiltMember>& members = movie->cast().members;
  // 40 copies are the header 1 - 40, 0xD9; one literal byte is the header 0.
  EXPECT_EQ(bitsOf(members.at(1)), (Bytes{0xD9, 0xFF, 0xD9, 0x10, 0xD9, 0x20, 0xD9, 0x30, 0xD9, 0xFF, 0,
                                          0xFF, 0xDA, 0x10, 0,    0xFF, 0xDA, 0x20, 0,    0xFF, 0xDA, 0x30}));
  // 5-5-5, high bytes first: rgb(16, 32, 48) is 0x0886 and white 0x7FFF.
  EXPECT_EQ(bitsOf(members.at(2)), (Bytes{0xD9, 0x08, 0xD9, 0x86, 0, 0x7F, 0xDA, 0x08, 0, 0xFF, 0xDA, 0x86}));
  EXPECT_EQ(bitsOf(members.at(3)), (Bytes{0xD9, 7, 0, 0, 0xDA, 7}));
  EXPECT_EQ(bitsOf(members.at(4)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
  EXPECT_EQ(bitsOf(members.at(5)), (Bytes{0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A bitmap given the media of an indexed bitmap with colours of its own, imported or linked, shows the picture in
// those colours, and its image reads them. Before, the copy of a linked one drew in the movie's palette, and the copy
// of an imported one read its pixels as indices of that palette.
TEST(StoredBitmaps, TheMediaOfAnIndexedBitmapKeepsItsColours) {
  for (const char* made : {"b.importFileInto(kPath)", "b.fileName = kPath"}) {
    TestBundle bundle;
    ASSERT_TRUE(bundle.run("ppmmake rgb:00/80/ff 20 10 | pnmtopng > blue.png"));
    ASSERT_EQ(bundle.author("a.vmov",
                            std::string("b = new(#bitmap)\n") + made +
                                "\nc = new(#bitmap)\nc.image = image(4, 4, 8)\n"
                                "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\n"
                                "beginRecording\nsprite(1).member = c\nsprite(1).loc = point(50, 50)\nupdateFrame\n"
                                "endRecording",
                            {{"kPath", bundle / "blue.png"},
                             {"kMovie",
                              "on startMovie\n  member(2).media = member(1).media\n"
                              "  put member(2).depth, member(2).image.getPixel(3, 3)\nend\n"
                              "on exitFrame\n  go the frame\nend"}}),
              "")
        << made;
    HeadlessPlayer player(bundle);
    player.tick(3);
    EXPECT_EQ(player.output(), "8 rgb(0, 128, 255)") << made;
    EXPECT_EQ(player.pixel(50, 50), 0x0080FFu) << made;
  }
}

// A JPEG brought into a bitmap, from its file, as the member's file or from its bytes, keeps the quality it was saved
// at, worked out from its first quantization table: cjpeg's quality 30 scales the table's first coefficient 16 to 27,
// which reads back as 5000 / ((27 * 100 + 8) >> 4) = 29; 75 leaves 8, read as 75; 100 leaves 1, read as 97. The saved
// movie plays with those qualities, and a PNG keeps the default. A linked bitmap given another JPEG as its file takes
// that file's quality, where it kept the one of the file it had.
TEST(StoredBitmaps, AnImportedJpegKeepsItsQuality) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("ppmmake rgb:80/40/20 16 16 > a.ppm && cjpeg -quality 30 a.ppm > q30.jpg && "
                 "cjpeg -quality 75 a.ppm > q75.jpg && cjpeg -quality 100 a.ppm > q100.jpg && "
                 "pnmtopng a.ppm > a.png 2>/dev/null"));
  bundle.write("ruvi.ini", "[Movies]\n1=a.vmov\n");
  EXPECT_EQ(
      bundle.author("a.vmov", R"(a = new(#bitmap)
a.importFileInto(kFolder & "q30.jpg")
b = new(#bitmap)
b.fileName = kFolder & "q75.jpg"
f = plix("fileio").new()
f.openFile(kFolder & "q100.jpg", 1)
c = new(#bitmap)
c.importByteArrayInto(f.readByteArray(f.getLength()), "jpeg")
d = new(#bitmap)
d.importFileInto(kFolder & "a.png")
e = new(#bitmap)
e.fileName = kFolder & "q100.jpg"
e.fileName = kFolder & "q30.jpg"
s = new(#script)
s.scriptType = #movie
s.scriptText = kMovie
put a.imageQuality, b.imageQuality, c.imageQuality, d.imageQuality, e.imageQuality)",
                    {{"kFolder", bundle.path() + "/"},
                     {"kMovie", "on startMovie\nrepeat with i = 1 to 5\nput member(i).imageQuality\nend repeat\nend"}}),
      "29 75 97 80 29");
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.output(), "29\n75\n97\n80\n29");
}

// A palette set by script on a linked bitmap with colours of its own holds after the movie is saved and played again,
// when the file is read again: member 1, given the palette before saving, draws as member 2, given it while the movie
// plays, and neither in the file's blue. Before, the file's colours came back with it, though the palette read as set.
TEST(StoredBitmaps, APaletteSetOnALinkedBitmapHoldsWhenItsFileIsReadAgain) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("ppmmake rgb:00/80/ff 20 10 | pnmtopng > blue.png"));
  ASSERT_EQ(bundle.author("a.vmov",
                          "repeat with i = 1 to 2\n  b = new(#bitmap)\n  b.fileName = kPath\nend repeat\n"
                          "member(1).paletteRef = #rainbow\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\n"
                          "beginRecording\nrepeat with i = 1 to 2\n  sprite(i).member = member(i)\n"
                          "  sprite(i).loc = point(50 * i, 50)\nend repeat\nupdateFrame\nendRecording",
                          {{"kPath", bundle / "blue.png"},
                           {"kMovie",
                            "on startMovie\n  member(2).paletteRef = #rainbow\n"
                            "  put member(1).paletteRef, member(1).image.getPixel(3, 3).ilk\nend\n"
                            "on exitFrame\n  go the frame\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick(3);
  EXPECT_EQ(player.output(), "#rainbow #color");
  EXPECT_EQ(player.pixel(50, 50), player.pixel(100, 50));
  EXPECT_NE(player.pixel(50, 50), 0x0080FFu);
}

// A linked bitmap shows its file as the file is when the movie plays, not as it was when the movie was made: a red
// 20 by 20 picture replaced by a green 30 by 10 one shows green, 30 wide and 10 high about the same centre.
TEST(StoredBitmaps, ALinkedBitmapShowsItsFileAsItIsWhenTheMoviePlays) {
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("ppmmake red 20 20 | pnmtopng > a.png 2>/dev/null"));
  ASSERT_EQ(bundle.author("a.vmov", R"(m = new(#bitmap)
m.fileName = kFolder & "a.png"
beginRecording
sprite(1).member = m
sprite(1).loc = point(50, 50)
updateFrame
endRecording
put m.width, m.height)",
                          {{"kFolder", bundle.path() + "/"}}),
            "20 20");
  ASSERT_TRUE(bundle.run("ppmmake green 30 10 | pnmtopng > a.png 2>/dev/null"));
  HeadlessPlayer player(bundle);
  player.tick(2);
  EXPECT_EQ(player.pixel(36, 46), 0x00FF00u);
  EXPECT_EQ(player.pixel(63, 53), 0x00FF00u);
  EXPECT_EQ(player.pixel(50, 42), 0xFFFFFFu);
}

// A picture that is white all over, brought in with white space trimmed as by default, keeps its whole size: imported,
// linked, as a member's file or given as another bitmap's picture, a 20 by 10 white panel shows over a blue stage from
// (40, 45) to (60, 55) when the saved movie plays. Before, trimming left nothing, so each member was 0 by 0 and showed
// nothing though the import had answered success.
TEST(StoredBitmaps, AWhitePanelKeepsItsSizeWhenItsWhiteSpaceIsTrimmed) {
  const char* kMade[] = {"m.importFileInto(kPath)", "m.importFileInto(kPath, [#linked: 1])", "m.fileName = kPath",
                         "w = new(#bitmap)\nw.importFileInto(kPath, [#trimWhiteSpace: 0])\nm.picture = w.picture"};
  for (const char* made : kMade) {
    TestBundle bundle;
    ASSERT_TRUE(bundle.run("ppmmake white 20 10 | pnmtopng > white.png"));
    ASSERT_EQ(bundle.author("a.vmov",
                            std::string("m = new(#bitmap)\n") + made +
                                "\nput m.rect\ns = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie\n"
                                "beginRecording\nsprite(1).member = m\nsprite(1).loc = point(50, 50)\nupdateFrame\n"
                                "endRecording",
                            {{"kPath", bundle / "white.png"},
                             {"kMovie",
                              "on startMovie\n  the stageColor = 210\nend\n"
                              "on exitFrame\n  go the frame\nend"}}),
              "rect(0, 0, 20, 10)")
        << made;
    HeadlessPlayer player(bundle);
    player.tick(3);
    const uint32_t stage = player.pixel(5, 5);
    ASSERT_NE(stage, 0xFFFFFFu) << made;
    EXPECT_EQ(std::vector<uint32_t>({player.pixel(39, 50), player.pixel(40, 45), player.pixel(59, 54),
                                     player.pixel(60, 50), player.pixel(50, 55)}),
              std::vector<uint32_t>({stage, 0xFFFFFF, 0xFFFFFF, stage, stage}))
        << made;
  }
}

}  // namespace
}  // namespace ruvi
