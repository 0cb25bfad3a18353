#include "3d/mesh/pick/bound_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/pick/triangle_intersection.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

namespace {

constexpr float kFar = std::numeric_limits<float>::max();
// Boxes grow by this fraction of their coordinates for the ray test, so that rounding never loses a triangle that
// lies on a box's face.
constexpr float kBoxPadding = 1e-5f;
constexpr float kOverlapSlack = 1e-6f;
// Half extents that a flat box is given on its flat axis when measuring how near a point is.
constexpr float kFlatProximity = 10.0f;
constexpr uint32_t kMaxFaces = 0x8000000;
constexpr uint32_t kMaxPositions = 357913942;

float component(const QLXSGVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

QLXSGVector point(const QLXVector3& v) { return QLXSGVector(v, 1); }
QLXSGVector direction(const QLXSGVector& v) { return {v.x, v.y, v.z, 0}; }

QLXSGMatrix linearPart(const QLXSGMatrix& m) { return QLXSGMatrix(m.column(0), m.column(1), m.column(2)); }

// The world's squared length of a way given in a placement's own axes.
float worldLength2(const QLXSGMatrix& linear, const std::array<float, 3>& way) {
  const QLXSGVector w = linear * QLXSGVector{way[0], way[1], way[2], 0};
  return w.x * w.x + w.y * w.y + w.z * w.z;
}

// The squared distance in the world from the point `at`, in a placement's own axes, to the box [lo, hi] there. Under a
// placement that only turns, moves and scales along the box's axes the nearest point of the box is the point clamped
// to it; a placement that shears, as a model turned in a group scaled unevenly, makes the box a slanted one, whose
// nearest point may lie elsewhere on the face or edge the clamped point lies on. Each way of holding some coordinates
// at a bound and freeing the others is tried: the nearest point is where the free ones come out within the box.
float worldDistance2(const QLXSGMatrix& linear, const std::array<float, 3>& at, const std::array<float, 3>& lo,
                     const std::array<float, 3>& hi) {
  std::array<float, 3> clamped;
  for (int i = 0; i < 3; ++i) clamped[i] = std::clamp(at[i], lo[i], hi[i]) - at[i];
  const float nearest = worldLength2(linear, clamped);
  if (nearest == 0) return 0;
  // The Gram matrix of the placement's axes measures ways given in those axes.
  float gram[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const QLXSGVector& a = linear.column(i);
      const QLXSGVector& b = linear.column(j);
      gram[i][j] = a.x * b.x + a.y * b.y + a.z * b.z;
    }
  float best = nearest;
  for (int code = 0; code < 27; ++code) {
    // Per coordinate: 0 free, 1 at its low bound, 2 at its high bound.
    const int hold[3] = {code % 3, code / 3 % 3, code / 9};
    std::array<float, 3> way{};
    int free[3], count = 0;
    for (int i = 0; i < 3; ++i) {
      if (hold[i] == 0)
        free[count++] = i;
      else
        way[i] = (hold[i] == 1 ? lo[i] : hi[i]) - at[i];
    }
    if (count == 3) continue;  // the point lies outside the box, so some coordinate is held
    // The free coordinates solve G_FF way_F = -G_FH way_H.
    float rhs[2] = {0, 0};
    for (int f = 0; f < count; ++f)
      for (int i = 0; i < 3; ++i)
        if (hold[i] != 0) rhs[f] -= gram[free[f]][i] * way[i];
    if (count == 1) {
      const float g = gram[free[0]][free[0]];
      if (g <= 0) continue;
      way[free[0]] = rhs[0] / g;
    } else if (count == 2) {
      const float a = gram[free[0]][free[0]], b = gram[free[0]][free[1]], d = gram[free[1]][free[1]];
      const float det = a * d - b * b;
      if (!(std::fabs(det) > 0)) continue;
      way[free[0]] = (d * rhs[0] - b * rhs[1]) / det;
      way[free[1]] = (a * rhs[1] - b * rhs[0]) / det;
    }
    bool inside = true;
    for (int f = 0; f < count; ++f) {
      const float u = at[free[f]] + way[free[f]];
      inside = inside && u >= lo[free[f]] && u <= hi[free[f]];
    }
    if (!inside) continue;
    // Nearer by more than rounding: under placements that do not shear the clamped point is the nearest.
    if (const float length2 = worldLength2(linear, way); length2 < best * (1 - 1e-4f)) best = length2;
  }
  return best;
}

}  // namespace

QLXRESULT QLXFaceHit::GetVertex(uint32_t corner, QLXSGVector* out) const {
  if (corner > 2) return qlx::kOutOfRange;
  if (!out) return qlx::kNullPointer;
  *out = vertex[corner];
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::Initialize(QLXBoundTree* tree) {
  if (!tree) return qlx::kNullPointer;
  owner = tree;
  min = {kFar, kFar, kFar, 1};
  max = {-kFar, -kFar, -kFar, 1};
  centre = {0, 0, 0, 1};
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::SetFaces(QLXBoundFace* list, uint32_t count) {
  if (!list) return qlx::kNullPointer;
  faces = list;
  faceCount = count;
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::GetMin(QLXSGVector* out) const {
  if (!out) return qlx::kNullPointer;
  *out = {min.x, min.y, min.z, 1};
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::GetMax(QLXSGVector* out) const {
  if (!out) return qlx::kNullPointer;
  *out = {max.x, max.y, max.z, 1};
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::ComputeBounds() {
  if (!owner || !faces || faceCount == 0) return qlx::kFailed;
  const QLXVector3* positions = owner->GetPositions();
  if (!positions) return qlx::kNullPointer;
  // A vertex shared by several faces is met more than once, which leaves the bounds as they are.
  for (uint32_t f = 0; f < faceCount; ++f)
    for (uint32_t corner : faces[f].vertex) {
      const QLXVector3& p = positions[corner];
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z), 1};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z), 1};
    }
  centre = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2, 1};
  halfExtent = {(max.x - min.x) / 2, (max.y - min.y) / 2, (max.z - min.z) / 2, 1};
  return qlx::kOk;
}

bool CQLXAxisAlignedBBox::TestBoxOverlap(const CQLXAxisAlignedBBox* other) const {
  if (!other || !owner || !other->owner) return false;
  const QLXBoundTree& a = *owner;
  const QLXBoundTree& b = *other->owner;
  const QLXSGVector centreA = a.GetWorldMatrix(0) * centre;
  const QLXSGVector centreB = b.GetWorldMatrix(1) * other->centre;
  const QLXSGMatrix r = a.GetInverseLinear(0) * linearPart(b.GetWorldMatrix(1));
  const QLXSGVector t = a.GetInverseLinear(0) * direction(centreB - centreA);
  for (int i = 0; i < 3; ++i) {
    float reach = component(halfExtent, i);
    for (int j = 0; j < 3; ++j) reach += component(other->halfExtent, j) * (std::fabs(r.at(i, j)) + kOverlapSlack);
    if (std::fabs(component(t, i)) > reach) return false;
  }
  // B's faces are tried in B's own space, as A's are in A's: there B is the axis-aligned box and A the placed one.
  // For placements that only turn and move this is the first offset projected onto B's axes; under a scaled
  // placement those axes are stretched, and the projection measured B as small as its scale is large.
  const QLXSGMatrix back = b.GetInverseLinear(1) * linearPart(a.GetWorldMatrix(0));
  const QLXSGVector u = b.GetInverseLinear(1) * direction(centreA - centreB);
  for (int j = 0; j < 3; ++j) {
    float reach = component(other->halfExtent, j);
    for (int i = 0; i < 3; ++i) reach += component(halfExtent, i) * (std::fabs(back.at(j, i)) + kOverlapSlack);
    if (std::fabs(component(u, j)) > reach) return false;
  }
  return true;
}

bool CQLXAxisAlignedBBox::TestBoxProximity(const CQLXAxisAlignedBBox* other, float* outDistance2, float limit2) const {
  if (!other || !owner || !other->owner) return false;
  const QLXBoundTree& a = *owner;
  const QLXSGVector centreA = a.GetWorldMatrix(0) * centre;
  const QLXSGVector centreB = other->owner->GetWorldMatrix(1) * other->centre;
  // The other centre relative to this one, in this box's axes, against this box's half extents. The distance is the
  // world's, which the limit is, however the box is placed: taken in the box's own units, a ball was met three radii
  // off a box scaled three times.
  const QLXSGVector p = a.GetInverseLinear(0) * direction(centreB - centreA);
  std::array<float, 3> at, lo, hi;
  for (int axis = 0; axis < 3; ++axis) {
    hi[axis] = component(halfExtent, axis), lo[axis] = -hi[axis];
    if (lo[axis] == hi[axis]) lo[axis] = -kFlatProximity, hi[axis] = kFlatProximity;
    at[axis] = component(p, axis);
  }
  const float distance2 = worldDistance2(linearPart(a.GetWorldMatrix(0)), at, lo, hi);
  if (outDistance2) *outDistance2 = distance2;
  return limit2 >= distance2;
}

bool CQLXAxisAlignedBBox::TestRay(const QLXVector3& origin, const QLXVector3& rayDirection) const {
  if (!owner) return false;
  // The slabs are taken in the tree's own space, where the box is axis-aligned: a placement maps the ray there
  // without changing its parameter, so the test holds under any affine placement, sheared ones included. A
  // singular placement flattens every triangle, and flat triangles are never hit.
  const QLXSGMatrix& world = owner->GetWorldMatrix(0);
  const QLXSGMatrix& inverse = owner->GetInverseLinear(0);
  const QLXSGVector o = inverse * direction(QLXSGVector(origin - world.column(3).xyz(), 0));
  const QLXSGVector d = inverse * direction(QLXSGVector(rayDirection, 0));
  float tmin = -kFar, tmax = kFar;
  for (int i = 0; i < 3; ++i) {
    const float lo = component(min, i), hi = component(max, i);
    const float pad = kBoxPadding * std::max({std::fabs(lo), std::fabs(hi), 1.0f});
    const float from = component(o, i), along = component(d, i);
    if (along == 0) {
      if (from < lo - pad || from > hi + pad) return false;
      continue;
    }
    const float t1 = (lo - pad - from) / along, t2 = (hi + pad - from) / along;
    tmin = std::max(tmin, std::min(t1, t2));
    tmax = std::min(tmax, std::max(t1, t2));
    if (tmax < 0 || tmax < tmin) return false;
  }
  return true;
}

QLXRESULT CQLXAxisAlignedBBox::TestRayFaces(const QLXVector3& origin, const QLXVector3& rayDirection) const {
  if (!owner || !owner->GetPositions()) return qlx::kNotInitialised;
  if (!faces) return qlx::kOk;
  QLXBoundTree& tree = *owner;
  const QLXSGMatrix& world = tree.GetWorldMatrix(0);
  const QLXVector3* positions = tree.GetPositions();
  QLXRESULT result = qlx::kOk;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const QLXBoundFace& face = faces[f];
    QLXSGVector placed[3] = {world * point(positions[face.vertex[0]]), world * point(positions[face.vertex[1]]),
                             world * point(positions[face.vertex[2]])};
    QLXRayHitParameters hit;
    const auto meets = [&] {
      return IntersectRayTriangle(origin, rayDirection, placed[0].xyz(), placed[1].xyz(), placed[2].xyz(), hit);
    };
    const uint32_t sides = tree.GetPickedSides();
    // Met on its back, the triangle is given with its last two corners exchanged, so that its normal faces the ray.
    if (!((sides & QLXBoundTree::kFrontSides) && meets()) &&
        !((sides & QLXBoundTree::kBackSides) && (std::swap(placed[1], placed[2]), meets()))) {
      continue;
    }
    result = tree.AddRayHit(face.meshIndex, face.faceIndex, placed, hit.u, hit.v, hit.t);
    if (qlxFailed(result)) return result;
    tree.hitFlag = 1;
  }
  return result;
}

