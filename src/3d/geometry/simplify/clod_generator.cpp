/*
 * Simplifies an author mesh one vertex pair at a time and records what undoes each step. Generate
 * locks the mesh and runs VertexPairContractor, which reports to UpdateRecorder: RecordContraction
 * starts an update and rewrites the mesh's face arrays in place, and FinishContraction may pick
 * new normals through NormalTable and stores the update. Once the run is over, WriteResult
 * reverses the updates, numbers faces and positions so that the last ones taken come first,
 * numbers attributes by first use, and hands the new arrays to the mesh and the old-to-new indices
 * to the map.
 */
#include "3d/geometry/simplify/clod_generator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>

#include "3d/geometry/simplify/pair_contractor.h"

namespace ruvi {

namespace {

constexpr uint32_t kNone = CQLXAuthorMeshMap::kNone;
// The counts of new elements in a vertex update are 16 bits wide; a contraction that needs more
// fails with kOutOfRange rather than storing a truncated count.
constexpr uint32_t kMaxCount16 = 0xFFFF;
// Normal re-selection looks at this many faces around a vertex.
constexpr uint32_t kMaxFacesAround = 200;
// Cosines smaller than this in magnitude count as 0, so that rounding cannot decide whether two
// faces at right angles form a crease.
constexpr float kSmallCosine = 0.05f;

// Existing normals on a grid of (azimuth, polar) cells, for finding the nearest to a new direction.
class NormalTable {
 public:
  void Build(const QLXVector3* normals, uint32_t count) {
    normals_ = normals;
    count_ = count;
    // The grid has about one cell for every eight normals: 400 normals give 10 columns and 5 rows.
    // The minimum of 5 by 3 keeps the wrapped 3 by 3 neighbourhood in Nearest from visiting a cell
    // twice.
    columns_ = std::max(5u, uint32_t(std::sqrt(float(count)) * 0.5f));
    rows_ = std::max(3u, uint32_t(float(columns_) * 0.5f));
    cells_.assign(size_t(columns_) * rows_, {});
    angles_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      angles_[i] = anglesOf(normals[i]);
      std::vector<uint32_t>& cell = cells_[cellOf(angles_[i])];
      // Of equal normals in a cell only the lowest index is listed, which keeps cells short where
      // many normals repeat. angles_ is still filled for every index, since the full scan in
      // Nearest reads it.
      const bool duplicate =
          std::any_of(cell.begin(), cell.end(), [&](uint32_t j) { return normals[j] == normals[i]; });
      if (!duplicate) cell.push_back(i);
    }
  }

  // The index of the nearest normal in (polar, azimuth), kNone without normals.
  uint32_t Nearest(const QLXVector3& n) const {
    const Angles q = anglesOf(n);
    const uint32_t column = columnOf(q), row = rowOf(q);
    uint32_t best = kNone;
    float bestDistance = 0;
    auto consider = [&](uint32_t i) {
      const float dp = angles_[i].polar - q.polar, da = angles_[i].azimuth - q.azimuth;
      const float d = dp * dp + da * da;
      if (best == kNone || d < bestDistance) best = i, bestDistance = d;
    };
    for (int dc = -1; dc <= 1; ++dc) {
      for (int dr = -1; dr <= 1; ++dr) {
        // Adding columns_ and rows_ first keeps the unsigned sum from dropping below zero when the
        // offset is -1: with 10 columns, column 0 and offset -1 give 9.
        const uint32_t c = (column + columns_ + dc) % columns_, r = (row + rows_ + dr) % rows_;
        for (uint32_t i : cells_[size_t(r) * columns_ + c]) consider(i);
      }
    }
    // All nine cells can be empty when the normals are few or bunched together; then every normal
    // is compared, so kNone comes back only when the table has none.
    if (best == kNone) {
      for (uint32_t i = 0; i < count_; ++i) consider(i);
    }
    return best;
  }

 private:
  // The polar angle is measured from +z and runs from 0 to pi; the azimuth is 0 along +y and runs
  // from -pi to pi.
  struct Angles {
    float polar = 0, azimuth = 0;
  };
  static Angles anglesOf(const QLXVector3& n) {
    return {std::fabs(n.z) > 1 ? 0.0f : std::acos(n.z), std::atan2(n.x, n.y)};
  }
  uint32_t columnOf(const Angles& a) const {
    const float pi = std::numbers::pi_v<float>;
    // With 10 columns, azimuth 0 falls in column 5. Azimuth pi would give 10, one past the end, so
    // the result is clamped to 9; rowOf does the same for a polar angle of pi.
    return std::min(columns_ - 1, uint32_t(std::max(0.0f, (a.azimuth + pi) / (2 * pi) * float(columns_))));
  }
  uint32_t rowOf(const Angles& a) const {
    const float pi = std::numbers::pi_v<float>;
    return std::min(rows_ - 1, uint32_t(std::max(0.0f, a.polar / pi * float(rows_))));
  }
  uint32_t cellOf(const Angles& a) const { return rowOf(a) * columns_ + columnOf(a); }

