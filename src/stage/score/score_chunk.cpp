/*
 * Turns the stored bytes of a score into ScoreData and back. decodeScore first tells bare frames
 * from an item list; for a list, decodeList takes in the frames before the spans, because the
 * version in the frame header decides how SpanReader decodes texts and objects. On the way back
 * SpanWriter lays out the items of the spans and leaves the slots of the frames and the reserved
 * bytes for encodeScore to fill. score_LoadChunk and score_WriteChunk add the stream, the player's
 * errors and the translation of castLib numbers.
 */
#include "stage/score/score_chunk.h"

#include <algorithm>

#include "movie/records/movie_versions.h"
#include "movie/records/player_record.h"
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/lists/item_list.h"
#include "platform/streams/buf_stream.h"
#include "platform/text/encoding.h"
#include "platform/text/text.h"
#include "stage/score/cast_translation.h"
#include "stage/score/old_versions.h"
#include "stage/score/span_table.h"

namespace ruvi {
namespace {

enum ScoreItem { kFramesItem, kIndexItem, kReservedItem };
enum SpanItemOffset { kBehaviorsOffset = 1, kNameOffset, kObjectsOffset };

constexpr size_t kShortestChunk = 12;
// Ten words of 4 bytes and at least one key frame: 40 + 4.
constexpr size_t kSpanRecordSize = 44;
constexpr size_t kBehaviorSize = 8;
constexpr size_t kWordSize = 4;
// Leaves room for the frames that a recording inserts.
constexpr int kMaxSpanFrame = INT32_MAX / 2;

bool hasModuleObjects(const ScoreData& data) { return data.frames.header.version >= kScoreVersion; }

// Plausible ranges alone mark the raw form, so loosening one raises the chance that the first
// words of an item list pass for a frame header.
bool isRawFrameData(const ScoreHeader& header) {
  constexpr int kFewestChannels = 50;
  constexpr int kSmallestRecord = 20;
  return header.usedLength >= kScoreHeaderSize && header.firstFrameOffset == kScoreHeaderSize &&
         header.version <= kScoreVersion && header.recordSize >= kSmallestRecord &&
         header.recordSize <= kChannelRecordSize && header.channelCount >= kFewestChannels &&
         header.channelCount <= kMaxFrameChannels && header.spriteCount >= 1 &&
         header.spriteCount <= kMaxSpriteChannels;
}

// Good for one reading: the budget runs down and overdrawn_ stays set. It keeps references to the
// list and the origin, so both have to outlive it.
class SpanReader {
 public:
  SpanReader(const ItemList& list, size_t chunkSize, const ScoreOrigin& origin)
      : list_(list), origin_(origin), budget_(chunkSize * kMaxSharing) {}

  bool score_SwapSpansFromFile(ScoreData& data) {
    isCurrent_ = hasModuleObjects(data);
    ByteReader in(item(kIndexItem));
    // An index too short for a count stands for no spans. The count is held against the bytes
    // behind it: an item of 12 bytes can name (12 - 4) / 4 = 2 spans at most.
    const int32_t count = in.remaining() >= kWordSize ? in.i32() : 0;
    if (count < 0 || static_cast<size_t>(count) > in.remaining() / kWordSize) return false;

    SpanTable& table = data.spans;
    // New spans are numbered from here, past the stored items, so none takes a number already in
    // use. The last span may lack its companion items: in a list of 8 items with a span at 7, the
    // loop raises 8 to 7 + 4 = 11.
    table.nextItem = std::max(static_cast<SpanItem>(list_.count()), kFirstSpanItem);
    for (int32_t i = 0; i < count; ++i) {
      const SpanItem number = in.i32();
      auto span = number >= kFirstSpanItem ? readSpan(number) : std::nullopt;
      // overdrawn_ is asked after readSpan because item() answers an exhausted budget with empty
      // bytes, which would look like a span without name or behaviours. A number listed twice
      // fails at emplace.
      if (!span || overdrawn_ || !table.records.emplace(number, std::move(*span)).second) return false;
      table.index.push_back(number);
      table.nextItem = std::max(table.nextItem, number + kItemsPerSpan);
    }
    return true;
  }

 private:
  // Items may be named more than once, and each use is a copy.
  static constexpr size_t kMaxSharing = 16;

  // Charges each read against the budget: a chunk of 1000 bytes may yield 16000 bytes of items in
  // all. Once that is overdrawn, further items come back empty, which ends the loops that read
  // them.
  ByteSpan item(int32_t number) {
    const ByteSpan bytes = list_.item(number);
    overdrawn_ |= bytes.size() > budget_;
    if (overdrawn_) return {};
    budget_ -= bytes.size();
    return bytes;
  }

