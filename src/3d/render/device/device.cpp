/*
 * Runs the frame for a chain of views. BeginFrame makes the layer current and refreshes the pacing
 * figures, Render or RenderViews walks the chain from a first view, and EndFrame reports the
 * layer's status if something was drawn. Render picks between drawing each view directly and
 * sending the chain through two swapped targets for post effects. The texture and cube face calls
 * wrap that same Render between binding a target and reading its pixels back. The members layer_,
 * firstView_ and drawn_ tie these steps together, so a layer has to be set before a frame can
 * start.
 */
#include "3d/render/device/device.h"

#include "3d/render/gles/gles_layer.h"
#include "3d/render/post/fullscreen_pass.h"
#include "3d/render/post/post_effect.h"
#include "3d/render/textures/texture_object.h"

namespace ruvi {

namespace {

// One value for the whole process, not one per device: with several devices, the last one to pace
// a frame decides what qlxLevelOfDetailScale answers.
float levelOfDetailScale = 1.0f;

constexpr uint32_t kBackFaces = 0x0405;
// Has to equal the length of ring_ in device.h, because positions are wrapped with this constant
// and then used to index that array.
constexpr uint32_t kRingSize = 128;
// The chain is walked this far at most, whatever links it has.
constexpr int kMostViews = 4096;

// A half turn about the view's own z axis: its x and y axes point the other way.
QLXRESULT turnHalfAboutZ(QLXView& view) {
  QLXSGMatrix matrix;
  if (const QLXRESULT result = view.GetLocalMatrix(&matrix); qlxFailed(result)) return result;
  QLXMatrix4x4 m = matrix.toMatrix4x4();
  // Elements 0 to 2 and 4 to 6 change sign; the other ten, among them the z axis in 8 to 10, stay
  // as they are. Since only signs flip, a second call gives back the first matrix: 0.5 becomes
  // -0.5, then 0.5 again.
  for (int i = 0; i < 3; ++i) {
    m[i] = -m[i];
    m[4 + i] = -m[4 + i];
  }
  const QLXSGMatrix turned = QLXSGMatrix::fromMatrix4x4(m);
  return view.SetLocalMatrix(&turned);
}

}  // namespace

float qlxLevelOfDetailScale() { return levelOfDetailScale; }

CQLXDevice::CQLXDevice(QLXMillisecondClock clock) : clock_(std::move(clock)) {}

// Defined here, where the texture object type held by source_ and destination_ is complete; the
// header only declares it forward.
CQLXDevice::~CQLXDevice() = default;

QLXRESULT CQLXDevice::GetViewportPosition(float* x, float* y) {
  if (!x || !y || !layer_) return qlx::kNullPointer;
  // With a layer present both outputs are written even when the query fails, and the failure is
  // still returned. With a null argument or no layer they are left untouched.
  int32_t vx = 0, vy = 0, width = 0, height = 0;
  const QLXRESULT result = layer_->GetViewport(&vx, &vy, &width, &height);
  // The layer may keep its viewport to itself; then the origin reads as 0, 0.
  *x = qlxFailed(result) ? 0.0f : static_cast<float>(vx);
  *y = qlxFailed(result) ? 0.0f : static_cast<float>(vy);
  return result;
}

QLXRESULT CQLXDevice::GetViewportSize(float* width, float* height) {
  if (!width || !height || !layer_) return qlx::kNullPointer;
  int32_t x = 0, y = 0, w = 0, h = 0;
  const QLXRESULT result = layer_->GetViewport(&x, &y, &w, &h);
  *width = qlxFailed(result) ? 0.0f : static_cast<float>(w);
  *height = qlxFailed(result) ? 0.0f : static_cast<float>(h);
  return result;
}

QLXRESULT CQLXDevice::SetRenderLayer(QLXRenderLayer2* layer) {
  if (!layer) return qlx::kNullPointer;
  layer_ = Ref<QLXRenderLayer2>(layer);
  // The layer becomes current before its state is set, so the cull mode and features below go to
  // this layer's context.
  layer_->MakeCurrent();
  layer_->SetCullMode(kBackFaces);
  layer_->Enable(QLXFeature::Culling, 0);
  layer_->Enable(QLXFeature::DepthTest, 0);
  layer_->Enable(QLXFeature::TextureUnit, 0);
  layer_->Enable(QLXFeature::Lighting, 0);
  // The timer is made once and kept when the layer is replaced, but timer 0 is started again on
  // each call. Without this call pace has no timer and leaves the level of detail at 1.
  if (!timer_) timer_ = makeRef<CQLXPerformanceTimer>(clock_);
  return timer_->StartTimer(0);
}

QLXRESULT CQLXDevice::SetView(QLXView* view) {
  // A null view empties the chain, after which Render draws nothing and pace goes back to a scale
  // of 1.
  firstView_ = Ref<QLXView>(view);
  return qlx::kOk;
}

QLXRESULT CQLXDevice::GetView(Ref<QLXView>* out) {
  if (!out) return qlx::kNullPointer;
  *out = firstView_;
  return qlx::kOk;
}

QLXRESULT CQLXDevice::GetDeviceInfo(void* out) {
  if (!out) return qlx::kNullPointer;
  return layer_ ? layer_->GetDeviceInfo(out) : qlx::kOk;
}

QLXRESULT CQLXDevice::SetViewportSize(float width, float height) {
  if (!layer_) return qlx::kNullPointer;
  int32_t x = 0, y = 0, w = 0, h = 0;
  // The viewport is read first so that its position can be handed back unchanged with the new
  // size; SetViewportPosition does the reverse. Fractions are cut off: 639.9 becomes 639.
  layer_->GetViewport(&x, &y, &w, &h);
  layer_->SetViewport(x, y, static_cast<int32_t>(width), static_cast<int32_t>(height));
  return qlx::kOk;
}

QLXRESULT CQLXDevice::SetViewportPosition(float x, float y) {
  if (!layer_) return qlx::kNullPointer;
  int32_t vx = 0, vy = 0, w = 0, h = 0;
  layer_->GetViewport(&vx, &vy, &w, &h);
  layer_->SetViewport(static_cast<int32_t>(x), static_cast<int32_t>(y), w, h);
  return qlx::kOk;
}

QLXRESULT CQLXDevice::SetWindowRect(int32_t x, int32_t y, int32_t width, int32_t height, bool windowFlag) {
  return layer_ ? layer_->SetWindowRect(x, y, width, height, windowFlag) : qlx::kOk;
}

QLXRESULT CQLXDevice::SetPixelAspectRatio(float ratio) {
  // Written as a negated comparison so that NaN is refused along with zero and negative ratios. An
  // accepted ratio reaches the layer at the next BeginFrame.
  if (!(ratio > 0)) return qlx::kOutOfRange;
  pixelAspectRatio_ = ratio;
  return qlx::kOk;
}

QLXRESULT CQLXDevice::GetAntiAliasingEnabled(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = false;
  QLXCapabilityValue value;
  // A missing layer, a failed query or a value of another type all leave the answer at false, and
  // the call still succeeds.
  if (layer_ && qlxSucceeded(layer_->GetCapability(QLXCapability::AntiAliasingEnabled, &value))) {
    if (const bool* on = std::get_if<bool>(&value)) *out = *on;
  }
  return qlx::kOk;
}

QLXRESULT CQLXDevice::GetAntiAliasingMode(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = 0;
  QLXCapabilityValue value;
  if (layer_ && qlxSucceeded(layer_->GetCapability(QLXCapability::SampleCount, &value))) {
    if (const int32_t* mode = std::get_if<int32_t>(&value)) *out = static_cast<uint32_t>(*mode);
  }
  return qlx::kOk;
}

void CQLXDevice::pace() {
  uint32_t now = 0;
  // Pacing needs a view, the target rate switched on and a timer that answers. Otherwise the scale
  // goes back to 1 and this frame's time is not recorded.
  if (!firstView_ || !useTargetFrameRate_ || !timer_ || qlxFailed(timer_->GetElapsed(0, &now))) {
    levelOfDetailScale = 1.0f;
    return;
  }
  if (ringCount_ > 0) {
    // Until the ring is full the oldest time sits in place 0; once full, it sits in the place
    // about to be overwritten. The ringCount_ stored times and the present one span ringCount_
    // intervals, so 10 stored times with the oldest 500 ms ago give 10 * 1000 / 500 = 20 frames a
    // second. The unsigned subtraction stays right when the clock wraps past zero.
    const uint32_t oldest = ringCount_ == kRingSize ? ring_[ringPosition_] : ring_[0];
    const auto span = static_cast<float>(now - oldest);
    // Frames within the same millisecond give a span of 0; the earlier rate is then kept instead
    // of dividing by zero.
    if (span != 0) measuredFrameRate_ = static_cast<float>(ringCount_) * 1000.0f / span;
    const float goal = std::min(targetFrameRate_, maxFrameRate_);
    // Above the goal the scale grows by one for each extra frame a second: 32 against 30 gives 3.
    // Below it the scale shrinks as a reciprocal: 27 against 30 gives 1 / 4 = 0.25. From 9 frames
    // behind it stays at 0.1, which is also what the reciprocal reaches there, so there is no
    // jump.
    if (measuredFrameRate_ > goal) {
      levelOfDetailScale = measuredFrameRate_ - goal + 1.0f;
    } else {
      const float behind = goal - measuredFrameRate_;
      levelOfDetailScale = behind >= 9.0f ? 0.1f : 1.0f / (behind + 1.0f);
    }
  }
  ring_[ringPosition_] = now;
  ringCount_ = std::min(ringCount_ + 1, kRingSize);
  ringPosition_ = (ringPosition_ + 1) % kRingSize;
}

QLXRESULT CQLXDevice::BeginFrame() {
  drawn_ = false;
  if (!layer_) return qlx::kNotInitialised;
  // Pacing comes after this check, so a frame whose layer cannot be made current adds no time to
  // the ring and leaves the scale alone. As drawn_ is already false, EndFrame then has no drawing
  // to report on.
  const QLXRESULT current = layer_->MakeCurrent();
  if (qlxFailed(current)) return current;
  pace();
  layer_->SetPixelAspectRatio(pixelAspectRatio_);
  // The first view drawn this frame prepares its scene again.
  CQLXView::ForgetPreparedScene();
  return current;
}

QLXRESULT CQLXDevice::EndFrame() {
  if (!layer_) return qlx::kNotInitialised;
  if (!firstView_) layer_->SetViewport(0, 0, 100000, 100000);
  if (!drawn_) return qlx::kOk;
  const auto* core = dynamic_cast<CQLXRenderLayer2*>(layer_.get());
  return core ? core->status() : qlx::kOk;
}

template <class Draw>
QLXRESULT CQLXDevice::eachView(QLXView* first, Draw draw) {
  if (!layer_ || !first) return qlx::kOk;
  QLXRESULT result = qlx::kOk;
  Ref<QLXView> view(first);
  for (int walked = 0; view && walked < kMostViews; ++walked) {
    const QLXRESULT drawn = draw(*view);
    // A failing view does not end the walk. If the first of three views fails and the others
    // succeed, the first one's failure is returned and drawn_ is still true.
    if (qlxFailed(drawn)) {
      result = drawn;
    } else {
      drawn_ = true;
    }
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
  return result;
}

QLXRESULT CQLXDevice::RenderViews(QLXView* first) {
  return eachView(first, [&](QLXView& view) { return view.RenderWithOverlays(layer_.get(), 0, 0); });
}

QLXRESULT CQLXDevice::DrawViewLayers(QLXView* first, bool backdrops) {
  return eachView(first, [&](QLXView& view) {
    return view.DrawBackdropsOrOverlays(backdrops ? kBackdrops : kOverlays, layer_.get());
  });
}

QLXRESULT CQLXDevice::Render() {
  // Post effects need programs; a layer without them, which OpenGL ES 1.1 always is, draws each view directly
  // with its overlays.
  QLXCapabilityValue programs = false;
  // The value starts as false and its type is checked before use, so a layer that leaves it alone
  // or stores something other than a bool counts as having no programs.
  if (layer_) layer_->GetCapability(QLXCapability::ShaderSupport, &programs);
  bool effects = false;
  Ref<QLXView> view = firstView_;
  for (int walked = 0; view && !effects && walked < kMostViews; ++walked) {
    std::vector<Ref<QLXUnknown>>* list = nullptr;
    // One view with a non-empty effect list is enough to send the whole chain through the targets,
    // including the views that have no effects.
    effects = qlxSucceeded(view->GetPostEffects(&list)) && list && !list->empty();
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
  if (!effects || !std::holds_alternative<bool>(programs) || !std::get<bool>(programs)) {
    RenderViews(firstView_.get());
    return qlx::kOk;
  }
  // Both targets are made from the first view when first needed and then reused. If one cannot be
  // made, or its size cannot be read, nothing is drawn and drawn_ stays false.
  if (!source_) source_ = qlxCreateRenderTargetTexture(firstView_.get());
  if (!destination_) destination_ = qlxCreateRenderTargetTexture(firstView_.get());
  uint32_t width = 0, height = 0;
  if (!source_ || !destination_ || qlxFailed(source_->GetAttribute(texture_key::kWidth, 4, &width)) ||
      qlxFailed(source_->GetAttribute(texture_key::kHeight, 4, &height))) {
    return qlx::kOk;
  }
  renderPostProcessed(width, height);
  return qlx::kOk;
}

void CQLXDevice::renderPostProcessed(uint32_t width, uint32_t height) {
  constexpr uint32_t kWindow = 0xFFFFFFFF;
  QLXRESULT r = qlx::kOk;
  Ref<QLXView> view = firstView_;
  for (int walked = 0; view && walked < kMostViews; ++walked) {
    std::vector<Ref<QLXUnknown>>* list = nullptr;
    view->GetPostEffects(&list);
    // A copy of the list holds its own references, so the effects stay alive and the loop stays
    // valid even if the view's list changes while they run.
    const std::vector<Ref<QLXUnknown>> effects = list ? *list : std::vector<Ref<QLXUnknown>>{};
    float x = 0, y = 0, w = 0, h = 0;
    view->GetViewportOrigin(&x, &y);
    view->GetViewportSizeF(&w, &h);
    // The view fills the whole target while it is drawn, so its own rectangle is put aside in x,
    // y, w and h until the image is ready.
    view->SetViewportOrigin(0, 0);
    view->SetViewportSize(static_cast<float>(width), static_cast<float>(height));
    view->SetScaleX(1.0f);
    view->SetScaleY(1.0f);
    // A failed switch skips this view and every later one of the frame.
    r |= source_->BindRenderTarget(layer_.get());
    const bool skipped = qlxFailed(r);
    if (!skipped) {
      view->RenderView(layer_.get(), 0, 0, 0, 0);
      layer_->SetRenderTarget(kWindow);
      for (const Ref<QLXUnknown>& effect : effects) {
        if (const auto render = qlxQuery<QLXPPEffectRender>(effect)) {
          render->Apply(source_.get(), this, firstView_.get(), layer_.get(), destination_.get());
        }
        // What was the destination becomes the next effect's source. With targets A and B, two
        // effects run from A to B and from B to A, and source_ names A again, so source_ is the
        // one to read after the loop.
        std::swap(source_, destination_);
      }
      // Overlays are drawn onto the finished image, after the effects, so the effects do not
      // process them.
      source_->BindRenderTarget(layer_.get());
      view->DrawBackdropsOrOverlays(kOverlays, layer_.get());
      r = layer_->SetRenderTarget(kWindow);
    }
    // The view keeps its own viewport even when it was skipped.
    view->SetViewportOrigin(x, y);
    view->SetViewportSize(w, h);
    if (!skipped) {
      if (!quad_) quad_ = qlxCreateFullScreenQuad(1, 1.0f, 1.0f);
      // This comes after the viewport is restored, so the full target image lands in the view's
      // own rectangle.
      if (quad_) qlxDrawTextureToView(source_.get(), layer_.get(), quad_.get(), view.get());
      if (!qlxFailed(r)) drawn_ = true;
    }
    Ref<QLXView> next;
    view->GetChainedView(&next);
    view = next;
  }
}

QLXRESULT CQLXDevice::CreateOffscreenTarget(uint32_t, uint32_t, uint32_t* id) {
  if (!layer_) return qlx::kNotInitialised;
  if (!id) return qlx::kNullPointer;
  return layer_->CreateOffscreenTarget();
}

QLXRESULT CQLXDevice::SelectOffscreenTarget(uint32_t) {
  return layer_ ? layer_->SelectOffscreenTarget() : qlx::kNotInitialised;
}

QLXRESULT CQLXDevice::ReleaseOffscreenTarget(uint32_t, uint32_t) {
  return layer_ ? layer_->ReleaseOffscreenTarget() : qlx::kNotInitialised;
}

QLXRESULT CQLXDevice::ClearBuffers() { return layer_ ? layer_->Clear(0xFFFFFFFF) : qlx::kNotInitialised; }

QLXRESULT CQLXDevice::ResetRenderTargets() { return layer_ ? layer_->PopAllRenderTargetStates() : qlx::kOk; }

QLXRESULT CQLXDevice::RenderToTexture(QLXTextureObject* texture, void* pixels, uint32_t size) {
  if (!layer_ || !texture) return qlx::kNotInitialised;
  QLXRESULT result = texture->BindRenderTarget(layer_.get());
  if (qlxFailed(result)) return result;
  if (qlxFailed(result = ClearBuffers())) return result;
  // Render answers success whatever the views did, so a failure past this point can only come from
  // reading the pixels, and only when a buffer with a size is given.
  result = Render();
  layer_->SetRenderTarget(kQlxWholeTexture);
  if (pixels && size) return texture->ReadRenderTargetPixels(layer_.get(), pixels, size);
  return result;
}

QLXRESULT CQLXDevice::RenderToCubeFace(QLXTextureObject* texture, uint32_t face, void* pixels, uint32_t size) {
  if (!layer_ || !texture) return qlx::kNotInitialised;
  QLXRESULT result = texture->BindCubeRenderTarget(layer_.get(), face);
  if (qlxFailed(result)) return result;
  if (qlxFailed(result = ClearBuffers())) return result;
  // Faces whose rows the hardware reads the other way round are drawn with every view turned half about its z.
  const bool turn = dynamic_cast<CQLXRenderLayerOpenGL*>(layer_.get()) && (face <= 1 || face == 4 || face == 5);
  // Called once before and once after Render. The turn undoes itself, so the second call puts the
  // views' matrices back, provided the chain is the same both times.
  const auto turnAll = [&] {
    Ref<QLXView> view = firstView_;
    for (int walked = 0; view && walked < kMostViews; ++walked) {
      turnHalfAboutZ(*view);
      Ref<QLXView> next;
      view->GetChainedView(&next);
      view = next;
    }
  };
  if (turn) turnAll();
  result = Render();
  if (turn) turnAll();
  layer_->SetRenderTarget(kQlxWholeTexture);
  if (pixels && size) return texture->ReadCubeRenderTargetPixels(layer_.get(), face, pixels, size);
  return result;
}

}  // namespace ruvi