  const QLXVector3* normals_ = nullptr;
  uint32_t count_ = 0, columns_ = 5, rows_ = 3;
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<Angles> angles_;
};

// Turns each contraction into the vertex update that undoes it, and writes the renumbered mesh at the end.
class UpdateRecorder final : public QLXContractionRecorder {
 public:
  QLXRESULT Begin(CIAuthorMesh* mesh, uint32_t mode, float creaseAngle);
  void SetContractor(VertexPairContractor* contractor) { contractor_ = contractor; }
  QLXRESULT RecordContraction(uint32_t kept, uint32_t removed, const std::vector<uint32_t>& pairFaces,
                              const std::vector<uint32_t>& remaining) override;
  QLXRESULT FinishContraction(uint32_t kept, const std::vector<uint32_t>& remaining) override;
  QLXRESULT WriteResult(CQLXAuthorMeshMap& map);

 private:
  struct Corner {
    uint32_t face, corner;
  };
  // The face arrays of an attribute kind and the attribute numbers of its updates.
  struct Kind {
    std::vector<std::vector<IAuthorFace>*> faces;
    // Both ends are inclusive. Texture layers take one attribute number each and share a single
    // coordinate array, so their kind spans a range; the other kinds have one number.
    uint32_t firstAttribute = 0, lastAttribute = 0;
    uint32_t count = 0;
    // Names the field of a vertex update that receives this kind's count of new elements, so that
    // renumber can serve all kinds.
    uint16_t IAuthorVertexUpdate::*newCount = nullptr;
    uint32_t mapKind = 0;
  };

  // Appends a corner's change to the update under way, written in place: a record built apart and copied in would be
  // read back before its stores are done.
  bool push(uint32_t face, uint32_t corner, uint32_t attribute, uint32_t refine, uint32_t coarsen);
  uint32_t cornerAt(const IAuthorFace& face, uint32_t position) const;
  void reselectNormals(uint32_t vertex);
  QLXRESULT renumber(const Kind& kind, std::vector<uint32_t>& newIndex);
  // The steps of writing the result, given each old face's and position's new number.
  void renumberUpdates(const std::vector<uint32_t>& newFace, const std::vector<uint32_t>& newPosition);
  std::vector<uint32_t> reorderFaces(const std::vector<uint32_t>& newFace, const std::vector<uint32_t>& newPosition);
  QLXRESULT renumberAttributes(CQLXAuthorMeshMap& map);
  void handOver(const std::vector<uint32_t>& newPosition, std::vector<uint32_t> newMaterials);

  CIAuthorMesh* mesh_ = nullptr;
  VertexPairContractor* contractor_ = nullptr;
  uint32_t mode_ = 0;
  float creaseCosine_ = 0;
  IAuthorMeshDesc desc_;
  // These point into the mesh's own arrays, which the contractions change in place. A null
  // attribute pointer means that the mesh lacks the kind, and the later steps test for just that.
  IAuthorFace* positionFaces_ = nullptr;
  IAuthorFace* normalFaces_ = nullptr;
  IAuthorFace* diffuseFaces_ = nullptr;
  IAuthorFace* specularFaces_ = nullptr;
  IAuthorFace* texFaces_[kQlxAuthorTexLayers] = {};
  uint32_t* faceMaterials_ = nullptr;
  QLXAuthorMaterial* materials_ = nullptr;
  QLXVector3* positions_ = nullptr;
  QLXVector3* normals_ = nullptr;
  NormalTable normalTable_;

