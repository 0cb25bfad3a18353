// The OpenGL ES layer's record of a texture. A render texture owns an OES frame buffer with a 16-bit depth
// buffer and the texture as its colour attachment; it can be sampled only while nothing draws into it.
#pragma once

#include <memory>

#include "3d/base/result.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/layer/state_objects.h"

namespace ruvi {

class GlTextureObject : public IRLTextureObject {
 public:
  // An owned record deletes its texture name when it goes. `unitsOff` is the layer's record of the hardware units
  // known to have texturing off, a bit for each, which binding as a texture keeps true.
  GlTextureObject(std::shared_ptr<const GlFunctions> gl, bool owned, bool renderTexture,
                  std::shared_ptr<uint32_t> unitsOff);
  ~GlTextureObject() override;

  // kWrongState when the frame buffer exists already; kFailed when it is incomplete.
  QLXRESULT Create(uint32_t width, uint32_t height);
  QLXRESULT Begin();
  QLXRESULT End();
  // Rows top first, bytes B, G, R, A. The frame-buffer binding and the viewport are left as they were.
  QLXRESULT ReadPixels(void* buffer, uint32_t size);
  // Samples the texture on the selected unit, whose texturing it turns on.
  QLXRESULT BindAsTexture();
  void Destroy();

 private:
  std::shared_ptr<const GlFunctions> functions_;
  const GlFunctions& gl_;
  bool owned_;
  std::shared_ptr<uint32_t> unitsOff_;
  GLuint frameBuffer_ = 0;
  GLuint depthBuffer_ = 0;
};

}  // namespace ruvi
