// The inker's lines: boundaries, creases and silhouettes found at each draw from the faces and the view.
#include <gtest/gtest.h>

#include "3d/geometry/modifiers/inker_modifier.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/model_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;
using testing_mesh::Vertex;

struct Inked {
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
  Ref<TestView> view = makeRef<TestView>();
  Ref<CQLXModel> model;
  Ref<QLXModelData> data;
  Ref<CQLXModifierInker> inker = makeRef<CQLXModifierInker>();

  explicit Inked(std::unique_ptr<QLXMeshInterleaved> mesh) {
    std::vector<std::unique_ptr<QLXMeshInterleaved>> meshes;
    meshes.push_back(std::move(mesh));
    const uint32_t resource = addResource(graph.get(), "Shape", testing_mesh::makeGroup(std::move(meshes)));
    model = addModel(graph.get(), "Model", worldRoot(graph.get()).get(), resource);
    data = dataOf(graph.get(), resource);
    inker->SetSceneGraph(graph.get());
    inker->SetInput(data.get());
  }
  std::array<size_t, 3> lines() {
    EXPECT_EQ(inker->Render(layer.get(), model.get(), nullptr, 0, nullptr, view.get()), qlx::kOk);
    const QLXInkLineLists* ink = data->GetInkLines();
    if (!ink || ink->empty()) return {};
    const auto& sets = (*ink)[0].sets;
    return {sets[0].size() / 2, sets[1].size() / 2, sets[2].size() / 2};
  }
};

TEST(Inker, ATriangleIsAllBoundary) {
  Inked one(testing_mesh::makeMesh({Vertex{{0, 0, 0}}, Vertex{{1, 0, 0}}, Vertex{{0, 1, 0}}}, {{{0, 1, 2}}}));
  EXPECT_EQ(one.lines(), (std::array<size_t, 3>{0, 0, 3}));
  // The marks of one draw do not hide the edges from the next.
  EXPECT_EQ(one.lines(), (std::array<size_t, 3>{0, 0, 3}));
  // An inker that goes takes its lines with it.
  one.inker = nullptr;
  EXPECT_EQ(one.data->GetInkLines(), nullptr);
}

TEST(Inker, AFoldIsACreaseAndAFlatEdgeSeenEdgeOnIsASilhouette) {
  // Two faces folded to a right angle along x = 0.
  Inked fold(testing_mesh::makeMesh({Vertex{{0, 0, 0}}, Vertex{{0, 1, 0}}, Vertex{{1, 0, 0}}, Vertex{{0, 0, 1}}},
                                    {{{0, 1, 2}}, {{1, 0, 3}}}));
  // The eye at the origin lies on the fold, so both faces are seen edge on: the crease is on the outline as well.
  EXPECT_EQ(fold.lines(), (std::array<size_t, 3>{1, 1, 4}));
  EXPECT_EQ(fold.inker->SetCreaseThreshold(-0.5f), qlx::kOk);
  EXPECT_EQ(fold.inker->SetCreaseThreshold(2), qlx::kOutOfRange);
  // No longer a crease: at the origin, looking down -z, one face is seen edge on.
  fold.view->projection = 1;
  EXPECT_EQ(fold.lines()[1], 0u);
  // Two coplanar faces seen edge on from an orthographic view along -z: their shared edge is a silhouette.
  Inked flat(testing_mesh::makeMesh({Vertex{{0, 0, 0}}, Vertex{{1, 0, 0}}, Vertex{{1, 0, 1}}, Vertex{{0, 0, 1}}},
                                    {{{0, 1, 2}}, {{0, 2, 3}}}));
  flat.view->projection = 1;
  EXPECT_EQ(flat.lines(), (std::array<size_t, 3>{1, 0, 4}));
}

TEST(Inker, ALinkToAnEdgeNoFaceHasIsABoundary) {
  Inked fold(testing_mesh::makeMesh({Vertex{{0, 0, 0}}, Vertex{{0, 1, 0}}, Vertex{{1, 0, 0}}, Vertex{{0, 0, 1}}},
                                    {{{0, 1, 2}}, {{1, 0, 3}}}));
  ASSERT_EQ(fold.lines(), (std::array<size_t, 3>{1, 1, 4}));
  QLXNeighborMesh* neighbors = nullptr;
  fold.data->GetNeighborMesh(&neighbors);
  ASSERT_NE(neighbors, nullptr);
  // The first face's shared edge (opposite its third corner) names the fourth edge of the last face.
  neighbors->GetFace(0, 0)->link(2, 0, 1, 3);
  EXPECT_EQ(fold.lines(), (std::array<size_t, 3>{0, 0, 5}));
}

}  // namespace
}  // namespace ruvi
