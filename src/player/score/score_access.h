// Reading and writing any frame of a score, for modules. Records travel as they are stored; see channel_record.h.
// Spans, and the steps of a recording, are reached directly through stage/score.
#pragma once

#include <array>
#include <optional>

#include "stage/score/recording.h"
#include "stage/stage_context.h"

namespace ruvi {

using FrameInfo = std::array<ChannelRecord, kEffectChannelCount>;

// Null when the stage has no score. Ending the access commits what was written.
Ref<ScoreRecord> plr_ScoreBeginAccess(StageContext& stage);
bool plr_ScoreEndAccess(Ref<ScoreRecord>& score);

// With `extend`, frames are made up to that one, and a recording is left open on it.
bool plr_ScoreGoToFrame(ScoreRecord& score, int frame, bool extend);
bool plr_ScoreCommit(ScoreRecord& score, const RecordingEnd& how);

// Channels count from 1.
std::optional<ChannelRecord> plr_ScoreGetChannel(ScoreRecord& score, int frame, int channel);
bool plr_ScoreSetChannel(ScoreRecord& score, int frame, int channel, const ChannelRecord& record, bool extend);
std::optional<FrameInfo> plr_ScoreGetFrame(ScoreRecord& score, int frame);
bool plr_ScoreSetFrame(ScoreRecord& score, int frame, const FrameInfo& effects, bool extend);

}  // namespace ruvi
