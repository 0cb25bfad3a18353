#include "graphics/color/palette_effect.h"

#include <algorithm>

#include "graphics/port/port.h"

namespace ruvi {
namespace {

using Colors = std::vector<ColorSpec>;

struct Cycle {
  int first = 0;
  int last = 0;
  bool bounce = false;
  int stepBudget = 0;
  int repeats = 0;
  int position = 0;
  bool backward = false;
};

struct EffectState {
  PaletteEffect kind = PaletteEffect::None;
  int steps = 0;
  int counter = 0;
  Colors start;
  Colors target;  // The port's table over and over, to the full 256, of which the first targetCount are its own.
  size_t targetCount = 0;
  Colors fadeColor;  // Every entry the same.
  Ref<ColorTable> working;
  Cycle cycle;
} effect;

bool begin(PaletteDisplay& screen, PaletteEffect kind) {
  pal_Stop(screen);
  const Ref<ColorTable> current = screen.disp_GetScreenPalette();
  if (!current) return false;
  effect = {};
  effect.kind = kind;
  effect.start = current->colors;
  effect.working = clr_DuplicateColorTable(current.get());
  screen.disp_BeginPaletteChange();
  return true;
}

// The working palette becomes p and q in the proportion of their weights, over the first `count` entries at most:
// as many as the screen shows, and as many as the target has of its own when the target takes part.
void interpolate(const Colors& p, int weightP, const Colors& q, int weightQ, size_t count) {
  constexpr int64_t kWhole = 1 << 16;
  const int64_t total = int64_t{weightP} + weightQ;
  const int64_t w = total == 0 ? kWhole / 2 : std::min(weightP * kWhole / total, kWhole);
  const auto mix = [w](uint16_t a, uint16_t b) { return static_cast<uint16_t>((w * a + (kWhole - w) * b) >> 16); };
  Colors mixed(std::min({count, effect.start.size(), effect.working->colors.size(), p.size(), q.size()}));
  for (size_t i = 0; i < mixed.size(); ++i) {
    mixed[i] = {0, mix(p[i].red, q[i].red), mix(p[i].green, q[i].green), mix(p[i].blue, q[i].blue)};
  }
  clr_SetColors(*effect.working, 0, mixed);
}

// The step functions answer whether the effect goes on.
bool stepFade() {
  if (effect.counter >= effect.steps) return false;
  const int done = ++effect.counter;
  const int half = effect.steps / 2;
  if (effect.kind == PaletteEffect::FadeToPalette) {
    interpolate(effect.start, effect.steps - done, effect.target, done, effect.targetCount);
  } else if (done <= half) {
    interpolate(effect.start, half - done, effect.fadeColor, done, size_t{kMaxColorCount});
  } else {
    // Against the colour the target's repeats fill a screen palette larger than its own.
    interpolate(effect.target, done - half, effect.fadeColor, effect.steps - done, size_t{kMaxColorCount});
  }
  return done < effect.steps;
}

void advancePosition(Cycle& cycle, int length) {
  if (cycle.backward) {
    if (cycle.position-- > 1) return;
    cycle.backward = false;
    --cycle.repeats;
  } else if (cycle.bounce) {
    cycle.backward = cycle.position++ + 2 >= length;
  } else if (++cycle.position >= length) {
    cycle.position = 0;
    --cycle.repeats;
  }
}

bool stepCycle() {
  Cycle& cycle = effect.cycle;
  Colors colors = effect.working->colors;
  const int count = static_cast<int>(colors.size());
  const auto wrap = [count](int index) { return count == 16 ? index % 16 : index; };
  // White and black, at the two ends, never move.
  const int low = std::max(std::min(wrap(cycle.first), wrap(cycle.last)), 1);
  const int high = std::min(std::max(wrap(cycle.first), wrap(cycle.last)), count - 2);
  if (low <= high) {
    std::rotate(colors.begin() + low, colors.begin() + (cycle.backward ? low + 1 : high), colors.begin() + high + 1);
    clr_SetColors(*effect.working, 0, colors);
  }
  advancePosition(cycle, high - low + 1);
  return cycle.stepBudget > 0 ? --cycle.stepBudget > 0 : cycle.repeats > 0;
}

}  // namespace

PaletteDisplay& mainPaletteDisplay() {
  static PaletteDisplay directColorScreen;
  return directColorScreen;
}

bool pal_StartFade(PaletteDisplay& screen, PaletteEffect kind, int steps, uint32_t color, const GfxPort* port) {
  if (kind != PaletteEffect::FadeToPalette && kind != PaletteEffect::FadeThroughColor) return false;
  if (!port || !port->colorTable() || port->colorTable()->colors.empty()) return false;
  if (!(screen.disp_GetPaletteCaps() & kPaletteFadeCaps)) return false;
  if (!begin(screen, kind)) return false;
  effect.steps = steps;
  const Colors& own = port->colorTable()->colors;
  effect.targetCount = own.size();
  effect.target.resize(kMaxColorCount);
  for (size_t i = 0; i < effect.target.size(); ++i) effect.target[i] = own[i % own.size()];
  effect.fadeColor.assign(kMaxColorCount,
                          {0, widenComponent(color), widenComponent(color >> 8), widenComponent(color >> 16)});
  return true;
}

bool pal_StartCycle(PaletteDisplay& screen, int first, int last, bool bounce, int stepBudget, int repeats) {
  if (!(screen.disp_GetPaletteCaps() & kPaletteCycleCaps) || !begin(screen, PaletteEffect::Cycle)) return false;
  effect.cycle = {first, last, bounce, stepBudget, repeats};
  return true;
}

bool pal_Step(PaletteDisplay& screen) {
  if (effect.kind == PaletteEffect::None) return false;
  if (effect.kind == PaletteEffect::Cycle ? stepCycle() : stepFade()) {
    screen.disp_SetScreenPalette(*effect.working);
  } else {
    pal_Stop(screen);
  }
  return true;
}

void pal_Stop(PaletteDisplay& screen) {
  if (effect.kind == PaletteEffect::None) return;
  screen.disp_SetScreenPalette(*effect.working);
  screen.disp_EndPaletteChange();
  effect = {};
}

// Cycling counts no steps, so it stands at its halfway mark throughout.
PaletteStatus pal_GetStatus() {
  if (effect.kind == PaletteEffect::None) return PaletteStatus::Idle;
  return effect.counter == effect.steps / 2 ? PaletteStatus::Halfway : PaletteStatus::Running;
}

}  // namespace ruvi
