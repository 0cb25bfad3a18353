/*
 * Binds render vertices to their nearest bones and turns that hard assignment into blended
 * weights, or repairs the weights a skin already has. qlxRegenerateWeights runs the stages in
 * order, and they hand results on through the skin: the overlap search adds to the duplicates,
 * these join the mesh edges in the neighbour lists, and rogue removal and smoothing walk those
 * lists. Until the rest positions are cached at the end, a record's offset is scratch space, with
 * the distance to a bone in offset[0] and a visited mark in offset[1]. Lists of record indices
 * hold only while no record is removed or reordered.
 */
#include "3d/animation/skin/weight_generation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "3d/animation/character/character.h"
#include "3d/animation/skin/joint_fitting.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

namespace {

constexpr float kLightest = 0.001f;
// Past either end of a bone the radius shrinks with distance, but not below this share of that
// end's radius.
constexpr float kLeastRadius = 0.1f;
constexpr float kParentJointShare = 0.9f;
constexpr int32_t kFirstSmoothing = 3;
constexpr int32_t kLastSmoothing = 10;
// Spine bones are matched by name against stored skeletons: keep them exact.
constexpr size_t kSpineNameLength = 12;
// Index 6 of a twelve-character name leaves the last six characters, the length of both names
// below.
constexpr size_t kSpineNameAt = 6;
constexpr const char* kUpperSpine = "Spine3";
constexpr const char* kLowerSpine = "Spine2";

// A view of one input mesh. The faces are borrowed, so a Rest is good only while the input group
// stands unchanged. A null mesh keeps its place with capacity 0 and no faces, so mesh indices stay
// aligned and the loops pass over it.
struct Rest {
  QLXVector3Iter positions, normals;
  QLXMeshFace* faces = nullptr;
  uint32_t faceCount = 0;
  uint32_t capacity = 0;
};

std::vector<Rest> restMeshes(const QLXSkin& skin) {
  std::vector<Rest> out;
  const uint32_t count = skin.input ? skin.input->GetNumMeshes() : 0;
  out.resize(count);
  for (uint32_t m = 0; m < count; ++m) {
    QLXMesh* mesh = skin.input->GetMesh(m);
    if (!mesh) continue;
    mesh->GetPositionIter(out[m].positions);
    mesh->GetNormalIter(out[m].normals);
    out[m].capacity = mesh->GetMaxNumVertices();
    if (QLXMeshInterleaved* interleaved = skin.input->GetInterleaved(m)) {
      out[m].faces = interleaved->GetFaceData();
      // The count is held to the allocated faces, so the walk in qlxBuildVertexNeighbours stays
      // inside the array.
      out[m].faceCount = std::min(interleaved->GetNumFaces(), interleaved->GetMaxNumFaces());
    }
  }
  return out;
}

// An unknown mesh or vertex yields the origin, not a failure, so check the indices first where the
// difference matters.
QLXVector3 restPosition(const std::vector<Rest>& rest, uint32_t mesh, uint32_t vertex) {
  if (mesh >= rest.size()) return {};
  const QLXVector3* p = rest[mesh].positions.Index(vertex);
  return p ? *p : QLXVector3{};
}

void addOnce(std::vector<QLXMeshVertex>& list, QLXMeshVertex v) {
  if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// x runs along the bone, so its thickness is the mean of the other two axes.
float meanHalfAxis(const QLXVector3& scale) { return (scale.y + scale.z) / 2; }

// How far the point lies from the segment of length L relative to the flesh around it, r0 at the base and r1 at
// the tip.
bool shapedDistance(QLXVector3 q, float L, float r0, float r1, bool useJoints, float& out) {
  // Alongside the segment x becomes 0 and only the distance across counts; past an end the
  // overshoot counts too and the radius shrinks. With L 10, r0 2 and r1 1, the point (5, 3, 0) has
  // radius 1.5 and distance 3 / 1.5 = 2, while (15, 0, 0) overshoots by 5, has radius 0.5 and
  // distance 10.
  float x = q.x;
  float r;
  if (x <= 0) {
    r = r0 * std::max(L != 0 ? x / L + 1 : 0, kLeastRadius);
  } else if (x <= L) {
    r = L != 0 ? r0 + x * (r1 - r0) / L : r0;
    x = 0;
  } else {
    x -= L;
    r = r1 * std::max(L != 0 ? 1 - x / L : 0, kLeastRadius);
  }
  // The cap keeps a short, thick bone from claiming distant vertices. It also brings the radius of
  // a zero-length bone to 0, so such a bone is rejected when joints are used; without them the
  // radius is 1 and the plain distance stands.
  r = std::min(r, 2 * L);
  if (!useJoints) r = 1;
  if (!(r > 0)) return false;
  out = QLXVector3{x, q.y, q.z}.length() / r;
  return std::isfinite(out);
}

}  // namespace

// Excludes at most one bone: the first upper spine bone, or failing that the last lower one.
// qlxCalcWeights reads the flag only when it uses joints, so its first pass in a regeneration
// still considers this bone.
void qlxProtectSpine(QLXCharacter& character) {
  QLXBoneNode* chosen = nullptr;
  for (QLXBoneNode* bone : character.bones()) {
    if (!bone || bone->name().size() != kSpineNameLength) continue;
    const std::string part = bone->name().substr(kSpineNameAt);
    if (part == kUpperSpine) {
      chosen = bone;
      break;
    }
    if (part == kLowerSpine) chosen = bone;
  }
  if (chosen) chosen->bone().weightable = false;
}

// Finds vertices closer together than the tolerance, across meshes as well as within one. A
// negative or NaN tolerance returns at once, and 0 finds no pairs because both comparisons are
// strict.
void qlxFindOverlap(QLXSkin& skin, float tolerance) {
  if (!(tolerance >= 0)) return;
  struct Point {
    uint32_t mesh, vertex;
    QLXVector3 p;
  };
  std::vector<Point> points;
  const std::vector<Rest> rest = restMeshes(skin);
  for (uint32_t m = 0; m < rest.size(); ++m) {
    for (uint32_t v = 0; v < rest[m].capacity; ++v) {
      if (const QLXVector3* p = rest[m].positions.Index(v)) points.push_back({m, v, *p});
    }
  }
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.p.z < b.p.z; });
  // Only vertices with a slot in the duplicates table can be tied, so that table must be sized
  // before this runs.
  auto fits = [&](uint32_t m, uint32_t v) { return m < skin.duplicates.size() && v < skin.duplicates[m].size(); };
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    for (size_t j = i + 1; j < points.size(); ++j) {
      const Point& b = points[j];
      // The points are sorted by z, so once the gap in z alone reaches the tolerance no later
      // point can be near enough.
      if (b.p.z - a.p.z >= tolerance) break;
      if ((b.p - a.p).length() >= tolerance) continue;
      if (!fits(a.mesh, a.vertex) || !fits(b.mesh, b.vertex)) continue;
      skin.duplicates[a.mesh][a.vertex].push_back({b.mesh, b.vertex});
      skin.duplicates[b.mesh][b.vertex].push_back({a.mesh, a.vertex});
      if (b.mesh < a.mesh || b.vertex <= a.vertex) {
        skin.primaries[b.mesh][b.vertex] = {a.mesh, a.vertex};
      } else {
        skin.primaries[a.mesh][a.vertex] = {b.mesh, b.vertex};
      }
    }
  }
}

