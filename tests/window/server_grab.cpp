/*
 * Grabs the server on construction; release() or closing the connection ends the grab.
 */
#include "server_grab.h"

#include <X11/Xlib.h>

namespace ruvi {

ServerGrab::ServerGrab() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  XGrabServer(display_);
  // Waits until the server has processed the buffered grab.
  XSync(display_, False);
  held_ = true;
}

ServerGrab::~ServerGrab() {
  if (display_) XCloseDisplay(display_);
}

void ServerGrab::release() {
  if (!display_ || !held_) return;
  XUngrabServer(display_);
  // Without this the ungrab could stay buffered.
  XFlush(display_);
  held_ = false;
}

}  // namespace ruvi
