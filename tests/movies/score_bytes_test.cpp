#include <fmt/core.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/byte_writer.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"
#include "support/wave_file.h"

namespace ruvi {
namespace {

// An item list: its length, the header's size, the count, and where each item ends, then the items.
Bytes itemList(const std::vector<Bytes>& items) {
  ByteWriter out;
  out.u32(0);
  out.u32(12);
  out.u32(items.size());
  uint32_t end = 0;
  out.u32(end);
  for (const Bytes& item : items) out.u32(end += item.size());
  for (const Bytes& item : items) out.bytes(item);
  out.patchU32(0, out.size());
  return out.take();
}

// Stored scores laid out field by field from the format's description: a header, frames of runs over the previous
// frame, and an item list around them.
struct StoredScore {
  int16_t version = 14;
  int16_t spriteCount = 2;
  int16_t recordSize = 48;
  int32_t frameCount = -1;  // counted from the frames when left at -1
  std::vector<Bytes> frames;
  Bytes tail;  // after the frames, within the used length

  Bytes chunk() const {
    ByteWriter data;
    data.zeros(20);
    for (const Bytes& frame : frames) data.bytes(frame);
    data.bytes(tail);
    data.patchU32(0, data.size());
    data.patchU32(4, 20);
    data.patchU32(8, frameCount < 0 ? frames.size() : frameCount);
    data.patchU16(12, version);
    data.patchU16(14, recordSize);
    data.patchU16(16, 1006);
    data.patchU16(18, spriteCount);
    return itemList({data.take(), Bytes(4, 0), {}});
  }
};

struct Run {
  uint16_t offset;
  Bytes bytes;
};

Bytes frame(std::initializer_list<Run> runs) {
  ByteWriter out;
  out.u16(0);
  for (const Run& run : runs) {
    out.u16(run.bytes.size());
    out.u16(run.offset);
    out.bytes(run.bytes);
  }
  out.patchU16(0, out.size());
  return out.take();
}

Bytes word(int16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

constexpr uint16_t kSprite1 = 6 * 48;
constexpr uint16_t kSprite2 = 7 * 48;
constexpr uint16_t kLocV = 12;
constexpr uint16_t kLocH = 14;

// A bitmap sprite of member 2 at (locH, locV), with the rest of its record as stored.
Bytes spriteBytes(int16_t locH, int16_t locV, std::initializer_list<std::pair<int, uint8_t>> others = {}) {
  Bytes record(48, 0);
  record[0] = 1;
  record[5] = 1;
  record[7] = 2;
  for (const auto& [at, value] : {std::pair{kLocV, locV}, std::pair{kLocH, locH}, std::pair<uint16_t, int16_t>{16, 40},
                                  std::pair<uint16_t, int16_t>{18, 40}}) {
    record[at] = static_cast<uint8_t>(value >> 8);
    record[at + 1] = static_cast<uint8_t>(value);
  }
  for (const auto& [at, value] : others) record[at] = value;
  return record;
}

constexpr const char* kEachFrame = "the frame, the lastFrame, sprite(1).loc, sprite(2).loc, sprite(1).blend";

// Plays a movie whose score is `chunk`, with the members that `members` makes, for `ticks`; `look` sees the player
// after them. Answers the output.
std::string playChunk(TestBundle& bundle, const Bytes& chunk, std::string_view members, const ScriptTexts& texts,
                      int ticks, const std::function<void(HeadlessPlayer&)>& look = {}) {
  EXPECT_EQ(bundle.author("a.vmov", std::string(members) + R"(
    beginRecording
    updateFrame
    endRecording)",
                          texts),
            "");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  EXPECT_TRUE(movie);
  if (!movie) return {};
  for (auto& [code, data] : movie->chunks) {
    if (code == kScoreChunk) data = chunk;
  }
  movie->write(bundle / "a.vmov");
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  if (look) look(player);
  return player.output();
}

std::string playChunk(const Bytes& chunk, std::string_view members, const ScriptTexts& texts, int ticks,
                      const std::function<void(HeadlessPlayer&)>& look = {}) {
  TestBundle bundle;
  return playChunk(bundle, chunk, members, texts, ticks, look);
}

// What the movie puts at the end of each frame that it plays.
std::string play(const StoredScore& score, int ticks = 40, const std::string& shown = kEachFrame) {
  return playChunk(score.chunk(), R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art)",
                   {{"kMovie", "on exitFrame\n  put " + shown + "\nend"}}, ticks);
}

TEST(ScoreBytes, FramesAreTheirRunsOverThePreviousFrame) {
  StoredScore score;
  score.frames = {frame({{kSprite1, spriteBytes(10, 20, {{21, 127}})}}), frame({{kSprite1 + kLocH, word(100)}}),
                  frame({}), frame({{kSprite2, spriteBytes(5, 6)}, {kSprite1 + kLocV, word(30)}})};
  EXPECT_EQ(play(score),
            "1 4 point(10, 20) point(0, 0) 50\n2 4 point(100, 20) point(0, 0) 50\n3 4 point(100, 20) point(0, 0) 50\n"
            "4 4 point(100, 30) point(5, 6) 50");
}

// A damaged run ends its frame, and the next frame is found; a run that passes the end of the frame buffer copies
// what fits, and the runs after it still apply.
TEST(ScoreBytes, DamagedAndOverlongRuns) {
  struct Case {
    const char* name;
    Bytes second;
    const char* shown;
  };
  const Case cases[] = {
      {"count past the largest frame", frame({{kSprite1 + kLocH, Bytes(48290, 0)}, {kSprite1 + kLocH, word(7)}}),
       "point(10, 20)"},
      {"offset past the largest frame", frame({{48290, word(1)}, {kSprite1 + kLocH, word(7)}}), "point(10, 20)"},
      {"past the buffer", frame({{kSprite2 + 44, Bytes(8, 0)}, {kSprite1 + kLocH, word(7)}}), "point(7, 20)"},
      {"beyond the buffer", frame({{kSprite2 + 48, word(1)}, {kSprite1 + kLocH, word(7)}}), "point(7, 20)"},
  };
  for (const Case& test : cases) {
    StoredScore score;
    score.frames = {frame({{kSprite1, spriteBytes(10, 20)}}), test.second, frame({{kSprite1 + kLocV, word(99)}})};
    const std::string shown = test.shown;
    EXPECT_EQ(play(score), "1 3 point(10, 20) point(0, 0) 100\n2 3 " + shown + " point(0, 0) 100\n3 3 " +
                               shown.substr(0, shown.find(',')) + ", 99) point(0, 0) 100")
        << test.name;
  }
}

// A length of 0 ends the frames that are read, even before the used length: the frame after it is never shown.
TEST(ScoreBytes, ALengthOfZeroEndsTheFrames) {
  StoredScore score;
  score.frames = {frame({{kSprite1, spriteBytes(10, 20)}}), frame({{kSprite1 + kLocH, word(30)}})};
  score.tail = {0, 0};
  const Bytes more = frame({{kSprite1 + kLocH, word(50)}});
  score.tail.insert(score.tail.end(), more.begin(), more.end());
  score.frameCount = 3;
  const std::string shown = play(score);
  EXPECT_TRUE(shown.starts_with("1 3 point(10, 20) point(0, 0) 100\n2 3 point(30, 20) point(0, 0) 100")) << shown;
  EXPECT_EQ(shown.find("point(50"), std::string::npos) << shown;
}

// The sprite channels in use: as stored from version 13, where 0 stands for all of them; 120 before, also in a list of
// versions 8 to 10, which plays as it is stored.
TEST(ScoreBytes, TheHeaderGivesTheSpriteChannels) {
  struct Case {
    int16_t version;
    int16_t stored;
    int channels;
  };
  for (const Case test :
       {Case{14, 2, 2}, Case{14, 0, 1000}, Case{14, 150, 150}, Case{12, 0, 120}, Case{12, 7, 120}, Case{9, 0, 120}}) {
    StoredScore score;
    score.version = test.version;
    score.spriteCount = test.stored;
    score.frames = {frame({{kSprite1, spriteBytes(10, 20)}})};
    EXPECT_EQ(play(score, 10, "_movie.lastChannel"), std::to_string(test.channels))
        << test.version << " " << test.stored;
  }
}

// A score in the list layout of versions 8 to 10, never released, plays as it is stored, whether it is the movie's
// own or a film loop's: a movie of one frame that goes to its frame again plays on.
TEST(ScoreBytes, AScoreOfAnUnreleasedVersionLeavesTheMoviePlaying) {
  for (const bool inLoop : {false, true}) {
    for (const int16_t version : {9, 14}) {
      SCOPED_TRACE(fmt::format("{} {}", inLoop ? "film loop" : "movie", version));
      StoredScore score;
      score.version = version;
      score.frames = {frame({{kSprite1, spriteBytes(60, 50)}})};
      TestBundle bundle;
      ASSERT_EQ(bundle.author("a.vmov", R"(
        m = new(#script)
        m.scriptType = #movie
        m.scriptText = kMovie
        art = image(40, 40, 32)
        art.fill(art.rect, rgb(0, 0, 255))
        new(#bitmap).image = art
        loop = new(#filmLoop)
        loop.rect = rect(0, 0, 40, 40)
        beginRecording
        sprite(1).member = loop
        sprite(1).loc = point(300, 200)
        updateFrame
        endRecording)",
                              {{"kMovie",
                                "global gN\non exitFrame\n  gN = gN + 1\n  if gN = 10 then put gN\n  go the "
                                "frame\nend"}}),
                "");
      std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
      ASSERT_TRUE(movie);
      BuiltChunks& chunks = inLoop ? movie->cast().members.at(3).chunks : movie->chunks;
      const FourCC kind = inLoop ? fourCC("SCKQ") : kScoreChunk;
      std::erase_if(chunks, [&](const auto& chunk) { return chunk.first == kind; });
      chunks.emplace_back(kind, score.chunk());
      movie->write(bundle / "a.vmov");
      HeadlessPlayer player(bundle);
      EXPECT_TRUE(player.tick(40));
      EXPECT_EQ(player.output(), "10");
    }
  }
}

// Frame data as the oldest releases stored it: a header and then the frames, with no item list around them, in
// records of 24 bytes (versions 5 to 7) or 20 (up to 4) for 48 sprite channels. Each frame is written whole.
Bytes rawFrames(int16_t version, int16_t recordSize, const std::vector<Bytes>& frames) {
  ByteWriter data;
  data.zeros(20);
  for (const Bytes& buffer : frames) {
    data.u16(buffer.size() + 6);
    data.u16(buffer.size());
    data.u16(0);
    data.bytes(buffer);
  }
  data.patchU32(0, data.size());
  data.patchU32(4, 20);
  data.patchU32(8, 0);  // counted by the reader
  data.patchU16(12, version);
  data.patchU16(14, recordSize);
  data.patchU16(16, 50);
  data.patchU16(18, 48);
  return data.take();
}

void put16(Bytes& bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}

// Member 1 is a black square, 2 the behaviour of sprite 1, 3 the frame script.
constexpr const char* kOldScoreMembers = R"(
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art
    b = new(#script)
    b.scriptType = #score
    b.scriptText = kBehaviour
    f = new(#script)
    f.scriptType = #score
    f.scriptText = kFrame)";

// A score of the oldest layouts plays as it was made: its frame script, its tempo and its sprite, which moves in
// frame 2 within one span, with its old script as its behaviour.
TEST(ScoreBytes, TheOldestLayoutsPlayAsTheyWereMade) {
  // Version 7: the frame's own bytes, then a 24-byte record a sprite from 48.
  const auto frame7 = [](int locH) {
    Bytes frame(48 + 48 * 24, 0);
    put16(frame, 0, 1), put16(frame, 2, 3);  // frame script
    frame[21] = 20;                          // frames a second
    Bytes::iterator sprite = frame.begin() + 48;
    sprite[0] = 1;                                     // a bitmap
    sprite[1] = 8;                                     // matte
    sprite[10] = 255;                                  // black on white
    put16(frame, 48 + 2, 1), put16(frame, 48 + 4, 1);  // member 1 of castLib 1
    put16(frame, 48 + 6, 1), put16(frame, 48 + 8, 2);  // its script
    put16(frame, 48 + 12, 60), put16(frame, 48 + 14, locH), put16(frame, 48 + 16, 40), put16(frame, 48 + 18, 40);
    sprite[21] = 0;  // opaque
    return frame;
  };
  // Version 3: the frame's own bytes, then a 20-byte record a sprite from 40, with members of the movie's cast.
  const auto frame3 = [](int locH) {
    Bytes frame(40 + 48 * 20, 0);
    put16(frame, 16, 3);  // frame script
    frame[4] = 20;        // frames a second
    frame[40 + 1] = 1;    // a bitmap
    frame[40 + 5] = 8;    // matte
    frame[40 + 2] = 255;  // black on white
    put16(frame, 40 + 6, 1);
    put16(frame, 40 + 16, 2);
    put16(frame, 40 + 8, 60), put16(frame, 40 + 10, locH), put16(frame, 40 + 12, 40), put16(frame, 40 + 14, 40);
    return frame;
  };
  const struct {
    int16_t version, recordSize;
    std::vector<Bytes> frames;
  } cases[] = {{7, 24, {frame7(100), frame7(150)}}, {3, 20, {frame3(100), frame3(150)}}};
  for (const auto& test : cases) {
    std::vector<uint32_t> pixels;
    const std::string output =
        playChunk(rawFrames(test.version, test.recordSize, test.frames), kOldScoreMembers,
                  {{"kBehaviour", "on beginSprite me\n  put #begun, me.spriteNum\nend"},
                   {"kFrame",
                    "on exitFrame\n  global shown\n  if shown <> the frame then\n    shown = the frame\n"
                    "    put the frame, the lastFrame, the frameTempo, sprite(1).loc, sprite(1).member.number, "
                    "sprite(1).ink, sprite(1).blend, sprite(1).scriptInstanceList.count\n  end if\n"
                    "  if the frame = 2 then go the frame\nend"}},
                  30, [&](HeadlessPlayer& player) {
                    pixels = {player.pixel(150, 60), player.pixel(100, 60)};
                  });
    EXPECT_EQ(output, "#begun 1\n1 2 20 point(100, 60) 1 8 100 1\n2 2 20 point(150, 60) 1 8 100 1") << test.version;
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0xFFFFFF})) << test.version;
  }
}

Bytes words(std::initializer_list<uint32_t> values) {
  ByteWriter out;
  for (const uint32_t value : values) out.u32(value);
  return out.take();
}

// Two frames in spans of their own, the frame script's (items 3 to 6) and sprite 1's, named "hi" (items 7 to 10), in
// records of 24 bytes before version 12 and of 48 from it. The sprite's record asks for RGB colours and a flip, which
// records of 24 bytes cannot hold: it shows red where they can and the indexed black where they cannot.
TEST(ScoreBytes, RecordsOfAnOlderListAreWidenedWithTheirSpans) {
  for (const int16_t version : {11, 13}) {
    const int size = version < 12 ? 24 : 48;
    const int sprite = 6 * size;
    Bytes buffer(sprite + 48 * size, 0);
    put16(buffer, 2, 3), buffer[7] = 3;                    // the frame script, in span 3
    put16(buffer, size + 4, 20), buffer[size + 6] = 0xF6;  // 20 frames a second
    buffer[sprite] = 1, buffer[sprite + 1] = 8, buffer[sprite + 2] = 255, buffer[sprite + 11] = 7;
    put16(buffer, sprite + 6, 1);
    put16(buffer, sprite + 12, 60), put16(buffer, sprite + 14, 100), put16(buffer, sprite + 16, 40);
    put16(buffer, sprite + 18, 40);
    buffer[sprite + 20] = 0x30, buffer[sprite + 21] = 0x80, buffer[sprite + 22] = 0x71;
    for (const int at : {0, sprite + 4}) put16(buffer, at, 1);  // castLib 1
    ByteWriter data;
    data.zeros(20);
    data.u16(buffer.size() + 6), data.u16(buffer.size()), data.u16(0), data.bytes(buffer);
    data.u16(2);  // the second frame is the first again
    data.patchU32(0, data.size()), data.patchU32(4, 20), data.patchU32(8, 2), data.patchU16(12, version);
    data.patchU16(14, size), data.patchU16(16, 1006), data.patchU16(18, 48);
    const auto span = [](uint32_t channel) { return words({1, 2, 0, 0, channel, 0, 0x000FE1FD, 0, 0, 0, 0}); };
    const Bytes chunk = itemList({data.take(),
                                  words({2, 3, 7}),
                                  {},
                                  span(0),
                                  words({0x00010003, 0}),
                                  {},
                                  {},
                                  span(6),
                                  words({0x00010002, 0}),
                                  {'h', 'i'},
                                  {}});
    uint32_t shown = 0;
    const std::string output = playChunk(
        chunk, kOldScoreMembers,
        {{"kBehaviour", "on beginSprite me\n  put #begun, me.spriteNum\nend"},
         {"kFrame",
          "on exitFrame\n  global once\n  if not once then put the lastFrame, the frameTempo, sprite(1).loc, "
          "sprite(1).blend, sprite(1).flipH, sprite(1).color, sprite(1).name, sprite(1).endFrame\n  once = 1\n"
          "  go the frame\nend"}},
        5, [&](HeadlessPlayer& player) { shown = player.pixel(100, 60); });
    const bool wide = size == 48;
    EXPECT_EQ(output, fmt::format("#begun 1\n2 20 point(100, 60) 50 {} {} \"hi\" 2", int{wide},
                                  wide ? "rgb(255, 0, 0)" : "paletteIndex(255)"))
        << version;
    EXPECT_EQ(shown, wide ? 0xFF8080u : 0x808080u) << version;
  }
}

// The tempo channel's wait argument and code, as stored.
Run tempo(int16_t argument, int8_t code) {
  constexpr uint16_t kTempoArgument = 52;
  return {kTempoArgument,
          {static_cast<uint8_t>(argument >> 8), static_cast<uint8_t>(argument), static_cast<uint8_t>(code)}};
}

// A stored tempo channel's waits hold their frames as a movie plays: frame 1 sets 10 frames a second, frame 2 waits
// a second, and frame 3 waits for a click or a key, which comes on tick 300; frame 4 keeps to the tempo again.
TEST(ScoreBytes, TheTempoChannelsWaitsHoldTheirFrames) {
  StoredScore score;
  score.frames = {frame({tempo(10, -10), {kSprite1, spriteBytes(10, 20)}}), frame({tempo(1, -9)}),
                  frame({tempo(0, -8)}), frame({tempo(0, 0)}), frame({})};
  for (const bool click : {true, false}) {
    const std::string output =
        playChunk(score.chunk(), "m = new(#script)\n m.scriptType = #movie\n m.scriptText = kMovie",
                  {{"kMovie", "on enterFrame\n  if the frame < 6 then put the frame, the ticks\nend"}}, 300,
                  [&](HeadlessPlayer& player) {
                    if (click) {
                      player.click({5, 5});
                    } else {
                      player.key(0, 'a');
                    }
                    player.tick(12);
                  });
    EXPECT_EQ(output, "1 1\n2 6\n3 66\n4 301\n5 307") << click;
  }
}

// A stored wait in the tempo channel for the end of sound 1 holds its frame while the channel is busy: frame 14
// waits, and frame 15 comes once the sound that the movie started as it began has been heard to its end, a quarter of
// a second late and a second long, whichever way it was started. A sound queued and not played keeps the channel busy
// too, and the frame waits until a click plays it and it has been heard; so does a sound queued while a streaming
// member plays on the channel, which waits there for the stream to end. Before, the frame went on as the stream
// ended, before the queued sound took the channel. A queued sound is made ready for its channel while the movie plays
// on, so under load it may start, and end, one tick later.
TEST(ScoreBytes, TheTempoChannelsWaitForASoundHoldsItsFrameWhileTheSoundIsBusy) {
  StoredScore score;
  score.frames.assign(13, frame({}));
  score.frames.push_back(frame({tempo(-2, -1)}));
  score.frames.push_back(frame({tempo(0, 0)}));
  const struct {
    const char* started;
    const char* waiting;
    int arrival;  // the tick at which frame 15 comes, or one tick later
  } cases[] = {
      {"sound(1).queue(member(1))\n  sound(1).play()", "14 27 3", 76},
      {"sound(1).play(member(1))", "14 27 3", 77},
      {"puppetSound 1, member(1)", "14 27 3", 77},
      {"sound(1).queue(member(1))", "14 27 2", 277},
      {"member(2).Play()\n  sound(1).queue(member(1))", "14 27 1", 277},
  };
  for (const auto& test : cases) {
    TestBundle bundle;
    const std::string file =
        bundle.write("tone.wav", waveFile(22050, 1, 22050, [](int64_t, int) { return int16_t{8000}; }));
    // A second of streamed sound, on the channel that the frame waits for.
    ASSERT_TRUE(bundle.run("sox -n -r 22050 -c 1 -b 16 a.wav synth 1 sine 440 && lame -t --quiet -b 32 a.wav a.mp3"));
    const std::string output = playChunk(
        bundle, score.chunk(),
        fmt::format("m = new(#sound)\nm.importFileInto(\"{}\")\nm = new(#QLA)\nm.URL = \"{}\"\nm.soundChannel = 1\n"
                    "m = new(#script)\nm.scriptType = #movie\nm.scriptText = kMovie",
                    file, bundle / "a.mp3"),
        {{"kMovie",
          fmt::format("on startMovie\n  {}\nend\non mouseDown\n  sound(1).play()\nend\n"
                      "on enterFrame\n  if the frame > 13 then put the frame, the ticks, sound(1).status\nend",
                      test.started)}},
        200, [](HeadlessPlayer& player) {
          player.click({5, 5});
          player.tick(100);
        });
    const auto shown = [&](int tick) { return fmt::format("{}\n15 {} 0", test.waiting, tick); };
    EXPECT_TRUE(output == shown(test.arrival) || output == shown(test.arrival + 1))
        << test.started << "\n"
        << output << "\nwhere it should be\n"
        << shown(test.arrival);
  }
}

}  // namespace
}  // namespace ruvi
