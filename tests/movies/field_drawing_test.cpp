// Fields and buttons as a played movie shows them: whole lines in their boxes, frames of whole black pixels, the
// fonts that text members find, underlines, line heights kept by a save, and selections that end with a line.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <map>
#include <ranges>
#include <sstream>

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/window/window.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/script_cases.h"

namespace ruvi {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Each member stands on a sprite of its own, at the place of its index on a grid of two columns.
GfxPoint placeOf(size_t index) {
  return {10 + static_cast<int>(index % 2) * 310, 10 + static_cast<int>(index / 2) * 60};
}

// A field or a button of the text at the size: `kind` is #field or a button type.
std::string member(std::string_view kind, std::string_view text, int size, std::string_view more = "") {
  const std::string type = kind == "#field" ? "#field" : "#button";
  const std::string button = kind == "#field" ? "" : fmt::format("m.buttonType = {}\n", kind);
  return fmt::format("m = new({})\n{}m.text = \"{}\"\nm.fontSize = {}\n{}", type, button, text, size, more);
}

// Plays a movie of the members, each made by statements that leave it in `m`, on its one frame, and reads the
// sprites' rectangles as it starts. The member of sprite n is member n + 1.
class FieldMovie {
 public:
  // With `started`, statements that the movie runs as it starts, whose output `output` answers. `rewrite` may change
  // the saved movie before it plays, and the picture is read after `ticks`.
  explicit FieldMovie(const std::vector<std::string>& shown, const std::string& started = "",
                      const std::function<void(const TestBundle&)>& rewrite = {}, int ticks = 2) {
    std::string script = "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript\n";
    std::string starts = "on startMovie\n";
    for (size_t i = 0; i < shown.size(); ++i) script += fmt::format("{}n{} = m\n", shown[i], i);
    script += "beginRecording\n";
    for (size_t i = 0; i < shown.size(); ++i) {
      const GfxPoint at = placeOf(i);
      script += fmt::format("sprite({0}).member = n{1}\nsprite({0}).loc = point({2}, {3})\n", i + 1, i, at.x, at.y);
      starts += fmt::format("put sprite({}).rect\n", i + 1);
    }
    script += "updateFrame\nendRecording\n";
    const std::string staying = "on exitFrame\n  go the frame\nend\n";
    EXPECT_EQ(bundle_.author("a.vmov", script, {{"kScript", starts + started + "\nend\n" + staying}}), "");
    if (rewrite) rewrite(bundle_);
    player_.emplace(bundle_);
    player_->tick(ticks);
    std::istringstream lines(player_->output());
    std::string line;
    while (rects_.size() < shown.size() && std::getline(lines, line)) {
      GfxRect rect;
      EXPECT_EQ(std::sscanf(line.c_str(), "rect(%d, %d, %d, %d)", &rect.left, &rect.top, &rect.right, &rect.bottom), 4)
          << line;
      rects_.push_back(rect);
    }
    EXPECT_EQ(rects_.size(), shown.size());
    while (std::getline(lines, line)) output_ += line;
    shown_ = player_->engine().window().shown();
  }

  const GfxRect& rect(size_t index) const { return rects_.at(index); }
  // The dark pixels in the area.
  int inkCount(const GfxRect& area) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += (pixel(x, y) & 0xFF) < 0x80 ? 1 : 0;
    }
    return count;
  }
  // From the top of each line's ink to the top of the next, in the first columns inside a frame of `frame` pixels.
  std::vector<int> linePitches(size_t index, int frame = 0) const {
    const GfxRect area = rect(index).inset(frame, frame);
    std::vector<int> tops, pitches;
    bool above = false;
    for (int y = area.top; y < area.bottom; ++y) {
      const bool inked = inkCount({area.left, y, area.left + 20, y + 1}) > 0;
      if (inked && !above) tops.push_back(y);
      above = inked;
    }
    for (size_t i = 1; i < tops.size(); ++i) pitches.push_back(tops[i] - tops[i - 1]);
    return pitches;
  }
  const std::string& output() const { return output_; }
  const TestBundle& bundle() const { return bundle_; }
  uint32_t pixel(int x, int y) const { return shown_.at(x, y) & 0xFFFFFF; }

  // The lowest row of dark pixels in the area, or -1.
  int lowestInk(const GfxRect& area) const {
    for (int y = area.bottom - 1; y >= area.top; --y) {
      for (int x = area.left; x < area.right; ++x) {
        if ((pixel(x, y) & 0xFF) < 0x80) return y;
      }
    }
    return -1;
  }
  // The first and last columns of dark pixels in the area.
  std::pair<int, int> inkColumns(const GfxRect& area) const {
    std::pair columns{INT32_MAX, -1};
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if ((pixel(x, y) & 0xFF) < 0x80) columns = {std::min(columns.first, x), std::max(columns.second, x)};
      }
    }
    return columns;
  }

 private:
  TestBundle bundle_;
  std::vector<GfxRect> rects_;
  std::string output_;
  Frame shown_;
  std::optional<HeadlessPlayer> player_;
};

// Where the text of each kind of box lies: a push button's outline runs round its edge, and a check box or a radio
// button has its mark on the left.
GfxRect textArea(std::string_view kind, const GfxRect& rect) {
  if (kind == "#pushButton") return {rect.left + 6, rect.top + 1, rect.right - 6, rect.bottom - 1};
  if (kind == "#field") return rect;
  return {rect.left + 16, rect.top, rect.right, rect.bottom};
}

TEST(FieldSprites, DescendersAndTheirShadowFitInTheBoxAtEverySize) {
  constexpr std::string_view kKinds[] = {"#field", "#pushButton", "#checkBox", "#radioButton"};
  for (const int size : {9, 10, 12, 14, 18, 24}) {
    SCOPED_TRACE(size);
    std::vector<std::string> shown;
    for (const std::string_view kind : kKinds) {
      shown.push_back(member(kind, "ggggyyyy", size));
      shown.push_back(member(kind, "aaaaxxxx", size));
    }
    shown.push_back(member("#field", "ggggyyyy", size, "m.dropShadow = 2\n"));
    FieldMovie movie(shown);
    for (size_t k = 0; k < std::size(kKinds); ++k) {
      const int descending = movie.lowestInk(textArea(kKinds[k], movie.rect(2 * k)));
      const int sitting = movie.lowestInk(textArea(kKinds[k], movie.rect(2 * k + 1)));
      ASSERT_GT(sitting, 0) << kKinds[k];
      // Both sprites stand at the same height.
      EXPECT_GE(descending - movie.rect(2 * k).top, sitting - movie.rect(2 * k + 1).top + 2) << kKinds[k];
    }
    // A check box's square, 12 pixels from 2 rows below the top, is whole however small the text.
    const GfxRect& checkBox = movie.rect(4);
    EXPECT_EQ(movie.pixel(checkBox.left + 6, checkBox.top + 13), kBlack);
    const GfxRect& shadowed = movie.rect(2 * std::size(kKinds));
    EXPECT_EQ(movie.lowestInk(shadowed) - shadowed.top, movie.lowestInk(movie.rect(0)) - movie.rect(0).top + 2);
  }
}

// Down through the top of the frame and across its left side, from the pixel outside it.
TEST(FieldSprites, BordersAreWholeRowsOfBlack) {
  FieldMovie movie({member("#field", " ", 12, "m.border = 1\n"), member("#field", " ", 12, "m.border = 2\n"),
                    member("#checkBox", " ", 12)});
  for (const int border : {1, 2}) {
    const GfxRect& rect = movie.rect(border - 1);
    std::vector<uint32_t> down, across;
    for (int i = -1; i <= border; ++i) {
      down.push_back(movie.pixel(rect.left + 100, rect.top + i));
      across.push_back(movie.pixel(rect.left + i, rect.top + 7));
    }
    std::vector<uint32_t> expected(border + 2, kBlack);
    expected.front() = expected.back() = kWhite;
    EXPECT_EQ(down, expected) << border;
    EXPECT_EQ(across, expected) << border;
  }
  // The check box's square runs from 2 rows below the sprite's top, 12 pixels each way.
  const GfxRect& box = movie.rect(2);
  std::vector<uint32_t> down, across;
  for (int y = box.top; y <= box.top + 15; ++y) down.push_back(movie.pixel(box.left + 6, y));
  for (int x = box.left - 1; x <= box.left + 12; ++x) across.push_back(movie.pixel(x, box.top + 8));
  std::vector<uint32_t> column(16, kWhite), row(14, kWhite);
  column[2] = column[13] = kBlack;
  row[1] = row[12] = kBlack;
  EXPECT_EQ(down, column);
  EXPECT_EQ(across, row);
}

