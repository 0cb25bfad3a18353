/*
 * Checks the scene graph built by `makeWorld`: its palettes and their default entries, marking,
 * priority and what nodes do once their graph is gone. Each test builds a graph of its own, so
 * none depends on another. `everyObject` walks the palettes from type 0 upwards and hands the
 * marking and priority tests the objects found there, so those two cover whatever the palettes
 * hold at that moment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "scene_fixture.h"

namespace ruvi {
namespace {

using testing_scene::addNode;
using testing_scene::makeWorld;
using testing_scene::worldRoot;

TEST(SceneGraph, MakesElevenPalettesWithTheirDefaultEntries) {
  // A graph straight from `makeRef` has no palettes yet, so even the valid type 6 answers
  // `kNotInitialised`; an index out of range is a different error.
  auto fresh = makeRef<CQLXSceneGraph>();
  Ref<QLXPalette> palette;
  EXPECT_EQ(fresh->GetPalette(6, &palette), qlx::kNotInitialised);

  auto graph = makeWorld();
  // Valid types run from 0 to 10, which makes 11 the first one refused.
  EXPECT_EQ(graph->GetPalette(11, &palette), qlx::kBadArgument);
  const std::vector<std::string> defaults{"DefaultLight",
                                          "DefaultMaterial",
                                          "DefaultModel",
                                          "DefaultShader",
                                          "DefaultTexture",
                                          "DefaultQLXMotion",
                                          "World",
                                          "DefaultMotion",
                                          "",
                                          "",
                                          "DefaultMaterialEffects"};
  for (uint32_t type = 0; type < defaults.size(); ++type) {
    ASSERT_EQ(graph->GetPalette(type, &palette), qlx::kOk);
    // Starts at a value that no check expects, so the later comparison with 0 proves that `First`
    // wrote it.
    uint32_t id = 7;
    if (defaults[type].empty()) {
      EXPECT_EQ(palette->First(&id), qlx::kPaletteEnd) << type;
      continue;
    }
    ASSERT_EQ(palette->First(&id), qlx::kOk) << type;
    EXPECT_EQ(id, 0u);
    std::string name;
    palette->GetName(0, &name);
    EXPECT_EQ(name, defaults[type]);
  }
  Ref<QLXUnknown> object;
  graph->GetPalette(QLXPaletteType::MaterialEffects, &palette);
  // This entry has a name but no object behind it: the name is found at id 0 while fetching the
  // object reports the entry as empty.
  EXPECT_EQ(palette->GetResourcePtr(0, &object), qlx::kPaletteEntryEmpty);

  graph->GetPalette(QLXPaletteType::Nodes, &palette);
  uint32_t id = 9;
  EXPECT_EQ(palette->Find("world", &id), qlx::kOk);
  EXPECT_EQ(id, 0u);
  Ref<QLXNode> root;
  EXPECT_EQ(palette->GetResourcePtr(0, &root), qlx::kOk);
  EXPECT_NE(dynamic_cast<CQLXGroup*>(root.get()), nullptr);
}

TEST(SceneGraph, DefaultModelDrawsItsMeshWithTheDefaultShader) {
  auto graph = makeWorld();
  Ref<QLXPalette> models;
  graph->GetPalette(QLXPaletteType::ModelResources, &models);
  Ref<QLXModifier> head;
  ASSERT_EQ(models->GetResourcePtr(0, &head), qlx::kOk);
  const auto data = head->GetInput();
  ASSERT_TRUE(data);
  Ref<QLXStyle> style;
  ASSERT_EQ(data->GetShaderList(0, &style), qlx::kOk);
  uint32_t shader = 5;
  EXPECT_EQ(style->GetShaderCount(), 1u);
  EXPECT_EQ(style->GetShaderId(0, &shader), qlx::kOk);
  EXPECT_EQ(shader, 0u);
}

// Gathers the object behind each palette entry. Entries without an object are skipped because
// `GetResourcePtr` fails for them, and an empty palette ends the inner loop at once. The returned
// references keep the objects alive for the caller.
std::vector<Ref<QLXMarker>> everyObject(QLXSceneGraph& graph) {
  std::vector<Ref<QLXMarker>> objects;
  for (uint32_t type = 0; type < kPaletteTypeCount; ++type) {
    Ref<QLXPalette> palette;
    graph.GetPalette(type, &palette);
    uint32_t id = 0;
    for (QLXRESULT step = palette->First(&id); step == qlx::kOk; step = palette->Next(&id)) {
      Ref<QLXMarker> object;
      if (palette->GetResourcePtr(id, &object) == qlx::kOk) objects.push_back(object);
    }
  }
  return objects;
}

TEST(SceneGraph, MarksEveryObjectItHoldsAndOnlyThat) {
  auto graph = makeWorld();
  const auto group = addNode<CQLXGroup>(graph.get(), "Group", worldRoot(graph.get()).get());
  EXPECT_EQ(graph->AdvanceMark(), qlx::kOk);
  EXPECT_EQ(graph->Mark(), qlx::kOk);
  const auto objects = everyObject(*graph);
  ASSERT_GE(objects.size(), 4u);
  for (const auto& object : objects) {
    bool marked = false;
    EXPECT_EQ(object->Marked(&marked), qlx::kOk);
    EXPECT_TRUE(marked);
  }
  // A node reachable from nothing that was marked is not marked.
  EXPECT_EQ(graph->AdvanceMark(), qlx::kOk);
  EXPECT_EQ(worldRoot(graph.get())->Mark(), qlx::kOk);
  // `loose` knows the graph but was never put under the root, so marking from the root can't reach
  // it, while `group`, a child of the root, is reached.
  auto loose = makeRef<CQLXGroup>();
  loose->SetSceneGraph(graph.get());
  bool marked = true;
  loose->Marked(&marked);
  EXPECT_FALSE(marked);
  group->Marked(&marked);
  EXPECT_TRUE(marked);
}

TEST(SceneGraph, LowersThePriorityOfEveryObjectWhenAskedRecursively) {
  auto graph = makeWorld();
  const auto objects = everyObject(*graph);
  graph->SetPriority(300, true, true);
  // A request for 300 leaves every object at `kQlxNewObjectPriority`, whereas 10 is taken over by
  // the objects and the graph alike.
  for (const auto& object : objects) EXPECT_EQ(object->GetPriority(), kQlxNewObjectPriority);
  graph->SetPriority(10, true, true);
  for (const auto& object : objects) EXPECT_EQ(object->GetPriority(), 10u);
  EXPECT_EQ(graph->GetPriority(), 10u);
}

TEST(SceneGraph, NodesLoseTheirWorldWhenItGoesFirst) {
  // Declared outside the block so that the node outlives the graph, which is released at the
  // closing brace. Afterwards the node must report no graph and no parent instead of stale
  // pointers.
  Ref<CQLXGroup> group;
  {
    auto graph = makeWorld();
    group = addNode<CQLXGroup>(graph.get(), "Left", worldRoot(graph.get()).get());
  }
  Ref<QLXSceneGraph> gone;
  EXPECT_EQ(group->GetSceneGraph(&gone), qlx::kNotInitialised);
  QLXNode* parent = nullptr;
  group->GetParent(&parent);
  EXPECT_EQ(parent, nullptr);
}

}  // namespace
}  // namespace ruvi
