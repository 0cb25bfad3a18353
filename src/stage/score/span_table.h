// Finding, making and changing the spans of a score. Every operation takes an item number that names no span calmly:
// it does nothing and answers 0 or an empty result.
#pragma once

#include <span>
#include <string_view>

#include "stage/score/score_data.h"

namespace ruvi {

// Null when there is no such span. The pointer lasts until that span is deleted.
SpanRecord* span_Get(ScoreData& data, SpanItem item);
const SpanRecord* span_Get(const ScoreData& data, SpanItem item);

int span_Count(const ScoreData& data);
SpanItem span_ItemAt(const ScoreData& data, int position);  // positions count from 1, in play order
// The position of the first span that covers the frame on one of the channels.
int span_Find(const ScoreData& data, int frame, int lowestChannel, int highestChannel);
// The sprite channel, from 1, whose span has that name in that frame.
int span_FindSpriteByName(const ScoreData& data, int frame, std::string_view name);

// The new span is open: it has no last frame yet.
SpanItem span_Create(ScoreData& data, int channel, int firstFrame);
bool span_Delete(ScoreData& data, SpanItem item);
// Puts the index back into play order after first frames were changed in place.
void span_SortIndex(ScoreData& data);

int span_GetFirstFrame(const ScoreData& data, SpanItem item);
int span_GetLastFrame(const ScoreData& data, SpanItem item);
int span_GetChannel(const ScoreData& data, SpanItem item);
void span_SetStart(ScoreData& data, SpanItem item, int firstFrame, int channel);
// Starts the span later, leaving its key frames on the frames where they are.
void span_MoveStart(ScoreData& data, SpanItem item, int frames);
// Refuses a frame before the first; drops the key frames beyond the new end.
bool span_SetLastFrame(ScoreData& data, SpanItem item, int lastFrame);
void span_CloseOpenSpans(ScoreData& data, int lastFrame);

// Key frame 0 is the span's first frame and always there.
int span_KeyFrameCount(const ScoreData& data, SpanItem item);
int span_GetKeyFrame(const ScoreData& data, SpanItem item, int index);
int span_AddKeyFrame(ScoreData& data, SpanItem item, int offset);  // answers its index
bool span_RemoveKeyFrame(ScoreData& data, SpanItem item, int index);

int span_BehaviorCount(const ScoreData& data, SpanItem item);
const SpanBehavior* span_GetBehaviorEntry(const ScoreData& data, SpanItem item, int index);
MovieMemberRef span_GetBehaviorRef(const ScoreData& data, SpanItem item, int index);
std::string span_GetBehaviorParams(const ScoreData& data, SpanItem item, int index);
bool span_AppendBehavior(ScoreData& data, SpanItem item, SpanBehavior behavior);  // refuses member 0
bool score_SetSpanBehaviors(ScoreData& data, SpanItem item, std::vector<SpanBehavior> behaviors);
bool score_ClearSpanBehaviors(ScoreData& data, SpanItem item);

std::string span_GetName(const ScoreData& data, SpanItem item);
bool span_SetName(ScoreData& data, SpanItem item, std::string_view name);

int span_ObjectCount(const ScoreData& data, SpanItem item);
const SpanObjectRecord* span_GetObjectRecord(const ScoreData& data, SpanItem item, int index);

void span_CopyContents(const ScoreData& source, SpanItem from, ScoreData& target, SpanItem to);
void span_SetDefaultWords(ScoreData& data, SpanItem item);

// Calls `visit` with the script of every behaviour that has one.
template <typename Data, typename Visit>
void span_VisitBehaviors(Data& data, Visit visit) {
  for (const SpanItem item : data.spans.index) {
    for (auto& behavior : data.spans.records.at(item).contents.behaviors) {
      if (behavior.script.member != 0) visit(behavior.script);
    }
  }
}

}  // namespace ruvi
