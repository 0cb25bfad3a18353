/*
 * Commands and parameter changes only set a dirty flag; the meshes are built when the chain next
 * asks for the input or updates. A rebuild moves the meshes from the parameter block into the
 * model data and clears the flag only when all of it worked, so a failed build is tried again at
 * the next request. Render itself starts no build and passes straight on to the next modifier.
 */
#include "3d/geometry/text/text_modifier.h"

#include <algorithm>

namespace ruvi {

namespace {
constexpr uint32_t kFinestCurves = 10;
constexpr uint32_t kEveryChange = 0xFFFFFFFF;
}  // namespace

CQLXModifier3DGlyphGen::CQLXModifier3DGlyphGen() : generator_(makeRef<CQLX3DGlyphGenerator>()) {
  params_.extrudeParams.tunnelDepth = 50;
  params_.extrudeParams.bevelDepth = 5;
  params_.extrudeParams.facing = 1;
  params_.capParams.normalSign = 0;
  params_.capParams.reverseWinding = false;
  // The model data is there from the start, so that the text can be marked and saved before its first build.
  ensureInput();
}

// The base class's GetInput is named in full because the override here would start a rebuild while
// the flag is set, and a rebuild calls this method again, without end.
void CQLXModifier3DGlyphGen::ensureInput() {
  if (CQLXModifier::GetInput()) return;
  const auto data = makeRef<CQLXModelData>();
  data->SetModifierChain(this);
  CQLXModifier::SetInput(data.get());
}

QLXRESULT CQLXModifier3DGlyphGen::rebuild() {
  ensureInput();
  // Without a scene graph nothing can be published, so the modifier stays dirty and builds at a
  // later request.
  if (!sceneGraph()) return qlx::kNotInitialised;
  params_.meshFactory = &QLXMeshInterleavedFactory::Shared();
  if (const QLXRESULT built = generator_->BuildMeshes(params_); qlxFailed(built)) return built;
  const Ref<QLXModelData> data = CQLXModifier::GetInput();
  data->SetMeshGroup(std::move(params_.result), sceneGraph());
  data->AddChangeBits(kEveryChange);
  data->InvalidateBounds();
  dirty_ = false;
  return qlx::kOk;
}

// A failed rebuild is not reported here: the caller gets the model data with whatever meshes it
// held before.
Ref<QLXModelData> CQLXModifier3DGlyphGen::GetInput() {
  if (dirty_) rebuild();
  return CQLXModifier::GetInput();
}

QLXRESULT CQLXModifier3DGlyphGen::Update(QLXModel* model, QLXModifierParam* params) {
  const QLXRESULT rebuilt = dirty_ ? rebuild() : qlx::kOk;
  // A text that could not be built goes no further down the chain.
  if (qlxFailed(rebuilt)) return CQLXModifier::Update(model, params);
  return updateNext(model, params);
}

QLXRESULT CQLXModifier3DGlyphGen::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                         uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (!generator_) return qlx::kNotInitialised;
  if (!layer || !model || !view) return qlx::kNullPointer;
  return renderNext(layer, model, params, lightCount, lights, view);
}

QLXRESULT CQLXModifier3DGlyphGen::SetSmoothness(uint32_t steps) {
  // Replaying needs the recorded commands of a whole string, and between StartGlyphString and
  // EndGlyphString they are still coming in.
  if (buildingString_) return qlx::kStringUnderWay;
  params_.smoothness = std::clamp(steps, 1u, kFinestCurves);
  dirty_ = true;
  return generator_->ReplayCommands(params_.smoothness);
}

QLXRESULT CQLXModifier3DGlyphGen::StartPath() { return command(generator_->StartPath()); }
QLXRESULT CQLXModifier3DGlyphGen::LineTo(double x, double y) { return command(generator_->LineTo(x, y)); }
QLXRESULT CQLXModifier3DGlyphGen::MoveTo(double x, double y, bool flag) {
  return command(generator_->MoveTo(x, y, flag));
}

QLXRESULT CQLXModifier3DGlyphGen::CurveTo(const QLXCurve& curve) {
  // The caller's step count is replaced in a copy, so its own curve stays as it was.
  QLXCurve smoothed = curve;
  smoothed.steps = params_.smoothness;
  return command(generator_->CurveTo(smoothed));
}

QLXRESULT CQLXModifier3DGlyphGen::EndPath() { return command(generator_->EndPath()); }

QLXRESULT CQLXModifier3DGlyphGen::StartGlyphString() {
  buildingString_ = true;
  return command(generator_->StartGlyphString());
}

QLXRESULT CQLXModifier3DGlyphGen::StartGlyph() { return command(generator_->StartGlyph()); }
QLXRESULT CQLXModifier3DGlyphGen::EndGlyph(double advanceX, double advanceY) {
  return command(generator_->EndGlyph(advanceX, advanceY));
}

QLXRESULT CQLXModifier3DGlyphGen::EndGlyphString() {
  // The flag drops before the generator answers, so SetSmoothness is accepted again even when
  // closing the string fails.
  buildingString_ = false;
  return command(generator_->EndGlyphString());
}

QLXRESULT CQLXModifier3DGlyphGen::GetBounds(QLXPoint3d* low, QLXPoint3d* high) const {
  if (!low || !high) return qlx::kNullPointer;
  QLXBoundingBox2d box;
  const QLXRESULT result = generator_->GetBoundingBox(&box);
  // x and y are written only on success, z either way: a tunnel depth of 50 gives z from 0 to 50.
  if (qlxSucceeded(result)) low->x = box.minX, low->y = box.minY, high->x = box.maxX, high->y = box.maxY;
  low->z = 0;
  high->z = params_.extrudeParams.tunnelDepth;
  return result;
}

QLXRESULT CQLXModifier3DGlyphGen::GetCommandList(Ref<CQLXGlyphCommandList>* out) const {
  return out ? generator_->GetCommandList(out) : qlx::kNullPointer;
}

QLXRESULT CQLXModifier3DGlyphGen::SetCommandList(CQLXGlyphCommandList* list) {
  if (!list) return qlx::kNullPointer;
  dirty_ = true;
  return generator_->SetCommandList(list);
}

}  // namespace ruvi
