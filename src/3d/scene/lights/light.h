// A light places a light resource in the world and programs one light slot of the render layer from that resource
// and its own world matrix when a view chooses it for a model.
#pragma once

#include <cstdint>

#include "3d/scene/nodes/node.h"

namespace ruvi {

class QLXLightResource;

class QLXLight : virtual public QLXNode {
 public:
  virtual QLXRESULT GetLightResource(Ref<QLXLightResource>* out) = 0;
  virtual QLXRESULT GetLightResourceId(uint32_t* out) = 0;
  // Id 0, the default light resource, is refused: a light has it only from the start.
  virtual QLXRESULT SetLightResourceId(uint32_t id) = 0;
  virtual void DisableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) = 0;
  // An ambient light adds its colour to the layer's global ambient colour and uses no slot.
  virtual QLXRESULT EnableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) = 0;
};

class CQLXLight final : public CQLXNode, public QLXLight {
 public:
  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT GetLightResource(Ref<QLXLightResource>* out) override;
  QLXRESULT GetLightResourceId(uint32_t* out) override;
  QLXRESULT SetLightResourceId(uint32_t id) override;
  void DisableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) override;
  QLXRESULT EnableInRenderLayer(QLXRenderLayer2* layer, uint32_t index) override;

 private:
  // Marking a light marks its light resource, and its priority passes on to it.
  QLXRESULT markReferences(QLXRESULT marked) override;
  void leaveForPriority(uint32_t priority, bool promoteOnly) override;
  Ref<QLXMarker> resourceMarker();

  uint32_t resourceId_ = 0;
};

}  // namespace ruvi
