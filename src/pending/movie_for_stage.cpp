/*
 * Returns an empty color list for each palette, unless an ordinary definition replaces it.
 */
#include "movie/palettes.h"
#include "pending/pending.h"

namespace ruvi {

[[gnu::weak]] std::vector<ColorSpec> clr_LoadPaletteColors(StageContext&, PlayerMemberRef, int) { return pending(); }

}  // namespace ruvi