// Links each vertex to those it shares an edge with, to the vertex facing it across a shared edge,
// and to its duplicates. The last kind lets flooding and smoothing cross seams and mesh borders,
// which the faces alone do not connect.
QLXVertexNeighbours qlxBuildVertexNeighbours(const QLXSkin& skin) {
  const std::vector<Rest> rest = restMeshes(skin);
  QLXVertexNeighbours out(rest.size());
  for (uint32_t m = 0; m < rest.size(); ++m) {
    auto& lists = out[m];
    lists.resize(rest[m].capacity);
    auto link = [&](uint32_t a, uint32_t b) {
      if (a >= lists.size() || b >= lists.size() || a == b) return;
      addOnce(lists[a], {m, b});
      addOnce(lists[b], {m, a});
    };
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    for (uint32_t f = 0; f < rest[m].faceCount; ++f) {
      const QLXMeshFace& face = rest[m].faces[f];
      for (int i = 0; i < 3; ++i) {
        const uint32_t a = face[i], b = face[(i + 1) % 3], o = face[(i + 2) % 3];
        link(a, b);
        // Two triangles may run along their common edge in opposite directions; ordering the ends
        // gives both the same key.
        const auto key = std::minmax(a, b);
        const auto [found, added] = edges.emplace(key, o);
        // For the triangles (0, 1, 2) and (2, 1, 3) the edge 1-2 is stored with opposite corner 0,
        // and the second triangle then links 3 with 0. The first corner stays stored, so a third
        // triangle on the edge links to 0 as well.
        if (!added) link(o, found->second);
      }
    }
    for (uint32_t v = 0; v < lists.size(); ++v) {
      if (m >= skin.duplicates.size() || v >= skin.duplicates[m].size()) continue;
      // Twins are added one way, just as the duplicates table holds them, whereas the links made
      // from faces run both ways.
      for (const QLXMeshVertex& twin : skin.duplicates[m][v]) addOnce(lists[v], twin);
    }
  }
  return out;
}

