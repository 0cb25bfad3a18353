/*
 * Builds the triangles of planes, boxes, spheres and cylinders. Generate clears the shape's
 * earlier meshes, then has planes and boxes lay out flat grids, while spheres and cylinders
 * prepare profile curves that sweepProfile turns about the z axis. Each finished mesh waits in a
 * numbered slot of the shape until collectMeshes moves them all into one group, whose vertices are
 * last turned to the wanted orientation. The shape's facing steers winding, normals and slots
 * throughout, so it is changed for a while during a build and put back afterwards.
 */
#include "3d/geometry/primitives/primitive_shape.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

namespace ruvi {

namespace {

// MeshWriter::vertex writes position, normal and texture layer 0 without testing the pointers, so
// the layout must hold all three.
constexpr QLXVertexAttributes kPrimitiveLayout = vertex::kPositions | vertex::kNormals | 1 << vertex::kLayerShift;
// Texture coordinates keep off the very edge of a texture.
constexpr float kNearZero = 0.0001f;
// mirrorFaceCoordinates compares coordinates with these two limits for equality, so the code that
// clamps to them must use the same constants.
constexpr float kNearOne = 0.9999f;
// A radius of exactly 0 on a capped end would collapse the cap.
constexpr float kThinRadius = 0.0001f;
const float kFullTurn = std::bit_cast<float>(0x40C90FDBu);
// Like the full turn, compared for equality: a sphere profile that ends exactly here gets its last
// point put on the axis.
const float kHalfTurn = std::bit_cast<float>(0x40490FDBu);

// Write cursors over a mesh it does not own. Vertices and faces are appended in order, so a
// builder must emit as many as it had makeMesh allocate, and face indices follow from the order of
// the vertex calls.
struct MeshWriter {
  QLXMeshInterleaved* mesh = nullptr;
  QLXVertexIter vertices;
  QLXFaceIter faces;

