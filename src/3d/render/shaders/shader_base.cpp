#include "3d/render/shaders/shader_base.h"

namespace ruvi {

QLXRESULT CQLXShader::GetNextShader(Ref<QLXShader>* out) {
  if (!out) return qlx::kNullPointer;
  *out = next_;
  return qlx::kOk;
}

QLXRESULT CQLXShader::SetNextShader(QLXShader* next) {
  // A chain that came back to this shader would be drawn for ever. Every link is made here, so the chains that
  // exist have no loops and the walk ends.
  for (Ref<QLXShader> at(next); at;) {
    if (at.get() == static_cast<QLXShader*>(this)) return qlx::kBadArgument;
    Ref<QLXShader> after;
    at->GetNextShader(&after);
    at = after;
  }
  next_ = Ref<QLXShader>(next);
  return qlx::kOk;
}

QLXRESULT CQLXShader::GetShaderData(QLXShaderData** out) {
  if (!out) return qlx::kNullPointer;
  *out = data_.get();
  return qlx::kOk;
}

QLXRESULT CQLXShader::SetShaderData(QLXShaderData* data) {
  if (!data) return qlx::kNullPointer;
  data_ = Ref<QLXShaderData>(data);
  return qlx::kOk;
}

QLXRESULT CQLXShader::GetChainOrder(int32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = chainOrder_;
  return qlx::kOk;
}

QLXRESULT CQLXShader::SetChainOrder(int32_t order) {
  chainOrder_ = order;
  return qlx::kOk;
}

QLXRESULT CQLXShader::RenderNext(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  if (!next_) return qlx::kOk;
  // The next shader may be given another record by its own next; keep it alive for the call.
  const Ref<QLXShader> next = next_;
  if (data_) next->SetShaderData(data_.get());
  return next->Render(layer, lightCount, lights, view);
}

}  // namespace ruvi
