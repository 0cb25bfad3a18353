// Saving and loading worlds: the exact bytes of an empty scene, the order of priorities, light resources through a
// file and back, a file fed a byte at a time, versions, cut files, and renaming what collides with a world.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "3d/base/blocks/bit_stream.h"
#include "3d/base/blocks/block_types.h"
#include "3d/render/shaders/material_resource.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/lights/light.h"
#include "3d/scene/lights/light_resource.h"
#include "3d/scene/models/model.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/nodes/group.h"
#include "3d/scene/views/view.h"
#include "3d/worldfile/blocks/modifier_param_blocks.h"
#include "3d/worldfile/layout/priority_queue.h"
#include "3d/worldfile/manager/load_manager.h"
#include "3d/worldfile/manager/name_map.h"
#include "3d/worldfile/manager/write_manager.h"
#include "support/core_world.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

// Adds light resources to the shared core world, whose graph, services, palettes and save the
// tests use directly.
struct World : testing_core::CoreWorld {
  // The light is registered but not marked. A save leaves it out until the caller calls Mark,
  // unlike the nodes made by addNode, which are marked at once.
  Ref<CQLXLightResource> addLight(const std::string& name) {
    auto light = makeRef<CQLXLightResource>();
    light->SetSceneGraph(graph.get());
    uint32_t id = 0;
    palette(QLXPaletteType::LightResources)->Add(name, &id);
    palette(QLXPaletteType::LightResources)->SetResourcePtr(id, static_cast<QLXMarker*>(light.get()));
    return light;
  }
  // The lookup ignores case: a light added as "Spot1" is found as "spot1". An unknown name gives
  // an empty reference.
  Ref<QLXLightResource> light(const std::string& name) {
    uint32_t id = 0;
    Ref<QLXLightResource> out;
    if (qlxSucceeded(palette(QLXPaletteType::LightResources)->Find(name, &id))) {
      palette(QLXPaletteType::LightResources)->GetResourcePtr(id, &out);
    }
    return out;
  }
};

Ref<CQLXDataBlock> bufferOf(const std::vector<uint8_t>& bytes) {
  auto block = makeRef<CQLXDataBlock>();
  block->Write(bytes.data(), 0, uint32_t(bytes.size()));
  return block;
}

