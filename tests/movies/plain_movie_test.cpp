#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/system/system_info.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A movie with no scripts at all: a box crosses the stage in 30 frames, and the tenth comes with a wipe.
TEST(PlainMovie, PlaysFromStartToEnd) {
  TestBundle bundle;
  bundle.author("plain.vmov",
                "box = new(#shape)\n"
                "box.shapeType = #rect\n"
                "box.filled = 1\n"
                "box.pattern = 1\n"
                "beginRecording\n"
                "repeat with i = 1 to 30\n"
                "  sprite(1).member = box\n"
                "  sprite(1).rect = rect(i * 10, 50, i * 10 + 40, 90)\n"
                "  if i = 10 then set the frameTransition to 1\n"
                "  updateFrame\n"
                "end repeat\n"
                "endRecording\n");
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(2));
  EXPECT_NE(player.pixel(30, 70), kWhite);
  EXPECT_EQ(player.pixel(230, 70), kWhite);

  int ticks = 0;
  while (player.pixel(230, 70) == kWhite && ticks < 600 && player.tick()) ++ticks;
  EXPECT_NE(player.pixel(230, 70), kWhite);
  EXPECT_EQ(player.pixel(30, 70), kWhite);

  while (ticks < 600 && player.tick()) ++ticks;
  EXPECT_LT(ticks, 600) << "the movie never ended";
  EXPECT_EQ(player.output(), "");
}

TEST(PlainMovie, AFrameThatChangesNothingUploadsNothing) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "still.vmov", {{"kFrame", "on exitFrame\n  go the frame\nend"}});
  HeadlessPlayer player(bundle);
  ASSERT_TRUE(player.tick(3));
  const uint64_t uploaded = player.engine().window().uploadedPixels();
  EXPECT_GT(uploaded, 0u);
  ASSERT_TRUE(player.tick(20));
  EXPECT_EQ(player.engine().window().uploadedPixels(), uploaded);
  EXPECT_EQ(player.pixel(30, 30), 0u);
}

// A bitmap whose bits are damaged leaves its sprite out, and the log names the member and the file once; the
// movie plays on, staying on its one frame.
TEST(PlainMovie, DamagedMediaIsReportedOnce) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov", {{"kFrame", "on exitFrame\n  go the frame\nend"}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  BuiltMember& box = movie->cast().members.at(4);
  box.info.setCountedText(MemberInfoItem::Name, "box", false);
  ASSERT_FALSE(box.chunks.empty());
  for (auto& [code, data] : box.chunks) data.assign(3, 0x81);
  movie->write(bundle / "a.vmov");

  testing::internal::CaptureStderr();
  HeadlessPlayer player(bundle);
  const bool playing = player.tick(3);
  const uint32_t shown = player.pixel(30, 30);
  const bool stillPlaying = player.tick(10);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(playing && stillPlaying) << log;
  EXPECT_EQ(shown, kWhite);
  const size_t line = log.find("member 4 of castLib 1 \"box\"");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.find("a.vmov"), std::string::npos) << log;
  EXPECT_EQ(log.find("member 4", line + 1), std::string::npos) << log;
}

