// The post effects that draw the scene again: motion blur renders every view's speed into a velocity image and
// blurs the picture along it, depth of field renders the first view's distance from a focus band and blurs the
// picture by it.
#include <utility>

#include "3d/render/device/device.h"
#include "3d/render/post/fullscreen_pass.h"
#include "3d/render/post/post_effect_kinds.h"
#include "3d/render/programs/builtin_programs.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

using namespace ppproperty;
using P = QLXBuiltinProgram;

// The constructors below pass the lengths 1 and 3 by hand, so a row added to either table needs
// its count raised there too.
constexpr PPEffectPropertyDescriptor kBlurMotionProperties[] = {{"blurconst", kFloat, 1.0f}};
constexpr PPEffectPropertyDescriptor kDepthOfFieldProperties[] = {
    {"depthstart", kFloat, 1.0f}, {"depthrange", kFloat, 1.0f}, {"blurconst", kFloat, 1.0f}};

QLXSharedPrograms& motionBlurPrograms() {
  // Made on the first call and shared from then on, so every instance of the kind hands the same
  // object to its base.
  static QLXSharedPrograms programs(P::MotionBlurVertex, P::VelocityBlurFragment);
  return programs;
}
QLXSharedPrograms& depthOfFieldPrograms() {
  static QLXSharedPrograms programs(P::DepthOfFieldVertex, P::DepthBlurFragment);
  return programs;
}

constexpr uint32_t kWindow = 0xFFFFFFFF;
constexpr int32_t kClamp = 0;
// Keys for the properties of depthEffect_, not of the post effect itself, whose own store holds
// depthstart and depthrange under the table indices 0 and 1.
constexpr uint32_t kDepthStartKey = 1, kDepthRangeKey = 2;

void clampUnits(QLXRenderLayer2* layer, uint32_t units) {
  for (uint32_t unit = 0; unit < units; ++unit) {
    layer->SetTextureWrap(unit, 0, kClamp);
    layer->SetTextureWrap(unit, 1, kClamp);
  }
}

void bindAt(QLXPassFrame& frame, QLXTextureObject* texture, const char* sampler, int32_t unit) {
  // A null texture leaves the unit as it was, while the sampler is still pointed at it.
  if (texture) texture->Bind(frame.layer, static_cast<uint32_t>(unit));
  frame.constants->sampler(kQlxPixelStage, sampler, unit);
}

}  // namespace

CQLXPPEffectBlurMotion::CQLXPPEffectBlurMotion() : CQLXPPProgramEffect(kBlurMotionProperties, 1, motionBlurPrograms()) {
  // Without a pass the members below stay null. Apply therefore has to test pass_ before it uses
  // velocity_ or override_, and the destructor tests override_.
  if (!pass_) return;
  velocity_ = makeRef<CQLXBlurMotionEffect>();
  override_ = makeRef<CQLXShaderProgrammable>();
  quad_ = qlxCreateFullScreenQuad(1, 1.0f, 1.0f);
  sourceShader_ = makeRef<CQLXShaderLitTexture>();
  override_->SetSourceShader(sourceShader_.get());
}

CQLXPPEffectBlurMotion::~CQLXPPEffectBlurMotion() {
  // Members are destroyed in reverse order of declaration, so sourceShader_ lets go before
  // override_ does; the link is cut while both still exist.
  if (override_) override_->SetSourceShader(nullptr);
}

