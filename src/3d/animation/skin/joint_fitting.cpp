/*
 * Fits ellipses to the flesh around each bone, then splits the weights of linked bones between
 * neighbouring links. Fitting takes the rest vertices into the bone's frame and, round by round,
 * grows both half-axes, pushes the centre away from the points caught inside and shrinks the axes
 * back to them. The start joint has to be fitted before the end joint, whose size is held near the
 * start's. Link spreading uses the start joint as a radius and rewrites the skin's records in
 * place, so it belongs after fitting and needs the records sorted by mesh and vertex.
 */
#include "3d/animation/skin/joint_fitting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/skin.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

namespace {

constexpr int kRounds = 16;
constexpr float kGrowth = 1.4f;
constexpr float kStartSize = 0.1f;
constexpr float kNoPoint = 1000000;
constexpr float kAxisBias = 0.001f;
constexpr float kAlongWeight = 0.5f;
constexpr float kMostOfLength = 5;
constexpr float kMostOfOther = 5;
constexpr float kMostCentre = 0.3f;
constexpr float kEndGrowth = 0.1f;
constexpr float kParentClamp = 0.01f;
constexpr float kLeastLinked = 0.0001f;
constexpr float kMostLinked = 0.9999f;
constexpr float kSmallFraction = 0.001f;
constexpr int kProgressEvery = 5;

float& axis(QLXVector3& v, int a) { return a == 0 ? v.y : v.z; }
float axis(const QLXVector3& v, int a) { return a == 0 ? v.y : v.z; }

// How far out along each half-axis the point reaches from the joint's centre, taken along the direction to it.
using Reach = std::array<float, 2>;
// Without an offset along the bone both values come close to the plain distance: y 3, z 4 gives 3
// / 0.601 and 4 / 0.801, about 4.99 each. Half the distance along x is added on top, so points
// further along the bone constrain the ellipse less. The bias keeps the divisor above zero for a
// point lying on an axis.
Reach reach(const QLXVector3& p, const QLXVector3& centre) {
  const float dy = p.y - centre.y, dz = p.z - centre.z;
  const float theta = std::atan2(dz, dy);
  const float along = std::fabs(p.x - centre.x) * kAlongWeight;
  return {(along + std::fabs(dy)) / (std::fabs(std::cos(theta)) + kAxisBias),
          (along + std::fabs(dz)) / (std::fabs(std::sin(theta)) + kAxisBias)};
}

// Expects the fitted size in the joint and trims it in place. The centre is bounded by the size as
// trimmed so far, so the order of these steps matters.
void applyLimits(QLXBoneNode& bone, int joint, bool clamp, const QLXVector3& startBefore) {
  auto& share = bone.bone();
  const float L = share.length;
  QLXVector3& scale = share.jointScale[joint];
  QLXVector3& centre = share.jointCentre[joint];
  for (int a = 0; a < 2; ++a) {
    float& s = axis(scale, a);
    s = std::min(s, kMostOfLength * L);
    s = std::min(s, kMostOfOther * axis(scale, 1 - a));
    float& c = axis(centre, a);
    const float most = kMostCentre * s;
    if (std::fabs(c) > most) c = c < 0 ? -most : most;
    if (joint == 1) {
      const float before = axis(startBefore, a);
      const float delta = s - before;
      // With length 10 and a start of 8, a fitted end of 1 is raised to 3, half a length below the
      // start; a fitted end of 10 is cut to 9, a tenth of a length above it. A bone without
      // children may not widen towards its tip at all.
      if (delta < -L / 2) {
        s = before - L / 2;
      } else if (bone.children().empty() && delta > 0) {
        s = before;
      } else {
        s = before + std::min(delta, kEndGrowth * L);
      }
    } else if (clamp) {
      s = std::min(s, axis(static_cast<QLXBoneNode*>(bone.parent())->bone().jointScale[1], a));
    }
  }
}

}  // namespace

