// A frame of 1,000 textured, lit models through the OpenGL ES layer, turn about with a bare OpenGL ES 1.1 loop that
// sends the same meshes with the same state straight to the hardware, the first of the two changing from round to
// round; the time shown is ours and `vs_bare_gl` the median of the rounds' ratios. Both frames end when the hardware
// has drawn them. Where Irrlicht is installed, the same frame also runs turn about with Irrlicht's OpenGL driver
// drawing the same models (`vs_irrlicht`). Also the packing of a 1024 by 1024 image into 16-bit texels and its
// resizing to half and double its size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gl_functions.h"
#include "3d/render/gles/gles_layer.h"
#include "3d/render/textures/pixel_conversion.h"
#include "3d/render/textures/texture_map.h"
#include "gles_frames.h"
#include "peer_timing.h"
#include "platform/window/gl_calls.h"
#ifdef RUVI_BENCH_IRRLICHT
#include <SDL.h>

#include "irrlicht_peer.h"
#endif

namespace ruvi {
namespace {

constexpr uint32_t kModels = 1000;
constexpr uint32_t kSide = 256;

// A small sphere-like grid of 10 by 10 quads with normals and one texture layer.
std::unique_ptr<QLXMeshInterleaved> modelMesh() {
  constexpr uint32_t kQuads = 10, kPoints = kQuads + 1;
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  mesh->Allocate(vertex::kPositions | vertex::kNormals | vertex::withLayers(0, 1), kPoints * kPoints,
                 2 * kQuads * kQuads);
  const QLXElementOffsets& at = mesh->GetElementOffsets();
  for (uint32_t y = 0; y < kPoints; ++y) {
    for (uint32_t x = 0; x < kPoints; ++x) {
      uint8_t* v = mesh->GetVertexData() + (y * kPoints + x) * mesh->GetVertexSize();
      const float u = float(x) / kQuads, w = float(y) / kQuads;
      const float position[3] = {u - 0.5F, w - 0.5F, 0}, normal[3] = {0, 0, 1}, texel[2] = {u, w};
      std::memcpy(v + at.position, position, 12);
      std::memcpy(v + at.normal, normal, 12);
      std::memcpy(v + at.texture, texel, 8);
    }
  }
  std::vector<uint16_t> faces;
  for (uint32_t y = 0; y < kQuads; ++y) {
    for (uint32_t x = 0; x < kQuads; ++x) {
      const auto a = uint16_t(y * kPoints + x), b = uint16_t(a + 1), c = uint16_t(a + kPoints), d = uint16_t(c + 1);
      faces.insert(faces.end(), {a, b, c, b, d, c});
    }
  }
  mesh->SetFaceIndices(faces.data(), static_cast<uint32_t>(faces.size()));
  return mesh;
}

QLXMatrix4x4 placed(uint32_t model) {
  QLXMatrix4x4 m;
  m[12] = float(model % 40) * 0.1F - 2;
  m[13] = float(model / 40) * 0.1F - 1.25F;
  m[14] = -4;
  return m;
}

// The frame's models through the layer: the mesh, its texture and the places of the 1,000 models.
struct LitModels {
  uint32_t texture = 0;
  std::vector<uint8_t> texels = std::vector<uint8_t>(64 * 64 * 4, 200);
  std::unique_ptr<QLXMeshInterleaved> mesh = modelMesh();
  std::vector<QLXMatrix4x4> matrices;
  std::array<float, 4> towards{0, 0, 1, 0}, white{1, 1, 1, 1}, grey{0.4F, 0.4F, 0.4F, 1};

  explicit LitModels(QLXRenderLayer2& layer) {
    layer.GenerateTextureId(&texture);
    QLXTextureImage image;
    image.width = image.height = 64;
    image.sourceFlag = 1;
    image.data = texels.data();
    layer.SetTextureData(texture, image);
    layer.SetTextureFilterMin(texture, gl_enum::kLinear);
    for (uint32_t i = 0; i < kModels; ++i) matrices.push_back(placed(i));
  }

