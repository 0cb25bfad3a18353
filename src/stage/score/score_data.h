// What a score is made of: its frames, and the spans beside them.
//
// A span is a run of frames in which one channel shows one thing. It carries what does not change from frame to
// frame: behaviours, a name, module objects and key frames. Frames name spans by the item number that the span has in
// the stored list, so that number is a span's identity in memory too.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/ref.h"
#include "platform/base/zun_id.h"
#include "stage/score/frame_data.h"

namespace ruvi {

using SpanItem = int32_t;  // 0 is no span

constexpr SpanItem kFirstSpanItem = 3;
constexpr int kItemsPerSpan = 4;
constexpr int kOpenSpanEnd = -9;  // the last frame of a span whose end is not known yet

struct SpanBehavior {
  MovieMemberRef script;   // member 0 marks an empty entry
  std::string parameters;  // the text of a property list; empty for none
};

// A module object, such as a bitmap filter, stored with its sprite.
struct SpanObjectRecord {
  uint32_t reserved = 0;
  int32_t creationValue = 0;
  ZunID classId{};
  Bytes data;
};

// What goes along when a span is split or copied.
struct SpanContents {
  std::array<int32_t, 2> leadingWords{};  // kept for the authoring tool
  std::array<int32_t, 5> trailingWords{};
  std::vector<SpanBehavior> behaviors;
  std::string name;
  std::vector<SpanObjectRecord> objects;

  int32_t& flags() { return trailingWords[1]; }
};

struct SpanRecord {
  int firstFrame = 0;
  int lastFrame = kOpenSpanEnd;
  int channel = 0;                       // a record number of the frame
  std::vector<int32_t> keyFrames = {0};  // ascending offsets from the first frame; never empty
  SpanContents contents;

  bool covers(int frame) const { return firstFrame <= frame && frame <= lastFrame; }
};

using SpanIndex = std::vector<SpanItem>;

struct SpanTable {
  std::unordered_map<SpanItem, SpanRecord> records;
  SpanIndex index;                     // in play order
  SpanItem nextItem = kFirstSpanItem;  // numbers are not reused: a frame may still name a deleted span
};

struct ScoreData : RefCounted {
  FrameData frames;
  SpanTable spans;
  Bytes reserved;  // carried from file to file, never read
};

Ref<ScoreData> score_NewData(FrameData frames);
Ref<ScoreData> score_NewEmptyData();
Ref<ScoreData> score_CopyData(const ScoreData& data);
inline bool score_HasFrames(const ScoreData* data) { return data && data->frames.header.frameCount > 0; }
inline int score_GetDataSpriteCount(const ScoreData& data) { return data.frames.header.spriteCount; }
bool score_IsPlayable(const ScoreData& data);

// What a channel shows, as one number that is 0 exactly when the channel is empty.
uint32_t channelContent(const ChannelRecord& record, int channel);

// Drops the empty frames that follow the end of the last span and the first keptFrames frames.
void score_Compact(ScoreData& data, int keptFrames = 0);

}  // namespace ruvi
