/*
 * Keeps the stage's colour table and the window's colours in step, by two marks in the view.
 * Installing loads a palette into the table and sets `installedPalette`; showing hands that table
 * to the window and sets `shownPalette`. Setting a palette does both at once, while an effect
 * other than a cycle installs first, is then stepped, and moves the second mark only when it is
 * ended. Colour conversion reads the same table, so it follows the installed palette even while
 * the window shows another.
 */
#include "stage/view/stage_palette.h"

#include "graphics/port/window_port.h"
#include "movie/cast/cast_table.h"
#include "movie/palettes.h"
#include "movie/records/movie_context.h"
#include "stage/movie_state.h"
#include "stage/view/compositor.h"
#include "stage/view/window_layer.h"

namespace ruvi {
namespace {

constexpr int kIndexedDepth = 8;
constexpr int kSixteenColorDepth = 4;

bool effectsOn(const StageContext& stage) { return !stage.movie->settings.noPaletteEffects; }

void showInstalledColors(StageView& view) {
  if (view.window && view.updates.port) win_SetColorTable(*view.window, view.updates.port->colorTable());
}

// The grey byte is repeated in all three channels: 0x80 becomes 0x808080.
void startFade(StageView& view, PaletteEffect kind, int steps, uint8_t grey) {
  pal_StartFade(mainPaletteDisplay(), kind, steps, grey * 0x010101u, view.updates.port.get());
}

}  // namespace

// A movie depth of 4 asks for 16 colours; any other depth, such as 1 or 32, is served at 8 bits.
std::vector<ColorSpec> clr_GetStagePalette(StageContext& stage, PlayerMemberRef palette) {
  const bool sixteen = stage.movie->config.colorDepth == kSixteenColorDepth;
  return clr_LoadPaletteColors(stage, palette, sixteen ? kSixteenColorDepth : kIndexedDepth);
}

bool stage_InstallPaletteColors(StageContext& stage, StageView& view, PlayerMemberRef palette) {
  MovieGraphics* graphics = stage.movie->context->graphics;
  if (palette.isNull() || palette == view.installedPalette || !stage_GetColorTable(graphics)) return false;
  std::vector<ColorSpec> colors = clr_GetStagePalette(stage, palette);
  if (colors.empty()) return false;

  ColorTable& table = *graphics->colorTable;
  const auto used = static_cast<int>(colors.size());
  // Padding to the full table overwrites what a longer palette left behind. The count was taken
  // before, so a palette of 16 colours still counts as 16.
  colors.resize(kMaxColorCount);
  if (!clr_SetColors(table, 0, colors)) return false;
  clr_SetUsedCount(table, used);
  clr_BuildInverseTable(&table, graphics->inverseTable);
  // Set only after the colours are in, so that a palette that failed to load is tried again at the
  // next call.
  view.installedPalette = palette;

  // On a direct-colour screen, what was drawn with the old colours does not change by itself.
  const bool mustRedraw = view.redrawOnPaletteChange || stage_GetScreenDepth(view.window) > kIndexedDepth;
  if (stage_IsMainRoot(stage) && view.window && mustRedraw) stage_InvalidateView(view);
  return true;
}

bool stage_SetPalette(StageContext& stage, StageView& view, PlayerMemberRef palette) {
  // The answer is not a reason to stop: the colours may be in the table already while the window
  // still shows others.
  stage_InstallPaletteColors(stage, view, palette);
  if (palette == view.shownPalette) return false;
  showInstalledColors(view);
  view.shownPalette = palette;
  mov_NotifyMovieChange(&stage, MovieChange::PaletteShown, palette);
  return true;
}

bool stage_SetMoviePalette(StageContext& stage, StageView& view) {
  return stage_SetPalette(stage, view, plr_GetFramePalette(*stage.movie));
}

void stage_ReinstallMoviePalette(StageContext& stage) {
  if (stage.view && stage_IsMainRoot(stage)) stage_SetMoviePalette(stage, *stage.view);
}

MovieMemberRef stage_GetShownPalette(const StageContext& stage) {
  return stage.view ? plr_CastLibIdToPos(*stage.movie, stage.view->shownPalette) : MovieMemberRef{};
}

void stage_StartPaletteEffect(StageContext& stage, StageView& view, PaletteMode kind, PlayerMemberRef palette,
                              int steps) {
  const PaletteSettings& settings = stage.palette;
  if (kind == PaletteMode::None) return;
  // Done even with effects off: the palette is then pending, and stage_EndPaletteEffect shows it
  // without a fade.
  if (kind != PaletteMode::Cycle) stage_InstallPaletteColors(stage, view, palette);
  if (!effectsOn(stage)) return;

  if (kind == PaletteMode::Cycle) {
    // A cycle installs nothing, so a window that shows another palette is first brought over by a
    // fade of one step.
    if (palette != view.shownPalette) startFade(view, PaletteEffect::FadeToPalette, 1, 0);
    pal_StartCycle(mainPaletteDisplay(), settings.cycleFirst, settings.cycleLast, settings.cycleBounce, steps,
                   settings.cycleCount);
  } else {
    const auto fade = kind == PaletteMode::Change ? PaletteEffect::FadeToPalette : PaletteEffect::FadeThroughColor;
    startFade(view, fade, steps, settings.fadeColor);
  }
}

bool stage_StepPaletteEffect(StageContext& stage, StageView&) {
  return effectsOn(stage) && pal_Step(mainPaletteDisplay());
}

void stage_EndPaletteEffect(StageContext& stage, StageView& view) {
  if (effectsOn(stage)) pal_Stop(mainPaletteDisplay());
  stage_ApplyWindowPalette(view);
}

void stage_ApplyWindowPalette(StageView& view) {
  showInstalledColors(view);
  view.shownPalette = view.installedPalette;
}

uint8_t clr_ColorToIndex(const MovieGraphics* graphics, ColorRecord color) {
  if (!color.isRgb()) return color.index();
  const ColorTable* table = stage_GetColorTable(graphics);
  return table ? clr_NearestIndex(*table, blt_ColorToPixel32(color, table)) : 0;
}

std::optional<ColorRecord> clr_ColorToRGB(const MovieGraphics* graphics, ColorRecord color) {
  if (color.isRgb()) return color;
  const ColorTable* table = stage_GetColorTable(graphics);
  // With 16 entries, index 15 is the last that has a colour; 16 gives nothing.
  if (!table || color.index() >= table->entries()) return std::nullopt;
  return ColorRecord::fromPixel32(table->colors[color.index()].pixel32());
}

}  // namespace ruvi
