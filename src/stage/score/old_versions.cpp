/*
 * Converts scores of earlier versions to 48-byte channel records with spans. Raw scores are taken
 * frame by frame: the oldest layout is first widened to the 24-byte one, whose bytes are then
 * dealt out to one record for each channel, and spans are joined from the changes between frames.
 * List scores already have spans, so their records are widened where needed, their spans created
 * anew, and the span numbers in the frames replaced to match.
 */
#include "stage/score/old_versions.h"

#include <algorithm>
#include <span>
#include <utility>

#include "stage/score/span_editing.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

constexpr int kLastVersionWithoutCastLibs = 4;
constexpr int kRawSpriteCount = 48;
constexpr int kSpriteCountOfVersion11 = 120;
constexpr size_t kOldestRecordSize = 20;
constexpr size_t kOldRecordSize = 24;
// Both raw layouts have 50 records, 2 for effects and 48 for sprites: 1000 bytes at the oldest
// size and 1200 at the later one.
constexpr size_t kRawEffectRecords = 2;

using RawFrame = std::array<uint8_t, (kRawEffectRecords + kRawSpriteCount) * kOldRecordSize>;

struct ByteMove {
  // The target comes first: {16, 13, 3} copies bytes 13 to 15 to 16 to 18.
  uint8_t to;
  uint8_t from;
  uint8_t count = 1;
};

void moveBytes(MutableByteSpan to, ByteSpan from, std::span<const ByteMove> moves) {
  for (const ByteMove& move : moves) std::copy_n(&from[move.from], move.count, &to[move.to]);
}

// From 20-byte records to 24-byte ones. A member's number moves behind a castLib number.
constexpr ByteMove kOldestEffects[] = {{16, 13, 3}, {19, 18, 2}, {21, 4}, {28, 25}, {29, 24}, {30, 22, 2}, {32, 26, 7}};
// In the member tables `to` is where the castLib number goes; the member's number follows two
// bytes later.
constexpr ByteMove kOldestEffectMembers[] = {{0, 16}, {4, 6}, {8, 8}, {24, 20}};
constexpr ByteMove kOldestSprite[] = {{0, 1}, {1, 5}, {10, 2, 2}, {12, 8, 8}, {20, 18, 2}, {22, 4}};
constexpr ByteMove kOldestSpriteMembers[] = {{2, 6}, {6, 16}};

void moveMembers(MutableByteSpan to, ByteSpan from, std::span<const ByteMove> moves, int16_t castLib) {
  for (const ByteMove& move : moves) {
    // A zero number names no member. Its target stays all zero, as the frame was made, and does
    // not become a castLib without a member.
    if (from[move.from] == 0 && from[move.from + 1] == 0) continue;
    // High byte first: number 5 with castLib 1 becomes 00 01 00 05.
    to[move.to] = static_cast<uint8_t>(castLib >> 8);
    to[move.to + 1] = static_cast<uint8_t>(castLib);
    std::copy_n(&from[move.from], 2, &to[move.to + 2]);
  }
}

void moveOldestTransition(RawFrame& raw, ByteSpan old) {
  constexpr size_t kTransitionAt = 12;
  const uint8_t areaAndDuration = old[2], chunkSize = old[3], code = old[5];
  if (code == 0) return;
  // Sets the top bit of both halves, the mark that `stage_IsBuiltinWord` looks for. For example,
  // area and duration 0x85, code 10 and chunk size 4 give 81 05 8A 04.
  const int word[] = {0x80 | areaAndDuration >> 7, areaAndDuration & 0x7F, 0x80 | code, chunkSize};
  std::ranges::copy(word, &raw[kTransitionAt]);
}

RawFrame widenOldestFrame(ByteSpan old, int16_t castLib) {
  RawFrame raw{};
  moveBytes(raw, old, kOldestEffects);
  moveMembers(raw, old, kOldestEffectMembers, castLib);
  moveOldestTransition(raw, old);
  for (size_t record = kRawEffectRecords; record < kRawEffectRecords + kRawSpriteCount; ++record) {
    const auto to = std::span(raw).subspan(record * kOldRecordSize);
    const ByteSpan from = old.subspan(record * kOldestRecordSize);
    moveBytes(to, from, kOldestSprite);
    moveMembers(to, from, kOldestSpriteMembers, castLib);
  }
  return raw;
}

