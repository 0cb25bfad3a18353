// The simplifier: progressive author meshes, the stable-handle heap, and generated meshes that refine back to the
// source exactly, at the author level and through the render runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "3d/geometry/simplify/clod_generator.h"
#include "3d/geometry/simplify/fast_heap.h"
#include "3d/geometry/simplify/pair_contractor.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/support/progressive_bridge.h"

namespace ruvi {
namespace {

// Builds small author meshes from plain `Shape` data, simplifies them, and checks that the
// progressive result gives its source back. `authorMesh` fills a `CIAuthorMesh`; `generate`
// snapshots it, runs `CQLXAuthorCLODGen` on it in place and returns the map from old to new
// indices, which the comparisons follow. Other tests drive `VertexPairContractor` with their own
// recorders, compare `QLXFastHeap` with a plain heap, and step a render group through
// `QLXMultiResManager`. Array pointers can be had only while a mesh is locked, whereas generating
// normals or levels needs it unlocked.
constexpr uint32_t kNone = CQLXAuthorMeshMap::kNone;

// `faces` and `materials` run in parallel: `authorMesh` reads a material for each face, so whoever
// appends a face must append its material too. `base` holds position indices.
struct Shape {
  std::vector<QLXVector3> positions;
  std::vector<IAuthorFace> faces;
  std::vector<uint32_t> materials;  // per face
  uint32_t numMaterials = 1;
  bool texCoords = false;  // one coordinate per position, (x, y)
  // Above 0, faces from this column on take coordinates of their own, shifted by a quarter: a texture seam.
  uint32_t texSeamX = 0;
  std::vector<uint32_t> base;
};

// A height field of n x n positions, two triangles a cell; the right half is material 1 when `twoMaterials`.
Shape bumpyGrid(uint32_t n, bool twoMaterials) {
  Shape s;
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const float z = 0.3f * std::sin(float(x) * 0.9f) * std::cos(float(y) * 0.7f) + 0.05f * float((x * 7 + y * 3) % 5);
      s.positions.push_back({float(x), float(y), z});
    }
  }
  for (uint32_t y = 0; y + 1 < n; ++y) {
    for (uint32_t x = 0; x + 1 < n; ++x) {
      // Corners a and b lie on row y, c and d on the row above. With n = 9, cell (1, 2) has a =
      // 19, b = 20, c = 28 and d = 29. Both triangles start at a, which other tests use to tell a
      // face's cell.
      const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      const uint32_t m = twoMaterials && x >= n / 2 ? 1 : 0;
      s.faces.push_back({{a, b, d}});
      s.faces.push_back({{a, d, c}});
      s.materials.insert(s.materials.end(), {m, m});
    }
  }
  s.numMaterials = twoMaterials ? 2 : 1;
  return s;
}

// A closed sphere of `rings` rings between two poles.
Shape sphere(uint32_t rings, uint32_t segments) {
  Shape s;
  s.positions.push_back({0, 0, 1});
  for (uint32_t r = 1; r < rings; ++r) {
    const float polar = float(M_PI) * float(r) / float(rings);
    for (uint32_t k = 0; k < segments; ++k) {
      const float azimuth = 2 * float(M_PI) * float(k) / float(segments);
      s.positions.push_back(
          {std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)});
    }
  }
  const uint32_t south = uint32_t(s.positions.size());
  s.positions.push_back({0, 0, -1});
  // Rings count from 1 because position 0 is the pole. `k % segments` joins the last segment to
  // the first without doubled positions: with 10 segments, at(1, 10) is at(1, 0), position 1.
  auto at = [&](uint32_t ring, uint32_t k) { return 1 + (ring - 1) * segments + k % segments; };
  for (uint32_t k = 0; k < segments; ++k) {
    s.faces.push_back({{0, at(1, k), at(1, k + 1)}});
    for (uint32_t r = 1; r + 1 < rings; ++r) {
      s.faces.push_back({{at(r, k), at(r + 1, k), at(r + 1, k + 1)}});
      s.faces.push_back({{at(r, k), at(r + 1, k + 1), at(r, k + 1)}});
    }
    // The ring corners run backwards here compared with the north pole, so that these triangles
    // wind outward too.
    s.faces.push_back({{south, at(rings - 1, k + 1), at(rings - 1, k)}});
  }
  s.materials.assign(s.faces.size(), 0);
  return s;
}

Ref<CIAuthorMesh> authorMesh(const Shape& s) {
  Ref<CIAuthorMesh> mesh(new CIAuthorMesh);
  IAuthorMeshDesc desc;
  desc.numFaces = uint32_t(s.faces.size());
  desc.numPositions = uint32_t(s.positions.size());
  desc.numMaterials = s.numMaterials;
  // With a seam there are two blocks of coordinates: index i holds the plain one of position i,
  // and numPositions + i the shifted one.
  desc.numTexCoords = s.texCoords ? desc.numPositions * (s.texSeamX > 0 ? 2 : 1) : 0;
  desc.numBaseVertices = uint32_t(s.base.size());
  EXPECT_EQ(mesh->Allocate(&desc), qlx::kOk);
  for (uint32_t i = 0; i < desc.numPositions; ++i) {
    mesh->SetPosition(i, &s.positions[i]);
    if (s.texCoords) {
      const QLXVec4 uv{s.positions[i].x, s.positions[i].y, 0, 0};
      mesh->SetTexCoord(i, &uv);
      if (s.texSeamX > 0) {
        const QLXVec4 shifted{uv.x + 0.25f, uv.y, 0, 0};
        mesh->SetTexCoord(desc.numPositions + i, &shifted);
      }
    }
  }
  for (uint32_t f = 0; f < desc.numFaces; ++f) {
    mesh->SetPositionFace(f, &s.faces[f]);
    mesh->SetFaceMaterial(f, s.materials[f]);
    if (!s.texCoords) continue;
    IAuthorFace tex = s.faces[f];
    // The smallest x decides the side, so a face that only touches the seam from the left keeps
    // the plain coordinates. With the seam at 9, corners at 8, 9, 9 stay plain and 9, 10, 10 are
    // shifted; positions on the seam thus carry two coordinates.
    const float x = std::min({s.positions[tex[0]].x, s.positions[tex[1]].x, s.positions[tex[2]].x});
    if (s.texSeamX > 0 && x >= float(s.texSeamX)) {
      for (uint32_t c = 0; c < 3; ++c) tex[c] += desc.numPositions;
    }
    mesh->SetTexFace(0, f, &tex);
  }
  for (uint32_t m = 0; m < s.numMaterials && s.texCoords; ++m) {
    QLXAuthorMaterial material;
    material.numTexLayers = 1;
    material.texCoordDimensions[0] = 2;
    mesh->SetMaterial(m, &material);
  }
  for (uint32_t i = 0; i < s.base.size(); ++i) mesh->SetBaseVertex(i, s.base[i]);
  return mesh;
}