  void vertex(QLXVector3 position, QLXVector3 normal, float u, float v) {
    *vertices.GetPosition() = position;
    *vertices.GetNormal() = normal;
    *vertices.GetTexCoord(0) = {u, v};
    vertices.Next();
  }
  void face(uint32_t a, uint32_t b, uint32_t c) {
    QLXMeshFace* f = faces.Next();
    // The narrowing to 16 bits loses nothing because makeMesh has already limited the vertex
    // count. A face past the last one allocated is dropped.
    if (f) *f = {{uint16_t(a), uint16_t(b), uint16_t(c)}};
  }
};

// A mesh from the shape's factory, allocated for the primitive layout. Counts beyond what 16-bit faces address are
// refused here, when building, for the shapes a file brings; scripts have them refused when they set them
// (FitsInMeshes).
QLXRESULT makeMesh(CQLXPrimitiveShape& shape, uint64_t vertexCount, uint64_t faceCount, std::unique_ptr<QLXMesh>& mesh,
                   MeshWriter& writer) {
  if (!shape.meshFactory) return qlx::kNullPointer;
  // Tested while the counts are still 64 bits wide, before they are narrowed for Allocate.
  if (vertexCount > QLXMesh::kMaxVertices || faceCount > QLXMesh::kMaxFaces) return qlx::kOutOfMemory;
  mesh = shape.meshFactory->CreateMesh();
  if (!mesh) return qlx::kOutOfMemory;
  if (const QLXRESULT allocated = mesh->Allocate(kPrimitiveLayout, uint32_t(vertexCount), uint32_t(faceCount));
      qlxFailed(allocated)) {
    return allocated;
  }
  void* interleaved = nullptr;
  // The writer needs the interleaved form for its iterators; the pointer stays null for a mesh
  // that does not offer it. On this and the earlier failures the caller's unique_ptr frees the
  // mesh.
  mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved);
  writer.mesh = static_cast<QLXMeshInterleaved*>(interleaved);
  if (!writer.mesh) return qlx::kNotSupported;
  writer.mesh->GetVertexIter(writer.vertices);
  writer.mesh->GetFaceIter(writer.faces);
  return qlx::kOk;
}

// An exact comparison, so a point meant to lie on the axis must have x and y of exactly 0; a
// rounding error would make the sweep emit triangles without area there.
bool onAxis(QLXVector3 p) { return p.x == 0 && p.y == 0; }

// A grid of rows by columns vertices, as planes and the sides of boxes are made, in one mesh.
bool gridFits(uint64_t rows, uint64_t columns) { return rows * columns <= QLXMesh::kMaxVertices; }

// Sweeps a curve about the z axis from the start to the end angle into one mesh.
QLXRESULT sweepProfile(CQLXPrimitiveShape& shape, const QLXProfileCurve& curve, uint32_t slot) {
  const uint32_t n = curve.segments, a = shape.sweepSegments;
  // Both counts are divisors below. A curve of n segments also needs n + 1 points and normals.
  if (n == 0 || a == 0) return qlx::kOutOfRange;
  if (curve.points.size() != uint64_t{n} + 1 || curve.normals.size() != uint64_t{n} + 1) return qlx::kNullPointer;
  const bool inward = shape.facing != kFacingFront;
  const bool firstOnAxis = onAxis(curve.points.front()), lastOnAxis = onAxis(curve.points.back());
  // The sweep has one column more than segments, so the seam has two columns, which differ in u. A
  // cap of one segment swept in 22 steps has 2 * 23 = 46 vertices and, with its centre on the
  // axis, (2 - 1) * 22 = 22 triangles.
  const uint64_t vertexCount = (uint64_t{n} + 1) * (uint64_t{a} + 1);
  const uint64_t faceCount = (2 * uint64_t{n} - firstOnAxis - lastOnAxis) * a;
  std::unique_ptr<QLXMesh> mesh;
  MeshWriter out;
  if (const QLXRESULT made = makeMesh(shape, vertexCount, faceCount, mesh, out); qlxFailed(made)) return made;

  const float step = (shape.endAngle - shape.startAngle) / float(a);
  float angle = shape.startAngle;
  // u rises along the sweep for the inward side and falls for the outward one.
  float u = inward ? kNearZero : kNearOne;
  for (uint32_t j = 0; j <= a; ++j) {
    float c = std::cos(angle), s = std::sin(angle);
    // The angle is a running sum and carries rounding. Exact values here make the last column
    // coincide with the first of a sweep that starts at 0, so that no crack shows at the seam.
    if (j == a && shape.endAngle == kFullTurn) c = 1, s = 0;
    float v = kNearOne;
    for (uint32_t i = 0; i <= n; ++i) {
      const QLXVector3 p = curve.points[i], m = curve.normals[i];
      // The curves built in this file have x = 0, so a point (0, r, z) lands on (-r sin, -r cos,
      // z), and the sweep begins on the negative y side.
      out.vertex({c * p.x - s * p.y, s * p.x - c * p.y, p.z}, {c * m.x - s * m.y, s * m.x - c * m.y, m.z}, u, v);
      // The clamp catches the last step: with two segments v goes 0.9999, 0.4999 and then 0.0001
      // instead of just below 0.
      v = std::max(v - 1 / float(n), kNearZero);
    }
    angle += step;
    u = inward ? std::min(u + 1 / float(a), kNearOne) : std::max(u - 1 / float(a), kNearZero);
  }
  // Vertices were written column by column, n + 1 to a column; with n = 2, point 0 of column 1 is
  // vertex 3.
  const auto at = [n](uint32_t j, uint32_t k) { return j * (n + 1) + k; };
  for (uint32_t j = 0; j < a; ++j) {
    for (uint32_t k = 0; k < n; ++k) {
      // Where the curve starts on the axis, the first points of both columns coincide and this
      // triangle would have no area. The test below does the same for the other end, and faceCount
      // has left both out.
      if (!(k == 0 && firstOnAxis)) {
        if (inward) {
          out.face(at(j + 1, k), at(j, k), at(j, k + 1));
        } else {
          out.face(at(j + 1, k), at(j, k + 1), at(j, k));
        }
      }
      if (!(k == n - 1 && lastOnAxis)) {
        if (inward) {
          out.face(at(j + 1, k), at(j, k + 1), at(j + 1, k + 1));
        } else {
          out.face(at(j + 1, k), at(j + 1, k + 1), at(j, k + 1));
        }
      }
    }
  }
  // Stored once complete, so a sweep that fails earlier leaves the slot as it was.
  shape.PutMesh(slot, std::move(mesh));
  return qlx::kOk;
}

QLXRESULT makeCurve(QLXProfileCurve& curve, uint32_t segments) {
  // Points are kept as three floats; a count whose bytes overflow 32 bits is refused.
  if (uint64_t{segments} + 1 > 357913941) return qlx::kOutOfMemory;
  // The bound above keeps segments + 1 from wrapping. sweepProfile checks that both arrays have
  // this length.
  curve.segments = segments;
  curve.points.assign(segments + 1, {});
  curve.normals.assign(segments + 1, {});
  return qlx::kOk;
}

// Applies a linear map to every position and normal of a mesh.
template <class Map>
void transformMesh(QLXMesh& mesh, Map map) {
  // One map can serve positions and normals because the maps passed in this file are rotations.
  // They also keep the winding; a mirroring map would need the faces reversed as well.
  QLXVertexIter vertices;
  if (qlxFailed(mesh.GetVertexIter(vertices))) return;
  for (uint32_t i = 0; i < mesh.GetNumVertices() && vertices.Current(); ++i, vertices.Next()) {
    if (QLXVector3* p = vertices.GetPosition()) *p = map(*p);
    if (QLXVector3* m = vertices.GetNormal()) *m = map(*m);
  }
}

}  // namespace