// Indices rather than pointers, so the lists survive records being appended; qlxSmoothWeights
// relies on this. Records outside the input meshes are in no list.
std::vector<std::vector<std::vector<size_t>>> qlxBuildVertexWeightLists(const QLXSkin& skin) {
  const std::vector<Rest> rest = restMeshes(skin);
  std::vector<std::vector<std::vector<size_t>>> out(rest.size());
  for (uint32_t m = 0; m < rest.size(); ++m) out[m].resize(rest[m].capacity);
  for (size_t i = 0; i < skin.weights.size(); ++i) {
    const QLXVertexWeight& w = skin.weights[i];
    if (w.meshIndex < 0 || size_t(w.meshIndex) >= out.size()) continue;
    if (w.vertexIndex < 0 || size_t(w.vertexIndex) >= out[size_t(w.meshIndex)].size()) continue;
    out[size_t(w.meshIndex)][size_t(w.vertexIndex)].push_back(i);
  }
  return out;
}

// Merges a vertex's records for the same bone into the first, so 0.4 and 0.3 become 0.7 and 0,
// then drops the emptied ones with those that are too light or name no valid mesh, vertex or bone.
// The weights are not brought back to a sum of 1. Without a character the bone count is 0 and
// every record goes.
void qlxFilterWeights(QLXSkin& skin) {
  auto& records = skin.weights;
  for (auto& mesh : qlxBuildVertexWeightLists(skin)) {
    for (auto& list : mesh) {
      for (size_t a = 0; a < list.size(); ++a) {
        for (size_t b = a + 1; b < list.size(); ++b) {
          if (records[list[a]].boneIndex != records[list[b]].boneIndex) continue;
          records[list[a]].weight += records[list[b]].weight;
          records[list[b]].weight = 0;
        }
      }
    }
  }
  const std::vector<Rest> rest = restMeshes(skin);
  const int64_t bones = skin.character ? int64_t(skin.character->GetBoneCount()) : 0;
  auto keep = [&](const QLXVertexWeight& w) {
    return w.meshIndex >= 0 && size_t(w.meshIndex) < rest.size() && w.vertexIndex >= 0 &&
           uint32_t(w.vertexIndex) < rest[size_t(w.meshIndex)].capacity && w.weight >= kLightest && w.boneIndex >= 0 &&
           w.boneIndex < bones;
  };
  for (size_t i = 0; i < records.size();) {
    if (keep(records[i])) {
      ++i;
      continue;
    }
    // The last record fills the gap, so i stays put to test it in turn. This breaks the sort order
    // and makes earlier index lists stale.
    records[i] = records.back();
    records.pop_back();
  }
}

