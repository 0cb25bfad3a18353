// The score as a file stores it: an item list, all of it big-endian.
//
//   item 0     the frames (see frame_data.h)
//   item 1     i32 count, then the first item of each span, in play order
//   item 2     reserved
//   item N     a span: i32 first frame, last frame, 2 words, channel, 5 words, then its key frames
//   item N+1   its behaviours: u16 castLib, u16 member, i32 item of the parameter text
//   item N+2   its name
//   item N+3   the items of its module objects: 4 bytes, i32 creation value, class id, i32 length, data
//
// The oldest scores are the frames alone.
#pragma once

#include "stage/score/score_data.h"

namespace ruvi {

class BufStream;
struct CastLibRecord;
struct MovieRecord;

enum class ScoreProblem { None, Damaged, UnreleasedVersion };

struct DecodedScore {
  Ref<ScoreData> data;  // may be null without a problem that has a message, and usable with one
  ScoreProblem problem = ScoreProblem::None;
};

struct ScoreOrigin {
  bool macText = false;    // its texts are in the Mac character set
  int16_t ownCastLib = 1;  // what a score from before cast libraries refers to
};

// Reads a chunk of any version into the current one.
DecodedScore decodeScore(ByteSpan chunk, const ScoreOrigin& origin = {});
Bytes encodeScore(const ScoreData& data);

// `cast` is that of the film loop whose score it is. With `translate`, the stored score has that cast's castLib
// numbers and the one in memory the movie's. Problems become player errors.
Ref<ScoreData> score_LoadChunk(BufStream& stream, uint32_t length, MovieRecord& movie, bool translate = false,
                               CastLibRecord* cast = nullptr);
// Answers how many bytes it wrote; without a stream it only measures.
std::optional<uint32_t> score_WriteChunk(const ScoreData& data, BufStream* stream, MovieRecord& movie,
                                         bool translate = false, CastLibRecord* cast = nullptr);

}  // namespace ruvi
