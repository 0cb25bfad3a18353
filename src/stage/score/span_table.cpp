/*
 * Keeps the spans of a score in two structures that have to agree: the records, keyed by item
 * number, and the index, which lists the item numbers in play order. Searches by frame or name
 * walk the index, while access by item goes straight to the records. Creating, restarting and
 * deleting a span update both, and code that changes a start frame or channel directly in a record
 * has to call span_SortIndex before the next search or insertion. Positions count from 1, so that
 * 0 can mean that nothing was found.
 */
#include "stage/score/span_table.h"

#include <algorithm>
#include <utility>

#include "platform/text/text.h"

namespace ruvi {
namespace {

constexpr int32_t kDefaultSpanFlags = 0x000FE1FD;
constexpr size_t kMaxSpanNameBytes = 1022;

// Spans that start together play tempo, palette, transition, sounds and script first, then the sprites.
std::pair<int, int> playOrderOf(const SpanRecord& span) {
  // Indexed by channel: channel 1 has rank 0 and plays first, channel 0 has rank 5 and plays last
  // of these. Later channels keep their own number, which is above every rank here, so they follow
  // in channel order.
  constexpr int kEffectRanks[kEffectChannelCount] = {5, 0, 2, 4, 3, 1};
  return {span.firstFrame, span.channel < kEffectChannelCount ? kEffectRanks[span.channel] : span.channel};
}

// The returned function holds a reference to the table, so it must not outlive it. It uses at(),
// so an item without a record throws.
auto playOrderIn(const SpanTable& table) {
  return [&table](SpanItem item) { return playOrderOf(table.records.at(item)); };
}

// Needs an index that is already in order, a record with its final start and channel, and an item
// that is not in the index yet. A span that ties with others goes in behind them.
void fileInIndex(SpanTable& table, SpanItem item) {
  const auto order = playOrderIn(table);
  const auto isBefore = [&order](auto key, SpanItem other) { return key < order(other); };
  table.index.insert(std::upper_bound(table.index.begin(), table.index.end(), order(item), isBefore), item);
}

// The size is compared as a signed number, so a negative index fails the test instead of turning
// into a huge one.
template <typename T>
const T* elementAt(const std::vector<T>& list, int index) {
  return index >= 0 && index < std::ssize(list) ? &list[index] : nullptr;
}

const SpanContents& contentsOf(const ScoreData& data, SpanItem item) {
  // One shared empty value stands in for the contents of an unknown item, so the getters can
  // return references and pointers into it without a null test of their own.
  static const SpanContents kNothing;
  const SpanRecord* span = span_Get(data, item);
  return span ? span->contents : kNothing;
}

}  // namespace

const SpanRecord* span_Get(const ScoreData& data, SpanItem item) {
  const auto found = data.spans.records.find(item);
  return found == data.spans.records.end() ? nullptr : &found->second;
}

SpanRecord* span_Get(ScoreData& data, SpanItem item) {
  // The const comes off a record of a ScoreData that the caller holds as non-const, so both
  // overloads share one lookup.
  return const_cast<SpanRecord*>(span_Get(std::as_const(data), item));
}

int span_Count(const ScoreData& data) { return static_cast<int>(data.spans.index.size()); }

SpanItem span_ItemAt(const ScoreData& data, int position) {
  return position >= 1 && position <= span_Count(data) ? data.spans.index[position - 1] : 0;
}

// Both channel bounds are inclusive. Because the walk follows play order, the span that starts
// earliest wins when several cover the frame.
int span_Find(const ScoreData& data, int frame, int lowestChannel, int highestChannel) {
  for (int position = 1; position <= span_Count(data); ++position) {
    const SpanRecord& span = *span_Get(data, span_ItemAt(data, position));
    if (span.covers(frame) && span.channel >= lowestChannel && span.channel <= highestChannel) return position;
  }
  return 0;
}

int span_FindSpriteByName(const ScoreData& data, int frame, std::string_view name) {
  for (const SpanItem item : data.spans.index) {
    const SpanRecord& span = *span_Get(data, item);
    // The index is sorted by first frame, so no later span can cover this frame either.
    if (span.firstFrame > frame) break;
    if (span.covers(frame) && txt_EqualNoCaseAscii(span.contents.name, name)) {
      // Turns a score channel into a sprite number: the first channel after the effect channels
      // answers 1.
      return span.channel - kEffectChannelCount + 1;
    }
  }
  return 0;
}

SpanItem span_Create(ScoreData& data, int channel, int firstFrame) {
  if (channel < 0 || channel >= kMaxFrameChannels) return 0;
  // Takes the current number and moves the counter on by kItemsPerSpan, so successive spans get
  // numbers that far apart. A refused channel uses up no number.
  const SpanItem item = std::exchange(data.spans.nextItem, data.spans.nextItem + kItemsPerSpan);
  SpanRecord& span = data.spans.records[item];
  span.firstFrame = firstFrame;
  span.channel = channel;
  // Has to come after the start and channel are set, since the insertion point is worked out from
  // the record.
  fileInIndex(data.spans, item);
  return item;
}

bool span_Delete(ScoreData& data, SpanItem item) {
  std::erase(data.spans.index, item);
  return data.spans.records.erase(item) > 0;
}

void span_SortIndex(ScoreData& data) { std::ranges::stable_sort(data.spans.index, {}, playOrderIn(data.spans)); }

int span_GetFirstFrame(const ScoreData& data, SpanItem item) {
  const SpanRecord* span = span_Get(data, item);
  return span ? span->firstFrame : 0;
}

int span_GetLastFrame(const ScoreData& data, SpanItem item) {
  const SpanRecord* span = span_Get(data, item);
  return span ? span->lastFrame : 0;
}

int span_GetChannel(const ScoreData& data, SpanItem item) {
  const SpanRecord* span = span_Get(data, item);
  return span ? span->channel : 0;
}

// The last frame and the later key frame offsets stay as they are. An unknown item or a channel
// out of range changes nothing at all.
void span_SetStart(ScoreData& data, SpanItem item, int firstFrame, int channel) {
  SpanRecord* span = span_Get(data, item);
  if (!span || channel < 0 || channel >= kMaxFrameChannels) return;
  span->firstFrame = firstFrame;
  span->channel = channel;
  span->keyFrames[0] = 0;
  // The item is removed by value, which works although its new start may no longer fit its old
  // place; it is then inserted where it belongs.
  std::erase(data.spans.index, item);
  fileInIndex(data.spans, item);
}

void span_MoveStart(ScoreData& data, SpanItem item, int frames) {
  SpanRecord* span = span_Get(data, item);
  if (!span) return;
  span_SetStart(data, item, span->firstFrame + frames, span->channel);
  std::vector<int32_t> moved = {0};
  // Offsets count from the first frame, so they shrink by the distance moved. With a start of 10,
  // offsets 0, 5, 12 and a move of 5, the start becomes 15 and the offsets 0, 7: the key on frame
  // 15 merges into key frame 0, and 12 becomes 7 and stays on frame 22.
  for (const int32_t offset : std::span(span->keyFrames).subspan(1)) {
    if (offset > frames) moved.push_back(offset - frames);
  }
  span->keyFrames = std::move(moved);
}

bool span_SetLastFrame(ScoreData& data, SpanItem item, int lastFrame) {
  SpanRecord* span = span_Get(data, item);
  if (!span || lastFrame < span->firstFrame) return false;
  span->lastFrame = lastFrame;
  // Offsets are ascending, so trimming from the back is enough. A span from 10 to 20 keeps offsets
  // up to 10, and the size test protects key frame 0.
  auto& keys = span->keyFrames;
  while (keys.size() > 1 && keys.back() > lastFrame - span->firstFrame) keys.pop_back();
  return true;
}

// Play order does not depend on the last frame, so the index needs no sorting afterwards.
void span_CloseOpenSpans(ScoreData& data, int lastFrame) {
  for (auto& [item, span] : data.spans.records) {
    if (span.lastFrame == kOpenSpanEnd) span.lastFrame = lastFrame;
  }
}

int span_KeyFrameCount(const ScoreData& data, SpanItem item) {
  const SpanRecord* span = span_Get(data, item);
  return span ? static_cast<int>(span->keyFrames.size()) : 0;
}

// Answers 0 for a bad item or index, which is also the offset of key frame 0; compare with
// span_KeyFrameCount to tell them apart.
int span_GetKeyFrame(const ScoreData& data, SpanItem item, int index) {
  const SpanRecord* span = span_Get(data, item);
  const int32_t* offset = span ? elementAt(span->keyFrames, index) : nullptr;
  return offset ? *offset : 0;
}

int span_AddKeyFrame(ScoreData& data, SpanItem item, int offset) {
  SpanRecord* span = span_Get(data, item);
  if (!span || offset <= 0) return 0;
  auto& keys = span->keyFrames;
  // The search begins behind key frame 0, which is why offsets of 0 or less are refused above, and
  // a slot holding kOpenSpanEnd ends it too.
  auto at =
      std::find_if(keys.begin() + 1, keys.end(), [=](int32_t key) { return key == kOpenSpanEnd || key >= offset; });
  // Adding 8 to 0, 5, 12 inserts it before 12 and answers 2. Adding 5 finds the equal key, inserts
  // nothing and answers 1, so offsets are not duplicated.
  if (at == keys.end() || *at > offset) at = keys.insert(at, offset);
  *at = offset;
  return static_cast<int>(at - keys.begin());
}

bool span_RemoveKeyFrame(ScoreData& data, SpanItem item, int index) {
  SpanRecord* span = span_Get(data, item);
  if (!span) return false;
  // Key frame 0 can't be removed. An index of -1 removes nothing but still answers true; other
  // indexes out of range answer false.
  if (index < 1 || index >= std::ssize(span->keyFrames)) return index == -1;
  span->keyFrames.erase(span->keyFrames.begin() + index);
  return true;
}

int span_BehaviorCount(const ScoreData& data, SpanItem item) {
  return static_cast<int>(contentsOf(data, item).behaviors.size());
}

const SpanBehavior* span_GetBehaviorEntry(const ScoreData& data, SpanItem item, int index) {
  return elementAt(contentsOf(data, item).behaviors, index);
}

MovieMemberRef span_GetBehaviorRef(const ScoreData& data, SpanItem item, int index) {
  const SpanBehavior* behavior = span_GetBehaviorEntry(data, item, index);
  return behavior ? behavior->script : MovieMemberRef{};
}

std::string span_GetBehaviorParams(const ScoreData& data, SpanItem item, int index) {
  const SpanBehavior* behavior = span_GetBehaviorEntry(data, item, index);
  return behavior ? behavior->parameters : std::string();
}

bool span_AppendBehavior(ScoreData& data, SpanItem item, SpanBehavior behavior) {
  SpanRecord* span = span_Get(data, item);
  if (!span || behavior.script.member == 0) return false;
  span->contents.behaviors.push_back(std::move(behavior));
  return true;
}

// Replaces the whole list and, unlike span_AppendBehavior, takes entries with member 0 as they
// come; span_VisitBehaviors skips those.
bool score_SetSpanBehaviors(ScoreData& data, SpanItem item, std::vector<SpanBehavior> behaviors) {
  SpanRecord* span = span_Get(data, item);
  if (span) span->contents.behaviors = std::move(behaviors);
  return span != nullptr;
}

bool score_ClearSpanBehaviors(ScoreData& data, SpanItem item) { return score_SetSpanBehaviors(data, item, {}); }

// The limit applies only to the name handed out: span_SetName stores the whole name, and
// span_FindSpriteByName compares against all of it.
std::string span_GetName(const ScoreData& data, SpanItem item) {
  return contentsOf(data, item).name.substr(0, kMaxSpanNameBytes);
}

bool span_SetName(ScoreData& data, SpanItem item, std::string_view name) {
  SpanRecord* span = span_Get(data, item);
  if (span) span->contents.name = name;
  return span != nullptr;
}

int span_ObjectCount(const ScoreData& data, SpanItem item) {
  return static_cast<int>(contentsOf(data, item).objects.size());
}

const SpanObjectRecord* span_GetObjectRecord(const ScoreData& data, SpanItem item, int index) {
  return elementAt(contentsOf(data, item).objects, index);
}

// Frames, channel and key frames of the target stay its own. A source item that names no span
// leaves the target's contents empty.
void span_CopyContents(const ScoreData& source, SpanItem from, ScoreData& target, SpanItem to) {
  if (SpanRecord* span = span_Get(target, to)) span->contents = contentsOf(source, from);
}

void span_SetDefaultWords(ScoreData& data, SpanItem item) {
  SpanRecord* span = span_Get(data, item);
  if (!span) return;
  span->contents.trailingWords = {};
  // Written after the trailing words are reset, so that the reset cannot undo it.
  span->contents.flags() = kDefaultSpanFlags;
}

}  // namespace ruvi
