// Carries puppets and the changes of scripts across the decoding of frames.
#pragma once

#include "stage/score/score.h"

namespace ruvi {

struct SavedChannel {
  int channel;  // a record number
  ChannelRecord record;
};

std::vector<SavedChannel> score_SavePuppets(const ScoreRecord& score);
void score_RestorePuppets(ScoreRecord& score, const std::vector<SavedChannel>& saved);

}  // namespace ruvi