  // Numbers below kFirstSpanItem, such as the 0 that writeBehaviors stores for no parameters, give
  // an empty text. A text that cannot be converted becomes empty too, without failing the score.
  std::string text(int32_t number) {
    const std::string_view stored = number >= kFirstSpanItem ? asText(item(number)) : std::string_view();
    // We save the current version in UTF-8, whatever the age of the movie around it.
    if (isCurrent_ && (!origin_.macText || txt_IsValidUtf8(stored))) return std::string(stored);
    return txt_ToUtf8(stored, origin_.macText ? kCodePageMacRoman : txt_GetSystemCodePage()).value_or("");
  }

  std::optional<SpanRecord> readSpan(SpanItem number) {
    ByteReader in(item(number));
    if (in.remaining() < kSpanRecordSize) return std::nullopt;
    SpanRecord span;
    span.firstFrame = in.i32();
    span.lastFrame = in.i32();
    for (int32_t& word : span.contents.leadingWords) word = in.i32();
    span.channel = in.i32();
    for (int32_t& word : span.contents.trailingWords) word = in.i32();
    // Clears the {0} that a new SpanRecord starts with. The size check has left at least one word
    // here, so the list does not stay empty.
    for (span.keyFrames.clear(); in.remaining() >= kWordSize;) span.keyFrames.push_back(in.i32());
    if (span.channel < 0 || span.channel >= kMaxFrameChannels) return std::nullopt;
    if (span.firstFrame < 0 || span.firstFrame > span.lastFrame || span.lastFrame > kMaxSpanFrame) return std::nullopt;

    span.contents.behaviors = readBehaviors(number + kBehaviorsOffset);
    span.contents.name = text(number + kNameOffset);
    if (isCurrent_) span.contents.objects = score_SwapSpanObjects(number + kObjectsOffset);
    return span;
  }

  std::vector<SpanBehavior> readBehaviors(int32_t number) {
    std::vector<SpanBehavior> behaviors;
    for (ByteReader in(item(number)); in.remaining() >= kBehaviorSize;) {
      // Braces make the reads happen from left to right: castLib, member, then text item. As
      // arguments of a function call their order would be unspecified.
      behaviors.push_back({{in.i16(), in.i16()}, text(in.i32())});
    }
    return behaviors;
  }

  // A damaged object is left out.
  std::vector<SpanObjectRecord> score_SwapSpanObjects(int32_t number) {
    std::vector<SpanObjectRecord> objects;
    for (ByteReader numbers(item(number)); numbers.remaining() >= kWordSize;) {
      ByteReader in(item(numbers.i32()));
      SpanObjectRecord object = {in.u32(), in.i32(), readZunId(in), toBytes(in.bytes(in.u32()))};
      if (in.ok()) objects.push_back(std::move(object));
    }
    return objects;
  }

  const ItemList& list_;
  const ScoreOrigin& origin_;
  size_t budget_;
  bool overdrawn_ = false;
  bool isCurrent_ = false;
};

// Texts and objects get the items behind the last span.
class SpanWriter {
 public:
  // Reserves the slots of the spans before append adds anything, so no text lands among them. The
  // index is in play order, not by number, hence the maximum: spans 11 and 3 need 15 items, and
  // the first text becomes item 15. Unused numbers stay as empty items, because the frames refer
  // to spans by number.
  explicit SpanWriter(const ScoreData& data) : data_(data), items_(kFirstSpanItem) {
    for (const SpanItem item : data.spans.index) items_.resize(std::max<size_t>(items_.size(), item + kItemsPerSpan));
  }

  std::vector<Bytes> score_SwapSpansToFile() && {
    ByteWriter index;
    index.i32(span_Count(data_));
    for (const SpanItem item : data_.spans.index) {
      index.i32(item);
      writeSpan(item, *span_Get(data_, item));
    }
    items_[kIndexItem] = index.take();
    return std::move(items_);
  }

 private:
  int32_t append(Bytes bytes) {
    items_.push_back(std::move(bytes));
    return static_cast<int32_t>(items_.size() - 1);
  }

  void writeSpan(SpanItem item, const SpanRecord& span) {
    const SpanContents& contents = span.contents;
    ByteWriter out;
    out.i32(span.firstFrame);
    out.i32(span.lastFrame);
    for (const int32_t word : contents.leadingWords) out.i32(word);
    out.i32(span.channel);
    for (const int32_t word : contents.trailingWords) out.i32(word);
    for (const int32_t offset : span.keyFrames) out.i32(offset);
    items_[item] = out.take();
    // The right side of an assignment is evaluated first, so the slot is looked up after append
    // may have moved items_. A reference to the slot taken before the call could dangle.
    items_[item + kBehaviorsOffset] = writeBehaviors(contents.behaviors);
    items_[item + kNameOffset] = toBytes(contents.name);
    if (hasModuleObjects(data_)) items_[item + kObjectsOffset] = writeObjects(contents.objects);
  }

