// The markers of the score that a script runs in.
#pragma once

#include <optional>
#include <string>

#include "player/records/script_env.h"

namespace ruvi {

// The frame of the marker `offset` places from the current or last passed one; 1 without markers.
int plr_FrameOfMarker(VmContext& vm, int64_t offset);
// The first line of every label, each followed by a RETURN.
std::string plr_GetLabelList(VmContext& vm);
// A property list of numbers and texts: frames and labels, or channels and names.
ScriptValue plr_GetMarkerList(VmContext& vm, const MarkerTable& table);
// The first line of the current frame's label, when it has a marker.
std::optional<std::string> plr_GetFrameLabel(VmContext& vm);

}  // namespace ruvi
