#include "3d/render/post/post_effect_kinds.h"

#include <iterator>

#include "3d/render/textures/texture_object.h"

namespace ruvi {
namespace {

using namespace ppproperty;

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
constexpr PPEffectPropertyDescriptor kNightVisionProperties[] = {
    {"nightvisionmatrix", kMatrix, 0}, {"redbias", kFloat, 0.0f},    {"bluebias", kFloat, 0.0f},
    {"greenbias", kFloat, 0.0f},       {"brightness", kFloat, 1.0f}, {"noiseopacity", kFloat, 1.0f},
    {"shadowopacity", kFloat, 1.0f},   {"linewidth", kFloat, 15.0f}, {"lineopacity", kFloat, 0.1f}};
constexpr PPEffectPropertyDescriptor kBlurMotionProperties[] = {{"blurconst", kFloat, 1.0f}};
constexpr PPEffectPropertyDescriptor kDepthOfFieldProperties[] = {
    {"depthstart", kFloat, 1.0f}, {"depthrange", kFloat, 1.0f}, {"blurconst", kFloat, 1.0f}};

template <size_t N>
constexpr uint32_t countOf(const PPEffectPropertyDescriptor (&)[N]) {
  return static_cast<uint32_t>(N);
}

template <class Kind>
Ref<QLXPPEffect> make() {
  return Ref<QLXPPEffect>(makeRef<Kind>().get());
}

struct KindRow {
  std::string_view name;
  Ref<QLXPPEffect> (*make)();
};

constexpr KindRow kKinds[] = {
    {"ppadjustcolor", &make<CQLXPPEffectAdjustColor>},
    {"ppconvolution", &make<CQLXPPEffectConvolution>},
    {"ppbloom", &make<CQLXPPEffectBloom>},
    {"ppblendtextures", &make<CQLXPPEffectBlendTextures>},
    {"ppblurmotion", &make<CQLXPPEffectBlurMotion>},
    {"ppdepthoffield", &make<CQLXPPEffectDepthOfField>},
    {"ppnightvision", &make<CQLXPPEffectNightVision>},
};

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

#define RUVI_PP_KIND(Kind, table) \
  Kind::Kind() : CQLXPPEffect(table, countOf(table)) { InitializeDefaults(); }

RUVI_PP_KIND(CQLXPPEffectAdjustColor, kAdjustColorProperties)
RUVI_PP_KIND(CQLXPPEffectBlendTextures, kBlendTexturesProperties)
RUVI_PP_KIND(CQLXPPEffectBloom, kBloomProperties)
RUVI_PP_KIND(CQLXPPEffectConvolution, kConvolutionProperties)
RUVI_PP_KIND(CQLXPPEffectNightVision, kNightVisionProperties)
RUVI_PP_KIND(CQLXPPEffectBlurMotion, kBlurMotionProperties)
RUVI_PP_KIND(CQLXPPEffectDepthOfField, kDepthOfFieldProperties)

#undef RUVI_PP_KIND

// Until the full-screen passes are built, an effect leaves the picture as it was.
#define RUVI_PP_APPLY(Kind)                                                                             \
  QLXRESULT Kind::Apply(QLXTextureObject*, QLXDevice*, QLXView*, QLXRenderLayer2*, QLXTextureObject*) { \
    return qlx::kOk;                                                                                    \
  }
RUVI_PP_APPLY(CQLXPPEffectAdjustColor)
RUVI_PP_APPLY(CQLXPPEffectBlendTextures)
RUVI_PP_APPLY(CQLXPPEffectBloom)
RUVI_PP_APPLY(CQLXPPEffectConvolution)
RUVI_PP_APPLY(CQLXPPEffectNightVision)
RUVI_PP_APPLY(CQLXPPEffectBlurMotion)
RUVI_PP_APPLY(CQLXPPEffectDepthOfField)
#undef RUVI_PP_APPLY

Ref<QLXPPEffect> qlxCreatePPEffect(std::string_view kind) {
  for (const KindRow& row : kKinds) {
    if (sameWord(row.name, kind)) return row.make();
  }
  return nullptr;
}

}  // namespace ruvi