// Draws the velocity image first and then blurs the source by this frame's image and the last one.
// Without a pass, view or layer it answers kOk and leaves the destination unwritten.
QLXRESULT CQLXPPEffectBlurMotion::Apply(QLXTextureObject* source, QLXDevice* device, QLXView* view,
                                        QLXRenderLayer2* layer, QLXTextureObject* destination) {
  if (!pass_ || !view || !layer) return qlx::kOk;
  bool firstFrame = false;
  if (!current_) {
    current_ = qlxCreateRenderTargetTexture(view);
    firstFrame = true;
  }
  // Say the first frame makes A as current_ and B as last_. The swap turns them round, so B is
  // drawn. The second frame swaps again and draws A, with B still holding the first frame's
  // speeds.
  if (!last_) last_ = qlxCreateRenderTargetTexture(view);
  // The image written last frame becomes the last one.
  std::swap(current_, last_);
  if (current_) current_->BindRenderTarget(layer);
  // The world is looked up each frame, never held: it owns the view that owns this effect.
  Ref<QLXSceneGraph> graph;
  // The world is handed on only when it differs from the one velocity_ has, and override_ gets it
  // only after velocity_ has accepted it.
  if (qlxSucceeded(view->GetSceneGraph(&graph)) && graph && velocity_->sceneGraph() != graph.get()) {
    if (qlxSucceeded(velocity_->SetSceneGraph(graph.get()))) override_->SetSceneGraph(graph.get());
  }
  qlxSetViewOverrides(layer, view, override_.get(), velocity_.get(), true, true);
  if (device) device->RenderViews(view);
  // The overrides must come off every view again, and the flag go down, or the next ordinary
  // rendering would still use the velocity shaders.
  qlxSetViewOverrides(layer, view, nullptr, nullptr, true, false);
  layer->SetRenderTarget(kWindow);
  // On the first frame nothing has been drawn into last_ yet, so the current image is copied there
  // and the blur reads two equal images.
  if (firstFrame && last_ && current_) {
    last_->BindRenderTarget(layer);
    const std::unique_ptr<QLXMeshInterleaved> copyQuad = qlxCreateFullScreenQuad(1, 1.0f, 1.0f);
    if (copyQuad) qlxDrawTextureToView(current_.get(), layer, copyQuad.get(), view);
    layer->SetRenderTarget(kWindow);
  }
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    // The count covers units 0 to 2 bound below; another texture here needs it raised.
    clampUnits(layer, 3);
    bindAt(frame, source, "RenderTargetSampler", 0);
    bindAt(frame, current_.get(), "CurFramePixelVelSampler", 1);
    bindAt(frame, last_.get(), "LastFramePixelVelSampler", 2);
    frame.constants->scalar(kQlxPixelStage, "PixelBlurConst", floatProperty("blurconst", 1.0f));
    // Half a texel in texture coordinates: a width of 800 gives 0.000625 and a height of 400 gives
    // 0.00125.
    frame.constants->scalar(kQlxPixelStage, "halftexwidth", 0.5f / frame.width);
    frame.constants->scalar(kQlxPixelStage, "halftexheight", 0.5f / frame.height);
  });
  return qlx::kOk;
}

CQLXPPEffectDepthOfField::CQLXPPEffectDepthOfField()
    : CQLXPPProgramEffect(kDepthOfFieldProperties, 3, depthOfFieldPrograms()) {}

CQLXPPEffectDepthOfField::~CQLXPPEffectDepthOfField() = default;

// Draws a depth image through override_ and depthEffect_, then blurs the source by it. The image
// is redrawn on each call and nothing of the previous frame is needed, so one texture is enough.
// The helpers are made on the first call that gets past the checks and then kept.
QLXRESULT CQLXPPEffectDepthOfField::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                          QLXTextureObject* destination) {
  if (!pass_ || !view || !layer) return qlx::kOk;
  if (!depth_) depth_ = qlxCreateRenderTargetTexture(view);
  if (depth_) depth_->BindRenderTarget(layer);
  // The world is looked up each frame, never held: it owns the view that owns this effect.
  Ref<QLXSceneGraph> graph;
  view->GetSceneGraph(&graph);
  if (!override_) override_ = makeRef<CQLXShaderProgrammable>();
  // Unlike in motion blur, a view without a world passes null on here, which replaces a world set
  // earlier.
  if (override_->sceneGraph() != graph.get()) override_->SetSceneGraph(graph.get());
  // A source shader of its own for each depth pass: the override draws no textures of the scene's.
  const auto sourceShader = makeRef<CQLXShaderLitTexture>();
  override_->SetSourceShader(sourceShader.get());
  if (!depthEffect_) depthEffect_ = makeRef<CQLXDepthBufferEffect>();
  if (depthEffect_->sceneGraph() != graph.get()) depthEffect_->SetSceneGraph(graph.get());
  // Copied from this effect's store on each call, so a value a script changes reaches the depth
  // pass the next time the effect is applied.
  const float start = floatProperty("depthstart", 1.0f), range = floatProperty("depthrange", 1.0f);
  depthEffect_->SetProperty("depthstart", kDepthStartKey, kFloat, &start);
  depthEffect_->SetProperty("depthrange", kDepthRangeKey, kFloat, &range);
  // The whole chain gets the overrides, though only the first view is rendered below. With setFlag
  // false the views' override flag stays as it was.
  qlxSetViewOverrides(layer, view, override_.get(), depthEffect_.get(), false, false);
  view->RenderView(layer, 0, 0, 0, kNoFog);
  qlxSetViewOverrides(layer, view, nullptr, nullptr, false, false);
  // override_ outlives this call but the local sourceShader does not, so it is detached before the
  // function returns.
  override_->SetSourceShader(nullptr);
  layer->SetRenderTarget(kWindow);
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    clampUnits(layer, 2);
    bindAt(frame, source, "BaseImage", 0);
    bindAt(frame, depth_.get(), "DepthBuffer", 1);
    frame.constants->scalar(kQlxPixelStage, "halftexwidth", 0.5f / frame.width);
    frame.constants->scalar(kQlxPixelStage, "halftexheight", 0.5f / frame.height);
    frame.constants->scalar(kQlxPixelStage, "blurradius", floatProperty("blurconst", 1.0f));
  });
  return qlx::kOk;
}

}  // namespace ruvi
