// What a texture's wrapper keeps of the renderings into its texture: the image that the last one gave, which
// scripts read as the texture's `image`.
#pragma once

#include "interfaces/script_value.h"

namespace ruvi {

class RenderedTextureImage {
 public:
  virtual void setRenderedImage(const ScriptValue& image) = 0;

 protected:
  ~RenderedTextureImage() = default;
};

}  // namespace ruvi
