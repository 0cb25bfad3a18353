#include "3d/script/actor/world_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "3d/render/device/device.h"
#include "3d/render/gles/gles_layer.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/views/view.h"
#include "platform/base/clock.h"
#include "platform/window/gl_calls.h"

namespace ruvi {
namespace {

constexpr uint32_t kSmallestSide = 64;
constexpr uint32_t kLargestSide = 4096;
constexpr uint32_t kWindowTarget = 0xFFFFFFFF;
// The kind of window that is a view of the stage, whose rectangle the layer is given.
constexpr uint32_t kStageViewWindow = 4;

uint32_t sideFor(int32_t width, int32_t height) {
  uint32_t side = kSmallestSide;
  while (side < static_cast<uint32_t>(std::max(width, height)) && side < kLargestSide) side *= 2;
  return side;
}

// Puts the context that was current back when drawing ends, unless it was the renderer's own, which drawing may
// replace or close.
class CurrentContextScope {
 public:
  explicit CurrentContextScope(const GlOffscreenContext* own) : previous_(gl_CurrentContext()) {
    if (own && previous_.context == own->context().context) previous_ = {};
  }
  ~CurrentContextScope() {
    if (previous_) gl_MakeCurrent(previous_);
  }
  CurrentContextScope(const CurrentContextScope&) = delete;
  CurrentContextScope& operator=(const CurrentContextScope&) = delete;

 private:
  GlContext previous_;
};

}  // namespace

CZun3dWorldRenderer::CZun3dWorldRenderer() { newDevice(); }

CZun3dWorldRenderer::~CZun3dWorldRenderer() {
  device_.reset();
  shutdown();
}

void CZun3dWorldRenderer::newDevice() {
  device_ = makeRef<CQLXDevice>([] { return time_Milliseconds(); });
  if (setup_) setup_(*device_);
}

void CZun3dWorldRenderer::SetDeviceSetup(std::function<void(CQLXDevice&)> setup) {
  setup_ = std::move(setup);
  if (setup_) setup_(*device_);
}

// The layer goes in its own context, after the device that holds it.
void CZun3dWorldRenderer::shutdown() {
  if (!layer_) return;
  {
    const CurrentContextScope scope(context_.get());
    layer_->MakeCurrent();
    layer_->Shutdown();
    layer_.reset();
  }
  context_.reset();
  side_ = 0;
  inWindow_ = false;
  framed_ = false;
}

void CZun3dWorldRenderer::dropLayer() {
  if (!layer_) return;
  Ref<QLXView> view;
  device_->GetView(&view);
  {
    const CurrentContextScope scope(context_.get());
    layer_->MakeCurrent();
    layer_->Shutdown();
    newDevice();
    device_->SetView(view.get());
    layer_.reset();
  }
  context_.reset();
  side_ = 0;
  inWindow_ = false;
}

void CZun3dWorldRenderer::SetDefaultTextureFormat(uint32_t format) {
  textureFormat_ = format;
  // The layer keeps it for the uploads to come and sends nothing to OpenGL.
  if (layer_) layer_->SetDefaultTextureFormat(format);
}

uint32_t CZun3dWorldRenderer::DefaultTextureFormat() const {
  return layer_ ? layer_->defaultTextureFormat() : textureFormat_;
}

void CZun3dWorldRenderer::LeaveWindow() {
  if (inWindow_) dropLayer();
}

void CZun3dWorldRenderer::ResetDevice() {
  const Ref<QLXView> view = [&] {
    Ref<QLXView> first;
    device_->GetView(&first);
    return first;
  }();
  device_.reset();
  // A layer that only off-screen drawing has used, before any frame, holds the textures that it drew into, which the
  // frames are to show: the new device takes it on.
  const bool keep = layer_ && !inWindow_ && !framed_;
  if (!keep) shutdown();
  windowFailed_ = false;
  newDevice();
  device_->SetView(view.get());
  if (keep) {
    const CurrentContextScope scope(context_.get());
    device_->SetRenderLayer(layer_.get());
    layer_->RestoreSharedState();
  }
}

QLXRESULT CZun3dWorldRenderer::Offscreen(int32_t side, const std::function<QLXRESULT(CQLXDevice&)>& work) {
  const CurrentContextScope scope(context_.get());
  // Straight to the stage, the window's layer renders into the texture too.
  if (inWindow_) {
    layer_->MakeCurrent();
    const QLXRESULT result = work(*device_);
    layer_->SetRenderTarget(kWindowTarget);
    layer_->RestoreSharedState();
    return result;
  }
  if (failed_) return qlx::kNotSupported;
  if (const QLXRESULT result = prepare(side, side); qlxFailed(result)) {
    failed_ = !layer_;
    return result;
  }
  const QLXRESULT result = work(*device_);
  layer_->SetRenderTarget(kWindowTarget);
  layer_->RestoreSharedState();
  return result;
}

QLXRESULT CZun3dWorldRenderer::prepare(int32_t width, int32_t height) {
  const uint32_t side = sideFor(width, height);
  if (layer_ && !inWindow_) {
    if (side <= side_) return layer_->MakeCurrent();
    // A larger frame takes a larger target in the same layer, which keeps every texture made or drawn in it.
    if (qlxSucceeded(growTarget(side))) return qlx::kOk;
  }
  dropLayer();
  context_ = GlOffscreenContext::open(static_cast<int>(side), static_cast<int>(side));
  if (!context_) return qlx::kNotSupported;
  layer_ = CQLXRenderLayerOpenGL::Create();
  QLXRenderLayerInit init;
  if (const QLXRESULT result = layer_->Initialize(context_.get(), &init); qlxFailed(result)) {
    layer_.reset();
    return result;
  }
  layer_->SetWindowRect(0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side), false);
  QLXRESULT result = layer_->SetDefaultTextureFormat(textureFormat_);
  if (qlxSucceeded(result)) result = layer_->GenerateTextureId(&target_);
  QLXTextureImage image;
  image.width = image.height = side;
  if (qlxSucceeded(result)) result = layer_->CreateRenderTexture(target_, image);
  if (qlxFailed(result)) {
    layer_->Shutdown();
    layer_.reset();
    return result;
  }
  device_->SetRenderLayer(layer_.get());
  side_ = side;
  targetBlank_ = true;
  texture_.assign(static_cast<size_t>(side) * side, 0);
  restoreDrawn();
  return qlx::kOk;
}

