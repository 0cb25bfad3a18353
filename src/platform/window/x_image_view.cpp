#include "platform/window/x_image_view.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <bit>
#include <utility>

#include "platform/window/window.h"

namespace ruvi {
namespace {

constexpr uint32_t kOpaque = 0xFF000000;
constexpr int kOurDepth = 24;
constexpr int kPixelBits = 32;
constexpr int kOurByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Whether the server refused a request while `ErrorTrap` listened. Xlib has one error handler for the process, and
// its own ends the process.
bool refused = false;

int noteRefusal(Display*, XErrorEvent*) {
  refused = true;
  return 0;
}

// Answers whether the server took every request sent through `display` while it lived.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display), previous_(XSetErrorHandler(noteRefusal)) {
    refused = false;
  }
  ~ErrorTrap() { XSetErrorHandler(previous_); }
  bool taken() {
    XSync(display_, False);
    return !refused;
  }

 private:
  Display* display_;
  XErrorHandler previous_;
};

bool takesOurPixels(const XWindowAttributes& window) {
  const Visual* visual = window.visual;
  return window.depth == kOurDepth && visual->c_class == TrueColor && visual->red_mask == 0xFF0000 &&
         visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

// Rows of our pixels one after another, as the window keeps them.
bool isOurs(const XImage* image) {
  return image->bits_per_pixel == kPixelBits && image->byte_order == kOurByteOrder &&
         image->bytes_per_line == image->width * 4;
}

// An image whose pixels are those of `frame` where they lie; the server is sent them in the requests that put it.
XImage* headerOver(Display* display, Visual* visual, const FrameView& frame) {
  auto* pixels = const_cast<char*>(reinterpret_cast<const char*>(frame.pixels));
  XImage* image = XCreateImage(display, visual, kOurDepth, ZPixmap, 0, pixels, static_cast<unsigned>(frame.width),
                               static_cast<unsigned>(frame.height), kPixelBits, frame.width * 4);
  // Xlib turns the bytes round where the server's order differs from ours.
  if (image) image->byte_order = kOurByteOrder;
  return image;
}

void dropHeader(XImage* image) {
  image->data = nullptr;  // the frame's own
  XDestroyImage(image);
}

// A segment of shared memory that we let go of once nobody draws into it, whether the server still reads it or not.
class SharedPixels final : public WindowPixels {
 public:
  SharedPixels(void* memory, GfxPoint size) : WindowPixels(static_cast<uint32_t*>(memory), size), memory_(memory) {}
  ~SharedPixels() override { shmdt(memory_); }
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

 private:
  void* memory_;
};

}  // namespace

struct XImageView::Server {
  Display* display = nullptr;        // our own connection
  Display* windowDisplay = nullptr;  // SDL's, which OpenGL draws through too
  ::Window window = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  bool sharing = false;
  int completion = 0;  // the type of the event that tells that a shared put has been read
  XShmSegmentInfo segment{.shmseg = 0, .shmid = -1, .shmaddr = nullptr, .readOnly = True};
  XImage* image = nullptr;   // over the segment
  Ref<WindowPixels> pixels;  // the segment's
  int putsUnread = 0;        // shared puts whose notice has not come yet
  bool unfinished = false;   // something was put since the last wait for the server

  ~Server() {
    if (gc) XFreeGC(display, gc);
    if (display) XCloseDisplay(display);
  }
};

XImageView::XImageView() : server_(std::make_unique<Server>()) {}

std::unique_ptr<XImageView> XImageView::open(SDL_Window* window, Sharing sharing) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  std::unique_ptr<XImageView> view(new XImageView);
  Server& server = *view->server_;
  server.windowDisplay = info.info.x11.display;
  server.window = info.info.x11.window;
  server.display = XOpenDisplay(DisplayString(server.windowDisplay));
  if (!server.display) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(server.display, server.window, &attributes) || !takesOurPixels(attributes)) return nullptr;
  server.visual = attributes.visual;
  const uint32_t pixel = 0;
  XImage* header = headerOver(server.display, server.visual, {&pixel, 1, 1});
  const bool ours = header && header->bits_per_pixel == kPixelBits;
  if (header) dropHeader(header);
  if (!ours) return nullptr;
  XGCValues values{};
  values.graphics_exposures = False;
  server.gc = XCreateGC(server.display, server.window, GCGraphicsExposures, &values);
  server.sharing = sharing == Sharing::Allowed && XShmQueryExtension(server.display);
  server.completion = XShmGetEventBase(server.display) + ShmCompletion;
  return view;
}

XImageView::~XImageView() {
  if (!server_->display) return;
  finish();
  dropSharedImage();
}

bool XImageView::sharesMemory() const { return server_->sharing; }

// A server on another machine may offer sharing and then refuse to attach the segment.
Ref<WindowPixels> XImageView::shareImage(GfxPoint size) {
  Server& server = *server_;
  dropSharedImage();
  server.image = XShmCreateImage(server.display, server.visual, kOurDepth, ZPixmap, nullptr, &server.segment,
                                 static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
  if (!server.image || !isOurs(server.image)) return nullptr;
  const size_t bytes = static_cast<size_t>(server.image->bytes_per_line) * size.y;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const Ref<WindowPixels> pixels = makeRef<SharedPixels>(memory, size);
  server.segment.shmid = id;
  server.segment.shmaddr = server.image->data = static_cast<char*>(memory);
  ErrorTrap trap(server.display);
  const bool attached = XShmAttach(server.display, &server.segment) && trap.taken();
  // The segment goes once both sides have let it go, even if the player does not end cleanly.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached) {
    server.segment.shmseg = 0;
    return nullptr;
  }
  if (!serverReadsImage()) return nullptr;
  server.pixels = pixels;
  return pixels;
}

