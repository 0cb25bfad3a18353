// Skin weights generated from geometry and bones, joints fitted to the skinned vertices, and link weights.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/bones/bone_links.h"
#include "3d/animation/character/character.h"
#include "3d/animation/skin/joint_fitting.h"
#include "3d/animation/skin/skin.h"
#include "3d/animation/skin/skin_meshes.h"
#include "3d/animation/skin/weight_generation.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {
namespace {

// Builds a two-bone arm and small meshes, runs the weight and joint functions on them singly or
// through qlxRegenerateWeights, and checks the records and joint sizes that come out. The weight
// functions pass their work along in the skin's weight list, each reading or changing what the one
// before left there. Some tests put hand-made records straight into that list; others let
// qlxCalcWeights fill it. The mesh builder here also takes faces, which the tests of smoothing and
// of rogue islands supply to connect the vertices.
std::unique_ptr<QLXMeshInterleaved> meshOf(const std::vector<QLXVector3>& positions,
                                           const std::vector<QLXMeshFace>& faces = {}) {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  EXPECT_EQ(mesh->Allocate(vertex::kPositions | vertex::kNormals, uint32_t(positions.size()),
                           uint32_t(std::max<size_t>(faces.size(), 1))),
            qlx::kOk);
  mesh->SetNumVertices(uint32_t(positions.size()));
  mesh->SetNumFaces(uint32_t(faces.size()));
  QLXVertexIter it;
  mesh->GetVertexIter(it);
  for (QLXVector3 p : positions) {
    *it.GetPosition() = p;
    *it.GetNormal() = {0, 1, 0};
    it.Next();
  }
  std::copy(faces.begin(), faces.end(), mesh->GetFaceData());
  return mesh;
}

using testing_skin::record;

// "Upper" from the origin along x, length 2, with "Lower" at its tip, also length 2.
struct Arm {
  QLXCharacter character;
  QLXBoneNode* upper;
  QLXBoneNode* lower;
  QLXMeshGroup group;
  QLXSkin& skin = *character.skin();
  Arm(const std::string& upperName = "Upper", const std::string& lowerName = "Lower") {
    upper = character.CreateBone();
    upper->SetName(upperName);
    upper->bone().length = 2;
    character.AppendChild(upper);
    character.SetBoneAtIndex(0, upper);
    lower = character.CreateBone();
    lower->SetName(lowerName);
    lower->bone().index = 1;
    lower->bone().length = 2;
    // Lower gets no displacement: its place at x = 2 follows from Upper's length, so that is set
    // before the references and transforms are stored.
    upper->AppendChild(lower);
    character.SetBoneAtIndex(1, lower);
    character.StoreReferences();
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
    skin.input = skin.output = &group;
  }
};

TEST(WeightGeneration, FilteringMergesBonesAndDropsWhatPointsNowhere) {
  Arm arm;
  arm.group.Allocate(1);
  arm.group.SetMesh(0, meshOf({{0, 0, 0}, {1, 0, 0}}));
  // Of seven records three remain: the two for bone 2 merge into 0.3 + 0.3 = 0.6, 0.0009 falls
  // below the limit while 0.001 stays, and the last two name a mesh and a vertex that do not
  // exist.
  arm.skin.weights.assign({record(0, 0, 2, 0.3f), record(0, 0, 5, 0.4f), record(0, 0, 2, 0.3f),
                           record(0, 1, 1, 0.0009f), record(0, 1, 0, 0.001f), record(1, 0, 0, 1), record(0, 2, 0, 1)});
  for (int b = 2; b < 6; ++b) arm.character.SetBoneAtIndex(b, arm.character.CreateBone());
  qlxFilterWeights(arm.skin);
  arm.skin.SortWeights();
  ASSERT_EQ(arm.skin.weights.size(), 3u);
  EXPECT_EQ(arm.skin.weights[0].boneIndex, 5);
  EXPECT_FLOAT_EQ(arm.skin.weights[0].weight, 0.4f);
  EXPECT_EQ(arm.skin.weights[1].boneIndex, 2);
  EXPECT_FLOAT_EQ(arm.skin.weights[1].weight, 0.6f);
  EXPECT_EQ(arm.skin.weights[2].vertexIndex, 1);
  EXPECT_FLOAT_EQ(arm.skin.weights[2].weight, 0.001f);
}

TEST(WeightGeneration, VerticesGoToTheNearestBoneAndTiesToTheLowerIndex) {
  Arm arm;
  arm.group.Allocate(1);
  // Along the arm, beside it, and at the elbow (as near to both).
  arm.group.SetMesh(0, meshOf({{1, 0.5f, 0}, {3, 0.5f, 0}, {2, 0.5f, 0}, {5, 0, 0}}));
  qlxCalcWeights(arm.skin, false, false);
  ASSERT_EQ(arm.skin.weights.size(), 4u);
  // Vertex 2 is 0.5 from both bones and goes to bone 0. Vertex 3 at x = 5 lies past Lower's tip at
  // x = 4 and still goes to it, at distance 1.
  const int32_t expected[] = {0, 1, 0, 1};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(arm.skin.weights[size_t(v)].boneIndex, expected[v]) << v;
    EXPECT_EQ(arm.skin.weights[size_t(v)].weight, 1);
  }
  EXPECT_EQ(arm.lower->bone().closestVertex, 1);
  EXPECT_FLOAT_EQ(arm.lower->bone().closestDistance, 0.5f);
}