// Finds the nearest bone of each vertex and the nearest vertex of each bone. Normally it replaces
// all records with one of weight 1 per bound vertex. With proximitiesOnly it keeps records, bones
// and weights, considers only the bones already on a vertex and their parents, and writes
// distances into offset[0].
void qlxCalcWeights(QLXSkin& skin, bool useJoints, bool proximitiesOnly) {
  if (!skin.character) return;
  QLXCharacter& character = *skin.character;
  const auto& bones = character.bones();
  for (QLXBoneNode* bone : bones) {
    // -1 means that no vertex has chosen the bone yet; qlxRemoveRogueWeights skips bones left that
    // way.
    if (bone) bone->bone().closestDistance = -1;
  }
  std::vector<std::vector<std::vector<size_t>>> lists;
  if (proximitiesOnly) {
    lists = qlxBuildVertexWeightLists(skin);
  } else {
    skin.weights.clear();
  }
  const std::vector<Rest> rest = restMeshes(skin);
  std::vector<float> lastDistance(bones.size(), 0);
  std::vector<QLXVertexWeight> added;
  for (uint32_t m = 0; m < rest.size(); ++m) {
    for (uint32_t v = 0; v < rest[m].capacity; ++v) {
      const QLXVector3* at = rest[m].positions.Index(v);
      if (!at) continue;
      const QLXVector3 p = *at;
      std::vector<int32_t> candidates;
      if (proximitiesOnly) {
        for (size_t r : lists[m][v]) candidates.push_back(skin.weights[r].boneIndex);
      } else {
        for (size_t b = 0; b < bones.size(); ++b) candidates.push_back(int32_t(b));
      }
      int32_t best = -1;
      float bestDistance = 0;
      auto offer = [&](int32_t bone, float distance) {
        // The comparison is strict, so of equally distant bones the first offered wins.
        if (best < 0 || distance < bestDistance) {
          best = bone;
          bestDistance = distance;
        }
      };
      for (int32_t b : candidates) {
        QLXBoneNode* B = character.GetBone(b);
        if (!B || (useJoints && !B->bone().weightable)) continue;
        const auto& share = B->bone();
        const QLXVector3 q = B->transform.inverse().transformDirection(p - B->transform.translation());
        float distance = 0;
        if (shapedDistance(q, share.length, meanHalfAxis(share.jointScale[0]), meanHalfAxis(share.jointScale[1]),
                           useJoints, distance)) {
          lastDistance[size_t(b)] = distance;
          offer(b, distance);
        }
        QLXBoneNode* P = B->parent() ? B->parent()->asBone() : nullptr;
        // A displaced bone leaves a gap between its parent's tip and its own base. The joint
        // filling it is measured as a segment of its own, starting at the parent's tip, and a
        // vertex near it is offered to the parent, not to this bone.
        if (P && !(B->pose.displacement == QLXVector3{})) {
          QLXTransform frame = P->transform;
          qlxTranslateEntry(frame, {P->length(), 0, 0});
          frame.setRotation(frame.rotation() * share.referenceJointRotation);
          const QLXVector3 qj = frame.inverse().transformDirection(p - frame.translation());
          const float r0 = kParentJointShare * meanHalfAxis(P->bone().jointScale[1]);
          const float r1 = kParentJointShare * meanHalfAxis(share.jointScale[0]);
          if (shapedDistance(qj, share.jointLength, r0, r1, useJoints, distance)) offer(P->index(), distance);
        }
      }
      if (proximitiesOnly) {
        for (size_t r : lists[m][v]) {
          const int32_t b = skin.weights[r].boneIndex;
          if (b >= 0 && size_t(b) < lastDistance.size()) skin.weights[r].offset[0] = lastDistance[size_t(b)];
        }
      }
      if (best < 0) continue;
      auto& share = character.GetBone(best)->bone();
      // This vertex becomes the place from which rogue removal starts flooding for the bone.
      if (share.closestDistance < 0 || share.closestDistance > bestDistance) {
        share.closestMesh = int32_t(m);
        share.closestVertex = int32_t(v);
        share.closestDistance = bestDistance;
      }
      if (!proximitiesOnly) {
        QLXVertexWeight w;
        w.meshIndex = int32_t(m);
        w.boneIndex = best;
        w.vertexIndex = int32_t(v);
        w.weight = 1;
        w.offset[0] = bestDistance;
        added.push_back(w);
      }
    }
  }
  skin.weights.insert(skin.weights.end(), added.begin(), added.end());
}

