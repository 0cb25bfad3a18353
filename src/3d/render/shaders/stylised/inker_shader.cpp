/*
 * Draws the ink line sets of each draw and keeps the line settings, whose ranges the setters
 * check. Render sets the line state on the layer, then calls drawLines for each draw, on the mesh
 * itself or, with the line offset on, on a copy that PushTowardViewer has moved. Once shader data
 * is present, the next shader is rendered whether or not lines could be drawn.
 */
#include "3d/render/shaders/stylised/inker_shader.h"

#include "3d/base/render_layer.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/shaders/stylised/stylised_draw.h"

namespace ruvi {

namespace {
// The strict test: a line that lies in the plane of a face drawn before it loses to the face, unless the line offset
// draws it nearer.
constexpr uint32_t kDepthLess = 0x201;
// A first polygon offset above 1 makes the layer draw the coordinates it is given as they stand.
constexpr float kDrawAsProjected = 3.0f;
// Offsets are stored divided by this and multiplied back on reading: an offset of -2 is kept as
// -0.00002, which is also the default.
constexpr float kOffsetScale = 100000.0f;
}  // namespace

QLXRESULT CQLXShaderInker::SetLineColor(const std::array<float, 4>* color) {
  if (!color) return qlx::kNullPointer;
  lineColor_ = *color;
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::SetLineOffset(float offset) {
  // Negated so that NaN is refused as well, as in the two setters below.
  if (!(offset >= -100 && offset <= 100)) return qlx::kOutOfRange;
  lineOffset_ = offset / kOffsetScale;
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::SetOffsetValue(float value) {
  if (!(value >= -1000 && value <= 1000)) return qlx::kOutOfRange;
  offsetValue_ = value;
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::SetLineSize(float size) {
  if (!(size > 0 && size <= 12)) return qlx::kOutOfRange;
  lineSize_ = size;
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::GetLineOffset(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = lineOffset_ * kOffsetScale;
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::GetSceneGraph(QLXSceneGraph** out) {
  if (!out) return qlx::kNullPointer;
  *out = sceneGraph();
  return qlx::kOk;
}

QLXRESULT CQLXShaderInker::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXView* view) {
  if (!GetEnabled()) return RenderNext(layer, lightCount, lights, view);
  QLXShaderData* data = shaderData();
  if (!data) return qlx::kNotInitialised;
  uint32_t count = 0;
  const QLXInkLines* const* inkLines = nullptr;
  QLXMeshInterleaved** const* meshes = nullptr;
  const QLXMatrix4x4* const* models = nullptr;
  QLXRESULT result = data->GetDrawCount(&count);
  if (qlxSucceeded(result)) result = data->GetNeighbourData(&inkLines);
  if (qlxSucceeded(result) && !inkLines) result = qlx::kNullPointer;
  // Missing ink lines are no error at the end of the chain. The flag is taken here because a null
  // layer gives the same code further down.
  const bool noLines = result == qlx::kNullPointer;
  if (qlxSucceeded(result)) result = data->GetMeshes(&meshes);
  if (qlxSucceeded(result)) result = data->GetModelMatrices(&models);
  if (qlxSucceeded(result)) result = layer ? layer->SetLineSmooth(antiAlias_ ? 1 : 0) : qlx::kNullPointer;
  if (qlxSucceeded(result)) result = layer->SetLineThickness(lineSize_);
  if (qlxSucceeded(result)) {
    layer->Disable(QLXFeature::Lighting, 0);
    layer->SetDepthMode(kDepthLess);
    layer->SetCurrentColor(&lineColor_);
    for (uint32_t draw = 0; draw < count && meshes && models; ++draw) {
      QLXMeshInterleaved* mesh = meshes[draw] ? *meshes[draw] : nullptr;
      if (!mesh || !models[draw]) continue;
      layer->SetModelMatrix(models[draw]);
      std::unique_ptr<QLXMesh> copy;
      if (useLineOffset_) {
        // The push overwrites positions in place, so it works on a copy and the scene's mesh keeps
        // its own. The copy lasts until this draw's lines are out.
        result = qlxCopyWithLayers(*mesh, vertex::layerCount(mesh->GetAttributes()), &copy);
        QLXMeshInterleaved* moved = qlxInterleaved(copy.get());
        if (qlxSucceeded(result)) result = moved ? PushTowardViewer(layer, *moved) : qlx::kFailed;
        mesh = moved;
      }
      result = drawLines(layer, mesh, inkLines[draw], result);
    }
    if (qlxSucceeded(result)) result = layer->SetLineSmooth(0);
  }
  if (nextShader()) return RenderNext(layer, lightCount, lights, view);
  return noLines ? qlx::kOk : result;
}

QLXRESULT CQLXShaderInker::drawLines(QLXRenderLayer2* layer, QLXMeshInterleaved* mesh, const QLXInkLines* lines,
                                     QLXRESULT running) {
  if (qlxFailed(running)) return running;
  const bool wanted[] = {silhouettes_, creases_, boundary_};
  // The set constants index both the switches and the draw's line sets, so their order has to
  // match. A null mesh or null lines draw nothing.
  for (uint32_t set = kSilhouetteSet; set <= kBoundarySet && lines && mesh; ++set) {
    if (!wanted[set] || lines->sets.size() <= set) continue;
    const std::vector<uint16_t>& indices = lines->sets[set];
    // Two indices make a line: five indices give two lines, and the odd one is dropped.
    if (indices.size() >= 2) {
      layer->DrawMeshLines(mesh, indices.data(), static_cast<uint32_t>(indices.size() / 2));
    }
  }
  // Takes back the first offset that PushTowardViewer set; left in place, it would make the layer
  // treat later model coordinates as already projected.
  if (useLineOffset_) layer->SetPolygonOffset(0, lineOffset_);
  return running;
}

QLXRESULT CQLXShaderInker::PushTowardViewer(QLXRenderLayer2* layer, QLXMeshInterleaved& copy) {
  QLXVector3Iter positions;
  const QLXRESULT read = copy.GetPositionIter(positions);
  if (qlxFailed(read)) return read;
  if (!positions.current) return qlx::kNotInitialised;
  layer->SetPolygonOffset(kDrawAsProjected, lineOffset_);
  for (uint32_t v = 0, count = copy.GetNumVertices(); v < count; ++v) {
    QLXVector3* p = positions.Next();
    if (!p) break;
    // Each component is mapped from 0 to 1 onto -1 to 1, and the offset is added to the depth: x
    // 0.5 becomes 0, and z 0.25 becomes -0.5, or -0.50002 with the default offset, just near
    // enough to pass the strict depth test.
    QLXVector3 projected;
    if (qlxFailed(layer->ProjectPointWithDepth(p, &projected))) continue;
    *p = {2 * projected.x - 1, 2 * projected.y - 1, lineOffset_ + 2 * projected.z - 1};
  }
  return qlx::kOk;
}

}  // namespace ruvi