TEST(WorldFile, AnEmptySceneSavesAsHeaderMarkerAndEncoding) {
  World world;
  const std::vector<uint8_t> expected = {0x49, 0x46, 0x58, 0x00, 0x08, 0x00, 0x00, 0x00, 0x11, 0x00,
                                         0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x01, 0xff, 0xff, 0xff,
                                         0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff,
                                         0xff, 0xff, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  // The whole save is compared, so a block added to, dropped from or moved within an empty scene's
  // file fails here.
  EXPECT_EQ(world.save(), expected);
}

TEST(WorldFile, ASaveThatCannotWriteItsGeometryReportsIt) {
  World world;
  auto parts = testing_pmesh::makeParts({{10}, {10}});
  // Updates for fewer meshes than the group holds.
  parts.updates->meshes.pop_back();
  // Both lists are shortened together, so they still agree with each other and the mismatch is
  // with the resource's two meshes alone.
  parts.updates->sync.pop_back();
  testing_pmesh::addResource(*world.graph, "S", std::move(parts));
  world.graph->Mark();
  // The writer is driven by hand because the result of Write is what counts here, and World::save
  // hands back just the bytes.
  CQLXWriteManager writer;
  ASSERT_EQ(writer.Initialize(world.services.get()), qlx::kOk);
  const auto file = makeRef<CQLXDataBlock>();
  EXPECT_TRUE(qlxFailed(writer.Write(file.get(), savepalette::kAll)));
}

TEST(WorldFile, PrioritiesComeOutInGroupsWithTheirMarkers) {
  CQLXBlockPriorityQueue queue;
  std::vector<Ref<CQLXDataBlock>> blocks;
  // Priorities are queued out of order and with 256 twice, to show both the sorting and that equal
  // priorities keep the order in which they were queued.
  for (const uint32_t priority : {256u, 0u, 256u, 512u}) {
    blocks.push_back(makeRef<CQLXDataBlock>());
    blocks.back()->SetPriority(priority);
    // The type is taken after the push, so the blocks are numbered from 0xFFFFFFE1: E1 and E3 have
    // priority 256, E2 has 0 and E4 has 512.
    blocks.back()->SetBlockType(0xFFFFFFE0 + uint32_t(blocks.size()));
    queue.AppendBlock(blocks.back().get());
  }
  std::vector<uint32_t> types;
  Ref<QLXDataBlock> block;
  // The last block comes with a result other than kOk and must still be recorded, so the result is
  // tested after the body. Every call, the last one included, has to deliver a block, since it is
  // used unchecked.
  for (QLXRESULT taken = qlx::kOk; taken == qlx::kOk;) {
    taken = queue.GetNextBlock(&block);
    uint32_t type = 0;
    block->GetBlockType(&type);
    types.push_back(type);
    if (type == block::kPriorityMarker) {
      // A marker's payload starts with the priority of the group that follows. Recording it right
      // after the type lets one list check both.
      CQLXBitStream in;
      in.SetDataBlock(block.get());
      uint32_t priority = 0;
      in.ReadU32(&priority);
      types.push_back(priority);
    }
  }
  EXPECT_EQ(types, (std::vector<uint32_t>{block::kPriorityMarker, 0, 0xFFFFFFE2, block::kPriorityMarker, 256,
                                          0xFFFFFFE1, 0xFFFFFFE3, block::kPriorityMarker, 512, 0xFFFFFFE4}));
  // Once the queue has been emptied to its end it takes no more blocks.
  EXPECT_EQ(queue.AppendBlock(blocks[0].get()), qlx::kFailed);
}

std::vector<uint8_t> worldWithLights() {
  World source;
  const auto spot = source.addLight("Spot1");
  spot->SetType(3);
  spot->SetAttributes(5);
  // The fractions used here are sums of powers of two, so they are exact as floats and the loaded
  // values can be compared with plain equality.
  spot->SetColor(0.25f, 0.5f, 1);
  const QLXAttenuation attenuation{1, 0.5f, 0.125f};
  spot->SetAttenuation(&attenuation);
  spot->SetSpotAngle(30);
  spot->Mark();
  // Left without Mark on purpose: the round trip checks that it does not reach the file.
  source.addLight("unmarked");
  return source.save();
}

// A failed ASSERT in here returns from this helper, not from the test that called it, so the
// caller carries on afterwards.
void expectSpot(World& world, const std::string& name) {
  const Ref<QLXLightResource> loaded = world.light(name);
  ASSERT_TRUE(loaded) << name;
  EXPECT_EQ(loaded->GetType(), 3u);
  EXPECT_EQ(loaded->GetAttributes(), 5);
  // The middle component differs from both its neighbours (0.25, 0.5, 1), so components stored in
  // another order would be noticed. The last attenuation value is checked for the same reason.
  EXPECT_EQ(loaded->GetColor()[1], 0.5f);
  QLXAttenuation attenuation{};
  loaded->GetAttenuation(&attenuation);
  EXPECT_EQ(attenuation[2], 0.125f);
  EXPECT_EQ(loaded->GetSpotAngle(), 30);
}

TEST(WorldFile, LightsGoThroughAFileAndBack) {
  const std::vector<uint8_t> file = worldWithLights();
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  ASSERT_EQ(loader->Initialize(target.services.get()), qlx::kOk);
  // With true as the last argument the load has run to its end when Load returns. The tests that
  // pass false drive it through Execute instead.
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kOk);
  EXPECT_EQ(loader->state(), loadstate::kComplete);
  expectSpot(target, "spot1");
  EXPECT_FALSE(target.light("unmarked"));
  // One load at a time: a second is refused and the first stays complete.
  EXPECT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kFailed);
  EXPECT_EQ(loader->state(), loadstate::kComplete);
}

