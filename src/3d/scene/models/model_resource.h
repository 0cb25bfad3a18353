// A model resource is the entry of the model-resource palette that models name by id. It heads a modifier chain:
// it owns the chain's model data, and when its geometry is progressive it chooses the level of detail each time a
// model that uses it is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXPalette;
class QLXStyle;
class QLXMultiResManager;
class QLXNeighborResController;

class QLXModelResource : virtual public QLXModifier {
 public:
  virtual QLXRESULT GetAutoLOD(uint8_t* out) = 0;
  virtual QLXRESULT SetAutoLOD(uint8_t automatic) = 0;
  virtual QLXRESULT GetLODBias(float* out) = 0;
  // Refuses a negative bias with 0x80000006.
  virtual QLXRESULT SetLODBias(float bias) = 0;
  virtual QLXRESULT GetMaxResolution(uint32_t* out) = 0;
  // The fraction of the full resolution, 0 to 1.
  virtual QLXRESULT GetLODLevel(float* out) = 0;
  virtual QLXRESULT SetLODLevel(float level) = 0;
  virtual QLXRESULT GetMultiResManager(QLXMultiResManager** out) = 0;
  // Keeps the adjacency of progressive geometry in step with its resolution.
  virtual QLXRESULT GetNeighborResController(QLXNeighborResController** out) = 0;
  // Sets the input together with the resolution manager and adjacency controller that the caller made for it, which
  // the resource keeps; the controller may be null.
  virtual QLXRESULT SetInputWithManagers(QLXModelData* data, std::unique_ptr<QLXMultiResManager> manager,
                                         std::unique_ptr<QLXNeighborResController> controller) = 0;
  virtual QLXRESULT GetShaderListPalette(Ref<QLXPalette>* out) = 0;
  virtual QLXRESULT GetShaderList(uint32_t id, Ref<QLXStyle>* out) = 0;
};

class CQLXModelResource final : public CQLXModifier, public QLXModelResource {
 public:
  CQLXModelResource();
  ~CQLXModelResource() override;

  // Attaching to a world starts the resource with new, empty model data.
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  void SetInput(QLXModelData* data) override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT GetAutoLOD(uint8_t* out) override;
  QLXRESULT SetAutoLOD(uint8_t automatic) override;
  QLXRESULT GetLODBias(float* out) override;
  QLXRESULT SetLODBias(float bias) override;
  QLXRESULT GetMaxResolution(uint32_t* out) override;
  QLXRESULT GetLODLevel(float* out) override;
  QLXRESULT SetLODLevel(float level) override;
  QLXRESULT GetMultiResManager(QLXMultiResManager** out) override;
  QLXRESULT GetNeighborResController(QLXNeighborResController** out) override;
  QLXRESULT SetInputWithManagers(QLXModelData* data, std::unique_ptr<QLXMultiResManager> manager,
                                 std::unique_ptr<QLXNeighborResController> controller) override;
  QLXRESULT GetShaderListPalette(Ref<QLXPalette>* out) override;
  QLXRESULT GetShaderList(uint32_t id, Ref<QLXStyle>* out) override;

  float GetValueR() const { return valueR_; }

 private:
  // The level for this draw of `model`, by its size on screen or as the model's own parameters ask.
  void chooseLevel(QLXModel* model, QLXModifierParam* lodParam, QLXViewLink* view);
  // The resolution manager while it still stands for the data's meshes.
  QLXMultiResManager* liveManager();

  std::unique_ptr<QLXMultiResManager> manager_;
  uint32_t managedGeneration_ = 0;  // the data's geometry that the managers were made for
  std::unique_ptr<QLXNeighborResController> controller_;
  float valueR_ = 1.5f;
  uint8_t autoLOD_ = 1;
  float bias_ = 1.0f;
  float level_ = 1.0f;
};

}  // namespace ruvi