namespace {

// Relabels the records reachable from the start through neighbouring vertices. Mode 0 takes records of the
// start's bone and gives them `bone`; mode 1 takes any record, marks it unowned and then hands the island to the
// nearest bone it met: every record it took is free to be taken again, so that the whole island goes to that bone,
// where it would otherwise be the start's record alone and the island's other vertices would be left with no weight.
void floodWeights(QLXSkin& skin, const QLXVertexNeighbours& neighbours,
                  const std::vector<std::vector<std::vector<size_t>>>& lists, int mode, size_t start, int32_t bone) {
  auto& records = skin.weights;
  if (start >= records.size()) return;
  const int32_t startBone = records[start].boneIndex;
  if (mode == 0 && bone < 0) return;
  struct Level {
    size_t record;
    size_t next;
  };
  // An explicit stack keeps the depth of the walk off the call stack, as a patch can span a whole
  // mesh. Each level remembers the next neighbour to try.
  std::vector<Level> stack{{start, 0}};
  int32_t nearest = -1;
  float nearestDistance = 0;
  std::vector<size_t> taken;  // in mode 1
  auto take = [&](size_t r) {
    if (mode == 1) taken.push_back(r);
    // The bone must be read before the line below overwrites it with -1.
    if (mode == 1 && (nearest < 0 || records[r].offset[0] < nearestDistance) && records[r].boneIndex >= 0) {
      nearest = records[r].boneIndex;
      nearestDistance = records[r].offset[0];
    }
    records[r].boneIndex = mode == 0 ? bone : -1;
    records[r].offset[1] = 1;
  };
  take(start);
  while (!stack.empty()) {
    Level& top = stack.back();
    const QLXVertexWeight& here = records[top.record];
    const auto m = size_t(here.meshIndex), v = size_t(here.vertexIndex);
    if (m >= neighbours.size() || v >= neighbours[m].size() || top.next >= neighbours[m][v].size()) {
      stack.pop_back();
      continue;
    }
    // The position moves on before anything is pushed, because push_back may relocate the levels
    // and leave top dangling.
    const QLXMeshVertex n = neighbours[m][v][top.next++];
    if (n.mesh >= lists.size() || n.vertex >= lists[n.mesh].size()) continue;
    for (size_t r : lists[n.mesh][n.vertex]) {
      if (records[r].offset[1] != 0) continue;
      if (mode == 0 && records[r].boneIndex != startBone) continue;
      take(r);
      stack.push_back({r, 0});
      break;
    }
  }
  if (mode == 1 && nearest >= 0) {
    // The records taken now carry bone -1, so the mode 0 flood reads -1 as its start bone and
    // follows just those. If the island held bone 4 at distance 2.5 and bone 7 at 1.2, it goes to
    // 7. With no valid bone met, the records stay at -1 and a later filter drops them.
    for (size_t r : taken) records[r].offset[1] = 0;
    floodWeights(skin, neighbours, lists, 0, start, nearest);
  }
}

}  // namespace

// Keeps for each bone the connected patch around its closest vertex and gives stray patches to
// other bones. It needs the distances and closest vertices of a preceding qlxCalcWeights. Only
// labels and marks change here, not the number of records, so the lists stay valid throughout.
void qlxRemoveRogueWeights(QLXSkin& skin) {
  if (!skin.character) return;
  const QLXVertexNeighbours neighbours = qlxBuildVertexNeighbours(skin);
  const auto lists = qlxBuildVertexWeightLists(skin);
  auto& records = skin.weights;
  for (QLXVertexWeight& w : records) w.offset[1] = 0;
  for (QLXBoneNode* B : skin.character->bones()) {
    if (!B || B->bone().closestDistance < 0) continue;
    const auto m = size_t(B->bone().closestMesh), v = size_t(B->bone().closestVertex);
    if (m >= lists.size() || v >= lists[m].size()) continue;
    // Flooding a bone's records with its own index changes no label; it only marks the patch as
    // settled.
    for (size_t r : lists[m][v]) {
      if (records[r].boneIndex == B->index()) {
        floodWeights(skin, neighbours, lists, 0, r, B->index());
        break;
      }
    }
  }
  // An unmarked patch that touches a settled record takes over that record's bone. The patch is
  // then marked itself, so it can pass the bone on to records later in this sweep.
  for (size_t w = 0; w < records.size(); ++w) {
    if (records[w].offset[1] != 0) continue;
    const auto m = size_t(records[w].meshIndex), v = size_t(records[w].vertexIndex);
    if (m >= neighbours.size() || v >= neighbours[m].size()) continue;
    bool done = false;
    for (const QLXMeshVertex& n : neighbours[m][v]) {
      if (n.mesh >= lists.size() || n.vertex >= lists[n.mesh].size()) continue;
      for (size_t x : lists[n.mesh][n.vertex]) {
        if (records[x].offset[1] == 0) continue;
        floodWeights(skin, neighbours, lists, 0, w, records[x].boneIndex);
        done = true;
        break;
      }
      if (done) break;
    }
  }
  // What is still unmarked touched nothing settled when its turn came, such as a separate piece of
  // mesh, and is resolved as an island by distance.
  for (const auto& mesh : lists) {
    for (const auto& list : mesh) {
      for (size_t r : list) {
        if (records[r].offset[1] == 0) floodWeights(skin, neighbours, lists, 1, r, -1);
      }
    }
  }
}