void CZun3dWorldRenderer::KeepDrawn(QLXTextureObject& texture, std::vector<uint8_t> pixels, uint32_t width,
                                    uint32_t height) {
  std::erase_if(drawn_, [&](const Drawn& drawn) { return drawn.texture.get() == &texture; });
  drawn_.push_back({Ref<QLXTextureObject>(&texture), std::move(pixels), width, height});
}

void CZun3dWorldRenderer::restoreDrawn() {
  if (framed_) return;
  for (const Drawn& drawn : drawn_) {
    // Made in this layer by being drawn into, with nothing drawn, then given the pixels, rows foot first as the
    // layer keeps them.
    if (qlxFailed(drawn.texture->BindRenderTarget(layer_.get()))) continue;
    layer_->SetRenderTarget(kWindowTarget);
    const size_t row = static_cast<size_t>(drawn.width) * 4;
    std::vector<uint8_t> rows(drawn.pixels.size());
    for (uint32_t y = 0; y < drawn.height; ++y) {
      std::memcpy(&rows[(drawn.height - 1 - y) * row], &drawn.pixels[y * row], row);
    }
    QLXTextureImage image;
    image.sourceFlag = 1;  // B, G, R, A bytes to convert
    image.width = drawn.width;
    image.height = drawn.height;
    image.data = rows.data();
    layer_->CreateRenderTexture(drawn.texture->GetTextureIdIn(layer_.get()), image);
  }
}

