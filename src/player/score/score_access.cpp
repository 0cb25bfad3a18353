/*
 * Reads and writes single frames of a score by first making the wanted frame the current one and
 * then copying records out of or into it. Every getter and setter goes through plr_ScoreGoToFrame,
 * which also opens a recording when `extend` asks for one. That recording stays open over several
 * calls until plr_ScoreCommit or plr_ScoreEndAccess closes it.
 */
#include "player/score/score_access.h"

#include "movie/records/movie_record.h"

namespace ruvi {
namespace {

// A recording moves forward one step at a time, so an earlier frame is reached by rewinding: from
// 8 to 5 it rewinds and then steps up to 5.
void plr_ScoreStepToFrame(ScoreRecord& score, int frame) {
  if (score_GetCurrentFrame(score) > frame) score_Rewind(score);
  while (score_GetCurrentFrame(score) < frame) score_RecordStep(score);
}

// Goes to the last frame, and records empty ones from there on.
bool extendTo(ScoreRecord& score, int frame) {
  score_GoToFrame(score, score_GetFrameCount(score) + 1, Tracking::Off);
  if (!score_BeginRecording(score, RecordingMode::Plain)) return false;
  plr_ScoreStepToFrame(score, frame);
  return true;
}

bool reachesChannel(ScoreRecord& score, int frame, int channel, bool extend) {
  // The channel is checked first, so a bad one neither moves the playhead of the score nor makes
  // frames.
  return channel >= 1 && channel <= score_GetSpriteChannelCount(score) && plr_ScoreGoToFrame(score, frame, extend);
}

}  // namespace

Ref<ScoreRecord> plr_ScoreBeginAccess(StageContext& stage) {
  return stage.score && stage.score->data ? stage.score : nullptr;
}

bool plr_ScoreEndAccess(Ref<ScoreRecord>& score) {
  // The caller's reference is emptied before the commit, so ending the same access twice does
  // nothing the second time and answers true.
  const Ref<ScoreRecord> ended = std::exchange(score, nullptr);
  return !ended || plr_ScoreCommit(*ended, {.appendCurrent = true});
}

bool plr_ScoreGoToFrame(ScoreRecord& score, int frame, bool extend) {
  constexpr int kLastFrameToMake = 1'000'000;
  const int count = score_GetFrameCount(score);
  // The limit holds for frames to be made; a score that is already longer can still be reached up
  // to its end.
  if (frame <= 0 || frame > std::max(count, kLastFrameToMake)) return false;
  // While recording, `extend` makes no difference: stepping goes to the frame either way.
  if (score_IsRecording(score)) return plr_ScoreStepToFrame(score, frame), true;
  if (frame > count) return extend && extendTo(score, frame);
  if (frame != score_GetCurrentFrame(score) && !score_GoToFrame(score, frame, Tracking::Off)) return false;
  return !extend || score_BeginRecording(score, RecordingMode::Plain);
}

bool plr_ScoreCommit(ScoreRecord& score, const RecordingEnd& how) {
  if (!score_IsRecording(score)) return true;
  // Marked before the recording ends, so the movie counts as modified even if ending it fails.
  if (score.ownerStage) score.ownerStage->movie->modified = true;
  return score_EndRecording(score, how);
}

std::optional<ChannelRecord> plr_ScoreGetChannel(ScoreRecord& score, int frame, int channel) {
  return reachesChannel(score, frame, channel, false) ? std::optional(score.sprite(channel - 1)) : std::nullopt;
}

bool plr_ScoreSetChannel(ScoreRecord& score, int frame, int channel, const ChannelRecord& record, bool extend) {
  if (!reachesChannel(score, frame, channel, extend)) return false;
  score.sprite(channel - 1) = record;
  return true;
}

std::optional<FrameInfo> plr_ScoreGetFrame(ScoreRecord& score, int frame) {
  if (!plr_ScoreGoToFrame(score, frame, false)) return std::nullopt;
  FrameInfo effects;
  // The effect channels are the first records of the current frame, ahead of the sprites.
  std::copy_n(score.head.current.begin(), effects.size(), effects.begin());
  return effects;
}

bool plr_ScoreSetFrame(ScoreRecord& score, int frame, const FrameInfo& effects, bool extend) {
  if (!plr_ScoreGoToFrame(score, frame, extend)) return false;
  std::ranges::copy(effects, score.head.current.begin());
  return true;
}

}  // namespace ruvi