TEST(WeightGeneration, TheUpperSpineIsProtected) {
  struct Case {
    std::string a, b;
    int protectedBone;
  };
  // The higher spine number is the protected one, whichever bone has it; on a tie the later bone
  // is taken. In the last case the letter case of one name and the spacing of the other differ, so
  // neither counts and -1 asks for both bones to stay weightable.
  const Case cases[] = {{"Bip01 Spine2", "Bip01 Spine3", 1},
                        {"Bip01 Spine2", "Bip01 Spine1", 0},
                        {"Bip01 Spine2", "Bip01 Spine2", 1},
                        {"Bip01 spine3", "Bip01  Spine3", -1}};
  for (const Case& c : cases) {
    Arm arm(c.a, c.b);
    qlxProtectSpine(arm.character);
    EXPECT_EQ(!arm.upper->bone().weightable, c.protectedBone == 0) << c.a << " / " << c.b;
    EXPECT_EQ(!arm.lower->bone().weightable, c.protectedBone == 1) << c.a << " / " << c.b;
  }
}

TEST(WeightGeneration, RunsSilentlyOrReportingEveryStage) {
  Arm empty;
  EXPECT_EQ(qlxRegenerateWeights(empty.character, {}), qlx::kNotInitialised);

  Arm arm;
  arm.group.Allocate(1);
  arm.group.SetMesh(0, meshOf({{1, 0.5f, 0}, {3, 0.5f, 0}, {1, -0.5f, 0}}, {{{0, 1, 2}}}));
  QLXWeightOptions options;
  options.regenerate = options.removeRogue = options.smooth = true;
  options.falloff = 0.5f;
  options.toleranceA = options.toleranceB = 0.1f;
  EXPECT_EQ(qlxRegenerateWeights(arm.character, options), qlx::kOk);
  std::vector<std::string> stages;
  qlxSetSkinProgressCallback([&](const char* stage) { stages.emplace_back(stage); });
  EXPECT_EQ(qlxRegenerateWeights(arm.character, options), qlx::kOk);
  // The callback refers to the local list of stages and is set through a free function, so it must
  // be taken out before the list dies, or a later run could call into it.
  qlxSetSkinProgressCallback({});
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front(), "Adopt VertexMap");
  EXPECT_EQ(stages.back(), "");
  EXPECT_NE(std::find(stages.begin(), stages.end(), "Remove Rogue Weights"), stages.end());
  // Every vertex ends with weights that sum to 1 and rest positions cached.
  std::vector<float> sums(3, 0);
  for (const QLXVertexWeight& w : arm.skin.weights) sums[size_t(w.vertexIndex)] += w.weight;
  for (float sum : sums) EXPECT_NEAR(sum, 1, 1e-4f);
}

