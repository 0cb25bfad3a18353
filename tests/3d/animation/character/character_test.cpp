// Skeletons of bone nodes: building, walking, searching, copying, posing and blending.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/character/character.h"

namespace ruvi {
namespace {

// Builds small trees of bones under a QLXCharacter and checks what walks, name searches, the bone
// table, copying, blending, resetting and joint measuring make of them. A bone is reachable in two
// ways, through its parent's children and through its slot in the character's table, and addBone
// fills both so that they agree. Values split in two as well: name, length and reference values
// sit in a record that copies share, while poses belong to each node. Walks with kStoreTransforms
// write every visited node's transform, so they run before a test reads transforms or measures
// joints.
QLXBoneNode* addBone(QLXCharacter& character, QLXCoreNode& parent, const std::string& name, int32_t index,
                     float length = 0, QLXVector3 displacement = {}) {
  QLXBoneNode* bone = character.CreateBone();
  bone->SetName(name);
  // Must equal the index given to SetBoneAtIndex below, or the bone and the table would disagree
  // about its slot.
  bone->bone().index = index;
  bone->bone().length = length;
  bone->pose.displacement = displacement;
  parent.AppendChild(bone);
  character.SetBoneAtIndex(index, bone);
  return bone;
}

// Compares with a tolerance because a quarter turn built from a float angle leaves rounding errors
// that an exact comparison would reject.
void expectNear(QLXVector3 actual, QLXVector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Collects names instead of node pointers, so that the orders of two different characters can be
// compared. Nodes without a name still add an entry, which lets the size serve as a node count.
std::vector<std::string> walkOrder(QLXCharacter& character, uint32_t flags) {
  std::vector<std::string> names;
  character.ForEachNode(flags, [&](QLXCoreNode& node) { names.push_back(node.name()); });
  return names;
}

TEST(Characters, WalkTheirNodesBeforeOrAfterDescendants) {
  QLXCharacter alone;
  // The character is a node of its own walk, so even without bones there is one entry.
  EXPECT_EQ(walkOrder(alone, 0).size(), 1u);

  QLXCharacter character;
  character.SetName("Root");
  QLXBoneNode* hip = addBone(character, character, "Hip", 0);
  addBone(character, *hip, "Leg", 1);
  addBone(character, *hip, "Spine2", 2);
  addBone(character, character, "Tail", 3);
  // Siblings come in the order they were appended, and all that hangs below Hip comes before its
  // sibling Tail.
  EXPECT_EQ(walkOrder(character, 0), (std::vector<std::string>{"Root", "Hip", "Leg", "Spine2", "Tail"}));
  EXPECT_EQ(walkOrder(character, QLXCharacter::kAfterDescendants),
            (std::vector<std::string>{"Leg", "Spine2", "Hip", "Tail", "Root"}));
}

TEST(Characters, FindNodesByNameWithoutRegardToCase) {
  QLXCharacter character;
  character.SetName("Body");
  QLXBoneNode* hip = addBone(character, character, "Hip", 0);
  // Two levels down, so the search has to go deeper than the character's own children.
  QLXBoneNode* arm = addBone(character, *hip, "Bip01 R UpperArm", 1);
  EXPECT_EQ(character.FindDescendentByName("bip01 r upperarm"), arm);
  // The search begins with the character itself, not with its first child.
  EXPECT_EQ(character.FindDescendentByName("BODY"), &character);
  EXPECT_EQ(character.FindDescendentByName("Elbow"), nullptr);
}

TEST(Characters, BoneTableGrowsWithEmptySlotsAndRefusesNegativeIndices) {
  QLXCharacter character;
  QLXBoneNode* bone = character.CreateBone();
  // Slot 5 in an empty table makes six slots, 0 to 5. The bone hangs from no parent here: filling
  // a slot does not need a place in the tree.
  EXPECT_TRUE(character.SetBoneAtIndex(5, bone));
  ASSERT_EQ(character.GetBoneCount(), 6u);
  // Skipped slots read as null, so code that loops up to GetBoneCount has to check each entry.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(character.GetBone(i), nullptr);
  EXPECT_EQ(character.GetBone(5), bone);
  EXPECT_FALSE(character.SetBoneAtIndex(-1, bone));
  // Reading outside the table, below or above, gives null too.
  EXPECT_EQ(character.GetBone(-1), nullptr);
  EXPECT_EQ(character.GetBone(99), nullptr);
}

TEST(Characters, AttachingRefusesCycles) {
  QLXCharacter character;
  QLXBoneNode* hip = addBone(character, character, "Hip", 0);
  QLXBoneNode* leg = addBone(character, *hip, "Leg", 1);
  EXPECT_FALSE(leg->AppendChild(hip));  // hip already has a parent
  // Takes hip's parent away, so the next refusal can only come from the cycle check and not from
  // the rule of a single parent.
  character.RemoveChild(hip);
  EXPECT_FALSE(leg->AppendChild(hip));  // its own descendant
  EXPECT_FALSE(hip->AppendChild(hip));
  // Hip left together with leg and the refused calls attached nothing, so only the character
  // remains.
  EXPECT_EQ(walkOrder(character, 0).size(), 1u);
}

// A child starts at its parent's tip: the parent's translation plus the parent's turn applied to
// (parent length + child displacement), scaled by the parent's scale, as the parent's matrix maps it.
TEST(Characters, TransformedWalksPlaceChildrenFromTheirParentsTips) {
  struct Case {
    float scale;
    QLXVector3 child;
  };
  // Parent at (1, 2, 3) turned a quarter about z, length 2; child displacement (0.5, 1, 0).
  // Unscaled: (1, 2, 3) + Rz(2.5, 1, 0) = (0, 4.5, 3). Scale 2: (1, 2, 3) + Rz(2 (2, 0, 0) + 2 (0.5, 1, 0)).
  const Case cases[] = {{1, {0, 4.5f, 3}}, {2, {-1, 7, 3}}};
  for (const Case& c : cases) {
    QLXCharacter character;
    QLXBoneNode* parent = addBone(character, character, "Upper", 0, 2, {1, 2, 3});
    // A quarter turn about z maps (x, y, z) to (-y, x, z): (2.5, 1, 0) becomes (-1, 2.5, 0), and
    // adding (1, 2, 3) gives (0, 4.5, 3).
    parent->pose.rotation = QLXQuaternion::axisAngle({0, 0, 1}, float(M_PI / 2));
    // The scale stretches both the parent's length and the child's displacement: at 2 they sum to
    // (5, 2, 0), turned (-2, 5, 0), which ends at (-1, 7, 3).
    parent->pose.scale = {c.scale, c.scale, c.scale};
    // The child's own length of 1 does not enter its translation; it would only move nodes below
    // it.
    QLXBoneNode* child = addBone(character, *parent, "Lower", 1, 1, {0.5f, 1, 0});
    std::vector<QLXVector3> seen;
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms,
                                     [&](QLXCoreNode&, QLXTransform& entry) { seen.push_back(entry.translation()); });
    // Character, parent and child, in that order; an assertion, since seen[2] is read below.
    ASSERT_EQ(seen.size(), 3u);
    expectNear(parent->transform.translation(), {1, 2, 3});
    expectNear(child->transform.translation(), c.child);
    expectNear(seen[2], c.child);
  }
}

TEST(Characters, DeepWalksGrowTheStackAndKeepEveryEntry) {
  QLXCharacter character;
  QLXCoreNode* parent = &character;
  std::vector<QLXBoneNode*> chain;
  // Each bone starts at the tip of the one before it and all have length 1, so bone i starts at x
  // = i.
  for (int i = 0; i < 40; ++i) {
    chain.push_back(addBone(character, *parent, "B" + std::to_string(i), i, 1));
    parent = chain.back();
  }
  std::vector<float> after;
  character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms | QLXCharacter::kAfterDescendants,
                                   [&](QLXCoreNode& node, QLXTransform& entry) {
                                     // The character is visited last and is no bone; leaving it
                                     // out keeps exactly one value for each link of the chain.
                                     if (node.isBone()) after.push_back(entry.translation().x);
                                   });
  // The walk back up meets the deepest bone first, so after[0] belongs to bone 39 and after[39 -
  // i] to bone i.
  for (int i = 0; i < 40; ++i) {
    EXPECT_FLOAT_EQ(chain[size_t(i)]->transform.translation().x, float(i));
    // After its descendants a bone sees its base frame again.
    EXPECT_FLOAT_EQ(after[size_t(39 - i)], float(i));
  }
}

TEST(Characters, BlendPosesFromTheSecondPoseClampedAndSkipLinks) {
  struct Case {
    float t;
    float x;
  };
  // With 1 in the second pose and 3 in the first, t = 0.5 gives 1 + 0.5 * 2 = 2, while 2 and -1
  // act as 1 and 0.
  for (const Case& c : {Case{0, 1}, Case{1, 3}, Case{2, 3}, Case{0.5f, 2}, Case{-1, 1}}) {
    // Built anew for each case because BlendPoses writes its result into pose, which is also one
    // of its inputs.
    QLXCharacter character;
    QLXBoneNode* bone = addBone(character, character, "Hip", 0);
    QLXBoneNode* link = addBone(character, character, "Hip Link0", 1);
    link->bone().isLink = true;
    for (QLXBoneNode* node : {bone, link}) {
      node->secondPose.displacement = {1, 0, 0};
      node->pose.displacement = {3, 0, 0};
    }
    character.BlendPoses(c.t);
    EXPECT_FLOAT_EQ(bone->pose.displacement.x, c.x) << c.t;
    EXPECT_FLOAT_EQ(link->pose.displacement.x, 3) << c.t;
  }
}

TEST(Characters, CopiesShareRecordsAndSkinButOwnTheirPoses) {
  QLXCharacter source;
  QLXBoneNode* hip = addBone(source, source, "Hip", 0, 1);
  // Indices 3 and 4 leave slots 1 and 2 empty, so the copy has to keep the gaps to reach a count
  // of 5.
  addBone(source, *hip, "Leg", 3, 2);
  addBone(source, *hip, "Foot", 4, 2);
  QLXCharacter copy(&source);
  EXPECT_EQ(copy.skin(), source.skin());
  ASSERT_EQ(copy.GetBoneCount(), 5u);
  QLXBoneNode* copied = copy.GetBone(3);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, source.GetBone(3));
  // The copied bone hangs from the copy's own hip; a link into the source would tie the two trees
  // together.
  EXPECT_EQ(copied->parent(), copy.GetBone(0));
  EXPECT_EQ(walkOrder(copy, 0), walkOrder(source, 0));
  // Renaming or resizing through one character changes every character that shares the record.
  copied->SetName("Shin");
  copied->bone().length = 5;
  EXPECT_EQ(source.GetBone(3)->name(), "Shin");
  EXPECT_EQ(source.GetBone(3)->length(), 5);
  copied->pose.displacement = {9, 9, 9};
  EXPECT_EQ(source.GetBone(3)->pose.displacement.x, 0);
}