// Everything a face says at full resolution, for comparing a mesh with its source.
struct Snapshot {
  IAuthorMeshDesc desc;
  std::vector<IAuthorFace> positionFaces, normalFaces, texFaces;
  std::vector<QLXVector3> positions, normals;
  std::vector<QLXVec4> texCoords;
  std::vector<uint32_t> materials;
};

// Takes the lock itself, so the mesh must be unlocked on entry. Sizes come from the maximum
// description, which means the arrays are copied whole even when a lower resolution is set.
Snapshot snapshot(CIAuthorMesh& mesh) {
  Snapshot s;
  s.desc = *mesh.GetMaxMeshDesc();
  EXPECT_EQ(mesh.Lock(), qlx::kOk);
  IAuthorFace* faces = nullptr;
  mesh.GetPositionFaces(&faces);
  s.positionFaces.assign(faces, faces + s.desc.numFaces);
  QLXVector3* positions = nullptr;
  mesh.GetPositions(&positions);
  s.positions.assign(positions, positions + s.desc.numPositions);
  uint32_t* materials = nullptr;
  mesh.GetFaceMaterials(&materials);
  s.materials.assign(materials, materials + s.desc.numFaces);
  QLXVector3* normals = nullptr;
  // A mesh without normals refuses these arrays. The vectors then stay empty, and the comparisons
  // take that as nothing to compare.
  if (qlxSucceeded(mesh.GetNormalFaces(&faces)) && qlxSucceeded(mesh.GetNormals(&normals))) {
    s.normalFaces.assign(faces, faces + s.desc.numFaces);
    s.normals.assign(normals, normals + s.desc.numNormals);
  }
  QLXVec4* coords = nullptr;
  if (mesh.HasTexFaces(0) && qlxSucceeded(mesh.GetTexFaces(0, &faces)) && qlxSucceeded(mesh.GetTexCoords(&coords))) {
    s.texFaces.assign(faces, faces + s.desc.numFaces);
    s.texCoords.assign(coords, coords + s.desc.numTexCoords);
  }
  EXPECT_EQ(mesh.Unlock(), qlx::kOk);
  return s;
}

bool degenerate(const Snapshot& s, uint32_t f) {
  const IAuthorFace& face = s.positionFaces[f];
  const QLXVector3 n = (s.positions[face[1]] - s.positions[face[0]]).cross(s.positions[face[2]] - s.positions[face[0]]);
  // Written as "not greater" so that an area that is NaN counts as degenerate too. The limit is
  // the contractor's own, so both agree on which faces go.
  return !(0.5f * n.length() > VertexPairContractor::kMinFaceArea);
}

// Every face of the source that has an area comes back, corner by corner, with its positions, material, normals
// and texture coordinates; degenerate ones are gone.
void expectSameFaces(const Snapshot& source, const Snapshot& result, CQLXAuthorMeshMap& map) {
  uint32_t kept = 0;
  for (uint32_t f = 0; f < source.desc.numFaces; ++f) {
    const uint32_t to = map.Lookup(CQLXAuthorMeshMap::kFaces, f);
    if (degenerate(source, f)) {
      EXPECT_EQ(to, kNone) << "face " << f;
      continue;
    }
    ++kept;
    ASSERT_LT(to, result.desc.numFaces) << "face " << f;
    EXPECT_EQ(result.materials[to], source.materials[f]);
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t p = result.positionFaces[to][c];
      // Positions and faces are renumbered separately; the corner reached through the new face
      // must be the one the position map names.
      EXPECT_EQ(p, map.Lookup(CQLXAuthorMeshMap::kPositions, source.positionFaces[f][c]));
      ASSERT_LT(p, result.positions.size());
      EXPECT_EQ(result.positions[p], source.positions[source.positionFaces[f][c]]) << "face " << f << " corner " << c;
      if (!source.normalFaces.empty()) {
        ASSERT_LT(result.normalFaces[to][c], result.normals.size());
        EXPECT_EQ(result.normals[result.normalFaces[to][c]], source.normals[source.normalFaces[f][c]]);
      }
      if (!source.texFaces.empty()) {
        ASSERT_LT(result.texFaces[to][c], result.texCoords.size());
        EXPECT_EQ(result.texCoords[result.texFaces[to][c]], source.texCoords[source.texFaces[f][c]]);
      }
    }
  }
  // The loop sees only faces that a source face maps to. This count catches extra ones in the
  // result.
  EXPECT_EQ(result.desc.numFaces, kept);
}

// At every resolution the faces in use name only positions and attributes in use; back at full resolution every
// array is as it was.
void expectEveryResolutionConsistent(CIAuthorMesh& mesh, bool normalsCounted) {
  const Snapshot full = snapshot(mesh);
  const uint32_t top = mesh.GetMaxResolution();
  // `r-- > 0` visits top - 1 down to 0 without wrapping the unsigned counter.
  for (uint32_t r = top; r-- > 0;) {
    ASSERT_EQ(mesh.SetResolution(r), r);
    const Snapshot now = snapshot(mesh);
    const IAuthorMeshDesc& d = *mesh.GetMeshDesc();
    ASSERT_LE(d.numFaces, now.desc.numFaces);
    for (uint32_t f = 0; f < d.numFaces; ++f) {
      for (uint32_t c = 0; c < 3; ++c) {
        // Resolution r uses positions 0 to r - 1, so a corner naming r or more would refer to a
        // position already removed.
        ASSERT_LT(now.positionFaces[f][c], r) << "resolution " << r << " face " << f;
        if (!now.texFaces.empty()) {
          ASSERT_LT(now.texFaces[f][c], d.numTexCoords);
        }
        // The caller asks for this only when normals are picked anew; in the other modes the
        // normal count isn't checked against the level.
        if (normalsCounted && !now.normalFaces.empty()) {
          ASSERT_LT(now.normalFaces[f][c], d.numNormals);
        }
      }
    }
  }
  EXPECT_EQ(mesh.GetMeshDesc()->numFaces, 0u);
  // Going back up replays the updates that the way down undid, so a wrong old or new value in any
  // of them shows up in the face arrays below.
  ASSERT_EQ(mesh.SetResolution(top), top);
  const Snapshot again = snapshot(mesh);
  EXPECT_EQ(again.positionFaces, full.positionFaces);
  EXPECT_EQ(again.normalFaces, full.normalFaces);
  EXPECT_EQ(again.texFaces, full.texFaces);
}