TEST(WorldFile, AFileFedAByteAtATimeLoadsTheSame) {
  const std::vector<uint8_t> file = worldWithLights();
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  // The load starts on an empty block, and the loop below grows that same block while the loader
  // holds it.
  const auto arriving = makeRef<CQLXDataBlock>();
  ASSERT_EQ(loader->Load(arriving.get(), nullptr, nullptr, false), qlx::kOk);
  for (size_t have = 0; have < file.size(); ++have) {
    // The last block's padding need not arrive.
    if (have + 3 < file.size()) {
      // The check comes before the write, when exactly `have` bytes are there. For a file of 100
      // bytes it covers 0 to 96 bytes; with 97 to 99 the load may already be complete. Adding 3 on
      // the left avoids a subtraction that would wrap for a tiny size.
      EXPECT_NE(loader->state(), loadstate::kComplete);
    }
    arriving->Write(&file[have], have, 1);
    // The load is run after every byte, so it has to stop and resume at each possible cut, inside
    // block headers and payloads alike. The end of the stream is never announced: the load must
    // complete from the bytes alone.
    loader->Execute(nullptr, nullptr, 1, nullptr);
    loader->Execute(nullptr, nullptr, 2, nullptr);
  }
  EXPECT_EQ(loader->state(), loadstate::kComplete);
  expectSpot(target, "spot1");
}

TEST(WorldFile, VersionsAndCutFilesFailTheLoad) {
  for (const uint32_t version : {12u, 18u}) {
    std::vector<uint8_t> file = worldWithLights();
    // The version starts at offset 8, low byte first, so one byte is enough to change it to a
    // value below 256. One version tried lies below the supported range and one above it.
    file[8] = uint8_t(version);
    World target;
    const auto loader = makeRef<CQLXLoadManager>();
    loader->Initialize(target.services.get());
    EXPECT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kNotSupported);
    EXPECT_EQ(loader->state(), loadstate::kFailed);
    uint32_t error = 0;
    loader->GetLoadState(&error);
    // The result says that the file is not supported; the separate error code names the version as
    // the cause.
    EXPECT_EQ(error, loaderror::kVersion);
  }
  std::vector<uint8_t> cut = worldWithLights();
  // Five bytes are more than the padding of up to three that may be missing, so part of the last
  // block's content is gone.
  cut.resize(cut.size() - 5);
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  // Until the stream is declared complete, missing bytes may still arrive, so a cut file is simply
  // a load in progress.
  ASSERT_EQ(loader->Load(bufferOf(cut).get(), nullptr, nullptr, false), qlx::kOk);
  EXPECT_EQ(loader->state(), loadstate::kLoading);
  // This alone does not fail the load. The next Execute finds that the block it waits for can no
  // longer be finished.
  loader->SetStreamComplete();
  EXPECT_EQ(loader->Execute(nullptr, nullptr, 1, nullptr), qlx::kBadFileData);
  EXPECT_EQ(loader->state(), loadstate::kFailed);
  // The scheduler's timers let go of a failed load, so that it and its world can go.
  EXPECT_EQ(loader->refCount(), 1);

  // A file handed over whole, its source ended before the load began, fails at once.
  World whole;
  const auto wholeLoader = makeRef<CQLXLoadManager>();
  wholeLoader->Initialize(whole.services.get());
  // Set before Load, so the loader knows from the start that no more bytes will come and need not
  // wait for an Execute to fail.
  wholeLoader->SetStreamComplete();
  EXPECT_EQ(wholeLoader->Load(bufferOf(cut).get(), nullptr, nullptr, true), qlx::kBadFileData);
  EXPECT_EQ(wholeLoader->state(), loadstate::kFailed);
}

TEST(WorldFile, AMergingLoadRenamesWhatCollides) {
  const std::vector<uint8_t> file = worldWithLights();
  World target;
  target.addLight("Spot1");
  // The map has one table for each palette type, so the same name may be taken in one palette and
  // free in another.
  const auto names = makeRef<CQLXNameMap>(kPaletteTypeCount);
  // Table 0 is the one that light resource names go through. With "spot1" listed there, the file's
  // "Spot1" is renamed to "spot1-copy1".
  names->GetTable(0)->AddName("spot1");
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, names.get(), true), qlx::kOk);
  expectSpot(target, "spot1-copy1");
  // The light that was there first must keep its default type. Had the load written into it, its
  // type would be 3.
  EXPECT_EQ(target.light("spot1")->GetType(), CQLXLightResource().GetType());
}

