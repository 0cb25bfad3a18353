#include "3d/script/device/render_device.h"

#include "3d/render/device/device.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/views/view.h"
#include "3d/script/renderer/renderer_services.h"
#include "3d/script/support/results.h"
#include "interfaces/host/images.h"
#include "interfaces/host/movie.h"
#include "interfaces/host/player.h"

namespace ruvi {
namespace {

constexpr uint32_t kRendererAuto = static_cast<uint32_t>(Renderer3d::Auto);
constexpr uint32_t kRendererOpenGL = static_cast<uint32_t>(Renderer3d::OpenGL);
constexpr uint32_t kRendererSoftware = static_cast<uint32_t>(Renderer3d::Software);
constexpr uint32_t kLargestAntiAliasingMode = 11;
constexpr uint32_t kRaisedAntiAliasingMode = 7;
// The frame rate that pacing may aim for when the movie's tempo cannot be read.
constexpr float kUntiedFrameRate = 999.0f;

// 8, 16, 24 and 32 bits as the codes 1 to 4.
uint32_t depthCodeOf(int32_t bits) {
  switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// The tempo of the movie that plays, which a device's pacing never aims above.
float movieTempo(IZunCallback& host) {
  const auto player = query<IZunVtPlayer>(host);
  Ref<IZunVtMovie> movie;
  ScriptValue tempo;
  if (!player || failed(player->GetActiveMovie(movie)) || !movie ||
      failed(movie->GetProp(sym_NameStoreFind("tempo"), tempo)) || !tempo.isNumber()) {
    return kUntiedFrameRate;
  }
  return static_cast<float>(tempo.number());
}

uint32_t textureWord(QLXTextureObject& texture, int32_t key) {
  uint32_t word = 0;
  texture.GetAttribute(key, sizeof word, &word);
  return word;
}

// A camera's rectangle, put back when the rendering ends with all that it made of the camera: a camera that no
// script or sprite has sized yet stays so, and the sprite that shows it still fits it to itself.
class ViewportScope {
 public:
  ViewportScope(QLXView& view, float width, float height) : view_(view), engine_(dynamic_cast<CQLXView*>(&view)) {
    if (engine_) kept_ = engine_->sizeState();
    view_.GetViewportOrigin(&x_, &y_);
    view_.GetViewportSizeF(&width_, &height_);
    view_.SetViewportOrigin(0, 0);
    // A target of its own is drawn pixel for pixel, whatever scale a scaled stage gave the sprite's frames.
    view_.SetScaleX(1);
    view_.SetScaleY(1);
    view_.SetViewportSize(width, height);
  }
  ~ViewportScope() {
    if (engine_) {
      engine_->restoreSizeState(kept_);
      return;
    }
    view_.SetViewportOrigin(x_, y_);
    view_.SetViewportSize(width_, height_);
  }
  ViewportScope(const ViewportScope&) = delete;
  ViewportScope& operator=(const ViewportScope&) = delete;

 private:
  QLXView& view_;
  CQLXView* engine_;
  CQLXView::SizeState kept_;
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

CZun3dDevice::Fault& installedFault() {
  static CZun3dDevice::Fault installed;
  return installed;
}

ZunResult faultAt(CZun3dDevice::Step step, uint32_t renderer) {
  return installedFault() ? installedFault()(step, renderer) : kOk;
}

}  // namespace

void CZun3dDevice::SetFaultForTesting(Fault fault) { installedFault() = std::move(fault); }

CZun3dDevice::CZun3dDevice(IZunCallback& host) : host_(&host) {
  surface_.SetDeviceSetup([this](CQLXDevice& device) {
    device.SetTargetFrameRate(targetFrameRate_);
    device.SetUseTargetFrameRate(static_cast<uint32_t>(useTargetFrameRate_ != 0));
  });
}

CZun3dDevice::~CZun3dDevice() = default;

ZunResult CZun3dDevice::createDevice(bool onSurface) {
  if (!onSurface || !ready_) surface_.ResetDevice();
  onSurface_ = onSurface;
  ready_ = true;
  adoptServiceSettings();
  settingsChanged_ = false;
  // Textures that set no format of their own take the settings' one.
  surface_.SetDefaultTextureFormat(textureRenderFormat_);
  // The OpenGL ES layer stands for every renderer that can draw here; the others have no layer.
  if (onSurface && renderer_ != kRendererAuto && renderer_ != kRendererOpenGL && renderer_ != kRendererSoftware) {
    return kErr3dNotSupported;
  }
  return onSurface ? faultAt(Step::SetUp, renderer_) : kOk;
}

void CZun3dDevice::adoptServiceSettings() {
  const RendererSettings& settings = rendererSettings();
  // The texture render format is known before the renderers are probed: 5:5:5:1 until a script chooses another.
  setTextureRenderFormat(settings.textureRenderFormat);
  if (!settings.initialised) return;
  setRenderer(settings.active);
  multiTexturing_ = settings.multiTexturing;
  setDepthBufferDepth(static_cast<uint32_t>(settings.depthBufferDepth));
  hardwareAntiAliasing_ = settings.hardwareAntiAliasing;
  adopted_ = true;
}

bool CZun3dDevice::checkSettings() {
  const RendererSettings& settings = rendererSettings();
  if (!settings.initialised) return true;
  const uint32_t renderer = renderer_, format = textureRenderFormat_, depth = depthCode_;
  const bool multiTexturing = multiTexturing_;
  // A renderer in use that the device cannot take, one that a new probe found missing, asks for no new device.
  setRenderer(settings.active);
  setTextureRenderFormat(settings.textureRenderFormat);
  setDepthBufferDepth(static_cast<uint32_t>(settings.depthBufferDepth));
  const bool same = renderer_ == renderer && settings.hardwareAntiAliasing == hardwareAntiAliasing_ &&
                    textureRenderFormat_ == format && depthCode_ == depth &&
                    settings.multiTexturing == multiTexturing && !settingsChanged_;
  if (!same) ready_ = false;
  // createDevice applies the new settings itself.
  renderer_ = renderer;
  textureRenderFormat_ = format;
  depthCode_ = depth;
  multiTexturing_ = multiTexturing;
  return !same;
}

ZunResult CZun3dDevice::setCamera(QLXView* camera) {
  if (!ready_) return kErr3dDeviceNotReady;
  surface_.device().SetView(camera);
  return kOk;
}

Ref<QLXView> CZun3dDevice::camera() const {
  Ref<QLXView> view;
  surface_.device().GetView(&view);
  return view;
}

void CZun3dDevice::setRenderer(uint32_t code) {
  const RendererSettings& settings = rendererSettings();
  if (code == kRendererAuto) {
    renderer_ = settings.defaultRenderer;
  } else if ((code == kRendererOpenGL || code == kRendererSoftware) && settings.initialised && settings.usable[code]) {
    renderer_ = code;
  }
}

void CZun3dDevice::setTextureRenderFormat(uint32_t code) {
  if (code < kTextureRenderFormatCount) textureRenderFormat_ = code;
}

void CZun3dDevice::setDepthBufferDepth(uint32_t bits) {
  if (const uint32_t code = depthCodeOf(static_cast<int32_t>(bits))) depthCode_ = code;
}

ZunResult CZun3dDevice::getTargetFrameRate(float& out) const {
  if (!ready_) return out = targetFrameRate_, kOk;
  return MapEngineResult(surface_.device().GetTargetFrameRate(&out));
}

ZunResult CZun3dDevice::setTargetFrameRate(float rate) {
  targetFrameRate_ = rate;
  return ready_ ? MapEngineResult(surface_.device().SetTargetFrameRate(rate)) : kOk;
}

ZunResult CZun3dDevice::getUseTargetFrameRate(uint64_t& out) const {
  if (!ready_) return out = useTargetFrameRate_, kOk;
  uint32_t use = 0;
  const ZunResult result = MapEngineResult(surface_.device().GetUseTargetFrameRate(&use));
  out = use;
  return result;
}

ZunResult CZun3dDevice::setUseTargetFrameRate(uint64_t use) {
  useTargetFrameRate_ = use;
  return ready_ ? MapEngineResult(surface_.device().SetUseTargetFrameRate(use != 0 ? 1 : 0)) : kOk;
}

bool CZun3dDevice::antiAliasingSupported() const {
  const RendererSettings& settings = rendererSettings();
  return settings.initialised && settings.antiAliasingCapable;
}

void CZun3dDevice::setAntiAliasingEnabled(int64_t value) {
  const bool enabled = value != 0 && antiAliasingSupported();
  if (enabled == antiAliasingEnabled_) return;
  antiAliasingEnabled_ = enabled;
  settingsChanged_ = true;
  if (antiAliasingMode_ < kRaisedAntiAliasingMode) antiAliasingMode_ = kRaisedAntiAliasingMode;
}

void CZun3dDevice::setAntiAliasingMode(uint32_t mode) {
  if (mode < 1 || mode > kLargestAntiAliasingMode) mode = 0;
  if (mode == antiAliasingMode_) return;
  antiAliasingMode_ = mode;
  settingsChanged_ = true;
}

uint32_t CZun3dDevice::antiAliasingMode() {
  if (!settingsChanged_ && ready_) surface_.device().GetAntiAliasingMode(&antiAliasingMode_);
  return antiAliasingMode_ >= 1 && antiAliasingMode_ <= kLargestAntiAliasingMode ? antiAliasingMode_ : 0;
}

template <class Draw>
ZunResult CZun3dDevice::renderChain(Draw draw) {
  if (!ready_) return kErr3dDeviceNotReady;
  if (!onSurface_) return MapEngineResult(qlx::kNotInitialised);
  CQLXDevice& device = surface_.device();
  device.SetMaxFrameRate(movieTempo(*host_));
  device.SetPixelAspectRatio(rendererSettings().pixelAspectRatio);
  const Ref<QLXView> first = camera();
  if (!first) return kOk;
  if (const ZunResult failure = faultAt(Step::Frame, renderer_); failed(failure)) return failure;
  // The frame may come on a new device, whose settings the renderer's setup gives it.
  QLXRESULT result = draw(*first);
  if (qlxSucceeded(result)) {
    bool enabled = false;
    result = surface_.device().GetAntiAliasingEnabled(&enabled);
    if (qlxSucceeded(result)) {
      antiAliasingEnabled_ = enabled;
      result = surface_.device().GetAntiAliasingMode(&antiAliasingMode_);
    }
  }
  return MapEngineResult(result);
}

ZunResult CZun3dDevice::renderFrame(int32_t width, int32_t height, const std::array<float, 3>* under, bool viewsClear) {
  return renderChain([&](QLXView& first) { return surface_.Render(first, width, height, under, viewsClear); });
}

ZunResult CZun3dDevice::renderInWindow(const GfxRect& area, GfxPoint windowSize, bool keepBackground) {
  return renderChain([&](QLXView& first) { return surface_.RenderInWindow(first, area, windowSize, keepBackground); });
}

ZunResult CZun3dDevice::renderViewToImage(QLXView* camera, uint32_t width, uint32_t height, ScriptValue* image) {
  if (image) *image = ScriptValue::makeVoid();
  if (!ready_ || !camera) return kOk;
  // The camera's viewport goes to the size asked for and back; the off-screen target that the image would come
  // from cannot be made on this layer, so nothing renders and the image stays void.
  const ViewportScope viewport(*camera, static_cast<float>(width), static_cast<float>(height));
  return kOk;
}

ZunResult CZun3dDevice::renderViewToTexture(QLXView* camera, QLXTextureObject* texture, ScriptValue* image) {
  return renderOffscreen(camera, texture, -1, image);
}

ZunResult CZun3dDevice::renderViewToCubeFace(QLXView* camera, QLXTextureObject* texture, uint32_t face,
                                             ScriptValue* image) {
  return renderOffscreen(camera, texture, face, image);
}

ZunResult CZun3dDevice::renderOffscreen(QLXView* camera, QLXTextureObject* texture, int64_t face, ScriptValue* image) {
  if (!ready_ || !camera || !texture) return kErr3dNoRenderTarget;
  const uint32_t width = textureWord(*texture, texture_key::kWidth);
  const uint32_t height = textureWord(*texture, texture_key::kHeight);
  if (!width || !height) return kOk;
  const Ref<IZunMmImage> images = image ? query<IZunMmImage>(*host_) : nullptr;
  ScriptValue made;
  uint8_t* pixels = nullptr;
  if (image) {
    if (!images ||
        failed(images->NewImage(static_cast<int32_t>(width), static_cast<int32_t>(height), 32, 8, nullptr, made))) {
      return kErrNotAvailable;
    }
    if (failed(images->LockPixels(made, pixels)) || !pixels) return kErrNotAvailable;
  }
  // What is drawn before the sprite's first frame is kept for the layer that the frames come in.
  const bool keep = face < 0 && !surface_.Framed();
  std::vector<uint8_t> drawn;
  if (keep && !pixels) {
    drawn.resize(static_cast<size_t>(width) * height * 4);
    pixels = drawn.data();
  }
  const Ref<QLXView> kept = this->camera();
  QLXRESULT result = qlx::kOk;
  {
    const ViewportScope viewport(*camera, static_cast<float>(width), static_cast<float>(height));
    result = surface_.Offscreen(static_cast<int32_t>(std::max(width, height)), [&](CQLXDevice& device) {
      QLXRESULT done = device.SetView(camera);
      if (qlxFailed(done)) return done;

      const uint32_t size = pixels ? width * height * 4 : 0;
      if (face < 0) {
        device.ResetRenderTargets();
        done = device.RenderToTexture(texture, pixels, size);

      } else {
        done = device.RenderToCubeFace(texture, static_cast<uint32_t>(face), pixels, size);
      }
      device.SetView(kept.get());
      return done;
    });
  }
  if (keep && qlxSucceeded(result)) {
    if (drawn.empty()) drawn.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    surface_.KeepDrawn(*texture, std::move(drawn), width, height);
  }
  if (image) {
    images->UnlockPixels(made);
    if (qlxSucceeded(result)) *image = made;
  }
  return MapEngineResult(result);
}

}  // namespace ruvi
