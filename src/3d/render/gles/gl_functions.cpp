/*
 * Fills the table by looking up each listed name with "gl" in front.
 */
#include "3d/render/gles/gl_functions.h"

#include "platform/window/gl_calls.h"

namespace ruvi {

std::shared_ptr<const GlFunctions> qlxLoadGlFunctions() {
  auto loaded = std::make_shared<GlFunctions>();
  GlFunctions& functions = *loaded;
  bool complete = true;
#define QLX_GL_LOAD(name)                                                                    \
  functions.name = reinterpret_cast<decltype(functions.name)>(gl_GetEntryPoint("gl" #name)); \
  complete = complete && functions.name;
  QLX_GL_FUNCTIONS(QLX_GL_LOAD)
  if (!complete) return nullptr;
  // `complete` is still true here, so from now on it tells only whether the OES calls were found.
  QLX_GL_OES_FUNCTIONS(QLX_GL_LOAD)
#undef QLX_GL_LOAD
  functions.frameBuffers = complete;
  return loaded;
}

}  // namespace ruvi