TEST(WeightGeneration, CoincidentVerticesEndWithEqualWeights) {
  Arm arm;
  arm.group.Allocate(2);
  arm.group.SetMesh(0, meshOf({{1.8f, 0.5f, 0}, {1, 0.5f, 0}, {3, 0.5f, 0}}, {{{0, 1, 2}}}));
  arm.group.SetMesh(1, meshOf({{1.8f, 0.5f, 0}, {3, -0.5f, 0}, {3.5f, 0.5f, 0}}, {{{0, 1, 2}}}));
  arm.skin.AdoptVertexMap();
  // Vertex 0 of both meshes lies at (1.8, 0.5, 0), and the second is noted as a copy of the first.
  // In mesh 0 its neighbours belong to different bones, in mesh 1 both belong to Lower, so
  // smoothed apart the two could end with different weights.
  qlxFindOverlap(arm.skin, 0.01f);
  EXPECT_EQ(arm.skin.duplicates[0][0], (std::vector<QLXMeshVertex>{{1, 0}}));
  qlxCalcWeights(arm.skin, false, false);
  // Until here the vertex hangs on bone 0 alone, x = 1.8 being on Upper's side of the elbow; its
  // weight on bone 1 has to come from neighbours beyond the elbow.
  qlxSmoothWeights(arm.skin, 10, 0.1f, 0.1f, 0.1f);
  auto weightOf = [&](int32_t mesh, int32_t vertex, int32_t bone) {
    for (const QLXVertexWeight& w : arm.skin.weights) {
      if (w.meshIndex == mesh && w.vertexIndex == vertex && w.boneIndex == bone) return w.weight;
    }
    return 0.0f;
  };
  for (int32_t bone : {0, 1}) EXPECT_FLOAT_EQ(weightOf(0, 0, bone), weightOf(1, 0, bone)) << bone;
  EXPECT_GT(weightOf(0, 0, 1), 0);  // smoothing reached across the elbow
}

TEST(WeightGeneration, RogueIslandsAreRelabelled) {
  Arm arm;
  arm.group.Allocate(1);
  // Two triangles near the upper bone; the second is cut off and wrongly given to the lower bone.
  arm.group.SetMesh(0, meshOf({{1, 0.5f, 0},
                               {1.5f, 0.5f, 0},
                               {1, -0.5f, 0},
                               {0.5f, 0, 1},
                               {1, 0, 1},
                               {1, 1, 1},
                               {3, 0.5f, 0},
                               {3.5f, 0.5f, 0},
                               {3, -0.5f, 0}},
                              {{{0, 1, 2}}, {{3, 4, 5}}, {{6, 7, 8}}}));
  qlxCalcWeights(arm.skin, false, false);
  // Indexing by vertex number relies on qlxCalcWeights having left one record per vertex, in
  // order. The triangles share no vertices, so the mesh falls into three islands. Once vertex 3 is
  // back on bone 0, bone 1 holds 4 and 5 cut off from 6 to 8; the pair has to move to bone 0 and
  // the larger group has to stay.
  for (int v = 3; v < 6; ++v) arm.skin.weights[size_t(v)].boneIndex = 1;
  for (int v = 3; v < 6; ++v) arm.skin.weights[size_t(v)].offset[0] = 5;
  arm.skin.weights[3].offset[0] = 0.5f;
  arm.skin.weights[3].boneIndex = 0;  // the nearest bone the island meets
  arm.skin.AdoptVertexMap();
  qlxRemoveRogueWeights(arm.skin);
  qlxFilterWeights(arm.skin);
  arm.skin.SortWeights();
  for (const QLXVertexWeight& w : arm.skin.weights) {
    EXPECT_EQ(w.boneIndex, w.vertexIndex < 6 ? 0 : 1) << w.vertexIndex;
  }
}

TEST(JointFitting, JointsFitTheirVerticesOrVanishWithoutThem) {
  Arm arm;
  arm.group.Allocate(1);
  std::vector<QLXVector3> ring;
  for (int i = 0; i < 24; ++i) {
    // Half a step of 15 degrees puts the points nearest an axis 7.5 degrees off it, at 2 cos 7.5°
    // = 1.98 along it, so the fitted half-axes end a little under the radius 2.
    const float a = (float(i) + 0.5f) * float(2 * M_PI / 24);  // none on an axis
    ring.push_back({0, 2 * std::cos(a), 2 * std::sin(a)});
  }
  arm.group.SetMesh(0, meshOf(ring));
  for (int v = 0; v < 24; ++v) arm.skin.weights.push_back(record(0, v, 0, 1));
  arm.skin.CacheVertices();
  qlxCalcJoint(arm.skin, *arm.upper, 0, false);
  const QLXVector3 fitted = arm.upper->bone().jointScale[0];
  EXPECT_LT(fitted.y, 2);
  EXPECT_GT(fitted.y, 1.9f);
  EXPECT_LT(fitted.z, 2);
  EXPECT_GT(fitted.z, 1.9f);
  EXPECT_EQ(fitted.x, 0);

  qlxCalcJoint(arm.skin, *arm.lower, 0, false);  // no vertices of its own
  EXPECT_EQ(arm.lower->bone().jointScale[0], (QLXVector3{}));
  // With fitting off, the call must leave the hand-set size alone; with it on, the same call has
  // just given zero.
  arm.lower->bone().jointFitting = false;
  arm.lower->bone().jointScale[0] = {0, 7, 7};
  qlxCalcJoint(arm.skin, *arm.lower, 0, false);
  EXPECT_EQ(arm.lower->bone().jointScale[0], (QLXVector3{0, 7, 7}));
}

