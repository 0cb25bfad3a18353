// The render device of a 3D sprite as the script layer drives it: it carries the renderer settings that the renderer
// services publish and the sprite's frame-rate and antialiasing settings, keeps them while there is no engine device
// and hands them to each new one, draws one frame of the device's chain of cameras when the sprite draws, and renders
// a camera into a texture or an image on request. It draws through a world renderer: straight into the stage
// window's frame, or into a hidden OpenGL ES context whose frame the sprite composites onto the stage.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "3d/script/actor/world_renderer.h"
#include "interfaces/script_value.h"
#include "registry/callback.h"

namespace ruvi {

class QLXView;
class QLXTextureObject;

// The engine device's work needs a device; until one exists the object answers this.
inline constexpr ZunResult kErr3dDeviceNotReady = 0x80046002;
// An off-screen rendering without a camera or a texture.
inline constexpr ZunResult kErr3dNoRenderTarget = 0x80040017;

class CZun3dDevice {
 public:
  // The steps of a device that tests make fail on purpose.
  enum class Step { SetUp, Frame };
  // For tests: asked before every set-up on a surface and every frame, with the renderer of the device's settings;
  // a failure it answers is the step's result, and the step does nothing more.
  using Fault = std::function<ZunResult(Step, uint32_t renderer)>;
  static void SetFaultForTesting(Fault fault);

  explicit CZun3dDevice(IZunCallback& host);
  ~CZun3dDevice();
  CZun3dDevice(const CZun3dDevice&) = delete;
  CZun3dDevice& operator=(const CZun3dDevice&) = delete;

  // Without a surface the engine device is made anew and has no render layer; with one, an existing device is kept
  // and the render layer of the settings' renderer is given to it.
  ZunResult createDevice(bool onSurface);
  bool ready() const { return ready_; }
  // Takes the renderer services' settings, once they are probed; createDevice does it for each new device.
  void adoptServiceSettings();
  // Whether the renderer services' settings differ from those the device was made with; when they do the device
  // is released, and the next createDevice applies them.
  bool checkSettings();

  ZunResult setCamera(QLXView* camera);
  // The first camera of the device's chain, or null.
  Ref<QLXView> camera() const;

  // The renderer of the settings; the services' own until the device has seen them probed.
  uint32_t renderer() {
    if (!adopted_) adoptServiceSettings();
    return renderer_;
  }
  // Codes 1 and 4 only when the renderer services mark them usable, 0 as their default; others are ignored.
  void setRenderer(uint32_t code);
  void setTextureRenderFormat(uint32_t code);
  // In bits: 8, 16, 24 or 32; other depths are ignored.
  void setDepthBufferDepth(uint32_t bits);
  uint32_t depthBufferDepthCode() const { return depthCode_; }
  uint32_t textureRenderFormat() const { return textureRenderFormat_; }

  ZunResult getTargetFrameRate(float& out) const;
  ZunResult setTargetFrameRate(float rate);
  ZunResult getUseTargetFrameRate(uint64_t& out) const;
  ZunResult setUseTargetFrameRate(uint64_t use);

  bool antiAliasingSupported() const;
  // On only when asked and supported; turning it on raises a mode below 7 to 7.
  void setAntiAliasingEnabled(int64_t value);
  bool antiAliasingEnabled() const { return antiAliasingEnabled_; }
  // 1 to 11, anything else 0.
  void setAntiAliasingMode(uint32_t mode);
  uint32_t antiAliasingMode();

  uint64_t drawTargetKind() const { return drawTargetKind_; }
  void setDrawTargetKind(uint64_t kind) { drawTargetKind_ = kind; }
  const std::array<int64_t, 4>& surfaceRect() const { return surfaceRect_; }
  void setSurfaceRect(const std::array<int64_t, 4>& rect) { surfaceRect_ = rect; }

  // One frame of the chain, `width` by `height` pixels, which frame() then holds; with `under`, that colour where the
  // world draws nothing, and where the views clear no colour of their own when they are not to.
  ZunResult renderFrame(int32_t width, int32_t height, const std::array<float, 3>* under = nullptr,
                        bool viewsClear = true);
  const CZun3dWorldRenderer& frame() const { return surface_; }
  // One frame of the chain into `area` of the window whose context is current; `keepBackground` leaves the window's
  // pixels where the world draws nothing.
  ZunResult renderInWindow(const GfxRect& area, GfxPoint windowSize, bool keepBackground);
  bool canRenderInWindow() const { return surface_.CanRenderInWindow(); }
  // Before the window's context ends, or when the device no longer draws in it.
  void leaveWindow() { surface_.LeaveWindow(); }
  // Called before the sprite first fits a camera to its own size.
  void onRefit(std::function<void()> hook) { surface_.onRefit(std::move(hook)); }
  // The sprite's size in the movie's own pixels, in which its cameras keep their rectangles however large a scaled
  // stage draws the frames.
  void setSpriteSize(GfxPoint size) { surface_.SetSpriteSize(size); }
  // A camera that the sprite takes is fitted to the sprite's frame of `width` by `height` pixels, as a frame fits it.
  void fitCamera(QLXView& camera, int32_t width, int32_t height) { surface_.FitCamera(camera, width, height); }

  // There is no off-screen target on the OpenGL ES layer: the image is void, and the camera keeps its viewport.
  ZunResult renderViewToImage(QLXView* camera, uint32_t width, uint32_t height, ScriptValue* image);
  // The camera drawn into a render texture; with `image`, also into a new image of the texture's size.
  ZunResult renderViewToTexture(QLXView* camera, QLXTextureObject* texture, ScriptValue* image);
  ZunResult renderViewToCubeFace(QLXView* camera, QLXTextureObject* texture, uint32_t face, ScriptValue* image);

 private:
  ZunResult renderOffscreen(QLXView* camera, QLXTextureObject* texture, int64_t face, ScriptValue* image);
  template <class Draw>
  ZunResult renderChain(Draw draw);

  Ref<IZunCallback> host_;
  CZun3dWorldRenderer surface_;
  bool ready_ = false;
  bool onSurface_ = false;
  bool settingsChanged_ = false;
  bool adopted_ = false;  // the services' settings, once probed, reached this object
  uint32_t renderer_ = 0;
  bool antiAliasingEnabled_ = false;
  uint64_t useTargetFrameRate_ = 0;
  float targetFrameRate_ = 30.0f;
  uint32_t depthCode_ = 2;
  uint32_t textureRenderFormat_ = 0;
  uint32_t antiAliasingMode_ = 0;
  uint32_t hardwareAntiAliasing_ = 0;
  bool multiTexturing_ = true;
  uint64_t drawTargetKind_ = 0;
  std::array<int64_t, 4> surfaceRect_{};
};

}  // namespace ruvi