TEST(WorldFile, MaterialsCarryTheFieldsTheirAttributesName) {
  World source;
  const auto material = makeRef<CQLXMaterialResource>();
  material->SetSceneGraph(source.graph.get());
  uint32_t id = 0;
  source.palette(QLXPaletteType::Materials)->Add("Wood", &id);
  source.palette(QLXPaletteType::Materials)->SetResourcePtr(id, static_cast<QLXMarker*>(material.get()));
  // The attribute bits decide which fields are written, so a field set without its bit would not
  // come back from the file.
  material->SetAttributes(0x02 | 0x20 | 0x80);
  material->SetDiffuse(0.5f, 0.25f, 0.125f);
  material->SetOpacity(0.75f);
  material->SetElasticity(3);
  material->SetTransparent(false);
  material->Mark();
  const std::vector<uint8_t> file = source.save();
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kOk);
  Ref<QLXMaterialResource> loaded;
  ASSERT_EQ(target.palette(QLXPaletteType::Materials)->Find("wood", &id), qlx::kOk);
  target.palette(QLXPaletteType::Materials)->GetResourcePtr(id, &loaded);
  ASSERT_TRUE(loaded);
  QLXVector3 diffuse;
  float opacity = 0, elasticity = 0;
  // This and the zeros above differ from the expected values, so a getter that wrote nothing would
  // fail the checks.
  bool transparent = true;
  loaded->GetDiffuse(&diffuse);
  loaded->GetOpacity(&opacity);
  loaded->GetElasticity(&elasticity);
  loaded->GetTransparent(&transparent);
  EXPECT_EQ(diffuse, (QLXVector3{0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(opacity, 0.75f);
  EXPECT_EQ(elasticity, 3);
  EXPECT_FALSE(transparent);
  // The bits set above make 0xA2. The loaded material has 0x100 as well, so its attributes are not
  // a plain copy of what was set.
  EXPECT_EQ(loaded->GetAttributes(), 0x1A2u);
  // Shininess beyond one fails the load.
  material->SetAttributes(0x10);
  const std::vector<uint8_t> shiny = source.save();
  std::vector<uint8_t> bad = shiny;
  // Both are floats stored low byte first: 00 00 C0 3F is 0x3FC00000, which is 1.5. They are
  // equally long, so the patch leaves block sizes and offsets in the file as they were.
  const uint8_t defaultShininess[] = {0x9A, 0x99, 0x99, 0x3E}, oneAndAHalf[] = {0x00, 0x00, 0xC0, 0x3F};
  // The material's shininess was never set, so its default is what the file holds. The first match
  // is patched, which relies on the same four bytes not occurring earlier in the file.
  const auto at = std::search(bad.begin(), bad.end(), std::begin(defaultShininess), std::end(defaultShininess));
  // Must stop the test here: copying to the end iterator would write past the buffer.
  ASSERT_NE(at, bad.end());
  std::copy(std::begin(oneAndAHalf), std::end(oneAndAHalf), at);
  World other;
  const auto failing = makeRef<CQLXLoadManager>();
  failing->Initialize(other.services.get());
  EXPECT_EQ(failing->Load(bufferOf(bad).get(), nullptr, nullptr, true), qlx::kOutOfRange);
  // The test's own reference is the one left, so a load that fails inside Load is released like
  // one that fails later.
  EXPECT_EQ(failing->refCount(), 1);
}

// Registers the node in the palette before linking it to its parent, and marks it so that a save
// includes it. The order of calls matters to the tests: nodes are written in the order in which
// they were added. A null parent leaves the node at the top.
template <class Node>
Ref<Node> addNode(World& world, const std::string& name, QLXNode* parent) {
  auto node = makeRef<Node>();
  node->SetSceneGraph(world.graph.get());
  uint32_t id = 0;
  world.palette(QLXPaletteType::Nodes)->Add(name, &id);
  world.palette(QLXPaletteType::Nodes)->SetResourcePtr(id, static_cast<QLXNode*>(node.get()));
  if (parent) node->SetParent(parent);
  node->Mark();
  return node;
}

// Looks up without regard to case and gives an empty reference for an unknown name. Node chooses
// the interface in which the node is wanted.
template <class Node = QLXNode>
Ref<Node> nodeNamed(World& world, const std::string& name) {
  uint32_t id = 0;
  Ref<Node> out;
  if (qlxSucceeded(world.palette(QLXPaletteType::Nodes)->Find(name, &id))) {
    world.palette(QLXPaletteType::Nodes)->GetResourcePtr(id, &out);
  }
  return out;
}

TEST(WorldFile, NodesKeepTheirTreeTransformsAndSettings) {
  World source;
  const auto group = addNode<CQLXGroup>(source, "Arm", nullptr);
  QLXSGMatrix turned;
  turned.postRotateY(0.5f);
  turned.setTranslation(1, 2, 3);
  group->SetLocalMatrix(&turned);
  const auto lamp = addNode<CQLXLight>(source, "Lamp", group.get());
  const auto light = source.addLight("Bulb");
  uint32_t bulb = 0;
  source.palette(QLXPaletteType::LightResources)->Find("Bulb", &bulb);
  // The node refers to its light resource by palette id, not by pointer, which is why the id is
  // looked up first.
  lamp->SetLightResourceId(bulb);
  const auto model = addNode<CQLXModel>(source, "Box", group.get());
  model->SetVisibility(5);
  const auto camera = addNode<CQLXView>(source, "Cam", nullptr);
  camera->SetNearClip(2);
  camera->SetFieldOfView(45);
  camera->SetFogEnabled(true);
  camera->SetAttachedObject(static_cast<QLXNode*>(model.get()));
  const std::vector<uint8_t> file = source.save();

  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kOk);
  const Ref<QLXNode> arm = nodeNamed(target, "arm");
  ASSERT_TRUE(arm);
  QLXSGMatrix local;
  arm->GetLocalMatrix(&local);
  // The comparison is exact, so rotation and translation must pass through the file without any
  // rounding.
  EXPECT_TRUE(local == turned);
  const Ref<QLXLight> loadedLamp = nodeNamed<QLXLight>(target, "lamp");
  ASSERT_TRUE(loadedLamp);
  // GetParent hands out a plain pointer that holds no reference; the node stays alive through the
  // target world.
  QLXNode* parent = nullptr;
  loadedLamp->GetParent(&parent);
  EXPECT_EQ(parent, arm.get());
  uint32_t resource = 0;
  loadedLamp->GetLightResourceId(&resource);
  // Ids belong to one world's palette and may differ after loading, so the resource is compared by
  // name. It also shows that the capital letter survives when no name map is given.
  std::string resourceName;
  target.palette(QLXPaletteType::LightResources)->GetName(resource, &resourceName);
  EXPECT_EQ(resourceName, "Bulb");
  const Ref<QLXModel> box = nodeNamed<QLXModel>(target, "box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetVisibility(), 5u);
  const Ref<QLXView> cam = nodeNamed<QLXView>(target, "cam");
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->GetNearClip(), 2);
  // The angle is allowed a small error, while the near clip distance must come back exactly.
  EXPECT_NEAR(cam->GetFieldOfView(), 45, 1e-4);
  EXPECT_TRUE(cam->GetFogEnabled());
  Ref<QLXUnknown> attached;
  cam->GetAttachedObject(&attached);
  // An object can have a different address for each of its bases, so both sides are compared as
  // QLXUnknown pointers.
  EXPECT_EQ(attached.get(), static_cast<QLXUnknown*>(box.get()));
}

TEST(WorldFile, AViewBeforeWhatItFollowsAndALightOfTheDefaultResourceLoad) {
  World source;
  // Nodes are written in palette order: the view comes before the model it is attached to.
  const auto camera = addNode<CQLXView>(source, "Cam", nullptr);
  const auto model = addNode<CQLXModel>(source, "Box", nullptr);
  // The view's block names a model that has not been loaded when the block is read, so the link
  // has to be made later in the load.
  camera->SetAttachedObject(static_cast<QLXNode*>(model.get()));
  // No resource is assigned, so the light keeps the default one, id 0.
  addNode<CQLXLight>(source, "Lamp", nullptr);
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  ASSERT_EQ(loader->Load(bufferOf(source.save()).get(), nullptr, nullptr, true), qlx::kOk);
  EXPECT_EQ(loader->state(), loadstate::kComplete);
  const Ref<QLXView> cam = nodeNamed<QLXView>(target, "cam");
  const Ref<QLXModel> box = nodeNamed<QLXModel>(target, "box");
  ASSERT_TRUE(cam && box);
  Ref<QLXUnknown> attached;
  cam->GetAttachedObject(&attached);
  EXPECT_EQ(attached.get(), static_cast<QLXUnknown*>(box.get()));
  const Ref<QLXLight> lamp = nodeNamed<QLXLight>(target, "lamp");
  ASSERT_TRUE(lamp);
  // Starts at 1 because 0 is the expected answer; an untouched variable would otherwise pass.
  uint32_t resource = 1;
  lamp->GetLightResourceId(&resource);
  EXPECT_EQ(resource, 0u);
}

TEST(WorldFile, NodesMayArriveBeforeTheirParents) {
  World source;
  // Blocks are written in palette order: the child, added first, comes before its parent.
  const auto child = addNode<CQLXGroup>(source, "Early", nullptr);
  const auto parent = addNode<CQLXGroup>(source, "Late", nullptr);
  // The parent is set after both nodes are registered. Passing it to addNode would require adding
  // the parent first, which would turn the order in the file around.
  child->SetParent(parent.get());
  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  std::vector<uint8_t> file = source.save();
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kOk);
  const Ref<QLXNode> early = nodeNamed(target, "early"), late = nodeNamed(target, "late");
  ASSERT_TRUE(early && late);
  QLXNode* up = nullptr;
  early->GetParent(&up);
  EXPECT_EQ(up, late.get());
  // A light block under a name that a placeholder group holds takes over the placeholder's children.
  World other;
  // The target already holds a group with a child under the name that the file uses for a light.
  const auto group = addNode<CQLXGroup>(other, "Holder", nullptr);
  addNode<CQLXGroup>(other, "Kid", group.get());
  const auto replaced = makeRef<CQLXLoadManager>();
  replaced->Initialize(other.services.get());
  World lights;
  addNode<CQLXLight>(lights, "Holder", nullptr);
  ASSERT_EQ(replaced->Load(bufferOf(lights.save()).get(), nullptr, nullptr, true), qlx::kOk);
  // Asking for the light interface shows that the group was replaced and did not merely keep its
  // name.
  const Ref<QLXLight> holder = nodeNamed<QLXLight>(other, "holder");
  ASSERT_TRUE(holder);
  QLXNode* kid = nullptr;
  holder->GetFirstChild(&kid);
  // The file knows nothing of the kid, so it can hang under the light only if the load moved it
  // over from the group.
  EXPECT_EQ(kid, nodeNamed(other, "kid").get());
}

