#include "3d/geometry/collision/model_pair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>

#include "3d/mesh/pick/bound_tree.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"

namespace ruvi {

namespace {

constexpr int kBackOffTests = 5;
constexpr float kBackOffStep = 0.2f;
constexpr float kSmallFactor = 1e-6f;
constexpr float kStill = 1e-6f;     // a squared displacement below this is no motion
constexpr float kNearZero = 1e-4f;  // per component
constexpr float kFlatBoxHalf = 10;  // a box axis without thickness spans -10 to 10 for the corner contact

QLXSGVector translationOf(const QLXSGMatrix& m) {
  const QLXSGVector& t = m.column(3);
  return {t.x, t.y, t.z, 1};
}

QLXSGVector minus(const QLXSGVector& a, const QLXSGVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
QLXSGVector plus(const QLXSGVector& a, const QLXSGVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0}; }
QLXSGVector scaled(const QLXSGVector& a, float s) { return {a.x * s, a.y * s, a.z * s, 0}; }
float squared(const QLXSGVector& a) { return a.x * a.x + a.y * a.y + a.z * a.z; }
QLXSGVector cross(const QLXSGVector& a, const QLXSGVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
QLXSGVector unit(QLXSGVector v) {
  v.normalize();
  return v;
}
bool nearZero(const QLXSGVector& v) {
  return std::fabs(v.x) < kNearZero && std::fabs(v.y) < kNearZero && std::fabs(v.z) < kNearZero;
}
QLXSGVector fromVector(const QLXVector3& v, float w) { return {v.x, v.y, v.z, w}; }

// A model moves as its sphere does: as far as its origin for a model that does not turn, and round the origin for one
// that turns, so that a paddle swung about a pivot off its mesh moves though its origin stays where it was.
QLXSGVector wayOf(const QLXSGMatrix& prev, const QLXSGMatrix& cur, const QLXVector3& centre) {
  return minus(cur * fromVector(centre, 1), prev * fromVector(centre, 1));
}

// The back-off factors 0.8, 0.6, ... 0.0, each the previous less 0.2.
float factorOf(int test, bool snapSmall) {
  float f = 1;
  for (int i = 0; i <= test; ++i) f -= kBackOffStep;
  return snapSmall && f < kSmallFactor ? 0 : f;
}

}  // namespace

QLXRESULT CQLXModelPair::GetModel(uint32_t index, Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  if (index > 1) return qlx::kOutOfRange;
  *out = Ref<QLXUnknown>(model_[swapped_ ? 1 - index : index].get());
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetModel(uint32_t index, QLXModel** out) {
  if (!out) return qlx::kNullPointer;
  if (index > 1) return qlx::kOutOfRange;
  *out = model_[swapped_ ? 1 - index : index].get();
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetModels(QLXModel** outA, QLXModel** outB) {
  if (outA) *outA = model_[swapped_ ? 1 : 0].get();
  if (outB) *outB = model_[swapped_ ? 0 : 1].get();
  return outA && outB ? qlx::kOk : qlx::kNullPointer;
}

QLXRESULT CQLXModelPair::PresentSwapped(bool swapped) {
  swapped_ = swapped;
  return qlx::kOk;
}

// Sides count as the models do, so that a handler shown the pair swapped resolves the model it sees as the first.
QLXRESULT CQLXModelPair::GetSideFlag(uint32_t side, bool* out) {
  return GetResolveFlag(swapped_ && side <= 1 ? 1 - side : side, out);
}
QLXRESULT CQLXModelPair::SetSideFlag(uint32_t side, bool resolve) {
  return SetResolveFlag(swapped_ && side <= 1 ? 1 - side : side, resolve);
}

QLXRESULT CQLXModelPair::SetResolveFlag(uint32_t index, bool value) {
  if (index > 1) return qlx::kOutOfRange;
  resolve_[index] = value;
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetResolveFlag(uint32_t index, bool* out) {
  if (!out) return qlx::kNullPointer;
  if (index > 1) return qlx::kOutOfRange;
  *out = resolve_[index];
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetContactTime(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (contactTime_ == kNoContactTime) return qlx::kNotInitialised;
  *out = uint32_t(contactTime_);
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetContactPoint(QLXSGVector* out) {
  if (!out) return qlx::kNullPointer;
  *out = contactPoint_;
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::GetContactNormal(QLXSGVector* out) {
  if (!out) return qlx::kNullPointer;
  *out = normal_[swapped_ ? 0 : 1];
  return qlx::kOk;
}

QLXRESULT CQLXModelPair::CommitTransforms() {
  QLXRESULT result = CommitTransform(0);
  const QLXRESULT second = CommitTransform(1);
  return qlxFailed(result) ? result : second;
}

QLXRESULT CQLXModelPair::CommitTransform(uint32_t index) {
  if (index > 1) return qlx::kOutOfRange;
  QLXPhysicsModifierParam* p = paramsOf(model_[index].get());
  if (!p) return qlx::kNotInitialised;
  return p->SetWorkingMatrix(&matrix_[index]);
}

QLXRESULT CQLXModelPair::SetModels(QLXModel* a, QLXModel* b) {
  if (!a || !b) return qlx::kNullPointer;
  model_[0] = a;
  model_[1] = b;
  QLXRESULT result = qlx::kOk;
  for (int i = 0; i < 2; ++i) {
    tree_[i] = nullptr;
    QLXPhysicsModifierParam* p = paramsOf(model_[i].get());
    const Ref<QLXModelData> data = p ? p->GetGeometry() : nullptr;
    if (!p || !data || qlxFailed(data->GetBoundTree(&tree_[i])) || !tree_[i]) {
      result = qlx::kNotInitialised;
      continue;
    }
    resolve_[i] = p->GetResolve();
  }
  return result;
}

QLXRESULT CQLXModelPair::params(QLXPhysicsModifierParam* out[2]) {
  out[0] = paramsOf(model_[0].get());
  out[1] = paramsOf(model_[1].get());
  return out[0] && out[1] ? qlx::kOk : qlx::kNotInitialised;
}

bool CQLXModelPair::unchanged(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2]) {
  return prev[0] == cur[0] && prev[1] == cur[1];
}

void CQLXModelPair::keepUnchanged(const QLXSGMatrix cur[2]) {
  contactTime_ = int32_t(uint32_t(endTime_));
  normal_[0] = {0, 0, 1, 0};
  normal_[1] = {0, 0, -1, 0};
  const QLXSGVector a = translationOf(cur[0]), b = translationOf(cur[1]);
  contactPoint_ = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1};
  matrix_[0] = cur[0];
  matrix_[1] = cur[1];
}

QLXRESULT CQLXModelPair::placeAt(QLXPhysicsModifierParam* p[2], const QLXSGMatrix prev[2], const QLXSGMatrix cur[2],
                                 float f) {
  contactTime_ = int32_t(uint32_t(startTime_ + f * (endTime_ - startTime_)));
  QLXRESULT result = p[0]->InterpolateTransform(prev[0], cur[0], &matrix_[0], f);
  const QLXRESULT second = p[1]->InterpolateTransform(prev[1], cur[1], &matrix_[1], f);
  return qlxFailed(result) ? result : second;
}

void CQLXModelPair::motionNormals(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], const float displacement2[2],
                                  const QLXVector3 centre[2]) {
  const QLXSGVector way[2] = {wayOf(prev[0], cur[0], centre[0]), wayOf(prev[1], cur[1], centre[1])};
  // A model whose origin moved goes its own way and the other meets it head on. A model that only turns, as a ball
  // spun where it stands, moves along its sphere's swing only when no origin moved, and then only the one that swung
  // the farther: the little swing of a spun ball's sphere, which stands a little off its origin, says nothing of where
  // a ball coming at it meets it.
  bool moving[2] = {displacement2[0] > kStill, displacement2[1] > kStill};
  if (!moving[0] && !moving[1]) {
    const int farther = squared(way[1]) > squared(way[0]) ? 1 : 0;
    moving[farther] = squared(way[farther]) > kStill;
  }
  normal_[0] = unit(moving[0] ? way[0] : scaled(way[1], -1));
  normal_[1] = unit(moving[1] ? way[1] : scaled(way[0], -1));
}

QLXRESULT CQLXModelPair::ResolveBySpheres(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2],
                                          const float displacement2[2], const float radius[2], float) {
  QLXPhysicsModifierParam* p[2];
  if (const QLXRESULT found = params(p); qlxFailed(found)) return found;
  QLXVector3 centre[2];
  p[0]->GetSphereCentre(&centre[0]);
  p[1]->GetSphereCentre(&centre[1]);
  const float reach = (radius[0] + radius[1]) * (radius[0] + radius[1]);
  bool apart = false;
  for (int test = 0; test < kBackOffTests && !apart; ++test) {
    placeAt(p, prev, cur, factorOf(test, false));
    const QLXSGVector a = matrix_[0] * fromVector(centre[0], 1), b = matrix_[1] * fromVector(centre[1], 1);
    apart = squared(minus(a, b)) > reach;
  }
  // Models whose origins stayed and that touched before they turned, as a ball spun where it stands against another,
  // whose sphere stands a little off its origin, meet as they stand and keep their spin. A model that only turned onto
  // the other, as a paddle swung about a pivot off its mesh onto a ball, was apart before its swing and meets along it.
  if (!apart && displacement2[0] < kStill && displacement2[1] < kStill) {
    keepUnchanged(cur);
    return 0;
  }
  motionNormals(prev, cur, displacement2, centre);
  // Each side's contact lies one radius out from its sphere's centre, which stands off the model's origin wherever
  // the mesh does.
  const QLXSGVector a = plus(matrix_[0] * fromVector(centre[0], 1), scaled(normal_[0], radius[0]));
  const QLXSGVector b = plus(matrix_[1] * fromVector(centre[1], 1), scaled(normal_[1], radius[1]));
  contactPoint_ = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1};
  return apart ? 1 : 0;
}

QLXRESULT CQLXModelPair::ResolveByProximity(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2],
                                            const float displacement2[2], uint32_t sphereIndex, float radius) {
  QLXPhysicsModifierParam* p[2];
  if (const QLXRESULT found = params(p); qlxFailed(found)) return found;
  if (sphereIndex > 1) return qlx::kOutOfRange;
  if (!tree_[0] || !tree_[1]) return qlx::kNotInitialised;
  if (unchanged(prev, cur)) {
    keepUnchanged(cur);
    return 0;
  }
  const uint32_t box = 1 - sphereIndex;
  bool apart = false;
  for (int test = 0; test < kBackOffTests && !apart; ++test) {
    placeAt(p, prev, cur, factorOf(test, true));
    tree_[box]->SetWorldTransform(0, &matrix_[box]);
    tree_[sphereIndex]->SetWorldTransform(1, &matrix_[sphereIndex]);
    float distance2 = 0;
    const QLXRESULT near = tree_[box]->TestRootProximity(tree_[sphereIndex], &distance2, radius * radius);
    if (qlxFailed(near)) return near;
    apart = near != 1;
  }
  // Models whose origins stayed and that touched before they turned, as a ball spun where it stands against a box,
  // meet as they stand, as two such spheres do: no turn brought them together, so none says where they meet, and the
  // spun ball keeps its spin. A model that only turned onto the other, as a paddle swung onto a ball, was apart before
  // its swing and meets along it.
  if (!apart && displacement2[0] < kStill && displacement2[1] < kStill) {
    keepUnchanged(cur);
    return 0;
  }
  QLXVector3 centres[2];
  p[0]->GetSphereCentre(&centres[0]);
  p[1]->GetSphereCentre(&centres[1]);
  motionNormals(prev, cur, displacement2, centres);
  // A box that turns about its sphere's centre, as a bar swung about its middle onto a ball, moves no centre: the ball
  // is met from the box's side, along the line between their centres.
  if (squared(normal_[sphereIndex]) < kStill) {
    const QLXSGVector towards =
        minus(matrix_[box] * fromVector(centres[box], 1), matrix_[sphereIndex] * fromVector(centres[sphereIndex], 1));
    if (squared(towards) > kStill) {
      normal_[sphereIndex] = unit(towards);
      normal_[box] = scaled(normal_[sphereIndex], -1);
    } else {
      normal_[0] = {0, 0, 1, 0};
      normal_[1] = {0, 0, -1, 0};
    }
  }
  // The contact lies on the sphere where the sweep found it touching: the model stands where the scripts left it,
  // which a model that moved far in one step, its way cut into sub-steps, passed through the box to reach, and
  // turned on the way. The sphere's centre is carried from where the model stands to where it was touching, turn
  // and all, since a mesh off its model's origin swings round with the model.
  QLXSphere sphere;
  model_[sphereIndex]->GetBoundingSphere(&sphere);
  QLXSGMatrix world;
  if (qlxFailed(model_[sphereIndex]->GetWorldMatrix(&world))) world = cur[sphereIndex];
  const QLXSGVector centre = cur[sphereIndex] * (world.inverse() * QLXSGVector{sphere.x, sphere.y, sphere.z, 1});
  const QLXSGVector& n = normal_[sphereIndex];
  contactPoint_ = {centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z, 1};
  return 1;
}

QLXRESULT CQLXModelPair::ResolveByBoxes(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], QLXSGVector boxMin[2],
                                        QLXSGVector boxMax[2]) {
  QLXPhysicsModifierParam* p[2];
  if (const QLXRESULT found = params(p); qlxFailed(found)) return found;
  if (!tree_[0] || !tree_[1]) return qlx::kNotInitialised;
  if (unchanged(prev, cur)) {
    keepUnchanged(cur);
  } else {
    for (int test = 0; test < kBackOffTests; ++test) {
      placeAt(p, prev, cur, factorOf(test, true));
      tree_[0]->SetWorldTransform(0, &matrix_[0]);
      tree_[1]->SetWorldTransform(1, &matrix_[1]);
      const QLXRESULT overlap = tree_[0]->TestRootBoxes(tree_[1], boxMin, boxMax);
      if (qlxFailed(overlap)) return overlap;
      if (overlap != 1) break;
    }
  }
  // Both boxes' corners where the two were last placed.
  std::array<QLXSGVector, 8> corners[2];
  for (int b = 0; b < 2; ++b) {
    QLXSGVector lo = boxMin[b], hi = boxMax[b];
    for (float QLXSGVector::*axis : {&QLXSGVector::x, &QLXSGVector::y, &QLXSGVector::z})
      if (lo.*axis == hi.*axis) lo.*axis = -kFlatBoxHalf, hi.*axis = kFlatBoxHalf;
    const QLXSGVector local[8] = {{lo.x, hi.y, lo.z, 1}, {hi.x, hi.y, lo.z, 1}, {hi.x, hi.y, hi.z, 1},
                                  {lo.x, hi.y, hi.z, 1}, {lo.x, lo.y, lo.z, 1}, {hi.x, lo.y, lo.z, 1},
                                  {hi.x, lo.y, hi.z, 1}, {lo.x, lo.y, hi.z, 1}};
    for (int c = 0; c < 8; ++c) corners[b][c] = matrix_[b] * local[c];
  }
  struct Plane {
    QLXSGVector normal;
    float offset;
  };
  auto planeThrough = [](const QLXSGVector& normal, const QLXSGVector& at) {
    const QLXSGVector n = unit(normal);
    return Plane{n, -(n.x * at.x + n.y * at.y + n.z * at.z)};
  };
  const auto distanceTo = [](const Plane& plane, const QLXSGVector& corner) {
    return plane.normal.x * corner.x + plane.normal.y * corner.y + plane.normal.z * corner.z + plane.offset;
  };
  // A box's six face planes, each through three of its corners, their normals out of the box. A mirrored placement
  // turns the corners' winding round, and the planes so made face into the box: a box coming at a mirrored one from
  // its side then lay beyond the faces on its far side, and met it there.
  const auto facesOf = [&](const std::array<QLXSGVector, 8>& c) {
    std::array<Plane, 6> planes;
    planes[0] = planeThrough(cross(minus(c[0], c[1]), minus(c[2], c[1])), c[0]);
    for (int k = 0; k < 4; ++k)
      planes[1 + k] = planeThrough(cross(minus(c[(k + 1) % 4], c[k]), minus(c[k + 4], c[k])), c[k]);
    planes[5] = planeThrough(cross(minus(c[7], c[6]), minus(c[5], c[6])), c[6]);
    const QLXSGVector middle = scaled(plus(c[0], c[6]), 0.5f);
    for (Plane& plane : planes)
      if (distanceTo(plane, middle) > 0) plane = {scaled(plane.normal, -1), -plane.offset};
    return planes;
  };
  // The face that the other box lies wholly beyond, the farthest beyond where several do, or none.
  const auto faceBeyond = [&](const std::array<Plane, 6>& planes, const std::array<QLXSGVector, 8>& others) {
    const Plane* face = nullptr;
    float farthest = 0;
    for (const Plane& plane : planes) {
      float least = std::numeric_limits<float>::max();
      for (const QLXSGVector& corner : others) least = std::min(least, distanceTo(plane, corner));
      if (least > farthest) farthest = least, face = &plane;
    }
    return face;
  };
  // The corner nearest outside the faces given, the first at ties, or none.
  const auto nearestCorner = [&](std::span<const Plane> planes, const std::array<QLXSGVector, 8>& others,
                                 const QLXSGVector** corner) {
    float nearest = std::numeric_limits<float>::max();
    const Plane* face = nullptr;
    for (const Plane& plane : planes)
      for (const QLXSGVector& c : others) {
        const float distance = distanceTo(plane, c);
        if (distance > 0 && distance < nearest) nearest = distance, face = &plane, *corner = &c;
      }
    return face;
  };
  // Boxes backed off until they part meet across a face between them: the face of A that B lies wholly beyond, the
  // farthest beyond where several do, at the corner of B nearest it; or, where B lies beyond no face of A, as when A
  // is turned and the two part along B's axes, the face of B that A lies wholly beyond, at the corner of A nearest it.
  // A corner of B may stand nearer beyond another face of A, which is not between them: the top of a box taller than
  // A that came at it from the side, or a corner standing a rounding's width off A's side in a box turned half round;
  // taken for the contact, it put the point on the mover's far side and the normal across the way it came. Boxes that
  // still overlap take B's corner nearest outside any face of A.
  const std::array<Plane, 6> facesA = facesOf(corners[0]);
  const std::array<Plane, 6> facesB = facesOf(corners[1]);
  const QLXSGVector* corner = nullptr;
  const Plane* face = nullptr;
  bool faceOfB = false;
  if (const Plane* between = faceBeyond(facesA, corners[1])) {
    face = nearestCorner({between, 1}, corners[1], &corner);
  } else if (const Plane* behind = faceBeyond(facesB, corners[0])) {
    face = nearestCorner({behind, 1}, corners[0], &corner);
    faceOfB = true;
  } else {
    face = nearestCorner(facesA, corners[1], &corner);
  }
  if (corner) contactPoint_ = {corner->x, corner->y, corner->z, 1};
  // A face's normal points from its box towards the other, which is met from the other way. Models that did not move
  // keep the normals of the unchanged case.
  if (face && !unchanged(prev, cur)) {
    // Adding to and taking from zero leaves no negative zeros.
    const QLXSGVector out = {face->normal.x + 0.0f, face->normal.y + 0.0f, face->normal.z + 0.0f, 0};
    const QLXSGVector in = {0.0f - face->normal.x, 0.0f - face->normal.y, 0.0f - face->normal.z, 0};
    normal_[0] = faceOfB ? in : out;
    normal_[1] = faceOfB ? out : in;
  }
  return 0;
}

QLXRESULT CQLXModelPair::ResolveByMeshes(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2]) {
  QLXPhysicsModifierParam* p[2];
  if (const QLXRESULT found = params(p); qlxFailed(found)) return found;
  if (!tree_[0] || !tree_[1]) return qlx::kNotInitialised;
  if (unchanged(prev, cur)) {
    keepUnchanged(cur);
    return 1;
  }
  matrix_[0] = cur[0];
  matrix_[1] = cur[1];
  QLXSGVector motions[2] = {minus(translationOf(cur[0]), translationOf(prev[0])),
                            minus(translationOf(cur[1]), translationOf(prev[1]))};
  // Models that hardly moved take their contact normals from the hit points.
  const uint32_t flags = nearZero(motions[0]) && nearZero(motions[1]) ? 0 : 1;
  const QLXSGMatrix matrices[4] = {prev[0], cur[0], prev[1], cur[1]};
  int tests = 0;
  QLXRESULT touching = 1;
  do {
    if (const QLXRESULT computed = ComputeContactFromHits(flags, motions, matrices); qlxFailed(computed))
      return computed;
    placeAt(p, prev, cur, factorOf(tests, true));
    tree_[0]->SetWorldTransform(0, &matrix_[0]);
    tree_[1]->SetWorldTransform(1, &matrix_[1]);
    touching = tree_[0]->CollideTrees(tree_[1]);
    if (qlxFailed(touching)) return touching;
    ++tests;
  } while (touching != 0 && tests < kBackOffTests);
  return 1;
}

