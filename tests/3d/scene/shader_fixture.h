// A shader of the rendering layer as the scene's tests need one: opaque or blended, holding the per-draw record it
// is given; what it does when it draws is the test's.
#pragma once

#include "3d/base/shader.h"
#include "3d/scene/palette/marker.h"

namespace ruvi::testing_scene {

class TestShader : public CQLXMarker, public QLXShader {
 public:
  explicit TestShader(bool transparent) : transparent_(transparent) {}

  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  bool GetAuxFlag() override { return true; }
  bool GetOwnPass() override { return true; }
  void SetOwnPass(bool) override {}
  bool IsTransparent() override { return transparent_; }
  int32_t GetChainTag() override { return 0; }
  void SetChainTag(int32_t) override {}
  QLXRESULT GetNextShader(Ref<QLXShader>* out) override {
    *out = nullptr;
    return qlx::kOk;
  }
  QLXRESULT SetNextShader(QLXShader*) override { return qlx::kOk; }
  QLXRESULT GetShaderData(QLXShaderData** out) override {
    *out = data_.get();
    return qlx::kOk;
  }
  QLXRESULT SetShaderData(QLXShaderData* data) override {
    if (!data) return qlx::kNullPointer;
    data_ = data;
    return qlx::kOk;
  }
  QLXRESULT GetChainOrder(int32_t* out) override {
    *out = -1;
    return qlx::kOk;
  }
  QLXRESULT SetChainOrder(int32_t) override { return qlx::kOk; }
  void SetAlphaSort(bool sort) override { sort_ = sort; }
  bool GetAlphaSort() override { return sort_; }

 protected:
  QLXShaderData* data() const { return data_.get(); }

 private:
  bool transparent_;
  Ref<QLXShaderData> data_;
  bool sort_ = false;
};

}  // namespace ruvi::testing_scene