// From the 24-byte records of raw scores to a record for each channel.
struct EffectMove {
  EffectChannel channel;
  // `from` counts from the start of the raw frame, `to` from the start of the channel's own
  // record.
  ByteMove move;
};
constexpr EffectMove kRawEffects[] = {
    {kScriptChannel, {0, 0, 4}},      {kScriptChannel, {8, 19}},     {kTempoChannel, {7, 16}},
    {kTransitionChannel, {0, 12, 4}}, {kTransitionChannel, {8, 20}}, {kSound2Channel, {0, 8, 4}},
    {kSound2Channel, {8, 18}},        {kSound1Channel, {0, 4, 4}},   {kSound1Channel, {8, 17}},
    {kPaletteChannel, {0, 24, 16}},
};
// Raw bytes 6 to 9 are left out, since they hold the sprite's script, which goes to a span as a
// behaviour. Bytes 8 to 11 of the new record, its span number, stay zero here.
constexpr ByteMove kRawSprite[] = {{0, 0, 2}, {2, 10, 2}, {4, 2, 4}, {12, 12, 11}};
constexpr size_t kRawTempoAt = 21;
constexpr size_t kRawSpriteScriptAt = 6;

// One byte used to say it all.
void setTempoFromRaw(ChannelRecord& tempo, int8_t raw) {
  // The ranges are tested in order. 30 sets a tempo of 30, -5 waits 5 seconds, -120 waits for the
  // sprite in channel 1 and -73 for that in channel 48. 0 and -123 to -127 wait for nothing.
  const auto [code, argument] = [raw]() -> std::pair<int, int> {
    if (raw > 0) return {kWaitTempo, raw};
    if (raw < 0 && raw >= -71) return {kWaitSeconds, -raw};
    if (raw < 0 && raw >= -120) return {raw + 121, kWaitForEnd};
    if (raw == -121) return {kWaitSound1, kWaitForEnd};
    if (raw == -122) return {kWaitSound2, kWaitForEnd};
    return {raw == -128 ? kWaitClick : kWaitNone, 0};
  }();
  tempo.set(tempo_field::kWaitCode, code);
  tempo.set(tempo_field::kArgument, argument);
}

ByteSpan rawSprite(ByteSpan raw, int index) { return raw.subspan((kRawEffectRecords + index) * kOldRecordSize); }

FrameBuffer frameFromRaw(ByteSpan raw) {
  FrameBuffer frame(recordOfSprite(kRawSpriteCount));
  for (const auto& [channel, move] : kRawEffects) moveBytes(frame[channel].bytes, raw, {&move, 1});
  setTempoFromRaw(frame[kTempoChannel], static_cast<int8_t>(raw[kRawTempoAt]));
  for (int index = 0; index < kRawSpriteCount; ++index) {
    moveBytes(frame[recordOfSprite(index)].bytes, rawSprite(raw, index), kRawSprite);
  }
  return frame;
}

MovieMemberRef rawScriptOf(ByteSpan raw, int channel) {
  if (channel != kScriptChannel && channel < kEffectChannelCount) return {};
  const ByteSpan at =
      channel == kScriptChannel ? raw : rawSprite(raw, channel - kEffectChannelCount).subspan(kRawSpriteScriptAt);
  const MovieMemberRef script = {static_cast<int16_t>(at[0] << 8 | at[1]), static_cast<int16_t>(at[2] << 8 | at[3])};
  // A script without a positive number counts as none, whatever its castLib number says.
  return script.member > 0 ? script : MovieMemberRef{};
}

// Clears what had no meaning in a 24-byte record, and may hold anything.
void keepOldFields(ChannelRecord& record, int channel) {
  constexpr size_t kEffectBytes[kEffectChannelCount] = {9, 8, 9, 9, 9, 16};
  constexpr size_t kSpriteBytes = 23;
  const bool isSprite = channel >= kEffectChannelCount;
  // For a sprite this clears green, blue, rotation and skew, all of which lie beyond byte 23.
  std::fill(record.bytes.begin() + (isSprite ? kSpriteBytes : kEffectBytes[channel]), record.bytes.end(), 0);
  if (!isSprite) return;
  using namespace sprite_field;
  // These bits share bytes 20 and 22 with fields that are kept, so they are cleared one by one.
  for (const ChannelField field : {kForeIsRgb, kBackIsRgb, kFlipH, kFlipV}) record.set(field, 0);
}

void span_MarkOldFlags(ScoreData& data) {
  constexpr int32_t kTweensPosition = 0x001;
  constexpr int32_t kTweensRotationAndSkew = 0x180;
  for (auto& [item, span] : data.spans.records) {
    // Flags of 0x001 become 0x181; spans without that bit are left alone.
    if (span.contents.flags() & kTweensPosition) span.contents.flags() |= kTweensRotationAndSkew;
  }
}

