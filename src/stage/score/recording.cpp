#include "stage/score/recording.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "movie/cast/cast_table.h"
#include "script/collections/list.h"
#include "stage/score/span_editing.h"
#include "stage/score/span_table.h"
#include "stage/sprites/sprite_filters.h"
#include "stage/stage_context.h"
#include "stage/upcalls.h"

namespace ruvi {
namespace {

// The number that the current frame will have once the recording is spliced in.
int recordedFrame(const ScoreRecord& score) { return score.head.frame + score.recording->frameShift; }

ChannelEdit editOf(ScoreRecord& score, int channel) {
  return {*score.data, channel, recordedFrame(score), score.head.current[channel], score.recording->previous[channel]};
}

MovieRecord* movieOf(const ScoreRecord& score) { return score.ownerStage ? score.ownerStage->movie : nullptr; }

// Runs a handler of the behaviour, which may end the recording or replace the score's data.
void span_AttachBehavior(ScoreRecord& score, SpanItem item, MovieMemberRef behavior) {
  if (item == 0 || behavior.member <= 0) return;
  const Ref<ScoreData> data = score.data;
  const int channel = span_GetChannel(*data, item);
  const MovieRecord* movie = movieOf(score);
  MemberRecord* script = movie && movie->scriptEnv ? mov_GetMember(*movie, behavior) : nullptr;
  std::string parameters;
  if (script && channel >= kPaletteChannel) {
    parameters = evt_GetBehaviourDefaults(*movie->scriptEnv, *script, channel - kPaletteChannel);
  }
  span_AppendBehavior(*data, item, {behavior, std::move(parameters)});
}

// The filters of the channel's sprite, when it has a list of them.
std::optional<std::vector<SpanObjectRecord>> spriteFilters(const ScoreRecord& score, int channel) {
  StageContext* stage = score.ownerStage;
  const int index = channel - kEffectChannelCount;
  if (!stage || index < 0 || !stage->hasChannel(index) || !val_AsList(stage->sprites[index].filterList))
    return std::nullopt;
  return evt_StoreFilterList(*stage, stage->sprites[index]);
}

bool sameFilters(const ScoreData& data, SpanItem item, const std::vector<SpanObjectRecord>& filters) {
  const SpanRecord* span = span_Get(data, item);
  const std::vector<SpanObjectRecord> none;
  return std::ranges::equal(span ? span->contents.objects : none, filters, [](const auto& a, const auto& b) {
    return a.creationValue == b.creationValue && a.classId == b.classId && a.data == b.data;
  });
}

// The filters of the channel's sprite go along with the span that it begins.
void span_StoreFilters(ScoreRecord& score, SpanItem item, std::optional<std::vector<SpanObjectRecord>> filters) {
  SpanRecord* span = item != 0 && score.recording ? span_Get(*score.data, item) : nullptr;
  if (span && filters && !filters->empty()) span->contents.objects = std::move(*filters);
}

void notePending(ScoreRecord& score, int channel, SpanSplit split) {
  if (split.rest != 0) score.recording->pending[channel] = split.rest;
}

void score_CommitChannel(ScoreRecord& score, int channel, MovieMemberRef behavior) {
  if (!score.recording->changed[channel]) return;
  score.recording->changed[channel] = false;

  // A frame script is its span's behaviour, so another script always needs another span; and so do other filters,
  // which a span keeps for all of its frames.
  const ChannelEdit edit = editOf(score, channel);
  if (channel == kScriptChannel) behavior = edit.record.member(effect_field::kMember);
  const auto filters = spriteFilters(score, channel);
  const bool otherFilters = filters && edit.span() != 0 && !sameFilters(*score.data, edit.span(), *filters);
  // A sprite that only takes other filters keeps its behaviours in the span that it goes on in.
  std::vector<SpanBehavior> behaviors;
  if (edit.span() != 0 && (channel == kScriptChannel || channelContent(edit.record, channel) == 0 || otherFilters)) {
    if (channel != kScriptChannel && channelContent(edit.record, channel) != 0 && behavior.isNull()) {
      for (int i = 0; i < span_BehaviorCount(*score.data, edit.span()); ++i)
        behaviors.push_back(*span_GetBehaviorEntry(*score.data, edit.span(), i));
      if (!behaviors.empty()) behavior = behaviors.front().script;
    }
    notePending(score, channel, score_LeaveSpan(edit));
  }
  if (edit.span() != 0) return;
  const bool continues = !filters || sameFilters(*score.data, edit.previousSpan(), *filters);
  const SpanItem joined = score_JoinSpan(edit, behavior, KeyFrames::Always, continues);
  if (behaviors.empty()) {
    span_AttachBehavior(score, joined, behavior);
  } else if (joined != 0) {
    score_SetSpanBehaviors(*score.data, joined, std::move(behaviors));
  }
  span_StoreFilters(score, joined, filters);
}

void noteStoredSpans(ScoreRecord& score) {
  const FrameBuffer& stored = score.head.pristine;
  for (int channel = 0; channel < std::ssize(stored) && channel < kMaxFrameChannels; ++channel)
    score.recording->storedSpans[channel] = stored[channel].get(spanFieldOf(channel));
}

void score_EncodeRecordedFrame(ScoreRecord& score) {
  ScoreRecording& recording = *score.recording;
  if (recording.frames.header.frameCount == 0) recording.previous.assign(kMaxFrameChannels, {});
  score_EncodeFrameWithSpans(recording.frames, score.head.current, recording.previous);
  recording.previous = score.head.current;
  noteStoredSpans(score);
}

// Builds the frames of a score from stretches of others. Only the first frame of a stretch is encoded again.
class Splicer {
 public:
  explicit Splicer(const ScoreHeader& header) : out_{header, {}} {}