QLXRESULT CQLXModelPair::ComputeContactFromHits(uint32_t flags, QLXSGVector motions[2], const QLXSGMatrix matrices[4]) {
  if (!motions || !matrices) return qlx::kNullPointer;
  QLXFaceHit *listA = nullptr, *listB = nullptr;
  if (!tree_[0] || !tree_[1]) return qlx::kNotInitialised;
  tree_[0]->GetHitList(0, &listA);
  tree_[1]->GetHitList(1, &listB);
  if (!listA || !listB) return qlx::kNotInitialised;
  auto motionOf = [](const QLXFaceHit* list, const QLXSGMatrix& before, const QLXSGMatrix& after, QLXSGVector* out) {
    for (const QLXFaceHit* hit = list; hit; hit = hit->GetNext()) {
      const QLXSGVector point = fromVector(hit->point, 1);
      if (nearZero(point)) continue;
      *out = unit(minus(after * point, before * point));
      return;
    }
  };
  QLXSGVector& mA = motions[0];
  QLXSGVector& mB = motions[1];
  if (!(flags & 1)) {
    motionOf(listA, matrices[0], matrices[1], &mA);
    motionOf(listB, matrices[2], matrices[3], &mB);
    if (nearZero(mA)) mA = scaled(mB, -1);
    if (nearZero(mB)) mB = scaled(mA, -1);
  }
  QLXSGVector sum{0, 0, 0, 0};
  for (const QLXFaceHit* hit = listA; hit; hit = hit->GetNext()) sum = plus(sum, fromVector(hit->point, 0));
  const float divisor = 3.0f * float(std::max(1u, tree_[0]->GetHitCount(0)));
  contactPoint_ = {sum.x / divisor, sum.y / divisor, sum.z / divisor, 1};
  auto facing = [](const QLXFaceHit* list, const QLXSGVector& against) {
    QLXSGVector total{0, 0, 0, 0};
    for (const QLXFaceHit* hit = list; hit; hit = hit->GetNext()) {
      const QLXSGVector n = fromVector(hit->normal, 0);
      if (n.x * against.x + n.y * against.y + n.z * against.z < 0) total = plus(total, n);
    }
    return total;
  };
  QLXSGVector a = facing(listA, mB), b = facing(listB, mA);
  if (squared(a) < kStill) a = squared(mA) < kStill ? mB : scaled(mA, -1);
  if (squared(b) < kStill) b = squared(mB) < kStill ? mA : scaled(mB, -1);
  normal_[0] = unit(a);
  normal_[1] = unit(b);
  return qlx::kOk;
}

