// Model resources with real meshes, for the tests of models, model data and picking.
#pragma once

#include <string>

#include "3d/mesh/mesh_fixtures.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "scene_fixture.h"

namespace ruvi::testing_scene {

// A square of side 2 about the origin in the z = 0 plane, facing +z.
inline std::unique_ptr<QLXMeshInterleaved> square(float z = 0) {
  using testing_mesh::Vertex;
  return testing_mesh::makeMesh({Vertex{{-1, -1, z}}, Vertex{{1, -1, z}}, Vertex{{1, 1, z}}, Vertex{{-1, 1, z}}},
                                {{{0, 1, 2}}, {{0, 2, 3}}});
}

inline std::unique_ptr<QLXMeshGroup> squares(uint32_t count) {
  std::vector<std::unique_ptr<QLXMeshInterleaved>> meshes;
  for (uint32_t i = 0; i < count; ++i) meshes.push_back(square());
  return testing_mesh::makeGroup(std::move(meshes));
}

// A model resource named `name` in the world whose model data holds `group`; answers its palette id.
inline uint32_t addResource(QLXSceneGraph* graph, const std::string& name, std::unique_ptr<QLXMeshGroup> group) {
  auto resource = makeRef<CQLXModelResource>();
  resource->SetSceneGraph(graph);
  Ref<QLXPalette> palette;
  uint32_t id = 0;
  graph->GetPalette(QLXPaletteType::ModelResources, &palette);
  EXPECT_EQ(palette->Add(name, &id), qlx::kOk);
  EXPECT_EQ(palette->SetResourcePtr(id, static_cast<QLXModifier*>(resource.get())), qlx::kOk);
  EXPECT_EQ(resource->GetInput()->SetMeshGroup(std::move(group), graph), qlx::kOk);
  return id;
}

inline Ref<QLXModelData> dataOf(QLXSceneGraph* graph, uint32_t id) {
  Ref<QLXPalette> palette;
  Ref<QLXModifier> head;
  graph->GetPalette(QLXPaletteType::ModelResources, &palette);
  palette->GetResourcePtr(id, &head);
  return head ? head->GetInput() : nullptr;
}

// A model of that resource under `parent`, moved to `position`.
inline Ref<CQLXModel> addModel(QLXSceneGraph* graph, const std::string& name, QLXNode* parent, uint32_t resource,
                               QLXVector3 position = {}) {
  auto model = addNode<CQLXModel>(graph, name, parent);
  EXPECT_EQ(model->SetResourceId(resource), qlx::kOk);
  const QLXSGMatrix at = translation(position.x, position.y, position.z);
  model->SetLocalMatrix(&at);
  return model;
}

}  // namespace ruvi::testing_scene