// A server whose shared memory lies apart from ours, as one on another machine or outside our container, may attach
// a segment of its own that has the same number, and would then show what that holds. Two pixels of the image, put
// from it into a pixmap and read back in a request, tell whether the server reads ours.
bool XImageView::serverReadsImage() {
  Server& server = *server_;
  XImage& image = *server.image;
  auto* pixels = reinterpret_cast<uint32_t*>(image.data);
  const size_t last = static_cast<size_t>(image.width) * image.height - 1;
  pixels[0] = 0x3C5A96;
  pixels[last] = 0xA569C3;
  ErrorTrap trap(server.display);
  const Pixmap probe = XCreatePixmap(server.display, server.window, 2, 1, kOurDepth);
  XShmPutImage(server.display, probe, server.gc, &image, 0, 0, 0, 0, 1, 1, False);
  XShmPutImage(server.display, probe, server.gc, &image, image.width - 1, image.height - 1, 1, 0, 1, 1, False);
  XImage* read = XGetImage(server.display, probe, 0, 0, 2, 1, AllPlanes, ZPixmap);
  XFreePixmap(server.display, probe);
  const bool same = trap.taken() && read && (XGetPixel(read, 0, 0) & 0xFFFFFF) == pixels[0] &&
                    (XGetPixel(read, 1, 0) & 0xFFFFFF) == pixels[last];
  if (read) XDestroyImage(read);
  return same;
}

void XImageView::dropSharedImage() {
  Server& server = *server_;
  if (server.segment.shmseg) XShmDetach(server.display, &server.segment);
  if (server.image) {
    server.image->data = nullptr;  // the segment's
    XDestroyImage(server.image);
  }
  server.image = nullptr;
  server.pixels = nullptr;
  server.segment = {.shmseg = 0, .shmid = -1, .shmaddr = nullptr, .readOnly = True};
}

void XImageView::waitForPuts() {
  Server& server = *server_;
  // A frame shown again before anything was drawn puts while the last put may still be read; each put has its notice.
  while (server.putsUnread > 0) {
    XEvent event;
    XNextEvent(server.display, &event);
    if (event.type == server.completion) --server.putsUnread;
  }
}

Ref<WindowPixels> XImageView::sharedPixels(GfxPoint size) {
  Server& server = *server_;
  if (!server.sharing || size.x <= 0 || size.y <= 0) return nullptr;
  finish();
  Ref<WindowPixels> pixels = shareImage(size);
  if (!pixels) {
    dropSharedImage();
    server.sharing = false;
  }
  return pixels;
}

void XImageView::put(const FrameView& image, const std::vector<GfxRect>& areas) {
  Server& server = *server_;
  std::vector<GfxRect> shown;
  for (const GfxRect& area : areas) {
    const GfxRect inside = area.intersection(image.bounds());
    if (!inside.empty()) shown.push_back(inside);
  }
  if (shown.empty()) return;
  server.unfinished = true;
  if (server.image && image.pixels == reinterpret_cast<const uint32_t*>(server.image->data) &&
      image.width == server.image->width && image.height == server.image->height) {
    // The server reads them in order, so the notice of the last tells that all of this put have been read.
    for (const GfxRect& area : shown) {
      XShmPutImage(server.display, server.window, server.gc, server.image, area.left, area.top, area.left, area.top,
                   static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), &area == &shown.back());
    }
    ++server.putsUnread;
  } else if (XImage* header = headerOver(server.display, server.visual, image)) {
    for (const GfxRect& area : shown) {
      XPutImage(server.display, server.window, server.gc, header, area.left, area.top, area.left, area.top,
                static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()));
    }
    dropHeader(header);
  }
  XFlush(server.display);
}

void XImageView::followWindowDrawing() { XSync(server_->windowDisplay, False); }

void XImageView::finish() {
  if (!std::exchange(server_->unfinished, false)) return;
  waitForPuts();
  XSync(server_->display, False);
}

Frame XImageView::read(GfxPoint size) {
  finish();
  Server& server = *server_;
  ErrorTrap trap(server.display);
  XImage* image = XGetImage(server.display, server.window, 0, 0, static_cast<unsigned>(size.x),
                            static_cast<unsigned>(size.y), AllPlanes, ZPixmap);
  if (!trap.taken() || !image) {
    if (image) XDestroyImage(image);
    return {};
  }
  Frame frame{size.x, size.y, std::vector<uint32_t>(static_cast<size_t>(size.x) * size.y)};
  for (int32_t y = 0; y < size.y; ++y) {
    for (int32_t x = 0; x < size.x; ++x) {
      frame.pixels[static_cast<size_t>(y) * size.x + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) | kOpaque;
    }
  }
  XDestroyImage(image);
  return frame;
}

}  // namespace ruvi
