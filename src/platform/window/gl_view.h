// The SDL window and OpenGL ES 1.1 context beneath a `Window`, with the texture that holds its pixels and a depth
// buffer for the layers that draw 3D over them.
#pragma once

#include <array>

#include "platform/window/window.h"

struct SDL_Window;

namespace ruvi {

class GlView {
 public:
  // Logs the reason when it fails.
  static std::unique_ptr<GlView> open(const GfxRect& frame, const std::string& title);
  ~GlView();

  uint32_t systemId() const;
  SDL_Window* sdlWindow() const { return window_; }
  void place(const GfxRect& frame);
  void setTitle(const std::string& title);
  // Showing maps the window on the display. True when it was mapped now: the exposes of the mapping, all of which
  // come before anything drawn after it, are taken from the queue, so that its first frame is presented once.
  bool show(bool visible);
  void minimize(bool minimized);
  Window::SizeState sizeState() const;
  void setSizeState(Window::SizeState state);
  void setOpacity(int opacity);
  void flash();

  void upload(const FrameView& image, const GfxRect& area);
  // Draws the quad everywhere, or, unless `whole`, only where it was uploaded since the last draw, when the back
  // buffer is known to keep the rest and no layer has drawn over it since it was last drawn whole.
  void draw(bool whole = true);
  // Draws the quad again in these areas only, over what was drawn since.
  void drawAreas(const std::vector<GfxRect>& areas);
  void swap();
  Frame read();
  void makeCurrent();
  // Current, and as the stage's own drawing leaves it, for a layer that draws with OpenGL over the quad next.
  void prepareLayer();

 private:
  struct Calls;

  GlView();
  void useStageState();
  void prepareQuad();
  void drawScissored(const std::vector<GfxRect>& areas);
  // True when it uploaded `area` too.
  bool sizeTexture(const FrameView& image, const GfxRect& area);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<Calls> gl_;
  uint32_t texture_ = 0;
  int32_t textureUnits_ = 1;
  GfxRect image_;  // the part of the texture that is used
  GfxPoint textureSize_;
  uint32_t textureFormat_ = 0;   // GL_RGBA, or GL_BGRA_EXT where the context takes our byte order
  bool anyTextureSize_ = false;  // else the texture's sides are powers of two
  std::vector<uint32_t> staging_;
  std::array<float, 8> corners_{}, texels_{};  // of the quad, which the arrays point at while it draws
  bool keepsFrame_ = false;                    // the back buffer holds the last frame drawn
  bool drawn_ = false;                         // since the texture was sized
  bool overdrawn_ = false;                     // by a layer, since the quad was last drawn whole
  std::vector<GfxRect> changed_;               // uploaded since the last draw
};

}  // namespace ruvi