// A family that is not installed is drawn in the face that the system takes for it, as a text member is: narrow and
// wide letters take the same room.
TEST(FieldSprites, AFieldFindsTheFaceOfAnUninstalledFamilyAsATextDoes) {
  const std::string courier = "m.font = \"Courier\"\n";
  FieldMovie movie({member("#field", "iiiiiiiiii", 12, courier), member("#field", "mmmmmmmmmm", 12, courier),
                    "m = new(#text)\nm.text = \"iiiiiiiiii\"\nm.fontSize = 12\n" + courier,
                    member("#field", "iiiiiiiiii", 12)});
  const auto extent = [&](size_t index) {
    const GfxRect& rect = movie.rect(index);
    const auto [first, last] = movie.inkColumns(rect.intersection({rect.left, rect.top, rect.left + 300, rect.bottom}));
    return last - first;
  };
  EXPECT_LE(std::abs(extent(0) - extent(1)), 8);
  EXPECT_LE(std::abs(extent(0) - extent(2)), 2);
  EXPECT_LT(extent(3), extent(0) / 2);
}

// A new field and a new text member each read the font that they are drawn in: a text member given the field's font
// draws the field's letters, and a field given the text member's font draws the text member's. The two start in
// different faces, a field in the fallback serif and a text member in the system's own font.
TEST(FieldSprites, NewFieldsAndTextsReadTheFontsThatTheyAreDrawnIn) {
  const std::string word = "Hamburgefonstiv", wide = "m.rect = rect(0, 0, 300, 40)\n";
  const auto text = [&](std::string_view more) {
    return fmt::format("m = new(#text)\nm.text = \"{}\"\nm.fontSize = 24\n{}{}", word, wide, more);
  };
  FieldMovie movie({member("#field", word, 24, wide), text("m.font = n0.font\n"), text(""),
                    member("#field", word, 24, wide + "m.font = n2.font\n")},
                   "put member(2).font, member(3).font, member(4).font, member(5).font");
  std::vector<std::string> fonts(4);
  std::istringstream read(movie.output());
  for (std::string& font : fonts) read >> std::quoted(font);
  EXPECT_NE(fonts[0], "");
  EXPECT_NE(fonts[2], "");
  EXPECT_EQ(fonts[1], fonts[0]);
  EXPECT_EQ(fonts[3], fonts[2]);
  const auto ink = [&](size_t index) {
    const GfxRect& rect = movie.rect(index);
    const auto [first, last] = movie.inkColumns(rect);
    return std::pair(last - first, movie.inkCount(rect));
  };
  for (const size_t pair : {0, 2}) {
    SCOPED_TRACE(fonts[pair]);
    const auto [width, count] = ink(pair);
    const auto [sameWidth, sameCount] = ink(pair + 1);
    EXPECT_LE(std::abs(width - sameWidth), 2);
    EXPECT_LE(std::abs(count - sameCount), count / 10);
  }
  EXPECT_GT(std::abs(ink(0).first - ink(2).first), 10);
}

// A cast's font names by number, as its Fmap chunk holds them: a map of entries {name offset, platform code, number}
// after 36 bytes, and the names, each a length and its bytes, in a block of their own after the map.
std::map<int16_t, std::string> fontNamesOf(ByteSpan chunk) {
  ByteReader in(chunk);
  const uint32_t mapSize = in.u32();
  in.skip(12);
  const int32_t count = in.i32();
  in.skip(16);
  ByteReader names(chunk.subspan(std::min<size_t>(chunk.size(), 8 + mapSize)));
  std::map<int16_t, std::string> fonts;
  for (int32_t i = 0; i < count && in.ok(); ++i) {
    names.seek(in.u32());
    in.skip(2);
    const int16_t number = in.i16();
    fonts[number] = names.text(names.u32());
  }
  EXPECT_TRUE(in.ok() && names.ok());
  return fonts;
}

Bytes fmapChunk(const std::map<int16_t, std::string>& fonts) {
  constexpr uint32_t kNamesHeader = 18;
  constexpr int16_t kMac = 1;
  ByteWriter entries, names;
  for (const auto& [number, name] : fonts) {
    entries.u32(kNamesHeader + names.size());
    entries.i16(kMac);
    entries.i16(number);
    names.u32(name.size());
    names.text(name);
    names.alignTo(4);
  }
  const auto count = static_cast<uint32_t>(fonts.size());
  const auto namesSize = static_cast<uint32_t>(kNamesHeader + names.size());
  ByteWriter out;
  for (const uint32_t word : {28 + 8 * count, namesSize, 0u, 0u, count, count, 0u, 0u, 0u}) out.u32(word);
  out.bytes(entries.data());
  for (const uint32_t word : {0u, 0u, namesSize, namesSize}) out.u32(word);
  out.zeros(2);
  out.bytes(names.data());
  return out.take();
}

// Where the font number of the first style run lies in an STXT chunk: after its 12 bytes of header, the text, the
// count of runs and the run's start, line height and ascent.
size_t firstRunFontOffset(ByteSpan text) {
  ByteReader in(text);
  in.skip(4);
  return 12 + in.u32() + 2 + 8;
}

// A field in no named font is saved in the font map's default font, as other writers store such a field and as this
// player did before its default font had a name, and not under the family that the default stands for here. A field
// stored so, by the format, reads and draws as a new field does, and as one given that family by name.
TEST(FieldSprites, AFieldInNoNamedFontIsSavedInTheDefaultFontAndPlaysAsANewOne) {
  const std::string word = "Hamburgefonstiv", wide = "m.rect = rect(0, 0, 300, 40)\n";
  constexpr int16_t kOtherWriters = 5;
  const auto rewrite = [&](const TestBundle& bundle) {
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    auto& chunks = movie->cast().chunks;
    const auto fmap = std::ranges::find(chunks, fourCC("Fmap"), &BuiltChunks::value_type::first);
    ASSERT_NE(fmap, chunks.end());
    std::map<int16_t, std::string> fonts = fontNamesOf(fmap->second);
    const auto fontOf = [&](int16_t member) {
      const Bytes& text = movie->cast().members.at(member).chunks.at(0).second;
      return ByteReader(ByteSpan(text).subspan(firstRunFontOffset(text))).i16();
    };
    EXPECT_EQ(fonts[fontOf(2)], "_DEFAULT_");
    EXPECT_NE(fonts[fontOf(4)], "_DEFAULT_");
    EXPECT_EQ(fonts.size(), 2u);
    Bytes& text = movie->cast().members.at(3).chunks.at(0).second;
    ByteWriter number;
    number.i16(kOtherWriters);
    std::ranges::copy(number.data(), text.begin() + static_cast<ptrdiff_t>(firstRunFontOffset(text)));
    fonts[kOtherWriters] = "_DEFAULT_";
    fmap->second = fmapChunk(fonts);
    movie->write(bundle / "a.vmov");
  };
  FieldMovie movie({member("#field", word, 24, wide), member("#field", word, 24, wide),
                    member("#field", word, 24, wide + "m.font = n0.font\n")},
                   "f = new(#field).font\nput member(2).font = f, member(3).font = f, member(4).font = f, f <> EMPTY",
                   rewrite);
  EXPECT_EQ(movie.output(), "1 1 1 1");
  const auto ink = [&](size_t index) {
    const GfxRect& rect = movie.rect(index);
    const auto [first, last] = movie.inkColumns(rect);
    return std::pair(last - first, movie.inkCount(rect));
  };
  EXPECT_GT(ink(0).second, 0);
  EXPECT_EQ(ink(1), ink(0));
  EXPECT_EQ(ink(2), ink(0));
}