  // Starts with the frames that the reader has decoded.
  void takeBehind(const FrameReader& reader) {
    append(reader.behind());
    last_ = reader.frame();
  }

  void takeFrame(const FrameBuffer& frame) {
    score_EncodeFrameWithSpans(out_, frame, last_);
    last_ = frame;
  }

  void takeAhead(FrameReader& reader) {
    if (!reader.next()) return;
    takeFrame(reader.frame());
    append(reader.ahead());
    reader.skipTo(INT32_MAX);
    last_ = reader.frame();
  }

  FrameData finish() && {
    out_.header.frameCount = score_CountFrames(out_);
    return std::move(out_);
  }

 private:
  void append(ByteSpan records) { out_.records.insert(out_.records.end(), records.begin(), records.end()); }

  FrameData out_;
  FrameBuffer last_;
};

FrameData splice(const FrameData& original, const FrameData& recorded, int startFrame, int replacedCount) {
  Splicer splicer(original.header);
  FrameReader source(original);
  source.skipTo(startFrame - 1);
  splicer.takeBehind(source);

  const FrameBuffer empty(kMaxFrameChannels);
  for (int frame = source.frameNumber() + 1; frame < startFrame; ++frame) splicer.takeFrame(empty);

  FrameReader fresh(recorded);
  splicer.takeAhead(fresh);
  source.skipTo(source.frameNumber() + replacedCount);
  splicer.takeAhead(source);
  return std::move(splicer).finish();
}

}  // namespace

bool score_BeginRecording(ScoreRecord& score, RecordingMode mode) {
  if (score.recording) return true;
  // Every frame between the end of the score and the start is made, so a stray frame number must not be one.
  constexpr int kLastStartFrame = 1'000'000;
  if (!score.data || score.head.frame > std::max(kLastStartFrame, score_GetFrameCount(score))) return false;

  score.recording = std::make_unique<ScoreRecording>();
  score.recording->mode = mode;
  score.recording->startFrame = std::max(score.head.frame, 1);
  score_AllocBuffers(score, kMaxSpriteChannels);
  if (mode == RecordingMode::Plain) return true;

  score_GoToFrame(score, score.recording->startFrame - 1, Tracking::Off);
  score.recording->previous = score.head.current;
  noteStoredSpans(score);
  score_StepFrame(score, Tracking::Off);
  return true;
}

void score_CancelRecording(ScoreRecord& score) { score.recording.reset(); }

int score_LastRecordedFrame(const ScoreRecord& score) {
  // Counted from where the recording stands: a deleted frame was recorded before it went.
  return score.recording ? recordedFrame(score) - 1 : 0;
}

bool score_EndRecording(ScoreRecord& score, const RecordingEnd& how) {
  if (!score.recording) return true;
  if (how.appendCurrent) score_EncodeRecordedFrame(score);
  const std::unique_ptr<ScoreRecording> recording = std::move(score.recording);

  int replaced = how.replacedCount;
  if (replaced == kReplaceUpdatedFrames) replaced = recording->updatedCount + (how.appendCurrent ? 1 : 0);
  if (how.replacedCount == kReplaceAsManyAsRecorded) replaced = recording->frames.header.frameCount;

  // The playhead stands on the frame that it stood on among the recorded frames, where the frames inserted or deleted
  // before it have moved it.
  const int frame = score.head.frame + recording->frameShift;
  const int original = score.data->frames.header.frameCount;
  const int behind = std::min(recording->startFrame - 1, original);
  const bool endsInOriginal = original > behind + std::max(replaced, 0);
  score.data->frames = splice(score.data->frames, recording->frames, recording->startFrame, replaced);
  // Only frames that the recording added past the end of the score may go: the frames it had stay, empty or not, less
  // those that it deleted and with those that it inserted.
  const int kept = std::max(how.keptFrames, original + recording->frameShift);
  if (how.compact && !endsInOriginal) score_Compact(*score.data, kept);
  const bool loaded = score_LoadData(score, score.takesSnapshots);
  // With the frames past the end gone, the playhead stands just after the score, where it would stand after them.
  // Further on, a later recording started there would take the frames between for a gap and fill it with empty ones.
  score_GoToFrame(score, std::min(frame, score_GetFrameCount(score) + 1), Tracking::On);
  return loaded;
}

void score_MarkChannelChanged(ScoreRecord& score, int channel) {
  if (score.recording && channel >= 0 && channel < kMaxFrameChannels) score.recording->changed[channel] = true;
}

void score_MarkChannelsWithOtherFilters(ScoreRecord& score) {
  if (!score.recording || score.recording->mode != RecordingMode::WithSpans) return;
  ScoreRecording& recording = *score.recording;
  for (int channel = kEffectChannelCount; channel < kMaxFrameChannels; ++channel) {
    if (recording.changed[channel]) continue;
    const auto filters = spriteFilters(score, channel);
    if (!filters) continue;
    const ChannelEdit edit = editOf(score, channel);
    if (channelContent(edit.record, channel) != 0 && !sameFilters(*score.data, edit.span(), *filters))
      recording.changed[channel] = true;
  }
}

bool score_KeepsSpriteFilters(const ScoreRecord& score, int channel) {
  if (!score.recording || score.recording->mode != RecordingMode::WithSpans) return false;
  const FrameBuffer& stored = score.head.pristine;
  return channel < std::ssize(stored) &&
         stored[channel].get(spanFieldOf(channel)) == score.recording->storedSpans[channel];
}

void score_CommitChannelEdit(ScoreRecord& score, int channel, MovieMemberRef behavior) {
  if (!score.recording || channel < 0 || channel >= kMaxFrameChannels) return;
  const Ref<ScoreRecord> hold(&score);
  if (behavior.isNull()) behavior = {};
  score_ApplyPendingSpans(score);
  score_CommitChannel(score, channel, behavior);
  if (!score.recording) return;
  const SpanSplit split = splitSpanForBehavior(editOf(score, channel), behavior);
  notePending(score, channel, split);
  span_AttachBehavior(score, split.own, behavior);
}

bool score_UpdateFrame(ScoreRecord& score) {
  if (!score.recording) return true;
  if (score.recording->mode == RecordingMode::WithSpans && score.recording->changed.any()) {
    for (int channel = 0; channel < kMaxFrameChannels; ++channel) score_CommitChannel(score, channel, {});
  }
  score_EncodeRecordedFrame(score);
  return true;
}

bool score_ApplyPendingSpans(ScoreRecord& score) {
  if (!score.recording) return true;
  const int frame = recordedFrame(score);
  for (int channel = 0; channel < kMaxFrameChannels; ++channel) {
    SpanItem& item = score.recording->pending[channel];
    if (item == 0) continue;
    const SpanRecord* span = span_Get(*score.data, item);
    if (span && span->covers(frame)) {
      ChannelRecord& record = score.head.current[channel];
      record.set(spanFieldOf(channel), item);
      if (channel >= kEffectChannelCount && frame == span->firstFrame) record.set(sprite_field::kTweened, false);
    }
    // A damaged span may claim frames that the score does not have.
    if (!span || frame >= span->lastFrame || score.head.frame > score_GetFrameCount(score)) item = 0;
  }
  return !score_HasPendingSpans(score);
}

bool score_HasPendingSpans(const ScoreRecord& score) {
  return score.recording && std::ranges::any_of(score.recording->pending, [](SpanItem item) { return item != 0; });
}

bool score_HasChangedChannels(const ScoreRecord& score) { return score.recording && score.recording->changed.any(); }

void score_CountUpdatedFrame(ScoreRecord& score) {
  if (score.recording) ++score.recording->updatedCount;
}

bool score_RecordInsertFrame(ScoreRecord& score) {
  if (!score.recording) return true;
  score_UpdateFrame(score);
  const int frame = recordedFrame(score);
  insertFrameIntoSpans(*score.data, frame);
  ++score.recording->frameShift;
  if (MovieRecord* movie = movieOf(score)) plr_ShiftMarkers(*movie->context, score.ownerStage, frame, 1);
  return true;
}

void score_RecordDeleteFrame(ScoreRecord& score) {
  if (!score.recording) return;
  const int frame = recordedFrame(score) - 1;
  score.recording->changed.reset();
  deleteFrameFromSpans(*score.data, frame);
  --score.recording->frameShift;
  if (MovieRecord* movie = movieOf(score)) {
    plr_DeleteMarkersInRange(*movie->context, score.ownerStage, frame, frame);
    plr_ShiftMarkers(*movie->context, score.ownerStage, frame, -1);
  }
}

void score_RecordClearFrame(ScoreRecord& score) {
  if (!score.recording) return;
  for (int channel = 0; channel < kMaxFrameChannels; ++channel) {
    const ChannelEdit edit = editOf(score, channel);
    if (edit.span() != 0) notePending(score, channel, score_LeaveSpan(edit));
    edit.record = {};
  }
}

bool score_RecordStep(ScoreRecord& score) {
  if (score.recording) {
    score_EncodeRecordedFrame(score);
    score_CountUpdatedFrame(score);
  }
  return score_StepFrame(score, Tracking::Off);
}

}  // namespace ruvi
