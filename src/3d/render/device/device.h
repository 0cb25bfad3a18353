// `CQLXDevice` turns a chain of views into pixels once a frame: it keeps one render layer, the first view of the
// chain, paces the level of detail against a target frame rate, and renders every view into the window or into a
// texture. The render device script object drives it: the frame start, the views, the frame end.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "3d/base/render_layer.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/core/performance_timer.h"
#include "3d/scene/views/view.h"

namespace ruvi {

class CQLXTextureObject;
class QLXTextureObject;

// The factor that the automatic level of detail of model resources is scaled by; every frame start sets it.
float qlxLevelOfDetailScale();

class QLXDevice : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetViewportPosition(float* x, float* y) = 0;
  virtual QLXRESULT GetViewportSize(float* width, float* height) = 0;
  virtual QLXRESULT SetRenderLayer(QLXRenderLayer2* layer) = 0;
  // Renders the chain; answers 0 whatever the views did. On a layer that runs GPU programs, a chain in which a
  // view has post effects goes through two render targets that the effects process in turn.
  virtual QLXRESULT Render() = 0;
  virtual QLXRESULT SetView(QLXView* view) = 0;
  virtual QLXRESULT GetDeviceInfo(void* out) = 0;
  virtual QLXRESULT SetViewportSize(float width, float height) = 0;
  virtual QLXRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) = 0;
  virtual QLXRESULT SetViewportPosition(float x, float y) = 0;
  virtual QLXRESULT GetMaxFrameRate(float* out) = 0;
  virtual QLXRESULT SetMaxFrameRate(float rate) = 0;
  virtual QLXRESULT GetTargetFrameRate(float* out) = 0;
  virtual QLXRESULT SetTargetFrameRate(float rate) = 0;
  virtual QLXRESULT GetUseTargetFrameRate(uint32_t* out) = 0;
  virtual QLXRESULT SetUseTargetFrameRate(uint32_t use) = 0;
  virtual QLXRESULT GetView(Ref<QLXView>* out) = 0;
  virtual QLXRESULT SetPixelAspectRatio(float ratio) = 0;
  virtual QLXRESULT GetAntiAliasingEnabled(bool* out) = 0;
  virtual QLXRESULT GetAntiAliasingMode(uint32_t* out) = 0;
  virtual QLXRESULT BeginFrame() = 0;
  virtual QLXRESULT EndFrame() = 0;
  virtual QLXRESULT CreateOffscreenTarget(uint32_t width, uint32_t height, uint32_t* id) = 0;
  virtual QLXRESULT SelectOffscreenTarget(uint32_t id) = 0;
  virtual QLXRESULT ReleaseOffscreenTarget(uint32_t id, uint32_t flags) = 0;
  virtual QLXRESULT ClearBuffers() = 0;
  virtual QLXRESULT RenderToTexture(QLXTextureObject* texture, void* pixels, uint32_t size) = 0;
  virtual QLXRESULT RenderToCubeFace(QLXTextureObject* texture, uint32_t face, void* pixels, uint32_t size) = 0;
  virtual QLXRESULT RenderViews(QLXView* first) = 0;
  virtual QLXRESULT ResetRenderTargets() = 0;
  // Like RenderViews, but each view draws only its backdrops (true) or overlays (false).
  virtual QLXRESULT DrawViewLayers(QLXView* first, bool backdrops) = 0;
};

class CQLXDevice final : public QLXDevice {
 public:
  // Frame times come from the player's clock; without one the device paces nothing.
  explicit CQLXDevice(QLXMillisecondClock clock = {});
  ~CQLXDevice() override;

  QLXRESULT GetViewportPosition(float* x, float* y) override;
  QLXRESULT GetViewportSize(float* width, float* height) override;
  QLXRESULT SetRenderLayer(QLXRenderLayer2* layer) override;
  QLXRESULT Render() override;
  QLXRESULT SetView(QLXView* view) override;
  QLXRESULT GetDeviceInfo(void* out) override;
  QLXRESULT SetViewportSize(float width, float height) override;
  QLXRESULT SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) override;
  QLXRESULT SetViewportPosition(float x, float y) override;
  QLXRESULT GetMaxFrameRate(float* out) override { return read(maxFrameRate_, out); }
  QLXRESULT SetMaxFrameRate(float rate) override { return store(maxFrameRate_, rate); }
  QLXRESULT GetTargetFrameRate(float* out) override { return read(targetFrameRate_, out); }
  QLXRESULT SetTargetFrameRate(float rate) override { return store(targetFrameRate_, rate); }
  QLXRESULT GetUseTargetFrameRate(uint32_t* out) override { return read(useTargetFrameRate_, out); }
  QLXRESULT SetUseTargetFrameRate(uint32_t use) override { return store(useTargetFrameRate_, use); }
  QLXRESULT GetView(Ref<QLXView>* out) override;
  QLXRESULT SetPixelAspectRatio(float ratio) override;
  QLXRESULT GetAntiAliasingEnabled(bool* out) override;
  QLXRESULT GetAntiAliasingMode(uint32_t* out) override;
  QLXRESULT BeginFrame() override;
  QLXRESULT EndFrame() override;
  QLXRESULT CreateOffscreenTarget(uint32_t width, uint32_t height, uint32_t* id) override;
  QLXRESULT SelectOffscreenTarget(uint32_t id) override;
  QLXRESULT ReleaseOffscreenTarget(uint32_t id, uint32_t flags) override;
  QLXRESULT ClearBuffers() override;
  QLXRESULT RenderToTexture(QLXTextureObject* texture, void* pixels, uint32_t size) override;
  QLXRESULT RenderToCubeFace(QLXTextureObject* texture, uint32_t face, void* pixels, uint32_t size) override;
  QLXRESULT RenderViews(QLXView* first) override;
  QLXRESULT ResetRenderTargets() override;
  QLXRESULT DrawViewLayers(QLXView* first, bool backdrops) override;

  float measuredFrameRate() const { return measuredFrameRate_; }
  bool drawnThisFrame() const { return drawn_; }
  uint32_t sampleCount() const { return ringCount_; }
  uint32_t ringPosition() const { return ringPosition_; }

 private:
  template <class T>
  static QLXRESULT read(const T& field, T* out) {
    if (!out) return qlx::kNullPointer;
    *out = field;
    return qlx::kOk;
  }
  template <class T>
  static QLXRESULT store(T& field, T value) {
    field = value;
    return qlx::kOk;
  }
  void pace();
  // Each view into the source target, through its effects, and over its own viewport.
  void renderPostProcessed(uint32_t width, uint32_t height);
  // Each view of the chain from `first`, drawn by `draw`; the last failure, or 0.
  template <class Draw>
  QLXRESULT eachView(QLXView* first, Draw draw);

  QLXMillisecondClock clock_;
  float measuredFrameRate_ = 0;
  uint32_t useTargetFrameRate_ = 0;
  float targetFrameRate_ = 30.0f;
  float maxFrameRate_ = std::numeric_limits<float>::max();
  Ref<QLXPerformanceTimer> timer_;
  std::array<uint32_t, 128> ring_{};
  uint32_t ringPosition_ = 0;
  uint32_t ringCount_ = 0;
  float pixelAspectRatio_ = 1.0f;
  bool drawn_ = false;
  Ref<QLXRenderLayer2> layer_;
  Ref<QLXView> firstView_;
  // The post-processing targets and the quad that draws the last image, made on the first such frame.
  Ref<CQLXTextureObject> source_, destination_;
  std::unique_ptr<QLXMeshInterleaved> quad_;
};

}  // namespace ruvi