// Big-endian i16 words followed by raw bytes, as the label and channel-name chunks lay them out.
Bytes bigEndianWords(std::initializer_list<int> values, std::string_view tail = {}) {
  Bytes out;
  for (const int value : values) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// A label or channel-name chunk that does not hold together leaves its list empty, and the movie plays on without it;
// the log names the file and the list. Saved again, the movie carries no chunk for the list it lost, and each list it
// read as it was read, to the closing entry's number and any bytes past its offset.
TEST(PlainMovie, ADamagedLabelListLeavesTheMovieWithoutLabels) {
  const Bytes labels = bigEndianWords({2, 1, 0, 2, 3, 0, 6}, "onetwo");
  const Bytes names = bigEndianWords({1, 1, 0, 0, 3}, "box");
  const struct {
    const char* name;
    Bytes labels, names;
    const char* output;
    const char* logged;
    std::optional<Bytes> savedLabels;  // when they are not saved as they were read
  } cases[] = {
      {"whole", labels, names, "\"2 one,two, box\"", nullptr},
      {"closed by numbered entries with bytes past their offsets", bigEndianWords({2, 1, 0, 2, 3, 9, 6}, "onetwoxy"),
       bigEndianWords({1, 1, 0, 4, 3}, "boxes"), "\"2 one,two, box\"", nullptr},
      {"no labels, closed by a numbered entry", bigEndianWords({0, 7, 0}, "zz"), names, "\"0  box\"", nullptr},
      {"no labels, closed beyond their text", bigEndianWords({0, 0, 1}), names, "\"0  box\"", nullptr,
       bigEndianWords({0, 0, 0})},
      {"labels end beyond their text", bigEndianWords({2, 1, 0, 2, 3, 0, 7}, "onetwo"), names, "\"0  box\"",
       "frame labels"},
      {"one byte of labels", Bytes(1), names, "\"0  box\"", "frame labels"},
      {"a negative count", bigEndianWords({-1, 0, 0}), names, "\"0  box\"", "frame labels"},
      {"names cut short", labels, bigEndianWords({2, 1, 0, 2, 3}), "\"2 one,two, \"", "channel names"},
  };
  for (const auto& c : cases) {
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie",
                        "on startMovie\n  put label(\"two\") && the labelList && channel(1).name\n"
                        "  saveMovie(the moviePath & \"saved.vmov\")\nend"},
                       {"kFrame", "on exitFrame\n  go the frame\nend"}},
                      2);
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    std::erase_if(movie->chunks,
                  [](const auto& chunk) { return chunk.first == kLabelsChunk || chunk.first == kChannelNamesChunk; });
    movie->chunks.emplace_back(kLabelsChunk, c.labels);
    movie->chunks.emplace_back(kChannelNamesChunk, c.names);
    movie->write(bundle / "a.vmov");

    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    const bool playing = player.tick(3);
    const std::string log = testing::internal::GetCapturedStderr();
    if (!playing) {
      ADD_FAILURE() << c.name << " did not play: " << log;
      continue;
    }
    EXPECT_EQ(player.pixel(30, 30), 0u) << c.name;
    std::string output = player.output();
    std::ranges::replace(output, '\n', ',');
    EXPECT_EQ(output, c.output) << c.name;
    if (c.logged) {
      EXPECT_NE(log.find("a.vmov"), std::string::npos) << c.name << log;
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << log;
    } else {
      EXPECT_EQ(log, "") << c.name;
    }
    const std::optional<MovieBuilder> saved = MovieBuilder::copyOf(bundle / "saved.vmov");
    ASSERT_TRUE(saved) << c.name;
    const auto savedChunk = [&](FourCC code) {
      const auto chunk = std::ranges::find(saved->chunks, code, [](const auto& entry) { return entry.first; });
      return chunk == saved->chunks.end() ? std::optional<Bytes>() : std::optional(chunk->second);
    };
    const bool labelsLost = c.logged && std::string_view(c.logged) == "frame labels";
    const bool namesLost = c.logged && std::string_view(c.logged) == "channel names";
    EXPECT_EQ(savedChunk(kLabelsChunk), labelsLost ? std::nullopt : std::optional(c.savedLabels.value_or(c.labels)))
        << c.name;
    EXPECT_EQ(savedChunk(kChannelNamesChunk), namesLost ? std::nullopt : std::optional(c.names)) << c.name;
  }
}

// A movie whose label or channel-name list is damaged plays on without the list past the go of its one frame.
TEST(PlainMovie, ADamagedLabelListLeavesTheMoviePlaying) {
  for (const FourCC damaged : {kLabelsChunk, kChannelNamesChunk}) {
    TestBundle bundle;
    authorSpriteMovie(
        bundle, "a.vmov",
        {{"kFrame", "global gN\non exitFrame\n  gN = gN + 1\n  if gN = 10 then put gN\n  go the frame\nend"}});
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
    ASSERT_TRUE(movie);
    std::erase_if(movie->chunks, [&](const auto& chunk) { return chunk.first == damaged; });
    movie->chunks.emplace_back(damaged, Bytes(1));
    movie->write(bundle / "a.vmov");
    testing::internal::CaptureStderr();
    HeadlessPlayer player(bundle);
    EXPECT_TRUE(player.tick(40));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("are damaged and are left out"), std::string::npos);
    EXPECT_EQ(player.output(), "10");
  }
}

