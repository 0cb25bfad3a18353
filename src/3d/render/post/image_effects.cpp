// The post effects that work on the picture alone, each a full-screen pass (bloom two) over the source image.
#include <algorithm>
#include <array>
#include <cstring>

#include "3d/render/post/fullscreen_pass.h"
#include "3d/render/post/post_effect_kinds.h"
#include "3d/render/programs/builtin_programs.h"

namespace ruvi {
namespace {

using namespace ppproperty;
using P = QLXBuiltinProgram;

constexpr PPEffectPropertyDescriptor kAdjustColorProperties[] = {{"adjustcolormatrix", kMatrix, 0}};
constexpr PPEffectPropertyDescriptor kBlendTexturesProperties[] = {{"texturelist", kList, 0}, {"oplist", kList, 0}};
// The blur radii start at 4 but a pass reads 1 when they have no value.
constexpr PPEffectPropertyDescriptor kBloomProperties[] = {{"bloomthreshold", kFloat, 0.25f},
                                                           {"bloomintensity", kFloat, 1.0f},
                                                           {"baseintensity", kFloat, 1.0f},
                                                           {"bloomsaturation", kFloat, 1.0f},
                                                           {"basesaturation", kFloat, 1.0f},
                                                           {"blurX", kFloat, 4.0f},
                                                           {"blurY", kFloat, 4.0f}};
constexpr PPEffectPropertyDescriptor kConvolutionProperties[] = {{"convolutionmatrix", kMatrix, 0}};
// Values are looked up by name, so the bias order here, red, blue, green, does not have to match
// the red, green, blue order of the offset constant.
constexpr PPEffectPropertyDescriptor kNightVisionProperties[] = {
    {"nightvisionmatrix", kMatrix, 0}, {"redbias", kFloat, 0.0f},    {"bluebias", kFloat, 0.0f},
    {"greenbias", kFloat, 0.0f},       {"brightness", kFloat, 1.0f}, {"noiseopacity", kFloat, 1.0f},
    {"shadowopacity", kFloat, 1.0f},   {"linewidth", kFloat, 15.0f}, {"lineopacity", kFloat, 0.1f}};

template <size_t N>
constexpr uint32_t countOf(const PPEffectPropertyDescriptor (&)[N]) {
  return static_cast<uint32_t>(N);
}

// Each of these functions holds one static object, built at the first call, so all instances of an
// effect work from the same program pair.
QLXSharedPrograms& adjustColorPrograms() {
  static QLXSharedPrograms programs(P::AdjustColorVertex, P::ColorMatrixFragment);
  return programs;
}
QLXSharedPrograms& blendPrograms() {
  static QLXSharedPrograms programs(P::BlendTexturesVertex, P::BlendTexturesFragment);
  return programs;
}
QLXSharedPrograms& brightPassPrograms() {
  static QLXSharedPrograms programs(P::BrightPassVertex, P::BrightPassFragment);
  return programs;
}
// Bloom's second pair. The base class is handed the bright pass programs, so the constructor
// acquires this one and the destructor releases it.
QLXSharedPrograms& bloomCombinePrograms() {
  static QLXSharedPrograms programs(P::BloomCombineVertex, P::BloomCombineFragment);
  return programs;
}
QLXSharedPrograms& convolutionPrograms() {
  static QLXSharedPrograms programs(P::ConvolutionVertex, P::ConvolutionFragment);
  return programs;
}
QLXSharedPrograms& nightVisionPrograms() {
  static QLXSharedPrograms programs(P::NightVisionVertex, P::NightVisionFragment);
  return programs;
}

// Rows of four: the identity colour matrix, and the kernel that keeps only the centre.
constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The single 1 is at index 5, row 1 and column 1 counted from 0, which is the middle of the upper
// left three by three block.
constexpr std::array<float, 16> kCentreKernel = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

constexpr uint32_t kClamp = 0;
// Unit 0 carries the source image, so seven blended textures take units 1 to 7 and fill the eight
// units. Both name tables below need one entry for each.
constexpr uint32_t kBlendUnits = 7;
const char* const kBlendSamplers[] = {"texture1", "texture2", "texture3", "texture4",
                                      "texture5", "texture6", "texture7"};
const char* const kBlendFactorNames[] = {"tex1BlendFactors", "tex2BlendFactors", "tex3BlendFactors", "tex4BlendFactors",
                                         "tex5BlendFactors", "tex6BlendFactors", "tex7BlendFactors"};

// Turns an operation into a selector: the first component is multiply, the second add, the third
// subtract, and the fourth stays 0. An unknown operation gives all zeros, the same factors as a
// unit without a texture.
std::array<float, 4> opFactors(uint32_t op) {
  switch (op) {
    case ppop::kSubtract: return {0, 0, 1, 0};
    case ppop::kAdd: return {0, 1, 0, 0};
    case ppop::kMultiply: return {1, 0, 0, 0};
    default: return {0, 0, 0, 0};
  }
}

// Half a texel is 0.5 divided by the viewport size, 0.00078125 for a width of 640. Zeros are
// written too when no shift applies, so the constants do not depend on what an earlier pass set.
void setHalfTexel(QLXPassFrame& frame, bool always) {
  const bool shift = always || qlxIsDirectxActive(frame.layer) == 1.0f;
  frame.constants->scalar(kQlxPixelStage, "halftexwidth", shift ? 0.5f / frame.width : 0.0f);
  frame.constants->scalar(kQlxPixelStage, "halftexheight", shift ? 0.5f / frame.height : 0.0f);
}

// Without a source the unit keeps the texture it had, but the sampler is still pointed at the
// unit.
void bindSource(QLXPassFrame& frame, QLXTextureObject* source, const char* sampler = "BaseImage", int32_t unit = 0) {
  if (source) source->Bind(frame.layer, static_cast<uint32_t>(unit));
  frame.constants->sampler(kQlxPixelStage, sampler, unit);
}

}  // namespace

CQLXPPEffectAdjustColor::CQLXPPEffectAdjustColor()
    : CQLXPPProgramEffect(kAdjustColorProperties, countOf(kAdjustColorProperties), adjustColorPrograms()) {}

// The result of the pass is not handed on: this answers kOk whether or not anything was drawn. A
// failed switch to the destination does not stop the pass, since stopOnTargetFailure keeps its
// default of false.
QLXRESULT CQLXPPEffectAdjustColor::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                         QLXTextureObject* destination) {
  if (!pass_) return qlx::kOk;
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    bindSource(frame, source);
    const float* matrix = matrixProperty("adjustcolormatrix");
    // The identity leaves colours unchanged when no matrix has been set.
    frame.constants->matrix(kQlxPixelStage, "Kernel", matrix ? matrix : kIdentity.data());
    setHalfTexel(frame, false);
    frame.constants->scalar(kQlxVertexStage, "isDirectxActive", qlxIsDirectxActive(layer));
  });
  return qlx::kOk;
}

