// The built-in transitions: what each of the 52 codes shows after so many of its steps.
#pragma once

#include <functional>
#include <optional>

#include "graphics/port/port.h"

namespace ruvi {

// The area of a transition in the window, with the old and the new frame. Coordinates start at the area's corner, and
// nothing is drawn outside it.
class TransitionCanvas {
 public:
  // The window's picture must hold the old frame.
  TransitionCanvas(Ref<GfxPort> window, Ref<GfxPort> newFrame, const GfxRect& area);

  int width() const { return area_.width(); }
  int height() const { return area_.height(); }
  const GfxRect& area() const { return area_; }
  GfxPort& window() const { return *window_; }
  GfxPort& newFrame() const { return *newFrame_; }

  // Shows a part of the new frame in its own place.
  void reveal(const GfxRect& part);
  // Show a whole frame, moved by the offset.
  void showNew(GfxPoint offset);
  void showOld(GfxPoint offset);
  void invertOutline(const GfxRect& rect);

 private:
  GfxRect inWindow(const GfxRect& rect) const;

  Ref<GfxPort> window_;
  Ref<GfxPort> newFrame_;
  Ref<GfxPort> oldFrame_;
  GfxRect area_;
};

struct TransitionPattern {
  int steps = 1;
  // Brings the canvas to a step. It is called with rising steps, and may skip some.
  std::function<void(TransitionCanvas&, int step)> draw;
};

struct PatternRequest {
  int code;
  int width;  // these three are at least 1
  int height;
  int chunkSize;
  uint32_t durationMs;
  int screenDepth;
};

// Inverts the edge pixels of the outline, as far as they lie within the clip.
void trn_InvertOutline(GfxPort& window, const GfxRect& outline, const GfxRect& clip);

// Nothing for a code that names no transition.
std::optional<TransitionPattern> makeTransitionPattern(const PatternRequest& request);

}  // namespace ruvi
