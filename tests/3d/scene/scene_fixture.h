// A world of the scene layer alone: an initialised scene graph and helpers that place nodes in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/schedule/task.h"

namespace ruvi::testing_scene {

// A task that counts its runs.
class CountingTask final : public QLXTask {
 public:
  QLXRESULT Execute(QLXTaskData*, QLXUnknown*, uint64_t, QLXScheduler*) override {
    ++runs;
    return qlx::kOk;
  }
  int runs = 0;
};

inline Ref<CQLXSceneGraph> makeWorld() {
  auto graph = makeRef<CQLXSceneGraph>();
  EXPECT_EQ(graph->Initialize(nullptr), qlx::kOk);
  return graph;
}

inline Ref<QLXNode> worldRoot(QLXSceneGraph* graph) {
  Ref<QLXPalette> nodes;
  Ref<QLXNode> root;
  EXPECT_EQ(graph->GetPalette(QLXPaletteType::Nodes, &nodes), qlx::kOk);
  EXPECT_EQ(nodes->GetResourcePtr(0, &root), qlx::kOk);
  return root;
}

// A node of that class, named in the node palette and placed under `parent`.
template <class Node>
Ref<Node> addNode(QLXSceneGraph* graph, const std::string& name, QLXNode* parent) {
  auto node = makeRef<Node>();
  node->SetSceneGraph(graph);
  Ref<QLXPalette> nodes;
  uint32_t id = 0;
  graph->GetPalette(QLXPaletteType::Nodes, &nodes);
  EXPECT_EQ(nodes->Add(name, &id), qlx::kOk);
  EXPECT_EQ(nodes->SetResourcePtr(id, static_cast<QLXNode*>(node.get())), qlx::kOk);
  if (parent) {
    EXPECT_EQ(node->SetParent(parent), qlx::kOk);
  }
  return node;
}

// A view that answers one test for every sphere and lists the models it is given.
class TestView final : public CQLXNode, public QLXViewLink {
 public:
  explicit TestView(QLXSphereTest answer = QLXSphereTest::Inside) : answer_(answer) {}
  QLXRESULT AddVisibleInstance(QLXModel* model) override {
    visible.push_back(model);
    return qlx::kOk;
  }
  QLXSphereTest TestSphere(const QLXSphere&) override {
    ++tests;
    return answer_;
  }
  QLXShader* GetOverrideShader() override { return nullptr; }
  QLXRESULT GetViewportSize(int32_t* w, int32_t* h) override {
    *w = 640, *h = height;
    return qlx::kOk;
  }
  QLXRESULT GetProjectionMode(uint32_t* out) override {
    *out = projection;
    return qlx::kOk;
  }
  float GetFieldOfView() override { return fieldOfView; }
  float GetOrthoHeight() override { return orthoHeight; }
  QLXView* AsView() override { return nullptr; }

  std::vector<QLXModel*> visible;
  int tests = 0;
  int32_t height = 480;
  uint32_t projection = 0;
  float fieldOfView = 30;
  float orthoHeight = 200;

 private:
  QLXSphereTest answer_;
};

inline QLXSGMatrix translation(float x, float y, float z) {
  QLXSGMatrix m;
  m.setTranslation(x, y, z);
  return m;
}

}  // namespace ruvi::testing_scene