// An empty curve is what tells sweepShape to leave a part out, so each BuildProfile starts from
// here and fills in just the curves its shape has.
void CQLXPrimitiveShape::FreeProfiles() {
  profile = {};
  startCapCurve = {};
  endCapCurve = {};
}

// pending_ owns the mesh and meshSlots keeps a plain pointer to it. A mesh already in the slot is
// destroyed, and so is one given for a slot beyond the range.
void CQLXPrimitiveShape::PutMesh(uint32_t slot, std::unique_ptr<QLXMesh> mesh) {
  if (slot >= kQlxMeshSlots) return;
  meshSlots[slot] = mesh.get();
  pending_[slot] = std::move(mesh);
}

// Ownership passes to the caller, so the plain pointer is cleared with it.
std::unique_ptr<QLXMesh> CQLXPrimitiveShape::TakePendingMesh(uint32_t slot) {
  if (slot >= kQlxMeshSlots) return nullptr;
  meshSlots[slot] = nullptr;
  return std::move(pending_[slot]);
}

void CQLXPrimitiveShape::ClearMeshes() {
  meshSlots = {};
  for (auto& mesh : pending_) mesh.reset();
  meshGroup.reset();
}

QLXRESULT CQLXSpherePrimitive::BuildProfile() {
  // A radius of 0 is refused because the normals are divided by each point's distance from the
  // centre.
  if (profileSegments == 0 || radius == 0 || startLatitude > endLatitude) return qlx::kOutOfRange;
  FreeProfiles();
  if (const QLXRESULT made = makeCurve(profile, profileSegments); qlxFailed(made)) return made;
  // The sign is built into the normals, which is why the inward side needs a profile of its own.
  const float h = facing != kFacingFront ? -1.0f : 1.0f;
  const float step = (endLatitude - startLatitude) / float(profileSegments);
  float latitude = startLatitude;
  for (uint32_t i = 0; i <= profileSegments; ++i, latitude += step) {
    // Latitude 0 is the pole on positive z and a half turn is the opposite pole. Over that whole
    // range 20 segments are 9 degrees each.
    const QLXVector3 p{0, radius * std::sin(latitude), radius * std::cos(latitude)};
    const float size = std::sqrt(p.y * p.y + p.z * p.z);
    profile.points[i] = p;
    profile.normals[i] = QLXVector3{0, p.y / size, p.z / size} * h;
  }
  // The sine of the rounded half turn is not exactly 0, so the computed point would miss the axis.
  // Setting it lets sweepProfile recognise the pole and skip its flat triangles.
  if (endLatitude == kHalfTurn) {
    profile.points.back() = {0, 0, -radius};
    profile.normals.back() = QLXVector3{0, 0, -radius / std::fabs(radius)} * h;
  }
  return qlx::kOk;
}

