// Model resources as scripts see them: their kind, name and string form, their bones, the properties they do not
// answer directly, and what they answer once they are gone.
#include <gtest/gtest.h>

#include "3d/geometry/physics/physics_modifier.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/scene/model_fixture.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/palette/palette.h"
#include "3d/script/engine/world_engine.h"
#include "3d/script/member/world_asset.h"
#include "3d/script/resources/mesh_view.h"
#include "3d/script/resources/physics_mesh_wrapper.h"
#include "3d/script/support/results.h"
#include "3d/script/world/world_object.h"
#include "interfaces/module/script_object.h"
#include "support/world_fixture.h"

namespace ruvi {
namespace {

// A host that makes no script values: the wrapper is still made and kept by its object.
class NoHost final : public Component<IZunCallback> {
 public:
  ZunResult newObject(const ZunID&, Ref<IZunUnknown>&) override { return kErrNoClass; }
  RegCache& GetRegistry() override { std::abort(); }
};

// A world with no member or host values above it.
class ModelResourceWrappers : public ::testing::Test {
 protected:
  // A new physics mesh "hull" and its script value, which keeps its wrapper.
  Ref<QLXMarker> newPhysicsMesh(ScriptValue& value) {
    Ref<QLXMarker> made;
    EXPECT_EQ(world.newPhysicsMesh("hull", made), kOk);
    if (made) world.valueOf(Family3d::ModelResources, made.get(), value);
    return made;
  }

  Ref<CZun3dWorldEngine> engine = testing_world::newWorld();
  Ref<NoHost> host = makeRef<NoHost>();
  CZun3dWorld world{*host, *engine->services()};
};

TEST_F(ModelResourceWrappers, AnswerTheirKindNameAndBones) {
  const uint32_t id = testing_scene::addResource(world.sceneGraph(), "hull", testing_scene::squares(2));
  Ref<QLXPalette> palette;
  Ref<QLXMarker> resource;
  world.sceneGraph()->GetPalette(QLXPaletteType::ModelResources, &palette);
  palette->GetResourcePtr(id, &resource);
  ASSERT_TRUE(resource);
  ScriptValue value;
  world.valueOf(Family3d::ModelResources, resource.get(), value);
  World3dWrapper* wrapper = WrapperOf(*resource);
  ASSERT_NE(wrapper, nullptr);
  const auto script = query<IZunMmXValue>(*wrapper);
  ASSERT_TRUE(script);

  ScriptValue out;
  EXPECT_EQ(script->StringRep(out), kOk);
  EXPECT_EQ(out.text(), "modelResource(\"hull\")");
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("type"), {}, out), kOk);
  EXPECT_EQ(out.symbol(), sym_NameStoreFind("fromFile"));
  Symbol ilk{};
  EXPECT_EQ(script->GetIlk(ilk), kOk);
  EXPECT_EQ(ilk, sym_NameStoreFind("modelResource"));
  // The settings of the level of detail are reached through `lod` only, and bones are counted.
  for (const char* name : {"lod", "bone", "level", "radius"}) {
    EXPECT_EQ(script->GetProp({}, sym_NameStoreFind(name), {}, out), kErrNoSuchProperty) << name;
  }
  int32_t bones = -1;
  EXPECT_EQ(script->CountElements(sym_NameStoreFind("bone"), bones), kOk);
  EXPECT_EQ(bones, 0);

  world.detachWrappers();
  EXPECT_EQ(script->StringRep(out), kOk);
  EXPECT_TRUE(out.isVoid());
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("name"), {}, out), kErr3dGone);
  EXPECT_EQ(script->GetIlk(ilk), kErr3dGone);
  EXPECT_EQ(script->AccessPropRef({}, sym_NameStoreFind("lod"), {}, out), kErr3dGone);
}

