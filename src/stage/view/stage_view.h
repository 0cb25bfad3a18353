// The window part of a movie context: the image that sprites are composed in, what of it is out of date, and the
// window that shows it. Nested stages draw through their root's view.
#pragma once

#include <memory>
#include <vector>

#include "graphics/geometry/rect_list.h"
#include "graphics/port/port.h"
#include "interfaces/member_refs.h"

namespace ruvi {

class Window;
struct MovieContext;
struct SpriteRecord;
struct StageView;
struct TransitionState;
struct ZoomBoxState;

// The areas of the stage's image that must be composed again.
struct UpdateList {
  StageView* owner = nullptr;
  Ref<GfxPort> port;  // the stage's image
  GfxRect bounds{};
  RectList rects;
  ColorRecord stageColor;
  bool changed = false;         // since the last composite
  bool presentPending = false;  // the image was composed, and the window does not show it yet
  bool erased = false;          // the image is blank: nothing was composed since it was made
  RectList revealed;            // to reach the window once composed, whatever window-drawn sprites cover them
  int compositeDepth = 0;
};

struct StageView {
  MovieContext* owner = nullptr;
  Window* window = nullptr;
  GfxPoint origin{};  // on the screen, in pixels
  int32_t width = 0;
  int32_t height = 0;

  UpdateList updates;
  RectList dirty;  // what was composed since the last redraw: the area of a transition
  bool dirtyMarked = false;
  bool redrawAll = false;
  std::vector<SpriteRecord*> windowSprites;  // window-drawn sprites that changed
  RectList revealed;                         // composed, and shown at the next redraw though sprites cover them
  bool showsWindowSprites = false;

  PlayerMemberRef installedPalette;  // in the stage's colour table
  PlayerMemberRef shownPalette;      // in the window
  bool redrawOnPaletteChange = false;

  std::shared_ptr<TransitionState> transition;  // null unless one runs
  std::shared_ptr<ZoomBoxState> zoomBox;        // null unless one is on its way
  int nestedStages = 0;                         // of the film loops and movie sprites that draw through it

  GfxRect bounds() const { return {0, 0, width, height}; }
};

// The three ports share the colour table and its inverse with the stage's image.
struct MovieGraphics {
  Ref<GfxPort> mainPort;
  Ref<GfxPort> auxPort;
  Ref<GfxPort> thirdPort;
  Ref<ColorTable> colorTable;
  Ref<InverseTable> inverseTable;
  StageView view;
  uint16_t options = 0;
  bool started = false;
};

inline GfxPort* stage_GetMainPort(const MovieGraphics* graphics) {
  return graphics ? graphics->mainPort.get() : nullptr;
}
inline GfxPort* stage_GetAuxPort(const MovieGraphics* graphics) { return graphics ? graphics->auxPort.get() : nullptr; }
inline GfxPort* stage_GetThirdPort(const MovieGraphics* graphics) {
  return graphics ? graphics->thirdPort.get() : nullptr;
}
inline ColorTable* stage_GetColorTable(const MovieGraphics* graphics) {
  return graphics ? graphics->colorTable.get() : nullptr;
}
inline InverseTable* stage_GetInverseTable(const MovieGraphics* graphics) {
  return graphics ? graphics->inverseTable.get() : nullptr;
}

}  // namespace ruvi
