/*
 * Turns script names into effects, ties each effect to the program pair its kind shares, and puts
 * override shaders on a chain of views. qlxCreatePPEffect finds the row of a name and calls its
 * factory; the kind's constructor then passes through CQLXPPProgramEffect, which acquires the
 * programs, makes the pass and stores the defaults.
 */
#include "3d/render/post/post_effect_kinds.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "3d/render/post/fullscreen_pass.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

template <class Kind>
Ref<QLXPPEffect> make() {
  // The temporary from makeRef lives to the end of the full expression, so the object is still
  // held while the new Ref is built.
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
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

CQLXPPProgramEffect::CQLXPPProgramEffect(const PPEffectPropertyDescriptor* descriptors, uint32_t count,
                                         QLXSharedPrograms& programs)
    : CQLXPPEffect(descriptors, count), shared_(programs) {
  // Without its programs the effect is made all the same, and its passes draw nothing.
  if (qlxSucceeded(shared_.Acquire(&vertex_, &pixel_))) pass_ = qlxMakeProgramPass(vertex_.get(), pixel_.get());
  // Runs even when Acquire failed, so the properties still answer. During construction the call
  // cannot reach an override in a derived kind.
  InitializeDefaults();
}

CQLXPPProgramEffect::~CQLXPPProgramEffect() { shared_.Release(); }

QLXRESULT qlxSetViewOverrides(QLXRenderLayer2* layer, QLXView* view, QLXShader* shader, QLXMaterialEffect* effect,
                              bool setFlag, bool flag) {
  if (!layer || !view) return qlx::kOk;
  QLXRESULT result = qlx::kOk;
  Ref<QLXView> at(view);
  std::vector<QLXView*> seen;
  // The seen list ends the walk on a chain that loops: A to B to A visits A and B once each. A
  // view that fails does not stop the walk, but its remaining steps are skipped.
  while (at && std::find(seen.begin(), seen.end(), at.get()) == seen.end()) {
    seen.push_back(at.get());
    QLXRESULT step = at->SetFirstEffect(shader);
    if (qlxSucceeded(step)) step = at->SetSecondEffect(effect);
    if (qlxSucceeded(step) && setFlag) at->SetSecondFlag(flag);
    if (qlxFailed(step)) result = step;
    Ref<QLXView> next;
    at->GetChainedView(&next);
    at = next;
  }
  return result;
}

Ref<QLXPPEffect> qlxCreatePPEffect(std::string_view kind) {
  for (const KindRow& row : kKinds) {
    if (sameWord(row.name, kind)) return row.make();
  }
  return nullptr;
}

}  // namespace ruvi
