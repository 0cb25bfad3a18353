// The script wrapper of a light: the node's own behaviour, and the type, colour, attenuation, spot angle, spot
// decay and specular switch of the light resource that it names, which other lights may share.
#pragma once

#include <array>

#include "3d/script/nodes/node_wrapper.h"
#include "graphics/color/color_record.h"

namespace ruvi {

class QLXLightResource;

class CZun3dLightWrapper final : public CZun3dNodeWrapper {
 public:
  using CZun3dNodeWrapper::CZun3dNodeWrapper;

  ZunResult AccessPropRef(const ScriptValue& self, Symbol property, ValueSpan indexes, ScriptValue& reference) override;

  // The light's colour as bytes, and its attenuation; each written back to the resource.
  ZunResult color(ColorRecord& out);
  ZunResult setColor(const ColorRecord& color);
  ZunResult attenuation(std::array<float, 4>& out);
  ZunResult setAttenuation(const std::array<float, 4>& coefficients);

 protected:
  ZunResult getOwnProp(int32_t index, ValueSpan indexes, ScriptValue& out) override;
  ZunResult setOwnProp(int32_t index, ValueSpan indexes, const ScriptValue& value) override;
  ZunResult callOwnMethod(int32_t index, ZunMmCallInfo& call) override;

 private:
  ZunResult resource(Ref<QLXLightResource>& out);
};

}  // namespace ruvi
