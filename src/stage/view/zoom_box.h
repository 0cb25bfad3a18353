// The zoom box: a rectangle that grows or shrinks from one place of the stage to another, drawn as outlines over the
// window's picture, one step a display tick. The stage's image stays as it is, and shows again once the box is gone.
#pragma once

#include "platform/base/geometry.h"

namespace ruvi {

struct StageContext;
struct StageView;

// Replaces a box still on its way. `ticks` is the time that it takes; it takes no less than a tick a step.
void stage_DrawZoomBox(StageView& view, const GfxRect& from, const GfxRect& to, int ticks);
// Once a display tick: moves the box on, and when it has arrived, shows the stage again where it went.
void stage_StepZoomBox(StageContext& stage);

}  // namespace ruvi
