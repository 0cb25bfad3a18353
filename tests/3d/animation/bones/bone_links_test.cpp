// Bone links: which bones get them, their names and slots, and where they are placed along a bend.
#include <gtest/gtest.h>

#include <string>

#include "3d/animation/bones/bone_links.h"
#include "3d/animation/character/character.h"

namespace ruvi {
namespace {

QLXBoneNode* addBone(QLXCharacter& character, QLXCoreNode& parent, const std::string& name, float length = 2) {
  QLXBoneNode* bone = character.CreateBone();
  bone->SetName(name);
  bone->bone().index = int32_t(character.GetBoneCount());
  bone->bone().length = length;
  parent.AppendChild(bone);
  character.SetBoneAtIndex(bone->bone().index, bone);
  return bone;
}

TEST(BoneLinks, LimbBonesUnderABoneGetNamedLinksBesideThem) {
  QLXCharacter character;
  QLXBoneNode* spine = addBone(character, character, "Bip01 R Root");  // hangs from the character: no links
  struct Case {
    const char* name;
    bool linked;
  };
  const Case cases[] = {{"Bip01 R UpperArm", true}, {"Bip01 L Thigh", true}, {"Bip01 R Clavicle", false},
                        {"Bip01 RForeArm", false},  {"ARM", false},          {"Spine3", false}};
  for (const Case& c : cases) addBone(character, *spine, c.name);
  qlxGenerateBoneLinks(character, 2);
  EXPECT_TRUE(spine->bone().links.links.empty());
  for (const Case& c : cases) {
    auto* bone = static_cast<QLXBoneNode*>(character.FindDescendentByName(c.name));
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->bone().links.links.size(), c.linked ? 2u : 0u) << c.name;
    if (!c.linked) continue;
    for (int i = 0; i < 2; ++i) {
      QLXBoneNode* link = bone->bone().links.links[size_t(i)];
      EXPECT_EQ(link->name(), std::string(c.name) + " Link" + std::to_string(i));
      EXPECT_TRUE(link->bone().isLink);
      EXPECT_EQ(link->parent(), spine);
      EXPECT_EQ(link->bone().linkTarget, bone->index());
      EXPECT_EQ(character.GetBone(link->index()), link);
    }
  }
  EXPECT_EQ(character.GetBoneCount(), 7u + 4u);
  character.RemoveBoneLinks();
  EXPECT_EQ(character.GetBoneCount(), 7u);
}

TEST(BoneLinks, SetLinkFillsTheFirstEmptyEntryOrNothing) {
  QLXBoneLinks links;
  links.count = 2;
  links.AllocateArray();
  QLXCharacter character;
  QLXBoneNode* a = character.CreateBone();
  QLXBoneNode* b = character.CreateBone();
  links.SetLink(1, a);
  links.SetLink(-1, b);
  EXPECT_EQ(links.links[0], b);
  links.SetLink(-1, character.CreateBone());
  EXPECT_EQ(links.links[0], b);
  EXPECT_EQ(links.links[1], a);
}

// A straight bone from (0, 0, 0) to (6, 0, 0) at rest and now, with link length 4: the links sit evenly along
// it, each centred on its place, and with n >= 2 the end links are not blended.
TEST(BoneLinks, LinksSpreadAlongAStraightBone) {
  QLXCharacter character;
  QLXBoneNode* upper = addBone(character, character, "Upper");
  QLXBoneNode* lower = addBone(character, *upper, "Lower L Arm");
  lower->bone().autoLink = false;
  lower->bone().links.count = 1;
  lower->bone().linkLength = 4;
  qlxCreateLinks(character, *lower, 0);
  lower->share().referenceDisplacement = {0, 0, 0};
  lower->pose.displacement = {6, 0, 0};
  qlxPlaceLinks(character, *lower);
  QLXBoneNode* link = lower->bone().links.links[0];
  // n = 1: the middle of the way (3), c = 0, k = 0, then back by half of L = 4.
  EXPECT_FLOAT_EQ(link->pose.displacement.x, 1);
  EXPECT_FLOAT_EQ(link->length(), 4);

  lower->bone().links.count = 4;
  character.RemoveBoneLinks();
  qlxCreateLinks(character, *lower, 0);
  qlxPlaceLinks(character, *lower);
  // L = 1; a = -2.5, b = 2.5 (both along x); for link i: base = 6 u, c = i - 1.5, e = -2.5 + 5 u, k = 0, 1/3,
  // 1/3, 0; finally -0.5.
  for (int i = 0; i < 4; ++i) {
    const float u = float(i + 1) / 5, c = float(i) - 1.5f, e = -2.5f + 5 * u;
    const float k = i == 0 || i == 3 ? 0 : 1.0f / 3;
    EXPECT_NEAR(lower->bone().links.links[size_t(i)]->pose.displacement.x, 6 * u + c + k * (e - c) - 0.5f, 1e-5f) << i;
  }
}

}  // namespace
}  // namespace ruvi