QLXRESULT CQLXAxisAlignedBBox::TestFacePairs(const CQLXAxisAlignedBBox* other) const {
  if (!other || !owner || !other->owner || !owner->GetPositions() || !other->owner->GetPositions() || !faces)
    return qlx::kNotInitialised;
  QLXBoundTree& a = *owner;
  QLXBoundTree& b = *other->owner;
  if (!other->faces) return qlx::kOk;
  auto placed = [](const QLXBoundTree& tree, uint32_t slot, const QLXBoundFace& face, QLXVector3(&out)[3]) {
    for (int k = 0; k < 3; ++k) out[k] = (tree.GetWorldMatrix(slot) * point(tree.GetPositions()[face.vertex[k]])).xyz();
  };
  std::vector<std::array<QLXVector3, 3>> others(other->faceCount);
  for (uint32_t g = 0; g < other->faceCount; ++g) {
    QLXVector3 tri[3];
    placed(b, 1, other->faces[g], tri);
    others[g] = {tri[0], tri[1], tri[2]};
  }
  static constexpr float kWeight = 1.0f;
  for (uint32_t f = 0; f < faceCount; ++f) {
    QLXVector3 mine[3];
    placed(a, 0, faces[f], mine);
    const QLXVector3 normalA = (mine[1] - mine[0]).cross(mine[2] - mine[0]);
    const QLXVector3 sum = mine[0] + mine[1] + mine[2];
    for (uint32_t g = 0; g < other->faceCount; ++g) {
      const QLXVector3 theirs[3] = {others[g][0], others[g][1], others[g][2]};
      if (!IntersectTriangles(mine, theirs)) continue;
      const QLXVector3 normalB = (theirs[1] - theirs[0]).cross(theirs[2] - theirs[0]);
      QLXRESULT result = a.AddContact(0, faces[f].meshIndex, faces[f].faceIndex, &sum, &normalA, &kWeight);
      if (qlxSucceeded(result))
        result = b.AddContact(1, other->faces[g].meshIndex, other->faces[g].faceIndex, &sum, &normalB, &kWeight);
      if (qlxFailed(result)) return result;
      a.hitFlag = b.hitFlag = 1;
    }
  }
  return qlx::kOk;
}

