#include "stage/view/zoom_box.h"

#include <algorithm>
#include <cstdint>

#include "platform/base/clock.h"
#include "stage/stage_context.h"
#include "stage/transitions/patterns.h"
#include "stage/view/presentation.h"
#include "stage/view/window_layer.h"

namespace ruvi {

struct ZoomBoxState {
  GfxRect from;
  GfxRect to;
  uint32_t startMs = 0;
  uint32_t durationMs = 0;
  GfxRect shown{};  // where outlines are in the window now
};

namespace {

constexpr int kZoomSteps = 10;
// The box leaves a trail of its last few places, as the zoom transitions do.
constexpr int kTrail = 3;

int32_t between(int32_t from, int32_t to, int step) {
  return static_cast<int32_t>(from + (static_cast<int64_t>(to) - from) * step / kZoomSteps);
}

GfxRect boxAt(const ZoomBoxState& zoom, int step) {
  return {between(zoom.from.left, zoom.to.left, step), between(zoom.from.top, zoom.to.top, step),
          between(zoom.from.right, zoom.to.right, step), between(zoom.from.bottom, zoom.to.bottom, step)};
}

// Gives the window back the stage's picture where the outlines were.
void restore(StageContext& stage, StageView& view, const GfxRect& area) {
  if (area.empty()) return;
  stage_PresentArea(stage, view, area);
  stage_DrawWindowSprites(stage, view, &area);
}

}  // namespace

void stage_DrawZoomBox(StageView& view, const GfxRect& from, const GfxRect& to, int ticks) {
  const GfxRect shown = view.zoomBox ? view.zoomBox->shown : GfxRect{};
  const int64_t durationTicks = std::max<int64_t>(ticks, kZoomSteps);
  // The clock's milliseconds wrap after some seven weeks; a longer box stays until then.
  const int64_t durationMs = std::min<int64_t>(durationTicks * 1000 / kTicksPerSecond, UINT32_MAX);
  view.zoomBox = std::make_shared<ZoomBoxState>(
      ZoomBoxState{from, to, time_Milliseconds(), static_cast<uint32_t>(durationMs), shown});
}

void stage_StepZoomBox(StageContext& stage) {
  StageView* view = stage.view;
  if (!view || !view->zoomBox) return;
  ZoomBoxState& zoom = *view->zoomBox;
  // A transition owns the window's picture while it runs; the box waits for it.
  if (view->transition) return;

  restore(stage, *view, zoom.shown);
  zoom.shown = {};
  const uint32_t elapsed = time_Milliseconds() - zoom.startMs;
  const Ref<GfxPort> window = win_GetDrawPort(*view);
  if (elapsed > zoom.durationMs || !window) {
    view->zoomBox = nullptr;
    presentWindow(*view);
    return;
  }

  const int step = static_cast<int>(std::min<uint64_t>(uint64_t{elapsed} * kZoomSteps / zoom.durationMs, kZoomSteps));
  const GfxRect stageArea = view->bounds().intersection(window->bounds());
  for (int at = std::max(step - kTrail + 1, 0); at <= step; ++at) {
    const GfxRect box = boxAt(zoom, at);
    trn_InvertOutline(*window, box, stageArea);
    zoom.shown = zoom.shown.united(box.intersection(stageArea));
  }
  win_ReleaseDrawPort(*view, zoom.shown);
  presentWindow(*view);
}

}  // namespace ruvi
