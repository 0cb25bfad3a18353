// A frame of 1,000 textured, lit models drawn through the lit texture shader and a texture object on the OpenGL
// ES layer, turn about with a bare OpenGL ES 1.1 loop that sends the same meshes with the same state and must leave
// the same picture; the time shown is ours and `vs_bare_gl` the ratio of the two. Both frames end when the hardware
// has drawn them. Then painter and engraver frames of as many models.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_layer.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/shaders/stylised/painter_shader.h"
#include "3d/render/shaders/stylised/print_shaders.h"
#include "3d/render/textures/texture_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/views/view.h"
#include "gles_frames.h"
#include "peer_timing.h"
#include "platform/window/gl_calls.h"

namespace ruvi {
namespace {

constexpr uint32_t kModels = 1000;
constexpr uint32_t kSide = 256;
constexpr uint32_t kQuads = 10;

// A grid of 10 by 10 quads facing +z with normals and one texture layer.
std::unique_ptr<QLXMeshInterleaved> gridMesh() {
  constexpr uint32_t kPoints = kQuads + 1;
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  mesh->Allocate(vertex::withLayers(vertex::kPositions | vertex::kNormals, 1), kPoints * kPoints, 2 * kQuads * kQuads);
  const QLXElementOffsets& at = mesh->GetElementOffsets();
  std::vector<uint16_t> faces;
  for (uint32_t i = 0; i < kPoints * kPoints; ++i) {
    const float u = float(i % kPoints) / kQuads, w = float(i / kPoints) / kQuads;
    const float position[3] = {u - 0.5F, w - 0.5F, 0}, normal[3] = {0, 0, 1}, texel[2] = {u, w};
    uint8_t* v = mesh->GetVertexData() + i * mesh->GetVertexSize();
    std::memcpy(v + at.position, position, 12);
    std::memcpy(v + at.normal, normal, 12);
    std::memcpy(v + at.texture, texel, 8);
    if (i % kPoints < kQuads && i / kPoints < kQuads) {
      const auto a = uint16_t(i), b = uint16_t(a + 1), c = uint16_t(a + kPoints), d = uint16_t(c + 1);
      faces.insert(faces.end(), {a, b, c, b, d, c});
    }
  }
  mesh->SetFaceIndices(faces.data(), static_cast<uint32_t>(faces.size()));
  return mesh;
}

// A 64 by 64 grey image.
class GreySource final : public QLXTextureChild, public QLXTextureMapSrc {
 public:
  QLXRESULT GetImage(uint32_t* width, uint32_t* height, uint32_t* format, Ref<QLXTextureMap>* map,
                     QLXRenderLayer2*) override {
    *width = *height = 64;
    *format = 5;
    if (map) {
      *map = CQLXTextureMap::Create();
      (*map)->Allocate(64, 64, 5);
      uint8_t* pixels = nullptr;
      (*map)->GetPixels(&pixels);
      std::memset(pixels, 200, 64 * 64 * 4);
    }
    return qlx::kOk;
  }
  int32_t IsImageChanged(QLXRenderLayer2*) override { return 0; }
};

// Where the frames put their thousand models: a grid of 40 columns four units in front of the eye.
std::vector<QLXMatrix4x4> modelMatrices() {
  std::vector<QLXMatrix4x4> matrices(kModels);
  for (uint32_t i = 0; i < kModels; ++i) {
    matrices[i][12] = float(i % 40) * 0.1F - 2;
    matrices[i][13] = float(i / 40) * 0.1F - 1.25F;
    matrices[i][14] = -4;
  }
  return matrices;
}

void shadedFrame(benchmark::State& state) {
  GlesLayer gles;
  if (!gles.open(state, kSide)) return;
  const auto& layer = gles.layer;
  const auto& gl = gles.gl;

  QLXScopedEngineFactory rendering(&qlxRenderFactory());
  auto graph = makeRef<CQLXSceneGraph>();
  graph->Initialize(nullptr);
  Ref<QLXPalette> textures;
  graph->GetPalette(QLXPaletteType::Textures, &textures);
  uint32_t textureEntry = 0;
  textures->Add("grey", &textureEntry);
  auto texture = makeRef<CQLXTextureObject>();
  texture->SetImageSource(0, makeRef<GreySource>().get());
  textures->SetResourcePtr(textureEntry, static_cast<QLXTextureObject*>(texture.get()));
  auto shader = makeRef<CQLXShaderLitTexture>();
  shader->SetSceneGraph(graph.get());
  shader->SetTexture(0, textureEntry);
  auto data = makeRef<CQLXShaderData>();
  data->SetDrawCount(1);
  shader->SetShaderData(data.get());

  auto mesh = gridMesh();
  QLXMeshInterleaved* slot = mesh.get();
  QLXMeshInterleaved** slotPtr = &slot;
  data->SetMeshes(&slotPtr);
  const std::vector<QLXMatrix4x4> matrices = modelMatrices();
  const std::array<float, 4> towards{0, 0, 1, 0}, white{1, 1, 1, 1}, grey{0.25F, 0.25F, 0.25F, 1};
  const QLXMatrix4x4* model = nullptr;
  data->SetModelMatrices(&model);
  // The first bind uploads; the frames only select it.
  texture->Bind(layer.get(), 0);

  const auto ourFrame = [&] {
    startLayerFrame(*layer, towards, white);
    for (uint32_t i = 0; i < kModels; ++i) {
      model = &matrices[i];
      shader->Render(layer.get(), 0, nullptr, nullptr);
    }
    gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  };
  QLXMatrix4x4 projection;
  layer->GetMatrix(QLXMatrixKind::Projection, &projection);
  const std::array<float, 4> black{0, 0, 0, 1}, specular{1, 1, 1, 1};
  const auto bareFrame = [&] {
    startBareFrame(*gl, projection, towards, white);
    // The texture has alpha and the default material is transparent, so the shader blends and leaves the depth
    // buffer as it is.
    gl->Enable(GL_BLEND);
    gl->BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->DepthMask(GL_FALSE);
    for (uint32_t i = 0; i < kModels; ++i) {
      gl->LoadMatrixf(matrices[i].m.data());
      gl->Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, black.data());
      gl->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey.data());
      gl->Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular.data());
      gl->Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.3F * 128);
      gl->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white.data());
      drawBareMesh(*gl, *mesh, texture->GetTextureId());
    }
    gl->DepthMask(GL_TRUE);
    gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  };
  PeerTiming timing(state);
  for (auto _ : state) {
    timing.time(ourFrame, bareFrame);
  }
  timing.report("vs_bare_gl");
  if (framePixels(*gl, kSide, kSide, ourFrame) != framePixels(*gl, kSide, kSide, bareFrame)) {
    state.SkipWithError("the two frames differ");
  }
}
BENCHMARK(shadedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Frames of the painter and the engraver shaders, which draw through a texture made from the material's colours and
// keep it while the colours stay; the peer frame changes the material every model, so that each draw makes its
// texture anew, as a shader without the kept texture would. The two take turns, the first of them changing from round
// to round: `vs_texture_per_draw` is the median of the rounds' ratios.
template <class Shader>
void stylisedFrame(benchmark::State& state) {
  GlesLayer gles;
  if (!gles.open(state, kSide)) return;
  const auto& layer = gles.layer;
  const auto& gl = gles.gl;

  QLXScopedEngineFactory rendering(&qlxRenderFactory());
  auto graph = makeRef<CQLXSceneGraph>();
  graph->Initialize(nullptr);
  auto resource = makeRef<CQLXLightResource>();
  resource->SetSceneGraph(graph.get());
  resource->SetType(static_cast<uint32_t>(QLXLightType::Directional));
  Ref<QLXPalette> resources;
  graph->GetPalette(QLXPaletteType::LightResources, &resources);
  uint32_t resourceId = 0;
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
  auto mesh = gridMesh();
  QLXMeshInterleaved* slot = mesh.get();
  QLXMeshInterleaved** slotPtr = &slot;
  data->SetMeshes(&slotPtr);
  const std::vector<QLXMatrix4x4> matrices = modelMatrices();
  const QLXMatrix4x4* model = nullptr;
  data->SetModelMatrices(&model);

  const auto frame = [&](bool newColourEachDraw) {
    layer->Clear(kQlxColorBuffer | kQlxDepthBuffer);
    for (uint32_t i = 0; i < kModels; ++i) {
      if (newColourEachDraw) material->SetDiffuse(float(i % 2), 0.5F, 0.5F);
      model = &matrices[i];
      shader->Render(layer.get(), 1, lights, view.get());
    }
    gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  };
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time(
        [&] {
          material->SetDiffuse(0.5F, 0.5F, 0.5F);
          frame(false);
        },
        [&] { frame(true); });
  }
  timing.report("vs_texture_per_draw");
}

void painterFrame(benchmark::State& state) { stylisedFrame<CQLXShaderPainter>(state); }
void engraverFrame(benchmark::State& state) { stylisedFrame<CQLXShaderEngraver>(state); }
BENCHMARK(painterFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(engraverFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
}  // namespace ruvi