// The underline runs on under the spaces between the words.
TEST(FieldSprites, AnUnderlinedFieldDrawsItsLine) {
  FieldMovie movie(
      {member("#field", "x      x", 12, "m.fontStyle = \"underline\"\n"), member("#field", "x      x", 12)});
  const auto longestRun = [&](size_t index) {
    const GfxRect& rect = movie.rect(index);
    int longest = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      int run = 0;
      for (int x = rect.left; x < rect.right; ++x) {
        run = (movie.pixel(x, y) & 0xFF) < 0x80 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest;
  };
  const auto [first, last] = movie.inkColumns(movie.rect(1));
  EXPECT_GE(longestRun(0), last - first - 1);
  EXPECT_LT(longestRun(1), 8);
}

// A line height that a script sets is saved with the field; a field without one keeps its font's.
TEST(FieldSprites, ALineHeightIsKeptBySavingTheMovie) {
  const std::string twoLines = "m.text = \"x\" & RETURN & \"x\"\n";
  FieldMovie movie({member("#field", "", 12, twoLines + "m.lineHeight = 20\n"), member("#field", "", 12, twoLines)},
                   "put member(2).lineHeight, member(3).lineHeight");
  EXPECT_EQ(movie.output(), "20 14");
  EXPECT_EQ(movie.linePitches(0), std::vector{20});
  EXPECT_EQ(movie.linePitches(1), std::vector{14});
  EXPECT_EQ(movie.rect(0).height() - movie.rect(1).height(), 2 * (20 - 14));
}

// While a field is edited its lines lie where they lie when it is drawn, and the selection covers them whole.
TEST(FieldSprites, AFieldBeingEditedKeepsItsLines) {
  constexpr uint32_t kSelected = 0xB4D5FE;
  for (const auto& [more, pitch] : {std::pair{"", 14}, {"m.lineHeight = 20\n", 20}}) {
    SCOPED_TRACE(pitch);
    FieldMovie movie(
        {member("#field", "", 12, std::string("m.text = \"xg\" & RETURN & \"xg\"\nm.editable = 1\n") + more)},
        "the keyboardFocusSprite = 1\nthe selStart = 0\nthe selEnd = 2", {}, 4);
    EXPECT_EQ(movie.linePitches(0), std::vector{pitch});
    const GfxRect& rect = movie.rect(0);
    EXPECT_EQ(movie.pixel(rect.left + 1, rect.top + pitch - 1), kSelected);
    EXPECT_EQ(movie.pixel(rect.left + 1, rect.top + pitch), kWhite);
  }
}

// A check box or a radio button that is on shows its mark when the saved movie plays, and still reads as on.
TEST(FieldSprites, AButtonThatIsOnShowsItsMarkAfterASave) {
  const auto button = [](std::string_view kind, int on) {
    return member(kind, "gypsy", 12, fmt::format("m.hilite = {}\n", on));
  };
  FieldMovie movie({button("#checkBox", 1), button("#checkBox", 0), button("#radioButton", 1),
                    button("#radioButton", 0), button("#pushButton", 1)},
                   "put member(2).hilite, member(3).hilite, member(4).hilite, member(5).hilite, member(6).hilite");
  EXPECT_EQ(movie.output(), "1 0 1 0 1");
  // Inside the square or the circle, 12 pixels from 2 rows below the top, clear of its outline.
  const auto inside = [&](size_t index) {
    const GfxRect& rect = movie.rect(index);
    return GfxRect{rect.left + 2, rect.top + 4, rect.left + 10, rect.top + 12};
  };
  EXPECT_GE(movie.inkCount(inside(0)), 8);
  EXPECT_EQ(movie.inkCount(inside(1)), 0);
  EXPECT_GE(movie.inkCount(inside(2)), 16);
  EXPECT_EQ(movie.inkCount(inside(3)), 0);
}

// A field's box shadow lies below and right of its box. In an ink that paints no background there, background
// transparent (36) and matte without a margin (8), the stage shows through the box and the shadow only past it, so
// the text stands on the stage as it stands on white in copy ink, not on black.
TEST(FieldSprites, ABoxShadowFallsOnlyPastTheBoxWhateverTheInk) {
  constexpr int kInks[] = {0, 36, 8};
  constexpr int kShadow = 3;
  std::vector<std::string> shown;
  std::string inks = "the stageColor = 210\n";
  for (size_t i = 0; i < std::size(kInks); ++i) {
    shown.push_back(member("#field", "Hello", 12, fmt::format("m.border = 1\nm.boxDropShadow = {}\n", kShadow)));
    inks += fmt::format("sprite({}).ink = {}\n", i + 1, kInks[i]);
  }
  FieldMovie movie(shown, inks);
  const GfxRect& first = movie.rect(0);
  const uint32_t stage = movie.pixel(first.right + 5, first.top);
  ASSERT_NE(stage, kWhite);
  const int text = movie.inkCount(first.inset(1, 1));
  EXPECT_GT(text, 20);
  for (size_t i = 0; i < std::size(kInks); ++i) {
    const GfxRect& rect = movie.rect(i);
    const uint32_t inside = kInks[i] == 0 ? kWhite : stage;
    // Across the box below the text, then along the shadow's bottom row.
    const int y = rect.bottom - kShadow - 3;
    EXPECT_EQ(std::vector<uint32_t>({movie.pixel(rect.right - kShadow - 2, y), movie.pixel(rect.right - kShadow, y),
                                     movie.pixel(rect.right - 1, y)}),
              std::vector<uint32_t>({inside, kBlack, kBlack}))
        << kInks[i];
    EXPECT_EQ(std::vector<uint32_t>({movie.pixel(rect.left + kShadow - 1, rect.bottom - 1),
                                     movie.pixel(rect.left + kShadow, rect.bottom - 1)}),
              std::vector<uint32_t>({stage, kBlack}))
        << kInks[i];
    if (kInks[i] != 0) {
      EXPECT_EQ(movie.inkCount(rect.inset(1, 1)), text) << kInks[i];
    }
  }
}

// A blend or an ink that mixes takes the whole field, its box, frame and shadows as well as its text: at blend 0 the
// stage shows through every pixel, at 50 the white box and its black frame are half the stage's colour, and in darkest
// ink the stage shows where the box is white while the text stays. In background transparent ink at blend 0, the frame
// and the shadows go with the text, and so does a field of 131,072 lines, far taller than any picture of it could be.
TEST(FieldSprites, ABlendOrAMixingInkTakesTheBoxWithTheText) {
  const std::string framed = "m.border = 1\nm.boxDropShadow = 2\nm.dropShadow = 1\n";
  std::vector<std::string> shown(4, member("#field", "Hello", 12, framed));
  shown.push_back(
      member("#field", "x", 12, framed + "repeat with k = 1 to 17\n  m.text = m.text & RETURN & m.text\nend repeat\n"));
  FieldMovie movie(shown,
                   "the stageColor = 35\nsprite(1).blend = 0\nsprite(2).blend = 50\nsprite(3).ink = 39\n"
                   "sprite(4).ink = 36\nsprite(4).blend = 0\nsprite(5).blend = 0\n");
  const uint32_t stage = movie.pixel(movie.rect(0).right + 5, movie.rect(0).top);
  ASSERT_NE(stage, kWhite);
  const auto differing = [&](const GfxRect& area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) count += movie.pixel(x, y) != stage ? 1 : 0;
    }
    return count;
  };
  EXPECT_EQ(differing(movie.rect(0)), 0);
  EXPECT_EQ(differing(movie.rect(3)), 0);
  const GfxRect& tall = movie.rect(4);
  ASSERT_GT(tall.height(), 1 << 20);
  EXPECT_EQ(differing({tall.left, tall.top, tall.right, tall.top + 200}), 0);

  // Level 127 of 256 for a blend of 50, each channel mixed by hand.
  const auto mixed = [&](uint32_t over) {
    uint32_t color = 0;
    for (int shift : {0, 8, 16}) {
      const uint32_t top = (over >> shift) & 0xFF;
      const uint32_t under = (stage >> shift) & 0xFF;
      color |= ((top * 127 + under * 129) / 256) << shift;
    }
    return color;
  };
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1) return false;
    }
    return true;
  };
  const GfxRect& half = movie.rect(1);
  const int middle = (half.top + half.bottom) / 2;
  EXPECT_PRED2(near, movie.pixel(half.right - 8, middle), mixed(kWhite));
  EXPECT_PRED2(near, movie.pixel(half.left, middle), mixed(kBlack));

  const GfxRect& darkest = movie.rect(2);
  EXPECT_EQ(movie.pixel(darkest.right - 8, (darkest.top + darkest.bottom) / 2), stage);
  EXPECT_GT(differing({darkest.left + 2, darkest.top + 2, darkest.left + 40, darkest.bottom - 4}), 20);
}

// A field without a box, blended or in an ink that mixes by channel, shows the smoothed edges of its letters in their
// own colour, mixed with the stage by how much of each pixel they cover: over red, blue letters of 200 blended by any
// amount give every pixel as much blue as the red lost, times 200 / 255, and in lightest or add ink they give the blue
// that the same field gives in background transparent ink, where nothing mixes. Before, the letters' colours came to
// the stage still multiplied by their coverage, which the copy applied a second time, so their edges were too dark.
TEST(FieldSprites, AFieldWithoutABoxMixesItsLettersEdgesOnce) {
  const std::string blue = "m.color = rgb(0, 0, 200)\n";
  FieldMovie movie(std::vector<std::string>(5, member("#field", "Hello there", 18, blue)),
                   "the stageColor = 35\nsprite(1).ink = 36\nsprite(1).blend = 50\nsprite(2).ink = 2\n"
                   "sprite(2).blend = 30\nsprite(3).ink = 37\nsprite(4).ink = 36\nsprite(5).ink = 34\n");
  ASSERT_EQ(movie.pixel(movie.rect(0).right + 5, movie.rect(0).top), 0xFF0000u);
  const auto channel = [](uint32_t color, int shift) { return static_cast<int>((color >> shift) & 0xFF); };
  for (const size_t blended : {0u, 1u}) {
    SCOPED_TRACE(blended);
    const GfxRect& area = movie.rect(blended);
    int worst = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const uint32_t color = movie.pixel(x, y);
        worst = std::max(worst, std::abs(channel(color, 0) * 255 - (255 - channel(color, 16)) * 200));
      }
    }
    EXPECT_LE(worst, 2 * 255);
  }
  for (const size_t mixing : {2u, 4u}) {
    SCOPED_TRACE(mixing);
    const GfxPoint apart = movie.rect(mixing).topLeft() - movie.rect(3).topLeft();
    int worst = 0;
    for (int y = movie.rect(3).top; y < movie.rect(3).bottom; ++y) {
      for (int x = movie.rect(3).left; x < movie.rect(3).right; ++x) {
        worst = std::max(worst,
                         std::abs(channel(movie.pixel(x, y), 0) - channel(movie.pixel(x + apart.x, y + apart.y), 0)));
      }
    }
    EXPECT_LE(worst, 2);
  }
}

