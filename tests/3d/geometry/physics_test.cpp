// Physics meshes filled by hand and the physics modifier in a chain; a physics mesh owning its models' collision
// parameters makes them collide by their triangles.
#include <gtest/gtest.h>

#include "3d/geometry/collision/model_group.h"
#include "3d/geometry/factory/geometry_factory.h"
#include "3d/geometry/physics/physics_modifier.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/model_fixture.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {
namespace {

using namespace testing_scene;

// A physics mesh with two declared meshes. Each declaration gives the number of faces, the number
// of vertices and whether there are normals: mesh 0 is one triangle without normals, mesh 1 has
// two faces on four vertices with normals.
struct PhysicsMeshed {
  Ref<CQLXSceneGraph> graph = makeWorld();
  Ref<CQLXPhysicsMesh> mesh = makeRef<CQLXPhysicsMesh>();
  PhysicsMeshed() {
    mesh->SetSceneGraph(graph.get());
    const QLXPhysicsMeshDesc declared[2] = {{1, 3, 0}, {2, 4, 1}};
    EXPECT_EQ(mesh->Allocate(2, declared), qlx::kOk);
  }
  // Goes through the physics mesh's input to the underlying mesh, so a test can check what was
  // really allocated and not only what the setters report.
  QLXMesh* meshAt(uint32_t i) {
    QLXMeshGroup* group = nullptr;
    mesh->GetInput()->GetMeshGroup(&group);
    return group->GetMesh(i);
  }
};

TEST(PhysicsMesh, DeclaresMeshesWithOrWithoutNormals) {
  PhysicsMeshed p;
  uint32_t count = 0;
  EXPECT_EQ(p.mesh->GetMeshCount(&count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(p.meshAt(0)->GetAttributes(), vertex::kPositions);
  EXPECT_EQ(p.meshAt(1)->GetAttributes(), vertex::kPositions | vertex::kNormals);
  EXPECT_EQ(p.meshAt(0)->GetMaxNumVertices(), 3u);
  EXPECT_EQ(p.meshAt(1)->GetMaxNumFaces(), 2u);
  EXPECT_EQ(p.meshAt(0)->GetFactory()->GetKind(), QLXMeshFactory::kPhysics);
  // Before a declaration there is nothing to write or read.
  auto empty = makeRef<CQLXPhysicsMesh>();
  float floats[12] = {};
  EXPECT_EQ(empty->GetPositions(0, floats), qlx::kNotInitialised);
  // Writing to an undeclared physics mesh succeeds and does nothing, even with a null array,
  // whereas the read above reports that nothing is there.
  EXPECT_EQ(empty->SetFaces(0, nullptr), qlx::kOk);
}

TEST(PhysicsMesh, WritesOnlyWhatAMeshWasDeclaredWithAndChecksEveryNumber) {
  PhysicsMeshed p;
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float normals[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  // Normals handed for a mesh without them are not written: its positions come through whole.
  EXPECT_EQ(p.mesh->SetPositionsAndNormals(0, positions, normals), qlx::kOk);
  float back[12] = {};
  EXPECT_EQ(p.mesh->GetPositions(0, back), qlx::kOk);
  EXPECT_EQ(std::vector<float>(back, back + 9), std::vector<float>(positions, positions + 9));
  // With three vertices the valid corners are 0 to 2, so the 3 in wild is the first bad one.
  // Single faces take 32-bit corners and whole face arrays 16-bit ones, and both paths have to
  // check them.
  const uint32_t face[3] = {0, 1, 2}, wild[3] = {0, 1, 3};
  const uint16_t wildFaces[3] = {0, 1, 7};
  struct Refusal {
    const char* what;
    QLXRESULT got, expected;
  };
  // The calls run while this list is built, before the loop compares anything. An index or corner
  // beyond its count is out of range; an attribute the mesh lacks is not initialised. A mesh
  // beyond the count depends on the call: SetFace reports it as out of range, GetFaces as not
  // initialised.
  for (const Refusal& r : {
           Refusal{"normals of a mesh without", p.mesh->GetNormals(0, back), qlx::kNotInitialised},
           Refusal{"a normal into a mesh without", p.mesh->SetNormal(0, 0, normals), qlx::kNotInitialised},
           Refusal{"face at the count", p.mesh->SetFace(0, 1, face), qlx::kOutOfRange},
           Refusal{"mesh beyond the count", p.mesh->SetFace(2, 0, face), qlx::kOutOfRange},
           Refusal{"corner beyond the vertices", p.mesh->SetFace(0, 0, wild), qlx::kOutOfRange},
           Refusal{"faces beyond the vertices", p.mesh->SetFaces(0, wildFaces), qlx::kOutOfRange},
           Refusal{"vertex at the count", p.mesh->SetPosition(1, 4, positions), qlx::kOutOfRange},
           Refusal{"array of a mesh beyond", p.mesh->GetFaces(2, nullptr), qlx::kNotInitialised},
       })
    EXPECT_EQ(r.got, r.expected) << r.what;
  EXPECT_EQ(p.mesh->SetFace(0, 0, face), qlx::kOk);
  // Filled with 9, which is no valid corner here, so the values compared below must come from
  // GetFaces.
  uint32_t faces[3] = {9, 9, 9};
  EXPECT_EQ(p.mesh->GetFaces(0, faces), qlx::kOk);
  EXPECT_EQ(std::vector<uint32_t>(faces, faces + 3), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(p.mesh->SetNormal(1, 3, normals), qlx::kOk);
  float got[12] = {};
  EXPECT_EQ(p.mesh->GetNormals(1, got), qlx::kOk);
  // Vertex 3 owns floats 9 to 11, so element 11 is the z of the normal just set, the last value of
  // the array.
  EXPECT_EQ(got[11], 1);
}

// Records the parameter chain it is handed.
class ParamsSeen final : public CQLXModifier {
 public:
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override {
    // Stored before the call is passed on, exactly as received.
    seen = params;
    return CQLXModifier::Update(model, params);
  }
  // Only compared with other pointers; it does not keep the parameters alive.
  QLXModifierParam* seen = nullptr;
};

TEST(PhysicsModifier, StartsWithItsDefaultsAndPassesTheChainOnWithoutItsOwnParameters) {
  auto modifier = makeRef<CQLXPhysicsModifier>();
  float value = 0;
  EXPECT_EQ(modifier->GetCoefficient1(&value), qlx::kOk);
  EXPECT_EQ(value, -0.04f);
  EXPECT_EQ(modifier->GetCoefficient2(&value), qlx::kOk);
  EXPECT_EQ(value, -0.08f);
  EXPECT_EQ(modifier->GetKind(), 0u);
  EXPECT_EQ(modifier->GetFlag(), 1);
  // A fresh modifier has nothing yet to build a tree from, and says so instead of succeeding.
  EXPECT_EQ(modifier->UpdateBoundTree(), qlx::kNotInitialised);

  auto next = makeRef<ParamsSeen>();
  modifier->SetNextModifier(next.get());
  auto own = makeRef<CQLXPhysicsModifierParam>();
  auto plain = makeRef<CQLXModifierParam>();
  // The chain is own, then plain. The modifier takes its own parameter off the front, so the next
  // modifier must be handed plain.
  own->SetNext(plain.get());
  modifier->Update(nullptr, own.get());
  EXPECT_EQ(next->seen, static_cast<QLXModifierParam*>(plain.get()));
  // No parameter of the modifier's own leads this chain, so it has to arrive with its head
  // unchanged.
  modifier->Update(nullptr, plain.get());
  EXPECT_EQ(next->seen, static_cast<QLXModifierParam*>(plain.get()));
}

TEST(PhysicsMesh, OwnsCollisionParametersThatCollideByTriangles) {
  QLXScopedEngineFactory geometry{&qlxGeometryFactory()};
  // Stays 0 throughout: the collision manager is stepped by hand with explicit times below, not by
  // this clock.
  uint32_t now = 0;
  auto services = makeRef<CQLXCoreServices>([&] { return now; });
  ASSERT_EQ(services->Initialize(), qlx::kOk);
  Ref<QLXSceneGraph> graph;
  Ref<QLXScheduler> scheduler;
  services->GetSceneGraph(&graph);
  services->GetScheduler(&scheduler);
  scheduler->SetRunning(true, false);
  // One square of side 2 in the z = 0 plane, as a physics mesh in the resource palette.
  auto source = makeRef<CQLXPhysicsMesh>();
  source->SetSceneGraph(graph.get());
  const QLXPhysicsMeshDesc square{2, 4, 0};
  ASSERT_EQ(source->Allocate(1, &square), qlx::kOk);
  const float corners[12] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  // Two triangles that share the diagonal from corner 0 to corner 2.
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(source->SetPositionsAndNormals(0, corners, nullptr), qlx::kOk);
  ASSERT_EQ(source->SetFaces(0, faces), qlx::kOk);
  Ref<QLXPalette> palette;
  uint32_t id = 0;
  graph->GetPalette(QLXPaletteType::ModelResources, &palette);
  palette->Add("Plate", &id);
  palette->SetResourcePtr(id, static_cast<QLXModifier*>(source.get()));

  Ref<CQLXModel> models[2];
  Ref<CQLXPhysicsModifierParam> params[2];
  for (int i = 0; i < 2; ++i) {
    // Both models use the same palette id and so the same square; only their matrices differ, with
    // A at the origin and B at x = 5.
    models[i] = addModel(graph.get(), i ? "B" : "A", worldRoot(graph.get()).get(), id, {i ? 5.0f : 0.0f, 0, 0});
    params[i] = makeRef<CQLXPhysicsModifierParam>();
    // The owner links the parameters to the physics mesh whose triangles are to be tested, the
    // model says where they stand, and the mode asks for the test by triangles.
    params[i]->SetOwner(static_cast<QLXModifier*>(source.get()));
    params[i]->AttachModel(models[i].get());
    params[i]->SetMode(collision::kMesh);
  }
  // B stands upright, in a plane of constant x.
  auto place = [&](float x) {
    // The quarter turn is applied after the translation in the product, so it turns B about its
    // own centre and leaves that centre at x. The square then spans y and z from -1 to 1.
    QLXSGMatrix at = translation(x, 0, 0);
    at.postRotateY(3.14159265f / 2);
    models[1]->SetLocalMatrix(&at);
  };
  place(5);
  // Captured only after place(5), so the recorded transform is the upright one and the later move
  // is a plain shift along x.
  params[1]->CaptureTransform();
  Ref<QLXCollisionManager> collisions;
  scheduler->GetCollisionManager(&collisions);
  auto* manager = dynamic_cast<CQLXCollisionManager*>(collisions.get());
  // A first step while the models are apart, so that the next one has only the move from 5 to 0.5
  // to deal with.
  ASSERT_EQ(manager->SystemStep(100), qlx::kOk);
  // From 5 to 0.5: sub-steps at 3.5, 2 and 0.5; only the last cuts A. Backed off from 0.5 towards 2, B is clear of
  // A (whose edge is at x = 1) first at 0.6 of the way: 2 - 1.5 * 0.6 = 1.1.
  place(0.5f);
  ASSERT_EQ(manager->SystemStep(200), qlx::kOk);
  QLXSGMatrix world;
  models[1]->GetWorldMatrix(&world);
  EXPECT_NEAR(world.column(3).x, 1.1f, 1e-5f);
  // Only B moved, so only B is set back; A must remain at the origin.
  models[0]->GetWorldMatrix(&world);
  EXPECT_NEAR(world.column(3).x, 0, 1e-6f);
}

}  // namespace
}  // namespace ruvi