QLXRESULT CZun3dWorldRenderer::growTarget(uint32_t side) {
  QLXRESULT result = layer_->MakeCurrent();
  if (qlxSucceeded(result)) result = layer_->DeleteTexture(target_);
  target_ = 0;
  if (qlxSucceeded(result)) result = layer_->GenerateTextureId(&target_);
  QLXTextureImage image;
  image.width = image.height = side;
  if (qlxSucceeded(result)) result = layer_->CreateRenderTexture(target_, image);
  if (qlxSucceeded(result))
    result = layer_->SetWindowRect(0, 0, static_cast<int32_t>(side), static_cast<int32_t>(side), false);
  if (qlxFailed(result)) return result;
  side_ = side;
  targetBlank_ = true;
  texture_.assign(static_cast<size_t>(side) * side, 0);
  return qlx::kOk;
}

void CZun3dWorldRenderer::FitCamera(QLXView& first, int32_t width, int32_t height) {
  const GfxPoint size = spriteSize_.x > 0 && spriteSize_.y > 0 ? spriteSize_ : GfxPoint{width, height};
  auto* view = dynamic_cast<CQLXView*>(&first);
  float w = 0, h = 0;
  first.GetViewportSizeF(&w, &h);
  // A view that no script gave a rectangle: a new one, or one as a sprite last fitted it.
  const bool untouched =
      !view || view->projection().referenceNeverSet || view->fittedSize() == std::pair<float, float>{w, h};
  const bool resized = &first == fitted_.get() && size != fittedSize_;
  fitted_ = Ref<QLXView>(&first);
  fittedSize_ = size;
  first.SetScaleX(static_cast<float>(width) / static_cast<float>(size.x));
  first.SetScaleY(static_cast<float>(height) / static_cast<float>(size.y));
  if (!untouched && !resized) {
    // The views chained after it take its scale with its size.
    first.SetViewportSize(w, h);
    return;
  }
  // Only a view's first fit is spared: a sprite whose size changes as it plays would have the world digested anew.
  const bool firstFit = view && view->fittedSize() == std::pair<float, float>{0, 0};
  if (refit_ && firstFit && std::pair<float, float>{w, h} != std::pair<float, float>(size.x, size.y)) refit_();
  // The sprite's size is also the one that points are picked and projected in, which scripts give in the sprite's
  // pixels, so a sprite drawn at another size than before takes its points at that size.
  first.SetReferenceSize(static_cast<float>(size.x), static_cast<float>(size.y));
  first.SetViewportSize(static_cast<float>(size.x), static_cast<float>(size.y));
  if (view) view->setFittedSize(static_cast<float>(size.x), static_cast<float>(size.y));
}

// Where no view draws, the frame shows the first view's background, cleared as that view clears its own rectangle;
// a view that keeps what it drew before keeps the rest of the frame as well. The depth of the last frame describes a
// picture that this one draws again, so each frame starts from an empty depth whatever the first view clears.
QLXRESULT CZun3dWorldRenderer::clearAsFirstView(QLXView& first) {
  bool colour = false;
  first.GetClearEnabled(clearvalue::kColor, &colour);
  if (colour) {
    std::array<float, 4> background{0, 0, 0, 1};
    std::array<float, 3> rgb{};
    if (qlxSucceeded(first.GetClearValue(clearvalue::kColor, &rgb)))
      std::copy(rgb.begin(), rgb.end(), background.begin());
    if (const QLXRESULT set = layer_->SetClearValue(kQlxColorBuffer, background.data()); qlxFailed(set)) return set;
    if (const QLXRESULT cleared = layer_->Clear(kQlxColorBuffer); qlxFailed(cleared)) return cleared;
  }
  return clearDepth();
}

// A new render texture holds no picture, nor does one whose frame changed its size or that last held a frame drawn
// over a colour of its own: before such a frame it takes the first view's background and the farthest depth
// everywhere, so that views that keep their colour from frame to frame draw over an empty frame, as over a cleared
// one, and not over whatever the texture's memory held.
QLXRESULT CZun3dWorldRenderer::clearBlankTarget(QLXView& first, GfxPoint size) {
  if (!std::exchange(targetBlank_, false) && size == frameSize_) return qlx::kOk;
  frameSize_ = size;
  std::array<float, 4> background{0, 0, 0, 1};
  std::array<float, 3> rgb{};
  if (qlxSucceeded(first.GetClearValue(clearvalue::kColor, &rgb)))
    std::copy(rgb.begin(), rgb.end(), background.begin());
  constexpr float kFarthest = 1;
  QLXRESULT result = layer_->SetClearValue(kQlxColorBuffer, background.data());
  if (qlxSucceeded(result)) result = layer_->SetClearValue(kQlxDepthBuffer, &kFarthest);
  return qlxSucceeded(result) ? layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer) : result;
}