// A blended field, one in an ink that keeps no background, or one in an ink that mixes its colours with the stage's
// (darkest, lightest, add, subtract), or one in reverse, ghost or a not ink, which work on whole pixels, shows while it
// has the keyboard focus as the same field beside it does: box, frame and text mixed with the stage alike, or the stage
// under the text (give or take the rounding of the text's smoothed edges), but for the caret's column; in an ink that
// mixes by channel, its box's colour is the very same. Lighten and darken recolour the letters alike, by the sprite's
// colours, and leave their edges as they are. Before, the field being typed in showed at full strength and on a white
// box, and then a box in add or subtract pin ink came out a level lighter in each channel than the field's own; a field
// in lighten or darken ink not being typed in showed its letters' edges darker than they are, their coverage counted
// twice, and one being typed in showed them in their own colour, as did one in reverse, ghost or a not ink; and a field
// given a filter showed its box and text, while typed into, as far up and left of its place as its filters reach past
// it.
TEST(FieldSprites, AFieldLooksTheSameWhileItIsTypedInto) {
  const struct {
    const char* setting;  // of both sprites, a few apart by "; "
    size_t columns;       // that may differ
    bool exact = false;   // the box's colour, away from the text
  } kCases[] = {{"blend = 0", 0},
                {"blend = 50", 1},
                {"ink = 36", 1},
                {"ink = 1", 1},
                {"ink = 2", 1},
                {"ink = 3", 1},
                {"ink = 4", 1},
                {"ink = 5", 1},
                {"ink = 6", 1},
                {"ink = 7", 1},
                {"ink = 39", 1, true},
                {"ink = 37", 1, true},
                {"ink = 38", 1, true},
                {"ink = 34", 1, true},
                {"ink = 35", 1, true},
                {"ink = 40", 1},
                {"ink = 41", 1},
                {"ink = 40; bgColor = rgb(255, 128, 0); color = rgb(0, 60, 80)", 1},
                {"ink = 41; bgColor = rgb(255, 128, 0); color = rgb(0, 60, 80)", 1},
                {"filterList.add(filter(#DropShadowFilter, [#distance: 5]))", 1}};
  for (const auto& [setting, columns, exact] : kCases) {
    SCOPED_TRACE(setting);
    const std::string framed = "m.border = 1\nm.editable = 1\nm.color = rgb(0, 0, 200)\n";
    std::string sprites;
    for (const auto each : std::views::split(std::string_view(setting), std::string_view("; "))) {
      sprites += fmt::format("sprite(1).{0}\nsprite(2).{0}\n", std::string_view(each.begin(), each.end()));
    }
    FieldMovie movie(
        std::vector<std::string>(2, member("#field", "Hello", 12, framed)),
        "the stageColor = 35\n" + sprites + "the keyboardFocusSprite = 1\nthe selStart = 5\nthe selEnd = 5\n");
    const GfxRect& typed = movie.rect(0);
    const GfxPoint apart = movie.rect(1).topLeft() - typed.topLeft();
    std::map<int, int> differing;  // by column
    for (int y = typed.top; y < typed.bottom; ++y) {
      for (int x = typed.left; x < typed.right; ++x) {
        const uint32_t a = movie.pixel(x, y);
        const uint32_t b = movie.pixel(x + apart.x, y + apart.y);
        for (const int shift : {0, 8, 16}) {
          if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
            ++differing[x];
            break;
          }
        }
      }
    }
    EXPECT_LE(differing.size(), columns) << differing.size();
    const GfxPoint box{typed.right - 4, (typed.top + typed.bottom) / 2};
    if (exact) {
      EXPECT_EQ(movie.pixel(box.x, box.y), movie.pixel(box.x + apart.x, box.y + apart.y));
    }
  }
}

// A field being typed into lies under the sprites above it, as the same field does when it is not: a green square in
// channel 3 over the focused field in channel 1 hides its text and selection as the square in channel 4 hides the field
// in channel 2, also after a key is typed into it; moved away, the squares leave both fields showing, and moved back
// they hide them again. Before, the text, the selection and the caret of the field with the keyboard focus showed on
// top of the square.
TEST(FieldSprites, AFieldBeingTypedIntoLiesUnderTheSpritesAboveIt) {
  TestBundle bundle;
  const std::string field =
      "f = new(#field)\nf.text = \"Hello there\"\nf.fontSize = 14\nf.editable = 1\nf.border = 1\n";
  const std::string members = field + field +
                              "b = new(#bitmap)\ni = image(30, 40, 32)\ni.fill(i.rect, rgb(0, 200, 0))\n"
                              "b.image = i\n";
  const std::string sprites =
      "sprite(1).member = member(1)\nsprite(1).loc = point(20, 20)\n"
      "sprite(2).member = member(2)\nsprite(2).loc = point(220, 20)\n"
      "sprite(3).member = member(3)\nsprite(3).loc = point(40, 30)\n"
      "sprite(4).member = member(3)\nsprite(4).loc = point(240, 30)\n";
  const std::string movie =
      "on startMovie\n  the keyboardFocusSprite = 1\n  the selStart = 0\n  the selEnd = 5\nend\n"
      "on moveSquares left\n  sprite(3).locH = left\n  sprite(4).locH = left + 200\nend\n";
  const std::string frame =
      "global n\non exitFrame\n  n = n + 1\n"
      "  if n = 4 then\n    moveSquares(400)\n    put \"away\"\n  end if\n"
      "  if n = 8 then\n    moveSquares(40)\n    put \"back\"\n  end if\n  go the frame\nend\n";
  ASSERT_EQ(authorFrameMovie(bundle, members, sprites, {{"kMovie", movie}, {"kFrame", frame}}), "");
  HeadlessPlayer player(bundle);
  player.tick(2);
  const GfxRect square{25, 10, 55, 50};
  const GfxPoint twin{200, 0};
  // What the pixels of the square's place show: green, or the field's letters.
  struct Shown {
    int green = 0, dark = 0;
  };
  const auto shownAt = [&](GfxPoint apart) {
    Shown shown;
    const Frame frame = player.engine().window().shown();
    for (int y = square.top; y < square.bottom; ++y) {
      for (int x = square.left; x < square.right; ++x) {
        const uint32_t pixel = frame.at(x + apart.x, y + apart.y) & 0xFFFFFF;
        shown.green += pixel == 0x00C800 ? 1 : 0;
        shown.dark += (pixel & 0xFF) < 0x80 && pixel != 0x00C800 ? 1 : 0;
      }
    }
    return shown;
  };
  const int whole = square.width() * square.height();
  const auto untilSaid = [&](const std::string& word) {
    std::string said;
    for (int ticks = 0; ticks < 600 && said.find(word) == std::string::npos; ++ticks) {
      player.tick();
      said += player.output();
    }
    ASSERT_NE(said.find(word), std::string::npos);
  };
  for (const GfxPoint apart : {GfxPoint{}, twin}) EXPECT_EQ(shownAt(apart).green, whole);
  player.key(0, 'Z');
  player.tick();
  for (const GfxPoint apart : {GfxPoint{}, twin}) EXPECT_EQ(shownAt(apart).green, whole);
  untilSaid("away");
  player.tick();
  for (const GfxPoint apart : {GfxPoint{}, twin}) {
    const Shown shown = shownAt(apart);
    EXPECT_EQ(shown.green, 0);
    EXPECT_GT(shown.dark, 20);
  }
  untilSaid("back");
  player.tick();
  for (const GfxPoint apart : {GfxPoint{}, twin}) EXPECT_EQ(shownAt(apart).green, whole);
}

// A check box that is on shows the style that the movie sets as it starts, within its square: a cross from corner
// pixel to corner pixel, a square inset by 2, or the whole square.
TEST(FieldSprites, ACheckBoxShowsTheStyleSetAsTheMovieStarts) {
  // Points from the sprite's top left: beside the square's top left corner, inside it off its diagonals, at its left
  // edge half way down, and just outside its right and bottom edges.
  constexpr GfxPoint kCorner{1, 3}, kInside{6, 4}, kEdge{1, 8};
  constexpr GfxPoint kOutside[] = {{12, 2}, {12, 8}, {12, 14}, {0, 14}, {6, 14}};
  struct Case {
    int style;
    bool corner, inside, edge;
  };
  for (const Case& c : {Case{0, true, false, false}, Case{1, false, true, false}, Case{2, true, true, true}}) {
    FieldMovie movie({member("#checkBox", "gypsy", 12, "m.hilite = 1\n")},
                     fmt::format("the checkBoxType = {}", c.style));
    const GfxPoint at = movie.rect(0).topLeft();
    const auto dark = [&](GfxPoint p) { return (movie.pixel(at.x + p.x, at.y + p.y) & 0xFF) < 0x80; };
    EXPECT_EQ(dark(kCorner), c.corner) << c.style;
    EXPECT_EQ(dark(kInside), c.inside) << c.style;
    EXPECT_EQ(dark(kEdge), c.edge) << c.style;
    for (const GfxPoint p : kOutside) EXPECT_EQ(movie.pixel(at.x + p.x, at.y + p.y), kWhite) << c.style << " " << p.x;
  }
}