// Evens out each bone's weight between neighbouring vertices, then scales each vertex's weights to
// sum 1 after every pass. Changes apply in place, so within one pass a weight can travel over
// several vertices. The last pass only equalises coincident vertices, so that seams do not open
// under deformation.
void qlxSmoothWeights(QLXSkin& skin, int32_t iterations, float falloff, float toleranceA, float toleranceB) {
  if (!skin.character || iterations <= 0) return;
  const float tau = toleranceA * toleranceB;
  QLXVertexNeighbours neighbours = qlxBuildVertexNeighbours(skin);
  auto lists = qlxBuildVertexWeightLists(skin);
  auto& records = skin.weights;
  const std::vector<Rest> rest = restMeshes(skin);
  for (int32_t e = 0; e < iterations; ++e) {
    const std::string message = "Smooth Weights " + std::to_string(int64_t(e) * 100 / iterations) + "%";
    qlxReportSkinProgress(message.c_str());
    const bool last = e == iterations - 1;
    for (uint32_t i = 0; i < lists.size(); ++i) {
      for (uint32_t j = 0; j < lists[i].size(); ++j) {
        for (size_t k = 0; k < lists[i][j].size(); ++k) {
          const size_t W = lists[i][j][k];
          const int32_t B = records[W].boneIndex;
          QLXBoneNode* bone = skin.character->GetBone(B);
          if (!bone) continue;
          const float half = meanHalfAxis(bone->bone().jointScale[0]);
          for (size_t nIndex = 0; nIndex < neighbours[i][j].size(); ++nIndex) {
            const QLXMeshVertex n = neighbours[i][j][nIndex];
            if (n.mesh >= lists.size() || n.vertex >= lists[n.mesh].size()) continue;
            auto& theirs = lists[n.mesh][n.vertex];
            long match = -1;
            for (size_t r : theirs) {
              if (records[r].boneIndex == B) {
                match = long(r);
                break;
              }
            }
            const float l = records[W].weight;
            const float mWeight = match >= 0 ? records[size_t(match)].weight : 0;
            const float d = (restPosition(rest, n.mesh, n.vertex) - restPosition(rest, i, j)).length();
            const bool coincident = d < tau;
            if (last && !coincident) continue;
            // The difference a pair may keep grows with its distance relative to the bone's
            // thickness. With weights 1 and 0, distance 1, falloff 0.5 and half 2, the spread is
            // 0.25 and delta 0.75; each side moves by 0.375 to 0.625 and 0.375, which differ by
            // exactly the spread.
            const float spread = half != 0 ? (coincident ? 0 : d) * falloff / half : 0;
            const float delta = std::fabs(l - mWeight) - spread;
            if (!(delta > 0)) continue;
            if (match < 0) {
              // The neighbour lacks this bone, so it gets a record of weight 0 to receive its
              // share. Copying first and taking the references mine and other only afterwards
              // matters, since push_back may move the records.
              QLXVertexWeight copy = records[W];
              copy.meshIndex = int32_t(n.mesh);
              copy.vertexIndex = int32_t(n.vertex);
              copy.weight = 0;
              records.push_back(copy);
              match = long(records.size() - 1);
              addOnce(neighbours[n.mesh][n.vertex], {i, j});
              theirs.push_back(size_t(match));
            }
            QLXVertexWeight& mine = records[W];
            QLXVertexWeight& other = records[size_t(match)];
            // Earlier passes meet halfway; the last copies one side's weight to the other, leaving
            // both exactly equal.
            if (!last) {
              if (l > mWeight) {
                mine.weight -= delta / 2;
                other.weight += delta / 2;
              } else if (l < mWeight) {
                mine.weight += delta / 2;
                other.weight -= delta / 2;
              }
            } else if (n.mesh < i || j >= n.vertex) {
              mine.weight = other.weight;
            } else {
              other.weight = mine.weight;
            }
          }
        }
      }
    }
    for (const auto& mesh : lists) {
      for (const auto& list : mesh) {
        float sum = 0;
        for (size_t r : list) sum += records[r].weight;
        // A vertex whose weights sum to 0 is left alone, which avoids a division by zero.
        if (sum > 0) {
          for (size_t r : list) records[r].weight /= sum;
        }
      }
    }
  }
}