TEST(NameMap, RenamesConsistentlyWithOneCounterATable) {
  CQLXNameMapTable table;
  std::string name = "Box01";
  // A name that is not taken keeps its text but comes out in lower case.
  table.MapName(&name);
  EXPECT_EQ(name, "box01");
  table.AddName("box");
  // With "box" and "box-copy1" both taken, the counter has to pass 1 and the new name is
  // "box-copy2".
  table.AddName("box-copy1");
  // A mapping entered by hand overrides renaming: the name maps to itself and stays as it is.
  table.AddMapping("DefaultLight", "defaultlight");
  // The three spellings are one name. After the first rename the result is remembered, so later
  // references in a file still lead to the same object instead of to a copy3.
  for (const char* read : {"Box", "box", "BOX"}) {
    name = read;
    table.MapName(&name);
    EXPECT_EQ(name, "box-copy2");
  }
  name = "defaultlight";
  table.MapName(&name);
  EXPECT_EQ(name, "defaultlight");
  table.AddName("other");
  name = "other";
  table.MapName(&name);
  // The counter belongs to the table, not to the name. "box" used up 2, so this gets 3 although
  // "other-copy1" is free.
  EXPECT_EQ(name, "other-copy3");
}

TEST(WorldFile, AModelKeepsItsLevelOfDetailThroughAFile) {
  World source;
  const auto model = addNode<CQLXModel>(source, "Rock", nullptr);
  const auto lod = makeRef<CQLXMRMGeneratorParam>();
  // The settings are made through the interface type, the same one the loaded parameter is read
  // through below.
  QLXMRMGeneratorParam& param = *lod;
  param.SetSceneGraph(source.graph.get());
  param.SetAuto(false);
  param.SetBias(2.5f);
  param.SetLevel(0.25f);
  model->SetModifierParams(&param);
  const std::vector<uint8_t> file = source.save();

  World target;
  const auto loader = makeRef<CQLXLoadManager>();
  loader->Initialize(target.services.get());
  ASSERT_EQ(loader->Load(bufferOf(file).get(), nullptr, nullptr, true), qlx::kOk);
  EXPECT_EQ(loader->state(), loadstate::kComplete);
  const Ref<QLXModel> rock = nodeNamed<QLXModel>(target, "rock");
  ASSERT_TRUE(rock);
  // The model returns its parameters under a general type. The query gives an empty reference if
  // what was loaded is of another kind.
  const Ref<QLXMRMGeneratorParam> loaded = qlxQuery<QLXMRMGeneratorParam>(rock->GetModifierParams().get());
  ASSERT_TRUE(loaded);
  // The starting values are unlike the saved ones (false, 2.5 and 0.25), so a getter without
  // effect is noticed.
  bool automatic = true;
  float bias = 0, level = 0;
  loaded->GetAuto(&automatic);
  loaded->GetBias(&bias);
  loaded->GetLevel(&level);
  EXPECT_FALSE(automatic);
  EXPECT_EQ(bias, 2.5f);
  EXPECT_EQ(level, 0.25f);
  // One parameter was saved, so the loaded chain must end after it; a block applied twice could
  // leave a second one.
  EXPECT_FALSE(loaded->GetNext());
}