// Points off the bone's axis on every side push the joint's centre away from the nearer ones and size its half-axes
// to the nearest along each, in sixteen rounds of growing and shrinking; the end joint then grows from the start
// joint by at most a tenth of the bone's length. The values follow those rounds step by step from the points, which
// lie in the upper bone's own frame.
TEST(JointFitting, JointsFitPointsLyingUnevenlyAroundTheBone) {
  struct Case {
    std::vector<QLXVector3> points;
    QLXVector3 startCentre, startScale, endCentre, endScale;
  };
  const Case cases[] = {
      {{{0.5f, 1.5f, 0.5f}, {0.2f, -1, 0.8f}, {1, 0.3f, -2}},
       {0, 0.22526f, -0.57531f},
       {0, 1.99551f, 1.91770f},
       {2, 0.11061f, 0.42426f},
       {0, 2.12033f, 2.11770f}},
      {{{1, 0.5f, 0.2f}, {1.5f, -0.7f, 0.1f}, {2, 0.3f, -0.9f}, {2.5f, 0.1f, 0.4f}},
       {0, -0.54059f, -0.38499f},
       {0, 1.80197f, 1.28330f},
       {2, -0.16540f, -0.16718f},
       {0, 0.86649f, 0.86708f}},
  };
  const auto near = [](const QLXVector3& actual, const QLXVector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4);
    EXPECT_NEAR(actual.y, expected.y, 1e-4);
    EXPECT_NEAR(actual.z, expected.z, 1e-4);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points.size());
    Arm arm;
    arm.group.Allocate(1);
    arm.group.SetMesh(0, meshOf(c.points));
    for (int v = 0; v < int(c.points.size()); ++v) arm.skin.weights.push_back(record(0, v, 0, 1));
    arm.skin.CacheVertices();
    qlxCalcJoint(arm.skin, *arm.upper, 0, false);
    // The start joint is fitted first, since the end joint grows from its result by at most 0.1 *
    // 2 = 0.2. In the first case z is held at that limit, from 1.91770 to 2.11770, while y stops
    // at 2.12033 from 1.99551. Shrinking may go further: in the second case y falls from 1.80197
    // to 0.86649.
    qlxCalcJoint(arm.skin, *arm.upper, 1, false);
    const auto& bone = arm.upper->bone();
    near(bone.jointCentre[0], c.startCentre);
    near(bone.jointScale[0], c.startScale);
    near(bone.jointCentre[1], c.endCentre);
    near(bone.jointScale[1], c.endScale);
  }
}

TEST(LinkWeights, OnlyPartialWeightsSpreadOntoLinksAndNeverBecomeNaN) {
  struct Case {
    float weight;
    float linkLength;
    size_t records;
  };
  // A weight of 1 or 0 leaves both records in place, the zero one included; 0.5 makes a third, as
  // part of it moves onto a link.
  const Case cases[] = {{1, 2, 2}, {0, 2, 2}, {0.5f, 2, 3}, {0.5f, 0, 3}};
  for (const Case& c : cases) {
    Arm arm("Bip01 R UpperArm", "Bip01 R Forearm");
    arm.group.Allocate(1);
    arm.group.SetMesh(0, meshOf({{3, 0.5f, 0}}));
    arm.skin.weights.assign({record(0, 0, 1, c.weight), record(0, 0, 0, 1 - c.weight)});
    arm.skin.CacheVertices();
    arm.lower->bone().autoLink = false;
    arm.lower->bone().links.count = 2;
    qlxCreateLinks(arm.character, *arm.lower, 2);
    arm.lower->bone().linkLength = c.linkLength;
    // The links were made after the constructor stored its transforms, so the walk is repeated
    // before weights are spread over them.
    arm.character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
    qlxDistributeLinkWeights(arm.skin);
    EXPECT_EQ(arm.skin.weights.size(), c.records) << c.weight;
    float sum = 0;
    for (const QLXVertexWeight& w : arm.skin.weights) {
      // A link length of 0 leaves nothing to divide a position by, and the weights must come out
      // finite even so. The sum of 1 below shows that spreading moves weight and adds none.
      EXPECT_TRUE(std::isfinite(w.weight));
      sum += w.weight;
    }
    EXPECT_NEAR(sum, 1, 1e-5f) << c.weight;
  }
}

}  // namespace
}  // namespace ruvi
