// The colour table that gives the stage's indexed colours their meaning, and the effects that change it.
#pragma once

#include <vector>

#include "graphics/color/palette_effect.h"
#include "stage/stage_context.h"
#include "stage/view/stage_view.h"

namespace ruvi {

// The palette's colours at the movie's depth; empty when it has none.
std::vector<ColorSpec> clr_GetStagePalette(StageContext& stage, PlayerMemberRef palette);

// Loads the colours into the stage's colour table. False when they are there already, or cannot be had.
bool stage_InstallPaletteColors(StageContext& stage, StageView& view, PlayerMemberRef palette);
inline void stage_ForgetInstalledPalette(StageView& view) { view.installedPalette = {}; }
// Installs the palette and shows it. Answers whether the window showed another.
bool stage_SetPalette(StageContext& stage, StageView& view, PlayerMemberRef palette);
bool stage_SetMoviePalette(StageContext& stage, StageView& view);
// The same, for the main root only.
void stage_ReinstallMoviePalette(StageContext& stage);
MovieMemberRef stage_GetShownPalette(const StageContext& stage);

// The colour of a fade and the range of a cycle are those of the current frame.
void stage_StartPaletteEffect(StageContext& stage, StageView& view, PaletteMode kind, PlayerMemberRef palette,
                              int steps);
// Answers whether the effect goes on.
bool stage_StepPaletteEffect(StageContext& stage, StageView& view);
void stage_EndPaletteEffect(StageContext& stage, StageView& view);
// A palette is pending while the stage's colour table holds one that the window does not show yet, as in the middle
// of a fade. Applying gives the window the installed colours.
inline bool stage_IsPalettePending(const StageView& view) { return view.installedPalette != view.shownPalette; }
void stage_ApplyWindowPalette(StageView& view);
inline PaletteStatus stage_GetPaletteEffectPhase() { return pal_GetStatus(); }

// A colour of either kind as the other, through the stage's colour table.
uint8_t clr_ColorToIndex(const MovieGraphics* graphics, ColorRecord color);
// Nothing for an index that the table lacks.
std::optional<ColorRecord> clr_ColorToRGB(const MovieGraphics* graphics, ColorRecord color);

}  // namespace ruvi