// Settings and text laid out as the movie format describes them, as another writer makes them: a field whose
// settings run on past their 28 bytes with what this player does not know, and a check box that is on.
TEST(FieldSprites, SettingsThatAnotherWriterMadeReadAsTheFormatSays) {
  const auto settings = [](bool button) {
    ByteWriter out;
    for (const uint8_t byte : {1, 0, 0, 0}) out.u8(byte);             // border, margin, box shadow, box type
    out.i16(0);                                                       // alignment
    for (int i = 0; i < 3; ++i) out.u16(0xFFFF);                      // background
    for (const int16_t word : {0, 0, 0, 30, 120, 30}) out.i16(word);  // scroll top, rect, page height
    out.u8(0);                                                        // text shadow
    out.u8(button ? 0x01 : 0x00);                                     // flags
    out.i16(0);
    if (button) {
      out.u16(2);
    } else {
      for (int i = 0; i < 8; ++i) out.u8(0x5A);
    }
    return out.data();
  };
  const auto text = [](std::string_view chars) {
    ByteWriter out;
    for (const uint32_t word : {12u, static_cast<uint32_t>(chars.size()), 0u}) out.u32(word);
    out.text(chars);
    return out.data();
  };
  const auto rewrite = [&](const TestBundle& bundle) {
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    for (const int16_t number : {2, 3}) {
      BuiltMember& built = movie->cast().members.at(number);
      built.withTypeData(settings(number == 3));
      built.chunks = {{fourCC("STXT"), text(number == 3 ? "gypsy" : "xg\rxg")}};
    }
    movie->write(bundle / "a.vmov");
  };
  FieldMovie movie({member("#field", "", 12), member("#checkBox", "", 12)},
                   "put member(2).text = \"xg\" & RETURN & \"xg\", member(2).lineHeight, member(3).hilite", rewrite);
  EXPECT_EQ(movie.output(), "1 14 1");
  EXPECT_EQ(movie.linePitches(0, 1), std::vector{14});
  // The frame and the two lines inside it.
  EXPECT_EQ(movie.rect(0).height(), 2 + 2 * 14);
  EXPECT_EQ(movie.pixel(movie.rect(0).left + 60, movie.rect(0).top), kBlack);
  const GfxRect& box = movie.rect(1);
  EXPECT_GE(movie.inkCount({box.left + 2, box.top + 4, box.left + 10, box.top + 12}), 8);
}

// Text whose stored length runs past its chunk is damage that the log names, and the field's text is then not to be
// had, by the member's property as by the field's name, where it once read as memory that had run out.
TEST(FieldSprites, TextCutShortInItsChunkIsNamedAsDamage) {
  for (const char* read : {"member(\"f\").text", "field \"f\""}) {
    SCOPED_TRACE(read);
    TestBundle bundle;
    bundle.author("a.vmov",
                  "f = new(#field)\nf.name = \"f\"\nf.text = \"hello\"\nm = new(#script)\nm.scriptType = #movie\n"
                  "m.scriptText = kMovie",
                  {{"kMovie", fmt::format("on startMovie\n  put {}\nend", read)}});
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    ByteWriter text;
    for (const uint32_t word : {12u, 50u, 0u}) text.u32(word);  // 50 bytes of text are promised
    text.text("hello");
    movie->cast().members.at(1).chunks = {{fourCC("STXT"), text.data()}};
    movie->write(bundle / "a.vmov");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    player.tick(2);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(player.output(), "error 111");
    EXPECT_TRUE(log.starts_with((bundle / "a.vmov") + ": the media of member 1 of castLib 1 \"f\" is damaged\n"
                                                      "Script error 111: The member's data is not available"))
        << log;
  }
}

// A selection that runs to the end of a line marks that line to the field's edge and nothing of the next, whatever
// the alignment; one that runs on marks the start of the next line too. Each field is read against one of the same
// alignment that has no selection.
TEST(FieldSprites, ASelectionToALineEndMarksNothingOfTheNextLine) {
  const struct {
    int end;
    bool marksSecondLine;
  } cases[] = {{5, false}, {6, true}};
  std::vector<std::string> shown;
  std::string selections;
  for (const char* alignment : {"left", "center"}) {
    for (size_t i = 0; i <= std::size(cases); ++i) {
      shown.push_back(
          fmt::format("m = new(#field)\nm.text = \"abcd\" & RETURN & \"efgh\"\nm.alignment = \"{}\"\n", alignment));
      if (i < std::size(cases))
        selections += fmt::format("member({}).selection = [0, {}]\n", shown.size() + 1, cases[i].end);
    }
  }
  FieldMovie movie(shown, selections);
  for (size_t alignment = 0; alignment < 2; ++alignment) {
    const size_t plain = alignment * 3 + std::size(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(fmt::format("alignment {}, selection to {}", alignment, cases[i].end));
      const GfxRect& rect = movie.rect(alignment * 3 + i);
      const GfxRect& plainRect = movie.rect(plain);
      // Two lines of one height, with no border or margin.
      ASSERT_EQ(rect.height() % 2, 0);
      const auto inverted = [&](int x, int y) {
        return movie.pixel(x, y) != movie.pixel(plainRect.left + x - rect.left, plainRect.top + y - rect.top);
      };
      const int secondLine = rect.top + rect.height() / 2;
      int changed = 0;
      for (int y = secondLine; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) changed += inverted(x, y) ? 1 : 0;
      }
      EXPECT_EQ(changed > 0, cases[i].marksSecondLine) << changed;
      EXPECT_EQ(inverted(rect.left, secondLine + 2), cases[i].marksSecondLine);
      // The first line is marked across the whole field.
      EXPECT_TRUE(inverted(rect.right - 1, rect.top + 2));
      EXPECT_TRUE(inverted(rect.left, rect.top + 2));
    }
  }
}

// A caret typed to the end of a field stands after the last glyph's ink, next to it: the glyph's advance ends part
// way through a column, which is the glyph's. The ink is read once a space typed after it has moved the caret on.
TEST(FieldSprites, TheCaretAfterTypingLeavesTheLastGlyphWhole) {
  for (const int size : {9, 11, 12, 13, 15, 18, 24}) {
    for (const char last : {'m', 'o', 'H'}) {
      SCOPED_TRACE(fmt::format("{} at size {}", last, size));
      TestBundle bundle;
      ASSERT_EQ(bundle.author("a.vmov",
                              fmt::format("m = new(#field)\nm.text = \"He\"\nm.fontSize = {}\nm.editable = 1\n"
                                          "m.rect = rect(0, 0, 200, 40)\nbeginRecording\nsprite(1).member = m\n"
                                          "sprite(1).loc = point(10, 10)\nupdateFrame\nendRecording\n"
                                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                                          size),
                              {{"kScript",
                                "on startMovie\nthe keyboardFocusSprite = 1\nthe selStart = 2\nthe selEnd = 2\nend\n"
                                "on exitFrame\ngo the frame\nend\n"}}),
                "");
      HeadlessPlayer player(bundle);
      player.tick(3);
      player.key(0, static_cast<uint8_t>(last));
      player.tick();
      const Frame typed = player.engine().window().shown();
      player.key(0, ' ');
      player.tick();
      const Frame spaced = player.engine().window().shown();
      const auto darkRows = [](const Frame& frame, int x, uint32_t level) {
        int rows = 0;
        for (int y = 10; y < 50; ++y) rows += (frame.at(x, y) & 0xFF) < level ? 1 : 0;
        return rows;
      };
      // The caret is the column that is dark over the most rows.
      int caret = 0;
      for (int x = 10; x < 200; ++x) caret = darkRows(typed, x, 0x40) > darkRows(typed, caret, 0x40) ? x : caret;
      int lastInk = 0;
      for (int x = 10; x <= caret; ++x) lastInk = darkRows(spaced, x, 0xF0) > 0 ? x : lastInk;
      EXPECT_EQ(darkRows(spaced, caret, 0xF0), 0) << caret;
      EXPECT_LE(caret - lastInk, 2) << caret;
    }
  }
}

