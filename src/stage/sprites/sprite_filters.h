// The bitmap filters of a sprite: a script list of filter objects, which starts as those stored with its span.
#pragma once

#include <vector>

#include "stage/score/score_data.h"
#include "stage/stage_context.h"

namespace ruvi {

class GfxPort;

// Void when the span stores none.
ScriptValue evt_BuildFilterList(StageContext& stage, const SpriteRecord& sprite);
// The sprite's filters as a span stores them: class, enabled flag and parameters.
std::vector<SpanObjectRecord> evt_StoreFilterList(StageContext& stage, const SpriteRecord& sprite);
// Grows the rectangle to what the filters cover. Answers the length of the list, or 0 when no filter is enabled.
int evt_FilterBounds(const SpriteRecord& sprite, GfxRect& rect);

bool spr_CanFilter(StageContext& stage, SpriteRecord& sprite);
// Runs the enabled filters over the port, in which the sprite lies at `rect`. False when one fails.
bool applyFilters(StageContext& stage, const SpriteRecord& sprite, GfxPort& port, const GfxRect& rect);

}  // namespace ruvi
