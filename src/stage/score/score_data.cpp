/*
 * Creates and copies score data, tells whether it can be played, and trims empty frames from its
 * end. channelContent reduces a channel to one number, and score_Compact relies on it, through
 * isEmptyFrame, to find the last frame that shows something.
 */
#include "stage/score/score_data.h"

#include <algorithm>

namespace ruvi {
namespace {

bool isEmptyFrame(const FrameBuffer& frame) {
  for (int channel = 0; channel < std::ssize(frame); ++channel) {
    if (channelContent(frame[channel], channel) != 0) return false;
  }
  return true;
}

}  // namespace

Ref<ScoreData> score_NewData(FrameData frames) {
  Ref<ScoreData> data = makeRef<ScoreData>();
  data->frames = std::move(frames);
  return data;
}

Ref<ScoreData> score_NewEmptyData() { return score_NewData(score_NewFrameData()); }

// Copies field by field, so a field added to ScoreData has to be added here too.
Ref<ScoreData> score_CopyData(const ScoreData& data) {
  Ref<ScoreData> copy = score_NewData(data.frames);
  copy->spans = data.spans;
  copy->reserved = data.reserved;
  return copy;
}

bool score_IsPlayable(const ScoreData& data) {
  const ScoreHeader& header = data.frames.header;
  const bool countsFit = header.channelCount <= kMaxFrameChannels && header.spriteCount >= 0 &&
                         header.spriteCount <= std::min(header.channelCount, kMaxSpriteChannels);
  return countsFit && header.version > 4 && (header.version > 11 || header.recordSize == kChannelRecordSize);
}

uint32_t channelContent(const ChannelRecord& record, int channel) {
  if (channel >= kEffectChannelCount) return record.get(sprite_field::kType) ? record.get(sprite_field::kMember) : 0;
  if (channel != kTempoChannel) return record.get(effect_field::kMember);

  const int code = record.get(tempo_field::kWaitCode);
  const int argument = record.get(tempo_field::kArgument);
  if (code == kWaitTempo && argument == 0) return 0;
  // Just the low byte of the code is kept, so a negative one cannot run into the argument: code -1
  // with argument 2 gives 0x200FF.
  return static_cast<uint32_t>(argument) << 16 | static_cast<uint8_t>(code);
}

void score_Compact(ScoreData& data, int keptFrames) {
  int lastSpanFrame = std::max(keptFrames, 0);
  for (const auto& [item, span] : data.spans.records) lastSpanFrame = std::max(lastSpanFrame, span.lastFrame);
  if (lastSpanFrame >= data.frames.header.frameCount) return;

  // Modules write frames without making spans for them, so the spans alone do not tell where the score ends.
  FrameReader reader(data.frames);
  reader.skipTo(lastSpanFrame);
  int frameCount = reader.frameNumber();
  size_t length = reader.behind().size();
  // Reads on to the end, since an empty frame may come before a full one: with spans up to frame
  // 10 of 20 and a sprite in frame 14, the count becomes 14 and frames 11 to 13 stay.
  while (reader.next()) {
    if (isEmptyFrame(reader.frame())) continue;
    frameCount = reader.frameNumber();
    length = reader.behind().size();
  }
  data.frames.records.resize(length);
  data.frames.header.frameCount = frameCount;
}

}  // namespace ruvi