TEST(Characters, ResetAndStraightenFromTheReferencePose) {
  QLXCharacter character;
  QLXBoneNode* hip = addBone(character, character, "Hip", 0);
  QLXBoneNode* leg = addBone(character, *hip, "Leg", 1);
  for (QLXBoneNode* bone : {hip, leg}) {
    bone->share().referenceDisplacement = {1, 2, 3};
    bone->share().referenceRotation = QLXQuaternion::axisAngle({1, 0, 0}, 1);
    // A scale other than 1 gives the reset something to undo.
    bone->pose.scale = {4, 4, 4};
  }
  character.ResetToReference();
  EXPECT_EQ(leg->pose.displacement, (QLXVector3{1, 2, 3}));
  EXPECT_EQ(leg->secondPose.rotation, leg->share().referenceRotation);
  EXPECT_EQ(leg->pose.scale, (QLXVector3{1, 1, 1}));
  character.StraightenPose();
  // Straightening clears the turns of the bones, but the displacement only of the one that hangs
  // directly from the character.
  EXPECT_EQ(hip->pose.displacement, (QLXVector3{}));  // hangs from the character
  EXPECT_EQ(leg->pose.displacement, (QLXVector3{1, 2, 3}));
  EXPECT_EQ(leg->pose.rotation, QLXQuaternion{});
}

