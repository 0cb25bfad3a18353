// A movie with a member of every type but picture keeps each member's properties and media through every form of
// file that a movie can arrive in, and through the player's own save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

// Makes one member of each type, in the order of the type numbers (the movie script is member 10, the module's text
// member 14), a score of three frames with two labels, and a channel's name.
constexpr std::string_view kEveryMember = R"(
art = image(4, 3, 32)
art.setPixel(1, 2, rgb(10, 20, 30))
b = new(#bitmap)
b.name = "bitmap"
b.image = art
b.regPoint = point(1, 2)
l = new(#filmLoop)
l.name = "loop"
l.loop = 0
f = new(#field)
f.name = "field"
f.text = "kept" & RETURN & "lines"
f.fontSize = 18
f.alignment = "right"
p = new(#palette)
p.name = "palette"
s = new(#sound)
s.importFileInto("tone.wav")
s.name = "sound"
s.loop = 1
k = new(#button)
k.name = "button"
k.text = "Press"
k.buttonType = #checkBox
h = new(#shape)
h.name = "shape"
h.shapeType = #oval
h.lineSize = 3
h.filled = 1
m = new(#movie)
m.name = "movie"
m.fileName = "other.vmov"
v = new(#digitalVideo)
v.name = "video"
v.fileName = "clip.mov"
v.frameRate = 12
c = new(#script)
c.name = "script"
c.scriptText = kScript
r = new(#richText)
r.name = "rich"
r.text = "rich text"
o = new(#ole)
o.name = "object"
t = new(#transition)
t.name = "wipe"
t.duration = 500
t.transitionType = 3
x = new(#text)
x.name = "module text"
x.text = "styled"
beginRecording
sprite(1).member = h
the frameLabel = "start"
updateFrame
sprite(1).member = b
updateFrame
sprite(1).member = h
the frameLabel = "end"
updateFrame
endRecording
channel(3).name = "third"
)";

// Prints what each member is and holds, then saves the movie over its file.
constexpr std::string_view kScript = R"(on startMovie
  repeat with i = 1 to the number of members of castLib 1
    m = member(i)
    put [i, m.type, m.name, m.purgePriority, m.linked]
  end repeat
  b = member("bitmap")
  put [b.rect, b.regPoint, b.depth, b.image.getPixel(1, 2), b.image.getPixel(0, 0)]
  put member("loop").loop
  f = member("field")
  put [f.text, f.fontSize, f.alignment]
  s = member("sound")
  put [s.loop, s.duration, s.sampleRate, s.channelCount]
  k = member("button")
  put [k.text, k.buttonType]
  h = member("shape")
  put [h.shapeType, h.lineSize, h.filled]
  put [member(8).fileName contains "other.vmov", member(9).fileName contains "clip.mov"]
  put [member(9).frameRate, member("script").scriptType]
  put member("rich").text
  t = member("wipe")
  put [t.duration, t.transitionType]
  put member("module text").text
  put [the lastFrame, label("end"), the markerList, sprite(1).member, channel(3).name]
  saveMovie
end)";

// Each member's record and media chunks, as a file holds them.
std::map<int16_t, std::pair<Bytes, BuiltChunks>> membersOf(const MovieBuilder& movie) {
  std::map<int16_t, std::pair<Bytes, BuiltChunks>> members;
  for (const auto& [number, member] : movie.cast().members) {
    BuiltChunks chunks = member.chunks;
    std::sort(chunks.begin(), chunks.end());
    members[number] = {writeStoredMember(member), std::move(chunks)};
  }
  return members;
}

std::string play(const TestBundle& bundle) {
  HeadlessPlayer player(bundle);
  player.tick(2);
  return player.output();
}

TEST(EveryMember, KeepsItsPropertiesAndMediaInEveryFormAndThroughASave) {
  TestBundle bundle;
  bundle.write("other.vmov", "");
  bundle.write("clip.mov", "");
  bundle.write("tone.wav", waveFile(11025, 1, 1100, [](int64_t frame, int) { return (frame % 50) * 400; }));
  ASSERT_EQ(bundle.author("a.vmov", kEveryMember, {{"kScript", std::string(kScript)}}), "");
  const std::string made = play(bundle);
  ASSERT_NE(made.find("[14, #text, \"module text\""), std::string::npos) << made;
  EXPECT_EQ(made.find("error"), std::string::npos) << made;
  EXPECT_NE(made.find("[3, 3, [1: \"start\", 3: \"end\"], member(7, 1), \"third\"]"), std::string::npos) << made;

  const auto copy = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->cast().members.size(), 14u);
  for (const int16_t withMedia : {1, 3, 5, 14}) EXPECT_FALSE(copy->cast().members.at(withMedia).chunks.empty());
  for (const FileForm form : kAllFileForms) {
    SCOPED_TRACE(static_cast<int>(form));
    copy->write(bundle / "a.vmov", form);
    EXPECT_EQ(play(bundle), made);
    const std::string saved = bundle.read("a.vmov");
    EXPECT_EQ(saved.substr(0, 4) + saved.substr(8, 4), "RIFXMV93");
    const auto again = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(again);
    EXPECT_EQ(membersOf(*again), membersOf(*copy));
    EXPECT_EQ(again->cast().scripts.has_value(), copy->cast().scripts.has_value());
    // A copy of the copy, whose first cast shares the file's owner id, holds each chunk once.
    again->write(bundle / "a.vmov", form);
    EXPECT_EQ(play(bundle), made);
  }
}

// This player holds no picture of a picture member, which therefore saves none of its own: a movie that made one
// saves, and one whose file stored a picture keeps it, byte for byte, through the movie's own save.
TEST(EveryMember, APictureMemberIsSavedWithThePictureItsFileHeld) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", "p = new(#picture)\np.name = \"made\"\nc = new(#script)\nc.scriptText = kScript",
                          {{"kScript",
                            "on startMovie\n  put [member(1).type, member(1).name, member(3).type, member(3).name]\n"
                            "  saveMovie\nend"}}),
            "");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  const BuiltChunks stored = {{fourCC("PICT"), {0, 10, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01}}};
  movie->cast().add(3, MemberType::Picture, "stored").chunk(fourCC("PICT"), stored[0].second);
  movie->write(bundle / "a.vmov");
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(play(bundle), "[#picture, \"made\", #picture, \"stored\"]");
    const auto saved = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cast().members.at(3).chunks, stored);
    EXPECT_TRUE(saved->cast().members.at(1).chunks.empty());
  }
}

// A picture that a movie from elsewhere stored is never shown here, but the movie goes on around it: a movie of one
// frame that goes to its frame again plays on, whether the picture stands in the score or a script shows it.
TEST(EveryMember, AStoredPictureThatCannotBeShownLeavesTheMoviePlaying) {
  for (const bool inScore : {true, false}) {
    SCOPED_TRACE(inScore ? "in the score" : "shown by a script");
    TestBundle bundle;
    const std::string show = "sprite(1).member = member(\"pic\")\nsprite(1).loc = point(50, 50)";
    ASSERT_EQ(
        authorFrameMovie(
            bundle, "p = new(#picture)\np.name = \"pic\"", inScore ? show : "",
            {{"kFrame",
              "global gN\non exitFrame\n  gN = gN + 1\n" +
                  std::string(inScore ? "" : "  if gN = 3 then\n  sprite(1).puppet = 1\n" + show + "\n  end if\n") +
                  "  if gN = 10 then put gN && sprite(1).member.name\n  go the frame\nend"}}),
        "");
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    movie->cast().members.at(1).chunk(fourCC("PICT"), {0, 10, 0, 0, 0, 0, 0, 8, 0, 8, 0x11, 0x01});
    movie->write(bundle / "a.vmov");
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(40));
    EXPECT_EQ(player.output(), "\"10 pic\"");
  }
}

}  // namespace
}  // namespace ruvi