  // A frame, ended when the hardware has drawn it.
  void draw(QLXRenderLayer2& layer, const GlFunctions& gl) const {
    startLayerFrame(layer, towards, white);
    for (uint32_t i = 0; i < kModels; ++i) {
      layer.SetModelMatrix(&matrices[i]);
      layer.SetMaterial(gl_enum::kDiffuse, &white);
      layer.SetMaterial(gl_enum::kAmbient, &grey);
      layer.SetMaterialShine(0);
      layer.SetActiveTexture(0, texture);
      layer.SetTextureFunc(0, 2);
      layer.Enable(QLXFeature::TextureUnit, 0);
      layer.DrawPolygons(mesh.get());
    }
    gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  }
};

void litTexturedFrame(benchmark::State& state) {
  GlesLayer gles;
  if (!gles.open(state, kSide)) return;
  const auto& layer = gles.layer;
  const auto& gl = gles.gl;
  const LitModels models(*layer);
  const auto ourFrame = [&] { models.draw(*layer, *gl); };
  QLXMatrix4x4 projection;
  layer->GetMatrix(QLXMatrixKind::Projection, &projection);
  const auto bareFrame = [&] {
    startBareFrame(*gl, projection, models.towards, models.white);
    for (uint32_t i = 0; i < kModels; ++i) {
      gl->LoadMatrixf(models.matrices[i].m.data());
      gl->Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, models.white.data());
      gl->Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, models.grey.data());
      drawBareMesh(*gl, *models.mesh, models.texture);
    }
    gl->ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, std::array<uint8_t, 4>{}.data());
  };
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time(ourFrame, bareFrame);
  }
  timing.report("vs_bare_gl");
  if (framePixels(*gl, kSide, kSide, ourFrame) != framePixels(*gl, kSide, kSide, bareFrame)) {
    state.SkipWithError("the two frames differ");
  }
}
BENCHMARK(litTexturedFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

#ifdef RUVI_BENCH_IRRLICHT
// The same frame beside Irrlicht's OpenGL driver drawing the same models, texture, material and light in a window of
// the same size: each context is made current for its own frame only.
void litTexturedFrameBesideIrrlicht(benchmark::State& state) {
  GlesLayer gles;
  if (!gles.open(state, kSide)) return;
  const auto& layer = gles.layer;
  const auto& gl = gles.gl;
  const LitModels models(*layer);
  irrlicht_peer::Frame::Scene scene;
  const QLXElementOffsets& at = models.mesh->GetElementOffsets();
  for (uint32_t i = 0; i < models.mesh->GetNumVertices(); ++i) {
    const uint8_t* v = models.mesh->GetVertexData() + i * models.mesh->GetVertexSize();
    irrlicht_peer::Vertex& vertex = scene.vertices.emplace_back();
    std::memcpy(vertex.position.data(), v + at.position, 12);
    std::memcpy(vertex.normal.data(), v + at.normal, 12);
    std::memcpy(vertex.texel.data(), v + at.texture, 8);
  }
  const QLXMeshFace* faces = models.mesh->GetFaceData();
  for (uint32_t f = 0; f < models.mesh->GetNumFaces(); ++f) {
    scene.indices.insert(scene.indices.end(), std::begin(faces[f].v), std::end(faces[f].v));
  }
  scene.texels = models.texels;
  scene.textureSide = 64;
  scene.diffuse = models.white;
  scene.ambient = models.grey;
  for (const QLXMatrix4x4& m : models.matrices) scene.models.push_back(m.m);
  QLXMatrix4x4 projection;
  layer->GetMatrix(QLXMatrixKind::Projection, &projection);
  scene.projection = projection.m;
  SDL_GL_MakeCurrent(nullptr, nullptr);
  const auto peer = irrlicht_peer::Frame::open(kSide, scene);
  if (!peer) return state.SkipWithError("Irrlicht opens no OpenGL window (is there an X display?)");
  // Irrlicht's driver goes in its own context, and ours then takes its own back.
  struct LetOursGo {
    ~LetOursGo() { SDL_GL_MakeCurrent(nullptr, nullptr); }
  } const letOursGo;
  const auto useOurs = [&] {
    peer->leave();
    gl_MakeCurrent(gles.context->context());
  };
  const auto useTheirs = [&] {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    peer->use();
  };
  // Each frame once before the timing, so that neither pays for compiling its draws, and each must have drawn the
  // models over the middle of its picture.
  useTheirs();
  peer->draw();
  const bool theirsDrew = peer->middle()[0] != 0;
  useOurs();
  const std::vector<uint8_t> ours = framePixels(*gl, kSide, kSide, [&] { models.draw(*layer, *gl); });
  if (!theirsDrew || ours[(kSide / 2 * kSide + kSide / 2) * 4] == 0) {
    return state.SkipWithError("a frame left the middle of its picture empty");
  }
  AlternateTiming timing(state);
  for (auto _ : state) {
    timing.time(
        [&] {
          useOurs();
          models.draw(*layer, *gl);
        },
        [&] {
          useTheirs();
          peer->draw();
        });
  }
  timing.report("vs_irrlicht");
}
BENCHMARK(litTexturedFrameBesideIrrlicht)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
#endif

std::vector<uint8_t> pattern(size_t bytes) {
  std::vector<uint8_t> pixels(bytes);
  for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
  return pixels;
}

void packSixteenBits(benchmark::State& state) {
  const std::vector<uint8_t> source = pattern(1024 * 1024 * 4);
  std::vector<uint16_t> packed(1024 * 1024);
  for (auto _ : state) {
    ConvertTo16Plain(source.data(), pixel::kBGRA, packed.data(), static_cast<uint32_t>(state.range(0)), 1024, 1024);
    benchmark::DoNotOptimize(packed.data());
  }
}
BENCHMARK(packSixteenBits)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

void resizeTextureMap(benchmark::State& state) {
  const std::vector<uint8_t> source = pattern(1024 * 1024 * 4);
  const auto side = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Ref<QLXTextureMap> map = CQLXTextureMap::Create();
    map->Allocate(1024, 1024, 5);
    uint8_t* pixels = nullptr;
    map->GetPixels(&pixels);
    std::memcpy(pixels, source.data(), source.size());
    state.ResumeTiming();
    map->Resize(side, side, 5);
  }
}
BENCHMARK(resizeTextureMap)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruvi
