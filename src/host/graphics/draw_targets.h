// The surfaces behind graphics contexts. A target keeps its port alive, so a copy of it may be released on its own.
#pragma once

#include "interfaces/host/graphics_context.h"

namespace ruvi {

struct StageContext;

DrawTarget plr_GetPortOffscreenTarget(GfxPort& port);
// These two answer kErrInternal for a stage that is shown nowhere.
ZunResult plr_GetStageOffscreenTarget(StageContext& stage, DrawTarget& target);
ZunResult plr_GetStageViewTarget(StageContext& stage, DrawTarget& target);

Ref<IZunMmGC> host_NewGraphicsContext(const DrawTarget& target);
// Over a module's own surface, which it may replace later.
ZunResult host_NewGraphicsContextForSurface(const DrawTarget& surface, Ref<IZunMmGC>& context);

}  // namespace ruvi
