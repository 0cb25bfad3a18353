/*
 * Checks how score data is encoded, decoded and brought up from older layouts, and how the span
 * table is kept. Old chunks are laid out byte by byte with bytesWith and storedFrames and passed
 * to decodeScore; frameOf then replays the result up to one frame. Current scores come from
 * buildScore and go through encodeScore and back. Numbers in the stored bytes are big-endian, and
 * the offsets in the tests are positions within a frame or span record.
 */
#include <gtest/gtest.h>

#include "platform/lists/item_list.h"
#include "platform/streams/buf_stream.h"
#include "stage/score/score_chunk.h"
#include "stage/score/span_table.h"
#include "support/score_builder.h"
#include "support/test_stage.h"

namespace ruvi {
namespace {

using namespace sprite_field;

// Frame data whose frames each write the given bytes from offset 0.
Bytes storedFrames(int version, int recordSize, const std::vector<Bytes>& frames) {
  // Builds one record per frame: its total size, then a single run made of length, offset and
  // bytes. The three two-byte numbers account for the 6, so 72 bytes are stored as 0, 78, 0, 72,
  // 0, 0 and the data. Sizes are written in one byte, so a frame may have at most 249 bytes.
  FrameData data{{.version = version, .recordSize = recordSize, .channelCount = 50}, {}};
  for (const Bytes& frame : frames) {
    const auto size = static_cast<uint8_t>(frame.size());
    data.records.insert(data.records.end(), {0, static_cast<uint8_t>(size + 6), 0, size, 0, 0});
    data.records.insert(data.records.end(), frame.begin(), frame.end());
  }
  return writeFrameData(data);
}

Bytes bytesWith(size_t size, std::initializer_list<std::pair<size_t, int>> values) {
  Bytes bytes(size);
  for (const auto& [offset, value] : values) bytes[offset] = static_cast<uint8_t>(value);
  return bytes;
}

FrameBuffer frameOf(const ScoreData& data, int number) {
  // A frame holds only its changes from the one before, so the reader has to pass through the
  // earlier frames to reach this one.
  FrameReader reader(data.frames);
  reader.skipTo(number);
  return reader.frame();
}

TEST(ScoreFormat, DamagedRecordsStayWithinTheirFrame) {
  // The last field is where the following record starts, or empty if decoding must end. A run too
  // long for the buffer is cut: three bytes at offset 2 of 4 leave 7 and 8. A run with a wild
  // offset, or one reaching past its record, ends that frame, but the next record is still found
  // from the size. A size of 0, or one beyond the data, ends everything.
  const struct {
    const char* name;
    Bytes record;
    Bytes expected;
    std::optional<size_t> next;
  } cases[] = {
      {"unchanged", {0, 2}, {0, 0, 0, 0}, 2},
      {"end mark", {0, 0, 0, 2}, {0, 0, 0, 0}, std::nullopt},
      {"run past the buffer", {0, 9, 0, 3, 0, 2, 7, 8, 9}, {0, 0, 7, 8}, 9},
      {"wild offset", {0, 12, 0, 1, 0xFF, 0, 7, 0, 1, 0, 0, 8}, {0, 0, 0, 0}, 12},
      {"run past the record", {0, 12, 0, 1, 0, 1, 7, 0, 3, 0, 0, 8, 0, 2}, {0, 7, 0, 0}, 12},
      {"record past the data", {0, 9, 0, 1, 0, 0, 7}, {0, 0, 0, 0}, std::nullopt},
  };
  for (const auto& test : cases) {
    Bytes buffer(4);
    EXPECT_EQ(score_DecodeFrame(test.record, 0, buffer), test.next) << test.name;
    EXPECT_EQ(buffer, test.expected) << test.name;
  }
}

TEST(ScoreFormat, EncodesOnlyWhatDiffersUnlessASpanBegins) {
  FrameBuffer before(8);
  before[6] = spriteRecord(1, 10, 3);
  FrameBuffer after = before;
  FrameData frames;
  // Nothing differs yet, so this frame takes just the two bytes of its own size.
  score_EncodeFrameWithSpans(frames, after, before);
  after[6].set(kLocH, 0x0102);
  score_EncodeFrameWithSpans(frames, after, before);
  // The second record is 8 bytes long: its size, a run length of 2, the offset 0x012E of the
  // changed field, and the new value.
  EXPECT_EQ(frames.records, (Bytes{0, 2, 0, 8, 0, 2, 0x01, 0x2E, 1, 2}));

  frames = {};
  // A new span number makes the encoder write the channel's whole record, not only the field that
  // differs: 2 bytes of size, 4 of run header and the record.
  after[6].set(kSpan, 7);
  score_EncodeFrameWithSpans(frames, after, before);
  EXPECT_EQ(frames.records.size(), 2u + 4 + kChannelRecordSize);
  EXPECT_EQ(score_CountUsedChannels(frames), 1);
}

TEST(ScoreFormat, AFrameOfTooManyRunsStillFitsItsRecord) {
  FrameBuffer frame(kMaxFrameChannels);
  // Set bytes lie four apart and a run header takes four bytes, so storing each one as its own run
  // would need more room than the frame itself.
  for (size_t at = 0; at < kMaxFrameBytes; at += 4) bytesOf(frame)[at] = 1;
  const auto data = score_NewEmptyData();
  score_EncodeFrame(data->frames, frame, FrameBuffer(kMaxFrameChannels));
  EXPECT_EQ(score_CountFrames(data->frames), 1);
  EXPECT_TRUE(frameOf(*data, 1) == frame);
}

TEST(ScoreFormat, SpansSurviveSavingAndLoading) {
  const auto data = buildScore(5, [](int number, FrameBuffer& frame) { frame[6] = spriteRecord(2, number, 3); });
  const SpanItem item = span_Create(*data, 6, 1);
  span_SetLastFrame(*data, item, 5);
  span_AddKeyFrame(*data, item, 4);
  span_SetName(*data, item, "Hero");
  span_AppendBehavior(*data, item, {{1, 9}, "[#speed: 3]"});
  span_Get(*data, item)->contents.objects.push_back({0, 77, ZunID("AC401E5C-0001-A855-0000-0800072C6326"), {1, 2, 3}});

  const Bytes chunk = encodeScore(*data);
  const Ref<ScoreData> loaded = decodeScore(chunk).data;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->frames.records, data->frames.records);
  // Names are matched without regard to case, and record 6 is sprite 1. Frame 3 lies within the
  // span's frames 1 to 5.
  EXPECT_EQ(span_FindSpriteByName(*loaded, 3, "hERO"), 1);
  // Key frames are offsets from the span's first frame. Index 0 is the start itself, so the added
  // one is at index 1.
  EXPECT_EQ(span_GetKeyFrame(*loaded, item, 1), 4);
  EXPECT_EQ(span_GetBehaviorRef(*loaded, item, 0), (MovieMemberRef{1, 9}));
  EXPECT_EQ(span_GetBehaviorParams(*loaded, item, 0), "[#speed: 3]");
  EXPECT_EQ(span_GetObjectRecord(*loaded, item, 0)->data, (Bytes{1, 2, 3}));
  EXPECT_EQ(encodeScore(*loaded), chunk);