void widenRecords(ScoreData& data) {
  const int spriteCount = data.frames.header.spriteCount;
  FrameWriter writer(spriteCount);
  // Channels beyond the sprite count are not touched in the loop and stay zero.
  FrameBuffer frame(kMaxFrameChannels);
  for (FrameReader reader(data.frames); reader.next();) {
    for (int channel = 0; channel < recordOfSprite(spriteCount); ++channel) {
      // The reader only applies byte runs, so its buffer holds these records 24 bytes apart.
      // `frame()` would cut them at 48, hence the offsets into `bytes()`.
      std::copy_n(&reader.bytes()[channel * kOldRecordSize], kOldRecordSize, frame[channel].bytes.begin());
      keepOldFields(frame[channel], channel);
    }
    writer.append(frame);
  }
  // The whole `FrameData` is replaced, so the header now gives 48-byte records and the current
  // version. Whoever needs the old version must read it before.
  data.frames = std::move(writer).finish();
  span_MarkOldFlags(data);
}

// Old spans took three items, and now need a fourth. Answers the new number of each.
std::unordered_map<SpanItem, SpanItem> span_ConvertToCurrent(ScoreData& data) {
  // Empties the table first, so that the new spans do not mix with the old ones, which live on in
  // `old` until they are moved over.
  SpanTable old = std::exchange(data.spans, {});
  std::unordered_map<SpanItem, SpanItem> numbers;
  for (const SpanItem item : old.index) {
    SpanRecord& span = old.records.at(item);
    numbers[item] = span_Create(data, span.channel, span.firstFrame);
    *span_Get(data, numbers[item]) = std::move(span);
  }
  return numbers;
}

}  // namespace

Ref<ScoreData> convertRawScore(const FrameData& frames, int16_t castLib) {
  Ref<ScoreData> data = score_NewData(score_NewFrameData(kChannelRecordSize, kSpriteCountOfVersion11));
  FrameBuffer previous(recordOfSprite(kRawSpriteCount));
  // Two histories are kept: `previous` as the joining of spans sees it, `previousStored` with
  // meaningless bytes cleared, as it was encoded. Deltas must be taken against the latter, because
  // that is what a reader will have in its buffer.
  FrameBuffer previousStored = previous;
  for (FrameReader reader(frames); reader.next();) {
    const bool isOldest = frames.header.version <= kLastVersionWithoutCastLibs;
    const RawFrame widened = isOldest ? widenOldestFrame(reader.bytes(), castLib) : RawFrame{};
    // Refers to `widened` or to the reader's buffer without a copy, so both must last through this
    // pass and the reader must not advance during it.
    const ByteSpan raw = isOldest ? ByteSpan(widened) : reader.bytes();

    FrameBuffer frame = frameFromRaw(raw);
    FrameBuffer stored(frame.size());
    for (int channel = 0; channel < std::ssize(frame); ++channel) {
      const MovieMemberRef script = rawScriptOf(raw, channel);
      const ChannelEdit edit = {*data, channel, reader.frameNumber(), frame[channel], previous[channel]};
      span_AppendBehavior(*data, score_JoinSpan(edit, script, KeyFrames::WhereChanged), {script, {}});
      // Copied only after the join, so that whatever the join changes in the record is stored too.
      stored[channel] = frame[channel];
      keepOldFields(stored[channel], channel);
    }
    score_EncodeFrameWithSpans(data->frames, stored, previousStored);
    previous = std::move(frame);
    previousStored = std::move(stored);
  }
  // Has to wait until the last frame is joined, as it goes over the finished spans.
  span_MarkOldFlags(*data);
  return data;
}

void convertListScore(ScoreData& data) {
  // Must come first: `rewriteFrames` below cuts the frames into 48-byte records, and the span
  // numbers would be read from the wrong places in 24-byte ones.
  if (data.frames.header.version <= kFirstScoreVersionWithSpans) widenRecords(data);
  const auto numbers = span_ConvertToCurrent(data);
  rewriteFrames(data.frames, [&numbers](FrameBuffer& frame) {
    for (int channel = 0; channel < kMaxFrameChannels; ++channel) {
      const SpanItem item = frame[channel].get(spanFieldOf(channel));
      if (item == 0) continue;
      const auto found = numbers.find(item);
      // A number that no span in the old table has becomes 0, so the frame does not point at some
      // unrelated new span.
      frame[channel].set(spanFieldOf(channel), found == numbers.end() ? 0 : found->second);
    }
  });
  // `rewriteFrames` replaces the records but not the header, so versions 12 and 13 would otherwise
  // keep their old number.
  data.frames.header.version = kScoreVersion;
}

}  // namespace ruvi