// A physics mesh answers only whether its meshes are convex or concave, which the world file says.
TEST_F(ModelResourceWrappers, PhysicsMeshesAnswerTheirMeshType) {
  ScriptValue value;
  const Ref<QLXMarker> made = newPhysicsMesh(value);
  auto* mesh = dynamic_cast<CQLXPhysicsMesh*>(made.get());
  ASSERT_NE(mesh, nullptr);
  const auto script = query<IZunMmXValue>(*WrapperOf(*made));
  ASSERT_TRUE(script);

  ScriptValue out;
  EXPECT_EQ(script->StringRep(out), kOk);
  EXPECT_EQ(out.text(), "physicsmesh(\"hull\")");
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("type"), {}, out), kOk);
  EXPECT_EQ(out.symbol(), sym_NameStoreFind("physicsmesh"));
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("meshtype"), {}, out), kOk);
  EXPECT_EQ(out.symbol(), sym_NameStoreFind("convex"));
  mesh->SetMeshValue(1);
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("meshtype"), {}, out), kOk);
  EXPECT_EQ(out.symbol(), sym_NameStoreFind("concave"));
  mesh->SetMeshValue(7);
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("meshtype"), {}, out), kErr3dNotSupported);
  // The type is not the script's to set, and nothing else is there.
  EXPECT_EQ(script->SetProp(sym_NameStoreFind("meshtype"), {}, sym_NameStoreFind("convex")), kErr3dNotSupported);
  EXPECT_EQ(mesh->GetMeshValue(), 7u);
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("radius"), {}, out), kErr3dNotSupported);
  // A live physics mesh leaves voidP to nobody; a dead one answers as dead wrappers do.
  const ScriptValue self[] = {value};
  ZunMmCallInfo call{.method = sym_NameStoreFind("voidP"), .args = self, .result = {}};
  EXPECT_EQ(script->CallMethod(call), kErrNoSuchMethod);
  world.detachWrappers();
  EXPECT_EQ(script->GetProp({}, sym_NameStoreFind("meshtype"), {}, out), kErr3dGone);
  ZunMmCallInfo list{.method = sym_NameStoreFind("dbgPropList"), .args = self, .result = {}};
  EXPECT_EQ(script->CallMethod(list), kErr3dGone);
}

// A physics mesh with a name is one of the world's model resources; one without stays out of the palette, and a
// name already taken is refused.
TEST_F(ModelResourceWrappers, PhysicsMeshesJoinTheResourcesByName) {
  ScriptValue value;
  ASSERT_TRUE(newPhysicsMesh(value));
  Ref<QLXMarker> found, unnamed, again;
  EXPECT_EQ(world.byName(Family3d::ModelResources, "hull", found), kOk);
  EXPECT_TRUE(dynamic_cast<CQLXPhysicsMesh*>(found.get()));
  uint32_t id = 0;
  EXPECT_EQ(world.newPhysicsMesh("", unnamed), kOk);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(world.entryId(Family3d::ModelResources, *unnamed, id), kErr3dNotFound);
  EXPECT_EQ(world.newPhysicsMesh("hull", again), kErr3dNameTaken);
  EXPECT_FALSE(again);
}

// The material family makes materials by name, as the other palette families make their objects.
TEST_F(ModelResourceWrappers, MaterialsAreMadeByName) {
  Ref<QLXMarker> made, found, again;
  ASSERT_EQ(world.create(Family3d::Materials, "brass", made), kOk);
  ASSERT_TRUE(made);
  EXPECT_EQ(world.byName(Family3d::Materials, "brass", found), kOk);
  EXPECT_EQ(found.get(), made.get());
  uint32_t id = 0;
  EXPECT_EQ(world.entryId(Family3d::Materials, *made, id), kOk);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(world.create(Family3d::Materials, "brass", again), kErr3dNameTaken);
  EXPECT_FALSE(again);
  EXPECT_EQ(world.deleteByName(Family3d::Materials, "brass"), kOk);
  EXPECT_TRUE(failed(world.byName(Family3d::Materials, "brass", found)));
}

