// Mouse and key input handed to a world's input manager, from a sprite's events or from a script's sendEvent.
#pragma once

#include <cstdint>

#include "3d/base/result.h"

namespace ruvi {

class QLXScheduler;
class QLXView;

// `events` are the input manager's mouse bits; the point is in the view's coordinates.
QLXRESULT SubmitMouseInput(QLXScheduler& scheduler, uint32_t events, int32_t x, int32_t y, QLXView* view);
// The two values go to the handlers unchanged.
QLXRESULT SubmitKeyInput(QLXScheduler& scheduler, uint32_t events, uint32_t first, uint32_t second);

}  // namespace ruvi