QLXRESULT CQLXAxisAlignedBBox::SetHitFlag(uint32_t value) {
  if (!owner) return qlx::kNotInitialised;
  owner->hitFlag = value;
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::Build(std::unique_ptr<QLXBoundTree>* out, uint32_t, QLXMeshGroup* group) {
  if (!out || !group) return qlx::kNullPointer;
  out->reset();
  auto tree = std::make_unique<QLXBoundTree>();
  tree->group_ = group;
  QLXRESULT result = tree->collectFaces();
  if (qlxFailed(result) || tree->faces_.empty()) return result;
  result = tree->splitAll();
  if (qlxFailed(result)) return result;
  *out = std::move(tree);
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::collectFaces() {
  uint64_t vertexTotal = 0, faceTotal = 0;
  for (uint32_t m = 0; m < group_->GetNumMeshes(); ++m)
    if (const QLXMesh* mesh = group_->GetMesh(m)) {
      vertexTotal += std::min(mesh->GetNumVertices(), mesh->GetMaxNumVertices());
      faceTotal += std::min(mesh->GetNumFaces(), mesh->GetMaxNumFaces());
    }
  if (vertexTotal == 0 || faceTotal == 0) return qlx::kOk;
  if (faceTotal >= kMaxFaces || vertexTotal >= kMaxPositions) return qlx::kOutOfMemory;
  if (!qlxAllocated([&] {
        faces_.reserve(faceTotal);
        positions_.reserve(vertexTotal);
      }))
    return qlx::kOutOfMemory;
  for (uint32_t m = 0; m < group_->GetNumMeshes(); ++m) {
    QLXMesh* mesh = group_->GetMesh(m);
    if (!mesh) continue;
    const uint32_t first = uint32_t(positions_.size());
    const uint32_t vertices = std::min(mesh->GetNumVertices(), mesh->GetMaxNumVertices());
    QLXVertexIter it;
    mesh->GetVertexIter(it);
    for (uint32_t v = 0; v < vertices; ++v, it.Next()) {
      const QLXVector3* p = it.GetPosition();
      positions_.push_back(p ? *p : QLXVector3{});
    }
    const uint32_t faces = std::min(mesh->GetNumFaces(), mesh->GetMaxNumFaces());
    if (faces == 0) continue;
    QLXFaceIter it2;
    mesh->GetFaceIter(it2);
    if (!it2.current) return qlx::kFailed;
    for (uint32_t f = 0; f < faces; ++f) {
      const QLXMeshFace& face = *it2.Index(f);
      // A face that names a vertex not in use has no place in the tree.
      if (face[0] >= vertices || face[1] >= vertices || face[2] >= vertices) continue;
      QLXBoundFace bound;
      const QLXVector3 sum = positions_[first + face[0]] + positions_[first + face[1]] + positions_[first + face[2]];
      bound.centroid = QLXSGVector(sum * 0.33333331f, 1);
      for (int k = 0; k < 3; ++k) bound.vertex[k] = first + face[k];
      bound.faceIndex = f;
      bound.meshIndex = m;
      faces_.push_back(bound);
    }
  }
  vertexCount_ = uint32_t(positions_.size());
  faceCount_ = uint32_t(faces_.size());
  splitMethod_ = faceCount_ > kMidpointLimit ? kSplitHalves : kSplitMidpoint;
  return qlx::kOk;
}

bool QLXBoundTree::splitFaces(uint32_t node, uint32_t& leftCount) {
  const CQLXAxisAlignedBBox& box = nodes_[node].box;
  const uint32_t n = box.faceCount;
  leftCount = (n + 1) / 2;
  if (splitMethod_ == kSplitHalves) return true;
  const float extent[3] = {std::fabs(box.max.x - box.min.x), std::fabs(box.max.y - box.min.y),
                           std::fabs(box.max.z - box.min.z)};
  static constexpr int kOrders[3][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
  const int first = extent[2] > std::max(extent[0], extent[1]) ? 2 : extent[1] > extent[0] ? 1 : 0;
  for (int axis : kOrders[first]) {
    const float split = (component(box.min, axis) + component(box.max, axis)) / 2;
    auto goesLeft = [&](const QLXBoundFace& face) { return split >= component(face.centroid, axis); };
    const uint32_t left = uint32_t(std::count_if(box.faces, box.faces + n, goesLeft));
    if (left == 0 || left == n) continue;
    std::stable_partition(box.faces, box.faces + n, goesLeft);
    leftCount = left;
    return true;
  }
  return true;
}

QLXRESULT QLXBoundTree::splitAll() {
  if (!qlxAllocated([&] {
        nodes_.reserve(faces_.size() / 2 + 1);  // leaves hold four to eight faces
        nodes_.emplace_back();
      }))
    return qlx::kOutOfMemory;
  nodes_[0].box.Initialize(this);
  nodes_[0].box.SetFaces(faces_.data(), uint32_t(faces_.size()));
  // Depth first, without recursion: a lopsided split of many faces must not exhaust the stack.
  std::vector<uint32_t> pending = {0};
  while (!pending.empty()) {
    const uint32_t index = pending.back();
    pending.pop_back();
    const QLXRESULT bounded = nodes_[index].box.ComputeBounds();
    if (qlxFailed(bounded)) return bounded;
    if (nodes_[index].box.faceCount <= kLeafFaces) continue;
    uint32_t leftCount = 0;
    splitFaces(index, leftCount);
    const uint32_t left = uint32_t(nodes_.size());
    if (!qlxAllocated([&] {
          nodes_.emplace_back();
          nodes_.emplace_back();
          pending.push_back(left + 1);
          pending.push_back(left);
        }))
      return qlx::kOutOfMemory;
    QLXBoundTreeNode& parent = nodes_[index];
    for (uint32_t side = 0; side < 2; ++side) {
      QLXBoundTreeNode& child = nodes_[left + side];
      child.box.Initialize(this);
      child.box.SetFaces(parent.box.faces + (side ? leftCount : 0),
                         side ? parent.box.faceCount - leftCount : leftCount);
      child.depth = parent.depth + 1;
    }
    parent.left = left;
    parent.right = left + 1;
    parent.box.faces = nullptr;
  }
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::SetWorldTransform(uint32_t slot, const QLXSGMatrix* world) {
  if (!world) return qlx::kNullPointer;
  if (slot > 1) return qlx::kOutOfRange;
  world_[slot] = *world;
  inverseLinear_[slot] = world->inverse3x3();
  QLXSGVector c0 = direction(world->column(0)), c1 = direction(world->column(1)), c2 = direction(world->column(2));
  const float sx = c0.length();
  c0.normalize();
  c1 = c1 - c0 * c0.dot(c1);
  const float sy = c1.length();
  c1.normalize();
  c2 = c2 - c0 * c0.dot(c2);
  c2 = c2 - c1 * c1.dot(c2);
  const float sz = c2.length();
  scale_[slot] = {std::max(sx, 1.0f), std::max(sy, 1.0f), std::max(sz, 1.0f), 1};
  currentSlot_ = slot;
  return qlx::kOk;
}

QLXFaceHit* QLXBoundTree::TakeHit() {
  if (poolUsed_ == pool_.size() && !qlxAllocated([&] { pool_.emplace_back(); })) return nullptr;
  QLXFaceHit* hit = &pool_[poolUsed_++];
  *hit = {};
  return hit;
}

void QLXBoundTree::ClearHits() {
  poolUsed_ = 0;
  hitLists_[0] = hitLists_[1] = nullptr;
  hitCounts_[0] = hitCounts_[1] = 0;
}

void QLXBoundTree::startQuery(QLXBoundTree* other) {
  ClearHits();
  hitFlag = 0;
  if (other) {
    other->ClearHits();
    other->hitFlag = 0;
  }
}

QLXRESULT QLXBoundTree::GetHitList(uint32_t slot, QLXFaceHit** out) const {
  if (!out) return qlx::kNullPointer;
  if (slot > 1) return qlx::kOutOfRange;
  *out = hitLists_[slot];
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::AddContact(uint32_t slot, uint32_t mesh, uint32_t face, const QLXVector3* at,
                                   const QLXVector3* normal, const float* weight) {
  if (!at || !normal || !weight) return qlx::kNullPointer;
  if (slot > 1) return qlx::kOutOfRange;
  for (const QLXFaceHit* hit = hitLists_[slot]; hit; hit = hit->next)
    if (hit->meshIndex == mesh && hit->faceIndex == face) return qlx::kOk;
  QLXFaceHit* hit = TakeHit();
  if (!hit) return qlx::kNullPointer;
  hit->meshIndex = mesh;
  hit->faceIndex = face;
  hit->point = *at;
  hit->normal = *normal;
  hit->weight = *weight;
  hit->next = hitLists_[slot];
  hitLists_[slot] = hit;
  ++hitCounts_[slot];
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::AddRayHit(uint32_t mesh, uint32_t face, const QLXSGVector (&world)[3], float u, float v,
                                  float distance) {
  QLXFaceHit* hit = TakeHit();
  if (!hit) return qlx::kNullPointer;
  hit->meshIndex = mesh;
  hit->faceIndex = face;
  std::copy(world, world + 3, hit->vertex);
  hit->u = u;
  hit->v = v;
  hit->distance = distance;
  QLXFaceHit** link = &hitLists_[0];
  while (*link && (*link)->distance <= distance) link = &(*link)->next;
  hit->next = *link;
  *link = hit;
  ++hitCounts_[0];
  return qlx::kOk;
}

QLXRESULT QLXBoundTree::PickRay(const QLXVector3* origin, const QLXVector3* rayDirection, QLXFaceHit** outList) {
  if (!origin || !rayDirection || !outList) return qlx::kNullPointer;
  startQuery(nullptr);
  *outList = nullptr;
  std::vector<uint32_t> pending;
  if (!nodes_.empty()) pending.push_back(0);
  while (!pending.empty()) {
    const QLXBoundTreeNode& node = nodes_[pending.back()];
    pending.pop_back();
    if (!node.box.TestRay(*origin, *rayDirection)) continue;
    if (node.IsLeaf()) {
      const QLXRESULT result = node.box.TestRayFaces(*origin, *rayDirection);
      if (qlxFailed(result)) {
        *outList = hitLists_[0];
        return result;
      }
      continue;
    }
    pending.push_back(node.right);
    pending.push_back(node.left);
  }
  *outList = hitLists_[0];
  return QLXRESULT(hitFlag);
}

QLXRESULT QLXBoundTree::CollideTrees(QLXBoundTree* other) {
  if (!other) return qlx::kNullPointer;
  startQuery(other);
  if (nodes_.empty() || other->nodes_.empty()) return qlx::kOk;
  std::vector<std::pair<uint32_t, uint32_t>> pending = {{0, 0}};
  while (!pending.empty()) {
    const auto [ai, bi] = pending.back();
    pending.pop_back();
    const QLXBoundTreeNode& a = nodes_[ai];
    const QLXBoundTreeNode& b = other->nodes_[bi];
    if (!a.box.TestBoxOverlap(&b.box)) continue;
    if (!a.IsLeaf()) {
      pending.push_back({a.right, bi});
      pending.push_back({a.left, bi});
    } else if (!b.IsLeaf()) {
      pending.push_back({ai, b.right});
      pending.push_back({ai, b.left});
    } else {
      const QLXRESULT result = a.box.TestFacePairs(&b.box);
      if (qlxFailed(result)) return result;
    }
  }
  return QLXRESULT(hitFlag);
}

QLXRESULT QLXBoundTree::TestRootBoxes(QLXBoundTree* other, QLXSGVector outMin[2], QLXSGVector outMax[2]) {
  if (!other) return qlx::kNullPointer;
  startQuery(other);
  if (other->nodes_.empty() || nodes_.empty()) return qlx::kNotInitialised;
  const CQLXAxisAlignedBBox& mine = nodes_[0].box;
  const CQLXAxisAlignedBBox& theirs = other->nodes_[0].box;
  const bool overlap = mine.TestBoxOverlap(&theirs);
  if (overlap && outMin && outMax) {
    mine.GetMin(&outMin[0]);
    mine.GetMax(&outMax[0]);
    theirs.GetMin(&outMin[1]);
    theirs.GetMax(&outMax[1]);
  }
  return overlap ? 1 : 0;
}

QLXRESULT QLXBoundTree::TestRootProximity(QLXBoundTree* other, float* outDistance2, float limit2) {
  if (!other) return qlx::kNullPointer;
  startQuery(other);
  if (other->nodes_.empty() || nodes_.empty()) return qlx::kNotInitialised;
  return nodes_[0].box.TestBoxProximity(&other->nodes_[0].box, outDistance2, limit2) ? 1 : 0;
}

}  // namespace ruvi
