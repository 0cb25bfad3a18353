#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "platform/input/event_record.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

Bytes u16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (const uint16_t value : values) out.insert(out.end(), {uint8_t(value >> 8), uint8_t(value)});
  return out;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A rich text member's settings as the authoring tool stores them, white text on black.
Bytes richTextSettings(uint16_t scrollTop, uint16_t textHeight, uint16_t pageHeight, bool scrollBox = false) {
  Bytes settings = u16s({0, 0, textHeight, 8, 0, 0, 3, 8});  // text and box rectangles: top, left, bottom, right
  append(settings, {1, scrollBox});
  append(settings, u16s({scrollTop, 12, pageHeight}));
  append(settings, {0, 0xFF, 0xFF, 0xFF});
  append(settings, u16s({0, 0, 0}));
  return settings;
}

// An image 8 by 3: three pixels of the text colour; one of coverage 8, two left alone, and two red; one red, the colour
// code holding for the rows after its own.
Bytes richTextImage() {
  Bytes image = u16s({8, 3, 4});
  append(image, {15, 3, 0, 0});
  append(image, {8, 0, 2, 31, 0xFF, 0, 0, 15, 2, 0, 0});
  append(image, {15, 1, 0, 0});
  return image;
}

// The movie's member 1 becomes a rich text member as the authoring tool stores it, with a document that the player
// only keeps, and sprite 1 shows it at (20, 30).
void authorRichTextMovie(TestBundle& bundle, const Bytes& settings, std::string_view movieScript = "",
                         std::string_view spriteSettings = "") {
  authorFrameMovie(bundle, "b = new(#bitmap)",
                   "sprite(1).member = b\nsprite(1).loc = point(20, 30)\n" + std::string(spriteSettings),
                   {{"kMovie", std::string(movieScript)}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  movie->cast()
      .add(1, MemberType::RichText, "rich")
      .withTypeData(settings)
      .chunk(fourCC("RTE0"), {1, 2, 3})
      .chunk(fourCC("RTE1"), toBytes("abc"))
      .chunk(fourCC("RTE2"), richTextImage());
  movie->write(bundle / "a.vmov");
}

std::string shownRows(HeadlessPlayer& player) {
  std::string shown;
  for (int y = 30; y < 33; ++y) {
    for (int x = 20; x < 28; ++x) shown += fmt::format("{:06x} ", player.pixel(x, y));
    shown += '\n';
  }
  return shown;
}

// A rich text sprite shows the member's image from its scroll top: each coverage mixes the text colour over the
// member's background, or with a blend over the stage, less the blend.
TEST(RichText, ASpriteShowsTheImageMixedByCoverage) {
  const std::tuple<uint16_t, const char*, const char*> cases[] = {
      {0, "",
       "ffffff ffffff ffffff 000000 000000 000000 000000 000000 \n"
       "888888 000000 000000 ff0000 ff0000 000000 000000 000000 \n"
       "ff0000 000000 000000 000000 000000 000000 000000 000000 \n"},
      {1, "",
       "888888 000000 000000 ff0000 ff0000 000000 000000 000000 \n"
       "ff0000 000000 000000 000000 000000 000000 000000 000000 \n"
       "000000 000000 000000 000000 000000 000000 000000 000000 \n"},
      // A blend of 80 percent takes 3 off every coverage: the full red shows at 12 of 15.
      {0, "sprite(1).ink = 32\nsprite(1).blend = 80",
       "ffffff ffffff ffffff ffffff ffffff ffffff ffffff ffffff \n"
       "ffffff ffffff ffffff ff3333 ff3333 ffffff ffffff ffffff \n"
       "ff3333 ffffff ffffff ffffff ffffff ffffff ffffff ffffff \n"},
  };
  for (const auto& [scrollTop, sprite, expected] : cases) {
    SCOPED_TRACE(testing::Message() << scrollTop << " " << sprite);
    TestBundle bundle;
    authorRichTextMovie(bundle, richTextSettings(scrollTop, 3, 3), "", sprite);
    HeadlessPlayer player(bundle);
    ASSERT_TRUE(player.tick(3));
    EXPECT_EQ(shownRows(player), expected);
  }
}

// The wheel scrolls a member with a scroll box by lines of 12 pixels, within its text. A movie reads the plain text,
// which a script cannot change, and saving keeps every chunk byte for byte, with the new scroll top.
TEST(RichText, TheWheelScrollsAMemberWithinItsTextAndSavingKeepsItsChunks) {
  TestBundle bundle;
  authorRichTextMovie(bundle, richTextSettings(0, 50, 20, true), R"(on startMovie
  m = member("rich")
  put [m.type, m.text, m.rect, m.pageHeight, m.scrollTop]
  m.scrollTop = 7
  m.text = "other"
  put [m.scrollTop, m.text]
end
on mouseUp
  put member("rich").scrollTop
  saveMovie
end)");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(), "[#richText, \"abc\", rect(0, 0, 8, 3), 20, 0]\n[7, \"abc\"]");
  for (const double notches : {-1, -5, 2}) player.post({.type = EventType::Wheel, .point = {22, 31}, .value = notches});
  player.click({22, 31});
  EXPECT_EQ(player.output(), "25");

  std::optional<MovieBuilder> saved = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(saved);
  const BuiltMember& member = saved->cast().members.at(1);
  EXPECT_EQ(member.type, MemberType::RichText);
  EXPECT_EQ(member.typeData, richTextSettings(25, 50, 20, true));
  BuiltChunks chunks = member.chunks;
  std::ranges::sort(chunks);
  EXPECT_EQ(
      chunks,
      (BuiltChunks{{fourCC("RTE0"), {1, 2, 3}}, {fourCC("RTE1"), toBytes("abc")}, {fourCC("RTE2"), richTextImage()}}));
}

// The member's picture is its image rendered on its background, which a bitmap takes; a copy of the member is one too.
TEST(RichText, ItsPictureIsTheRenderedImageAndItsCopyIsOneToo) {
  TestBundle bundle;
  authorRichTextMovie(bundle, richTextSettings(0, 3, 3), R"(on startMovie
  m = member("rich")
  b = new(#bitmap)
  b.picture = m.picture
  put b.rect
  put b.image.getPixel(0, 0), b.image.getPixel(0, 1), b.image.getPixel(3, 1), b.image.getPixel(7, 2)
  m.duplicate(9)
  put member(9).type, member(9).text, member(9).rect
end)");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  EXPECT_EQ(player.output(),
            "rect(0, 0, 8, 3)\nrgb(255, 255, 255) rgb(136, 136, 136) rgb(255, 0, 0) rgb(0, 0, 0)\n"
            "#richText \"abc\" rect(0, 0, 8, 3)");
}

// An image chunk too short for its size and depth is damage that the log names, as it names any member's, and the
// member's text is then not to be had; six bytes are an image without pixels.
TEST(RichText, AnImageChunkTooShortForItsSizeIsNamedAsDamage) {
  const std::tuple<Bytes, const char*, bool> cases[] = {
      {{0, 8, 0, 3}, "rect(0, 0, 0, 0)\nerror 111", true},
      {{0, 8, 0, 3, 0, 4}, "rect(0, 0, 8, 3)\n\"abc\"", false},
  };
  for (const auto& [image, expected, damaged] : cases) {
    SCOPED_TRACE(image.size());
    TestBundle bundle;
    bundle.author("a.vmov", "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                  {{"kMovie", "on startMovie\n  put member(2).rect\n  put member(2).text\nend"}});
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    movie->cast()
        .add(2, MemberType::RichText, "rich")
        .withTypeData(richTextSettings(0, 3, 3))
        .chunk(fourCC("RTE0"), {1})
        .chunk(fourCC("RTE1"), toBytes("abc"))
        .chunk(fourCC("RTE2"), image);
    movie->write(bundle / "a.vmov");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    player.tick(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(player.output(), expected);
    if (damaged) {
      EXPECT_TRUE(log.starts_with((bundle / "a.vmov") + ": the media of member 2 of castLib 1 \"rich\" is damaged\n"
                                                        "Script error 111: The member's data is not available"))
          << log;
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

}  // namespace
}  // namespace ruvi
