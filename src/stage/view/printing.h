// Printing a range of the stage's frames, as the printFrom command asks.
#pragma once

#include "stage/stage_context.h"

namespace ruvi {

// Answers whether the frames were printed. The scale is 25, 50 or 100 percent; any other counts as 100. Only a
// stage that plays in a window prints, into a job named for the movie's file.
bool plr_PrintFrames(StageContext& stage, int first, int last, int scale);

}  // namespace ruvi