QLXRESULT CQLXCylinderPrimitive::BuildProfile() {
  if (profileSegments == 0) return qlx::kOutOfRange;
  FreeProfiles();
  const float sigma = facing != kFacingFront ? -1.0f : 1.0f;
  const float half = height / 2;
  if (startCap) {
    // The raised radius is stored in the shape, and the wall below starts from it, so cap and wall
    // meet.
    if (topRadius == 0) topRadius = kThinRadius;
    if (const QLXRESULT made = makeCurve(startCapCurve, 1); qlxFailed(made)) return made;
    // A cap is a curve of one segment from the centre to the rim, which the sweep turns into a fan
    // of triangles.
    startCapCurve.points = {{0, 0, half}, {0, topRadius, half}};
    startCapCurve.normals = {{0, 0, sigma}, {0, 0, sigma}};
  }
  // A cylinder of no height has only its caps.
  if (height != 0) {
    if (const QLXRESULT made = makeCurve(profile, profileSegments); qlxFailed(made)) return made;
    const float taper = topRadius - bottomRadius;
    const float slant = std::sqrt(height * height + taper * taper);
    // Perpendicular to the wall, and the same along its whole height. With top radius 1, bottom
    // radius 4 and height 4, the taper is -3 and the slant 5, so the outward normal is (0, 0.8,
    // 0.6), tilted upwards.
    const QLXVector3 normal = QLXVector3{0, height / slant, -taper / slant} * sigma;
    float r = topRadius, z = half;
    for (uint32_t i = 0; i <= profileSegments; ++i) {
      profile.points[i] = {0, r, z};
      profile.normals[i] = normal;
      r -= taper / float(profileSegments);
      z -= height / float(profileSegments);
    }
  }
  if (endCap) {
    if (bottomRadius == 0) bottomRadius = kThinRadius;
    if (const QLXRESULT made = makeCurve(endCapCurve, 1); qlxFailed(made)) return made;
    endCapCurve.points = {{0, 0, -half}, {0, bottomRadius, -half}};
    // The bottom cap points the opposite way to the top one; sweepShape reverses its winding to
    // match.
    endCapCurve.normals = {{0, 0, -sigma}, {0, 0, -sigma}};
  }
  return qlx::kOk;
}

bool CQLXPrimitiveShape::FitsInMeshes() const {
  // The profile swept is the largest of the curves; the caps have one segment.
  const uint64_t vertices = (uint64_t{profileSegments} + 1) * (uint64_t{sweepSegments} + 1);
  // An upper bound, since the triangles left out where a curve touches the axis are not deducted.
  const uint64_t faces = 2 * uint64_t{profileSegments} * sweepSegments;
  return vertices <= QLXMesh::kMaxVertices && faces <= QLXMesh::kMaxFaces;
}

bool CQLXPlanePrimitive::FitsInMeshes() const { return gridFits(lengthVertices, widthVertices); }

bool CQLXBoxPrimitive::FitsInMeshes() const {
  // Each side of the box is a mesh of its own, so the limit applies to each grid and not to their
  // sum. Opposite sides share a size, which leaves three grids to test.
  return gridFits(heightVertices, widthVertices) && gridFits(heightVertices, lengthVertices) &&
         gridFits(lengthVertices, widthVertices);
}

QLXRESULT CQLXPlanePrimitive::BuildMeshes() {
  // The grid's result is not passed on. A plane with fewer than two vertices along an edge gets no
  // mesh, and Generate then ends with success and no group.
  BuildPlaneGrid();
  return qlx::kOk;
}

