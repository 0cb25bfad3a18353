// The skeleton modifier: its skeleton described bone by bone, weights packed and read back through the per-mesh
// cursor, pragma command lines, and the meshes skinned at a draw.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/bones/bones_manager.h"
#include "3d/animation/character/character.h"
#include "3d/animation/mixer/mixer_construct.h"
#include "3d/animation/mixer/motion_mixer.h"
#include "3d/animation/motion/motion.h"
#include "3d/animation/skeleton/pragma.h"
#include "3d/animation/skeleton/skeleton_modifier.h"
#include "3d/animation/skeleton/skeleton_param.h"
#include "3d/animation/skin/skin.h"
#include "3d/animation/skin/skin_meshes.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"
#include "3d/render/recording/recording_layer.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/scene_fixture.h"
#include "3d/scene/schedule/scheduler.h"
#include "support/progressive_mesh.h"

namespace ruvi {
namespace {

constexpr QLXRESULT kMissingBone = QLXRESULT(0x8000000Au);

QLXBoneInfo boneInfo(const char* name, int32_t parent, QLXVector3 displacement = {}) {
  QLXBoneInfo info;
  info.name = name;
  info.parent = parent;
  info.displacement = displacement;
  return info;
}

Ref<CQLXSkeletonModifier> bonesPlayer() {
  auto modifier = makeRef<CQLXSkeletonModifier>();
  EXPECT_EQ(modifier->ChooseMode(CQLXSkeletonModifier::Mode::kBones), qlx::kOk);
  EXPECT_EQ(modifier->SetSceneGraph(nullptr), qlx::kOk);
  return modifier;
}

using testing_skin::meshOf;
using testing_skin::positionOf;

void expectNear(QLXVector3 actual, QLXVector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(SkeletonDescription, BonesRoundTripTheirReferencePoseLimitsFlagsAndJoints) {
  auto modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  QLXBoneInfo hip = boneInfo("Hip", -1, {0, 1, 0});
  QLXBoneInfo knee = boneInfo("Knee", 0, {2, 0, 0});
  knee.length = 1.5f;
  knee.rotation = QLXQuaternion::axisAngle({0, 0, 1}, 0.5f);
  knee.flags =
      QLXBoneInfo::kActiveX | QLXBoneInfo::kLimitedX << 2 | QLXBoneInfo::kNoAutoLink | QLXBoneInfo::kNoJointFitting;
  knee.minimum[2] = -0.25f;
  knee.maximum[2] = 1.25f;
  for (int i = 0; i < 8; ++i) knee.joints[i] = 0.5f + float(i);
  knee.linkTarget = 0;
  ASSERT_EQ(skeleton.SetBoneInfo(0, hip), qlx::kOk);
  ASSERT_EQ(skeleton.SetBoneInfo(1, knee), qlx::kOk);
  // The pose moves; the description keeps the reference pose.
  modifier->GetCharacter()->GetBone(1)->pose.displacement = {9, 9, 9};

  QLXBoneInfo out;
  ASSERT_EQ(skeleton.GetBoneInfo(1, &out), qlx::kOk);
  EXPECT_EQ(out.name, "Knee");
  EXPECT_EQ(out.parent, 0);
  EXPECT_EQ(out.length, 1.5f);
  expectNear(out.displacement, {2, 0, 0});
  EXPECT_NEAR(out.rotation.z, knee.rotation.z, 1e-6f);
  EXPECT_EQ(out.flags, knee.flags);
  EXPECT_EQ(out.minimum[2], -0.25f);
  EXPECT_EQ(out.maximum[2], 1.25f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out.joints[i], knee.joints[i]) << i;
  EXPECT_EQ(out.linkTarget, 0);
  ASSERT_EQ(skeleton.GetBoneInfo(0, &out), qlx::kOk);
  EXPECT_EQ(out.parent, -1);
  int32_t index = -1;
  EXPECT_EQ(modifier->GetBoneIndex("Knee", &index), qlx::kOk);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(modifier->GetBoneIndex("Ankle", &index), qlx::kNotFound);
  EXPECT_EQ(index, 1);
}

TEST(SkeletonDescription, MissingParentsAndLinksAndSelfParentsAreRefused) {
  auto modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  ASSERT_EQ(skeleton.SetBoneInfo(0, boneInfo("Root", -1)), qlx::kOk);
  EXPECT_EQ(skeleton.SetBoneInfo(1, boneInfo("Orphan", 7)), kMissingBone);
  EXPECT_EQ(skeleton.SetBoneInfo(2, boneInfo("Self", 2)), kMissingBone);
  QLXBoneInfo link = boneInfo("Link", 0);
  link.flags |= QLXBoneInfo::kIsLink;
  link.linkTarget = 9;
  EXPECT_EQ(skeleton.SetBoneInfo(3, link), kMissingBone);
  QLXBoneInfo out;
  EXPECT_EQ(skeleton.GetBoneInfo(5, &out), qlx::kOutOfRange);
  // Neither bone hangs in the tree, so the walk over the character does not meet them.
  EXPECT_EQ(modifier->GetCharacter()->GetBone(1)->parent(), nullptr);
  EXPECT_EQ(modifier->GetCharacter()->GetBone(2)->parent(), nullptr);
}

TEST(SkeletonDescription, ABoneDescribedTwiceKeepsItsPlaceInTheTree) {
  auto modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  ASSERT_EQ(skeleton.SetBoneInfo(0, boneInfo("A", -1)), qlx::kOk);
  ASSERT_EQ(skeleton.SetBoneInfo(1, boneInfo("B", -1)), qlx::kOk);
  ASSERT_EQ(skeleton.SetBoneInfo(2, boneInfo("C", 0)), qlx::kOk);
  ASSERT_EQ(skeleton.SetBoneInfo(2, boneInfo("C2", 1)), qlx::kOk);
  QLXBoneInfo out;
  ASSERT_EQ(skeleton.GetBoneInfo(2, &out), qlx::kOk);
  EXPECT_EQ(out.name, "C2");
  EXPECT_EQ(out.parent, 0);
}

struct Packed {
  Ref<CQLXSkeletonModifier> modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  Packed() {
    skeleton.SetBoneInfo(0, boneInfo("A", -1));
    skeleton.SetBoneInfo(1, boneInfo("B", 0));
    EXPECT_EQ(skeleton.AllocateVertexWeights(0, 3, 5), qlx::kOk);
    const uint32_t bones[] = {0, 1};
    const float weights[] = {0.75f, 0.25f};
    EXPECT_EQ(skeleton.SetVertexWeights(0, 0, 1, bones, weights), qlx::kOk);
    EXPECT_EQ(skeleton.SetVertexWeights(2, 0, 2, bones, weights), qlx::kOk);
    EXPECT_EQ(skeleton.SetVertexWeights(5, 0, 2, bones, weights), qlx::kOk);
  }
};

TEST(PackedWeights, TheCursorWalksForwardRewindsAndLandsOnTheNextHigherVertex) {
  Packed p;
  uint32_t bones[2] = {};
  float weights[2] = {};
  uint32_t count = 9;
  EXPECT_EQ(p.skeleton.GetWeightCount(0, &count), qlx::kOk);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(p.skeleton.GetVertexWeights(2, 0, 2, bones, weights), qlx::kOk);
  EXPECT_EQ(bones[1], 1u);
  EXPECT_EQ(weights[0], 0.75f);
  EXPECT_EQ(p.skeleton.GetVertexWeights(5, 0, 2, bones, weights), qlx::kOk);
  EXPECT_EQ(p.skeleton.GetVertexWeights(0, 0, 1, bones, weights), qlx::kOk);
  EXPECT_EQ(bones[0], 0u);
  EXPECT_EQ(p.skeleton.GetVertexWeights(3, 0, 2, bones, weights), qlx::kNotFound);
  EXPECT_EQ(p.skeleton.GetVertexWeightCount(3, 0, &count), qlx::kOk);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(p.skeleton.GetVertexWeightCount(2, 0, &count), qlx::kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(p.skeleton.GetVertexWeights(2, 0, 1, bones, weights), qlx::kWrongState);
  EXPECT_EQ(p.skeleton.GetVertexWeights(6, 0, 1, bones, weights), qlx::kNotInitialised);
  EXPECT_EQ(p.skeleton.GetVertexWeights(0, 3, 1, bones, weights), qlx::kOutOfRange);

  const uint32_t replacement[] = {1, 0};
  const float replaced[] = {0.5f, 0.5f};
  EXPECT_EQ(p.modifier->description().ReplaceVertexWeights(2, 0, 2, replacement, replaced), qlx::kOk);
  EXPECT_EQ(p.skeleton.GetVertexWeights(2, 0, 2, bones, weights), qlx::kOk);
  EXPECT_EQ(bones[0], 1u);
  EXPECT_EQ(weights[1], 0.5f);
  EXPECT_EQ(p.skeleton.ReplaceVertexWeights(2, 0, 0, replacement, replaced), qlx::kOutOfRange);
}

// Counts and indices come from the file: none may write past what was allocated.
TEST(PackedWeights, WritesOutsideTheAllocationOrOutOfOrderAreRefused) {
  Packed p;
  const uint32_t bones[] = {0, 1, 0};
  const float weights[] = {0.5f, 0.25f, 0.25f};
  struct Case {
    uint32_t vertex, mesh, count;
    QLXRESULT expected;
  } cases[] = {
      {1, 0, 1, qlx::kWrongState},  // behind the two already packed... and behind the last
      {6, 0, 1, qlx::kOutOfRange},  // the vertex room of 3 is used up
      {0, 1, 1, qlx::kOutOfRange},  // no allocation for mesh 1
      {0, 0, 0, qlx::kOk},          // nothing to write
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.skeleton.SetVertexWeights(c.vertex, c.mesh, c.count, bones, weights), c.expected) << c.vertex;
  EXPECT_EQ(p.skeleton.AllocateVertexWeights(0, 10, 10), qlx::kWrongState);
  // A weight total smaller than the weights written stops at the total.
  ASSERT_EQ(p.skeleton.AllocateVertexWeights(1, 10, 2), qlx::kOk);
  EXPECT_EQ(p.skeleton.SetVertexWeights(0, 1, 3, bones, weights), qlx::kOutOfRange);
  const uint32_t wide[] = {0x10000};
  EXPECT_EQ(p.skeleton.SetVertexWeights(0, 1, 1, wide, weights), qlx::kOutOfRange);
}

// The weights arrive before the mesh's vertices have been copied in; the rest positions come from the mesh as it
// is once it is the modifier's input, not from the empty mesh at packing time.
TEST(SkeletonModifier, PackedVerticesTakeTheirRestFromTheMeshOnceItHasArrived) {
  auto modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  skeleton.SetBoneInfo(0, boneInfo("Root", -1));
  ASSERT_EQ(skeleton.AllocateVertexWeights(0, 2, 2), qlx::kOk);
  const uint32_t bone[] = {0};
  const float one[] = {1};
  ASSERT_EQ(skeleton.SetVertexWeights(0, 0, 1, bone, one), qlx::kOk);
  ASSERT_EQ(skeleton.SetVertexWeights(1, 0, 1, bone, one), qlx::kOk);

  auto group = std::make_unique<QLXMeshGroup>();
  group->Allocate(1);
  group->SetMesh(0, meshOf({{1, 2, 3}, {4, 5, 6}}));
  auto data = makeRef<CQLXModelData>();
  data->SetMeshGroup(std::move(group), nullptr);  // without a world only the shader lists are not kept
  modifier->SetInput(data.get());
  const std::vector<QLXPackVertex>& packed = modifier->GetCharacter()->skin()->packed[0].vertices();
  expectNear(packed[1].position, {4, 5, 6});
  expectNear(packed[0].normal, {0, 0, 1});
}

// Two bones, the second 2 along x; vertex 0 follows the root alone, vertex 1 is shared 1 : 3. The root turns a
// quarter about z: its matrix is Rz; the second bone's skinning matrix is then Rz too (it turns with its parent).
// Expected positions are the plain blend w0 M0 p + w1 M1 p.
TEST(SkeletonModifier, ADrawSkinsThePoseAndTheNextDrawWithoutAMotionRestoresTheRest) {
  auto modifier = bonesPlayer();
  QLXSkeletonDescription& skeleton = modifier->description();
  skeleton.SetBoneInfo(0, boneInfo("Root", -1));
  skeleton.SetBoneInfo(1, boneInfo("Tip", 0, {2, 0, 0}));
  ASSERT_EQ(skeleton.AllocateVertexWeights(0, 2, 3), qlx::kOk);
  const uint32_t rootOnly[] = {0};
  const float one[] = {1};
  const uint32_t both[] = {0, 1};
  const float shared[] = {0.25f, 0.75f};
  ASSERT_EQ(skeleton.SetVertexWeights(0, 0, 1, rootOnly, one), qlx::kOk);
  ASSERT_EQ(skeleton.SetVertexWeights(1, 0, 2, both, shared), qlx::kOk);
  auto group = std::make_unique<QLXMeshGroup>();
  group->Allocate(1);
  group->SetMesh(0, meshOf({{1, 0, 0}, {3, 1, 0}}));
  QLXMeshGroup* meshes = group.get();
  auto data = makeRef<CQLXModelData>();
  data->SetMeshGroup(std::move(group), nullptr);  // without a world only the shader lists are not kept
  modifier->SetInput(data.get());

  // At the reference pose nothing moves.
  ASSERT_EQ(modifier->SkinPose(nullptr), qlx::kOk);
  expectNear(positionOf(*meshes, 0, 0), {1, 0, 0});
  expectNear(positionOf(*meshes, 0, 1), {3, 1, 0});

  const float quarter = float(M_PI / 2);
  modifier->GetCharacter()->GetBone(0)->pose.rotation = QLXQuaternion::axisAngle({0, 0, 1}, quarter);
  ASSERT_EQ(modifier->SkinPose(nullptr), qlx::kOk);
  expectNear(positionOf(*meshes, 0, 0), {0, 1, 0});
  expectNear(positionOf(*meshes, 0, 1), {-1, 3, 0});
  EXPECT_EQ(data->GetChangeMask() & 3u, 3u);

  EXPECT_NE(modifier->Render(nullptr, nullptr, nullptr, 0, nullptr, nullptr), qlx::kOk);
  expectNear(positionOf(*meshes, 0, 1), {3, 1, 0});
}

TEST(SkeletonModifier, APlayerIsFixedByTheFirstChoiceAndAKeyFramePlayerHasItsKeyBone) {
  auto keyFrame = makeRef<CQLXSkeletonModifier>();
  EXPECT_EQ(keyFrame->ChooseMode(CQLXSkeletonModifier::Mode::kKeyFrame), qlx::kOk);
  EXPECT_EQ(keyFrame->ChooseMode(CQLXSkeletonModifier::Mode::kBones), qlx::kNotSupported);
  EXPECT_TRUE(keyFrame->IsKeyFramePlayer());
  ASSERT_EQ(keyFrame->SetSceneGraph(nullptr), qlx::kOk);
  // A second attachment replaces the skeleton; the key bone is made again, once.
  ASSERT_EQ(keyFrame->SetSceneGraph(nullptr), qlx::kOk);
  ASSERT_EQ(keyFrame->GetBoneCount(), 1u);
  QLXBoneInfo out;
  ASSERT_EQ(keyFrame->description().GetBoneInfo(0, &out), qlx::kOk);
  EXPECT_EQ(out.name, "key");
  EXPECT_EQ(out.parent, -1);

  auto bones = bonesPlayer();
  EXPECT_EQ(bones->ChooseMode(CQLXSkeletonModifier::Mode::kKeyFrame), qlx::kNotSupported);
  EXPECT_EQ(bones->GetBoneCount(), 0u);
  bones->CountParam(true);
  bones->CountParam(true);
  bones->CountParam(false);
  EXPECT_EQ(bones->GetParamCount(), 1);
}

struct PragmaRig {
  QLXBonesManagerImpl manager;
  QLXWeightSettings regenerated;
  int regenerations = 0;
  QLXPragmaTarget target;
  PragmaRig() {
    QLXCharacter& character = *manager.GetCharacter();
    QLXBoneNode* hip = character.CreateBone();
    hip->SetName("hip");
    character.AppendChild(hip);
    character.SetBoneAtIndex(0, hip);
    target.manager = &manager;
    target.regenerateWeights = [this](const QLXWeightSettings& s) {
      regenerated = s;
      ++regenerations;
    };
  }
  bool flag(uint32_t i) {
    bool value = false;
    manager.GetBool(i, &value);
    return value;
  }
};

TEST(Pragma, CommandLinesAreRecognisedExactlyAndEverythingElseIsAMotionName) {
  struct Case {
    const char* text;
    bool command;
    bool ikOn;
  } cases[] = {
      {"pragma setbool(15,1)", true, true},
      {"pragma setbool (15,1)", false, false},
      {"Pragma setbool(15,1)", false, false},
      {"pragma setbool", false, false},
      {"pragma jump(1)", false, false},
      {"walk", false, false},
      {"pragma ikchain(hip,foot)", true, true},
      {"pragma setbool(4000000000,1)", true, false},  // outside the table: ignored
      {"pragma setbool(-1,1)", true, false},
  };
  for (const Case& c : cases) {
    PragmaRig rig;
    EXPECT_EQ(qlxRunPragma(c.text, rig.target), c.command) << c.text;
    EXPECT_EQ(rig.flag(bones::kRunIK), c.ikOn) << c.text;
  }
}

TEST(Pragma, PropertiesTakeTheirDefaultsWhereValuesAreMissing) {
  PragmaRig rig;
  rig.manager.SetFloat(8, 3);
  EXPECT_TRUE(qlxRunPragma("pragma setfloat(8)", rig.target));
  float value = -1;
  rig.manager.GetFloat(8, &value);
  EXPECT_EQ(value, 0);
  // Counts are taken as given up to what a frame can afford.
  struct Count {
    const char* text;
    uint32_t index;
    int32_t expected;
  } counts[] = {{"pragma setinteger(6,12)", 6, 12},
                {"pragma setinteger(6,2000000000)", 6, 100},
                {"pragma setinteger(2,-5)", 2, 0},
                {"pragma setinteger(2,1000)", 2, 32}};
  for (const Count& c : counts) {
    EXPECT_TRUE(qlxRunPragma(c.text, rig.target));
    int32_t value = -1;
    rig.manager.GetInteger(c.index, &value);
    EXPECT_EQ(value, c.expected) << c.text;
  }

  EXPECT_TRUE(qlxRunPragma("pragma enhance()", rig.target));
  ASSERT_EQ(rig.regenerations, 1);
  EXPECT_FALSE(rig.regenerated.regenerate);
  EXPECT_FALSE(rig.regenerated.removeRogue);
  EXPECT_TRUE(rig.regenerated.smooth);
  EXPECT_TRUE(rig.regenerated.boneLinks);
  EXPECT_EQ(rig.regenerated.linksPerBone, 4);
  EXPECT_EQ(rig.regenerated.falloff, 0.2f);
  EXPECT_EQ(rig.regenerated.toleranceA, 0.001f);
  EXPECT_EQ(rig.regenerated.toleranceB, 100.0f);
  EXPECT_TRUE(qlxRunPragma("pragma enhance(1,0,0,1,2,0.5)", rig.target));
  EXPECT_TRUE(rig.regenerated.regenerate);
  EXPECT_FALSE(rig.regenerated.smooth);
  EXPECT_EQ(rig.regenerated.linksPerBone, 2);
  EXPECT_EQ(rig.regenerated.falloff, 0.5f);
  EXPECT_EQ(rig.regenerated.toleranceB, 100.0f);
}

TEST(Pragma, JointLimitsNeedAllTheirValuesAndABone) {
  PragmaRig rig;
  const QLXJointConstraint& limits = rig.manager.GetCharacter()->GetBone(0)->bone().rotationConstraint;
  EXPECT_TRUE(qlxRunPragma("pragma constraints(0,1,0,1,1,1,0,-1,-2,-3,1,2)", rig.target));
  EXPECT_FALSE(limits.limited[0]);
  EXPECT_TRUE(qlxRunPragma("pragma constraints(5,1,0,1,1,1,0,-1,-2,-3,1,2,3)", rig.target));
  EXPECT_FALSE(limits.limited[0]);
  EXPECT_TRUE(qlxRunPragma("pragma constraints(0,1,0,1,1,1,0,-1,-2,-3,1,2,3)", rig.target));
  EXPECT_TRUE(limits.active[0]);
  EXPECT_FALSE(limits.active[1]);
  EXPECT_TRUE(limits.limited[1]);
  EXPECT_FALSE(limits.limited[2]);
  EXPECT_EQ(limits.minimum[2], -3);
  EXPECT_EQ(limits.maximum[2], 3);
}

TEST(Pragma, ALongBoneNameIsCutAndADetachedTargetChangesNothing) {
  PragmaRig rig;
  const std::string longName(130, 'h');
  EXPECT_TRUE(qlxRunPragma("pragma ikchain(" + longName + ",hip)", rig.target));
  EXPECT_TRUE(rig.flag(bones::kRunIK));

  QLXPragmaTarget detached;
  EXPECT_TRUE(qlxRunPragma("pragma setbool(15,1)", detached));
  EXPECT_TRUE(qlxRunPragma("pragma enhance()", detached));
  EXPECT_FALSE(qlxRunPragma("run", detached));
}

}  // namespace
}  // namespace ruvi

namespace ruvi {
namespace {

// A world with a motion "walk" whose one track is "Root", and a mixer construct "walkMix" that plays it.
struct BindingWorld {
  Ref<QLXSceneGraph> graph;
  Ref<CQLXSkeletonModifier> modifier = makeRef<CQLXSkeletonModifier>();
  Ref<CQLXSkeletonMixer> entry = makeRef<CQLXSkeletonMixer>();

