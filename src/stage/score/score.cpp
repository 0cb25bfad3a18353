/*
 * Moves a playhead through a score's delta-encoded frames and keeps the frame it stands on
 * decoded. In ordinary playback each delta goes into two buffers: pristine, which holds what the
 * score alone says, and current, which also carries what scripts wrote. Tracked moves save puppets
 * before decoding and restore them after. Deltas only run forward, so going back means a rewind,
 * and snapshots taken at loading shorten the way. Changed data has to pass through score_LoadData,
 * because the snapshots' read positions fit only the records they were taken from.
 */
#include "stage/score/score.h"

#include <algorithm>
#include <utility>

#include "stage/score/cast_translation.h"
#include "stage/score/overrides.h"
#include "stage/score/recording.h"

namespace ruvi {
namespace {

constexpr int kSnapshotSpacing = 50;   // frames; a shorter score needs no snapshots
constexpr size_t kEvenSnapshots = 10;  // spread over a score of moderate length
// A longer score takes a snapshot every so many frame buffers' worth of records, which bounds the records decoded to
// reach any frame, while the snapshots take no more than a quarter of the memory of the records.
constexpr size_t kSnapshotBuffers = 4;
constexpr uint32_t kNewestProduct = 0x1201;
constexpr uint32_t kFirstModernProduct = 0x1000;

void clear(FrameBuffer& frame) { std::ranges::fill(frame, ChannelRecord{}); }

// A playing score applies each delta to the frame as played, so that what a script left in a channel stays until the
// score writes there. A recording must see the score alone, and a film loop's castLib numbers are mapped only once.
bool decodeNext(ScoreRecord& score) {
  Playhead& head = score.head;
  const Bytes& records = score.data->frames.records;
  const auto next = score_DecodeFrame(records, head.readPosition, bytesOf(head.pristine));
  if (score.recording || score.filmLoop.movie) {
    head.current = head.pristine;
    score_MapFrameCastLibs(score);
  } else {
    // Starts from the same read position as the decoding into pristine, so the position may move
    // only after both.
    score_DecodeFrame(records, head.readPosition, bytesOf(head.current));
    for (const int channel : score.overrides.released) {
      if (channel < std::ssize(head.current)) head.current[channel] = head.pristine[channel];
    }
  }
  score.overrides.released.clear();
  // A failed decoding puts the position at the end of the records, so the next step finds the
  // score finished and does not read the same data again.
  head.readPosition = next.value_or(records.size());
  return next.has_value();
}

// Palette and tempo carry over: a frame that names none leaves the last ones in force. After a
// step, previousPalette differs from palette only if that frame brought another palette.
void notePaletteAndTempo(ScoreRecord& score) {
  Playhead& head = score.head;
  head.previousPalette = head.palette;
  const MovieMemberRef palette = score.effect(kPaletteChannel).member(effect_field::kMember);
  if (palette.castLib != 0 && palette.member != 0) head.palette = palette;
  const ChannelRecord& tempo = score.effect(kTempoChannel);
  if (tempo.get(tempo_field::kWaitCode) == kWaitTempo)
    head.tempo = static_cast<int16_t>(tempo.get(tempo_field::kArgument));
}

bool isAtEnd(const ScoreRecord& score) { return score.head.readPosition >= score.data->frames.records.size(); }

std::vector<SavedChannel> channelsToKeep(const ScoreRecord& score, Tracking tracking) {
  return tracking == Tracking::On && !score.recording ? score_SavePuppets(score) : std::vector<SavedChannel>();
}

void restoreSnapshot(ScoreRecord& score, int frame) {
  // Finds the last snapshot at or before the frame: with snapshots at 51 and 101, frame 100 takes
  // 51 and frame 101 takes 101. This needs ascending order, which holds because takeSnapshots
  // reads forward.
  const auto after = std::ranges::upper_bound(score.snapshots, frame, {}, &KeyFrameSnapshot::frame);
  if (after == score.snapshots.begin()) return;
  const KeyFrameSnapshot& snapshot = *std::prev(after);
  Playhead& head = score.head;
  head.pristine = snapshot.buffer;
  head.pristine.resize(head.current.size());
  head.current = head.pristine;
  score_MapFrameCastLibs(score);
  head.frame = snapshot.frame;
  head.readPosition = snapshot.readPosition;
  head.palette = snapshot.palette;
  if (snapshot.tempo) head.tempo = *snapshot.tempo;
}

// Snapshots are spread evenly over the bytes of the score, since decoding costs by the byte.
void takeSnapshots(ScoreRecord& score) {
  const FrameData& frames = score.data->frames;
  if (frames.header.frameCount < kSnapshotSpacing) return;
  const size_t length = kScoreHeaderSize + frames.records.size();
  int notBefore = std::min(frames.header.frameCount / 2, kSnapshotSpacing);
  MovieMemberRef palette;
  std::optional<int16_t> tempo;
  FrameReader reader(frames);
  // A score of 11,000 bytes gives a step of 1,000, or less if four frame buffers are smaller than
  // that.
  const size_t step =
      std::min(length / (kEvenSnapshots + 1), kSnapshotBuffers * reader.frame().size() * sizeof(ChannelRecord));
  while (reader.next()) {
    const MovieMemberRef named = reader.frame()[kPaletteChannel].member(effect_field::kMember);
    if (named.castLib != 0 && named.member != 0) palette = named;
    const ChannelRecord& tempoRecord = reader.frame()[kTempoChannel];
    if (tempoRecord.get(tempo_field::kWaitCode) == kWaitTempo)
      tempo = static_cast<int16_t>(tempoRecord.get(tempo_field::kArgument));
    // The position just behind this frame's record, from which a restored playhead decodes the
    // following frame.
    const size_t position = reader.behind().size();
    const size_t due = score.snapshots.size() * step;
    // Enough frames and enough bytes must both have passed. With 60 frames, notBefore starts at 30
    // and due at 0, so frame 31 is taken; the next limit, 80, is never reached.
    if (reader.frameNumber() <= notBefore || kScoreHeaderSize + position < due) continue;
    score.snapshots.push_back({reader.frameNumber(), reader.frame(), position, palette, tempo});
    notBefore += kSnapshotSpacing;
  }
}

}  // namespace

// Both are defined here because the record owns a ScoreRecording, which is a complete type only
// once recording.h is included.
ScoreRecord::ScoreRecord() = default;
ScoreRecord::~ScoreRecord() = default;

Ref<ScoreRecord> score_New(PlayerRecord* player, int16_t tempo, StageContext* ownerStage) {
  Ref<ScoreRecord> score = makeRef<ScoreRecord>();
  score->player = player;
  score->ownerStage = ownerStage;
  score->movieTempo = tempo;
  score->head.tempo = tempo;
  score_AllocBuffers(*score, kMaxSpriteChannels);
  return score;
}

void score_AllocBuffers(ScoreRecord& score, int spriteChannels) {
  for (FrameBuffer* buffer : {&score.head.current, &score.head.pristine, &score.head.applied}) {
    // A recording indexes the current frame by channel up to the maximum, so while one is open the
    // requested count is ignored.
    buffer->resize(recordOfSprite(score.recording ? kMaxSpriteChannels : spriteChannels));
    buffer->shrink_to_fit();
  }
}

// Rewinds before looking at the data, so a score that has none still stands cleared at frame 0.
// The snapshot choice is remembered because score_EndRecording loads the spliced data with the
// same one.
bool score_LoadData(ScoreRecord& score, bool buildSnapshots) {
  score.snapshots.clear();
  score.takesSnapshots = buildSnapshots;
  score_Rewind(score);
  if (!score.data) return false;
  score.spriteChannelCount = std::clamp(score.data->frames.header.spriteCount, 1, kMaxSpriteChannels);
  score_AllocBuffers(score, score.spriteChannelCount);
  if (!score_IsPlayable(*score.data)) return false;
  if (buildSnapshots) takeSnapshots(score);
  return true;
}

bool score_SetData(ScoreRecord& score, Ref<ScoreData> data, uint32_t productVersion, bool buildSnapshots) {
  score.data = std::move(data);
  score.productVersion = productVersion != 0 ? productVersion : kNewestProduct;
  return score_LoadData(score, buildSnapshots);
}

void score_Rewind(ScoreRecord& score) {
  Playhead& head = score.head;
  clear(head.current);
  clear(head.pristine);
  head.frame = 0;
  head.readPosition = 0;
  head.palette = {};
  head.tempo = score.movieTempo;
}

// The frame number advances even past the last record. There the frame is emptied except for kept
// channels, and the step succeeds only for a recording, which can add frames beyond the end.
bool score_StepFrame(ScoreRecord& score, Tracking tracking) {
  if (!score.data) return false;
  const auto kept = channelsToKeep(score, tracking);
  if (score.head.frame < INT32_MAX) ++score.head.frame;
  if (isAtEnd(score)) {
    clear(score.head.current);
    clear(score.head.pristine);
    score_RestorePuppets(score, kept);
    return score.recording != nullptr;
  }
  const bool decoded = decodeNext(score);
  score_RestorePuppets(score, kept);
  // Follows the restoring, so that with tracking on a puppeted palette or tempo record is read in
  // place of the score's.
  notePaletteAndTempo(score);
  return decoded;
}

bool score_GoToFrame(ScoreRecord& score, int frame, Tracking tracking) {
  if (!score.data) return false;
  frame = std::max(frame, 0);
  // Saved once for the whole trip, before a rewind can clear the records; the steps in between run
  // untracked.
  const auto kept = channelsToKeep(score, tracking);
  if (frame < score.head.frame || frame == 0) score_Rewind(score);
  restoreSnapshot(score, frame);

  bool arrived = true;
  // One step may run past the end, which empties the frame, and then the loop stops. From the
  // start of a 10-frame score, going to frame 1000 takes 11 steps, and the number is set directly
  // afterwards.
  for (bool pastEnd = false; score.head.frame < frame && !pastEnd;) {
    pastEnd = isAtEnd(score);
    arrived &= score_StepFrame(score, Tracking::Off);
  }
  score_RestorePuppets(score, kept);
  score.head.frame = frame;
  return arrived;
}

void score_SyncAppliedFrame(ScoreRecord& score) {
  score.head.applied = score.head.current;
  score.head.appliedFrame = score.head.frame;
}

bool score_SetSpriteChannelCount(ScoreRecord& score, int count) {
  score.spriteChannelCount = std::clamp(count, 1, kMaxSpriteChannels);
  if (score.data) {
    ScoreHeader& header = score.data->frames.header;
    // score_LoadData takes the count from the header, so it is stored there to outlast a reload.
    // channelCount can grow here but never shrinks.
    header.spriteCount = score.spriteChannelCount;
    header.channelCount = std::max(header.channelCount, recordOfSprite(header.spriteCount));
  }
  score_AllocBuffers(score, score.spriteChannelCount);
  score_NotifyChange(score, MovieChange::ScoreReplaced);
  return true;
}

void score_SetPalette(ScoreRecord& score, MovieMemberRef palette) {
  score.head.previousPalette = std::exchange(score.head.palette, palette);
}

// Lasts until a decoded frame sets a tempo of its own or a rewind brings back movieTempo, which
// stays untouched here.
void score_SetTempo(ScoreRecord& score, int16_t tempo) {
  score.head.tempo = tempo;
  score_NotifyChange(score, MovieChange::Tempo);
}

bool score_IsOldProductVersion(const ScoreRecord& score) { return score.productVersion < kFirstModernProduct; }

void score_SetFilmLoopSource(ScoreRecord& score, MovieRecord* movie, int castLib) { score.filmLoop = {movie, castLib}; }

void score_NotifyChange(ScoreRecord& score, MovieChange change) { mov_NotifyMovieChange(score.ownerStage, change); }

// The copy includes the frame buffers but not the overrides, which stay with the score. During a
// recording nothing is saved and the playhead does not move.
std::optional<Playhead> score_SaveState(ScoreRecord& score) {
  if (score.recording) return std::nullopt;
  Playhead saved = score.head;
  score_Rewind(score);
  return saved;
}

void score_RestoreState(ScoreRecord& score, Playhead saved) { score.head = std::move(saved); }

}  // namespace ruvi
