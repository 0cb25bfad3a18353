// The labels of a score's frames.
#pragma once

#include "player/records/script_env.h"

namespace ruvi {

// 0 when there is no such label.
int plr_FrameOfLabel(const MovieRecord& movie, std::string_view label);

}  // namespace ruvi
