// How spans follow the edits of one channel in one frame: by growing, shrinking and splitting.
#pragma once

#include "stage/score/score_data.h"

namespace ruvi {

struct MovieRecord;

// One channel in the frame that is being written.
struct ChannelEdit {
  ScoreData& data;
  int channel;  // a record number
  int frame;
  ChannelRecord& record;
  const ChannelRecord& previous;  // the same channel one frame earlier

  SpanItem span() const { return record.get(spanFieldOf(channel)); }
  SpanItem previousSpan() const { return previous.get(spanFieldOf(channel)); }
};

enum class FrameInSpan { Outside, Only, First, Last, Inside };
FrameInSpan score_ClassifyFrameInSpan(const SpanRecord& span, int frame);

enum class KeyFrames : bool { WhereChanged, Always };

// Continues the span of the frame before, unless `continues` is false, or starts one. Answers a new span, which still
// lacks `behavior`; else 0.
SpanItem score_JoinSpan(const ChannelEdit& edit, MovieMemberRef behavior, KeyFrames keyFrames, bool continues = true);

struct SpanSplit {
  SpanItem own = 0;   // the span that the frame now has to itself, without behaviours
  SpanItem rest = 0;  // a new span for the frames after it
};

// Takes the frame out of the channel's span.
SpanSplit score_LeaveSpan(const ChannelEdit& edit);
// Makes room for another first behaviour in this frame alone.
SpanSplit splitSpanForBehavior(const ChannelEdit& edit, MovieMemberRef behavior);

void deleteFrameFromSpans(ScoreData& data, int frame);
void insertFrameIntoSpans(ScoreData& data, int frame);

}  // namespace ruvi