struct Generated {
  Snapshot source;
  Ref<CIAuthorMesh> mesh;
  Ref<CQLXAuthorMeshMap> map;
};

Generated generate(Ref<CIAuthorMesh> mesh, uint32_t mode = 0) {
  Generated g;
  // Taken before generating, because the generator works in place: the mesh it returns is the one
  // it was given, and the source would be lost.
  g.source = snapshot(*mesh);
  CQLXAuthorCLODGen generator;
  QLXCLODParams params;
  params.mode = mode;
  params.creaseAngle = 60;
  EXPECT_EQ(generator.Generate(&params, nullptr, mesh.get(), &g.mesh, &g.map), qlx::kOk);
  EXPECT_EQ(g.mesh.get(), mesh.get());
  EXPECT_TRUE(mesh->ArraysCoverDescription());  // so that it can be generated again
  return g;
}

TEST(Simplifier, GeneratedMeshesRefineBackToTheirSource) {
  Shape textured = bumpyGrid(9, true);
  textured.texCoords = true;
  Shape withDegenerates = bumpyGrid(6, false);
  withDegenerates.faces.push_back({{0, 1, 2}});  // collinear: no area
  // A repeated corner gives no area whatever the positions are, so this face must map to `kNone`.
  withDegenerates.faces.push_back({{7, 7, 8}});
  withDegenerates.materials.insert(withDegenerates.materials.end(), {0, 0});
  Shape flatSphere = sphere(6, 10);
  struct Case {
    const char* name;
    Shape shape;
    uint32_t mode;
    uint32_t normals;               // GenerateNormals mode before simplifying, 0 for none
    std::set<uint32_t> attributes;  // what the face updates change
  } cases[] = {
      {"two materials, texture coordinates",
       textured,
       0,
       0,
       {author_attribute::kPosition, author_attribute::kTexLayer0}},
      {"degenerate faces", withDegenerates, 1, 0, {author_attribute::kPosition}},
      {"closed, smooth normals", sphere(7, 12), 0, 2, {author_attribute::kPosition}},
      {"closed, flat normals picked anew", flatSphere, 3, 1, {author_attribute::kPosition, author_attribute::kNormal}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<CIAuthorMesh> mesh = authorMesh(c.shape);
    if (c.normals) {
      // Allocation leaves the current description without faces or positions. The full one is made
      // current before normals are generated.
      IAuthorMeshDesc all = *mesh->GetMaxMeshDesc();
      mesh->SetMeshDesc(&all);
      ASSERT_EQ(mesh->GenerateNormals(c.normals), qlx::kOk);
    }
    Generated g = generate(mesh, c.mode);
    const Snapshot result = snapshot(*g.mesh);
    expectSameFaces(g.source, result, *g.map);
    EXPECT_EQ(g.mesh->GetResolution(), g.mesh->GetMaxResolution());
    std::set<uint32_t> changed;
    for (uint32_t r = 0; r < g.mesh->GetMaxResolution(); ++r) {
      // Update r belongs to position r, so going through all of them collects each attribute that
      // any step between levels touches. Smooth normals keep their indices throughout; they change
      // only in the mode that picks them anew.
      IAuthorVertexUpdate* update = nullptr;
      ASSERT_EQ(g.mesh->GetVertexUpdate(r, &update), qlx::kOk);
      for (const IAuthorFaceUpdate& u : update->faceUpdates) changed.insert(u.attribute);
    }
    EXPECT_EQ(changed, c.attributes);
    expectEveryResolutionConsistent(*g.mesh, c.mode == QLXCLODParams::kReselectNormals);
  }
}

TEST(Simplifier, BaseVerticesAreRemovedLast) {
  Shape s = bumpyGrid(7, false);
  // The four corners of the 7 x 7 grid and its centre, 3 * 7 + 3 = 24.
  s.base = {0, 6, 42, 48, 24};
  Generated g = generate(authorMesh(s));
  std::set<uint32_t> renumbered;
  for (uint32_t b : s.base) renumbered.insert(g.map->Lookup(CQLXAuthorMeshMap::kPositions, b));
  // Positions are numbered in the order they come back, so the last ones removed get the lowest
  // numbers. Their order among themselves is left open, hence the set.
  EXPECT_EQ(renumbered, (std::set<uint32_t>{0, 1, 2, 3, 4}));
  for (uint32_t i = 0; i < s.base.size(); ++i) {
    uint32_t now = kNone;
    // The mesh's own list of base vertices has to follow the renumbering as well, entry by entry.
    g.mesh->GetBaseVertex(i, &now);
    EXPECT_EQ(now, g.map->Lookup(CQLXAuthorMeshMap::kPositions, s.base[i]));
  }
}

// Logs each contraction and moves the remaining faces' corners, as the generator's recorder does.
struct LoggingRecorder final : QLXContractionRecorder {
  IAuthorFace* faces = nullptr;
  struct Contraction {
    uint32_t kept, removed;
    bool faceless;
  };
  std::vector<Contraction> log;
  QLXRESULT RecordContraction(uint32_t kept, uint32_t removed, const std::vector<uint32_t>& pairFaces,
                              const std::vector<uint32_t>& remaining) override {
    for (uint32_t g : remaining) {
      for (uint32_t c = 0; c < 3; ++c) {
        if (faces[g][c] == removed) faces[g][c] = kept;
      }
    }
    log.push_back({kept, removed, pairFaces.empty()});
    return qlx::kOk;
  }
  QLXRESULT FinishContraction(uint32_t, const std::vector<uint32_t>&) override { return qlx::kOk; }
};

TEST(Simplifier, BoundariesAndMaterialSeamsKeepTheirVertices) {
  // A flat grid of 7 x 7 positions whose cells right of x = 3 are material 1: the column x = 3 is a seam.
  Shape s = bumpyGrid(7, false);
  for (QLXVector3& p : s.positions) p.z = 0;
  // A face's first corner is the lower left one of its cell, so both triangles of the cells from
  // column 3 on get material 1.
  for (uint32_t f = 0; f < s.faces.size(); ++f) s.materials[f] = s.positions[s.faces[f][0]].x >= 3 ? 1 : 0;
  s.numMaterials = 2;
  Ref<CIAuthorMesh> mesh = authorMesh(s);
  ASSERT_EQ(mesh->Lock(), qlx::kOk);
  LoggingRecorder recorder;
  mesh->GetPositionFaces(&recorder.faces);
  VertexPairContractor contractor;
  ASSERT_EQ(contractor.Initialize({mesh.get(), CQLXAuthorCLODGen::kFlipAngle}, &recorder), qlx::kOk);
  EXPECT_NEAR(contractor.FlipThreshold(), 0.0017467f, 1e-6);
  ASSERT_TRUE(contractor.Run());
  mesh->Unlock();

  // Counts the outer border and the seam column alike, since both should outlast the interior
  // vertices next to them.
  auto onEdge = [&](uint32_t v) {
    const QLXVector3 p = s.positions[v];
    return p.x == 0 || p.y == 0 || p.x == 6 || p.y == 6 || p.x == 3;
  };
  // The two corners that lie in one face only have no interior edge: the rule cannot prefer them.
  auto loneCorner = [&](uint32_t v) { return v == 6 || v == 42; };
  uint32_t checked = 0;
  for (const auto& c : recorder.log) {
    if (c.faceless) break;  // from here on, vertices that touch no face go first
    // A pair of two edge vertices or two inner ones says nothing about the rule. Cells are split
    // from lower left to upper right, so corners 0 and 48 lie in two faces but 6 and 42 in just
    // one.
    if (onEdge(c.kept) == onEdge(c.removed) || loneCorner(c.kept) || loneCorner(c.removed)) continue;
    EXPECT_TRUE(onEdge(c.kept)) << "kept " << c.kept << " removed " << c.removed;
    ++checked;
  }
  // Guards against the loop passing because it skipped everything.
  EXPECT_GT(checked, 5u);
  EXPECT_EQ(recorder.log.size(), s.positions.size());  // every position is recorded once
}

TEST(Simplifier, ContractionsThatWouldTurnAFaceOverWait) {
  // A rough field: contracting its cheapest pairs blindly turns faces over.
  Shape s = bumpyGrid(12, false);
  std::mt19937 random(11);
  // This distribution may give other numbers with another standard library. That is fine here,
  // where any rough field will do, but not where a digest is compared.
  std::uniform_real_distribution<float> jitter(-0.45f, 0.45f);
  // Shifts below half a cell keep neighbouring columns and rows in order, so the field starts
  // without crossing itself in the plane.
  for (QLXVector3& p : s.positions) p = {p.x + jitter(random), p.y + jitter(random), p.z * 3};
  Ref<CIAuthorMesh> mesh = authorMesh(s);
  ASSERT_EQ(mesh->Lock(), qlx::kOk);
  struct FlipWatcher final : QLXContractionRecorder {
    LoggingRecorder inner;
    const std::vector<QLXVector3>* positions = nullptr;
    uint32_t facesLeft = 0, flips = 0;
    QLXRESULT RecordContraction(uint32_t kept, uint32_t removed, const std::vector<uint32_t>& pairFaces,
                                const std::vector<uint32_t>& remaining) override {
      auto normal = [&](QLXVector3 a, QLXVector3 b, QLXVector3 c) {
        return (b - a).normalized().cross((c - a).normalized()).normalized();
      };
      const auto& p = *positions;
      for (uint32_t g : remaining) {
        // The corners here are still the old ones, because `inner` moves them only at the end of
        // this method. Calling it first would compare each face with itself.
        const IAuthorFace& f = inner.faces[g];
        QLXVector3 after[3];
        for (uint32_t c = 0; c < 3; ++c) after[c] = p[f[c] == removed ? kept : f[c]];
        const float turn = normal(p[f[0]], p[f[1]], p[f[2]]).dot(normal(after[0], after[1], after[2]));
        // Only while enough of the surface is left that another contraction could be taken instead.
        if (turn < 0.0017467f && facesLeft > 20) ++flips;
      }
      // Counted down after the check, so the limit of 20 applies to the faces there were before
      // this contraction.
      facesLeft -= uint32_t(pairFaces.size());
      return inner.RecordContraction(kept, removed, pairFaces, remaining);
    }
    QLXRESULT FinishContraction(uint32_t, const std::vector<uint32_t>&) override { return qlx::kOk; }
  } watcher;
  mesh->GetPositionFaces(&watcher.inner.faces);
  watcher.positions = &s.positions;
  watcher.facesLeft = uint32_t(s.faces.size());
  VertexPairContractor contractor;
  ASSERT_EQ(contractor.Initialize({mesh.get(), CQLXAuthorCLODGen::kFlipAngle}, &watcher), qlx::kOk);
  ASSERT_TRUE(contractor.Run());
  mesh->Unlock();
  EXPECT_EQ(watcher.flips, 0u);
}

// FNV-1a over everything a generated mesh holds: its arrays, every vertex update (so every level) and the map.
uint64_t digest(CIAuthorMesh& mesh, const CQLXAuthorMeshMap& map) {
  uint64_t hash = 14695981039346656037ull;
  auto add = [&](const void* data, size_t bytes) {
    // Each byte is mixed in by XOR and then a multiplication that wraps in 64 bits, so the order
    // of the calls below is part of every digest. Reordering them changes all the expected values.
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  };
  // Hashes the elements' raw bytes. An empty vector adds nothing; the description, hashed first,
  // still tells such meshes apart by their counts.
  auto addAll = [&](const auto& values) { add(values.data(), values.size() * sizeof(values[0])); };
  const Snapshot s = snapshot(mesh);
  add(&s.desc, sizeof(s.desc));
  addAll(s.positionFaces), addAll(s.positions), addAll(s.materials);
  addAll(s.normalFaces), addAll(s.normals), addAll(s.texFaces), addAll(s.texCoords);
  for (uint32_t i = 0; i < s.desc.numBaseVertices; ++i) {
    uint32_t base = 0;
    mesh.GetBaseVertex(i, &base);
    add(&base, sizeof(base));
  }
  for (uint32_t r = 0; r < mesh.GetMaxResolution(); ++r) {
    IAuthorVertexUpdate* u = nullptr;
    EXPECT_EQ(mesh.GetVertexUpdate(r, &u), qlx::kOk);
    if (!u) break;
    // The counts are copied out one by one because hashing the update as a whole would take in the
    // pointer of its face update list, which differs from run to run.
    const uint16_t counts[5] = {u->numNewFaces, u->numNewNormals, u->numNewDiffuseColors, u->numNewSpecularColors,
                                u->numNewTexCoords};
    add(counts, sizeof(counts));
    addAll(u->faceUpdates);
  }
  for (uint32_t kind = 0; kind < CQLXAuthorMeshMap::kKinds; ++kind) addAll(map.Map(kind));
  return hash;
}

// A stream of jitter from a fixed seed, the same with every standard library.
float jitter(std::mt19937& random, float amount) { return (float(random() % 2001) / 1000.0f - 1.0f) * amount; }

TEST(Simplifier, ContractionsKeepTheirOrder) {
  // Which pairs go, and in what order, decides every level and so what a saved progressive mesh holds: a faster
  // simplifier must make the same contractions in the same order. The digests are those these fixtures have always
  // given.
  Shape flat = bumpyGrid(24, false);  // every cost 0: the heap's ties decide alone
  // With z at 0 all contractions cost the same, so a change in how the heap orders equal keys
  // shows up here first.
  for (QLXVector3& p : flat.positions) p.z = 0;

  // Two materials, texture coordinates torn along x = 9, a fin standing on one edge, a degenerate face, a hole and
  // base vertices.
  Shape seams = bumpyGrid(16, true);
  seams.texCoords = true;
  seams.texSeamX = 9;
  // Read before the push, so it is the index the new position will get.
  const uint32_t fin = uint32_t(seams.positions.size());
  seams.positions.push_back({3.5f, 4.5f, 2});
  // The edge from 67 to 68 lies inside the grid and already has a face on each side; the fin makes
  // a third.
  seams.faces.push_back({{4 * 16 + 3, 4 * 16 + 4, fin}});
  seams.faces.push_back({{0, 1, 2}});
  seams.materials.insert(seams.materials.end(), {0, 0});
  for (uint32_t f = 0; f < seams.faces.size(); ++f) {
    const QLXVector3 p = seams.positions[seams.faces[f][0]];
    // Cuts the hole by collapsing 3 * 2 cells, 12 faces, rather than erasing them. Erasing would
    // shift the faces against `materials`.
    if (p.x >= 10 && p.x < 13 && p.y >= 10 && p.y < 12) seams.faces[f] = {{0, 0, 0}};
  }
  seams.base = {0, 15, 200};

  Shape rough = bumpyGrid(20, false);  // contractions that would turn faces over wait
  std::mt19937 random(11);
  // Braced initialisers are evaluated left to right, so x always draws before y; as arguments of a
  // plain function call the order would be open and the digest could change. A draw that leaves
  // 500 gives (0.5 - 1) * 0.45 = -0.225.
  for (QLXVector3& p : rough.positions) p = {p.x + jitter(random, 0.45f), p.y + jitter(random, 0.45f), p.z * 3};

  Shape globe = sphere(14, 22);
  struct Case {
    const char* name;
    Shape shape;
    uint32_t mode, normals;
    uint64_t digest;
  } cases[] = {
      {"flat grid", flat, 0, 0, 0x438c349b988c8265ull},
      {"seams, boundaries, a fin and base vertices", seams, 0, 2, 0x5c9a62f17ad1438bull},
      {"rough field", rough, 1, 0, 0xa6814656b3e0127dull},
      {"sphere, flat normals picked anew", globe, 3, 1, 0xafefeda6dcc6d979ull},
      {"field of 8,000 faces", bumpyGrid(64, false), 0, 0, 0x9172e8eea3fcdf7cull},
  };
  for (Case& c : cases) {
    Ref<CIAuthorMesh> mesh = authorMesh(c.shape);
    if (c.normals) {
      IAuthorMeshDesc all = *mesh->GetMaxMeshDesc();
      mesh->SetMeshDesc(&all);
      ASSERT_EQ(mesh->GenerateNormals(c.normals), qlx::kOk);
    }
    Generated g = generate(mesh, c.mode);
    // An expectation rather than an assertion, so that one changed digest doesn't hide the results
    // of the remaining fixtures.
    EXPECT_EQ(digest(*g.mesh, *g.map), c.digest) << c.name;
  }
}

TEST(Simplifier, RefusesUnknownModesAndMissingMeshes) {
  Ref<CIAuthorMesh> mesh = authorMesh(bumpyGrid(3, false));
  const IAuthorMeshDesc before = *mesh->GetMaxMeshDesc();
  CQLXAuthorCLODGen generator;
  Ref<CIAuthorMesh> out;
  Ref<CQLXAuthorMeshMap> map;
  for (uint32_t mode : {2u, 4u, 0xFFFFFFFFu}) {
    QLXCLODParams params;
    params.mode = mode;
    EXPECT_EQ(generator.Generate(&params, nullptr, mesh.get(), &out, &map), qlx::kUnknownMode) << mode;
  }
  // Unknown modes are turned down before the mesh is touched: its description is unchanged and no
  // output is set.
  EXPECT_EQ(*mesh->GetMaxMeshDesc(), before);
  EXPECT_FALSE(out);
  QLXCLODParams params;
  EXPECT_EQ(generator.Generate(&params, nullptr, nullptr, &out, &map), qlx::kNullPointer);
  mesh->Lock();
  EXPECT_EQ(generator.Generate(&params, nullptr, mesh.get(), &out, &map), qlx::kGeometryRefused);
  mesh->Unlock();

  // A face count raised past the face arrays: normals treat the missing faces as degenerate, and the generator
  // refuses the mesh rather than read past its arrays.
  mesh->SetMaxNumFaces(before.numFaces + 4);
  ASSERT_EQ(mesh->GenerateNormals(1), qlx::kOk);
  QLXVector3 normal;
  // Flat normals are stored one per face, so index 11 belongs to the last face that has no data;
  // it gets the +z normal of a degenerate face.
  EXPECT_EQ(mesh->GetNormal(before.numFaces + 3, &normal), qlx::kOk);
  EXPECT_EQ(normal, (QLXVector3{0, 0, 1}));
  EXPECT_EQ(mesh->GenerateNormals(2), qlx::kOk);
  EXPECT_EQ(generator.Generate(&params, nullptr, mesh.get(), &out, &map), qlx::kBadArgument);
  // The generator must release the lock on its failing path too, or the caller could no longer use
  // the mesh.
  EXPECT_FALSE(mesh->IsLocked());
  EXPECT_FALSE(out);
}

TEST(ProgressiveAuthorMesh, DescriptionsResolutionsAndTheLock) {
  CIAuthorMesh mesh;
  IAuthorMeshDesc desc;
  desc.numFaces = 10, desc.numPositions = 8, desc.numMaterials = 2;
  ASSERT_EQ(mesh.Allocate(&desc), qlx::kOk);
  IAuthorMeshDesc onlyMaterials;
  onlyMaterials.numMaterials = 2;
  // After allocation the current description holds just the material count; faces and positions
  // come into use as the resolution rises.
  EXPECT_EQ(*mesh.GetMeshDesc(), onlyMaterials);
  EXPECT_EQ(mesh.GetResolution(), 0u);
  EXPECT_EQ(mesh.GetFinalMaxResolution(), 8u);

  mesh.SetMaxResolution(4);
  EXPECT_EQ(mesh.SetMinResolution(2), 0u);
  EXPECT_EQ(mesh.SetMinResolution(5), 4u);

  IAuthorFace* faces = nullptr;
  EXPECT_EQ(mesh.GetPositionFaces(&faces), qlx::kGeometryUnbound);
  EXPECT_EQ(mesh.Unlock(), qlx::kGeometryUnbound);
  ASSERT_EQ(mesh.Lock(), qlx::kOk);
  // The lock doesn't nest: a second one is refused, and the first stays in force.
  EXPECT_EQ(mesh.Lock(), qlx::kGeometryRefused);
  EXPECT_EQ(mesh.GetPositionFaces(&faces), qlx::kOk);
  EXPECT_EQ(mesh.GetNormalFaces(&faces), qlx::kOutOfRange);  // there are no normals
  EXPECT_EQ(mesh.GetTexFaces(0, &faces), qlx::kOutOfRange);
  EXPECT_EQ(mesh.GenerateNormals(1), qlx::kGeometryRefused);
  mesh.Unlock();

  const IAuthorFace face{{0, 1, 2}};
  EXPECT_EQ(mesh.SetPositionFace(10, &face), qlx::kOutOfRange);
  // Index 2 is past the two materials as well, so this also fixes the order of the checks: null
  // comes before range.
  EXPECT_EQ(mesh.SetMaterial(2, nullptr), qlx::kNullPointer);
  EXPECT_EQ(mesh.GenerateNormals(7), qlx::kUnknownMode);
  desc.numPositions = 0;
  EXPECT_EQ(mesh.Allocate(&desc), qlx::kOutOfRange);
  EXPECT_EQ(mesh.GetMaxMeshDesc()->numFaces, 0u);  // refused, and emptied
}

TEST(ProgressiveAuthorMesh, ReallocationKeepsWhatFitsAndClonesCopyEverything) {
  Ref<CIAuthorMesh> mesh = authorMesh(bumpyGrid(4, true));
  IAuthorVertexUpdate update;
  update.numNewFaces = 2;
  update.faceUpdates = {{1, 2, author_attribute::kPosition, 5, 4}};
  ASSERT_EQ(mesh->SetVertexUpdate(3, &update), qlx::kOk);
  Ref<CIAuthorMesh> copy;
  ASSERT_EQ(mesh->Clone(&copy), qlx::kOk);
  ASSERT_NE(copy.get(), mesh.get());
  EXPECT_EQ(*copy->GetMaxMeshDesc(), *mesh->GetMaxMeshDesc());
  IAuthorVertexUpdate* copied = nullptr;
  ASSERT_EQ(copy->GetVertexUpdate(3, &copied), qlx::kOk);
  EXPECT_EQ(*copied, update);
  EXPECT_FALSE(copy->IsLocked());

  IAuthorMeshDesc smaller = *mesh->GetMaxMeshDesc();
  IAuthorFace before, after;
  mesh->GetPositionFace(4, &before);
  // The grid has 18 faces and 16 positions. Cutting to 5 and 6 leaves face 4 as the last one
  // readable, and vertex updates 0 to 5, since there is one for each position.
  smaller.numFaces = 5;
  smaller.numPositions = 6;
  ASSERT_EQ(mesh->Reallocate(&smaller), qlx::kOk);
  mesh->GetPositionFace(4, &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(mesh->GetPositionFace(5, &after), qlx::kOutOfRange);
  ASSERT_EQ(mesh->GetVertexUpdate(3, &copied), qlx::kOk);
  EXPECT_EQ(*copied, update);
  EXPECT_EQ(mesh->GetVertexUpdate(6, &copied), qlx::kOutOfRange);
  // An update set without face updates takes them all away.
  IAuthorVertexUpdate bare;
  bare.numNewFaces = 1;
  ASSERT_EQ(mesh->SetVertexUpdate(3, &bare), qlx::kOk);
  ASSERT_EQ(mesh->GetVertexUpdate(3, &copied), qlx::kOk);
  EXPECT_EQ(*copied, bare);
  smaller.numFaces = 0;
  EXPECT_EQ(mesh->Reallocate(&smaller), qlx::kOutOfRange);
  EXPECT_EQ(mesh->GetMaxMeshDesc()->numPositions, 0u);  // refused, and emptied
}

TEST(ProgressiveAuthorMesh, NormalsGrowInBlocksAndDegenerateFacesFaceUp) {
  CIAuthorMesh mesh;
  IAuthorMeshDesc desc;
  desc.numFaces = 1, desc.numPositions = 3, desc.numMaterials = 1;
  ASSERT_EQ(mesh.Allocate(&desc), qlx::kOk);
  const QLXVector3 up{0, 1, 0};
  // Setting a normal past the end makes room for it, while reading past the end is refused. The
  // mesh was allocated without any normals.
  ASSERT_EQ(mesh.SetNormal(1023, &up), qlx::kOk);
  EXPECT_EQ(mesh.GetMaxMeshDesc()->numNormals, 1024u);
  QLXVector3 read;
  EXPECT_EQ(mesh.GetNormal(1023, &read), qlx::kOk);
  EXPECT_EQ(read, up);
  EXPECT_EQ(mesh.GetNormal(1024, &read), qlx::kOutOfRange);

  // Reallocated with fewer normals, the mesh makes room again for one set past them.
  IAuthorMeshDesc fewer = *mesh.GetMaxMeshDesc();
  fewer.numNormals = 2;
  ASSERT_EQ(mesh.Reallocate(&fewer), qlx::kOk);
  ASSERT_EQ(mesh.SetNormal(5, &up), qlx::kOk);
  EXPECT_EQ(mesh.GetNormal(5, &read), qlx::kOk);
  EXPECT_EQ(read, up);

  const IAuthorFace sameCorner{{0, 0, 0}};
  mesh.SetPositionFace(0, &sameCorner);
  ASSERT_EQ(mesh.GenerateNormals(1), qlx::kOk);
  EXPECT_EQ(mesh.GetNormal(0, &read), qlx::kOk);
  EXPECT_EQ(read, (QLXVector3{0, 0, 1}));
  IAuthorFace normalFace;
  EXPECT_EQ(mesh.GetNormalFace(0, &normalFace), qlx::kOk);
  // A flat normal is shared by the whole face, so all three corners name normal 0.
  EXPECT_EQ(normalFace, (IAuthorFace{{0, 0, 0}}));
}

TEST(ProgressiveAuthorMesh, ResolutionChangesRestoreEveryCorner) {
  CIAuthorMesh mesh;
  IAuthorMeshDesc desc;
  desc.numFaces = 2, desc.numPositions = 4, desc.numMaterials = 1;
  ASSERT_EQ(mesh.Allocate(&desc), qlx::kOk);
  const IAuthorFace f0{{0, 1, 2}}, f1{{1, 3, 2}};
  mesh.SetPositionFace(0, &f0);
  mesh.SetPositionFace(1, &f1);
  // One update for each position. Position 2 completes face 0 and position 3 brings face 1; the
  // first two bring none.
  std::vector<IAuthorVertexUpdate> updates(4);
  updates[2].numNewFaces = 1;
  // Position 3 brings face 1 and moves corner 2 of face 0 between 1 and 2.
  updates[3].numNewFaces = 1;
  // The last two numbers are the corner's value with position 3 present and without it: 2 at
  // resolution 4, 1 below. Going down to 3 therefore turns face 0 from {0, 1, 2} into {0, 1, 1}.
  updates[3].faceUpdates = {{0, 2, author_attribute::kPosition, 2, 1}};
  mesh.SetVertexUpdates(updates);
  mesh.SetMaxResolution(4);
  // A resolution above the maximum is held to it, and the value actually set is returned.
  EXPECT_EQ(mesh.SetResolution(9), 4u);
  EXPECT_EQ(mesh.GetMeshDesc()->numFaces, 2u);
  IAuthorFace read;
  EXPECT_EQ(mesh.SetResolution(3), 3u);
  mesh.GetPositionFace(0, &read);
  EXPECT_EQ(read, (IAuthorFace{{0, 1, 1}}));
  EXPECT_EQ(mesh.GetMeshDesc()->numFaces, 1u);
  EXPECT_EQ(mesh.SetResolution(4), 4u);
  mesh.GetPositionFace(0, &read);
  EXPECT_EQ(read, f0);
}

// The textbook heap the simplifier's has always behaved as: a new key is sifted up, a changed one up and then down,
// and of equal children the right one is taken. Which of two equal keys comes out first decides which pair the
// simplifier contracts, so the heap must pop ties, and keys that compare with nothing, in the same order as this.
class ReferenceHeap {
 public:
  // `at_` gives each id its place in `items_`, or `kOut` when it isn't held. `place` keeps the two
  // in step, so entries are moved only through it.
  explicit ReferenceHeap(uint32_t ids) : at_(ids, kOut) {}
  bool contains(uint32_t id) const { return at_[id] != kOut; }
  size_t size() const { return items_.size(); }
  // A linear scan that doesn't rely on the heap's order, so it can check what `pop` returns. It
  // has no meaning once keys are NaN.
  float least() const { return std::min_element(items_.begin(), items_.end())->first; }
  void insert(float key, uint32_t id) {
    items_.push_back({key, id});
    up(items_.size() - 1);
  }
  void reinsert(uint32_t id, float key) {
    items_[at_[id]].first = key;
    // The id must be in the heap. At most one of the two sifts moves the entry while the keys are
    // ordered; with NaN among them both may, so their order matters.
    down(up(at_[id]));
  }
  void remove(uint32_t id) { take(at_[id]); }
  uint32_t pop() {
    const uint32_t id = items_[0].second;
    take(0);
    return id;
  }

 private:
  static constexpr size_t kOut = SIZE_MAX;
  void place(size_t i, std::pair<float, uint32_t> e) {
    items_[i] = e;
    at_[e.second] = i;
  }
  size_t up(size_t i) {
    const auto e = items_[i];
    // Strictly less: a key equal to its parent's stays below it.
    for (; i > 0 && e.first < items_[(i - 1) / 2].first; i = (i - 1) / 2) place(i, items_[(i - 1) / 2]);
    place(i, e);
    return i;
  }
  void down(size_t i) {
    const auto e = items_[i];
    for (;;) {
      const size_t l = 2 * i + 1, r = l + 1;
      if (l >= items_.size()) break;
      // The left child is taken only if strictly less, so a tie goes right, and so does a
      // comparison with NaN, which is false either way.
      const size_t c = r < items_.size() && !(items_[l].first < items_[r].first) ? r : l;
      if (!(items_[c].first < e.first)) break;
      place(i, items_[c]);
      i = c;
    }
    place(i, e);
  }
  void take(size_t i) {
    at_[items_[i].second] = kOut;
    const auto last = items_.back();
    items_.pop_back();
    // The removed entry was the last one itself, so there is no hole to fill.
    if (i == items_.size()) return;
    place(i, last);
    // The last entry may come from another branch and be smaller than its new parent, so it is
    // sifted up before down.
    down(up(i));
  }
  std::vector<std::pair<float, uint32_t>> items_;
  std::vector<size_t> at_;
};

TEST(FastHeap, PopsAsTheTextbookHeapThroughTiesReinsertsRemovalsAndNaN) {
  // Keys from a few values, so that most are tied; NaN joins only in the second half, after which the heap's order
  // no longer holds between parents and children.
  constexpr uint32_t kIds = 300;
  for (const uint32_t seed : {7u, 8u, 9u}) {
    std::mt19937 random(seed);
    QLXFastHeap<float> heap(kIds);
    ReferenceHeap reference(kIds);
    std::vector<float> keyOf(kIds);
    for (uint32_t round = 0; round < 6000; ++round) {
      const bool nan = round >= 3000;
      // In the first half `nan` is false and the chance of NaN costs no draw. Later it costs one
      // more, so swapping the two operands would change the whole random sequence.
      auto key = [&] { return nan && random() % 8 == 0 ? std::nanf("") : float(random() % 6); };
      const uint32_t id = random() % kIds;
      const uint32_t action = random() % 4;
      // An absent id is inserted; a present one is removed one time in four and otherwise given a
      // new key. Both heaps get the same call in every round.
      if (!reference.contains(id)) {
        const float k = key();
        heap.Insert(k, id);
        reference.insert(k, id);
        keyOf[id] = k;
      } else if (action == 0) {
        heap.Remove(id);
        reference.remove(id);
      } else {
        const float k = key();
        heap.Reinsert(id, k);
        reference.reinsert(id, k);
        keyOf[id] = k;
      }
      if (round % 3 == 0 && reference.size() > 0) {
        // Read before either heap pops, while the entry is still there.
        const float least = reference.least();
        const uint32_t popped = heap.Pop();
        ASSERT_EQ(popped, reference.pop()) << "seed " << seed << " round " << round;
        if (!nan) {
          EXPECT_EQ(keyOf[popped], least);
        }
      }
      ASSERT_EQ(heap.Size(), reference.size());
    }
    // Emptying both heaps compares the order of everything still inside, which the pops during the
    // rounds may not have reached.
    while (!heap.Empty()) {
      ASSERT_EQ(heap.Pop(), reference.pop()) << "seed " << seed;
    }
  }
}

TEST(Simplifier, TheRenderGroupRefinesBackThroughTheRuntime) {
  Shape s = bumpyGrid(10, true);
  s.texCoords = true;
  Generated g = generate(authorMesh(s));
  testing_progressive::ProgressiveGroup progressive;
  ASSERT_EQ(testing_progressive::makeProgressiveGroup(*g.mesh, progressive, {true, true}), qlx::kOk);
  QLXMeshGroup& group = *progressive.group;
  ASSERT_EQ(group.GetNumMeshes(), 2u);

  // At full resolution each material's mesh draws exactly the source faces of that material, corner by corner.
  auto triangles = [&](uint32_t m) {
    // Each triangle is nine floats in corner order, so a turned or rotated triangle differs. The
    // multiset ignores the order of the faces, which the generator is free to change.
    std::multiset<std::vector<float>> out;
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    QLXVector3Iter positions;
    mesh.GetPositionIter(positions);
    for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
      std::vector<float> t;
      for (uint32_t c = 0; c < 3; ++c) {
        // Positions are looked up through the mesh's own indices, because each material's mesh
        // numbers its vertices for itself.
        const QLXVector3& p = *positions.Index(mesh.GetFaceData()[f][c]);
        t.insert(t.end(), {p.x, p.y, p.z});
      }
      out.insert(t);
    }
    return out;
  };
  for (uint32_t m = 0; m < 2; ++m) {
    std::multiset<std::vector<float>> source;
    for (uint32_t f = 0; f < s.faces.size(); ++f) {
      if (s.materials[f] != m) continue;
      std::vector<float> t;
      for (uint32_t c = 0; c < 3; ++c) {
        const QLXVector3& p = s.positions[s.faces[f][c]];
        t.insert(t.end(), {p.x, p.y, p.z});
      }
      source.insert(t);
    }
    EXPECT_EQ(triangles(m), source) << "material " << m;
  }

  std::vector<std::vector<QLXMeshFace>> full;
  for (uint32_t m = 0; m < 2; ++m) {
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    // Copied, because changing the resolution rewrites the face data in place. The whole array is
    // taken, not just the faces in use.
    full.emplace_back(mesh.GetFaceData(), mesh.GetFaceData() + mesh.GetMaxNumFaces());
  }
  QLXMultiResManager manager;
  ASSERT_EQ(manager.Initialize(&group, progressive.updates.get()), qlx::kOk);
  const uint32_t top = manager.GetMaxResolution();
  EXPECT_EQ(top, g.mesh->GetMaxResolution());
  for (uint32_t r = top; r-- > 0;) {
    ASSERT_EQ(manager.SetResolution(r), r);
    uint32_t faces = 0;
    for (uint32_t m = 0; m < 2; ++m) {
      QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
      faces += mesh.GetNumFaces();
      for (uint32_t f = 0; f < mesh.GetNumFaces(); ++f) {
        // A level may draw only vertices it counts; a larger index would name one that belongs to
        // a higher resolution.
        for (uint32_t c = 0; c < 3; ++c) ASSERT_LT(mesh.GetFaceData()[f][c], mesh.GetNumVertices());
      }
    }
    // The author mesh is stepped along as the reference: the faces of both material meshes
    // together must match its count at every level.
    g.mesh->SetResolution(r);
    EXPECT_EQ(faces, g.mesh->GetMeshDesc()->numFaces) << "resolution " << r;
  }
  ASSERT_EQ(manager.SetResolution(top), top);
  for (uint32_t m = 0; m < 2; ++m) {
    QLXMeshInterleaved& mesh = *group.GetInterleaved(m);
    // After the trip down to 0 and back, every index must be as it was, not merely describe the
    // same triangles.
    EXPECT_EQ(std::vector<QLXMeshFace>(mesh.GetFaceData(), mesh.GetFaceData() + mesh.GetMaxNumFaces()), full[m]);
    EXPECT_EQ(mesh.GetNumFaces(), mesh.GetMaxNumFaces());
  }
}

}  // namespace
}  // namespace ruvi