// Needs a skin with at least one input mesh. Without regenerate the existing records are kept and
// only filtered, then stripped of rogue weights or smoothed as the options ask.
QLXRESULT qlxRegenerateWeights(QLXCharacter& character, const QLXWeightOptions& options) {
  QLXSkin* skin = character.skin();
  if (!skin || !skin->input || skin->input->GetNumMeshes() == 0) return qlx::kNotInitialised;
  if (options.regenerate) qlxProtectSpine(character);
  qlxReportSkinProgress("Adopt VertexMap");
  const QLXRESULT adopted = skin->AdoptVertexMap();
  if (qlxFailed(adopted)) return adopted;
  qlxReportSkinProgress("Find Overlap");
  qlxFindOverlap(*skin, options.toleranceA * options.toleranceB);
  qlxReportSkinProgress("Filter Weights");
  qlxFilterWeights(*skin);
  const float k = options.falloff, a = options.toleranceA, b = options.toleranceB;
  if (options.regenerate) {
    qlxReportSkinProgress("Regenerate Weights 1");
    // The first binding uses plain distances. The smoothed weights that follow serve only the
    // second qlxCalcJoints, since the last qlxCalcWeights clears them and binds anew by the bones'
    // shape.
    character.CaptureJointReferences();
    qlxCalcWeights(*skin, false, false);
    qlxReportSkinProgress("Regenerate Joints 1");
    qlxCalcJoints(*skin, true, false);
    qlxReportSkinProgress("Regenerate Smooth");
    qlxSmoothWeights(*skin, kFirstSmoothing, k, a, b);
    qlxReportSkinProgress("Regenerate Joints 2");
    qlxCalcJoints(*skin, true, true);
    qlxReportSkinProgress("Regenerate Weights 2");
    qlxCalcWeights(*skin, true, false);
  } else if (options.removeRogue) {
    // Existing records carry no bone distances yet, so they are measured here without touching the
    // weights. A regeneration already has them from its last binding.
    qlxReportSkinProgress("Pre-Rogue Calc Joints");
    qlxCalcJoints(*skin, true, true);
    qlxReportSkinProgress("Pre-Rogue Proximities");
    qlxCalcWeights(*skin, true, true);
  }
  if ((options.regenerate || options.removeRogue) && options.removeRogue) {
    qlxReportSkinProgress("Remove Rogue Weights");
    qlxRemoveRogueWeights(*skin);
    // Relabelling can leave a vertex with two records for one bone, which the filter merges. After
    // a regeneration each vertex has at most one record, so nothing needs merging.
    if (!options.regenerate) {
      qlxReportSkinProgress("Refilter Weights");
      qlxFilterWeights(*skin);
    }
  }
  if (options.smooth) {
    qlxReportSkinProgress("Pre-Smooth Calc Joints");
    qlxCalcJoints(*skin, true, false);
    qlxReportSkinProgress("Smooth Weights");
    qlxSmoothWeights(*skin, kLastSmoothing, k, a, b);
  }
  // This must follow every stage that uses offset as scratch, because it overwrites it with the
  // rest position. It also restores the sort order that filtering and smoothing break.
  qlxReportSkinProgress("Cache Vertices");
  skin->CacheVertices();
  character.CaptureJointReferences();
  qlxReportSkinProgress("");
  return qlx::kOk;
}

}  // namespace ruvi