CQLXPPEffectBlendTextures::CQLXPPEffectBlendTextures()
    : CQLXPPProgramEffect(kBlendTexturesProperties, countOf(kBlendTexturesProperties), blendPrograms()) {}

QLXRESULT CQLXPPEffectBlendTextures::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                           QLXTextureObject* destination) {
  if (!pass_) return qlx::kOk;
  std::vector<Ref<QLXTextureObject>>* textures = nullptr;
  std::vector<uint32_t>* ops = nullptr;
  GetTextureList(&textures);
  GetOpList(&ops);
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    bindSource(frame, source);
    // All seven units are set on each run, used or not, so that no sampler, factor or texture
    // carries over from an earlier run.
    for (uint32_t i = 0; i < kBlendUnits; ++i) {
      const uint32_t unit = i + 1;
      std::array<float, 4> factors{};
      // An entry counts only when both lists reach it and its texture is not null: three textures
      // with two operations blend two.
      if (i < textures->size() && i < ops->size() && (*textures)[i]) {
        (*textures)[i]->Bind(layer, unit);
        factors = opFactors((*ops)[i]);
      } else {
        layer->SetActiveTexture(unit, 0);
      }
      frame.constants->sampler(kQlxPixelStage, kBlendSamplers[i], static_cast<int32_t>(unit));
      frame.constants->vector4(kQlxPixelStage, kBlendFactorNames[i], factors);
    }
    frame.constants->scalar(kQlxPixelStage, "width", frame.width);
    frame.constants->scalar(kQlxPixelStage, "height", frame.height);
    frame.constants->scalar(kQlxVertexStage, "isDirectxActive", qlxIsDirectxActive(layer));
    frame.constants->scalar(kQlxPixelStage, "isDirectxActive", qlxIsDirectxActive(layer));
  });
  return qlx::kOk;
}

