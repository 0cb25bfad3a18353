/*
 * Puts short link bones around the start of a limb bone and poses them so that bend and twist
 * spread over several bones. Setup picks bones by name, creates their links, shares out the skin
 * weights, poses the links once and stores that pose as their rest. Placing then derives each
 * link's local pose from the rest joint and the bone's present pose, in the space of the parent
 * that bone and links share. The bone's shared record carries the count, length and list of links
 * from setup to placing.
 */
#include "3d/animation/bones/bone_links.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/joint_fitting.h"
#include "3d/animation/skin/skin.h"
#include "3d/animation/skin/weight_generation.h"

namespace ruvi {

namespace {

// Past this cosine the direction is so close to the x axis that the cross product below is too
// short to give a reliable axis.
constexpr float kAligned = 0.999999f;
constexpr QLXVector3 kAlongBone{1, 0, 0};
// Of the bone length and of the start joint's mean half-axis, for the length that links cover.
constexpr float kLinkLengthOfBone = 0.3f;
constexpr float kLinkLengthOfJoint = 1.5f;
// Counts come from pragma text and files.
constexpr int32_t kMostLinks = 32;

// The names of limb bones that get links are matched against stored skeletons: keep them exact.
constexpr const char* kRightSide = " R ";
constexpr const char* kLeftSide = " L ";
constexpr const char* kClavicle = "Clavicle";

QLXQuaternion slerp(const QLXQuaternion& from, const QLXQuaternion& to, float t) {
  QLXQuaternion out;
  out.Interpolate(from, to, t);
  return out;
}

}  // namespace

QLXQuaternion qlxTurnXOnto(QLXVector3 d) {
  if (d.x > kAligned) return {};
  // An opposite direction leaves the axis undefined, so a half turn about y is chosen.
  if (d.x < -kAligned) return {0, 0, 1, 0};
  // The axis is x cross d, and the half-angle formulas need no trigonometry: d = (0, 1, 0) gives
  // axis (0, 0, 1) and 0.707 for both halves, a quarter turn about z. A d that is not of unit
  // length gives a wrong angle.
  const QLXVector3 axis = QLXVector3{0, -d.z, d.y}.normalized();
  const float s = std::sqrt((1 - d.x) / 2);
  return {std::sqrt((1 + d.x) / 2), axis.x * s, axis.y * s, axis.z * s};
}

namespace {

bool wantsLinks(const QLXBoneNode& bone) {
  const std::string& name = bone.name();
  const bool limb = name.find(kRightSide) != std::string::npos || name.find(kLeftSide) != std::string::npos;
  // A link's name begins with its bone's name and so passes the limb test too; the flag keeps
  // links from getting links of their own.
  return limb && name.find(kClavicle) == std::string::npos && !bone.bone().isLink;
}

}  // namespace

void qlxCreateLinks(QLXCharacter& character, QLXBoneNode& bone, uint32_t linksPerBone) {
  QLXCoreNode* parent = bone.parent();
  if (!parent || !parent->isBone()) return;
  auto& share = bone.bone();
  if (share.autoLink) {
    share.links.count = int32_t(linksPerBone);
    const QLXVector3 joint = share.jointScale[0];
    // With length 10 and half-axes 1 and 2 the links cover 3 + 2.25 = 5.25.
    share.linkLength = kLinkLengthOfBone * share.length + kLinkLengthOfJoint * ((joint.y + joint.z) / 2);
  }
  share.links.count = std::clamp(share.links.count, 0, kMostLinks);
  share.links.AllocateArray();
  for (int32_t i = 0; i < share.links.count; ++i) {
    QLXBoneNode* link = character.CreateBone();
    link->SetName(bone.name() + " Link" + std::to_string(i));
    // The link takes the index just past the table's end, so it must be entered in the table
    // before the next pass reads the count.
    link->bone().index = int32_t(character.GetBoneCount());
    link->bone().linkTarget = share.index;
    link->bone().isLink = true;
    character.SetBoneAtIndex(link->bone().index, link);
    parent->AppendChild(link);
    share.links.SetLink(i, link);
  }
}

void qlxRecordLinkReference(QLXBoneNode& bone) {
  for (QLXBoneNode* link : bone.bone().links.links) {
    if (!link) continue;
    link->share().referenceDisplacement = link->pose.displacement;
    link->share().referenceRotation = link->pose.rotation;
    link->transform.UpdateMatrix();
    link->share().referenceTransform = link->transform;
  }
}

void qlxPlaceLinks(QLXCharacter& character, QLXBoneNode& bone) {
  auto& share = bone.bone();
  // The record that lists the links is shared by every copy of the skeleton: each copy places its own link bones,
  // found by their indices.
  std::vector<QLXBoneNode*> links;
  for (QLXBoneNode* link : share.links.links) {
    QLXBoneNode* own = link ? character.GetBone(link->index()) : nullptr;
    // One missing link leaves all of them as they were, since nothing has been written yet.
    if (!own) return;
    links.push_back(own);
  }
  const int n = int(links.size());
  if (n < 1) return;
  const float L = share.linkLength / float(n);
  const QLXQuaternion q0 = share.jointRotation;
  const QLXQuaternion q1 = bone.pose.rotation;
  const QLXVector3 p0 = bone.share().referenceDisplacement;
  const QLXVector3 p1 = bone.pose.displacement;
  const float g = float(n + 2) / 2;
  // Picture n + 2 slots of length L centred on the joint: a is the centre of the first slot,
  // turned as at rest, and b that of the last, turned as now. For n = 2 they lie at -1.5 L and 1.5
  // L, and the links fill the slots between.
  const QLXVector3 a = q0.rotate(kAlongBone * (L * (0.5f - g)));
  const QLXVector3 b = q1.rotate(kAlongBone * (L * (float(n) + 1.5f - g)));
  for (int i = 0; i < n; ++i) {
    const float u = float(i + 1) / float(n + 1);
    const QLXVector3 base = p0 + (p1 - p0) * u;
    const QLXQuaternion& qi = i < n / 2 ? q0 : q1;
    const QLXVector3 c = qi.rotate(kAlongBone * (L * (float(i) - float(n) / 2 + 0.5f)));
    const QLXVector3 e = a + (b - a) * u;
    // Zero at both end links and largest in the middle, so the middle links are drawn towards the
    // chord from a to b and round off the corner. For n = 3 the weights are 0, 0.5, 0; a single
    // link would divide by zero and gets 0.
    const float k = n >= 2 ? 0.5f - std::fabs(float(i) / float(n - 1) - 0.5f) : 0;
    links[size_t(i)]->bone().length = L;
    links[size_t(i)]->pose.displacement = base + c + (e - c) * k;
  }
  std::vector<QLXVector3> places(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) places[size_t(j)] = links[size_t(j)]->pose.displacement;
  for (int j = 0; j < n; ++j) {
    QLXBoneNode& link = *links[size_t(j)];
    if (character.linkMode) {
      const QLXVector3 from = j == 0 ? p0 + a : places[size_t(j - 1)];
      const QLXVector3 to = j == n - 1 ? p1 + b : places[size_t(j + 1)];
      link.pose.rotation = qlxTurnXOnto((to - from).normalized());
    } else {
      link.pose.rotation = slerp(q0, q1, float(j + 1) / float(n + 1));
    }
  }
  // The displacements so far are link centres; a bone starts at its end, so each moves back half a
  // length along its own x axis. This needs the rotations set above.
  for (QLXBoneNode* link : links)
    link->pose.displacement = link->pose.displacement + link->pose.rotation.rotate(kAlongBone * (-L / 2));
  if (!character.linkMode) return;
  const QLXQuaternion t = slerp(q0, q1, float(n) / float(n + 1));
  // Aiming along the chain fixes direction but not twist. d is what the last link still lacks to
  // reach t, and link k takes k/n of it: with two links, half and then all.
  const QLXQuaternion d = links.back()->pose.rotation.conjugate() * t;
  for (int k = 1; k <= n; ++k) {
    QLXBoneNode& link = *links[size_t(k - 1)];
    link.pose.rotation = link.pose.rotation * slerp({}, d, float(k) / float(n));
  }
}

void qlxGenerateBoneLinks(QLXCharacter& character, int32_t linkCount) {
  if (linkCount < 0) linkCount = 0;
  std::vector<QLXBoneNode*> chosen;
  // Links are appended to the parents being walked, so the bones are collected first and changed
  // afterwards.
  character.ForEachNode(QLXCharacter::kAfterDescendants, [&](QLXCoreNode& node) {
    QLXBoneNode* bone = node.asBone();
    if (bone && wantsLinks(*bone)) chosen.push_back(bone);
  });
  for (QLXBoneNode* bone : chosen) qlxCreateLinks(character, *bone, uint32_t(linkCount));
  if (QLXSkin* skin = character.skin()) {
    qlxDistributeLinkWeights(*skin);
    qlxFilterWeights(*skin);
  }
  // Links need local poses before transforms can be computed, and transforms before the rest
  // record below can copy them.
  character.RecalcLinks();
  character.ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  character.ForEachNode(QLXCharacter::kAfterDescendants, [](QLXCoreNode& node) {
    if (QLXBoneNode* bone = node.asBone()) qlxRecordLinkReference(*bone);
  });
  if (QLXSkin* skin = character.skin()) skin->CacheVertices();
}

}  // namespace ruvi
