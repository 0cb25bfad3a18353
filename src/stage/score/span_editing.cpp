/*
 * Keeps the span table in step with edits to the frames. A ChannelEdit ties a channel's record,
 * whose span field names its span, to the table that holds that span. score_JoinSpan grows or
 * starts a span, score_LeaveSpan and splitSpanForBehavior take a frame out through cutFrameOut,
 * and two more functions shift the spans when a whole frame is deleted or inserted.
 */
#include "stage/score/span_editing.h"

#include <algorithm>

#include "stage/score/span_table.h"

namespace ruvi {
namespace {

// The bytes of a sprite record up to its line size and flips; later fields did not exist when spans were invented.
constexpr size_t kTweenedBytes = 23;

bool isSprite(const ChannelEdit& edit) { return edit.channel >= kEffectChannelCount; }

void enterSpan(const ChannelEdit& edit, SpanItem item) { edit.record.set(spanFieldOf(edit.channel), item); }

SpanItem startSpan(const ChannelEdit& edit) {
  const SpanItem item = span_Create(edit.data, edit.channel, edit.frame);
  span_SetLastFrame(edit.data, item, edit.frame);
  enterSpan(edit, item);
  // A span's first frame is a key frame, at offset 0, so it cannot be tweened.
  if (isSprite(edit)) edit.record.set(sprite_field::kTweened, false);
  return item;
}

bool repeatsPrevious(const ChannelEdit& edit) {
  const auto comparable = [](ChannelRecord record) {
    record.set(sprite_field::kSpan, 0);
    record.set(sprite_field::kTweened, false);
    std::fill(record.bytes.begin() + kTweenedBytes, record.bytes.end(), 0);
    return record;
  };
  return comparable(edit.record) == comparable(edit.previous);
}

// The span of the frame before, when it has that first behaviour.
SpanItem previousSpanWith(const ChannelEdit& edit, MovieMemberRef behavior) {
  const SpanItem item = edit.previousSpan();
  return span_Get(edit.data, item) && span_GetBehaviorRef(edit.data, item, 0) == behavior ? item : 0;
}

// Answers the span made for the frames after this one, when there were frames on both sides.
SpanItem cutFrameOut(const ChannelEdit& edit, SpanItem item) {
  const SpanRecord* span = span_Get(edit.data, item);
  SpanItem rest = 0;
  switch (span ? score_ClassifyFrameInSpan(*span, edit.frame) : FrameInSpan::Outside) {
    case FrameInSpan::Outside: break;
    case FrameInSpan::Only: span_Delete(edit.data, item); break;
    case FrameInSpan::First: span_MoveStart(edit.data, item, 1); break;
    case FrameInSpan::Inside:
      // `span` stays valid while span_Create adds a record, as an unordered_map does not move its
      // elements. Its last frame has to be read before the fallthrough shortens it: cutting frame
      // 8 out of 5 to 12 first makes the rest, 9 to 12, then leaves 5 to 7.
      rest = span_Create(edit.data, edit.channel, edit.frame + 1);
      span_CopyContents(edit.data, item, edit.data, rest);
      span_SetLastFrame(edit.data, rest, span->lastFrame);
      [[fallthrough]];
    case FrameInSpan::Last: span_SetLastFrame(edit.data, item, edit.frame - 1); break;
  }
  return rest;
}

}  // namespace

FrameInSpan score_ClassifyFrameInSpan(const SpanRecord& span, int frame) {
  if (!span.covers(frame)) return FrameInSpan::Outside;
  if (frame == span.firstFrame) return frame == span.lastFrame ? FrameInSpan::Only : FrameInSpan::First;
  return frame == span.lastFrame ? FrameInSpan::Last : FrameInSpan::Inside;
}

SpanItem score_JoinSpan(const ChannelEdit& edit, MovieMemberRef behavior, KeyFrames keyFrames, bool continues) {
  const uint32_t content = channelContent(edit.record, edit.channel);
  if (content == 0) return 0;

  const bool same = continues && content == channelContent(edit.previous, edit.channel);
  const SpanItem item = same ? previousSpanWith(edit, behavior) : 0;
  if (item == 0) {
    const SpanItem created = startSpan(edit);
    if (isSprite(edit)) span_SetDefaultWords(edit.data, created);
    return created;
  }

  enterSpan(edit, item);
  span_SetLastFrame(edit.data, item, edit.frame);
  if (!isSprite(edit) || edit.record.get(sprite_field::kTweened)) return 0;
  if (keyFrames == KeyFrames::WhereChanged && repeatsPrevious(edit)) {
    edit.record.set(sprite_field::kTweened, true);
  } else {
    span_AddKeyFrame(edit.data, item, edit.frame - span_GetFirstFrame(edit.data, item));
  }
  return 0;
}

SpanSplit score_LeaveSpan(const ChannelEdit& edit) {
  // Has to come before the field is cleared, because edit.span() reads it.
  const SpanItem rest = cutFrameOut(edit, edit.span());
  enterSpan(edit, 0);
  return {.rest = rest};
}

SpanSplit splitSpanForBehavior(const ChannelEdit& edit, MovieMemberRef behavior) {
  const SpanItem item = edit.span();
  const SpanRecord* span = span_Get(edit.data, item);
  if (!span || span_GetBehaviorRef(edit.data, item, 0) == behavior) return {};

  const FrameInSpan place = score_ClassifyFrameInSpan(*span, edit.frame);
  if (place == FrameInSpan::Outside) return {};
  SpanSplit split = {.own = item};
  if (place != FrameInSpan::Only) {
    split.rest = cutFrameOut(edit, item);
    // When the frame opened its span, the span before may take it in. No new span arises then, so
    // the answer is empty and the caller has nothing to fill.
    if (const SpanItem before = place == FrameInSpan::First ? previousSpanWith(edit, behavior) : 0) {
      span_SetLastFrame(edit.data, before, edit.frame);
      enterSpan(edit, before);
      return {};
    }
    split.own = startSpan(edit);
    // `item` still exists here, since a one-frame span never gets this far. Splitting 5 to 12 at 8
    // leaves 5 to 7, 8 alone and 9 to 12, with the contents copied to both new spans.
    span_CopyContents(edit.data, item, edit.data, split.own);
  }
  score_ClearSpanBehaviors(edit.data, split.own);
  return split;
}

void deleteFrameFromSpans(ScoreData& data, int frame) {
  // Walks a copy of the index, because spans are deleted on the way.
  for (const SpanItem item : SpanIndex(data.spans.index)) {
    SpanRecord& span = *span_Get(data, item);
    if (span.lastFrame < frame) continue;
    if (span.firstFrame == frame && span.lastFrame == frame) {
      span_Delete(data, item);
      continue;
    }
    // A span that starts at the deleted frame keeps its start, because the next frame moves into
    // that place: without frame 8, both 8 to 12 and 9 to 12 become 8 to 11.
    if (span.firstFrame > frame) --span.firstFrame;
    span_SetLastFrame(data, item, span.lastFrame - 1);
  }
  span_SortIndex(data);
}

void insertFrameIntoSpans(ScoreData& data, int frame) {
  // The new frame follows `frame` and joins the spans that cover it: at 8, 5 to 8 becomes 5 to 9,
  // and 9 to 12 becomes 10 to 13. Starts keep their order, so the index needs no sorting.
  for (auto& [item, span] : data.spans.records) {
    if (span.firstFrame > frame) ++span.firstFrame;
    if (span.lastFrame >= frame) ++span.lastFrame;
  }
}

}  // namespace ruvi
