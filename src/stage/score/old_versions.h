// Brings the scores of earlier releases up to the current version.
//
//   up to 4    frames alone, with 20-byte records, two of them for all effects, and no castLib numbers
//   5 to 7     frames alone, with 24-byte records
//   8 to 10    never released; used as they are
//   11         a list with spans, 24-byte records, one for each effect
//   12 and 13  48-byte records; spans without module objects, and texts in the system's encoding
#pragma once

#include "stage/score/score_data.h"

namespace ruvi {

constexpr int kLastRawScoreVersion = 7;
constexpr int kFirstScoreVersionWithSpans = 11;

// Makes spans for the frames, which had none. `castLib` goes to the references of versions that had no such numbers.
Ref<ScoreData> convertRawScore(const FrameData& frames, int16_t castLib);
// For versions 11 to 13.
void convertListScore(ScoreData& data);

}  // namespace ruvi