  explicit BindingWorld(bool keyFrame, Ref<QLXSceneGraph> world = nullptr) : graph(std::move(world)) {
    if (!graph) {
      auto own = makeRef<CQLXSceneGraph>();
      EXPECT_EQ(own->Initialize(nullptr), qlx::kOk);
      graph = Ref<QLXSceneGraph>(own.get());
    }
    Ref<QLXPalette> motions, mixers;
    graph->GetPalette(uint32_t(QLXPaletteType::Motions), &motions);
    graph->GetPalette(uint32_t(QLXPaletteType::Mixers), &mixers);
    auto motion = makeRef<CQLXMotionResource>();
    motion->SetSceneGraph(graph.get());
    uint32_t track = 0;
    EXPECT_EQ(motion->AddTrack("Root", &track), qlx::kOk);
    QLXKeyFrame keys[2];
    keys[1].time = 2;
    keys[1].location = {4, 0, 0};  // the root travels 2 a second along x
    EXPECT_EQ(motion->InsertKeyFrames(track, 2, keys), qlx::kOk);
    uint32_t id = 0;
    EXPECT_EQ(motions->Add("walk", &id), qlx::kOk);
    EXPECT_EQ(motions->SetResourcePtr(id, static_cast<QLXMotionResource*>(motion.get())), qlx::kOk);
    auto construct = makeRef<CQLXMixerConstruct>();
    construct->SetMotionResource(motion.get());
    EXPECT_EQ(mixers->Add("walkMix", &id), qlx::kOk);
    EXPECT_EQ(mixers->SetResourcePtr(id, static_cast<QLXMixerConstruct*>(construct.get())), qlx::kOk);

    modifier->ChooseMode(keyFrame ? CQLXSkeletonModifier::Mode::kKeyFrame : CQLXSkeletonModifier::Mode::kBones);
    EXPECT_EQ(modifier->SetSceneGraph(graph.get()), qlx::kOk);
    if (!keyFrame) {
      EXPECT_EQ(modifier->description().SetBoneInfo(0, boneInfo("Root", -1)), qlx::kOk);
    }
    EXPECT_EQ(entry->GetMotionMixer()->AssociateWithBonesManager(modifier->GetBonesManager()), qlx::kOk);
  }
};

TEST(MotionBinding, MixerConstructsBindByNameAndMotionsComeFromTheMotionPalette) {
  for (bool keyFrame : {false, true}) {
    BindingWorld world(keyFrame);
    EXPECT_EQ(world.modifier->MapMotion("walkMix", world.entry.get()), qlx::kOk) << keyFrame;
    EXPECT_EQ(world.modifier->MapMotion("walk", world.entry.get()), qlx::kNotFound) << keyFrame;
    EXPECT_EQ(world.modifier->MapMotion("run", world.entry.get()), qlx::kNotFound) << keyFrame;
    QLXMotion* motion = nullptr;
    EXPECT_EQ(world.modifier->motionSource()->GetMotion(1, &motion), qlx::kOk);
    EXPECT_TRUE(motion);
  }
  QLXPaletteMotionSource detached;
  QLXMotion* motion = nullptr;
  EXPECT_EQ(detached.GetMotion(0, &motion), qlx::kNotInitialised);
}

// A construct that holds the one below it twice, level under level, doubles the mappings with each level: a
// ladder of a few levels binds, a tall one is refused instead of taking for ever.
TEST(MotionBinding, ConstructsThatMultiplyTheirMappingsAreRefused) {
  struct Case {
    int levels;
    QLXRESULT result;
  };
  for (const Case c : {Case{5, qlx::kOk}, Case{13, qlx::kOutOfRange}}) {
    BindingWorld world(false);
    Ref<QLXPalette> motions, mixers;
    world.graph->GetPalette(uint32_t(QLXPaletteType::Motions), &motions);
    world.graph->GetPalette(uint32_t(QLXPaletteType::Mixers), &mixers);
    uint32_t id = 0;
    ASSERT_EQ(motions->Find("walk", &id), qlx::kOk);
    Ref<QLXMotionResource> walk;
    ASSERT_EQ(motions->GetResourcePtr(id, &walk), qlx::kOk);
    auto below = makeRef<CQLXMixerConstruct>();
    below->SetMotionResource(walk.get());
    for (int level = 0; level < c.levels; ++level) {
      auto above = makeRef<CQLXMixerConstruct>();
      above->AddConstruct(below.get(), "Root");
      above->AddConstruct(below.get(), "Root");
      below = above;
    }
    ASSERT_EQ(mixers->Add("ladder", &id), qlx::kOk);
    ASSERT_EQ(mixers->SetResourcePtr(id, static_cast<QLXMixerConstruct*>(below.get())), qlx::kOk);
    EXPECT_EQ(world.modifier->MapMotion("ladder", world.entry.get()), c.result) << c.levels;
  }
}

// The world above with a mesh to skin and a clock stepped by hand; notices are collected as they are posted.
struct QueueWorld : BindingWorld {
  float clock = 0;
  Ref<CQLXModelData> data = makeRef<CQLXModelData>();
  Ref<CQLXSkeletonModifierParam> param = makeRef<CQLXSkeletonModifierParam>();
  std::vector<std::string> notices;

