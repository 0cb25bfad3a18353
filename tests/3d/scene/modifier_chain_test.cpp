/*
 * These tests render a model through its modifier chain and check the order of the draws and the
 * render states around them. The fixture registers a blended and an opaque shader, gives each one
 * of the two meshes of a model, and records what happens in two places: the shaders add a note per
 * draw, and the layer records its calls. The render helper merges both into one list of strings.
 * The visibility bits passed to it choose front faces, back faces and the variants without depth
 * test or colour writes. The last test covers how modifiers are linked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/render/recording/recording_layer.h"
#include "3d/scene/models/style.h"
#include "model_fixture.h"
#include "shader_fixture.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// A shader that draws the mesh it is given and notes its name and the mesh's first normal.
class NotingShader final : public TestShader {
 public:
  // The notes vector is not owned and must outlive each render made with this shader.
  NotingShader(std::string name, bool transparent, std::vector<std::string>* notes)
      : TestShader(transparent), name_(std::move(name)), notes_(notes) {}

  QLXRESULT Render(QLXRenderLayer2* layer, uint32_t, QLXLight**, QLXView*) override {
    QLXMeshInterleaved** const* meshes = nullptr;
    data()->GetMeshes(&meshes);
    QLXMeshInterleaved* mesh = *meshes[0];
    QLXVertexIter vertex;
    mesh->GetVertexIter(vertex);
    const QLXVector3* normal = vertex.GetNormal();
    // The normal is read at draw time, because the chain reverses normals only around the
    // back-face draws. The mesh is built with normals along +z, so a negative z means reversed. A
    // mesh without normals counts as not reversed.
    notes_->push_back(name_ + (normal && normal->z < 0 ? " reversed" : ""));
    // One note is added before each draw, which is what lets the render helper pair the nth note
    // with the nth DrawPolygons call.
    return layer->DrawPolygons(mesh);
  }

 private:
  std::string name_;
  std::vector<std::string>* notes_;
};

std::unique_ptr<QLXMeshInterleaved> litSquare() {
  using testing_mesh::Vertex;
  // All three normals point along +z, so looking at the first vertex tells whether the mesh is
  // reversed.
  const QLXVector3 up{0, 0, 1};
  return testing_mesh::makeMesh({Vertex{{-1, -1, 0}, up}, Vertex{{1, -1, 0}, up}, Vertex{{1, 1, 0}, up}}, {{{0, 1, 2}}},
                                vertex::kPositions | vertex::kNormals);
}

class ModifierChain : public ::testing::Test {
 protected:
  void SetUp() override {
    const QLXRenderLayerInit init;
    layer->Initialize(layer.get(), &init);
    Ref<QLXPalette> shaders;
    graph->GetPalette(QLXPaletteType::Shaders, &shaders);
    // The order here fixes the palette ids used below: Blended gets 1 and Opaque gets 2.
    for (const auto& [name, transparent] : {std::pair{"Blended", true}, std::pair{"Opaque", false}}) {
      uint32_t id = 0;
      shaders->Add(name, &id);
      auto shader = makeRef<NotingShader>(name, transparent, &notes);
      shader->SetSceneGraph(graph.get());
      shaders->SetResourcePtr(id, static_cast<QLXShader*>(shader.get()));
    }
    std::vector<std::unique_ptr<QLXMeshInterleaved>> meshes;
    meshes.push_back(litSquare());
    meshes.push_back(litSquare());
    const uint32_t resource = addResource(graph.get(), "Pair", testing_mesh::makeGroup(std::move(meshes)));
    model = addModel(graph.get(), "Model", root.get(), resource);
    uint32_t listId = 0;
    model->GetShaderListId(&listId);
    Ref<QLXStyle> style;
    dataOf(graph.get(), resource)->GetShaderList(listId, &style);
    // The blended shader goes on the first mesh on purpose of the order test: drawn in mesh order,
    // Blended would come first.
    style->SetShaderId(0, 1);  // Blended
    style->SetShaderId(1, 2);  // Opaque
  }

  // The windings set and the draws made, in order, with the notes of the shaders that made them.
  std::vector<std::string> render(uint32_t visibility) {
    model->SetVisibility(visibility);
    // Both records are cleared together; a leftover note would shift the pairing of notes and
    // draws.
    layer->clearCalls();
    notes.clear();
    EXPECT_EQ(model->Render(layer.get(), 0, nullptr, view.get()), qlx::kOk);
    std::vector<std::string> seen;
    size_t note = 0;
    for (const std::string& call : layer->calls()) {
      if (call.starts_with("DrawPolygons")) {
        // A draw that no shader noted shows up as a question mark and makes the comparison fail.
        seen.push_back(note < notes.size() ? notes[note++] : "?");
      } else if (call.starts_with("SetFrontWindingOrder") || call.starts_with("Disable") ||
                 call.starts_with("Enable")) {
        seen.push_back(call);
      }
    }
    return seen;
  }

  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<QLXNode> root = worldRoot(graph.get());
  Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
  Ref<TestView> view = makeRef<TestView>();
  Ref<CQLXModel> model;
  std::vector<std::string> notes;
};

TEST_F(ModifierChain, DrawsOpaqueMeshesFirstThenBlendedOnes) {
  // Visibility 1 draws the front faces, and visibility 0 makes the render succeed without a single
  // draw.
  EXPECT_EQ(render(1), (std::vector<std::string>{"SetFrontWindingOrder 0x901", "Opaque", "Blended"}));
  EXPECT_TRUE(render(0).empty());
}

TEST_F(ModifierChain, DrawsBackFacesWithTheWindingAndNormalsReversed) {
  // The back-face pass sets the other winding, draws with normals turned round and then restores
  // 0x901.
  EXPECT_EQ(render(2), (std::vector<std::string>{"SetFrontWindingOrder 0x900", "Opaque reversed", "Blended reversed",
                                                 "SetFrontWindingOrder 0x901"}));
  // The normals are put back afterwards.
  EXPECT_EQ(render(1), (std::vector<std::string>{"SetFrontWindingOrder 0x901", "Opaque", "Blended"}));
  // With both bits set the result is the list for 2 followed by the list for 1, so back faces are
  // drawn before front faces.
  EXPECT_EQ(render(3), (std::vector<std::string>{"SetFrontWindingOrder 0x900", "Opaque reversed", "Blended reversed",
                                                 "SetFrontWindingOrder 0x901", "SetFrontWindingOrder 0x901", "Opaque",
                                                 "Blended"}));
}

TEST_F(ModifierChain, SwapsTheWindingForAMirroredModel) {
  QLXSGMatrix mirror;
  // A scale of -1 in x turns the winding round once more. The back-face pass therefore needs
  // 0x901, which is also the usual order, so no call to restore it follows. The normals are still
  // reversed.
  mirror.postScaleUnchecked(-1, 1, 1);
  model->SetLocalMatrix(&mirror);
  EXPECT_EQ(render(2), (std::vector<std::string>{"SetFrontWindingOrder 0x901", "Opaque reversed", "Blended reversed"}));
}

TEST_F(ModifierChain, SwitchesDepthTestOrColourWritesOffAroundTheDraw) {
  const auto depthOnly = render(8);
  // The switch must be the first and last entry, so that all winding calls and draws lie between
  // them and colour writes are on again afterwards. Visibility 4 is held to the same pattern for
  // the depth test.
  ASSERT_EQ(depthOnly.size(), 6u);
  EXPECT_EQ(depthOnly.front(), "Disable ColorWrites 0");
  EXPECT_EQ(depthOnly[2], "Opaque reversed");
  EXPECT_EQ(depthOnly.back(), "Enable ColorWrites 0");
  const auto noDepth = render(4);
  EXPECT_EQ(noDepth.front(), "Disable DepthTest 0");
  EXPECT_EQ(noDepth.back(), "Enable DepthTest 0");
}

TEST_F(ModifierChain, MarksAndPromotesTheShadersItsModelsDrawWith) {
  Ref<QLXPalette> shaders;
  graph->GetPalette(QLXPaletteType::Shaders, &shaders);
  uint32_t id = 0;
  // The third shader is in the palette but in no list of the model, so it must stay unmarked and
  // keep the priority of a new object. It shows that the model reaches its shaders through its
  // list and not by walking the palette.
  shaders->Add("Unused", &id);
  auto unused = makeRef<NotingShader>("Unused", false, &notes);
  unused->SetSceneGraph(graph.get());
  shaders->SetResourcePtr(id, static_cast<QLXShader*>(unused.get()));
  graph->AdvanceMark();
  EXPECT_EQ(model->Mark(), qlx::kOk);
  model->SetPriority(10, true, true);
  for (uint32_t shader = 1; shader <= 3; ++shader) {
    Ref<QLXShader> object;
    shaders->GetResourcePtr(shader, &object);
    bool marked = false;
    object->Marked(&marked);
    EXPECT_EQ(marked, shader != 3) << shader;
    EXPECT_EQ(object->GetPriority(), shader != 3 ? 10u : kQlxNewObjectPriority) << shader;
  }
}

TEST(Modifiers, AppendAtTheEndOfTheChainAndHandTheirInputOn) {
  auto graph = makeWorld();
  auto head = makeRef<CQLXModelResource>();
  head->SetSceneGraph(graph.get());
  auto second = makeRef<CQLXModelResource>();
  auto third = makeRef<CQLXModelResource>();
  EXPECT_EQ(head->AppendModifier(second.get()), qlx::kOk);
  // Both calls go to the head, yet the third modifier must end up behind the second. Its input is
  // then the very same data object as the head's, not a copy.
  EXPECT_EQ(head->AppendModifier(third.get()), qlx::kOk);
  EXPECT_EQ(second->GetNextModifier().get(), static_cast<QLXModifier*>(third.get()));
  EXPECT_EQ(third->GetInput().get(), head->GetInput().get());
  EXPECT_EQ(head->AppendModifier(nullptr), qlx::kNullPointer);
}

}  // namespace
}  // namespace ruvi
