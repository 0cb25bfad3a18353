/*
 * Sweeps each outline segment into quads between z = 0 and z = -depth: one wall quad, or three
 * stacked ones when bevelling. The group builder counts the meshes first, then runs one or two
 * passes over the contours and calls the mesh builder for each run of segments. The two share the
 * params object, which is written to as well as read: pass and winding are set before each pass,
 * and a zero depth is replaced. Both sides must split a contour by the same segment limit, or
 * entries would not line up.
 */
#include "3d/geometry/text/contour_extruder.h"

#include <algorithm>
#include <cmath>

namespace ruvi {

namespace {

constexpr QLXVertexAttributes kWallLayout = vertex::kPositions | vertex::kNormals | 1 << vertex::kLayerShift;
constexpr float kThinDepth = 0.0001f;
constexpr float kSameNormal = 0.000001f;
// Floors the divisor in the corner offset, so a very sharp corner moves by at most 1 / 0.2 = 5
// bevel depths.
constexpr double kShortestMitre = 0.2;

QLXVector3 unit(QLXVector3 v) {
  const float size = v.length();
  // A zero vector comes back unchanged, which avoids dividing by zero.
  return size > 0 ? v * (1 / size) : v;
}

QLXVector3 flat(const QLXPoint3d& p) { return {float(p.x), float(p.y), 0}; }

}  // namespace

uint32_t CQLXContourExtruder::SegmentsPerMesh(const SQLXExtrudeParams& params) {
  // Each segment's band is a quad of four vertices of its own.
  return QLXMesh::kMaxVertices / (4 * (params.bevel ? 3 : 1));
}

uint32_t CQLXContourExtruder::WallMeshes(const SQLXExtrudeParams& params, const CQLXContour& contour) {
  const uint32_t segments = contour.count() / 2, each = SegmentsPerMesh(params);
  // Rounds up: 250 segments at 100 a mesh give (250 + 99) / 100 = 3. An empty contour still counts
  // as one mesh, so it keeps an entry in the group.
  return segments <= each ? 1 : (segments + each - 1) / each;
}

QLXRESULT CQLXContourExtruder::ExtrudeContour(SQLXExtrudeParams* params, const CQLXContour* contour,
                                              std::unique_ptr<QLXMesh>* out, uint32_t first, uint32_t count) {
  if (!params || !contour || !out) return qlx::kNullPointer;
  // These defaults are written into the caller's params, so they persist for later contours and
  // after the call. They keep a zero depth from collapsing the wall to no height.
  if (params->tunnelSteps == 0) {
    params->tunnelSteps = 1;
    params->tunnelDepth = kThinDepth;
  } else if (params->tunnelDepth == 0) {
    params->tunnelDepth = kThinDepth;
  }
  QLXMeshFactory* factory = params->meshFactory ? params->meshFactory : &QLXMeshInterleavedFactory::Shared();
  std::unique_ptr<QLXMesh> mesh = factory->CreateMesh();
  if (!mesh) return qlx::kOutOfMemory;
  // Nodes come in pairs, a start and an end for each segment, so an odd last node is dropped.
  const uint32_t nodes = contour->count() & ~1u;
  const uint64_t bands = params->bevel ? 3 : 1;
  // The nodes of the segments this mesh holds, two a segment.
  const uint32_t from = uint32_t(std::min<uint64_t>(2 * uint64_t(first), nodes));
  // The sum is taken in 64 bits because the default count of UINT32_MAX, doubled, would wrap in
  // 32.
  const uint32_t to = uint32_t(std::min<uint64_t>(from + 2 * uint64_t(count), nodes));
  const uint64_t held = to - from;
  // A quad has four vertices and two faces for two nodes, hence two vertices and one face a node
  // in each band. Ten bevelled segments hold 20 nodes: 120 vertices and 60 faces.
  if (const QLXRESULT allocated = mesh->Allocate(kWallLayout, uint32_t(2 * bands * held), uint32_t(bands * held));
      qlxFailed(allocated)) {
    return allocated;
  }
  const float s = params->pass == 0 ? 1.0f : -1.0f;
  const bool front = params->bevel && (params->bevelFace & 1), back = params->bevel && (params->bevelFace & 2);
  const float b = params->bevel ? params->bevelDepth : 0, d = params->tunnelDepth;
  const auto shade = [&](QLXVector3 v) { return params->normalGeneration ? v : QLXVector3{}; };
  const auto m = [&](uint32_t i) { return shade(flat(contour->normal(i)) * s); };

  // Where the widened ring lies beside a segment end: along the normal, or along the bisector where the outline
  // turns away from the side the pass offsets to.
  const auto ringOffset = [&](uint32_t i) -> QLXVector3 {
    if (!params->bevel) return {};
    const bool atStart = i % 2 == 0;
    const QLXVector3 a = flat(contour->normal(i));
    // The neighbour is the touching node of the adjoining segment, wrapping round the whole
    // contour rather than this mesh's run, so corners still match where a contour is split between
    // meshes.
    const QLXVector3 c = flat(contour->normal(atStart ? (i == 0 ? nodes - 1 : i - 1) : (i + 1 == nodes ? 0 : i + 1)));
    if (std::fabs(a.x - c.x) < kSameNormal && std::fabs(a.y - c.y) < kSameNormal) return a * b;
    const float q = params->pass == 0 ? a.x * c.y - a.y * c.x : a.y * c.x - a.x * c.y;
    // At a segment's start and at its end, a and c swap roles, which flips the sign of q; the test
    // flips with it, so both ends at a corner make the same choice.
    if (!(atStart ? q > 0 : q < 0)) return a * b;
    // This is the cosine of half the turn, by which the offset is divided to keep the full bevel
    // depth from both walls. At a right angle the dot product is 0, h is about 0.707 and the ring
    // moves about 1.41 depths.
    const double h = std::max(std::sqrt((1 + double(a.dot(c))) / 2), kShortestMitre);
    // The expression takes the earlier segment's normal first: at a segment's end that is its own, so the two
    // ends that meet at a corner find the same point, where taken as they stand they cancel at a right angle.
    const QLXVector3 earlier = atStart ? c : a, later = atStart ? a : c;
    QLXVector3 u = unit({later.x + earlier.x - (earlier.y - later.y), later.y + earlier.y + (earlier.x - later.x), 0});
    // In the left-facing pass that expression is the bisector only for gentle turns: take the bisector itself.
    if (params->pass == 0) u = unit(a + c);
    return u * float(b / h);
  };
  const auto ring = [&](uint32_t i, float z) {
    const QLXPoint3d& p = contour->position(i);
    const QLXVector3 o = ringOffset(i);
    return QLXVector3{float(p.x) + s * o.x, float(p.y) + s * o.y, z};
  };
  const auto at = [&](uint32_t i, float z) {
    const QLXPoint3d& p = contour->position(i);
    return QLXVector3{float(p.x), float(p.y), z};
  };

  QLXVertexIter vertices;
  mesh->GetVertexIter(vertices);
  QLXFaceIter faces;
  mesh->GetFaceIter(faces);
  uint32_t v = 0;
  const auto put = [&](QLXVector3 position, QLXVector3 normal) {
    *vertices.GetPosition() = position;
    *vertices.GetNormal() = normal;
    vertices.Next();
  };
  // Joins the last four vertices put, two for each segment end with the one nearer the front
  // first. Every band must keep that order, or its faces would turn the other way.
  const auto quad = [&]() {
    const auto face = [&](uint32_t x, uint32_t y, uint32_t z) {
      if (QLXMeshFace* f = faces.Next()) *f = {{uint16_t(x), uint16_t(y), uint16_t(z)}};
    };
    if (params->reverseWinding) {
      face(v + 2, v, v + 1), face(v + 2, v + 1, v + 3);
    } else {
      face(v + 2, v + 1, v), face(v + 2, v + 3, v + 1);
    }
    v += 4;
  };
  // With depth 10, bevel 2 and both edges chamfered, the rings lie at z = -8 and z = -2. An edge
  // without its chamfer keeps its ring in the end plane.
  const float backRing = back ? b - d : -d, frontRing = front ? -b : 0;
  if (params->bevel) {
    for (uint32_t k = from; k < to; k += 2) {
      for (const uint32_t i : {k, k + 1}) {
        // Rounded shading gives the ring the wall's own normal, so light blends into the wall;
        // otherwise both rims share the slanted normal. Without a back chamfer this band is a flat
        // rim in the plane z = -d, facing straight back.
        const QLXVector3 outer =
            back ? (params->bevelType == 1 ? m(i) : shade(unit(m(i) + QLXVector3{0, 0, -1}))) : shade({0, 0, -1});
        const QLXVector3 inner = back ? shade(unit(m(i) + QLXVector3{0, 0, -1})) : shade({0, 0, -1});
        put(ring(i, backRing), outer);
        put(at(i, -d), inner);
      }
      quad();
    }
  }
  for (uint32_t k = from; k < to; k += 2) {
    for (const uint32_t i : {k, k + 1}) {
      put(ring(i, frontRing), m(i));
      put(ring(i, backRing), m(i));
    }
    quad();
  }
  if (params->bevel) {
    for (uint32_t k = from; k < to; k += 2) {
      for (const uint32_t i : {k, k + 1}) {
        const QLXVector3 inner = front ? shade(unit(m(i) + QLXVector3{0, 0, 1})) : shade({0, 0, 1});
        const QLXVector3 outer =
            front ? (params->bevelType == 1 ? m(i) : shade(unit(m(i) + QLXVector3{0, 0, 1}))) : shade({0, 0, 1});
        put(at(i, 0), inner);
        put(ring(i, frontRing), outer);
      }
      quad();
    }
  }
  *out = std::move(mesh);
  return qlx::kOk;
}

QLXRESULT CQLXContourExtruder::Extrude(SQLXExtrudeParams* params, const QLXContourList& contours,
                                       std::unique_ptr<QLXMeshGroup>* out) {
  if (!params || !out) return qlx::kNullPointer;
  uint64_t meshes = 0;
  // A null contour also reserves an entry, which stays empty because building its mesh fails.
  for (const Ref<CQLXContour>& contour : contours) meshes += contour ? WallMeshes(*params, *contour) : 1;
  auto group = std::make_unique<QLXMeshGroup>();
  if (const QLXRESULT allocated = group->Allocate(uint32_t(params->facing == 2 ? 2 * meshes : meshes));
      qlxFailed(allocated)) {
    return allocated;
  }
  QLXRESULT result = qlx::kOk;
  const uint32_t each = SegmentsPerMesh(*params);
  uint32_t entry = 0;
  for (const uint32_t pass : {1u, 0u}) {
    if (params->facing != pass && params->facing != 2) continue;
    params->pass = pass;
    params->reverseWinding = pass == 1;
    // With both facings, the second pass starts after all entries of the first: contours of 3 and
    // 1 meshes fill 0 to 3, then 4 to 7.
    entry = pass == 1 || params->facing != 2 ? 0 : uint32_t(meshes);
    for (const Ref<CQLXContour>& contour : contours) {
      const uint32_t parts = contour ? WallMeshes(*params, *contour) : 1;
      for (uint32_t part = 0; part < parts; ++part, ++entry) {
        std::unique_ptr<QLXMesh> mesh;
        result = ExtrudeContour(params, contour.get(), &mesh, part * each, parts == 1 ? UINT32_MAX : each);
        if (qlxSucceeded(result)) group->SetMesh(entry, std::move(mesh));
      }
    }
  }
  *out = std::move(group);
  return result;
}

}  // namespace ruvi