  // The faces and positions as the contractions took them away, in that order; each is numbered from its place here
  // when the result is written, so that a contraction writes them in sequence rather than across two arrays.
  std::vector<uint32_t> faceLog_, positionLog_;
  uint32_t facesRecorded_ = 0, positionsRecorded_ = 0;
  std::vector<IAuthorVertexUpdate> updates_;  // in slot order
  IAuthorVertexUpdate current_;
  bool overflow_ = false;
  std::vector<uint32_t> around_;
  std::vector<Corner> moved_;  // the corners of one contraction moved to the kept position
  // The new face arrays while the result is written.
  std::vector<IAuthorFace> newPositionFaces_, newNormalFaces_, newDiffuseFaces_, newSpecularFaces_;
  std::vector<IAuthorFace> newTexFaces_[kQlxAuthorTexLayers];
};

QLXRESULT UpdateRecorder::Begin(CIAuthorMesh* mesh, uint32_t mode, float creaseAngle) {
  mesh_ = mesh;
  mode_ = mode;
  desc_ = *mesh->GetMaxMeshDesc();
  const float angle = std::clamp(creaseAngle, 0.0f, 180.0f);
  creaseCosine_ = std::cos(angle * std::numbers::pi_v<float> / 180);
  // 75 degrees gives about 0.26 and is kept; 90 degrees gives a tiny value off zero through
  // rounding and becomes exactly 0, as does any angle between about 87.2 and 92.8 degrees.
  if (std::fabs(creaseCosine_) < kSmallCosine) creaseCosine_ = 0;
  mesh->GetPositionFaces(&positionFaces_);
  mesh->GetPositions(&positions_);
  mesh->GetMaterials(&materials_);
  mesh->GetFaceMaterials(&faceMaterials_);
  if (desc_.numNormals > 0) mesh->GetNormalFaces(&normalFaces_), mesh->GetNormals(&normals_);
  if (desc_.numDiffuseColors > 0) mesh->GetDiffuseFaces(&diffuseFaces_);
  if (desc_.numSpecularColors > 0) mesh->GetSpecularFaces(&specularFaces_);
  for (uint32_t layer = 0; layer < kQlxAuthorTexLayers; ++layer) {
    if (mesh->HasTexFaces(layer)) mesh->GetTexFaces(layer, &texFaces_[layer]);
  }
  try {
    faceLog_.reserve(desc_.numFaces);
    positionLog_.reserve(desc_.numPositions);
    updates_.reserve(desc_.numPositions);
    current_.faceUpdates.reserve(5000);
    if (mode_ == QLXCLODParams::kReselectNormals && normals_) normalTable_.Build(normals_, desc_.numNormals);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

inline bool UpdateRecorder::push(uint32_t face, uint32_t corner, uint32_t attribute, uint32_t refine,
                                 uint32_t coarsen) {
  // A full update drops the change and raises overflow_, which stays up until a caller deals with
  // it: RecordContraction fails on it, while FinishContraction accepts a shortened normal
  // re-selection.
  if (current_.faceUpdates.size() >= CIAuthorMesh::kMaxFaceUpdates) {
    overflow_ = true;
    return false;
  }
  IAuthorFaceUpdate& update = current_.faceUpdates.emplace_back();
  update.face = face;
  update.corner = corner;
  update.attribute = attribute;
  update.refine = refine;
  update.coarsen = coarsen;
  return true;
}

uint32_t UpdateRecorder::cornerAt(const IAuthorFace& face, uint32_t position) const {
  for (uint32_t c = 0; c < 3; ++c) {
    if (face[c] == position) return c;
  }
  return kNone;
}

// Starts the update that will undo one contraction. `pairFaces` are the faces it takes away and
// `remaining` those that may still name the removed position. The pair faces keep their corners,
// because the attribute step below reads them and the finished mesh brings them back in that
// state.
QLXRESULT UpdateRecorder::RecordContraction(uint32_t kept, uint32_t removed, const std::vector<uint32_t>& pairFaces,
                                            const std::vector<uint32_t>& remaining) {
  if (pairFaces.size() > kMaxCount16) return qlx::kOutOfRange;
  faceLog_.insert(faceLog_.end(), pairFaces.begin(), pairFaces.end());
  positionLog_.push_back(removed);
  facesRecorded_ = uint32_t(faceLog_.size()), positionsRecorded_ = uint32_t(positionLog_.size());
  current_.faceUpdates.clear();
  // Resets the counts but moves the face update buffer out and back in, so its reserved capacity
  // serves one contraction after another.
  current_ = IAuthorVertexUpdate{0, 0, 0, 0, 0, std::move(current_.faceUpdates)};
  current_.numNewFaces = uint16_t(pairFaces.size());
  // A position removed on its own has no partner to move corners to, so its update holds only the
  // faces that go with it.
  if (kept == removed) return qlx::kOk;

  std::vector<Corner>& moved = moved_;
  moved.clear();
  for (uint32_t g : remaining) {
    const uint32_t c = cornerAt(positionFaces_[g], removed);
    if (c == kNone) continue;
    // `refine` is the value to restore when the contraction is undone and `coarsen` the value to
    // set when it is applied, so the push must name both before the face is overwritten.
    push(g, c, author_attribute::kPosition, removed, kept);
    positionFaces_[g][c] = kept;
    moved.push_back({g, c});
  }

  // A moved corner should also take the attributes found at the kept position. The pair faces show
  // which: they have a corner at each end of the contracted edge, so their value at the removed
  // end leads to the one at the kept end.
  if (diffuseFaces_ || specularFaces_ || desc_.numTexCoords > 0) {
    for (const Corner& at : moved) {
      const uint32_t material = faceMaterials_[at.face];
      if (material >= desc_.numMaterials) continue;
      const QLXAuthorMaterial& m = materials_[material];
      IAuthorFace* kinds[2 + kQlxAuthorTexLayers] = {};
      uint32_t attributes[2 + kQlxAuthorTexLayers] = {};
      uint32_t n = 0;
      // Only the kinds that the face's material uses and the mesh has are gathered; changes to any
      // others would fill the update for nothing.
      for (uint32_t layer = 0; layer < std::min(m.numTexLayers, kQlxAuthorTexLayers); ++layer) {
        if (texFaces_[layer]) kinds[n] = texFaces_[layer], attributes[n++] = author_attribute::kTexLayer0 + layer;
      }
      if (m.diffuseColors && diffuseFaces_) kinds[n] = diffuseFaces_, attributes[n++] = author_attribute::kDiffuse;
      if (m.specularColors && specularFaces_) kinds[n] = specularFaces_, attributes[n++] = author_attribute::kSpecular;
      bool changed[2 + kQlxAuthorTexLayers] = {};
      for (uint32_t f : pairFaces) {
        // Attributes are carried over only between faces of one material, so a material border
        // does not pass its neighbour's coordinates or colours across.
        if (faceMaterials_[f] != material) continue;
        const uint32_t atRemoved = cornerAt(positionFaces_[f], removed), atKept = cornerAt(positionFaces_[f], kept);
        if (atRemoved == kNone || atKept == kNone) continue;
        for (uint32_t k = 0; k < n; ++k) {
          uint32_t& value = kinds[k][at.face][at.corner];
          // If the corner has coordinate 7 and a pair face has 7 at the removed end and 3 at the
          // kept end, the corner becomes 3, recorded as refine 7, coarsen 3. `changed` stops a
          // second pair face with 3 at its removed end from moving it again. A corner that matches
          // no pair face keeps its value.
          if (changed[k] || value != kinds[k][f][atRemoved]) continue;
          const uint32_t coarse = kinds[k][f][atKept];
          push(at.face, at.corner, attributes[k], value, coarse);
          value = coarse;
          changed[k] = true;
        }
      }
    }
  }
  return overflow_ ? qlx::kOutOfRange : qlx::kOk;
}

// Picks normals for the corners at one vertex: the faces around it are put in a ring, the ring is
// cut at creases, and each smooth run gets the existing normal nearest to its average direction.
// No new normals are made.
void UpdateRecorder::reselectNormals(uint32_t vertex) {
  struct Around {
    uint32_t face;
    QLXVector3 normal;
  };
  contractor_->FacesAround(vertex, around_, kMaxFacesAround);
  std::vector<Around> faces;
  for (uint32_t f : around_) {
    const IAuthorFace& face = positionFaces_[f];
    const QLXVector3 n = (positions_[face[1]] - positions_[face[0]]).cross(positions_[face[2]] - positions_[face[0]]);
    // A face without area has no direction; it is left out, and its corner keeps the normal it
    // has.
    if (n.lengthSquared() > 0) faces.push_back({f, n.normalized()});
  }
  if (faces.empty()) return;

  // A ring: each next face shares an edge with the last, where one does.
  std::vector<Around> ring{faces.front()};
  faces.erase(faces.begin());
  while (!faces.empty()) {
    const IAuthorFace& last = positionFaces_[ring.back().face];
    auto next = std::find_if(faces.begin(), faces.end(), [&](const Around& a) {
      uint32_t shared = 0;
      for (uint32_t c = 0; c < 3; ++c) shared += cornerAt(last, positionFaces_[a.face][c]) != kNone;
      return shared >= 2;
    });
    // Where no face shares an edge with the last one, as at an open border, any remaining face
    // continues the ring, so the loop ends with every face placed.
    if (next == faces.end()) next = faces.end() - 1;
    ring.push_back(*next);
    faces.erase(next);
  }

  const uint32_t n = uint32_t(ring.size());
  std::vector<bool> split(n, false);
  uint32_t firstSplit = kNone;
  for (uint32_t i = 0; i < n; ++i) {
    // Each face is compared with the one before it, and face 0 with the last, since the ring
    // closes. split[i] means that a crease lies just before face i.
    float d = ring[i].normal.dot(ring[(i + n - 1) % n].normal);
    if (std::fabs(d) < kSmallCosine) d = 0;
    if (d <= creaseCosine_) {
      split[i] = true;
      if (firstSplit == kNone) firstSplit = i;
    }
  }
  // Starting at a crease keeps a run that passes the end of the ring in one piece. With six faces
  // and creases before 2 and 5, the runs are 2, 3, 4 and 5, 0, 1; starting at 0 would cut the
  // second in two.
  const uint32_t start = firstSplit == kNone ? 0 : firstSplit;
  for (uint32_t i = 0; i < n;) {
    uint32_t length = 1;
    QLXVector3 sum = ring[(start + i) % n].normal;
    while (i + length < n && !split[(start + i + length) % n]) sum = sum + ring[(start + i + length++) % n].normal;
    const uint32_t chosen = normalTable_.Nearest(sum.normalized());
    for (uint32_t k = 0; k < length && chosen != kNone; ++k) {
      const uint32_t f = ring[(start + i + k) % n].face;
      const uint32_t c = cornerAt(positionFaces_[f], vertex);
      if (c == kNone || normalFaces_[f][c] == chosen) continue;
      // The corner is written only once its change is recorded. Were it changed after a failed
      // push, undoing the contraction could not bring the old normal back.
      if (!push(f, c, author_attribute::kNormal, normalFaces_[f][c], chosen)) return;
      normalFaces_[f][c] = chosen;
    }
    i += length;
  }
}

// Completes the update begun by RecordContraction. The normals have to wait until the corners have
// moved, because re-selection measures the faces in their contracted form.
QLXRESULT UpdateRecorder::FinishContraction(uint32_t kept, const std::vector<uint32_t>& remaining) {
  if (mode_ == QLXCLODParams::kReselectNormals && normalFaces_ && desc_.numNormals > 0 && contractor_) {
    // Moving one position tilts every face around it, so the other vertices of those faces are
    // re-selected too, each once.
    std::vector<uint32_t> vertices{kept};
    for (uint32_t g : remaining) {
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t v = positionFaces_[g][c];
        if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) vertices.push_back(v);
      }
    }
    for (uint32_t v : vertices) {
      if (overflow_) break;
      reselectNormals(v);
    }
    // Only re-selection can have raised the flag here, as RecordContraction fails on its own
    // overflow. Normals not reached stay as they were, which still agrees with the changes
    // recorded.
    overflow_ = false;  // re-selection stops where the update is full
  }
  if (overflow_) return qlx::kOutOfRange;
  try {
    // Stored as a copy, so current_ keeps its large buffer for the next contraction.
    updates_.push_back(current_);
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

// Numbers one kind's values in the order in which refinement first needs them, so that a coarse
// mesh uses only the front of the array. Needs the updates already reversed and the face arrays
// already in their new order. If the first update uses values 9 and 4 and the next 4 and 6, they
// become 0, 1 and 2, and the updates count 2 and 1 new values.
QLXRESULT UpdateRecorder::renumber(const Kind& kind, std::vector<uint32_t>& newIndex) {
  newIndex.assign(kind.count, kNone);
  uint32_t next = 0;
  auto use = [&](uint32_t value) {
    if (value < kind.count && newIndex[value] == kNone) newIndex[value] = next++;
  };
  uint32_t face = 0;
  for (IAuthorVertexUpdate& update : updates_) {
    const uint32_t before = next;
    // The faces an update brings back lie together, right after those of the updates before it, so
    // a running start index is enough to find them.
    for (uint32_t f = face; f < face + update.numNewFaces; ++f) {
      for (std::vector<IAuthorFace>* faces : kind.faces) {
        for (uint32_t c = 0; c < 3; ++c) use((*faces)[f][c]);
      }
    }
    face += update.numNewFaces;
    for (const IAuthorFaceUpdate& u : update.faceUpdates) {
      if (u.attribute < kind.firstAttribute || u.attribute > kind.lastAttribute) continue;
      use(u.coarsen);
      use(u.refine);
    }
    if (next - before > kMaxCount16) return qlx::kOutOfRange;
    update.*kind.newCount = uint16_t(next - before);
  }
  // Renaming waits until all numbers are given out, because the walk above looks values up by
  // their old index. A value outside the array gets no number and stays as it is.
  auto renamed = [&](uint32_t value) {
    return value < kind.count && newIndex[value] != kNone ? newIndex[value] : value;
  };
  for (std::vector<IAuthorFace>* faces : kind.faces) {
    for (IAuthorFace& f : *faces) {
      for (uint32_t c = 0; c < 3; ++c) f[c] = renamed(f[c]);
    }
  }
  for (IAuthorVertexUpdate& update : updates_) {
    for (IAuthorFaceUpdate& u : update.faceUpdates) {
      if (u.attribute < kind.firstAttribute || u.attribute > kind.lastAttribute) continue;
      u.refine = renamed(u.refine);
      u.coarsen = renamed(u.coarsen);
    }
  }
  return qlx::kOk;
}

// Needs the numbers other than kNone to be exactly 0 to count - 1, each used once. Values without
// a number are dropped: with newIndex {2, kNone, 0, 1}, the values a, b, c, d become c, d, a.
template <class T>
std::vector<T> reordered(const T* values, const std::vector<uint32_t>& newIndex) {
  uint32_t count = 0;
  for (uint32_t to : newIndex) count += to != kNone;
  std::vector<T> result(count);
  for (uint32_t from = 0; from < newIndex.size(); ++from) {
    if (newIndex[from] != kNone) result[newIndex[from]] = values[from];
  }
  return result;
}

// The updates run from the coarsest mesh up, naming faces and positions by their new numbers.
void UpdateRecorder::renumberUpdates(const std::vector<uint32_t>& newFace, const std::vector<uint32_t>& newPosition) {
  // Contractions were recorded from fine to coarse; refinement replays them the other way, so the
  // last one recorded becomes the first update.
  std::reverse(updates_.begin(), updates_.end());
  for (IAuthorVertexUpdate& update : updates_) {
    for (IAuthorFaceUpdate& u : update.faceUpdates) {
      u.face = newFace[u.face];
      // Only position changes are renamed here. Attribute values keep their old indices until
      // renumber, which has to see them to find the order of first use.
      if (u.attribute == author_attribute::kPosition) {
        u.refine = newPosition[u.refine];
        u.coarsen = newPosition[u.coarsen];
      }
    }
  }
}

// Every face array in the new face order, the position faces naming the new positions; answers the materials in
// the same order.
std::vector<uint32_t> UpdateRecorder::reorderFaces(const std::vector<uint32_t>& newFace,
                                                   const std::vector<uint32_t>& newPosition) {
  const uint32_t faces = facesRecorded_;
  // A kind the mesh lacks leaves its new array empty. Faces that were never taken have no new
  // number and are left out.
  auto inNewOrder = [&](const IAuthorFace* old, std::vector<IAuthorFace>& out) {
    if (!old) return;
    out.assign(faces, {});
    for (uint32_t f = 0; f < desc_.numFaces; ++f) {
      if (newFace[f] != kNone) out[newFace[f]] = old[f];
    }
  };
  inNewOrder(positionFaces_, newPositionFaces_);
  for (IAuthorFace& f : newPositionFaces_) {
    // The old faces hold the corners that the contractions last gave them, which is how each face
    // must look at the moment an update brings it back.
    for (uint32_t c = 0; c < 3; ++c) f[c] = newPosition[f[c]];
  }
  inNewOrder(normalFaces_, newNormalFaces_);
  inNewOrder(diffuseFaces_, newDiffuseFaces_);
  inNewOrder(specularFaces_, newSpecularFaces_);
  for (uint32_t layer = 0; layer < kQlxAuthorTexLayers; ++layer) inNewOrder(texFaces_[layer], newTexFaces_[layer]);
  std::vector<uint32_t> newMaterials(faces);
  for (uint32_t f = 0; f < desc_.numFaces; ++f) {
    if (newFace[f] != kNone) newMaterials[newFace[f]] = faceMaterials_[f];
  }
  return newMaterials;
}

// Texture coordinates, colours and reselected normals renumbered in order of first use, resolution by resolution,
// with the map told each old index's new one.
QLXRESULT UpdateRecorder::renumberAttributes(CQLXAuthorMeshMap& map) {
  Kind texCoords{{},
                 author_attribute::kTexLayer0,
                 author_attribute::kTexLayer0 + kQlxAuthorTexLayers - 1,
                 desc_.numTexCoords,
                 &IAuthorVertexUpdate::numNewTexCoords,
                 CQLXAuthorMeshMap::kTexCoords};
  for (uint32_t layer = 0; layer < kQlxAuthorTexLayers; ++layer) {
    if (texFaces_[layer]) texCoords.faces.push_back(&newTexFaces_[layer]);
  }
  const Kind diffuse{{&newDiffuseFaces_},
                     author_attribute::kDiffuse,
                     author_attribute::kDiffuse,
                     desc_.numDiffuseColors,
                     &IAuthorVertexUpdate::numNewDiffuseColors,
                     CQLXAuthorMeshMap::kDiffuse};
  const Kind specular{{&newSpecularFaces_},
                      author_attribute::kSpecular,
                      author_attribute::kSpecular,
                      desc_.numSpecularColors,
                      &IAuthorVertexUpdate::numNewSpecularColors,
                      CQLXAuthorMeshMap::kSpecular};
  const Kind normals{{&newNormalFaces_}, author_attribute::kNormal,           author_attribute::kNormal,
                     desc_.numNormals,   &IAuthorVertexUpdate::numNewNormals, CQLXAuthorMeshMap::kNormals};
  std::vector<uint32_t> newIndex;
  // `adopt` reads the newIndex that renumber has just filled, so it must run before the next kind
  // overwrites it. The copy fits because the map was sized from the same maximum description as
  // the counts.
  auto apply = [&](const Kind& kind, bool present, auto&& adopt) -> QLXRESULT {
    if (!present) return qlx::kOk;
    if (const QLXRESULT r = renumber(kind, newIndex); qlxFailed(r)) return r;
    std::copy(newIndex.begin(), newIndex.end(), map.GetMap(kind.mapKind));
    adopt();
    return qlx::kOk;
  };
  QLX_TRY(apply(texCoords, desc_.numTexCoords > 0 && !texCoords.faces.empty(), [&] {
    QLXVec4* values = nullptr;
    mesh_->GetTexCoords(&values);
    mesh_->SetTexCoordArray(reordered(values, newIndex));
  }));
  QLX_TRY(apply(diffuse, diffuseFaces_ != nullptr, [&] {
    QLXVec4* values = nullptr;
    mesh_->GetDiffuseColors(&values);
    mesh_->SetDiffuseColorArray(reordered(values, newIndex));
  }));
  QLX_TRY(apply(specular, specularFaces_ != nullptr, [&] {
    QLXVec4* values = nullptr;
    mesh_->GetSpecularColors(&values);
    mesh_->SetSpecularColorArray(reordered(values, newIndex));
  }));
  // In the other modes the normals keep their order: their map stays the identity, and only the
  // normal faces are rearranged.
  return apply(normals, mode_ == QLXCLODParams::kReselectNormals && normalFaces_ != nullptr,
               [&] { mesh_->SetNormalArray(reordered(normals_, newIndex)); });
}

// The mesh takes the renumbered positions, faces and updates, and stands at its full resolution.
void UpdateRecorder::handOver(const std::vector<uint32_t>& newPosition, std::vector<uint32_t> newMaterials) {
  const uint32_t faces = facesRecorded_, positions = positionsRecorded_;
  uint32_t* base = nullptr;
  // Base vertices name positions too and are renamed in place; an entry beyond the positions
  // becomes kNone.
  if (desc_.numBaseVertices > 0 && qlxSucceeded(mesh_->GetBaseVertices(&base))) {
    for (uint32_t i = 0; i < desc_.numBaseVertices; ++i)
      base[i] = base[i] < desc_.numPositions ? newPosition[base[i]] : kNone;
  }
  // The new array is filled before SetPositionArray replaces the one that positions_ points into.
  std::vector<QLXVector3> newPositions(positions);
  for (uint32_t p = 0; p < desc_.numPositions; ++p) {
    if (newPosition[p] != kNone) newPositions[newPosition[p]] = positions_[p];
  }
  mesh_->SetPositionArray(std::move(newPositions));
  mesh_->SetPositionFaces(std::move(newPositionFaces_));
  mesh_->SetFaceMaterials(std::move(newMaterials));
  // From here on the old face pointers only tell which kinds the mesh has; they are no longer read
  // through.
  if (normalFaces_) mesh_->SetNormalFaces(std::move(newNormalFaces_));
  if (diffuseFaces_) mesh_->SetDiffuseFaces(std::move(newDiffuseFaces_));
  if (specularFaces_) mesh_->SetSpecularFaces(std::move(newSpecularFaces_));
  for (uint32_t layer = 0; layer < kQlxAuthorTexLayers; ++layer) {
    if (texFaces_[layer]) mesh_->SetTexFaces(layer, std::move(newTexFaces_[layer]));
  }
  mesh_->SetMaxNumFaces(faces);

  // Only the material and base vertex counts are carried into the current description; the others
  // start at their defaults, and the resolution is raised to all positions at the end.
  IAuthorMeshDesc current;
  current.numMaterials = desc_.numMaterials;
  current.numBaseVertices = desc_.numBaseVertices;
  mesh_->SetMeshDesc(&current);
  mesh_->SetVertexUpdates(std::move(updates_));
  mesh_->SetMaxResolution(positions);
  mesh_->SetFinalMaxResolution(positions);
  mesh_->SetMinResolution(0);
  mesh_->Unlock();
  mesh_->SetResolution(positions);
}

// Faces and positions are numbered in the order they return as the contractions are undone.
QLXRESULT UpdateRecorder::WriteResult(CQLXAuthorMeshMap& map) {
  const uint32_t faces = facesRecorded_, positions = positionsRecorded_;
  std::vector<uint32_t> newFace(desc_.numFaces, kNone), newPosition(desc_.numPositions, kNone);
  // Where one was taken twice, its later place counts.
  for (uint32_t i = 0; i < faces; ++i) newFace[faceLog_[i]] = faces - 1 - i;
  // Positions taken in the order 5, 2, 7 become 2, 1 and 0, so the last one left by the
  // contractions is position 0 and each update adds the next number.
  for (uint32_t i = 0; i < positions; ++i) newPosition[positionLog_[i]] = positions - 1 - i;
  renumberUpdates(newFace, newPosition);
  std::vector<uint32_t> newMaterials = reorderFaces(newFace, newPosition);
  QLX_TRY(renumberAttributes(map));
  std::copy(newFace.begin(), newFace.end(), map.GetFaceMap());
  std::copy(newPosition.begin(), newPosition.end(), map.GetPositionMap());
  handOver(newPosition, std::move(newMaterials));
  return qlx::kOk;
}

}  // namespace

QLXRESULT CQLXAuthorCLODGen::Generate(const QLXCLODParams* params, const void* /*progress*/, CIAuthorMesh* mesh,
                                      Ref<CIAuthorMesh>* outMesh, Ref<CQLXAuthorMeshMap>* outMap) {
  if (!params || !mesh || !outMesh || !outMap) return qlx::kNullPointer;
  if (params->mode > QLXCLODParams::kReselectNormals || params->mode == 2) return qlx::kUnknownMode;
  if (running_) return qlx::kDefaultEntry;
  if (mesh->IsLocked()) return qlx::kGeometryRefused;
  if (!mesh->ArraysCoverDescription()) return qlx::kBadArgument;
  // Set only after the refusals above, so a refused call leaves a running one's flag alone; Done
  // clears it on every later return.
  running_ = true;
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};

  Ref<CQLXAuthorMeshMap> map(new (std::nothrow) CQLXAuthorMeshMap);
  if (!map || qlxFailed(map->Allocate(*mesh))) return qlx::kOutOfMemory;
  mesh->SetMaxResolution(mesh->GetFinalMaxResolution());

  mesh->Lock();
  auto recorder = std::make_unique<UpdateRecorder>();
  auto contractor = std::make_unique<VertexPairContractor>();
  // The crease angle matters only when normals are re-selected; in the other modes the 75 degrees
  // is turned into a cosine that is never read.
  const float crease = params->mode == QLXCLODParams::kReselectNormals ? params->creaseAngle : 75.0f;
  QLXRESULT r = recorder->Begin(mesh, params->mode, crease);
  if (qlxSucceeded(r)) r = contractor->Initialize({mesh, kFlipAngle}, recorder.get());
  // The two refer to each other: the contractor gets the recorder in Initialize, and the recorder
  // needs the contractor to ask for the faces around a vertex.
  recorder->SetContractor(contractor.get());
  // A run that stops early with a success status still counts as a success, and its result is
  // written.
  if (qlxSucceeded(r) && !contractor->Run()) r = contractor->Status();
  // Frees the contractor's memory before the new arrays are built. The recorder's pointer to it is
  // stale from here on, so WriteResult must not use it.
  contractor.reset();
  if (qlxSucceeded(r)) {
    try {
      r = recorder->WriteResult(*map);
    } catch (const std::bad_alloc&) {
      r = qlx::kOutOfMemory;
    }
  }
  // A finished WriteResult has already unlocked the mesh in handOver; this catches the paths that
  // failed earlier.
  if (mesh->IsLocked()) mesh->Unlock();
  // The outputs are set only on success, and outMesh receives the same mesh that was passed in,
  // reworked in place.
  if (qlxFailed(r)) return r;
  *outMesh = mesh;
  *outMap = map;
  return qlx::kOk;
}

}  // namespace ruvi
