// What the frame benchmarks share: a render layer on an offscreen OpenGL ES context, the start of a lit frame
// through the layer and through bare OpenGL ES 1.1, a textured mesh drawn by bare calls, and the picture a frame
// leaves, by which a frame and its peer are compared.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "3d/base/matrix.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_layer.h"
#include "3d/render/layer/state_objects.h"
#include "platform/window/gl_calls.h"

namespace ruvi {

// A square picture `side` pixels wide, seen through a 60 degree projection from 1 to 100 units.
struct GlesLayer {
  std::unique_ptr<GlOffscreenContext> context;
  Ref<CQLXRenderLayerOpenGL> layer;
  std::shared_ptr<const GlFunctions> gl;

  bool open(benchmark::State& state, uint32_t side) {
    context = GlOffscreenContext::open(side, side);
    if (!context) return state.SkipWithError("no OpenGL ES context"), false;
    layer = CQLXRenderLayerOpenGL::Create();
    QLXRenderLayerInit init;
    if (qlxFailed(layer->Initialize(context.get(), &init))) return state.SkipWithError("no render layer"), false;
    gl = qlxLoadGlFunctions();
    layer->SetWindowRect(0, 0, side, side, false);
    layer->SetViewport(0, 0, side, side);
    layer->SetClipNearFar(1, 100);
    layer->SetProjection(60);
    return true;
  }
};

// A frame cleared, depth tested and lit by one directional light of that colour, through the layer.
inline void startLayerFrame(QLXRenderLayer2& layer, const std::array<float, 4>& towards,
                            const std::array<float, 4>& color) {
  layer.Clear(kQlxColorBuffer | kQlxDepthBuffer);
  layer.Enable(QLXFeature::DepthTest, 0);
  layer.Enable(QLXFeature::Light, 0);
  layer.SetLightPosition(0, &towards);
  layer.SetLightColor(0, gl_enum::kDiffuse, &color);
}

// The same by bare calls, with the layer's projection. The layer leaves another texture unit selected; the bare
// draws start from unit 0, as the layer's do.
inline void startBareFrame(const GlFunctions& gl, const QLXMatrix4x4& projection, const std::array<float, 4>& towards,
                           const std::array<float, 4>& color) {
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_LIGHTING);
  gl.Enable(GL_LIGHT0);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadMatrixf(projection.m.data());
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Lightfv(GL_LIGHT0, GL_POSITION, towards.data());
  gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, color.data());
  gl.ActiveTexture(GL_TEXTURE0);
  gl.ClientActiveTexture(GL_TEXTURE0);
}

// The mesh's faces from its interleaved positions, normals and first texture layer, the texture modulating the
// lit colour clamped to white. OpenGL ES clamps it; Mesa's ES 1.1 does not, so unit 0, adding nothing to the lit
// colour, clamps it and unit 1 takes the texture, as the layer draws it.
inline void drawBareMesh(const GlFunctions& gl, QLXMeshInterleaved& mesh, GLuint texture) {
  const auto stride = static_cast<GLsizei>(mesh.GetVertexSize());
  const uint8_t* vertices = mesh.GetVertexData();
  const QLXElementOffsets& at = mesh.GetElementOffsets();
  for (const GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
    gl.ActiveTexture(unit);
    gl.ClientActiveTexture(unit);
    gl.Enable(GL_TEXTURE_2D);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.TexCoordPointer(2, GL_FLOAT, stride, vertices + at.texture);
    if (unit == GL_TEXTURE1) {
      gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      continue;
    }
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_CONSTANT);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  }
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_NORMAL_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, stride, vertices + at.position);
  gl.NormalPointer(GL_FLOAT, stride, vertices + at.normal);
  gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.GetNumFaces() * 3), GL_UNSIGNED_SHORT, mesh.GetFaceData());
}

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
