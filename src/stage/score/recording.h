// Rewriting a score while it plays. A recording encodes every frame that is updated into frames of its own, keeps the
// spans in step as it goes, and at its end splices those frames into the score.
//
// Channels are record numbers here. Without an open recording, every operation does nothing.
#pragma once

#include "stage/score/score.h"

namespace ruvi {

enum class RecordingMode : bool {
  Plain,      // for modules, which write frames and no spans
  WithSpans,  // for scripts
};

struct ScoreRecording {
  RecordingMode mode = RecordingMode::Plain;
  int startFrame = 0;
  int frameShift = 0;                                     // frames inserted less frames deleted
  int updatedCount = 0;                                   // how many of the score's frames the recorded ones replace
  FrameData frames;                                       // the first of them is encoded against an empty frame
  FrameBuffer previous = FrameBuffer(kMaxFrameChannels);  // the frame before the current one
  std::bitset<kMaxFrameChannels> changed;
  // By channel: the rest of a span that was split, whose frames still name the span that they were cut from.
  std::array<SpanItem, kMaxFrameChannels> pending{};
  // By channel: the span that the score held in the frame before, as it was stored.
  std::array<SpanItem, kMaxFrameChannels> storedSpans{};
};

inline bool score_IsRecording(const ScoreRecord& score) { return score.recording != nullptr; }
bool score_BeginRecording(ScoreRecord& score, RecordingMode mode);
void score_CancelRecording(ScoreRecord& score);

constexpr int kReplaceUpdatedFrames = -1;
constexpr int kReplaceAsManyAsRecorded = 0;

struct RecordingEnd {
  bool appendCurrent = false;
  int replacedCount = kReplaceUpdatedFrames;
  bool compact = true;
  int keptFrames = 0;  // frames that stay even when empty
};

// The last frame that the recording has finished with so far, in the numbering of the score that it makes.
int score_LastRecordedFrame(const ScoreRecord& score);

// Afterwards the score stands on the frame number that it stood on.
bool score_EndRecording(ScoreRecord& score, const RecordingEnd& how = {});

void score_MarkChannelChanged(ScoreRecord& score, int channel);
// A sprite keeps its filter list from frame to frame, also where nothing else of its channel changes: marks the sprite
// channels whose sprite shows other filters than the current frame's span holds, so that the frame records them.
void score_MarkChannelsWithOtherFilters(ScoreRecord& score);
// While a script records, the frame that it enters may leave a sprite's channel empty for the script to set again, and
// the recording cuts and joins the spans under the sprite as it goes. The sprite keeps its filter list through that,
// as long as the score stored the same span in the channel as in the frame before.
bool score_KeepsSpriteFilters(const ScoreRecord& score, int channel);
// Gives the channel that behaviour in the current frame, splitting its span where needed.
void score_CommitChannelEdit(ScoreRecord& score, int channel, MovieMemberRef behavior);
// Records the current frame. The caller then moves on, applies the pending spans and counts the frame.
bool score_UpdateFrame(ScoreRecord& score);
// Answers whether no channel is pending any more.
bool score_ApplyPendingSpans(ScoreRecord& score);
bool score_HasPendingSpans(const ScoreRecord& score);
// Whether a channel of the current frame changed since the frame was entered.
bool score_HasChangedChannels(const ScoreRecord& score);
void score_CountUpdatedFrame(ScoreRecord& score);

bool score_RecordInsertFrame(ScoreRecord& score);
// Removes the frame that the caller has just left without updating it.
void score_RecordDeleteFrame(ScoreRecord& score);
void score_RecordClearFrame(ScoreRecord& score);
// Records the current frame as it is, when recording, and steps.
bool score_RecordStep(ScoreRecord& score);

}  // namespace ruvi
