#include "3d/scene/models/model_resource.h"

#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"

namespace ruvi {

CQLXModelResource::CQLXModelResource() { setFlag(1); }
CQLXModelResource::~CQLXModelResource() = default;

QLXRESULT CQLXModelResource::SetSceneGraph(QLXSceneGraph* graph) {
  const QLXRESULT result = CQLXMarker::SetSceneGraph(graph);
  if (qlxFailed(result)) return result;
  auto data = makeRef<CQLXModelData>();
  CQLXModifier::SetInput(data.get());
  data->SetModifierChain(this);
  return qlx::kOk;
}

void CQLXModelResource::SetInput(QLXModelData* data) {
  CQLXModifier::SetInput(data);
  if (data) data->SetModifierChain(this);
}

QLXRESULT CQLXModelResource::Update(QLXModel* model, QLXModifierParam* params) {
  if (const auto next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Update(model, params);
  }
  return CQLXModifier::Update(model, params);
}

QLXRESULT CQLXModelResource::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                    uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (!model || !view) return qlx::kNullPointer;
  if (const auto next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Render(layer, model, params, lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, params, lightCount, lights, view);
}

QLXRESULT CQLXModelResource::GetAutoLOD(uint8_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = autoLOD_;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::SetAutoLOD(uint8_t automatic) {
  autoLOD_ = automatic;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetLODBias(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = bias_;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::SetLODBias(float bias) {
  if (bias < 0) return qlx::kOutOfRange;
  bias_ = bias;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetMaxResolution(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  return qlx::kNotInitialised;
}

QLXRESULT CQLXModelResource::GetLODLevel(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = level_;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::SetLODLevel(float level) {
  if (!(level >= 0 && level <= 1)) return qlx::kOutOfRange;
  if (!GetInput()) return qlx::kNotInitialised;
  level_ = level;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetShaderListPalette(Ref<QLXPalette>* out) {
  if (!out) return qlx::kNullPointer;
  const auto data = GetInput();
  return data ? data->GetShaderListPalette(out) : qlx::kNotInitialised;
}

QLXRESULT CQLXModelResource::GetShaderList(uint32_t id, Ref<QLXStyle>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  const auto data = GetInput();
  return data ? data->GetShaderList(id, out) : qlx::kNotInitialised;
}

}  // namespace ruvi
