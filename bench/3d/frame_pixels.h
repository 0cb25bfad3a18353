// What the frame benchmarks compare a frame and its peer by.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/render/gles/gl_functions.h"

namespace ruvi {

// Draws a frame and reads back the whole picture that it leaves, width by height pixels from the corner.
template <class Frame>
std::vector<uint8_t> framePixels(const GlFunctions& gl, uint32_t width, uint32_t height, const Frame& frame) {
  frame();
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  gl.ReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                pixels.data());
  return pixels;
}

}  // namespace ruvi
