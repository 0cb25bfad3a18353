// The modifier that shows a model's meshes refined by butterfly subdivision. At every draw it keeps a subdivision
// manager in step with its input's meshes and its own settings and hands the refined meshes down the chain in a
// model data of its own. Settings given before the first draw wait until the manager exists.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/geometry/subdivision/screen_metric.h"
#include "3d/geometry/subdivision/subdivision_manager.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class CQLXSubdivModifier final : public CQLXModifier {
 public:
  static constexpr uint32_t kTriangleBudget = 400000;
  static constexpr uint32_t kVertexBudget = 300000;
  static constexpr uint32_t kDepthCap = 5;

  CQLXSubdivModifier() = default;
  ~CQLXSubdivModifier() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  void SetInput(QLXModelData* data) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  // Getters answer kNotInitialised for a null out.
  QLXRESULT GetEnabled(bool* out) const;
  QLXRESULT SetEnabled(bool enabled);
  // The requested depth, at most what the budgets allow for the input (see MaxDepth).
  QLXRESULT GetDepth(uint32_t* out) const;
  QLXRESULT SetDepth(uint32_t depth);
  // Percent: 65 for the usual butterfly.
  QLXRESULT GetTension(float* out) const;
  QLXRESULT SetTension(float percent);
  // Percent of the adaptive metric's screen error, 0 to 100; reads back as set.
  QLXRESULT GetError(float* out) const;
  QLXRESULT SetError(float percent);
  QLXRESULT GetAdaptive(bool* out) const;
  QLXRESULT SetAdaptive(bool adaptive);

  // The deepest level the triangle and vertex budgets allow for the input; kDepthCap without one.
  uint32_t MaxDepth();
  QLXSubdivisionManager* GetManager() const { return manager_.get(); }
  QLXScreenSpaceMetric* GetMetric() const { return metric_.get(); }
  Ref<QLXModelData> GetOutputData() const { return output_; }

 private:
  QLXRESULT create();
  void dropManager();
  void updateCamera(QLXModel* model, QLXViewLink* view);

  std::unique_ptr<QLXSubdivisionManager> manager_;
  std::unique_ptr<QLXScreenSpaceMetric> metric_;
  QLXMeshFactory* factory_ = nullptr;
  Ref<QLXModelData> output_;
  bool enabled_ = true;
  bool pending_ = false;
  uint32_t pendingDepth_ = 1;
  float pendingError_ = 0;
  float pendingTension_ = 65;
  bool pendingAdaptive_ = false;
  float error_ = 0;  // as set, so that it reads back unchanged
  uint32_t accumulated_ = 0;
};

}  // namespace ruvi