// Lays the grid in the plane z = 0, centred on the origin, with rows along rising y and columns
// along falling x. The box reuses it for its sides, so the vertex order and the normal are also
// what placeOnFace relies on.
QLXRESULT CQLXPlanePrimitive::BuildPlaneGrid() {
  if (!meshFactory) return qlx::kNullPointer;
  const uint32_t rows = lengthVertices, columns = widthVertices;
  // Fewer than two would leave no cell and make a divisor below 0.
  if (rows < 2 || columns < 2) return qlx::kOutOfRange;
  std::unique_ptr<QLXMesh> mesh;
  MeshWriter out;
  const uint64_t faceCount = 2 * (uint64_t{rows} - 1) * (columns - 1);
  if (const QLXRESULT made = makeMesh(*this, uint64_t{rows} * columns, faceCount, mesh, out); qlxFailed(made)) {
    return made;
  }
  const bool inward = facing != kFacingFront;
  const QLXVector3 normal{0, 0, inward ? 1.0f : -1.0f};
  float y = -length / 2, v = kNearZero;
  for (uint32_t r = 0; r < rows; ++r) {
    float x = width / 2, u = inward ? kNearOne : kNearZero;
    for (uint32_t c = 0; c < columns; ++c) {
      out.vertex({x, y, 0}, normal, u, v);
      // The cell is emitted at its last corner, when its four vertices are known: p is this
      // vertex, q the diagonal one, a the one in the row before and b the one before it in this
      // row. With two columns the first cell has p = 3, q = 0, a = 1 and b = 2.
      if (r >= 1 && c >= 1) {
        const uint32_t p = r * columns + c, q = (r - 1) * columns + c - 1, a = (r - 1) * columns + c,
                       b = r * columns + c - 1;
        if (inward) {
          out.face(p, a, q), out.face(b, p, q);
        } else {
          out.face(p, q, a), out.face(b, q, p);
        }
      }
      x -= width / float(columns - 1);
      u = inward ? std::max(u - 1 / float(columns - 1), kNearZero) : std::min(u + 1 / float(columns - 1), kNearOne);
    }
    y += length / float(rows - 1);
    v = std::min(v + 1 / float(rows - 1), kNearOne);
  }
  PutMesh(inward ? kInwardSurface : kOutwardSurface, std::move(mesh));
  return qlx::kOk;
}

namespace {

enum class BoxFace { Front, Back, Left, Right, Top, Bottom };

// Moves a grid vertex (x, y, 0) or a normal onto a face of the box.
QLXVector3 placeOnFace(BoxFace face, QLXVector3 p, QLXVector3 offset) {
  // Each case is a rotation, so winding and normals stay consistent. The grid's outward normal (0,
  // 0, -1) becomes (0, 1, 0) on the top and (-1, 0, 0) on the left.
  switch (face) {
    case BoxFace::Front: return QLXVector3{p.x, p.y, p.z} + offset;
    case BoxFace::Back: return QLXVector3{-p.x, p.y, -p.z} + offset;
    case BoxFace::Left: return QLXVector3{p.z, p.y, -p.x} + offset;
    case BoxFace::Right: return QLXVector3{-p.z, p.y, p.x} + offset;
    case BoxFace::Top: return QLXVector3{p.x, -p.z, p.y} + offset;
    case BoxFace::Bottom: return QLXVector3{-p.x, p.z, p.y} + offset;
  }
  return p;
}

// The positions of orientation 3, whose faces are mirrored; their normals stay those of the other orientations.
QLXVector3 placeMirrored(BoxFace face, QLXVector3 p, QLXVector3 offset) {
  // For grid points, whose z is 0, each case equals the one in placeOnFace with x negated. That
  // mirrors the side within its own plane and flips its winding.
  switch (face) {
    case BoxFace::Front: return QLXVector3{-p.x, p.y, -p.z} + offset;
    case BoxFace::Back: return QLXVector3{p.x, p.y, p.z} + offset;
    case BoxFace::Left: return QLXVector3{p.z, p.y, p.x} + offset;
    case BoxFace::Right: return QLXVector3{-p.z, p.y, -p.x} + offset;
    case BoxFace::Top: return QLXVector3{-p.x, -p.z, p.y} + offset;
    case BoxFace::Bottom: return QLXVector3{p.x, p.z, p.y} + offset;
  }
  return p;
}

// Mirroring snaps the texture's edges to 0 and 1, turns u over and reverses the winding that the mirror flipped.
void mirrorFaceCoordinates(QLXMeshInterleaved& mesh) {
  QLXVertexIter vertices;
  mesh.GetVertexIter(vertices);
  for (uint32_t i = 0; i < mesh.GetNumVertices() && vertices.Current(); ++i, vertices.Next()) {
    QLXVector2& t = *vertices.GetTexCoord(0);
    // Snapping comes before u is turned over: 0.0001 becomes 0 and then 1, where turning first
    // would leave a value that is not exactly on the edge.
    for (float* value : {&t.u, &t.v}) {
      if (*value == kNearZero) *value = 0;
      if (*value == kNearOne) *value = 1;
    }
    t.u = 1 - t.u;
  }
  QLXFaceIter faces;
  mesh.GetFaceIter(faces);
  for (uint32_t i = 0; i < mesh.GetNumFaces(); ++i) {
    if (QLXMeshFace* f = faces.Next()) std::swap(f->v[1], f->v[2]);
  }
}

}  // namespace

