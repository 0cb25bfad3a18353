// Frames of 1,000 models drawn through the painter and the engraver shaders on the OpenGL ES layer. Both shaders
// draw through a texture made from the material's colours, which they keep while the colours stay; the peer frame
// changes the material every model, so that each draw makes its texture anew, as a shader without the kept
// texture would. The time shown is ours; `vs_texture_per_draw` is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_layer.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"
#include "platform/window/gl_calls.h"

namespace ruvi {
namespace {

// Measures what keeping a colour texture between draws saves, by drawing the same grid of squares
// with a steady material and then with one that changes at each model. One template sets up the
// context, layer, scene graph, light, shader and mesh for either shader, and the two registered
// functions only choose the type. The shader data is given addresses of local pointers, so a frame
// moves from model to model by changing one pointer. Our frame's time goes to the benchmark, while
// both sums feed the counter.
constexpr uint32_t kModels = 1000;
constexpr uint32_t kSide = 256;

template <class Work>
double secondsFor(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A square facing +z with normals.
std::unique_ptr<QLXMeshInterleaved> square() {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  mesh->Allocate(vertex::kPositions | vertex::kNormals, 4, 2);
  // The side of 0.1 equals the step of the model grid, so neighbouring squares meet edge to edge.
  const float corners[4][2] = {{-0.05F, -0.05F}, {0.05F, -0.05F}, {-0.05F, 0.05F}, {0.05F, 0.05F}};
  const QLXElementOffsets& at = mesh->GetElementOffsets();
  for (uint32_t v = 0; v < 4; ++v) {
    uint8_t* data = mesh->GetVertexData() + v * mesh->GetVertexSize();
    const float position[3] = {corners[v][0], corners[v][1], 0}, normal[3] = {0, 0, 1};
    std::memcpy(data + at.position, position, 12);
    std::memcpy(data + at.normal, normal, 12);
  }
  // Both triangles run counter-clockwise seen from +z, the way the normals point, and share the
  // edge from 1 to 2.
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  mesh->SetFaceIndices(faces, 6);
  return mesh;
}

template <class Shader>
void stylisedFrame(benchmark::State& state) {
  auto context = GlOffscreenContext::open(kSide, kSide);
  if (!context) return state.SkipWithError("no OpenGL ES context");
  auto layer = CQLXRenderLayerOpenGL::Create();
  QLXRenderLayerInit init;
  if (qlxFailed(layer->Initialize(context.get(), &init))) return state.SkipWithError("no render layer");
  const std::shared_ptr<const GlFunctions> gl = qlxLoadGlFunctions();
  layer->SetWindowRect(0, 0, kSide, kSide, false);
  layer->SetViewport(0, 0, kSide, kSide);
  layer->SetClipNearFar(1, 100);
  layer->SetProjection(60);

  QLXScopedEngineFactory rendering(&qlxRenderFactory());
  auto graph = makeRef<CQLXSceneGraph>();
  graph->Initialize(nullptr);
  auto resource = makeRef<CQLXLightResource>();
  resource->SetSceneGraph(graph.get());
  resource->SetType(static_cast<uint32_t>(QLXLightType::Directional));
  Ref<QLXPalette> resources;
  graph->GetPalette(QLXPaletteType::LightResources, &resources);
  uint32_t resourceId = 0;
  // Add fills in the id under which the resource is then stored and by which the light refers to
  // it, so it has to come first.
  resources->Add("sun", &resourceId);
  resources->SetResourcePtr(resourceId, static_cast<QLXLightResource*>(resource.get()));
  auto light = makeRef<CQLXLight>();
  light->SetSceneGraph(graph.get());
  light->SetLightResourceId(resourceId);
  QLXLight* lights[] = {light.get()};
  auto view = makeRef<CQLXView>();
  view->SetSceneGraph(graph.get());

  Ref<QLXPalette> materials;
  graph->GetPalette(QLXPaletteType::Materials, &materials);
  Ref<QLXMaterialResource> material;
  materials->GetResourcePtr(0, &material);

  auto shader = makeRef<Shader>();
  shader->SetSceneGraph(graph.get());
  auto data = makeRef<CQLXShaderData>();
  data->SetDrawCount(1);
  shader->SetShaderData(data.get());
  auto mesh = square();
  QLXMeshInterleaved* slot = mesh.get();
  QLXMeshInterleaved** slotPtr = &slot;
  data->SetMeshes(&slotPtr);
  std::vector<QLXMatrix4x4> matrices(kModels);
  for (uint32_t i = 0; i < kModels; ++i) {
    // Lays out 25 rows of 40: model 999 is in column 39, row 24, at x 1.9 and y 1.15. The depth of
    // 4 lies between the clip distances 1 and 100.
    matrices[i][12] = float(i % 40) * 0.1F - 2;
    matrices[i][13] = float(i / 40) * 0.1F - 1.25F;
    matrices[i][14] = -4;
  }
  const QLXMatrix4x4* model = nullptr;
  // Hands over the address of the pointer, not a matrix. It is null until a frame sets it, so
  // nothing may render before that.
  data->SetModelMatrices(&model);

  const auto frame = [&](bool newColourEachDraw) {
    layer->Clear(kQlxColorBuffer | kQlxDepthBuffer);
    for (uint32_t i = 0; i < kModels; ++i) {
      // Red alternates between 0 and 1, so no two draws in a row share a colour and a kept texture
      // never fits the next model.
      if (newColourEachDraw) material->SetDiffuse(float(i % 2), 0.5F, 0.5F);
      model = &matrices[i];
      shader->Render(layer.get(), 1, lights, view.get());
    }
    // Reading a pixel back makes the call wait until the drawing is done; otherwise the clock
    // could stop with commands still queued.
    gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  };
  double ours = 0, peer = 0;
  for (auto _ : state) {
    // The peer frame ends with red at 1 (model 999), so the steady colour is put back before our
    // frame, outside the timed part.
    material->SetDiffuse(0.5F, 0.5F, 0.5F);
    const double mine = secondsFor([&] { frame(false); });
    peer += secondsFor([&] { frame(true); });
    ours += mine;
    state.SetIterationTime(mine);
  }
  // A ratio of sums over the rounds, not a mean of ratios: 0.3 s against 1.2 s gives 0.25, and
  // below 1 means ours is faster.
  state.counters["vs_texture_per_draw"] = ours / peer;
}

void painterFrame(benchmark::State& state) { stylisedFrame<CQLXShaderPainter>(state); }
void engraverFrame(benchmark::State& state) { stylisedFrame<CQLXShaderEngraver>(state); }
BENCHMARK(painterFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(engraverFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace ruvi