// A one-line field whose lines are not wrapped moves its text sideways while it is typed into, so that the caret
// stays in the box, in either alignment: the character under the box's right edge is the last one typed, Home brings
// the first back under its left edge, a click lands on the character shown under it, a selection dragged past the
// right edge takes in the rest of the text, and once the focus leaves, the field shows its start again. Before, the
// text never moved: nothing typed past the edge showed and the caret stood at the edge.
TEST(FieldSprites, AFieldWhoseLinesAreNotWrappedMovesSidewaysUnderTheCaret) {
  const struct {
    const char* alignment;
    const char* box;
  } kCases[] = {{"left", "#fixed"}, {"right", "#fixed"}, {"left", "#limit"}};
  for (const auto& [alignment, box] : kCases) {
    SCOPED_TRACE(fmt::format("{} {}", alignment, box));
    TestBundle bundle;
    ASSERT_EQ(
        bundle.author("a.vmov",
                      fmt::format("m = new(#field)\nm.text = \"ab\"\nm.wordWrap = 0\nm.editable = 1\n"
                                  "m.boxType = {}\nm.alignment = \"{}\"\nm.rect = rect(0, 0, 100, 20)\n"
                                  "beginRecording\nsprite(1).member = m\nsprite(1).loc = point(20, 20)\n"
                                  "updateFrame\nendRecording\n"
                                  "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                                  box, alignment),
                      {{"kScript",
                        "on startMovie\nthe keyboardFocusSprite = 1\nthe selStart = 2\nthe selEnd = 2\nend\n"
                        "on exitFrame\ngo the frame\nend\n"
                        "on keyUp\nput [sprite(1).pointToChar(point(117, 30)), sprite(1).pointToChar(point(22, "
                        "30)), the selStart, the selEnd]\nend\n"
                        "on mouseUp\nput [sprite(1).pointToChar(point(22, 30)), the selStart, the selEnd]\nend"}}),
        "");
    HeadlessPlayer player(bundle);
    player.tick(3);
    // The dark pixels of the box's columns from x = 24, past where the caret stands after Home.
    const auto ink = [&](int right = 116) {
      const Frame shown = player.engine().window().shown();
      std::string dark;
      for (int y = 20; y < 40; ++y) {
        for (int x = 24; x < right; ++x) dark += (shown.at(x, y) & 0xFF) < 0x80 ? '#' : '.';
      }
      return dark;
    };
    player.key(kKeyEnd, 4);
    for (const char letter : std::string_view("cdefghijklmnopqrstuvwxyz")) player.key(0, static_cast<uint8_t>(letter));
    const std::string atEnd = ink();
    const std::string startAtEnd = ink(50);
    const std::string typed = player.output();
    if (box == std::string_view("#limit")) {
      // A box limited to its size takes no more than it shows, and its text stays where it is.
      player.key(kKeyHome, 1);
      EXPECT_EQ(ink(50), startAtEnd);
      continue;
    }
    EXPECT_EQ(typed.substr(typed.rfind('[')), "[26, 10, 26, 26]") << "z under the right edge";
    player.key(kKeyHome, 1);
    const std::string atHome = ink();
    const std::string startAtHome = ink(50);
    EXPECT_NE(atEnd, atHome);
    player.key(kKeyEnd, 4);
    player.click({60, 30});
    player.key(0, 'X');
    player.key(kKeyHome, 1);
    player.post({.type = EventType::TouchBegan, .point = {22, 30}, .time = 1000});
    for (uint32_t step = 0; step < 30; ++step) {
      player.post({.type = EventType::TouchMoved, .point = {200, 30}, .time = 1300 + step * 20});
    }
    player.post({.type = EventType::TouchEnded, .point = {200, 30}, .time = 2000});
    player.click({300, 300});
    const bool left = alignment == std::string_view("left");
    // [under the right edge, under the left edge, selStart, selEnd], and the same without the first after a click.
    EXPECT_EQ(player.output(), fmt::format("[19, 1, 0, 0]\n[26, 10, 26, 26]\n[10, 16, 16]\n[{}, 17, 17]\n"
                                           "[18, 1, 0, 0]\n[11, 0, 27]\n[{}, 0, 0]",
                                           left ? "26, 10" : "27, 11", left ? 1 : 11));
    // Left alone, a field shows its start again, where the letters typed leave "abcdefgh" as they were.
    EXPECT_EQ(ink(50) == startAtHome, left);
  }
}

// The caret or the selection that a script puts past the right edge of a field being typed in whose lines are not
// wrapped is shown there as a key's is, by the selStart and selEnd, the member's selection, a hilite and a change of
// its text: the text moves sideways, so that the last character stands under the box's right edge. Before, the text
// stayed where it was, and the caret stood at the edge over a character that it was not beside. A caret put back past
// the left edge brings what comes before it into view too; before, it stood at the left edge with nothing of its line
// before it, so that a move to a short line could show none of that line.
TEST(FieldSprites, ACaretThatAScriptPutsPastTheEdgeMovesTheTextSideways) {
  const std::string right = "put sprite(1).pointToChar(point(107, 15))\n";
  const std::string left = "put sprite(1).pointToChar(point(12, 15))\n";
  FieldMovie movie({member("#field", "abcdefghijklmnopqrstuvwxyz", 12,
                           "m.wordWrap = 0\nm.editable = 1\nm.rect = rect(0, 0, 100, 20)\n")},
                   "the keyboardFocusSprite = 1\nthe selStart = 26\nthe selEnd = 26\n" + right +
                       "the selStart = 8\nthe selEnd = 8\n" + left + "member(2).selection = [26, 26]\n" + right +
                       "hilite char 1 of field 2\n" + left + "the selStart = 26\nthe selEnd = 26\n" +
                       "delete char 1 to 20 of field 2\n" + left);
  // Back past the left edge, the text moves a third of the box further, to show what comes before the caret. What
  // is left of a text cut short by a script, with the caret at its start, shows from its first character.
  EXPECT_EQ(movie.output(), "2632611");
}

// A field being typed in whose sprite goes, as the next frame leaves it out or a script gives the sprite another
// member, goes from the stage with it, as one not typed in does; where the same field shows in another place of
// that frame, it shows there alone. Before, the edit that the sprite ended drew the stage with the sprite once more,
// and the place that it left kept its picture.
TEST(FieldSprites, AFieldBeingTypedInGoesWithItsSprite) {
  const std::string kField = "sprite(1).member = m\nsprite(1).loc = point(20, 180)\n";
  struct Case {
    const char* name;
    std::string secondFrame;
    const char* change;  // made once by the second frame's exitFrame
  };
  const Case cases[] = {
      {"left out", "sprite(1).member = member(0)\n", ""},
      {"shown elsewhere", "sprite(1).member = member(0)\nsprite(2).member = m\nsprite(2).loc = point(300, 300)\n", ""},
      {"given a bitmap", kField, "sprite(1).member = member(2)\n"},
      {"emptied as a puppet", kField, "sprite(1).puppet = TRUE\nsprite(1).member = member(0)\n"},
  };
  for (const Case& each : cases) {
    for (const bool typing : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, typing {}", each.name, typing));
      TestBundle bundle;
      ASSERT_EQ(bundle.author("a.vmov",
                              fmt::format("m = new(#field)\nm.text = \"abc\"\nm.editable = 1\nm.border = 1\n"
                                          "m.boxType = #fixed\nm.rect = rect(0, 0, 200, 20)\n"
                                          "b = new(#bitmap)\nb.image = image(10, 10, 32)\nbeginRecording\n"
                                          "{}updateFrame\n{}updateFrame\nendRecording\n"
                                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                                          kField, each.secondFrame),
                              {{"kScript", fmt::format("global gChanged\non startMovie\n{}end\non exitFrame\n"
                                                       "if the frame = 1 then exit\n"
                                                       "if not gChanged then\ngChanged = 1\n{}end if\n"
                                                       "go the frame\nend\n",
                                                       typing ? "the keyboardFocusSprite = 1\n" : "", each.change)}}),
                "");
      HeadlessPlayer player(bundle);
      ASSERT_TRUE(player.tick(10));
      // The box's left edge, and its top edge where the text does not reach.
      EXPECT_EQ(player.pixel(20, 190), 0xFFFFFFu);
      EXPECT_EQ(player.pixel(150, 180), 0xFFFFFFu);
      EXPECT_EQ(player.pixel(300, 310), each.secondFrame.find("sprite(2)") != std::string::npos ? 0u : 0xFFFFFFu);
    }
  }
}

// A field that a script empties shows empty, also while it is being typed in, as a typing lesson empties the line it
// takes at each Return. Before, the field being typed in went on showing its old text until the next key.
TEST(FieldSprites, AFieldThatAScriptEmptiesShowsEmpty) {
  for (const bool typing : {true, false}) {
    SCOPED_TRACE(typing);
    TestBundle bundle;
    ASSERT_EQ(
        bundle.author("a.vmov",
                      "m = new(#field)\nm.text = \"hello\"\nm.editable = 1\nm.border = 1\n"
                      "m.boxType = #fixed\nm.rect = rect(0, 0, 200, 20)\nbeginRecording\n"
                      "sprite(1).member = m\nsprite(1).loc = point(20, 20)\nupdateFrame\nendRecording\n"
                      "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kScript",
                      {{"kScript", fmt::format("global gFrames\non startMovie\n{}end\non enterFrame\n"
                                               "gFrames = gFrames + 1\nif gFrames = 3 then member(1).text = \"\"\n"
                                               "end\non exitFrame\ngo the frame\nend\n",
                                               typing ? "the keyboardFocusSprite = 1\n" : "")}}),
        "");
    HeadlessPlayer player(bundle);
    // The letters, right of where a caret stands at the start.
    const auto darkInBox = [&player] {
      const Frame frame = player.engine().window().shown();
      int dark = 0;
      for (int32_t y = 22; y < 39; ++y) {
        for (int32_t x = 25; x < 218; ++x) dark += (frame.at(x, y) & 0xFF) < 0x80;
      }
      return dark;
    };
    ASSERT_TRUE(player.tick(1));
    EXPECT_GT(darkInBox(), 20);
    ASSERT_TRUE(player.tick(10));
    EXPECT_EQ(player.output(), "");
    EXPECT_EQ(darkInBox(), 0);
  }
}

// A character that no installed font has, as a private-use one, is drawn and measured as the replacement character:
// the rest of the text shows and lays out around it, where the whole field came out blank with no lines.
TEST(FieldSprites, ACharacterThatNoFontHasStandsAsTheReplacement) {
  const std::string text = "abc def ghi jkl mno pqr stu vwx";
  FieldMovie movie(
      {member("#field", "abc\" & numToChar(57344) & \"" + text.substr(3), 24),
       member("#field", "abc\" & numToChar(65533) & \"" + text.substr(3), 24)},
      "put member(2).lineCount, member(3).lineCount, member(2).charPosToLoc(6) = member(3).charPosToLoc(6)");
  EXPECT_EQ(movie.output(), "2 2 1");
  EXPECT_GT(movie.inkCount(movie.rect(0)), 0);
  EXPECT_EQ(movie.inkCount(movie.rect(0)), movie.inkCount(movie.rect(1)));
}

// Puts the map text into the saved movie as its own font substitution map, its FXmp chunk.
std::function<void(const TestBundle&)> withFontMap(const std::string& map, std::optional<uint16_t> version = {}) {
  return [=](const TestBundle& bundle) {
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    movie->chunks.push_back({fourCC("FXmp"), Bytes(map.begin(), map.end())});
    if (version) movie->setVersion(*version);
    movie->write(bundle / "a.vmov");
  };
}

// The text's bytes, taken as Latin-1, in UTF-16 behind its byte-order mark.
std::string utf16(std::string_view text, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char c : text) out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
  return out;
}