// Writes `bytes` over the first entry with the code `code` of a movie's chunk map or, with `keys`, of its key table, at
// `at` bytes into the entry. A map entry is the code, the chunk's length and its place in the file; a key is the
// owner, the code and the chunk's index in the map; each a big-endian word.
void overwriteEntry(const std::filesystem::path& path, bool keys, std::string_view code, size_t at,
                    std::string_view bytes) {
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto word = [&](size_t offset) {
    return uint32_t{uint8_t(file[offset])} << 24 | uint32_t{uint8_t(file[offset + 1])} << 16 |
           uint32_t{uint8_t(file[offset + 2])} << 8 | uint8_t(file[offset + 3]);
  };
  // The map's place is the third word of the pointer chunk; its entries follow its header and its count. The key
  // table is the map's fourth chunk, its keys after its header and count.
  const size_t map = word(20);
  const size_t table = keys ? word(map + 12 + 12 * 3 + 8) + 8 : map + 8;
  const size_t codeAt = keys ? 4 : 0;
  for (size_t entry = table + 4; entry < table + 4 + 12 * size_t{word(table)}; entry += 12) {
    if (file.compare(entry + codeAt, 4, code) != 0) continue;
    file.replace(entry + at, bytes.size(), bytes);
    std::ofstream(path, std::ios::binary) << file;
    return;
  }
  ADD_FAILURE() << "no entry " << code;
}

constexpr std::string_view kCountingFrame =
    "global gN\non exitFrame\n  gN = gN + 1\n  if gN = 10 then put gN\n  go the frame\nend";

// A movie whose chunk map names one of its chunks by another code than its key does, as when the map's entry is
// written over, or whose key names a chunk past the end of the map, is refused as damaged. Left out, the chunk's loss
// went without a word: without its member table or its score the movie heard its stopMovie at once, without its cast
// list or scripts it played nothing, and the player ended with status 0.
TEST(PlainMovie, AMovieWhoseMapAndKeysDisagreeIsRefusedAsDamaged) {
  const struct {
    bool keys;
    const char* code;
    size_t at;
    std::string_view bytes;
  } damages[] = {
      {false, "KQMT", 0, "XXXX"},
      {false, "KQSC", 0, "XXXX"},
      {false, "KQCL", 0, "XXXX"},
      {false, "LctX", 0, "XXXX"},
      {true, "KQMT", 8, std::string_view("\0\0\x03\xe7", 4)},
      {true, "LctX", 8, std::string_view("\0\0\x03\xe7", 4)},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(testing::Message() << damage.keys << " " << damage.code);
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", "on startMovie\n  put \"start\"\nend"}, {"kFrame", std::string(kCountingFrame)}});
    overwriteEntry(bundle / "a.vmov", damage.keys, damage.code, damage.at, damage.bytes);
    const PlayedWithLog played = playWithLog(bundle, 20);
    EXPECT_EQ(played.output, "");
    EXPECT_NE(played.log.find("The data is damaged"), std::string::npos) << played.log;
  }
}

// A bitmap whose media the map puts past the end of the file, or gives no bytes, is damaged media: the log names it
// and the movie plays on past the go of its one frame. Before, the failed read stayed behind as the player's error,
// and that go ended the movie without a word; bits of no bytes were taken for a bitmap without bits, drawn as nothing.
TEST(PlainMovie, BitmapMediaWhoseMapEntryIsWrittenOverIsNamedAsDamaged) {
  const struct {
    size_t at;
    std::string_view bytes;
  } entries[] = {{4, std::string_view("\x7f\xff\xff\xff", 4)},
                 {8, std::string_view("\x00\xff\xff\x00", 4)},
                 {4, std::string_view("\0\0\0\0", 4)}};
  for (const auto& entry : entries) {
    SCOPED_TRACE(testing::Message() << entry.at << " " << int(entry.bytes[0]));
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov", {{"kFrame", std::string(kCountingFrame)}});
    overwriteEntry(bundle / "a.vmov", false, "BITD", entry.at, entry.bytes);
    const PlayedWithLog played = playWithLog(bundle, 40);
    EXPECT_EQ(played.output, "10");
    EXPECT_EQ(played.log, (bundle / "a.vmov") + ": the media of member 4 of castLib 1 is damaged\n");
  }
}