QLXRESULT CQLXBoxPrimitive::BuildMeshes() {
  struct Face {
    BoxFace face;
    uint8_t on;
    QLXMeshSlot outward, inward;
    QLXVector3 offset, mirroredOffset;
  };
  struct Pair {
    float length, width;
    uint32_t rows, columns;
    Face faces[2];
  };
  // Half the size each way: the grids are centred on the origin, and these offsets push them out
  // to the sides.
  const float w = width / 2, h = height / 2, d = length / 2;
  // Opposite sides share one grid size. On the left and right the grid's width runs along the
  // box's length, and on top and bottom the grid's length does, as placeOnFace maps them.
  const Pair pairs[] = {
      {height,
       width,
       heightVertices,
       widthVertices,
       {{BoxFace::Front, front, kBoxFrontOut, kBoxFrontIn, {0, 0, -d}, {0, 0, -d}},
        {BoxFace::Back, back, kBoxBackOut, kBoxBackIn, {0, 0, d}, {0, 0, d}}}},
      {height,
       length,
       heightVertices,
       lengthVertices,
       {{BoxFace::Left, left, kBoxLeftOut, kBoxLeftIn, {-w, 0, 0}, {-w, 0, 0}},
        {BoxFace::Right, right, kBoxRightOut, kBoxRightIn, {w, 0, 0}, {w, 0, 0}}}},
      {length,
       width,
       lengthVertices,
       widthVertices,
       {{BoxFace::Top, startCap, kBoxTopOut, kBoxTopIn, {0, h, 0}, {0, h, 0}},
        {BoxFace::Bottom, endCap, kBoxBottomOut, kBoxBottomIn, {0, -h, 0}, {0, -h, 0}}}},
  };
  const uint8_t wanted = facing;
  const bool mirrored = primitiveOrientation == 3;
  for (const Pair& pair : pairs) {
    CQLXPlanePrimitive grid;
    grid.meshFactory = meshFactory;
    grid.length = pair.length, grid.width = pair.width;
    grid.lengthVertices = pair.rows, grid.widthVertices = pair.columns;
    for (const uint8_t side : {kFacingFront, kFacingBack}) {
      // With both sides wanted, each side of the box is built twice, once for either facing, into
      // separate slots.
      if (wanted != kFacingBoth && wanted != side) continue;
      for (const Face& f : pair.faces) {
        if (!f.on) continue;
        grid.facing = side;
        // A grid that cannot be built leaves out that side and the rest of the box goes on.
        if (qlxFailed(grid.BuildPlaneGrid())) continue;
        // Must match the slot that BuildPlaneGrid picks for this facing, or the mesh taken is
        // null.
        const uint32_t gridSlot = side == kFacingFront ? kOutwardSurface : kInwardSurface;
        std::unique_ptr<QLXMesh> mesh = grid.TakePendingMesh(gridSlot);
        void* interleaved = nullptr;
        mesh->QueryImplementation(QLXMesh::kInterleavedId, &interleaved);
        auto& m = *static_cast<QLXMeshInterleaved*>(interleaved);
        QLXVertexIter vertices;
        m.GetVertexIter(vertices);
        for (uint32_t i = 0; i < m.GetNumVertices() && vertices.Current(); ++i, vertices.Next()) {
          QLXVector3& p = *vertices.GetPosition();
          QLXVector3& n = *vertices.GetNormal();
          p = mirrored ? placeMirrored(f.face, p, f.mirroredOffset) : placeOnFace(f.face, p, f.offset);
          // A normal is a direction, so it is turned without the offset.
          n = placeOnFace(f.face, n, {});
        }
        if (mirrored) mirrorFaceCoordinates(m);
        PutMesh(side == kFacingFront ? f.outward : f.inward, std::move(mesh));
      }
    }
  }
  facing = wanted;
  return qlx::kOk;
}