CQLXPPEffectBloom::CQLXPPEffectBloom()
    : CQLXPPProgramEffect(kBloomProperties, countOf(kBloomProperties), brightPassPrograms()) {
  // If the programs cannot be acquired, combine_ stays null and Apply does nothing but answer kOk.
  if (qlxSucceeded(bloomCombinePrograms().Acquire(&combineVertex_, &combinePixel_))) {
    combine_ = qlxMakeProgramPass(combineVertex_.get(), combinePixel_.get());
  }
}

CQLXPPEffectBloom::~CQLXPPEffectBloom() { bloomCombinePrograms().Release(); }

// Runs two passes over one quad: the first draws the source into bright_, the second draws the
// source and bright_ together into the destination. Unlike the other effects here, it stops at a
// failed target switch and answers the code of that failure or of the draw.
QLXRESULT CQLXPPEffectBloom::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                   QLXTextureObject* destination) {
  if (!pass_ || !combine_) return qlx::kOk;
  // Made at the first Apply, with the view's viewport size at that time, and reused by later
  // calls.
  if (!bright_) bright_ = qlxCreateRenderTargetTexture(view);
  // Called from setUp, which runs after the target switch, because entering a target on
  // CQLXRenderLayer2 replaces the device and window areas.
  const auto placeViewport = [&](QLXPassFrame& frame) {
    layer->SetViewport(static_cast<int32_t>(frame.x), static_cast<int32_t>(frame.y), static_cast<int32_t>(frame.width),
                       static_cast<int32_t>(frame.height));
  };
  const QLXRESULT brightened = qlxRunFullScreenPass(
      pass_.get(), quad_, bright_.get(), view, layer,
      [&](QLXPassFrame& frame) {
        placeViewport(frame);
        bindSource(frame, source);
        frame.constants->scalar(kQlxPixelStage, "width", frame.width);
        frame.constants->scalar(kQlxPixelStage, "height", frame.height);
        frame.constants->scalar(kQlxPixelStage, "BloomThreshold", floatProperty("bloomthreshold", 0.25f));
        frame.constants->scalar(kQlxVertexStage, "isDirectxActive", qlxIsDirectxActive(layer));
      },
      true);
  // The second pass reads bright_, so it is not run when the first could not fill it.
  if (qlxFailed(brightened)) return brightened;
  return qlxRunFullScreenPass(
      combine_.get(), quad_, destination, view, layer,
      [&](QLXPassFrame& frame) {
        placeViewport(frame);
        bindSource(frame, source);
        bindSource(frame, bright_.get(), "bloomImage", 1);
        frame.constants->scalar(kQlxPixelStage, "baseIntensity", floatProperty("baseintensity", 1.0f));
        frame.constants->scalar(kQlxPixelStage, "bloomIntensity", floatProperty("bloomintensity", 1.0f));
        frame.constants->scalar(kQlxPixelStage, "baseSaturation", floatProperty("basesaturation", 1.0f));
        frame.constants->scalar(kQlxPixelStage, "bloomSaturation", floatProperty("bloomsaturation", 1.0f));
        frame.constants->scalar(kQlxPixelStage, "blurX", floatProperty("blurX", 1.0f));
        frame.constants->scalar(kQlxPixelStage, "blurY", floatProperty("blurY", 1.0f));
        // The shift is forced here, so the combine shader gets half a texel even though
        // qlxIsDirectxActive answers 0.
        setHalfTexel(frame, true);
        frame.constants->scalar(kQlxVertexStage, "isDirectxActive", qlxIsDirectxActive(layer));
        frame.constants->scalar(kQlxPixelStage, "isDirectxActive", qlxIsDirectxActive(layer));
      },
      true);
}

CQLXPPEffectConvolution::CQLXPPEffectConvolution()
    : CQLXPPProgramEffect(kConvolutionProperties, countOf(kConvolutionProperties), convolutionPrograms()) {}

