// Draws a world's default view through a render device on the OpenGL ES render layer. Straight to the stage, it
// draws into the stage window's own context, in the sprite's rectangle of the window's frame, after the stage's
// picture; otherwise it renders in a hidden context of its own into a render texture as large as the sprite needs
// and reads the frame back as pixels that the sprite composites onto the stage. Either way it makes the context that
// was current before current again and hands the shared state back as the stage's presenter expects it. Nothing here
// starts OpenGL before the first frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/script/renderer/renderer_services.h"
#include "platform/base/geometry.h"
#include "platform/base/ref.h"
#include "platform/window/gl_calls.h"

namespace ruvi {

class CQLXDevice;
class QLXView;
class CQLXRenderLayerOpenGL;
class QLXTextureObject;
class GlOffscreenContext;

class CZun3dWorldRenderer {
 public:
  CZun3dWorldRenderer();
  ~CZun3dWorldRenderer();
  CZun3dWorldRenderer(const CZun3dWorldRenderer&) = delete;
  CZun3dWorldRenderer& operator=(const CZun3dWorldRenderer&) = delete;

  // A frame of `width` by `height` pixels through the chain of views from `first`, rows top first, each pixel
  // 0xAARRGGBB; fails when OpenGL cannot start. With `under`, the frame is that colour where the world draws nothing,
  // as a window drawn over shows its own pixels there: around the views, inside those that clear no colour, and
  // inside every view unless `viewsClear`.
  QLXRESULT Render(QLXView& first, int32_t width, int32_t height, const std::array<float, 3>* under = nullptr,
                   bool viewsClear = true);
  // A frame through the chain from `first` into `area` of the window whose context is current, a window of
  // `windowSize` pixels; `keepBackground` leaves the window's pixels where the world draws nothing.
  QLXRESULT RenderInWindow(QLXView& first, const GfxRect& area, GfxPoint windowSize, bool keepBackground);
  // Whether a frame in a window may yet be drawn: false once the render layer could not start in one, until the
  // device is made anew.
  bool CanRenderInWindow() const { return !windowFailed_; }
  // The layer made in a window's context goes, in that context, which is still open.
  void LeaveWindow();
  // Work on the device in the renderer's context, which is made current for it and put back after; the render
  // texture of the frames is at least `side` pixels square. Fails when OpenGL cannot start.
  QLXRESULT Offscreen(int32_t side, const std::function<QLXRESULT(CQLXDevice&)>& work);
  // A new device without a render layer; the next frame gives it one, in a window again where that failed before.
  void ResetDevice();
  // Called with every device made, so that settings kept elsewhere reach it.
  void SetDeviceSetup(std::function<void(CQLXDevice&)> setup);
  // The format of the textures that set none of their own, on the render layer now and on every one made later.
  void SetDefaultTextureFormat(uint32_t format);
  // The render layer's, while there is one; else the one the next layer takes.
  uint32_t DefaultTextureFormat() const;
  CQLXDevice& device() const { return *device_; }
  const std::vector<uint32_t>& pixels() const { return frame_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // The size that the last frame was drawn for: its own, but for a sprite larger than the largest render target,
  // whose frame is drawn smaller with the whole of the sprite's view in it.
  GfxPoint drawnFor() const { return drawnFor_; }
  // Called before the sprite first fits a camera to its own size.
  void onRefit(std::function<void()> hook) { refit_ = std::move(hook); }
  // The sprite's size in the movie's own pixels, where a stage scaled by its drawRect draws the sprite's frames at
  // another size: the cameras keep their rectangles in these pixels and draw them scaled to the frame. Empty: the
  // frame's own size.
  void SetSpriteSize(GfxPoint size) { spriteSize_ = size; }
  // The first camera takes the sprite's size when it is new to the sprite, when the sprite's size changes, and
  // while no script has given it a rectangle since a sprite last fitted it; it draws scaled to a frame of `width`
  // by `height` pixels. Each frame fits its first camera so; a camera that the sprite takes between frames is fitted
  // at once, so that it picks and projects in the sprite's rectangle before it is drawn.
  void FitCamera(QLXView& first, int32_t width, int32_t height);
  // Whether a frame has been drawn with the layer in use.
  bool Framed() const { return framed_; }
  // A render texture drawn before the first frame, with the pixels drawn, rows top first, each B, G, R, A: the layer
  // of the first frame, where that is another, is given them, so that the frames show the texture as it was drawn.
  void KeepDrawn(QLXTextureObject& texture, std::vector<uint8_t> pixels, uint32_t width, uint32_t height);

 private:
  QLXRESULT prepare(int32_t width, int32_t height);
  // The frames' render texture made anew at `side` pixels square in the renderer's own layer.
  QLXRESULT growTarget(uint32_t side);
  QLXRESULT clearAsFirstView(QLXView& first);
  QLXRESULT clearBlankTarget(QLXView& first, GfxPoint size);
  QLXRESULT clearDepth();
  // Gives a new layer the render textures drawn before the first frame.
  void restoreDrawn();
  QLXRESULT prepareWindow(GfxPoint windowSize);
  void newDevice();
  // The layer goes in its own context, after a new device that keeps the chain of views has let go of it.
  void dropLayer();
  void shutdown();

  std::unique_ptr<GlOffscreenContext> context_;
  Ref<CQLXRenderLayerOpenGL> layer_;
  Ref<CQLXDevice> device_;
  std::function<void(CQLXDevice&)> setup_;
  std::function<void()> refit_;
  uint32_t target_ = 0;
  uint32_t textureFormat_ = kDefaultTextureRenderFormat;
  uint32_t side_ = 0;         // of the square render texture
  bool targetBlank_ = false;  // the render texture holds no frame that the next one may keep
  GfxPoint frameSize_;        // of the frame that the render texture holds
  bool failed_ = false;
  bool inWindow_ = false;  // the layer draws in a window's context, not in the renderer's own
  bool windowFailed_ = false;
  bool framed_ = false;  // a frame has been drawn with the layer
  GlContext window_;
  GfxPoint windowSize_;
  GfxPoint spriteSize_;
  std::vector<uint32_t> texture_;
  std::vector<uint32_t> frame_;
  int32_t width_ = 0, height_ = 0;
  GfxPoint drawnFor_;
  Ref<QLXView> fitted_;
  GfxPoint fittedSize_;
  struct Drawn {
    Ref<QLXTextureObject> texture;
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
  };
  std::vector<Drawn> drawn_;
};

}  // namespace ruvi