// Points the first map entry with the code `code` at the bytes of the first with the code `other`, as when the entry's
// place in the file is written over, keeping its code and length.
void pointEntryAtAnother(const std::filesystem::path& path, std::string_view code, std::string_view other) {
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto word = [&](size_t offset) {
    return uint32_t{uint8_t(file[offset])} << 24 | uint32_t{uint8_t(file[offset + 1])} << 16 |
           uint32_t{uint8_t(file[offset + 2])} << 8 | uint8_t(file[offset + 3]);
  };
  const size_t map = word(20) + 8;
  const auto entryOf = [&](std::string_view wanted) -> std::optional<size_t> {
    for (size_t entry = map + 4; entry < map + 4 + 12 * size_t{word(map)}; entry += 12) {
      if (file.compare(entry, 4, wanted) == 0) return entry;
    }
    return std::nullopt;
  };
  const auto from = entryOf(code), to = entryOf(other);
  ASSERT_TRUE(from && to) << code << " " << other;
  file.replace(*from + 8, 4, file, *to + 8, 4);
  std::ofstream(path, std::ios::binary) << file;
}

// A map entry that points at the bytes of another chunk is damaged, since the chunk's own header there names another
// kind: a movie whose script names are read from such bytes is refused. Before, names read from its scripts' bytes
// gave its scripts no handlers, and it played nothing without a word; names read from other bytes were named as
// damaged, and the movie played on without them.
TEST(PlainMovie, AMapEntryPointingAtAnotherChunksBytesIsDamaged) {
  for (const char* other : {"Lscr", "VTCF", "KQFI"}) {
    SCOPED_TRACE(other);
    TestBundle bundle;
    authorSpriteMovie(bundle, "a.vmov",
                      {{"kMovie", "on startMovie\n  put \"start\"\nend"}, {"kFrame", std::string(kCountingFrame)}});
    pointEntryAtAnother(bundle / "a.vmov", "Lnam", other);
    const PlayedWithLog played = playWithLog(bundle, 20);
    EXPECT_EQ(played.output, "");
    EXPECT_EQ(played.log, "The data is damaged: " + (bundle / "a.vmov") + "\n");
  }
}

// A module member whose record gives its module's name a length longer than any name, as when the length is written
// over, plays as an empty member, the log names it, and a save writes its record as it came, with the properties that
// were not read. Before, nothing was said, and a save wrote the member without its module or its properties.
TEST(PlainMovie, AModuleMemberWhoseNameIsDamagedIsNamedAndSavedAsItCame) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author(
                "a.vmov",
                "t = new(#text)\nt.text = \"hello\"\nt.name = \"tx\"\n"
                "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie",
                {{"kMovie", "on startMovie\n  put member(1).type\n  saveMovie(the moviePath & \"copy.vmov\")\nend"}}),
            "");
  // The type data of a module member opens with the length of its module's name, then the name.
  const std::string stored = std::string("\0\0\0\x04text", 8);
  std::string file = bundle.read("a.vmov");
  const size_t at = file.find(stored);
  ASSERT_NE(at, std::string::npos);
  file[at + 3] = '\x28';
  bundle.write("a.vmov", file);
  const std::string damaged = file.substr(at, 200);

  const PlayedWithLog played = playWithLog(bundle, 3);
  EXPECT_EQ(played.output, "#empty");
  EXPECT_EQ(played.log, (bundle / "a.vmov") +
                            ": member 1 of castLib 1 \"tx\" is damaged: the name of its module cannot be read, and it "
                            "plays as empty\n");
  EXPECT_NE(bundle.read("copy.vmov").find(damaged), std::string::npos);
}