// Fields stored in Mac fonts show in the fonts that the movie's own map gives them here, the map laid out as other
// writers lay it out: lines that end in CR LF, LF or CR; UTF-16 with its byte-order mark, or the system's encoding;
// blank and comment lines, and the marker ";$!$:" before a line that older readers take for a comment; a comment
// after a line's content; lines for another platform, with no font, or with a size of 0, passed over; the first line
// for a font before a later one; and a NUL where the text ends.
TEST(FieldSprites, AMoviesOwnFontMapNamesTheFontsItsFieldsShowIn) {
  const struct {
    std::string map;
    const char* fonts;
  } cases[] = {
      {"; Fonts for this movie\r\n\r\nMac:Chicago => Linux:\"Liberation Mono\"   -- a comment\r\n"
       "  mac:GENEVA=>linux:'Liberation Serif' NoCharMap 12=>20\r\n;$!$:Mac:Monaco => Linux:Mono\r\n"
       "Mac:Caf\xE9 => Win:Arial\r\nMac:Caf\xE9 => Linux:\r\nMac:Caf\xE9 => Linux:Sans 0=>12\r\n",
       "Liberation Mono,Liberation Serif,Mono,Caf\xC3\xA9"},
      {utf16("Mac:Chicago => Linux:Sixteen\nMac:Caf\xE9 => Linux:Accent\n", true), "Sixteen,Geneva,Monaco,Accent"},
      {utf16("-- big-endian\rMac:Monaco => Linux:Sixteen\r", false), "Chicago,Geneva,Sixteen,Caf\xC3\xA9"},
      {"Mac:Chicago=>Linux:First\rMac:Chicago=>Linux:Second\r", "First,Geneva,Monaco,Caf\xC3\xA9"},
      {std::string("Mac:Geneva => Linux:Kept\n\0Mac:Chicago => Linux:Lost\n", 50), "Chicago,Kept,Monaco,Caf\xC3\xA9"},
  };
  for (const auto& [map, fonts] : cases) {
    SCOPED_TRACE(map);
    std::vector<std::string> shown;
    for (const char* font : {"Chicago", "Geneva", "Monaco", "Caf\xC3\xA9"}) {
      shown.push_back(member("#field", "Hamburg", 12, fmt::format("m.font = \"{}\"\n", font)));
    }
    FieldMovie movie(shown,
                     R"(put member(2).font & "," & member(3).font & "," & member(4).font & "," & member(5).font)",
                     withFontMap(map));
    EXPECT_EQ(movie.output(), fmt::format("\"{}\"", fonts));
  }
}

// A font that the system has counts as installed for the movie's map: a later line that names one goes before an
// earlier line that names a missing font, its size pairs apply, and a "_DEFAULT_" line serves every font, renaming
// only those that are missing. A line whose font is missing still renames, but drops its sizes.
TEST(FieldSprites, AMoviesOwnFontMapPrefersFontsThatAreInstalledAndMapsTheirSizes) {
  const struct {
    const char* map;
    const char* shown;
  } cases[] = {
      {"Mac:Geneva => Linux:Missing\rMac:Geneva => Linux:\"Liberation Mono\"\r",
       "Liberation Mono 12,Liberation Mono 14,Nofont 12,Liberation Serif 12"},
      {"Mac:Geneva => Linux:'Liberation Serif' 12=>20 14=>9\r",
       "Liberation Serif 20,Liberation Serif 9,Nofont 12,Liberation Serif 12"},
      {"Mac:Geneva => Linux:Arial 12=>13\r", "Arial 13,Arial 14,Nofont 12,Liberation Serif 12"},
      {"Mac:Geneva => Linux:Missing 12=>20\r", "Missing 12,Missing 14,Nofont 12,Liberation Serif 12"},
      {"Mac:_DEFAULT_ => Linux:\"Liberation Mono\" 12=>16\r",
       "Liberation Mono 16,Liberation Mono 14,Liberation Mono 16,Liberation Serif 16"},
  };
  for (const auto& [map, shown] : cases) {
    SCOPED_TRACE(map);
    std::vector<std::string> members;
    for (const auto& [font, size] :
         {std::pair{"Geneva", 12}, {"Geneva", 14}, {"Nofont", 12}, {"Liberation Serif", 12}}) {
      members.push_back(member("#field", "Hamburg", size, fmt::format("m.font = \"{}\"\n", font)));
    }
    FieldMovie movie(members,
                     "s = \"\"\nrepeat with i = 2 to 5\nput member(i).font && member(i).fontSize & \",\" after s\n"
                     "end repeat\nput s.char[1..s.length - 1]",
                     withFontMap(map));
    EXPECT_EQ(movie.output(), fmt::format("\"{}\"", shown));
  }
}

// A field in a font that the movie's map renames is stored, once edited, in the font that it shows in and at the size
// that it shows at, so that it reads back as it was shown however often it is saved; a field in that font from the
// first keeps its own size, or the size that the map gives it. The cast's font list gains the font shown, when it lacks
// it, at the first save, and nothing after.
TEST(FieldSprites, EditedFieldsInFontsThatTheMapRenamesReadBackAsTheyWereShown) {
  const struct {
    const char* map;
    const char* shown;
    std::vector<std::string> listed;
  } cases[] = {
      {"Mac:Geneva => Linux:'Liberation Serif' 12=>14 14=>18\r",
       "Liberation Serif 14,Liberation Serif 12",
       {"Geneva", "Liberation Serif"}},
      {"Mac:Geneva => Linux:Arial 12=>14 14=>18\r",
       "Arial 14,Liberation Serif 12",
       {"Arial", "Geneva", "Liberation Serif"}},
      // The font shown in has its sizes changed too: a size is stored as the map reads it back.
      {"Mac:Geneva => Linux:Arial 12=>14 14=>18\rMac:'Liberation Serif' => Linux:'Liberation Serif' 12=>14 14=>18\r",
       "Arial 14,Liberation Serif 14",
       {"Arial", "Geneva", "Liberation Serif"}},
      {"Mac:_DEFAULT_ => Linux:Arial 12=>14 14=>18\r",
       "Arial 14,Liberation Serif 14",
       {"Arial", "Geneva", "Liberation Serif"}},
  };
  for (const auto& [map, shown, listed] : cases) {
    SCOPED_TRACE(map);
    // Each time it starts, the movie notes its fields; it edits them, saves itself and starts again, twice.
    const std::string started = R"(global g, seen
if voidp(g) then
  g = 0
  seen = ""
end if
put member(2).font && member(2).fontSize & "," & member(3).font && member(3).fontSize & "|" after seen
if g < 2 then
  g = g + 1
  put "x" after member(2)
  put "x" after member(3)
  saveMovie
  go to movie "a.vmov"
else
  put seen
end if)";
    FieldMovie movie({member("#field", "Hamburg", 12, "m.font = \"Geneva\"\n"),
                      member("#field", "Hamburg", 12, "m.font = \"Liberation Serif\"\n")},
                     started, withFontMap(map), 12);
    EXPECT_TRUE(movie.output().ends_with(fmt::format("\"{0}|{0}|{0}|\"", shown))) << movie.output();
    std::optional<MovieBuilder> saved = MovieBuilder::copyOf(movie.bundle() / "a.vmov");
    ASSERT_TRUE(saved);
    const BuiltChunks& chunks = saved->cast().chunks;
    const auto fmap = std::ranges::find(chunks, fourCC("Fmap"), &BuiltChunks::value_type::first);
    ASSERT_NE(fmap, chunks.end());
    std::vector<std::string> names;
    for (const auto& [number, name] : fontNamesOf(fmap->second)) names.push_back(name);
    std::ranges::sort(names);
    EXPECT_EQ(names, listed);
  }
}

