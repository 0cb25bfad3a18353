/*
 * Draws quads through material passes, into a texture target with qlxRunFullScreenPass or over a
 * view with qlxDrawTextureToView. Both follow one order: the target or viewport is chosen, the
 * pass is applied, textures and constants are set, the quad is drawn and the pass is unbound. Fog
 * and depth test are turned off on the way and not turned on again here. The remaining functions
 * mostly make the texture, quad and pass that such drawing needs.
 */
#include "3d/render/post/fullscreen_pass.h"

#include <cstring>

#include "3d/render/programs/builtin_programs.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {
namespace {

constexpr uint32_t kWindow = 0xFFFFFFFF;
constexpr uint8_t kTwoDimensionalTarget = 4;
constexpr uint8_t kRenderFormat = 1;

}  // namespace

Ref<CQLXTextureObject> qlxCreateRenderTargetTexture(QLXView* view) {
  if (!view) return nullptr;
  Ref<QLXSceneGraph> graph;
  view->GetSceneGraph(&graph);
  auto texture = makeRef<CQLXTextureObject>();
  if (qlxFailed(texture->SetSceneGraph(graph.get()))) return texture;
  int32_t key = 0;
  const char* const name = "zunsource";
  if (qlxFailed(texture->FindAttributeKeys(&name, 1, &key)) ||
      qlxFailed(texture->SetAttribute(key, 1, &kTwoDimensionalTarget))) {
    return texture;
  }
  float width = 0, height = 0;
  if (qlxFailed(view->GetViewportSizeF(&width, &height))) return texture;
  // The cast drops the fraction, so a viewport 320.7 wide gives 320 texels.
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  if (qlxFailed(texture->SetAttribute(texture_key::kWidth, 4, &w)) ||
      qlxFailed(texture->SetAttribute(texture_key::kHeight, 4, &h))) {
    return texture;
  }
  texture->SetAttribute(texture_key::kRenderFormat, 1, &kRenderFormat);
  return texture;
}