// Another component declares a physics mesh's meshes, fills them and reads them back; buffers shorter than a
// mesh's declaration, and meshes that are not there, are refused rather than read or written past. Faces given
// before any mesh is made go nowhere.
TEST_F(ModelResourceWrappers, PhysicsMeshesAreBuiltThroughTheirTypedInterface) {
  ScriptValue value;
  const Ref<QLXMarker> made = newPhysicsMesh(value);
  ASSERT_TRUE(made);
  const auto mesh = query<IZun3dPhysicsMesh>(*WrapperOf(*made));
  ASSERT_TRUE(mesh);

  const std::vector<uint16_t> corners{0, 1, 2};
  EXPECT_EQ(mesh->setIndices(0, corners), kOk);
  uint32_t count = 0;
  EXPECT_EQ(mesh->setDescriptor(0, 3, 1, 1), kErr3dGone);
  EXPECT_EQ(mesh->createDescriptors(2), kOk);
  EXPECT_EQ(mesh->setDescriptor(2, 3, 1, 1), kErr3dBadIndex);
  EXPECT_EQ(mesh->getMeshCount(count), kErr3dGone);
  EXPECT_EQ(mesh->setDescriptor(0, 3, 1, 1), kOk);
  EXPECT_EQ(mesh->setDescriptor(1, 4, 0, 2), kOk);
  EXPECT_EQ(mesh->allocateMeshes(), kOk);
  EXPECT_EQ(mesh->getMeshCount(count), kOk);
  EXPECT_EQ(count, 2u);
  uint32_t vertices = 0, normals = 0, faces = 0;
  EXPECT_EQ(mesh->getDescriptor(1, vertices, normals, faces), kOk);
  EXPECT_EQ((std::array<uint32_t, 3>{vertices, normals, faces}), (std::array<uint32_t, 3>{4, 0, 2}));
  EXPECT_EQ(mesh->getDescriptor(2, vertices, normals, faces), kErr3dGone);

  const std::vector<float> positions{0, 0, 0, 1, 0, 0, 0, 1, 0}, up{0, 0, 1, 0, 0, 1, 0, 0, 1};
  EXPECT_EQ(mesh->setVertexData(0, std::span(positions).first(6), up), kErr3dGone);
  EXPECT_EQ(mesh->setVertexData(0, positions, up), kOk);
  EXPECT_EQ(mesh->setIndices(0, std::span(corners).first(2)), kErr3dGone);
  testing::internal::CaptureStderr();
  EXPECT_EQ(mesh->setIndices(0, corners), kOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(mesh->setVertexData(2, positions, {}), kErr3dGone);
  EXPECT_EQ(mesh->setIndices(2, corners), kErr3dGone);
  std::vector<float> floats;
  std::vector<uint32_t> numbers;
  EXPECT_EQ(mesh->getPositions(0, floats), kOk);
  EXPECT_EQ(floats, positions);
  EXPECT_EQ(mesh->getNormals(0, floats), kOk);
  EXPECT_EQ(floats, up);
  EXPECT_EQ(mesh->getIndices(0, numbers), kOk);
  EXPECT_EQ(numbers, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(mesh->getNormals(1, floats), kErr3dGone);

  uint32_t type = 9;
  EXPECT_EQ(mesh->setMeshType(2), kErr3dNotSupported);
  EXPECT_EQ(mesh->setMeshType(1), kOk);
  EXPECT_EQ(mesh->getMeshType(type), kOk);
  EXPECT_EQ(type, 1u);

  world.detachWrappers();
  EXPECT_EQ(mesh->getMeshCount(count), kErr3dGone);
  EXPECT_EQ(mesh->createDescriptors(1), kErr3dGone);
  EXPECT_EQ(mesh->getPositions(0, floats), kErr3dGone);
}

// The meshes of a resource read through its mesh view: one square of two faces, (0 1 2) and (0 2 3), which share
// the edge from vertex 0 to 2, and run it in opposite directions.
TEST(ModelResourceMeshes, ShowTheirMeshesToRead) {
  AuthoringSession session;
  session.run("new(#quellarin3d)");
  CZun3dAsset* asset = testing_world::memberAsset(session);
  ASSERT_TRUE(asset && asset->ScriptWorld());
  CZun3dWorld& world = *asset->ScriptWorld();
  const uint32_t id = testing_scene::addResource(world.sceneGraph(), "hull", testing_scene::squares(1));
  Ref<QLXPalette> palette;
  Ref<QLXMarker> resource;
  world.sceneGraph()->GetPalette(QLXPaletteType::ModelResources, &palette);
  palette->GetResourcePtr(id, &resource);
  ScriptValue value;
  ASSERT_EQ(world.valueOf(Family3d::ModelResources, resource.get(), value), kOk);
  const auto view = query<IZun3dGenDeform>(*WrapperOf(*resource));
  ASSERT_TRUE(view);
  const auto lists = query<IZunMmList>(asset->callback());
  ASSERT_TRUE(lists);

  uint32_t count = 9;
  EXPECT_EQ(view->getMeshCount(count), kOk);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(view->getFaceCount(0, count), kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(view->getVertexCount(0, count), kOk);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(view->getVertexCount(1, count), kOk);
  EXPECT_EQ(count, 0u);
  std::array<int64_t, 3> corners{7, 7, 7};
  EXPECT_EQ(view->getFace(0, 1, corners), kOk);
  EXPECT_EQ(corners, (std::array<int64_t, 3>{1, 3, 4}));
  corners = {7, 7, 7};
  EXPECT_EQ(view->getFace(0, 2, corners), kOk);
  EXPECT_EQ(corners, (std::array<int64_t, 3>{7, 7, 7}));
  MmVector vertex{};
  EXPECT_EQ(view->getVertex(0, 2, vertex), kOk);
  EXPECT_EQ(vertex, (MmVector{1, 1, 0, 1}));
  EXPECT_EQ(view->getVertex(0, 4, vertex), kErr3dNotFound);
  EXPECT_EQ(view->setVertex(0, 0, vertex), kErr3dNotSupported);
  EXPECT_EQ(view->addTextureLayer(0), kErr3dNotSupported);

  // Around edge 1 of face 0 (vertex 2 to 0) lies edge 2 of face 1, run the other way.
  ScriptValue around, entry;
  ASSERT_EQ(view->getNeighbors(0, 0, 1, around), kOk);
  ASSERT_EQ(lists->Count(around), 1);
  lists->GetAt(around, 1, entry);
  std::array<int64_t, 4> numbers{};
  for (int k = 0; k < 4; ++k) {
    ScriptValue number;
    lists->GetAt(entry, k + 1, number);
    numbers[k] = number.integer();
  }
  EXPECT_EQ(numbers, (std::array<int64_t, 4>{1, 2, 3, 1}));

  // Links that never lead back to the start, as a damaged file may give, end the walk after as many steps as the
  // adjacency has places, an edge of each of its two faces.
  QLXNeighborMesh* links = nullptr;
  ASSERT_EQ(testing_scene::dataOf(world.sceneGraph(), id)->GetNeighborMesh(&links), qlx::kOk);
  ASSERT_TRUE(links && links->GetFace(0, 1));
  links->GetFace(0, 1)->link(2, 0, 1, 2);
  ASSERT_EQ(view->getNeighbors(0, 0, 1, around), kOk);
  EXPECT_EQ(lists->Count(around), 6);

  world.detachWrappers();
  count = 9;
  EXPECT_EQ(view->getMeshCount(count), kOk);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(view->getVertex(0, 0, vertex), kErr3dGone);
  EXPECT_EQ(view->setVertex(0, 0, vertex), kErr3dGone);
}

}  // namespace
}  // namespace ruvi