  Bytes writeBehaviors(const std::vector<SpanBehavior>& behaviors) {
    ByteWriter out;
    for (const auto& [script, parameters] : behaviors) {
      out.i16(script.castLib);
      out.i16(script.member);
      out.i32(parameters.empty() ? 0 : append(toBytes(parameters)));
    }
    return out.take();
  }

  Bytes writeObjects(const std::vector<SpanObjectRecord>& objects) {
    ByteWriter numbers;
    for (const SpanObjectRecord& object : objects) {
      ByteWriter out;
      out.u32(object.reserved);
      out.i32(object.creationValue);
      writeZunId(out, object.classId);
      out.u32(static_cast<uint32_t>(object.data.size()));
      out.bytes(object.data);
      numbers.i32(append(out.take()));
    }
    return numbers.take();
  }

  const ScoreData& data_;
  std::vector<Bytes> items_;
};

DecodedScore decodeList(const ItemList& list, size_t chunkSize, const ScoreOrigin& origin) {
  Ref<ScoreData> data = score_NewData(readFrameData(list.item(kFramesItem)));
  data->reserved = toBytes(list.item(kReservedItem));
  if (!SpanReader(list, chunkSize, origin).score_SwapSpansFromFile(*data)) return {{}, ScoreProblem::Damaged};

  ScoreHeader& header = data->frames.header;
  // Up to and including the first version with spans, the stored count gives way to one taken from
  // the frames themselves.
  if (header.version <= kFirstScoreVersionWithSpans) header.frameCount = score_CountFrames(data->frames);
  if (header.version > kLastRawScoreVersion && header.version < kFirstScoreVersionWithSpans) {
    return {data, ScoreProblem::UnreleasedVersion};
  }
  // Comes after the spans, whose texts are read by the version as stored.
  if (header.version < kScoreVersion) convertListScore(*data);
  return {data};
}

}  // namespace

DecodedScore decodeScore(ByteSpan chunk, const ScoreOrigin& origin) {
  if (chunk.size() < kShortestChunk) return {{}, ScoreProblem::Damaged};
  if (const auto header = score_ParseHeader(chunk); header && isRawFrameData(*header)) {
    // Null without a problem: the caller gets no score, and no player error is set.
    if (header->version > kLastRawScoreVersion) return {};
    return {convertRawScore(readFrameData(chunk), origin.ownCastLib)};
  }
  const auto list = ItemList::read(chunk);
  return list ? decodeList(*list, chunk.size(), origin) : DecodedScore{{}, ScoreProblem::Damaged};
}

Bytes encodeScore(const ScoreData& data) {
  std::vector<Bytes> items = SpanWriter(data).score_SwapSpansToFile();
  items[kFramesItem] = writeFrameData(data.frames);
  items[kReservedItem] = data.reserved;
  return ItemList(std::move(items)).write();
}

Ref<ScoreData> score_LoadChunk(BufStream& stream, uint32_t length, MovieRecord& movie, bool translate,
                               CastLibRecord* cast) {
  const std::optional<Bytes> chunk = stream.readBytes(length);
  if (!chunk) return {};
  const ScoreOrigin origin = {.macText = mov_GetProductVersion(movie.config) < kProductWithUtf8,
                              .ownCastLib = cast ? kOwnCastLib : int16_t{1}};
  const auto [data, problem] = decodeScore(*chunk, origin);
  if (problem == ScoreProblem::Damaged) err_SetPlayerError(playerOf(movie), PlayerError::DamagedData);
  // A score of a version that was never released is still used, so its error is recorded as the latest but not left
  // standing as the current one, where it would answer for the entry point that read the score: the next go would
  // take itself for failed, and a movie of one frame would end.
  if (problem == ScoreProblem::UnreleasedVersion) {
    PlayerRecord& player = playerOf(movie);
    const ErrorRecord before = player.errors.current;
    err_SetPlayerError(player, PlayerError::UnsupportedScoreVersion);
    player.errors.current = before;
  }
  if (data && translate && cast) {
    score_TranslateCastLibs(*data, cast_GetCastLibNumberMap(*cast, CastLibMapKind::StoredToMovie, movie));
  }
  return data;
}

std::optional<uint32_t> score_WriteChunk(const ScoreData& data, BufStream* stream, MovieRecord& movie, bool translate,
                                         CastLibRecord* cast) {
  // Translation changes the numbers in place, so it works on a copy and the caller's score keeps
  // the movie's numbers. A call that only measures still encodes everything.
  Ref<ScoreData> translated;
  if (translate && cast) {
    translated = score_CopyData(data);
    score_TranslateCastLibs(*translated, cast_GetCastLibNumberMap(*cast, CastLibMapKind::MovieToStored, movie));
  }
  const Bytes chunk = encodeScore(translated ? *translated : data);
  if (stream && !stream->write(chunk)) return std::nullopt;
  return static_cast<uint32_t>(chunk.size());
}

}  // namespace ruvi
