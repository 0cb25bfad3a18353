/*
 * Passes a stage view's drawing requests on to its window, and does nothing or returns null when
 * the view has none. A caller takes the port, draws, gives it back with one rectangle around what
 * changed, and presents the window afterwards.
 */
#include "stage/view/window_layer.h"

#include "graphics/geometry/rect_list.h"
#include "graphics/port/port_drawing.h"
#include "graphics/port/window_port.h"
#include "movie/records/player_record.h"
#include "platform/window/display.h"
#include "platform/window/window.h"
#include "stage/stage_context.h"

namespace ruvi {

Ref<GfxPort> win_GetDrawPort(StageView& view) { return view.window ? win_GetDrawPort(*view.window) : nullptr; }

void win_ReleaseDrawPort(StageView& view, const GfxRect& drawn) {
  if (view.window) win_ReleaseDrawPort(*view.window, drawn);
}

void win_CopyPortToWindow(StageView& view, const GfxRect& area) {
  if (view.window && view.updates.port) win_CopyPortToWindow(*view.window, *view.updates.port, {&area, 1});
}

void eraseWindowOutside(StageView& view) {
  const Ref<GfxPort> window = win_GetDrawPort(view);
  if (!window) return;
  GfxRect erased{};
  for (const GfxRect& part : rgn_SubtractRect(window->bounds(), view.bounds())) {
    gfx_FillRectWithColor(*window, part, view.updates.stageColor);
    // One rectangle has to cover all strips, so it can span the stage as well: a window from 0 to
    // 100 around a stage from 20 to 80 reports 0 to 100, though only 0 to 20 and 80 to 100 were
    // filled.
    erased = erased.united(part);
  }
  win_ReleaseDrawPort(view, erased);
}

void presentWindow(StageView& view) {
  if (view.window) view.window->present();
}

void presentWindowStep(StageView& view) {
  if (view.window) view.window->present(Window::Showing::StepOfFrame);
}

RunMode runModeOf(const StageContext& stage) { return shell_GetRunMode(*stage.player->engineData->engine); }

int stage_GetScreenDepth(const Window* window) {
  const auto screen = ui_GetScreenInfo(ui_GetWindowScreen(window).index);
  return screen ? screen->depth : kMaxIndexedDepth;
}

}  // namespace ruvi