// A movie from before UTF-8 keeps its text in the character set of the machine that made it, and its own map gives
// the codes of a Mac's upper half here ahead of the built-in one: byte 128 of a field shows as the built-in map's Ä,
// or as the È that the movie's map makes of it.
TEST(FieldSprites, AnOldMoviesTextShowsInTheCharactersThatItsOwnMapGives) {
  const auto shown = [](const std::string& text, const std::function<void(const TestBundle&)>& rewrite) {
    FieldMovie movie({member("#field", text, 24)}, "", rewrite);
    std::vector<uint32_t> pixels;
    const GfxRect& rect = movie.rect(0);
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) pixels.push_back(movie.pixel(x, y));
    }
    return pixels;
  };
  constexpr uint16_t kBeforeUtf8 = 1218;
  const auto oldMovie = [&](const std::string& map) {
    return [=](const TestBundle& bundle) {
      std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
      ASSERT_TRUE(movie);
      for (auto& [code, data] : movie->cast().members.at(2).chunks) {
        if (code == fourCC("STXT")) std::ranges::replace(data, uint8_t{'x'}, uint8_t{128});
      }
      if (!map.empty()) movie->chunks.push_back({fourCC("FXmp"), Bytes(map.begin(), map.end())});
      movie->setVersion(kBeforeUtf8);
      movie->write(bundle / "a.vmov");
    };
  };
  const std::vector<uint32_t> withUmlaut = shown(
      "A\xC3\x84"
      "B",
      {});
  const std::vector<uint32_t> withGrave = shown(
      "A\xC3\x88"
      "B",
      {});
  ASSERT_NE(withUmlaut, withGrave);
  EXPECT_EQ(shown("AxB", oldMovie("")), withUmlaut);
  EXPECT_EQ(shown("AxB", oldMovie("; the movie's own\rMac: => Linux: 128=>200\r")), withGrave);
}

// A compressed old movie whose font map is stored to be replaced by the player's own, in less room than that map
// takes, keeps the parts of the map that fit whole: the byte 213 of its field comes in as the ’ that the whole table
// of the Mac's upper half gives it. Before, the map was cut at the room, within that table, whose first lines then
// stood in front of the player's whole table, and the byte came in as Õ.
TEST(FieldSprites, AnOldCompressedMoviesFontMapCutShortLeavesTheCharactersTheirTable) {
  for (const uint32_t room : {1000u, 1330u}) {
    FieldMovie movie(
        {member("#field", "AxB", 24)}, "put charToNum(char 2 of member(2).text)", [&](const TestBundle& bundle) {
          std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
          ASSERT_TRUE(movie);
          for (auto& [code, data] : movie->cast().members.at(2).chunks) {
            if (code == fourCC("STXT")) std::ranges::replace(data, uint8_t{'x'}, uint8_t{213});
          }
          ByteWriter length(ByteOrder::Little);
          length.u32(room);
          movie->storedChunks.emplace_back(fourCC("FXmp"), length.take(),
                                           StoredAs{.format = {0x8A, 0x46, 0x79, 0xA1, 0x37, 0x20, 0x11, 0xD0, 0x92,
                                                               0x23, 0x00, 0xA0, 0xC9, 0x08, 0x68, 0xB1},
                                                    .length = room});
          movie->setVersion(1218);
          movie->write(bundle / "a.vmov", FileForm::Compressed);
        });
    EXPECT_EQ(movie.output(), "8217") << room;
  }
}

// The movie's own script changes chunks of a field on the stage as it plays, and reads the field's text back. A word
// deleted from a line keeps to that line and leaves its return, and the last chunk within a last chunk is found.
TEST(FieldSprites, ChunksOfAPlayedFieldAreChangedInPlace) {
  const struct {
    const char* text;  // `|` stands for a return
    const char* statement;
    const char* after;
  } cases[] = {
      {"one two|three four", "delete word 2 of line 1 of field \"f\"", "one |three four"},
      {"one two  |three four", "delete word 2 of line 1 of field \"f\"", "one |three four"},
      {"a b,c d", "delete word 2 of item 1 of field \"f\"", "a ,c d"},
      {"one two|three four", "delete word 2 of field \"f\"", "one three four"},
      {"a b|c de", "delete the last char of the last word of the last line of field \"f\"", "a b|c d"},
      {"a b|c de|f", "put \"x\" into the last word of line 2 of field \"f\"", "a b|c x|f"},
      {"a b|c de|f", "hilite the last char of the last word of line 2 of field \"f\"", "a b|c de|f"},
  };
  std::string script = "on startMovie\n";
  std::string expected;
  for (const auto& test : cases) {
    script += fmt::format("member(\"f\").text = \"{}\"\n{}\nput member(\"f\").text\n",
                          replacingAll(test.text, "|", "\" & RETURN & \""), test.statement);
    expected += fmt::format("\"{}\"\n", replacingAll(test.after, "|", "\n"));
  }
  // The last case selects the "e" of "de".
  script += "put member(\"f\").selection\n";
  expected += "[7, 8]\n";
  TestBundle bundle;
  ASSERT_EQ(authorFrameMovie(bundle, "f = new(#field)\nf.name = \"f\"",
                             "sprite(1).member = f\nsprite(1).loc = point(10, 10)", {{"kMovie", script + "end\n"}}),
            "");
  HeadlessPlayer player(bundle);
  player.tick();
  EXPECT_EQ(player.output() + "\n", expected);
}

// A text member's chunks take a put and a delete as a field's do, in place: the style of the text beside the change
// stays, and the sprite that shows the member draws the new text, as one given that text whole draws it.
TEST(FieldSprites, ChunksOfAPlayedTextMemberChangeAsAFieldsDo) {
  const struct {
    const char* statement;
    const char* after;  // `|` stands for a return
    int three;          // the word "three" after the change
  } cases[] = {
      {"put \"QQ\" into char 2 of member \"t\"", "oQQe two|three four", 3},
      {"put \"X\" before word 2 of line 2 of member \"t\"", "one two|three Xfour", 3},
      {"put \"Y\" after line 1 of member 1", "one twoY|three four", 3},
      {"delete word 2 of line 1 of member \"t\"", "one |three four", 2},
      {"put \"Z\" into item 3 of field \"t\"", "one two|three four,,Z", 3},
      {"put \"\xC3\xA9\" into char 5 to 7 of member \"t\"", "one \xC3\xA9|three four", 3},
  };
  std::string edits;
  std::string expected;
  for (const auto& test : cases) {
    edits += fmt::format(
        "member(\"t\").text = \"one two\" & RETURN & \"three four\"\nmember(\"t\").word[3].fontStyle = [#italic]\n"
        "{}\nput member(\"t\").text\nput member(\"t\").word[{}].fontStyle\n",
        test.statement, test.three);
    expected += fmt::format("\"{}\"\n[#italic]\n", replacingAll(test.after, "|", "\n"));
  }
  // A chunk is hilited as it is in a field: "four" is characters 13 to 16 of the last text.
  edits += "hilite word 2 of line 2 of member \"t\"\nput member(\"t\").selection\n";
  expected += "[12, 16]\n";
  // The member is drawn before the last change, and its sprite then shows what member "w" shows.
  const std::string members =
      "t = new(#text)\nt.name = \"t\"\nt.fontSize = 24\nt.width = 300\nt.text = kText\n"
      "w = new(#text)\nw.name = \"w\"\nw.fontSize = 24\nw.width = 300\nw.text = kShown\nw.word[3].fontStyle = "
      "[#italic]";
  TestBundle bundle;
  ASSERT_EQ(authorFrameMovie(bundle, members,
                             "sprite(1).member = t\nsprite(1).loc = point(0, 0)\n"
                             "sprite(2).member = w\nsprite(2).loc = point(0, 200)",
                             {{"kFrame", exitFrameAt(2, edits)},
                              {"kText", "one two\nthree four"},
                              {"kShown", "one \xC3\xA9\nthree four"}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_TRUE(player.tick(12));
  EXPECT_EQ(player.output() + "\n", expected);
  const Frame shown = player.engine().window().contents();
  int inked = 0;
  int differing = 0;
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 300; ++x) {
      inked += (shown.at(x, y) & 0xFF) < 0x80 ? 1 : 0;
      differing += shown.at(x, y) != shown.at(x, y + 200) ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 100);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace ruvi