// The joint turns (-1, 0, 0) onto the way back to the parent's tip, seen from the bone.
TEST(Characters, JointsPointBackToTheParentsTip) {
  struct Case {
    QLXVector3 displacement;
    QLXQuaternion turn;
    float length;
  };
  // Cosine and sine of 45 degrees, half of the quarter turn, as a quaternion stores them in w and
  // z.
  const float half = std::sqrt(0.5f);
  const Case cases[] = {
      {{0.5f, 0, 0}, {}, 0.5f},            // straight on: no turn
      {{0, 1, 0}, {half, 0, 0, half}, 1},  // beside the tip: a quarter about z
      {{0, 0, 0.0001f}, {}, 0.0001f},      // at the tip: measured from the parent's base
  };
  for (const Case& c : cases) {
    QLXCharacter character;
    // Upper lies along x with its tip at (2, 0, 0). In the second case lower stands at (2, 1, 0),
    // so the way back is (0, -1, 0), which is (-1, 0, 0) turned a quarter about z.
    QLXBoneNode* upper = addBone(character, character, "Upper", 0, 2);
    QLXBoneNode* lower = addBone(character, *upper, "Lower", 1, 1, c.displacement);
    // No callback is given: the walk runs only to store the transforms before the joint is
    // measured.
    character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
    lower->CalcJointReference();
    const QLXQuaternion q = lower->bone().referenceJointRotation;
    EXPECT_NEAR(q.w, c.turn.w, 1e-5f);
    EXPECT_NEAR(q.z, c.turn.z, 1e-5f);
    EXPECT_NEAR(lower->bone().referenceJointLength, c.length, 1e-6f);
    upper->CalcJoint();  // hangs from the character: nothing changes
    EXPECT_EQ(upper->bone().jointLength, 0);
  }
}

TEST(Characters, DeletingDescendantsEmptiesTheirSlots) {
  QLXCharacter character;
  QLXBoneNode* hip = addBone(character, character, "Hip", 0);
  addBone(character, *hip, "Leg", 1);
  addBone(character, character, "Tail", 2);
  character.DeleteDescendents(hip);
  // The slot has to be emptied along with the node, or GetBone would hand out a deleted bone.
  EXPECT_EQ(character.GetBone(1), nullptr);
  EXPECT_EQ(character.GetBone(0), hip);
  EXPECT_EQ(walkOrder(character, 0).size(), 3u);
}

}  // namespace
}  // namespace ruvi
