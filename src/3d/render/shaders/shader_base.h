// What every surface shader shares: the marker state of a palette object, the chain order a file gives, the
// enabled switch, the next shader of the chain and the record of the current draw. A shader class derives from
// its own interface and from `CQLXShader`, and draws its next shader through `RenderNext` when it is done.
#pragma once

#include <cstdint>

#include "3d/base/shader.h"
#include "3d/scene/palette/marker.h"

namespace ruvi {

class CQLXShader : public virtual QLXShader, public CQLXMarker {
 public:
  bool GetEnabled() override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool GetAuxFlag() override { return auxFlag_; }
  bool GetOwnPass() override { return ownPass_; }
  void SetOwnPass(bool on) override { ownPass_ = on; }
  bool IsTransparent() override { return false; }
  int32_t GetChainTag() override { return chainTag_; }
  void SetChainTag(int32_t tag) override { chainTag_ = tag; }
  QLXRESULT GetNextShader(Ref<QLXShader>* out) override;
  QLXRESULT SetNextShader(QLXShader* next) override;
  QLXRESULT GetShaderData(QLXShaderData** out) override;
  QLXRESULT SetShaderData(QLXShaderData* data) override;
  QLXRESULT GetChainOrder(int32_t* out) override;
  QLXRESULT SetChainOrder(int32_t order) override;
  void SetAlphaSort(bool sort) override { alphaSort_ = sort; }
  bool GetAlphaSort() override { return alphaSort_; }

 protected:
  explicit CQLXShader(bool auxFlag = true) : auxFlag_(auxFlag) {}

  QLXShaderData* shaderData() const { return data_.get(); }
  QLXShader* nextShader() const { return next_.get(); }
  // Hands the current record to the next shader and renders it; 0 at the end of the chain.
  QLXRESULT RenderNext(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view);

 private:
  int32_t chainOrder_ = -1;
  bool enabled_ = true;
  bool auxFlag_;
  bool ownPass_ = true;
  Ref<QLXShader> next_;
  Ref<QLXShaderData> data_;
  int32_t chainTag_ = 0;
  bool alphaSort_ = false;
};

}  // namespace ruvi
