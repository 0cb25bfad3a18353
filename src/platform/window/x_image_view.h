// Shows a window's frames on an X display without OpenGL. The stage is composed in our own memory already, so its
// changed rectangles go straight to the window: from an image in memory that the X server shares with us, which the
// window keeps its pixels in, or, where the server refuses that as one on another machine does, or would read other
// memory than ours, in the requests themselves. The shared image is written again only once the server has finished
// reading it, so a frame never shows part of the next.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/geometry.h"
#include "platform/base/ref.h"

struct SDL_Window;

namespace ruvi {

struct Frame;
struct FrameView;
class WindowPixels;

class XImageView {
 public:
  enum class Sharing { Allowed, Refused };

  // Null where the window is not on an X display, or its pixels are not ours as they stand (24 bits, red in the
  // third byte of four). Its connection to the server is its own, so that nobody else takes the notices that a put
  // has been read.
  static std::unique_ptr<XImageView> open(SDL_Window* window, Sharing sharing = Sharing::Allowed);
  ~XImageView();
  XImageView(const XImageView&) = delete;
  XImageView& operator=(const XImageView&) = delete;

  bool sharesMemory() const;
  // A new shared image of this size, in place of the last, once the server has read that: null where the server
  // shares none. The memory stays while it is held, after the server has let go of it.
  Ref<WindowPixels> sharedPixels(GfxPoint size);
  // Until the server has read the shared image, which may then be written.
  void waitForPuts();
  // Puts these areas of `image`, which lies at the window's origin, into the window: straight from the shared image
  // when it is that, else sent in the requests.
  void put(const FrameView& image, const std::vector<GfxRect>& areas);
  // Waits until the server has drawn whatever SDL and OpenGL sent it for the window, so that the next put lands
  // over that.
  void followWindowDrawing();
  // Waits until the server has drawn every put, so that whatever draws into the window next lands over them.
  void finish();
  // What the window shows, from the server, opaque; empty where it cannot be read, as when it is not mapped.
  Frame read(GfxPoint size);

 private:
  struct Server;

  XImageView();
  Ref<WindowPixels> shareImage(GfxPoint size);
  bool serverReadsImage();
  void dropSharedImage();

  std::unique_ptr<Server> server_;
};

}  // namespace ruvi