// The farthest depth everywhere in the viewport.
QLXRESULT CZun3dWorldRenderer::clearDepth() {
  constexpr float kFarthest = 1;
  const QLXRESULT result = layer_->SetClearValue(kQlxDepthBuffer, &kFarthest);
  return qlxSucceeded(result) ? layer_->Clear(kQlxDepthBuffer) : result;
}

namespace {

// While a frame is drawn over a colour of its own, no view of the chain clears its colour; each gets back what it had.
class ColourClearsHeld {
 public:
  explicit ColourClearsHeld(QLXView& first) {
    Ref<QLXView> view(&first);
    for (int walked = 0; view && walked < 1000; ++walked) {
      bool on = false;
      if (qlxSucceeded(view->GetClearEnabled(clearvalue::kColor, &on)) && on) {
        view->SetClearEnabled(clearvalue::kColor, false);
        held_.push_back(view);
      }
      Ref<QLXView> next;
      view->GetChainedView(&next);
      view = next.get() == &first ? nullptr : next;
    }
  }
  ~ColourClearsHeld() {
    for (const Ref<QLXView>& view : held_) view->SetClearEnabled(clearvalue::kColor, true);
  }
  ColourClearsHeld(const ColourClearsHeld&) = delete;
  ColourClearsHeld& operator=(const ColourClearsHeld&) = delete;

 private:
  std::vector<Ref<QLXView>> held_;
};

}  // namespace

QLXRESULT CZun3dWorldRenderer::Render(QLXView& first, int32_t width, int32_t height, const std::array<float, 3>* under,
                                      bool viewsClear) {
  if (width <= 0 || height <= 0) return qlx::kBadArgument;
  if (failed_) return qlx::kNotSupported;
  const CurrentContextScope scope(context_.get());
  if (const QLXRESULT result = prepare(width, height); qlxFailed(result)) {
    failed_ = !layer_;
    return result;
  }
  framed_ = true;
  drawn_.clear();
  // A sprite larger than the largest target is drawn smaller by one factor across and down, so that its view keeps
  // its proportions when the frame is stretched over the sprite.
  const GfxPoint requested{width, height};
  if (const int64_t largest = std::max(width, height); largest > static_cast<int64_t>(side_)) {
    width = static_cast<int32_t>(std::max<int64_t>(1, width * int64_t{side_} / largest));
    height = static_cast<int32_t>(std::max<int64_t>(1, height * int64_t{side_} / largest));
  }
  FitCamera(first, width, height);
  device_->SetView(&first);
  QLXRESULT result = device_->BeginFrame();
  if (qlxSucceeded(result)) result = layer_->SetRenderTarget(target_);
  // The frame takes the target's first rows, and the views their rectangles within it. The layer's window stays the
  // whole target from frame to frame: a window of the frame's size would be a change of size to the layer at each
  // switch to the target, which clears it, and a view that keeps its colour would keep nothing of the last frame.
  if (qlxSucceeded(result)) {
    result = layer_->SetWindowRect(0, 0, static_cast<int32_t>(side_), static_cast<int32_t>(side_), false);
  }
  if (qlxSucceeded(result)) result = layer_->SetViewport(0, 0, width, height);
  if (qlxSucceeded(result)) result = clearBlankTarget(first, {width, height});
  std::optional<ColourClearsHeld> kept;
  if (under) {
    const std::array<float, 4> colour{(*under)[0], (*under)[1], (*under)[2], 1};
    if (qlxSucceeded(result)) result = layer_->SetClearValue(kQlxColorBuffer, colour.data());
    if (qlxSucceeded(result)) result = layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer);
    if (!viewsClear) kept.emplace(first);
    // What the next frame keeps of this one would be drawn over the colour.
    targetBlank_ = true;
  } else if (qlxSucceeded(result)) {
    result = clearAsFirstView(first);
  }
  if (qlxSucceeded(result)) result = device_->Render();
  kept.reset();
  const QLXRESULT ended = device_->EndFrame();
  if (qlxSucceeded(result)) result = ended;
  layer_->SetRenderTarget(kWindowTarget);
  if (qlxSucceeded(result)) {
    result = layer_->ReadRenderTarget(target_, texture_.data(), static_cast<uint32_t>(texture_.size() * 4));
  }
  layer_->RestoreSharedState();
  if (qlxFailed(result)) return result;
  // The texture holds B, G, R, A bytes: on this little-endian layout each pixel reads as 0xAARRGGBB.
  width_ = width;
  height_ = height;
  drawnFor_ = requested;
  frame_.resize(static_cast<size_t>(width) * height);
  // The viewport lies at the top of the layer's window, which the texture's read-back gives as its first rows.
  for (int32_t row = 0; row < height; ++row) {
    std::memcpy(&frame_[static_cast<size_t>(row) * width], &texture_[static_cast<size_t>(row) * side_],
                static_cast<size_t>(width) * 4);
  }
  return qlx::kOk;
}

