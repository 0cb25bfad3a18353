// Makes scores for tests.
#pragma once

#include <functional>

#include "stage/score/score.h"

namespace ruvi {

// A score without spans. `fill` gets each frame, empty, with its number.
inline Ref<ScoreData> buildScore(int frameCount, const std::function<void(int, FrameBuffer&)>& fill) {
  FrameWriter writer(kMaxSpriteChannels);
  for (int number = 1; number <= frameCount; ++number) {
    FrameBuffer frame(kMaxFrameChannels);
    fill(number, frame);
    writer.append(frame);
  }
  return score_NewData(std::move(writer).finish());
}

// A sprite that shows a member of the first cast.
inline ChannelRecord spriteRecord(int member, int locH = 0, SpanItem span = 0) {
  constexpr int kShowsMember = 16;
  ChannelRecord record;
  record.set(sprite_field::kType, kShowsMember);
  record.setMember(sprite_field::kMember, {1, static_cast<int16_t>(member)});
  record.set(sprite_field::kLocH, locH);
  record.set(sprite_field::kSpan, span);
  return record;
}

inline ChannelRecord tempoRecord(int waitCode, int argument) {
  ChannelRecord record;
  record.set(tempo_field::kWaitCode, waitCode);
  record.set(tempo_field::kArgument, argument);
  return record;
}

inline Ref<ScoreRecord> playScore(Ref<ScoreData> data, uint32_t productVersion = 0) {
  Ref<ScoreRecord> score = score_New(nullptr, 0, nullptr);
  score_SetData(*score, std::move(data), productVersion, true);
  return score;
}

}  // namespace ruvi