// Uses the bone's present transform, so rest vertices land correctly while the skeleton stands in
// its reference pose. The translation is subtracted first because a direction transform leaves it
// out.
bool qlxPointToBoneFrame(QLXSkin& skin, int32_t index, QLXVector3 point, QLXVector3& out) {
  QLXBoneNode* bone = skin.character ? skin.character->GetBone(index) : nullptr;
  if (!bone) return false;
  out = bone->transform.inverse().transformDirection(point - bone->transform.translation());
  return true;
}

void qlxCalcJoint(QLXSkin& skin, QLXBoneNode& bone, int joint, bool clampToParent) {
  auto& share = bone.bone();
  if (!share.jointFitting || share.isLink || joint < 0 || joint > 1) return;
  const float L = share.length;
  QLXBoneNode* parent = bone.parent() ? bone.parent()->asBone() : nullptr;
  std::vector<int32_t> related{bone.index()};
  if (parent) related.push_back(parent->index());
  for (QLXBoneNode* child : bone.children()) related.push_back(child->index());
  // A parent whose end joint is still zero or tiny is no limit; otherwise it would flatten this
  // joint to nothing.
  const bool clamp = clampToParent && parent && parent->bone().jointScale[1].length() > kParentClamp * L;
  // Read before the joint is reset. For the end joint this is the finished start size that
  // applyLimits compares with; for the start joint it goes unused.
  const QLXVector3 startBefore = share.jointScale[0];
  QLXVector3& centre = share.jointCentre[joint];
  QLXVector3& scale = share.jointScale[joint];
  centre = {};
  scale = {0, kStartSize, kStartSize};

  std::vector<QLXVector3> points;
  bool own = false;
  auto isRelated = [&](int64_t b) { return std::find(related.begin(), related.end(), b) != related.end(); };
  if (!skin.weights.empty()) {
    for (const QLXVertexWeight& w : skin.weights) {
      if (!isRelated(w.boneIndex)) continue;
      QLXVector3 p;
      if (!qlxPointToBoneFrame(skin, bone.index(), {w.offset[0], w.offset[1], w.offset[2]}, p)) continue;
      own = own || w.boneIndex == bone.index();
      points.push_back(p);
    }
  } else {
    for (const QLXPackWeights& block : skin.packed) {
      for (const QLXPackVertex& vertex : block.vertices()) {
        bool mine = false, any = false;
        const size_t end = std::min<size_t>(size_t(vertex.first) + vertex.count, block.influences().size());
        for (size_t i = vertex.first; i < end; ++i) {
          any = any || isRelated(block.influences()[i].bone);
          mine = mine || int64_t(block.influences()[i].bone) == bone.index();
        }
        if (!any) continue;
        QLXVector3 p;
        if (!qlxPointToBoneFrame(skin, bone.index(), vertex.position, p)) continue;
        own = own || mine;
        points.push_back(p);
      }
    }
  }
  // Measuring from the tip lets the loop below work around x = 0 for both joints; the centre gets
  // its real x at the end.
  if (joint == 1) {
    for (QLXVector3& p : points) p.x -= L;
  }
  // Vertices of the parent or children alone do not give a bone flesh of its own, so its size
  // becomes zero.
  if (!own) {
    scale = {};
    return;
  }
  if (points.size() <= 2) return;
  // The starting size is the smallest distance of any point, along the bone plus across it, so the
  // ellipse begins at the nearest flesh and grows outwards.
  float m = kNoPoint;
  for (const QLXVector3& p : points) m = std::min(m, std::fabs(p.x) + std::sqrt(p.y * p.y + p.z * p.z));
  scale.y = scale.z = m;
  for (int r = 0; r < kRounds; ++r) {
    scale.y *= kGrowth;
    scale.z *= kGrowth;
    float push[2] = {0, 0};
    for (const QLXVector3& p : points) {
      const Reach J = reach(p, centre);
      for (int a = 0; a < 2; ++a) {
        const float s = axis(scale, a);
        // Reach is not negative, so passing this test also means that s is above zero and can
        // divide below.
        if (!(J[a] < s)) continue;
        // The push fades with the rounds and with nearness to the rim: m 2, round 8, reach 3 and
        // size 4 give 1 * 0.5 * 0.25 = 0.125, directed away from the point's side of the bone
        // axis. The sum is held to a quarter of m per round, so that many points cannot throw the
        // centre far.
        const float amount = (m / 2) * float(kRounds - r) * (1.0f / kRounds) * (1 - J[a] / s);
        if (amount > 0) push[a] += axis(p, a) >= 0 ? -amount : amount;
      }
    }
    for (int a = 0; a < 2; ++a) axis(centre, a) += std::clamp(push[a], -m / 4, m / 4);
    applyLimits(bone, joint, clamp, startBefore);
    for (const QLXVector3& p : points) {
      const Reach J = reach(p, centre);
      for (int a = 0; a < 2; ++a) {
        if (J[a] < axis(scale, a)) axis(scale, a) = J[a];
      }
    }
    // Needed again after shrinking: a smaller size allows the centre less room, and the end joint
    // may have shrunk too far below the start.
    applyLimits(bone, joint, clamp, startBefore);
  }
  if (joint == 1) centre.x = L;
}

