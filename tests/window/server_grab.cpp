#include "server_grab.h"

#include <X11/Xlib.h>

namespace ruvi {

ServerGrab::ServerGrab() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  XGrabServer(display_);
  XSync(display_, False);
}

ServerGrab::~ServerGrab() { release(); }

void ServerGrab::release() {
  if (!display_) return;
  XUngrabServer(display_);
  XCloseDisplay(display_);
  display_ = nullptr;
}

}  // namespace ruvi
