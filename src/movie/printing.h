// Printing frames, as the printFrom command asks.
#pragma once

namespace ruvi {

struct StageContext;

// Answers whether frames were printed. This platform has no print service to open a job with, so none ever are.
inline bool plr_PrintFrames(StageContext&, int /*first*/, int /*last*/, int /*percent*/) { return false; }

}  // namespace ruvi
