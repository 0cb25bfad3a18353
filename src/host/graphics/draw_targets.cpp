/*
 * Describes ports, stages and windows as DrawTargets and wraps them in graphics contexts. The
 * flags given here stay with the context and decide later whether its surface may be replaced. The
 * window variants build on the same port data as the offscreen ones, but are of kind View and
 * carry the window and its bounds.
 */
#include "host/graphics/draw_targets.h"

#include "graphics/port/window_port.h"
#include "interfaces/host/results.h"
#include "platform/window/window.h"
#include "stage/stage_context.h"
#include "stage/upcalls.h"
#include "stage/view/stage_view.h"

namespace ruvi {

DrawTarget plr_GetPortOffscreenTarget(GfxPort& port) {
  // A port that nobody counts lives on its owner's stack, and is lent for one call only.
  return {.kind = SurfaceKind::Bitmap,
          .context = &port.context(),
          .port = &port,
          .flags = kTargetIsOverPort,
          .owner = port.refCount() > 0 ? &port : nullptr};
}

ZunResult plr_GetStageOffscreenTarget(StageContext& stage, DrawTarget& target) {
  if (!stage.view || !stage.view->updates.port) return kErrInternal;
  target = plr_GetPortOffscreenTarget(*stage.view->updates.port);
  return kOk;
}

ZunResult plr_GetStageViewTarget(StageContext& stage, DrawTarget& target) {
  Window* window = stage.view ? stage.view->window : nullptr;
  // The local reference holds the port until the target has taken its own as owner.
  const Ref<GfxPort> port = window ? win_GetDrawPort(*window) : nullptr;
  if (!port) return kErrInternal;
  target = {SurfaceKind::View, &port->context(), port.get(), window, port->bounds(), kTargetIsStageView, port};
  return kOk;
}

Ref<IZunMmGC> host_NewGraphicsContext(StageContext&, GfxPort& port) {
  return host_NewGraphicsContext(plr_GetPortOffscreenTarget(port));
}

Ref<IZunMmGC> host_NewWindowGraphicsContext(StageContext& stage, GfxPort& port) {
  Window* window = stage.view ? stage.view->window : nullptr;
  // Without a window the context is a plain offscreen one, whose bounds come from the bitmap and
  // not from viewBounds.
  if (!window) return host_NewGraphicsContext(stage, port);
  // Context, port and owner are kept from the offscreen target; kind and flags are then
  // overwritten.
  DrawTarget target = plr_GetPortOffscreenTarget(port);
  target.kind = SurfaceKind::View;
  target.view = window;
  target.viewBounds = port.bounds();
  target.flags = kTargetIsStageView;
  return host_NewGraphicsContext(target);
}

ZunResult host_NewGraphicsContextForSurface(const DrawTarget& surface, Ref<IZunMmGC>& context) {
  using enum SurfaceKind;
  context = nullptr;
  constexpr SurfaceKind kDrawable[] = {PortContext, NativeContext, Port, View, Bitmap};
  if (std::ranges::count(kDrawable, surface.kind) == 0) return kErrBadSurface;
  DrawTarget target = surface;
  // Assigned rather than added, so flags that came with the module's surface are dropped. This
  // flag is what SetSurface tests.
  target.flags = kTargetIsReplaceable;
  context = host_NewGraphicsContext(target);
  return kOk;
}

}  // namespace ruvi
