// What the service stand-ins lay over the stage's window: the banner, the game service's screens and its notices.
// They share the window's one overlay, drawn in the order that they came, and the one that came last sees an event
// first. While the field editor holds the window they wait, and come back when it has given the window up.
#pragma once

#include "platform/window/window.h"

namespace ruvi {

class ServiceLayer {
 public:
  virtual void draw(const Surface& window) = 0;
  // Answers whether it took the event.
  virtual bool handleEvent(const EventRecord& event) = 0;

 protected:
  ~ServiceLayer() = default;
};

// Over the window, above the layers already there; a layer that is shown already only comes to the top. Nothing
// happens for a window that is gone.
void svc_ShowLayer(Window* window, ServiceLayer& layer);
void svc_HideLayer(ServiceLayer& layer);
// Draws the layers again, after one of them changed.
void svc_RedrawLayers(ServiceLayer& layer);
// Lays the layers again over the windows that the field editor has given back.
void svc_ReattachLayers();

}  // namespace ruvi