// The window's frame is the layer's window, the sprite's rectangle its window rectangle, each frame anew: the layer
// places the viewport there, rows counted from the window's foot.
QLXRESULT CZun3dWorldRenderer::prepareWindow(GfxPoint windowSize) {
  if (layer_ && inWindow_ && windowSize == windowSize_) return qlx::kOk;
  dropLayer();
  window_ = gl_CurrentContext();
  layer_ = CQLXRenderLayerOpenGL::Create();
  QLXRenderLayerInit init;
  init.windowKind = kStageViewWindow;
  init.bottom = static_cast<int16_t>(windowSize.y);
  init.right = static_cast<int16_t>(windowSize.x);
  QLXRESULT result = layer_->Initialize(&window_, &init);
  if (qlxSucceeded(result)) result = layer_->SetDefaultTextureFormat(textureFormat_);
  if (qlxFailed(result)) {
    layer_->Shutdown();
    layer_.reset();
    return result;
  }
  device_->SetRenderLayer(layer_.get());
  inWindow_ = true;
  windowSize_ = windowSize;
  restoreDrawn();
  return qlx::kOk;
}

QLXRESULT CZun3dWorldRenderer::RenderInWindow(QLXView& first, const GfxRect& area, GfxPoint windowSize,
                                              bool keepBackground) {
  if (area.empty() || windowSize.x <= 0 || windowSize.y <= 0 || windowSize.x > INT16_MAX || windowSize.y > INT16_MAX) {
    return qlx::kBadArgument;
  }
  if (windowFailed_) return qlx::kNotSupported;
  const CurrentContextScope scope(nullptr);
  if (const QLXRESULT result = prepareWindow(windowSize); qlxFailed(result)) {
    windowFailed_ = true;
    return result;
  }
  framed_ = true;
  drawn_.clear();
  FitCamera(first, area.width(), area.height());
  device_->SetView(&first);
  QLXRESULT result = device_->BeginFrame();
  if (qlxSucceeded(result)) {
    result = layer_->SetWindowRect(area.left, area.top, area.width(), area.height(), keepBackground);
  }
  if (qlxSucceeded(result)) result = layer_->SetViewport(0, 0, area.width(), area.height());
  // The window's depth holds what was last drawn in it, the last frame or this one drawn again: in its own area the
  // world starts from an empty depth, whatever its cameras clear, so that a camera that keeps its depth sees its
  // models again and does not find them hidden behind themselves.
  if (qlxSucceeded(result)) result = clearDepth();
  if (qlxSucceeded(result)) result = device_->Render();
  const QLXRESULT ended = device_->EndFrame();
  if (qlxSucceeded(result)) result = ended;
  layer_->RestoreSharedState();
  return result;
}

}  // namespace ruvi
