// What the player asks the 3D renderer about itself. The player works without one.
#pragma once

#include <array>
#include <string>

#include "platform/base/component.h"

namespace ruvi {

inline constexpr ZunID kRendererServicesClassId = ZunID("9FE36F63-DD76-11D3-94D8-00902758243F");

// Renderers are numbered as a movie stores them: 0 lets the renderer choose, and 1 is OpenGL.
class IZunRendererServices : public virtual IZunUnknown {
 public:
  static constexpr ZunID kId = ZunID("9FE36F64-DD76-11D3-94D8-00902758243F");
  // 0 for none.
  virtual int32_t GetActiveRenderer() = 0;
  virtual ZunResult SetPreferredRenderer(int32_t renderer) = 0;
  virtual ZunResult GetDescription(std::array<std::string, 3>& texts) = 0;
};

}  // namespace ruvi
