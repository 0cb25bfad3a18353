// A world with rendering's defaults, the lit texture shader drawing one square through a shader record, and
// textures added to the texture palette.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "3d/mesh/interleaved/mesh.h"
#include "3d/render/defaults/render_factory.h"
#include "3d/render/shaders/lit_texture_shader.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/render/textures/texture_fixture.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

// True when lines beginning with `expected` appear in `calls` in this order, others between them allowed.
inline ::testing::AssertionResult callsInOrder(const std::vector<std::string>& calls,
                                               const std::vector<std::string>& expected) {
  // The position only moves forward, and each match uses up one call. Expecting "Enable" twice
  // therefore needs two such lines, and an empty expectation succeeds.
  size_t at = 0;
  for (const std::string& line : expected) {
    while (at < calls.size() && !calls[at].starts_with(line)) ++at;
    if (at == calls.size()) {
      std::string all;
      for (const std::string& call : calls) all += "\n  " + call;
      return ::testing::AssertionFailure() << "missing in order: " << line << "\ncalls:" << all;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// A square from -1 to 1 in the plane z = 0 facing +z, with `layers` texture layers from 0 to 1.
inline std::unique_ptr<QLXMeshInterleaved> litSquare(uint32_t layers = 1) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(vertex::withLayers(vertex::kPositions | vertex::kNormals, layers), 4, 2), qlx::kOk);
  // Corners run bottom left, bottom right, top left, top right; the face indices below rely on
  // this order.
  const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  // Offsets are asked of the mesh because the vertex layout depends on the flags and the number of
  // layers.
  const QLXElementOffsets& at = mesh->GetElementOffsets();
  for (uint32_t v = 0; v < 4; ++v) {
    uint8_t* data = mesh->GetVertexData() + v * mesh->GetVertexSize();
    const float position[3] = {corners[v][0], corners[v][1], 0}, normal[3] = {0, 0, 1};
    std::memcpy(data + at.position, position, 12);
    std::memcpy(data + at.normal, normal, 12);
    for (uint32_t layer = 0; layer < layers; ++layer) {
      // Maps positions from -1..1 to 0..1: the corner (1, -1) gets the texel (1, 0). Each layer's
      // pair of floats takes 8 bytes, directly after the previous layer's.
      const float texel[2] = {(corners[v][0] + 1) / 2, (corners[v][1] + 1) / 2};
      std::memcpy(data + at.texture + layer * 8, texel, 8);
    }
  }
  // Both triangles share the edge from 1 to 2 and run counterclockwise seen from +z, in agreement
  // with the normals.
  const uint16_t faces[6] = {0, 1, 2, 2, 1, 3};
  EXPECT_EQ(mesh->SetFaceIndices(faces, 6), qlx::kOk);
  return mesh;
}

// Shader tests derive from this to get a ready scene graph and a shader with one draw. The shader
// data is given pointers to the members below, so they must stay in place while the shader is in
// use.
class LitShaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph_ = makeRef<CQLXSceneGraph>();
    ASSERT_EQ(graph_->Initialize(nullptr), qlx::kOk);
    shader_ = makeRef<CQLXShaderLitTexture>();
    shader_->SetSceneGraph(graph_.get());
    data_ = makeRef<CQLXShaderData>();
    // Must agree with the matrix and mesh arrays below, which have one entry each.
    data_->SetDrawCount(1);
    data_->SetModelMatrices(&modelPtr_);
    data_->SetMeshes(&slotPtr_);
    shader_->SetShaderData(data_.get());
  }

  // A texture of that format in the texture palette; answers its id there.
  uint32_t addTexture(const std::string& name, uint32_t format, uint32_t side = 4) {
    Ref<QLXPalette> textures;
    graph_->GetPalette(QLXPaletteType::Textures, &textures);
    uint32_t id = 0;
    EXPECT_EQ(textures->Add(name, &id), qlx::kOk);
    auto texture = makeRef<CQLXTextureObject>();
    texture->SetSceneGraph(graph_.get());
    // The temporary Ref ends with this statement, so the source lives on only through a reference
    // taken by the texture.
    texture->SetImageSource(0, makeRef<PlainSource>(side, side, format).get());
    EXPECT_EQ(textures->SetResourcePtr(id, static_cast<QLXTextureObject*>(texture.get())), qlx::kOk);
    return id;
  }
  Ref<QLXMaterialResource> defaultMaterial() {
    Ref<QLXPalette> materials;
    graph_->GetPalette(QLXPaletteType::Materials, &materials);
    Ref<QLXMaterialResource> material;
    // Material 0 is there once the graph is initialised; no test has to add it.
    EXPECT_EQ(materials->GetResourcePtr(0, &material), qlx::kOk);
    return material;
  }

  // Members are built in order and destroyed in reverse, so the factory is in place before SetUp
  // creates the graph and outlasts it.
  QLXScopedEngineFactory rendering_{&qlxRenderFactory()};
  Ref<CQLXSceneGraph> graph_;
  Ref<CQLXShaderLitTexture> shader_;
  Ref<CQLXShaderData> data_;
  QLXMatrix4x4 model_;
  const QLXMatrix4x4* modelPtr_ = &model_;
  std::unique_ptr<QLXMeshInterleaved> mesh_ = litSquare();
  // Copies the raw pointer once. A test that puts another mesh in mesh_ must also update slot_, or
  // the draw would use the freed one.
  QLXMeshInterleaved* slot_ = mesh_.get();
  QLXMeshInterleaved** slotPtr_ = &slot_;
};

}  // namespace ruvi
