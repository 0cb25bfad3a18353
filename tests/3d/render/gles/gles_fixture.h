// An OpenGL ES 1.1 layer over a hidden context of its own, drawing into a square render texture that the tests
// read back, and small meshes to draw.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/gles/gles_layer.h"
#include "platform/window/gl_calls.h"

namespace ruvi {

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

class GlesLayerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSide = 16;
  static constexpr uint32_t kTarget = 0;  // replaced by a generated id

  void SetUp() override {
    context_ = GlOffscreenContext::open(64, 64);
    if (!context_) GTEST_SKIP() << "no OpenGL ES context";
    layer_ = CQLXRenderLayerOpenGL::Create();
    layer_->LimitHardwareUnits(unitLimit());
    QLXRenderLayerInit init;
    ASSERT_EQ(layer_->Initialize(context_.get(), &init), qlx::kOk);
    layer_->SetWindowRect(0, 0, kSide, kSide, false);
    ASSERT_EQ(layer_->GenerateTextureId(&target_), qlx::kOk);
    QLXTextureImage image;
    image.width = image.height = kSide;
    ASSERT_EQ(layer_->CreateRenderTexture(target_, image), qlx::kOk);
  }

  virtual uint32_t unitLimit() const { return 8; }

  void TearDown() override {
    layer_.reset();
    context_.reset();
  }

  // Draws into the target between these two.
  void begin(const std::array<float, 4>& clear = {0, 0, 0, 1}) {
    ASSERT_EQ(layer_->SetRenderTarget(target_), qlx::kOk);
    ASSERT_EQ(layer_->SetViewport(0, 0, kSide, kSide), qlx::kOk);
    layer_->SetClearValue(kQlxColorBuffer, clear.data());
    const float depth = 1;
    layer_->SetClearValue(kQlxDepthBuffer, &depth);
    layer_->Clear(kQlxColorBuffer | kQlxDepthBuffer);
  }
  std::vector<uint8_t> end() {
    EXPECT_EQ(layer_->SetRenderTarget(0xFFFFFFFF), qlx::kOk);
    std::vector<uint8_t> pixels(kSide * kSide * 4);
    EXPECT_EQ(layer_->ReadRenderTarget(target_, pixels.data(), static_cast<uint32_t>(pixels.size())), qlx::kOk);
    return pixels;
  }
  // Rows top first; the bytes are B, G, R, A.
  static Rgba at(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
    const uint8_t* p = &pixels[(y * kSide + x) * 4];
    return {p[2], p[1], p[0], p[3]};
  }

  // A square from -1 to 1 at depth z facing +z, with normals, optional colours and texture layers.
  static std::unique_ptr<QLXMeshInterleaved> square(float z, uint32_t layers = 0, bool colors = false,
                                                    uint32_t color = 0) {
    auto mesh = std::make_unique<QLXMeshInterleaved>();
    QLXVertexAttributes flags = vertex::kPositions | vertex::kNormals | (colors ? vertex::kDiffuse : 0);
    flags = vertex::withLayers(flags, layers);
    EXPECT_EQ(mesh->Allocate(flags, 4, 2), qlx::kOk);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const QLXElementOffsets& at = mesh->GetElementOffsets();
    for (uint32_t v = 0; v < 4; ++v) {
      uint8_t* vertexData = mesh->GetVertexData() + v * mesh->GetVertexSize();
      const float position[3] = {corners[v][0], corners[v][1], z};
      const float normal[3] = {0, 0, 1};
      std::memcpy(vertexData + at.position, position, 12);
      std::memcpy(vertexData + at.normal, normal, 12);
      if (colors) std::memcpy(vertexData + at.diffuse, &color, 4);
      for (uint32_t layer = 0; layer < layers; ++layer) {
        const float texel[2] = {(corners[v][0] + 1) / 2, (corners[v][1] + 1) / 2};
        std::memcpy(vertexData + at.texture + layer * 8, texel, 8);
      }
    }
    const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
    EXPECT_EQ(mesh->SetFaceIndices(faces, 6), qlx::kOk);
    return mesh;
  }

  std::unique_ptr<GlOffscreenContext> context_;
  Ref<CQLXRenderLayerOpenGL> layer_;
  uint32_t target_ = 0;
};

}  // namespace ruvi