// A movie whose table of script names is cut short, here to nothing, still loads its scripts, but they miss the names
// that were lost, and with them their handlers: the log says so. Before, such a movie played nothing without a word.
TEST(PlainMovie, ACutTableOfScriptNamesIsNamedInTheLog) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kMovie", "on startMovie\n  put \"start\"\nend"}, {"kFrame", std::string(kCountingFrame)}});
  overwriteEntry(bundle / "a.vmov", false, "Lnam", 4, std::string_view("\0\0\0\0", 4));
  const PlayedWithLog played = playWithLog(bundle, 20);
  EXPECT_EQ(played.output, "");
  EXPECT_EQ(played.log, (bundle / "a.vmov") +
                            ": the script names of castLib 1 are damaged; its scripts lack the names "
                            "that were lost\n");
}

// Lists that were lost when the movie was read are saved again once something is put in them, and stay saved when
// they are emptied after that.
TEST(PlainMovie, ALostLabelListIsSavedOnceALabelIsPutInIt) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kMovie",
                      "on startMovie\n  saveMovie(the moviePath & \"lost.vmov\")\n"
                      "  the frameLabel = \"new\"\n  channel(1).name = \"lid\"\n"
                      "  saveMovie(the moviePath & \"given.vmov\")\n"
                      "  the frameLabel = 0\n  channel(1).name = \"\"\n"
                      "  saveMovie(the moviePath & \"emptied.vmov\")\nend"},
                     {"kFrame", "on exitFrame\n  go the frame\nend"}});
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(movie);
  std::erase_if(movie->chunks,
                [](const auto& chunk) { return chunk.first == kLabelsChunk || chunk.first == kChannelNamesChunk; });
  movie->chunks.emplace_back(kLabelsChunk, Bytes(1));
  movie->chunks.emplace_back(kChannelNamesChunk, bigEndianWords({-1, 0, 0}));
  movie->write(bundle / "a.vmov");

  testing::internal::CaptureStderr();
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  const struct {
    const char* file;
    std::optional<Bytes> labels, names;
  } saves[] = {
      {"lost.vmov", std::nullopt, std::nullopt},
      {"given.vmov", bigEndianWords({1, 1, 0, 0, 3}, "new"), bigEndianWords({1, 1, 0, 0, 3}, "lid")},
      {"emptied.vmov", bigEndianWords({0, 0, 0}), bigEndianWords({0, 0, 0})},
  };
  for (const auto& save : saves) {
    const std::optional<MovieBuilder> saved = MovieBuilder::copyOf(bundle / save.file);
    ASSERT_TRUE(saved) << save.file << log;
    const auto savedChunk = [&](FourCC code) {
      const auto chunk = std::ranges::find(saved->chunks, code, [](const auto& entry) { return entry.first; });
      return chunk == saved->chunks.end() ? std::optional<Bytes>() : std::optional(chunk->second);
    };
    EXPECT_EQ(savedChunk(kLabelsChunk), save.labels) << save.file;
    EXPECT_EQ(savedChunk(kChannelNamesChunk), save.names) << save.file;
  }
}

// Whether the editing shortcuts work is kept with the movie, in bit 15 of its file information flags: a movie saved
// with them off plays with them off, in both languages, and a file that another program wrote has what its bit says,
// or, when it stores no information, has them off.
TEST(PlainMovie, KeepsItsEditShortcutsSettingWhenSaved) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "a.vmov",
                    {{"kMovie",
                      "on startMovie\n  if the movieName = \"a.vmov\" then\n    the editShortcutsEnabled = 0\n"
                      "    saveMovie(the moviePath & \"off.vmov\")\n  end if\n  show the editShortcutsEnabled\nend\n"
                      "on show x\n  put x\nend"},
                     {"kSprite", "// shown\nfunction beginSprite(me) { show(_movie.editShortCutsEnabled); }"}});
  {
    HeadlessPlayer player(bundle);
    player.tick(2);
    EXPECT_EQ(player.output(), "1\n0");
  }
  const auto withBit = [&](const char* from, const char* to, bool on) {
    std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / from);
    ASSERT_TRUE(movie);
    const auto info = std::ranges::find(movie->chunks, kFileInfoChunk, [](const auto& chunk) { return chunk.first; });
    ASSERT_NE(info, movie->chunks.end());
    ASSERT_GE(info->second.size(), 4u);
    info->second[2] = on ? info->second[2] | 0x80 : info->second[2] & ~0x80;  // the flags, big-endian
    movie->write(bundle / to);
  };
  withBit("off.vmov", "written-on.vmov", true);
  withBit("a.vmov", "written-off.vmov", false);
  // A file that stores no information has the flags of a list made on demand, the execution style's bit alone.
  std::optional<MovieBuilder> bare = MovieBuilder::copyOf(bundle / "a.vmov");
  ASSERT_TRUE(bare);
  std::erase_if(bare->chunks, [](const auto& chunk) { return chunk.first == kFileInfoChunk; });
  bare->write(bundle / "written-bare.vmov");
  const struct {
    const char* movie;
    const char* shown;
  } plays[] = {
      {"off.vmov", "0\n0"}, {"written-on.vmov", "1\n1"}, {"written-off.vmov", "0\n0"}, {"written-bare.vmov", "0\n0"}};
  for (const auto& play : plays) {
    bundle.write("ruvi.ini", fmt::format("[Movies]\n1={}\n", play.movie));
    HeadlessPlayer player(bundle);
    player.tick(2);
    EXPECT_EQ(player.output(), play.shown) << play.movie;
  }
}

// A wipe over the whole of a stage drawn at half size takes its time over the stage as drawn.
TEST(PlainMovie, AWipeOnAScaledStageCoversTheStageAsDrawn) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("wipe.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    box = new(#shape)
    box.shapeType = #rect
    box.filled = 1
    box.pattern = 1
    beginRecording
    updateFrame
    sprite(1).member = box
    sprite(1).rect = rect(0, 0, 640, 480)
    sprite(1).color = rgb(0, 0, 0)
    updateFrame
    endRecording)",
                          {{"kMovie",
                            "on startMovie\n  _movie.stage.drawRect = rect(0, 0, 320, 240)\nend\n"
                            "on exitFrame\n  if the frame = 1 then puppetTransition 1, 4, 1, FALSE\n"
                            "  if the frame = 2 then go 2\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  int ticks = 0;
  while (player.pixel(20, 100) == kWhite && ticks < 120 && player.tick()) ++ticks;
  ASSERT_LT(ticks, 120) << "the wipe never began";
  // A quarter of the wipe's second later, about a quarter of the drawn stage is wiped.
  player.tick(kTicksPerSecond / 4);
  EXPECT_EQ(player.pixel(40, 100), 0u);
  EXPECT_EQ(player.pixel(160, 100), kWhite);
  player.tick(kTicksPerSecond);
  EXPECT_EQ(player.pixel(300, 100), 0u);
}

// A script that is unloaded comes back at once, loaded, and its handlers go on answering.
TEST(PlainMovie, AnUnloadedScriptIsLoadedAgainAtOnce) {
  TestBundle bundle;
  ASSERT_EQ(bundle.author("a.vmov", R"(
    s = new(#script)
    s.scriptType = #movie
    s.name = "s"
    s.scriptText = kScript)",
                          {{"kScript",
                            "on twice n\n  return 2 * n\nend\non startMovie\n  unloadMember member(\"s\")\n"
                            "  put [member(\"s\").loaded, twice(3)]\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  EXPECT_EQ(player.output(), "[1, 6]");
}

// The media of a long movie does not pile up: once resident media would take more than an eighth of the memory that
// the player counts on, a load purges what was used least recently. The movie shows twelve pictures of 36 MB, one a
// frame, and each frame counts what is loaded, by the members' own sizes and by the player's free memory.
TEST(PlainMovie, ResidentMediaStaysWithinItsShareOfMemory) {
  constexpr int kPictures = 12;
  const int64_t budget = mem_GetTotalMemory() / 8;
  TestBundle bundle;
  ASSERT_TRUE(bundle.run("ppmmake rgb:0a/64/c8 3000 3000 | pnmtopng -force > picture.png"));
  const std::string count = std::to_string(kPictures);
  ASSERT_EQ(bundle.author("long.vmov",
                          "picture = new(#bitmap)\n"
                          "picture.fileName = kPath\n"
                          "repeat with i = 2 to " +
                              count +
                              "\n  picture.duplicate(i)\nend repeat\n"
                              "counter = new(#script)\n"
                              "counter.scriptType = #movie\n"
                              "counter.scriptText = kScript\n"
                              "beginRecording\n"
                              "repeat with i = 1 to " +
                              count +
                              "\n  sprite(1).member = member(i)\n  updateFrame\nend repeat\n"
                              "endRecording",
                          {{"kPath", bundle / "picture.png"},
                           {"kScript", "on exitFrame\n  loaded = 0\n  bytes = 0\n  repeat with i = 1 to " + count +
                                           "\n    if member(i).loaded then\n      loaded = loaded + 1\n"
                                           "      bytes = bytes + member(i).size\n    end if\n  end repeat\n"
                                           "  put loaded && bytes && the freeBytes\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  for (int ticks = 0; ticks < 600 && player.tick();) ++ticks;
  const std::string output = player.output();
  std::istringstream lines(output);
  int frames = 0, lastLoaded = 0;
  int64_t pictureBytes = 0, mostBytes = 0, firstFree = 0, leastFree = INT64_MAX;
  for (std::string line; std::getline(lines, line); ++frames) {
    std::istringstream words(line.substr(line.find('"') + 1));
    int64_t bytes = 0, free = 0;
    words >> lastLoaded >> bytes >> free;
    EXPECT_LE(bytes, budget) << line;
    mostBytes = std::max(mostBytes, bytes);
    if (frames == 0) pictureBytes = bytes, firstFree = free;
    leastFree = std::min(leastFree, free);
  }
  EXPECT_EQ(frames, kPictures);
  ASSERT_GT(kPictures * pictureBytes, budget + 2 * pictureBytes) << "the movie must show more than the budget";
  EXPECT_LT(lastLoaded, kPictures);
  // Only as much goes as the budget needs.
  EXPECT_GT(mostBytes, budget - pictureBytes);
  // The first frame's picture is loaded already, so the memory taken since is less than the budget.
  EXPECT_LT(firstFree - leastFree, budget);
}

// A linked member that is not loaded counts the length of the file that it links to: two pictures that differ only in
// their files' lengths differ in size by as much, and a sound, whose stored size is its data alone, is as long as its
// file. Before, neither counted its file at all.
TEST(PlainMovie, AnUnloadedLinkedMemberCountsItsFile) {
  TestBundle bundle;
  ASSERT_TRUE(
      bundle.run("ppmmake rgb:0a/64/c8 20 10 | pnmtopng > a.png && pgmnoise 200 100 | pnmtopng > b.png && "
                 "sox -n -r 22050 -c 1 -b 16 c.wav synth 0.2 sine 440"));
  ASSERT_EQ(bundle.author("a.vmov",
                          "repeat with name in [\"a.png\", \"b.png\"]\n  new(#bitmap).fileName = kFolder & name\n"
                          "end repeat\nnew(#sound).fileName = kFolder & \"c.wav\"\n"
                          "s = new(#script)\ns.scriptType = #movie\ns.scriptText = kMovie",
                          {{"kFolder", bundle.path() + "/"},
                           {"kMovie",
                            "on startMovie\n  unloadMember\n"
                            "  put member(2).size - member(1).size, member(3).size, member(1).loaded\nend"}}),
            "");
  HeadlessPlayer player(bundle);
  const auto length = [&](const char* name) { return std::filesystem::file_size(bundle / name); };
  EXPECT_EQ(player.output(),
            std::to_string(length("b.png") - length("a.png")) + " " + std::to_string(length("c.wav")) + " 0");
}

// Level 2 reports where each load read its cast file; turning the log off and on again starts a new log.
TEST(TraceLog, FollowsItsLevel) {
  TestBundle bundle;
  authorSpriteMovie(bundle, "trace.vmov", {{"kMovie", R"(on startMovie
  repeat with level in [2, 0, 2]
    the traceLoad = level
    unloadMember member(4)
    put member(4).image.width
  end repeat
  the traceLoad = 0 -- the level outlives the movie, and later tests want a quiet log
end)"}});
  HeadlessPlayer player(bundle);
  player.tick(2);
  const std::string output = player.output();
  const auto count = [&output](std::string_view text) {
    int found = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("TraceLog output started"), 2);
  EXPECT_EQ(count("Member 4 of castLib 1 \"\" was loaded into memory. The file position went from "), 2);
  EXPECT_EQ(count("was purged from memory."), 2);
}

}  // namespace
}  // namespace ruvi