  // Channels count from 0, so this is one past the last, and the score must be refused on loading.
  span_Get(*data, item)->channel = kMaxFrameChannels;
  EXPECT_FALSE(decodeScore(encodeScore(*data)).data);
}

TEST(ScoreFormat, RefusesWhatCannotBePlayed) {
  EXPECT_EQ(decodeScore(Bytes(40, 0xAB)).problem, ScoreProblem::Damaged);
  EXPECT_FALSE(decodeScore(storedFrames(9, 24, {})).data);

  const auto data = score_NewEmptyData();
  data->frames.header.version = 9;
  const DecodedScore unreleased = decodeScore(encodeScore(*data));
  EXPECT_EQ(unreleased.problem, ScoreProblem::UnreleasedVersion);
  EXPECT_EQ(score_GetDataSpriteCount(*unreleased.data), 120);

  // Assigning a whole header also puts the version back to its default, leaving the sprite count
  // as the only reason to refuse.
  data->frames.header = {.spriteCount = 1001};
  EXPECT_FALSE(score_SetData(*score_New(nullptr, 0, nullptr), data, 0, false));
}

TEST(ScoreFormat, LoadingAChunkReportsWhatIsWrongWithIt) {
  auto unreleased = score_NewEmptyData();
  unreleased->frames.header.version = 9;
  const struct {
    const char* name;
    Bytes chunk;
    bool loads;
    int error;
  } cases[] = {
      {"neither frames nor a list", Bytes(40, 0xAB), false, -120},
      {"too short", Bytes(5, 0), false, -120},
      {"unreleased version", encodeScore(*unreleased), true, -111},
      {"current version", encodeScore(*score_NewEmptyData()), true, 0},
  };
  for (const auto& test : cases) {
    // A new stage for each case keeps an earlier error from being taken for this one's.
    TestStage stage;
    const auto stream = strm_NewMemory(test.chunk);
    const auto size = static_cast<uint32_t>(test.chunk.size());
    EXPECT_EQ(bool(score_LoadChunk(*stream, size, stage.movie(), false, nullptr)), test.loads) << test.name;
    // An unreleased version's score is used, so its error is only the latest, not left standing for the next call.
    EXPECT_EQ(static_cast<int>(stage.player.errors.latest.code), test.error) << test.name;
    EXPECT_EQ(static_cast<int>(err_GetPlayerErrorCode(stage.player)), test.loads ? 0 : test.error) << test.name;
  }
}

TEST(ScoreVersions, RawFramesGetSpansAndBehaviours) {
  // Sprite 1 shows member 5 with script 8, rests, moves, and is then another member.
  const auto frame = [](int member, int locH, int tempo) {
    // The main channels fill the first 48 bytes and sprite 1 follows. Negative tempos are stored
    // as a signed byte: -3 is a wait of three seconds and -128 a wait for a click.
    return bytesWith(72, {{21, tempo}, {48, 1}, {51, 1}, {53, member}, {55, 1}, {57, 8}, {58, 255}, {63, locH}});
  };
  const Bytes chunk = storedFrames(7, 24, {frame(5, 10, 15), frame(5, 10, -3), frame(5, 20, -119), frame(6, 20, -128)});
  const Ref<ScoreData> data = decodeScore(chunk).data;
  ASSERT_TRUE(data && score_IsPlayable(*data));
  EXPECT_EQ(data->frames.header.frameCount, 4);

  const ChannelRecord tempos[] = {tempoRecord(kWaitTempo, 15), tempoRecord(kWaitSeconds, 3),
                                  tempoRecord(2, kWaitForEnd), tempoRecord(kWaitClick, 0)};
  for (int number = 1; number <= 4; ++number) {
    const FrameBuffer decoded = frameOf(*data, number);
    EXPECT_EQ(channelContent(decoded[kTempoChannel], kTempoChannel), channelContent(tempos[number - 1], kTempoChannel));
    // Only frame 2 repeats the sprite of the frame before it; frame 1 starts a span, frame 3 moves
    // and frame 4 changes member.
    EXPECT_EQ(decoded[6].get(kTweened), number == 2);
    EXPECT_EQ(decoded[6].get(kForeColor), 255);
  }
  const SpanRecord& span = *span_Get(*data, frameOf(*data, 2)[6].get(kSpan));
  EXPECT_EQ(std::pair(span.firstFrame, span.lastFrame), std::pair(1, 3));
  // The move in frame 3 is a key frame at offset 3 - 1 = 2.
  EXPECT_EQ(span.keyFrames, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(span.contents.behaviors.at(0).script, (MovieMemberRef{1, 8}));
  EXPECT_EQ(span_GetFirstFrame(*data, frameOf(*data, 4)[6].get(kSpan)), 4);
}

TEST(ScoreVersions, TheOldestFramesGetCastLibsAndTransitionWords) {
  // These records name members by number alone, so the cast library passed to decodeScore, -1, is
  // filled in. Sprite 1 starts at byte 40, which puts its member at 47 and its position at 51.
  const Bytes old = bytesWith(60, {{2, 0x84}, {3, 8}, {4, 12}, {5, 1}, {7, 3}, {41, 1}, {45, 8}, {47, 5}, {51, 30}});
  const Ref<ScoreData> data = decodeScore(storedFrames(3, 20, {old}), {.ownCastLib = -1}).data;
  ASSERT_TRUE(data);
  const FrameBuffer frame = frameOf(*data, 1);
  EXPECT_EQ(frame[kTransitionChannel].member(effect_field::kMember).packed(), 0x81088104u);
  EXPECT_EQ(frame[kSound1Channel].member(effect_field::kMember), (MovieMemberRef{-1, 3}));
  EXPECT_EQ(frame[kTempoChannel].get(tempo_field::kArgument), 12);
  EXPECT_EQ(frame[6].member(kMember), (MovieMemberRef{-1, 5}));
  EXPECT_EQ(frame[6].get(kInk), 8);
  EXPECT_EQ(frame[6].get(kLocH), 30);
}

TEST(ScoreVersions, NarrowRecordsAreWidenedAndTheirSpansRenumbered) {
  // Two spans of three items each, at 3 and at 6; sprite 2 is in the second.
  const auto span = [](int channel) { return bytesWith(44, {{3, 1}, {7, 1}, {19, channel}, {27, 1}}); };
  // Sprite 2 is record 7, at 7 * 24 = 168; its span number, 6, is at byte 179.
  const Bytes frames = storedFrames(11, 24, {bytesWith(192, {{168, 1}, {173, 1}, {175, 4}, {179, 6}, {190, 0x71}})});
  const Bytes index = bytesWith(12, {{3, 2}, {7, 3}, {11, 6}});
  const Ref<ScoreData> data =
      decodeScore(ItemList({frames, index, {}, span(6), {}, {}, span(7), {}, {'b'}}).write()).data;
  ASSERT_TRUE(data && score_IsPlayable(*data));
  const ChannelRecord sprite = frameOf(*data, 1)[7];
  EXPECT_EQ(sprite.get(kMemberNumber), 4);
  EXPECT_EQ(sprite.bytes[22], 0x11);
  // The second span moves from item 6 to item 7, and the sprite must follow it or it would name
  // the wrong item.
  EXPECT_EQ(sprite.get(kSpan), 7);
  EXPECT_EQ(span_GetName(*data, 7), "b");
  EXPECT_EQ(span_Get(*data, 7)->contents.flags(), 0x181);
}

TEST(SpanTable, KeepsPlayOrderAndKeyFrames) {
  ScoreData data;
  const SpanItem sprite = span_Create(data, 6, 5), tempo = span_Create(data, kTempoChannel, 5);
  const SpanItem script = span_Create(data, kScriptChannel, 3), again = span_Create(data, kTempoChannel, 5);
  // Spans are ordered by first frame, then by channel, and equal ones stay in order of creation.
  EXPECT_EQ(data.spans.index, (SpanIndex{script, tempo, again, sprite}));

  EXPECT_FALSE(span_SetLastFrame(data, sprite, 4));
  // Start moves from 5 to 7, so offset 4 becomes 2. Offset 1 would fall before the new start, 9
  // lies past frame 10, and the repeated 4 counts once.
  for (const int offset : {4, 1, 9, 4}) span_AddKeyFrame(data, sprite, offset);
  span_SetLastFrame(data, sprite, 10);
  span_MoveStart(data, sprite, 2);
  EXPECT_EQ(span_Get(data, sprite)->keyFrames, (std::vector<int32_t>{0, 2}));
  // The answer is a position in play order counted from 1; starting at frame 7, the sprite's span
  // is the last of four.
  EXPECT_EQ(span_Find(data, 7, 6, 6), 4);
}

}  // namespace
}  // namespace ruvi