TEST(WorldFile, ALevelOfDetailBlockNeedsItsModelAndAFittingLevel) {
  // {model name, automatic, bias, level}, as the format lays them out.
  const auto lodBlock = [](const std::string& model, float level) {
    // The high byte of the length is fixed at 0, so this holds for names shorter than 256 letters.
    std::vector<uint8_t> bytes = {uint8_t(model.size()), 0};
    bytes.insert(bytes.end(), model.begin(), model.end());
    for (const uint32_t word : {1u, std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(level)}) {
      // Shifting writes the low byte first whatever the host's byte order: 0.5f is 0x3F000000 and
      // becomes 00 00 00 3F.
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(word >> (8 * i)));
    }
    auto block = bufferOf(bytes);
    block->SetBlockType(0xFFFFFF94);
    return block;
  };
  const struct {
    const char* what;
    std::string model;
    float level;
    QLXRESULT result;
  } cases[] = {
      {"a model there", "Rock", 0.5f, qlx::kOk},
      {"no such node", "Pebble", 0.5f, qlx::kNotFound},
      {"a node that is no model", "Arm", 0.5f, qlx::kNotFound},
      {"a level beyond one", "Rock", 1.5f, qlx::kOutOfRange},
  };
  for (const auto& c : cases) {
    // Each case gets a new world, so a parameter set by the successful case cannot be found by a
    // later one.
    World world;
    addNode<CQLXModel>(world, "Rock", nullptr);
    addNode<CQLXGroup>(world, "Arm", nullptr);
    // The block loader is used without a load manager, so Process returns the error of this one
    // block directly.
    CQLXModifierParamLoader loader;
    loader.Initialize(world.services.get());
    loader.QueueBlock(lodBlock(c.model, c.level).get());
    EXPECT_EQ(loader.Process(), c.result) << c.what;
    const Ref<QLXModel> rock = nodeNamed<QLXModel>(world, "Rock");
    // After a failure Rock must have no level of detail parameter at all: neither a half-read one
    // from the level out of range nor one meant for another node.
    EXPECT_EQ(bool(qlxQuery<QLXMRMGeneratorParam>(rock->GetModifierParams().get())), c.result == qlx::kOk) << c.what;
  }
}

}  // namespace
}  // namespace ruvi