QLXRESULT CQLXPrimitiveGenerator::sweepShape(CQLXPrimitiveShape& shape) {
  const bool inward = shape.facing != kFacingFront;
  const uint32_t surface = inward ? kInwardSurface : kOutwardSurface;
  // The profile is empty for a cylinder of height 0, which then consists of its caps.
  if (!shape.profile.empty()) {
    if (const QLXRESULT swept = sweepProfile(shape, shape.profile, surface); qlxFailed(swept)) return swept;
  }
  // The flag alone is not enough: FreeProfiles leaves cap curves empty, and a sphere's
  // BuildProfile does not fill them.
  if (shape.startCap && shape.startCapCurve.segments != 0) {
    const QLXRESULT swept = sweepProfile(shape, shape.startCapCurve, inward ? kInwardStartCap : kOutwardStartCap);
    if (qlxFailed(swept)) return swept;
  }
  if (shape.endCap && shape.endCapCurve.segments != 0) {
    // The end cap faces the other way, which reverses its winding and its u direction.
    const uint8_t facing = shape.facing;
    shape.facing = inward ? kFacingFront : kFacingBack;
    const QLXRESULT swept = sweepProfile(shape, shape.endCapCurve, inward ? kInwardEndCap : kOutwardEndCap);
    // Restored before the result is tested, so a failed sweep does not leave the shape facing the
    // wrong way.
    shape.facing = facing;
    if (qlxFailed(swept)) return swept;
  }
  return qlx::kOk;
}

QLXRESULT CQLXPrimitiveGenerator::collectMeshes(CQLXPrimitiveShape& shape) {
  // The order fixes the number each mesh gets in the group. A slot missing from the list used
  // would be left behind; the box list holds the twelve slots its sides use.
  static constexpr uint32_t kBoxOrder[] = {6, 11, 8, 10, 1, 2, 7, 13, 9, 12, 4, 5};
  static constexpr uint32_t kOtherOrder[] = {3, 9, 7, 4, 5, 13, 12, 0, 8, 6, 1, 2, 11, 10};
  const bool box = shape.type == QLXShapeType::Box;
  const std::span<const uint32_t> order = box ? std::span<const uint32_t>(kBoxOrder) : kOtherOrder;
  uint32_t count = 0;
  // Counted first because the group is allocated for a known number of meshes. Nothing pending is
  // a success that leaves meshGroup null.
  for (const uint32_t slot : order) count += shape.pending_[slot] != nullptr;
  if (count == 0) return qlx::kOk;
  auto group = std::make_unique<QLXMeshGroup>();
  if (const QLXRESULT allocated = group->Allocate(count); qlxFailed(allocated)) return allocated;
  uint32_t next = 0;
  for (const uint32_t slot : order) {
    // The number advances for filled slots alone, so the group has no gaps.
    if (shape.pending_[slot]) group->SetMesh(next++, std::move(shape.pending_[slot]));
  }
  shape.meshGroup = std::move(group);
  return qlx::kOk;
}