std::unique_ptr<QLXMeshInterleaved> qlxCreateFullScreenQuad(uint32_t layers, float halfWidth, float halfHeight) {
  auto quad = std::make_unique<QLXMeshInterleaved>();
  // Only the low four bits count, so 17 layers become 1; the copy loop below uses the same mask
  // and so keeps to the layers asked for here.
  if (qlxFailed(quad->Allocate(vertex::withLayers(vertex::kPositions | vertex::kNormals, layers & 15), 4, 2))) {
    return nullptr;
  }
  const float corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
  const float texels[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  const QLXElementOffsets& at = quad->GetElementOffsets();
  for (uint32_t v = 0; v < 4; ++v) {
    uint8_t* data = quad->GetVertexData() + v * quad->GetVertexSize();
    const float position[3] = {corners[v][0] * halfWidth, corners[v][1] * halfHeight, 0}, normal[3] = {0, 0, 1};
    std::memcpy(data + at.position, position, sizeof position);
    std::memcpy(data + at.normal, normal, sizeof normal);
    // Each layer holds two floats, so layer 1 starts 8 bytes after at.texture.
    for (uint32_t layer = 0; layer < (layers & 15); ++layer) std::memcpy(data + at.texture + layer * 8, texels[v], 8);
  }
  // The triangles share the edge from corner 1 to corner 2 and both run counter-clockwise seen
  // from +z, the side the normals face.
  const uint16_t faces[6] = {0, 2, 1, 1, 2, 3};
  if (qlxFailed(quad->SetFaceIndices(faces, 6))) return nullptr;
  return quad;
}

float qlxIsDirectxActive(QLXRenderLayer2*) { return 0.0f; }

Ref<QLXMaterialPass> qlxMakeProgramPass(QLXShaderProgramData* vertex, QLXShaderProgramData* pixel) {
  if (!vertex || !pixel) return nullptr;
  auto pass = makeRef<CQLXMaterialPass>();
  QLXShaderProgramData* const programs[] = {vertex, pixel};
  if (qlxFailed(pass->SetPrograms(programs, 2))) return nullptr;
  return Ref<QLXMaterialPass>(pass.get());
}

QLXRESULT qlxRunFullScreenPass(QLXMaterialPass* pass, std::unique_ptr<QLXMeshInterleaved>& quad,
                               QLXTextureObject* target, QLXView* view, QLXRenderLayer2* layer,
                               const std::function<void(QLXPassFrame&)>& setUp, bool stopOnTargetFailure) {
  if (!pass || !view || !layer) return qlx::kNullPointer;
  // The caller owns the quad and hands it back for the next pass. If making it fails it stays
  // null, the draw answers kOutOfMemory, and the next call tries again.
  if (!quad) quad = qlxCreateFullScreenQuad(1, 1.0f, 1.0f);
  const QLXRESULT switched = target ? target->BindRenderTarget(layer) : qlx::kNullPointer;
  if (stopOnTargetFailure && qlxFailed(switched)) return switched;
  QLXPassFrame frame{layer};
  view->GetViewportOrigin(&frame.x, &frame.y);
  view->GetViewportSizeF(&frame.width, &frame.height);
  layer->Disable(QLXFeature::Fog, 0);
  layer->Disable(QLXFeature::DepthTest, 0);
  pass->Apply(layer);
  QLXProgramConstants constants(layer);
  // Points at a local, so setUp must not keep the frame or its constants past its return.
  frame.constants = &constants;
  setUp(frame);
  const QLXRESULT drawn = quad ? layer->DrawPolygons(quad.get()) : qlx::kOutOfMemory;
  pass->Unbind(layer);
  // On CQLXRenderLayer2 all ones pops the state saved when a target was entered, so the earlier
  // target and areas return. This runs after a failed draw too.
  layer->SetRenderTarget(kWindow);
  return drawn;
}

QLXRESULT qlxDrawTextureToView(QLXTextureObject* texture, QLXRenderLayer2* layer, QLXMeshInterleaved* quad,
                               QLXView* view) {
  if (!texture || !layer || !quad || !view) return qlx::kNullPointer;
  float x = 0, y = 0, width = 0, height = 0;
  view->GetViewportOrigin(&x, &y);
  view->GetViewportSizeF(&width, &height);
  const QLXRESULT placed = layer->SetViewport(static_cast<int32_t>(x), static_cast<int32_t>(y),
                                              static_cast<int32_t>(width), static_cast<int32_t>(height));
  layer->Disable(QLXFeature::Fog, 0);
  layer->Disable(QLXFeature::DepthTest, 0);
  // Made once and kept until the process ends, past the layers that knew its program set.
  static auto& copy = *new Ref<QLXMaterialPass>();
  // A failed build leaves copy null, so a later call tries again; until one succeeds the caller
  // gets the result of SetViewport.
  if (!copy && qlxSucceeded(placed)) {
    Ref<QLXShaderProgramData> vertex, pixel;
    QLXRESULT built = qlxMakeBuiltinProgram(QLXBuiltinProgram::CopyVertex, &vertex);
    if (qlxSucceeded(built)) built = qlxMakeBuiltinProgram(QLXBuiltinProgram::CopyFragment, &pixel);
    if (qlxSucceeded(built)) copy = qlxMakeProgramPass(vertex.get(), pixel.get());
  }
  if (!copy) return placed;
  copy->Apply(layer);
  QLXProgramConstants constants(layer);
  texture->Bind(layer, 0);
  const QLXRESULT result = constants.sampler(kQlxPixelStage, "BaseImage", 0);
  const float directx = qlxIsDirectxActive(layer);
  constants.scalar(kQlxVertexStage, "isDirectxActive", directx);
  // Zero while qlxIsDirectxActive answers 0; at 1, a width of 640 would give 0.00078125.
  constants.scalar(kQlxPixelStage, "halftexwidth", directx == 1.0f ? 0.5f / width : 0.0f);
  constants.scalar(kQlxPixelStage, "halftexheight", directx == 1.0f ? 0.5f / height : 0.0f);
  layer->DrawPolygons(quad);
  copy->Unbind(layer);
  return result;
}

}  // namespace ruvi