  explicit QueueWorld(Ref<QLXSceneGraph> world = nullptr, bool keyFrame = false)
      : BindingWorld(keyFrame, std::move(world)) {
    modifier->SetClock([this] { return clock; });
    auto group = std::make_unique<QLXMeshGroup>();
    group->Allocate(1);
    group->SetMesh(0, meshOf({{1, 0, 0}}));
    data->SetMeshGroup(std::move(group), nullptr);
    modifier->SetInput(data.get());
    EXPECT_EQ(param->SetOwner(static_cast<QLXModifier*>(modifier.get())), qlx::kOk);
    param->noticeHook = [this](const QLXMotionNotice& n) {
      notices.push_back((n.started ? "start " : "end ") + n.name + " " + std::to_string(n.time).substr(0, 4));
    };
  }
  void stepTo(float t) {
    clock = t;
    EXPECT_EQ(modifier->Step(nullptr, param.get()), qlx::kOk);
  }
};

TEST(MotionQueue, AMotionStartsAtTheNextStepIsHeldAtItsEndAndLeavesWithItsEndNotice) {
  QueueWorld world;
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  EXPECT_EQ(world.param->GetPlayListCount(), 1u);
  EXPECT_TRUE(world.notices.empty());
  world.stepTo(0.5f);
  world.stepTo(1.5f);
  float local = 0;
  ASSERT_EQ(world.param->GetCurrentTime(0, &local), qlx::kOk);
  EXPECT_FLOAT_EQ(local, 1.5f);
  EXPECT_EQ(world.param->GetCurrentTime(5, &local), qlx::kOutOfRange);
  world.stepTo(2.5f);
  EXPECT_EQ(world.notices, (std::vector<std::string>{"start walkMix 0.50", "end walkMix 2.00"}));
  EXPECT_EQ(world.param->GetPlayListCount(), 0u);
  ASSERT_EQ(world.param->GetFinishedCount(), 1u);
  // Finished entries go once their local time passes 20 seconds and the cross-fade no longer reads them.
  world.stepTo(21.9f);
  EXPECT_EQ(world.param->GetFinishedCount(), 1u);
  world.stepTo(22.1f);
  EXPECT_EQ(world.param->GetFinishedCount(), 1u);
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  world.stepTo(22.2f);
  EXPECT_EQ(world.param->GetFinishedCount(), 0u);
  EXPECT_EQ(world.notices.size(), 3u);
}

TEST(MotionQueue, PlayQueueAndRemoveKeepTheListsAsTheyShouldBe) {
  QueueWorld world;
  const bool loop = true;
  QLXPlayOptions looping;
  looping.loop = &loop;
  ASSERT_EQ(world.param->Queue("walkMix", looping), qlx::kOk);
  ASSERT_EQ(world.param->Queue("walkMix", {}), qlx::kOk);
  // A pragma line and an unknown motion change neither list.
  EXPECT_EQ(world.param->Play("pragma setbool(15,1)", {}, false), qlx::kOk);
  EXPECT_EQ(world.param->Play("run", {}, false), qlx::kNotFound);
  EXPECT_EQ(world.param->GetPlayListCount(), 2u);
  bool ik = false;
  world.param->GetBonesManager()->GetBool(bones::kRunIK, &ik);
  EXPECT_TRUE(ik);

  // The looping head never ends: at 5.3 seconds it is 1.3 into its third loop.
  world.stepTo(0.1f);
  world.stepTo(5.3f);
  float local = 0;
  ASSERT_EQ(world.param->GetCurrentTime(0, &local), qlx::kOk);
  EXPECT_NEAR(local, 1.3f, 1e-4f);
  EXPECT_EQ(world.param->GetPlayListCount(), 2u);

  EXPECT_EQ(world.param->RemoveEntry(1), qlx::kOk);
  EXPECT_EQ(world.param->RemoveEntry(0), qlx::kOk);
  EXPECT_EQ(world.param->RemoveEntry(0), qlx::kOutOfRange);
  EXPECT_EQ(world.param->GetFinishedCount(), 2u);
  world.stepTo(5.4f);
  EXPECT_EQ(world.notices, (std::vector<std::string>{"start walkMix 0.10", "end walkMix 1.40"}));

  // The same owner again changes nothing; a new owner takes the queued names.
  ASSERT_EQ(world.param->Queue("walkMix", looping), qlx::kOk);
  EXPECT_EQ(world.param->SetOwner(static_cast<QLXModifier*>(world.modifier.get())), 4);
  EXPECT_EQ(world.modifier->GetParamCount(), 1);
  BindingWorld other(false);
  ASSERT_EQ(world.param->SetOwner(static_cast<QLXModifier*>(other.modifier.get())), qlx::kOk);
  EXPECT_EQ(world.modifier->GetParamCount(), 0);
  EXPECT_EQ(other.modifier->GetParamCount(), 1);
  ASSERT_EQ(world.param->GetPlayListCount(), 1u);
  EXPECT_EQ(world.param->GetPlayListEntry(0)->GetName(), "walkMix");
  EXPECT_TRUE(*world.param->GetPlayListEntry(0)->GetLoop());
  world.param->SetOwner(nullptr);
}

// A notice's handler runs at once and may play, remove, detach or let go of the parameter; the step goes on
// with what is left, and the notices still match the entries that started.
TEST(MotionQueue, HandlersThatChangeTheQueueDuringANoticeLeaveItSound) {
  enum class Act { kRemove, kPlay, kDetach, kRelease };
  struct Case {
    const char* on;  // the notice that acts
    Act act;
    uint32_t playing;  // entries left after the last step
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"start", Act::kRemove, 0, {"start walkMix 0.50", "end walkMix 0.50"}},
      {"end", Act::kPlay, 1, {"start walkMix 0.50", "end walkMix 2.00", "start walkMix 0.50"}},
      {"start", Act::kDetach, 0, {"start walkMix 0.50"}},
      {"end", Act::kDetach, 0, {"start walkMix 0.50", "end walkMix 2.00"}},
      {"start", Act::kRelease, 0, {"start walkMix 0.50"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.on) + " " + std::to_string(int(c.act)));
    QueueWorld world;
    CQLXSkeletonModifierParam* param = world.param.get();
    auto model = makeRef<CQLXModel>();
    std::vector<std::string> notices;
    bool acted = false;
    param->noticeHook = [&](const QLXMotionNotice& n) {
      notices.push_back((n.started ? "start " : "end ") + n.name + " " + std::to_string(n.time).substr(0, 4));
      if (acted || (n.started ? "start" : "end") != std::string(c.on)) return;
      acted = true;
      switch (c.act) {
        case Act::kRemove: EXPECT_EQ(param->RemoveEntry(0), qlx::kOk); break;
        case Act::kPlay: EXPECT_EQ(param->Play("walkMix", {}, false), qlx::kOk); break;
        case Act::kDetach: param->SetOwner(nullptr); break;
        case Act::kRelease: world.param = nullptr; break;
      }
    };
    Ref<CQLXSkeletonModifierParam> keep(param);
    ASSERT_EQ(param->Play("walkMix", {}, false), qlx::kOk);
    if (c.act == Act::kRelease) keep = nullptr;  // only the world holds it until its handler lets go
    for (float t : {0.5f, 1.0f, 2.5f, 3.0f, 3.5f}) {
      world.clock = t;
      // The world's task and the draw reach the parameter by plain pointer.
      if (!world.param && !keep) break;
      EXPECT_EQ(world.modifier->Step(model.get(), param), qlx::kOk);
      if (!world.param && !keep) break;
      EXPECT_EQ(world.modifier->Animate(true, model.get(), param), qlx::kOk);
    }
    EXPECT_TRUE(acted);
    EXPECT_EQ(notices, c.notices);
    if (world.param) {
      EXPECT_EQ(world.param->GetPlayListCount(), c.playing);
    }
  }
}

// In a world the parameter's task steps the queue on the world's clock; a second world replaces the task.
TEST(MotionQueue, TheWorldsStepsDriveTheQueueThroughTheParametersTask) {
  uint32_t now = 1000;
  auto services = makeRef<CQLXCoreServices>([&] { return now; });
  ASSERT_EQ(services->Initialize(), qlx::kOk);
  Ref<QLXSceneGraph> graph;
  ASSERT_EQ(services->GetSceneGraph(&graph), qlx::kOk);
  Ref<QLXScheduler> scheduler;
  ASSERT_EQ(services->GetScheduler(&scheduler), qlx::kOk);
  QueueWorld world(graph);
  world.modifier->SetClock({});
  ASSERT_EQ(world.param->SetSceneGraph(graph.get()), qlx::kOk);
  ASSERT_EQ(world.param->SetSceneGraph(graph.get()), qlx::kOk);
  scheduler->SetRunning(true, false);
  bool fired = false;
  scheduler->Service(&fired);
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  for (int frame = 0; frame < 12; ++frame) {
    now += 250;
    scheduler->Service(&fired);
  }
  ASSERT_EQ(world.notices.size(), 2u);
  EXPECT_EQ(world.notices[0].substr(0, 13), "start walkMix");
  EXPECT_EQ(world.notices[1], "end walkMix 2.00");
  EXPECT_EQ(world.param->GetPlayListCount(), 0u);
}

// The root's travel moves the model node, unless the root is locked.
TEST(MotionQueue, TheModelNodeTravelsWithTheRootUnlessTheRootIsLocked) {
  struct Case {
    bool keyFrame, locked;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    const bool locked = c.locked;
    QueueWorld world(nullptr, c.keyFrame);
    auto model = makeRef<CQLXModel>();
    world.param->rootLock = locked;
    ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
    world.clock = 0.25f;
    world.modifier->Step(model.get(), world.param.get());
    QLXSGMatrix before;
    model->GetLocalMatrix(&before);
    world.clock = 1.25f;
    world.modifier->Step(model.get(), world.param.get());
    QLXSGMatrix after;
    model->GetLocalMatrix(&after);
    const float travelled = after.toMatrix4x4().translationPart().x - before.toMatrix4x4().translationPart().x;
    EXPECT_NEAR(travelled, locked ? 0.0f : 2.0f, 1e-4f) << c.keyFrame << locked;
  }
}

// With the world's skeleton display on, a draw sends the bones as lines, placed by the model's place in the world,
// and leaves the layer's modes as it found them: a model 3 along x stands 3 along, and in a group moved 5 along it
// stands 8 along, the group's move included.
TEST(SkeletonModifier, TheSkeletonDisplayDrawsLinesWhereTheModelStandsAndRestoresTheLayer) {
  for (const float groupX : {0.0f, 5.0f}) {
    const Ref<CQLXSceneGraph> graph = testing_scene::makeWorld();
    QueueWorld world(Ref<QLXSceneGraph>(graph.get()));
    QLXBoneInfo tip = boneInfo("Tip", 0, {2, 0, 0});
    tip.length = 2;
    world.modifier->description().SetBoneInfo(1, tip);
    world.param->SetOwner(nullptr);
    ASSERT_EQ(world.param->SetOwner(static_cast<QLXModifier*>(world.modifier.get())), qlx::kOk);
    world.graph->SetDebugFlags(0x4000);
    const Ref<QLXNode> root = testing_scene::worldRoot(graph.get());
    const auto group = testing_scene::addNode<CQLXGroup>(graph.get(), "g", root.get());
    const auto model = testing_scene::addNode<CQLXModel>(graph.get(), "m", group.get());
    const QLXSGMatrix moved = testing_scene::translation(groupX, 0, 0), local = testing_scene::translation(3, 0, 0);
    group->SetLocalMatrix(&moved);
    model->SetLocalMatrix(&local);
    Ref<CQLXRecordingRenderLayer> layer = CQLXRecordingRenderLayer::Create();
    uint32_t polygonMode = 0, cullMode = 0;
    layer->GetPolygonMode(&polygonMode);
    layer->GetCullMode(&cullMode);
    world.modifier->Render(layer.get(), model.get(), world.param.get(), 0, nullptr, nullptr);
    // The model matrix in force at the first line drawn.
    std::string matrix;
    for (const std::string& call : layer->calls()) {
      if (call.starts_with("DrawLines")) break;
      if (call.starts_with("SetModelMatrix")) matrix = call;
    }
    EXPECT_FALSE(layer->callsTo("DrawLines").empty());
    EXPECT_EQ(matrix, fmt::format("SetModelMatrix [1 0 0 0 0 1 0 0 0 0 1 0 {} 0 0 1]", groupX + 3)) << groupX;
    uint32_t after = 0;
    layer->GetPolygonMode(&after);
    EXPECT_EQ(after, polygonMode);
    layer->GetCullMode(&after);
    EXPECT_EQ(after, cullMode);
  }
}

// A looping walk that keeps the root's travel along x goes on travelling across the loop, at 2 a second.
TEST(MotionQueue, ALoopingWalkCarriesItsTravelAcrossTheLoop) {
  QueueWorld world;
  auto model = makeRef<CQLXModel>();
  world.param->keepFlags = 1;
  const bool loop = true;
  QLXPlayOptions looping;
  looping.loop = &loop;
  ASSERT_EQ(world.param->Play("walkMix", looping, false), qlx::kOk);
  auto x = [&] {
    QLXSGMatrix local;
    model->GetLocalMatrix(&local);
    return local.toMatrix4x4().translationPart().x;
  };
  std::vector<float> positions;
  for (float t : {0.25f, 1.25f, 2.25f, 3.25f}) {
    world.clock = t;
    world.modifier->Step(model.get(), world.param.get());
    positions.push_back(x());
  }
  for (size_t i = 1; i < positions.size(); ++i) EXPECT_NEAR(positions[i] - positions[i - 1], 2.0f, 1e-3f) << i;
}

// Once its last motion has ended the model stays where the motion took it.
TEST(MotionQueue, TheModelRestsWhereItsLastMotionLeftIt) {
  QueueWorld world;
  auto model = makeRef<CQLXModel>();
  world.param->phase = 1;  // drawn already
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  auto x = [&] {
    QLXSGMatrix local;
    model->GetLocalMatrix(&local);
    return local.toMatrix4x4().translationPart().x;
  };
  std::vector<float> positions;
  for (float t : {0.25f, 1.0f, 2.5f, 3.0f, 4.0f}) {
    world.clock = t;
    world.modifier->Step(model.get(), world.param.get());
    positions.push_back(x());
  }
  EXPECT_EQ(world.param->GetPlayListCount(), 0u);
  EXPECT_NEAR(positions[2] - positions[0], 3.5f, 1e-3f);  // from 0.25 s to the end at 2 s
  EXPECT_NEAR(positions[3], positions[2], 1e-4f);
  EXPECT_NEAR(positions[4], positions[2], 1e-4f);
}

// A motion played over one that is playing takes over from where the root stands: the model goes on from there
// at the new motion's pace instead of jumping back to the new motion's start.
TEST(MotionQueue, ANewHeadTakesOverWhereTheRootStands) {
  QueueWorld world;
  auto model = makeRef<CQLXModel>();
  world.param->keepFlags = 1;
  world.param->blendTime = 0;
  world.param->phase = 1;
  auto x = [&] {
    QLXSGMatrix local;
    model->GetLocalMatrix(&local);
    return local.toMatrix4x4().translationPart().x;
  };
  auto stepTo = [&](float t) {
    world.clock = t;
    world.modifier->Step(model.get(), world.param.get());
    return x();
  };
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  stepTo(0.25f);
  const float before = stepTo(1.25f);
  ASSERT_EQ(world.param->Play("walkMix", {}, false), qlx::kOk);
  const float atChange = stepTo(1.3f);
  const float after = stepTo(1.8f);
  EXPECT_NEAR(atChange - before, 0.1f, 1e-3f);
  EXPECT_NEAR(after - atChange, 1.0f, 1e-3f);
}

// Across a loop jump only the kept rotation axes carry the loop's turn: a root that turns 60 degrees about z and
// 40 about x in each loop, with only z kept, re-expresses the root that stood at the loop's end by the x turn alone.
TEST(MotionQueue, ALoopCarriesTheTurnOfItsKeptAxesOnly) {
  QueueWorld world;
  const float degrees = 3.14159265f / 180;
  const QLXQuaternion aboutX = QLXQuaternion::axisAngle({1, 0, 0}, 40 * degrees);
  const QLXQuaternion turn = QLXQuaternion::axisAngle({0, 0, 1}, 60 * degrees) * aboutX;
  auto motion = makeRef<CQLXMotionResource>();
  motion->SetSceneGraph(world.graph.get());
  uint32_t track = 0, id = 0;
  ASSERT_EQ(motion->AddTrack("Root", &track), qlx::kOk);
  QLXKeyFrame keys[2];
  keys[1].time = 2;
  keys[1].rotation = turn;
  ASSERT_EQ(motion->InsertKeyFrames(track, 2, keys), qlx::kOk);
  Ref<QLXPalette> motions, mixers;
  world.graph->GetPalette(uint32_t(QLXPaletteType::Motions), &motions);
  world.graph->GetPalette(uint32_t(QLXPaletteType::Mixers), &mixers);
  ASSERT_EQ(motions->Add("turn", &id), qlx::kOk);
  ASSERT_EQ(motions->SetResourcePtr(id, static_cast<QLXMotionResource*>(motion.get())), qlx::kOk);
  auto construct = makeRef<CQLXMixerConstruct>();
  construct->SetMotionResource(motion.get());
  ASSERT_EQ(mixers->Add("turnMix", &id), qlx::kOk);
  ASSERT_EQ(mixers->SetResourcePtr(id, static_cast<QLXMixerConstruct*>(construct.get())), qlx::kOk);

  world.param->keepFlags = 0x40;  // keep the turn about z
  const bool loop = true;
  QLXPlayOptions looping;
  looping.loop = &loop;
  ASSERT_EQ(world.param->Play("turnMix", looping, false), qlx::kOk);
  world.clock = 0.1f;
  world.param->StepQueue();
  // The root stands at the loop's end when the loop jumps.
  QLXTransform atEnd;
  atEnd.setRotation(turn);
  world.param->previousRoot = atEnd;
  world.clock = 2.05f;
  world.param->StepQueue();
  const QLXQuaternion carried = world.param->previousRoot.rotation();
  const float sign = carried.w < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * carried.w, std::cos(20 * degrees), 1e-5f);
  EXPECT_NEAR(sign * carried.x, std::sin(20 * degrees), 1e-5f);
  EXPECT_NEAR(carried.y, 0.0f, 1e-5f);
  EXPECT_NEAR(carried.z, 0.0f, 1e-5f);
}

// A skeleton's reach is measured on the whole of a progressive mesh, however far it is refined at the time, and
// the mesh is left at the resolution it had.
TEST(SkeletonModifier, TheExtentCountsEveryVertexOfTheFullResolution) {
  auto graph = makeRef<CQLXSceneGraph>();
  ASSERT_EQ(graph->Initialize(nullptr), qlx::kOk);
  const Ref<CQLXModelResource> resource =
      testing_pmesh::addResource(*graph, "hull", testing_pmesh::makeParts({testing_pmesh::MeshPlan{}}));
  QLXModifier& head = *resource;
  const Ref<QLXModelData> data = head.GetInput();
  QLXMeshGroup* group = nullptr;
  ASSERT_EQ(data->GetMeshGroup(&group), qlx::kOk);
  QLXMesh* mesh = group->GetMesh(0);
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  float farthest = 0;
  for (uint32_t v = 0; v < mesh->GetMaxNumVertices(); ++v, it.Next())
    farthest = std::max(farthest, it.GetPosition()->length());
  mesh->SetNumVertices(3);

  auto skeleton = makeRef<CQLXSkeletonModifier>();
  skeleton->ChooseMode(CQLXSkeletonModifier::Mode::kBones);
  ASSERT_EQ(skeleton->SetSceneGraph(graph.get()), qlx::kOk);
  ASSERT_EQ(skeleton->description().SetBoneInfo(0, boneInfo("Root", -1)), qlx::kOk);
  head.SetNextModifier(skeleton.get());
  EXPECT_FLOAT_EQ(skeleton->MeasureExtent(), farthest);
  EXPECT_EQ(mesh->GetNumVertices(), 3u);
}

}  // namespace
}  // namespace ruvi
