#include <gtest/gtest.h>

#include "platform/base/byte_writer.h"
#include "support/headless_player.h"
#include "support/movie_builder.h"

namespace ruvi {
namespace {

// Stored scores laid out field by field from the format's description: a header, frames of runs over the previous
// frame, and an item list around them.
struct StoredScore {
  int16_t version = 14;
  int16_t spriteCount = 2;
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
    data.patchU16(14, 48);
    data.patchU16(16, 1006);
    data.patchU16(18, spriteCount);
    const Bytes items[] = {data.take(), Bytes(4, 0), {}};
    ByteWriter out;
    out.u32(0);
    out.u32(12);
    out.u32(std::size(items));
    uint32_t end = 0;
    out.u32(end);
    for (const Bytes& item : items) out.u32(end += item.size());
    for (const Bytes& item : items) out.bytes(item);
    out.patchU32(0, out.size());
    return out.take();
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

// What the movie puts at the end of each frame that it plays.
std::string play(const StoredScore& score, int ticks = 40, const std::string& shown = kEachFrame) {
  TestBundle bundle;
  EXPECT_EQ(bundle.author("a.vmov", R"(
    m = new(#script)
    m.scriptType = #movie
    m.scriptText = kMovie
    art = image(40, 40, 32)
    art.fill(art.rect, rgb(0, 0, 0))
    new(#bitmap).image = art
    beginRecording
    updateFrame
    endRecording)",
                          {{"kMovie", "on exitFrame\n  put " + shown + "\nend"}}),
            "");
  std::optional<MovieBuilder> movie = MovieBuilder::copyOf(bundle / "a.vmov");
  EXPECT_TRUE(movie);
  if (!movie) return {};
  for (auto& [code, data] : movie->chunks) {
    if (code == kScoreChunk) data = score.chunk();
  }
  movie->write(bundle / "a.vmov");
  HeadlessPlayer player(bundle);
  player.tick(ticks);
  return player.output();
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

// The sprite channels in use: as stored from version 13, where 0 stands for all of them; 120 before.
TEST(ScoreBytes, TheHeaderGivesTheSpriteChannels) {
  struct Case {
    int16_t version;
    int16_t stored;
    int channels;
  };
  for (const Case test : {Case{14, 2, 2}, Case{14, 0, 1000}, Case{14, 150, 150}, Case{12, 0, 120}, Case{12, 7, 120}}) {
    StoredScore score;
    score.version = test.version;
    score.spriteCount = test.stored;
    score.frames = {frame({{kSprite1, spriteBytes(10, 20)}})};
    EXPECT_EQ(play(score, 10, "_movie.lastChannel"), std::to_string(test.channels))
        << test.version << " " << test.stored;
  }
}

}  // namespace
}  // namespace ruvi
