// Palette fades and colour cycling on a display that shows indexed colour. One effect runs at a time, and the stage
// advances it step by step. Our display has no palette, so it refuses every start.
#pragma once

#include <cstdint>

#include "graphics/color/color_table.h"

namespace ruvi {

class GfxPort;

inline constexpr uint32_t kPaletteFadeCaps = 0x70;
inline constexpr uint32_t kPaletteCycleCaps = 0x80;

// A screen's palette. This base class is a direct-colour screen; an indexed one overrides it.
class PaletteDisplay {
 public:
  virtual ~PaletteDisplay() = default;
  virtual uint32_t disp_GetPaletteCaps() const { return 0; }
  virtual Ref<ColorTable> disp_GetScreenPalette() const { return {}; }
  virtual void disp_SetScreenPalette(const ColorTable&) {}
  virtual void disp_BeginPaletteChange() {}
  virtual void disp_EndPaletteChange() {}
};
PaletteDisplay& mainPaletteDisplay();

enum class PaletteEffect { None = 0, FadeToPalette = 1, FadeThroughColor = 2, Cycle = 3 };
enum class PaletteStatus { Idle = 0, Running = 1, Halfway = 2 };

// Fades to the port's colour table. `color` is 0x00BBGGRR.
bool pal_StartFade(PaletteDisplay& screen, PaletteEffect kind, int steps, uint32_t color, const GfxPort* port);
// Runs for `stepBudget` steps, or with a budget of 0 for `repeats` rounds.
bool pal_StartCycle(PaletteDisplay& screen, int first, int last, bool bounce, int stepBudget, int repeats);
// False when no effect was running.
bool pal_Step(PaletteDisplay& screen);
void pal_Stop(PaletteDisplay& screen);
PaletteStatus pal_GetStatus();

}  // namespace ruvi