QLXRESULT CQLXPPEffectConvolution::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                         QLXTextureObject* destination) {
  if (!pass_) return qlx::kOk;
  // The half texel comes from the source texture's own size, not the viewport's: 0.0009765625 for
  // 512. A source that is missing or does not tell its size counts as 1, which gives 0.5.
  uint32_t width = 1, height = 1;
  if (!source || qlxFailed(source->GetAttribute(texture_key::kWidth, 4, &width))) width = 1;
  if (!source || qlxFailed(source->GetAttribute(texture_key::kHeight, 4, &height))) height = 1;
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    // A kernel reads neighbouring texels, and with repeat the ones past an edge would come from
    // the opposite side. Wrap belongs to the unit in CQLXRenderLayer2, so this setting stays on
    // unit 0 after the pass.
    layer->SetTextureWrap(0, 0, kClamp);
    layer->SetTextureWrap(0, 1, kClamp);
    bindSource(frame, source);
    const float* kernel = matrixProperty("convolutionmatrix");
    frame.constants->matrix(kQlxPixelStage, "Kernel", kernel ? kernel : kCentreKernel.data());
    frame.constants->scalar(kQlxVertexStage, "isDirectxActive", qlxIsDirectxActive(layer));
    frame.constants->scalar(kQlxPixelStage, "halftexwidth", 0.5f / static_cast<float>(width));
    frame.constants->scalar(kQlxPixelStage, "halftexheight", 0.5f / static_cast<float>(height));
  });
  return qlx::kOk;
}

CQLXPPEffectNightVision::CQLXPPEffectNightVision()
    : CQLXPPProgramEffect(kNightVisionProperties, countOf(kNightVisionProperties), nightVisionPrograms()) {}

QLXRESULT CQLXPPEffectNightVision::Apply(QLXTextureObject* source, QLXDevice*, QLXView* view, QLXRenderLayer2* layer,
                                         QLXTextureObject* destination) {
  if (!pass_) return qlx::kOk;
  std::vector<Ref<QLXTextureObject>>* textures = nullptr;
  GetTextureList(&textures);
  qlxRunFullScreenPass(pass_.get(), quad_, destination, view, layer, [&](QLXPassFrame& frame) {
    bindSource(frame, source);
    frame.constants->scalar(kQlxPixelStage, "width", frame.width);
    frame.constants->scalar(kQlxPixelStage, "height", frame.height);
    // Only the first two textures are used: the first as shadowFrame on unit 1, the second as
    // noiseAdd on unit 2.
    const size_t n = std::min<size_t>(2, textures->size());
    std::array<float, 2> present{};
    const char* const samplers[] = {"shadowFrame", "noiseAdd"};
    for (uint32_t unit = 1; unit <= 2; ++unit) {
      if (unit <= n && (*textures)[unit - 1]) {
        (*textures)[unit - 1]->Bind(layer, unit);
        // Tells the shader through isTex which of the two are there; an empty slot keeps 0 and its
        // unit gets texture 0.
        present[unit - 1] = 1.0f;
      } else {
        layer->SetActiveTexture(unit, 0);
      }
      frame.constants->sampler(kQlxPixelStage, samplers[unit - 1], static_cast<int32_t>(unit));
    }
    frame.constants->vector2(kQlxPixelStage, "isTex", present);
    frame.constants->scalar(kQlxPixelStage, "shadowOpacity", floatProperty("shadowopacity", 1.0f));
    frame.constants->scalar(kQlxPixelStage, "noiseOpacity", floatProperty("noiseopacity", 1.0f));
    // A matrix that has been set takes the place of the grey one entirely, so brightness then has
    // no effect.
    if (const float* matrix = matrixProperty("nightvisionmatrix")) {
      frame.constants->matrix(kQlxPixelStage, "Kernel", matrix);
    } else {
      const float b = floatProperty("brightness", 1.0f);
      // Three equal rows give red, green and blue the same weighted sum, hence grey. The weights
      // add up to 1 before brightness: with b at 2, the colour (0.5, 0.2, 0.4) becomes 0.3 + 0.24
      // + 0.08 = 0.62 in all three.
      const std::array<float, 16> grey = {0.3f * b, 0.6f * b, 0.1f * b, 0, 0.3f * b, 0.6f * b, 0.1f * b, 0,
                                          0.3f * b, 0.6f * b, 0.1f * b, 0, 0,        0,        0,        1};
      frame.constants->matrix(kQlxPixelStage, "Kernel", grey.data());
    }
    frame.constants->vector4(
        kQlxPixelStage, "offset",
        {floatProperty("redbias", 0.0f), floatProperty("greenbias", 0.0f), floatProperty("bluebias", 0.0f), 0.0f});
    // The fallbacks repeat the defaults in kNightVisionProperties, so the two have to be changed
    // together.
    frame.constants->scalar(kQlxPixelStage, "scanWidth", floatProperty("linewidth", 15.0f));
    frame.constants->scalar(kQlxPixelStage, "scanOpacity", floatProperty("lineopacity", 0.1f));
    frame.constants->scalar(kQlxPixelStage, "isDirectxActive", qlxIsDirectxActive(layer));
  });
  return qlx::kOk;
}

}  // namespace ruvi