void qlxCalcJoints(QLXSkin& skin, bool recache, bool endJoints) {
  if (!skin.character) return;
  if (recache) skin.CacheVertices();
  QLXCharacter& character = *skin.character;
  const uint32_t count = character.GetBoneCount();
  character.ForEachNode(0, [&](QLXCoreNode& node) {
    QLXBoneNode* bone = node.asBone();
    if (!bone) return;
    if (bone->index() % kProgressEvery == 0 && count > 0) {
      const std::string message = "Calc Joints " + std::to_string(int64_t(bone->index()) * 100 / count) + "%";
      qlxReportSkinProgress(message.c_str());
    }
    // Start before end, since the end joint is limited by the start size just stored.
    qlxCalcJoint(skin, *bone, 0, endJoints);
    if (endJoints) qlxCalcJoint(skin, *bone, 1, false);
  });
}

// Works on runs of records of one vertex, so the list must be sorted on entry. The new records go
// to the end and the mesh offsets are not rebuilt, so SortWeights has to run before PackWeights.
void qlxDistributeLinkWeights(QLXSkin& skin) {
  if (!skin.character) return;
  QLXCharacter& character = *skin.character;
  auto& records = skin.weights;
  const size_t initial = records.size();
  for (size_t i = 0; i < initial; ++i) {
    // A copy, because push_back below may move the list's storage.
    const QLXVertexWeight w = records[i];
    const float e = w.weight;
    if (e < kLeastLinked || e > kMostLinked) continue;
    QLXBoneNode* B = character.GetBone(w.boneIndex);
    QLXBoneNode* P = B && B->parent() ? B->parent()->asBone() : nullptr;
    if (!B || !P) continue;
    const auto& links = B->bone().links.links;
    const int n = int(links.size());
    if (n <= 0 || std::find(links.begin(), links.end(), nullptr) != links.end()) continue;
    // The run of records of the same vertex around w.
    size_t first = i, last = i + 1;
    auto sameVertex = [&](size_t k) {
      return records[k].vertexIndex == w.vertexIndex && records[k].meshIndex == w.meshIndex;
    };
    while (first > 0 && sameVertex(first - 1)) --first;
    while (last < initial && sameVertex(last)) ++last;
    long parentRecord = -1;
    bool skip = false, ancestor = false;
    float s = 0;
    for (size_t k = first; k < last; ++k) {
      if (k == i) continue;
      QLXBoneNode* other = character.GetBone(records[k].boneIndex);
      if (!other) continue;
      if (other == P) {
        parentRecord = long(k);
        ancestor = true;
        continue;
      }
      // A vertex that also hangs on a bone below B is left as it is, and so is one without a
      // weight on some bone above B.
      if (other->IsDescendentThroughBones(B)) skip = true;
      if (B->IsDescendentThroughBones(other)) ancestor = true;
      if (k > i && other->IsDescendentThroughBones(P) && !B->IsDescendentThroughBones(other)) s += records[k].weight;
    }
    if (skip || !ancestor) continue;
    // The part of the parent's weight left to other branches under the same parent: e 0.3 and s
    // 0.1 give h 0.25, so three quarters of the parent's weight joins the blend below.
    const float h = e + s > 0 ? s / (e + s) : 0;
    QLXVector3 local;
    if (!qlxPointToBoneFrame(skin, w.boneIndex, {w.offset[0], w.offset[1], w.offset[2]}, local)) continue;
    const float spacing = B->bone().linkLength / float(n);
    // Places the vertex on a scale where 0 is the parent, 1 to n are the links and n + 1 is the
    // bone itself. Three links over a link length of 6 put x = 1 at 2 + 0.5 = 2.5, half way
    // between the second and third link.
    float t = float(n + 1) / 2 + (spacing != 0 ? local.x / spacing : 0);
    // Converting an infinite or NaN value to int is undefined, so such a position falls back to
    // the parent.
    if (!std::isfinite(t)) t = 0;
    const int A = std::clamp(int(std::floor(t)), 0, n);
    t = std::clamp(t - float(A), 0.0f, 1.0f);
    if (t < kSmallFraction) t = 0;
    QLXVertexWeight copy = w;
    copy.boneIndex = A > 0 ? links[size_t(A - 1)]->index() : P->index();
    const int32_t ownBone = A < n ? links[size_t(A)]->index() : w.boneIndex;
    const float wP = parentRecord >= 0 ? records[size_t(parentRecord)].weight : 0;
    const float eBlend = e + wP * (1 - h);
    if (parentRecord < 0) {
      copy.weight = eBlend * (1 - t);
      records[i].weight = eBlend * t;
    } else {
      const QLXVector3 js = B->bone().jointScale[0];
      const float radius = std::sqrt(js.y * js.y + js.z * js.z);
      const float u0 = radius > 0 ? std::max(local.x / radius, 0.0f) : 0;
      const QLXVector3 along = B->transform.matrix().column(0);
      // The least aligned normal among the vertex and its duplicates decides, so that one sideways
      // copy lowers the parent's share.
      float G = 1;
      auto facing = [&](uint32_t mesh, uint32_t vertex) {
        QLXMesh* m = skin.input ? skin.input->GetMesh(mesh) : nullptr;
        if (!m) return;
        QLXVector3Iter normals;
        m->GetNormalIter(normals);
        if (const QLXVector3* normal = normals.Index(vertex)) G = std::min(G, normal->dot(along));
      };
      facing(uint32_t(w.meshIndex), uint32_t(w.vertexIndex));
      if (size_t(w.meshIndex) < skin.duplicates.size() &&
          size_t(w.vertexIndex) < skin.duplicates[size_t(w.meshIndex)].size()) {
        for (const QLXMeshVertex& twin : skin.duplicates[size_t(w.meshIndex)][size_t(w.vertexIndex)]) {
          facing(twin.mesh, twin.vertex);
        }
      }
      // Skin facing along the bone near its base stays with the parent: G 0.9 and u0 0.2 give
      // 0.49. Normals facing across or backwards give 0, and the links take the whole blend.
      const float u = std::pow(std::max(G - u0, 0.0f), 2.0f);
      const float inner = eBlend * (1 - u);
      copy.weight = inner * (1 - t);
      records[i].weight = inner * t;
      // The total is kept. With e 0.3, parent weight 0.6, h 0.25 and u 0.2 the blend is 0.75; the
      // links share 0.6 and the parent keeps 0.15 + 0.15, together the former 0.9.
      records[size_t(parentRecord)].weight = eBlend * u + h * wP;
    }
    records[i].boneIndex = ownBone;
    records.push_back(copy);
  }
}

}  // namespace ruvi
