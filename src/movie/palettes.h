// From a palette reference, which names a palette member or a built-in palette, to its colours.
#pragma once

#include <vector>

#include "graphics/color/color_table.h"
#include "interfaces/member_refs.h"

namespace ruvi {

struct StageContext;

// The member's own table, or the movie's table of a built-in palette at a depth of 1 to 8. A member that is no
// palette gives way to the stage's palette, and anything that still fails to the system's. Reports no errors.
Ref<ColorTable> clr_GetPaletteTable(StageContext& stage, PlayerMemberRef palette, int depth);

// 256 colours, apart from the greys of built-in palettes at depths 1 and 2. Empty when there is no such palette.
std::vector<ColorSpec> clr_LoadPaletteColors(StageContext& stage, PlayerMemberRef palette, int depth);

}  // namespace ruvi