// Sweeps the curves the shape already holds, for its current facing, and groups the result. Unlike
// Generate it does not clear earlier meshes, build profiles or apply an orientation.
QLXRESULT CQLXPrimitiveGenerator::Tessellate(CQLXPrimitiveShape* shape) {
  if (!shape) return qlx::kNullPointer;
  if (const QLXRESULT swept = sweepShape(*shape); qlxFailed(swept)) return swept;
  return collectMeshes(*shape);
}

QLXRESULT CQLXPrimitiveGenerator::Generate(CQLXPrimitiveShape* shape) {
  if (!shape) return qlx::kNullPointer;
  shape->ClearMeshes();
  // A facing beyond the three, which a file can give, builds the outward side.
  const uint8_t noted = shape->facing;
  if (noted > kFacingBoth) shape->facing = kFacingFront;
  const uint8_t facing = shape->facing;
  const bool both = facing == kFacingBoth;
  // Plane grids and sweeps make one side at a time, so both sides take two passes, the facing
  // being switched between them. The meshes go to different slots and do not replace each other.
  if (both) shape->facing = kFacingFront;
  QLXRESULT result = qlx::kOk;
  switch (shape->type) {
    case QLXShapeType::Plane:
      if (both) {
        shape->facing = kFacingBack;
        shape->BuildMeshes();
        shape->facing = kFacingFront;
      }
      shape->BuildMeshes();
      break;
    case QLXShapeType::Box:
      // The box gets the full facing because it loops over the two sides itself.
      shape->facing = facing;
      shape->BuildMeshes();
      break;
    default:
      result = shape->BuildProfile();
      if (qlxSucceeded(result)) result = sweepShape(*shape);
      if (qlxSucceeded(result) && both) {
        shape->facing = kFacingBack;
        // The second pass needs new curves, as the normals of the first point outward.
        shape->FreeProfiles();
        result = shape->BuildProfile();
        if (qlxSucceeded(result)) result = sweepShape(*shape);
      }
      break;
  }
  // Put back before the failure check, so the caller's setting survives on each path.
  shape->facing = noted;
  if (qlxFailed(result)) {
    // A failed build keeps none of its meshes.
    shape->ClearMeshes();
    return result;
  }
  if (const QLXRESULT collected = collectMeshes(*shape); qlxFailed(collected)) {
    shape->ClearMeshes();
    return collected;
  }
  if (!shape->meshGroup) return qlx::kOk;
  // Orientation is applied to the finished group, so the builders can work in their own axes. A
  // box of orientation 3 has no case here because its BuildMeshes has already placed it mirrored.
  const uint32_t orientation = shape->primitiveOrientation;
  for (uint32_t i = 0; i < shape->meshGroup->GetNumMeshes(); ++i) {
    QLXMesh* mesh = shape->meshGroup->GetMesh(i);
    if (!mesh) continue;
    switch (shape->type) {
      case QLXShapeType::Box:
        if (orientation == 2) transformMesh(*mesh, [](QLXVector3 p) { return QLXVector3{-p.x, p.y, -p.z}; });
        break;
      case QLXShapeType::Plane:
        if (orientation == 2) transformMesh(*mesh, [](QLXVector3 p) { return QLXVector3{-p.x, p.y, -p.z}; });
        // Lays the plane flat: its outward normal (0, 0, -1) becomes (0, -1, 0).
        if (orientation == 3) transformMesh(*mesh, [](QLXVector3 p) { return QLXVector3{-p.x, p.z, p.y}; });
        break;
      default:
        // Stands the swept shape upright: the z axis it was swept about becomes y, so a cylinder's
        // top at (0, 0, 25) moves to (0, 25, 0). Orientation 2 does the same with a half turn
        // about y added, and higher values leave the axis along z.
        if (orientation <= 1) transformMesh(*mesh, [](QLXVector3 p) { return QLXVector3{p.x, p.z, -p.y}; });
        if (orientation == 2) transformMesh(*mesh, [](QLXVector3 p) { return QLXVector3{-p.x, p.z, p.y}; });
        break;
    }
  }
  return qlx::kOk;
}

}  // namespace ruvi