QLXRESULT CQLXModelPairList::Initialize(uint32_t capacity) {
  pairs_.assign(capacity, nullptr);
  count_ = 0;
  initialised_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXModelPairList::AddPair(QLXModel* a, QLXModel* b, CQLXModelPair** out, float start, float end) {
  if (!a || !b || !out) return qlx::kNullPointer;
  if (!initialised_) return qlx::kNotInitialised;
  // The next free entry at or after the count; the list grows when there is none.
  uint32_t slot = count_;
  while (slot < pairs_.size() && pairs_[slot]) ++slot;
  if (slot >= pairs_.size()) pairs_.resize(pairs_.size() + kGrowth);
  auto pair = makeRef<CQLXModelPair>();
  if (const QLXRESULT set = pair->SetModels(a, b); qlxFailed(set)) return set;
  pair->SetTimes(start, end);
  pairs_[slot] = pair;
  *out = pair.get();
  ++count_;
  return qlx::kOk;
}

QLXRESULT CQLXModelPairList::RemovePair(uint32_t index) {
  if (index >= pairs_.size()) return qlx::kOutOfRange;
  if (!pairs_[index]) return qlx::kOk;
  pairs_[index].reset();
  if (count_ > 0) --count_;
  return qlx::kOk;
}

QLXRESULT CQLXModelPairList::GetPair(uint32_t index, CQLXModelPair** out) {
  if (!out) return qlx::kNullPointer;
  *out = index < pairs_.size() ? pairs_[index].get() : nullptr;
  return qlx::kOk;
}

QLXRESULT CQLXModelPairList::GetEarliest(CQLXModelPair** out) {
  if (!out) return qlx::kNullPointer;
  CQLXModelPair* earliest = nullptr;
  uint32_t best = 0;
  // The entries below the count as the scan starts: removing a pair lowers the count but moves no entry.
  const uint32_t n = std::min<uint32_t>(count_, uint32_t(pairs_.size()));
  for (uint32_t i = 0; i < n; ++i) {
    if (!pairs_[i]) continue;
    uint32_t time = 0;
    if (qlxFailed(pairs_[i]->GetContactTime(&time))) {
      RemovePair(i);
      continue;
    }
    if (!earliest || time < best) earliest = pairs_[i].get(), best = time;
  }
  if (!earliest) return 0;
  *out = earliest;
  return 1;
}

uint32_t CQLXModelPairList::SortByContactTime() {
  auto timeOf = [](const Ref<CQLXModelPair>& pair) {
    uint32_t time = 0xFFFFFFFF;
    if (pair) pair->GetContactTime(&time);
    return time;
  };
  const uint32_t n = std::min<uint32_t>(count_, uint32_t(pairs_.size()));
  for (uint32_t i = 0; i + 1 < n; ++i)
    for (uint32_t j = i + 1; j < n; ++j)
      if (timeOf(pairs_[j]) < timeOf(pairs_[i])) std::swap(pairs_[i], pairs_[j]);
  return count_;
}

}  // namespace ruvi
