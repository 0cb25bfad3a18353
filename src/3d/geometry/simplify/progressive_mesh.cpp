/*
 * Holds the arrays of a progressive mesh and moves the mesh between resolutions. Two descriptions
 * govern them: `max_` gives the counts the arrays are meant to have and bounds the indexed
 * accessors, while `current_` gives the counts in use at the present resolution. Allocate and
 * Reallocate size the arrays from a description; the array setters near the end put in finished
 * ones instead, with ArraysCoverDescription to tell whether the two agree. Raw pointers to whole
 * arrays are handed out between Lock and Unlock, and GenerateNormals and SetResolution leave the
 * mesh alone during that time. SetResolution applies the vertex updates one by one, each adding or
 * taking away one position and rewriting face corners.
 */
#include "3d/geometry/simplify/progressive_mesh.h"

#include <algorithm>
#include <limits>
#include <new>

namespace ruvi {

namespace {

// No array of the mesh grows beyond this many elements.
constexpr uint32_t kMaxElements = 1u << 26;
// SetNormal grows its array in steps of this size. It must stay a power of two, since the rounding
// there masks with one less.
constexpr uint32_t kNormalBlock = 1024;

// Turns both an oversized count and a failed allocation into false, so callers can chain calls
// with && and report kOutOfMemory once. Elements already there are kept and new ones are
// value-initialized.
template <class T>
bool resized(std::vector<T>& array, uint32_t count) {
  if (count > kMaxElements) return false;
  try {
    array.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The shared body of the bulk getters. The lock is tested first, so an unlocked mesh answers
// kGeometryUnbound even for a null `out`. With `needsCount` a count of zero is refused; without it
// `count` is ignored and an empty array still gives kOk. The pointer lasts only until the array is
// resized or replaced.
template <class T>
QLXRESULT bulk(bool locked, std::vector<T>& array, T** out, bool needsCount, uint32_t count) {
  if (!locked) return qlx::kGeometryUnbound;
  if (!out) return qlx::kNullPointer;
  if (needsCount && count == 0) return qlx::kOutOfRange;
  *out = array.data();
  return qlx::kOk;
}

// Checks the index against both the described count and the real size, because the two can differ:
// SetMaxNumFaces changes a count without touching an array, and SetNormalFaces does the reverse.
template <class T>
QLXRESULT element(const std::vector<T>& array, uint32_t i, uint32_t count, T* out) {
  if (!out) return qlx::kNullPointer;
  if (i >= count || i >= array.size()) return qlx::kOutOfRange;
  *out = array[i];
  return qlx::kOk;
}

template <class T>
QLXRESULT setElement(std::vector<T>& array, uint32_t i, uint32_t count, const T* value) {
  if (!value) return qlx::kNullPointer;
  if (i >= count || i >= array.size()) return qlx::kOutOfRange;
  array[i] = *value;
  return qlx::kOk;
}

// Adds in 64 bits so that the sum cannot wrap before it is limited: 10 and 5 under a limit of 12
// give 12, and a huge `added` gives the limit as well.
uint32_t addCount(uint32_t count, uint32_t added, uint32_t limit) {
  return uint32_t(std::min<uint64_t>(uint64_t(count) + added, limit));
}

// Stops at zero instead of wrapping: 3 less 5 gives 0.
uint32_t subtractCount(uint32_t count, uint32_t taken) { return count > taken ? count - taken : 0; }

}  // namespace

// The direction follows the winding: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). A cross product of
// exactly zero has no direction, and normalizing it would divide by zero, so such a face gets +z.
QLXVector3 qlxAuthorFaceNormal(const QLXVector3& a, const QLXVector3& b, const QLXVector3& c) {
  const QLXVector3 n = (b - a).cross(c - a);
  if (n.x == 0 && n.y == 0 && n.z == 0) return {0, 0, 1};
  return n.normalized();
}

// Also drops the lock, so pointers obtained from the bulk getters must not be used after this.
QLXRESULT CIAuthorMesh::Deallocate() {
  positionFaces_.clear(), normalFaces_.clear(), diffuseFaces_.clear(), specularFaces_.clear();
  for (auto& layer : texFaces_) layer.clear();
  hasTexFaces_.fill(false);
  faceMaterials_.clear(), baseVertices_.clear();
  positions_.clear(), normals_.clear(), diffuse_.clear(), specular_.clear(), texCoords_.clear();
  updates_.clear();
  materials_.clear();
  current_ = max_ = {};
  normalCapacity_ = 0;
  locked_ = false;
  return qlx::kOk;
}

// Sizes everything from `max_`, which the caller has to set first. Face arrays of normals and
// colours are made only where the mesh has such elements; those of texture layers are left to
// texLayer, which makes them on first use. A failure ends the chain with some arrays already
// resized, and Allocate then clears them all.
QLXRESULT CIAuthorMesh::allocateArrays() {
  const IAuthorMeshDesc& d = max_;
  const bool ok = resized(positionFaces_, d.numFaces) && (d.numNormals == 0 || resized(normalFaces_, d.numFaces)) &&
                  (d.numDiffuseColors == 0 || resized(diffuseFaces_, d.numFaces)) &&
                  (d.numSpecularColors == 0 || resized(specularFaces_, d.numFaces)) &&
                  resized(faceMaterials_, d.numFaces) && resized(baseVertices_, d.numBaseVertices) &&
                  resized(positions_, d.numPositions) && resized(updates_, d.numPositions) &&
                  resized(normals_, d.numNormals) && resized(diffuse_, d.numDiffuseColors) &&
                  resized(specular_, d.numSpecularColors) && resized(texCoords_, d.numTexCoords) &&
                  resized(materials_, d.numMaterials);
  if (!ok) return qlx::kOutOfMemory;
  normalCapacity_ = d.numNormals;
  if (d.numTexCoords > 0) {
    for (QLXAuthorMaterial& material : materials_) material.numTexLayers = 1;
  }
  return qlx::kOk;
}

// The old contents go before the argument is looked at, so a refused description also leaves the
// mesh empty.
QLXRESULT CIAuthorMesh::Allocate(const IAuthorMeshDesc* desc) {
  Deallocate();
  if (!desc) return qlx::kNullPointer;
  if (desc->numMaterials == 0 || desc->numPositions == 0) return qlx::kOutOfRange;
  current_ = max_ = *desc;
  finalMaxResolution_ = desc->numPositions;
  maxResolution_ = minResolution_ = 0;
  if (qlxFailed(allocateArrays())) {
    Deallocate();
    return qlx::kOutOfMemory;
  }
  // The room is there but nothing is in use until SetMeshDesc or SetResolution raises the counts.
  // Materials are the exception, as their number does not vary with the resolution.
  current_ = {};
  current_.numMaterials = desc->numMaterials;
  return qlx::kOk;
}

// Compares the new description with the old one still in `max_`, so it must run before Reallocate
// overwrites that; otherwise no difference would be seen and most arrays would keep their old
// size.
QLXRESULT CIAuthorMesh::resizeArrays(const IAuthorMeshDesc& d) {
  bool ok = true;
  if (d.numFaces != max_.numFaces) {
    ok = resized(positionFaces_, d.numFaces) && resized(normalFaces_, d.numFaces);
    if (ok && max_.numDiffuseColors > 0) ok = resized(diffuseFaces_, d.numFaces);
    if (ok && max_.numSpecularColors > 0) ok = resized(specularFaces_, d.numFaces);
    if (ok && max_.numFaces > 0) ok = resized(faceMaterials_, d.numFaces);
    for (uint32_t layer = 0; ok && max_.numTexCoords > 0 && layer < kQlxAuthorTexLayers; ++layer) {
      if (hasTexFaces_[layer]) ok = resized(texFaces_[layer], d.numFaces);
    }
  }
  if (ok && d.numMaterials != max_.numMaterials) ok = resized(materials_, d.numMaterials);
  if (ok && d.numBaseVertices != max_.numBaseVertices) ok = resized(baseVertices_, d.numBaseVertices);
  if (ok && d.numNormals != max_.numNormals) ok = resized(normals_, d.numNormals);
  if (ok && d.numDiffuseColors != max_.numDiffuseColors) ok = resized(diffuse_, d.numDiffuseColors);
  if (ok && d.numSpecularColors != max_.numSpecularColors) ok = resized(specular_, d.numSpecularColors);
  if (ok && d.numTexCoords != max_.numTexCoords) ok = resized(texCoords_, d.numTexCoords);
  // Each position has a vertex update at the same index, so the two arrays change size together.
  if (ok && d.numPositions != max_.numPositions)
    ok = resized(positions_, d.numPositions) && resized(updates_, d.numPositions);
  // Catches an attribute the mesh did not have before. Going from 0 to 8 diffuse colours with 100
  // faces, the block above skips the diffuse faces because the old colour count is 0, and here
  // they grow to 100.
  if (ok && d.numFaces > 0 && d.numDiffuseColors > 0 && diffuseFaces_.size() < d.numFaces)
    ok = resized(diffuseFaces_, d.numFaces);
  if (ok && d.numFaces > 0 && d.numSpecularColors > 0 && specularFaces_.size() < d.numFaces)
    ok = resized(specularFaces_, d.numFaces);
  // Does the same for a mesh that had no faces, whose materials the first block passes over.
  if (ok && faceMaterials_.size() < d.numFaces) ok = resized(faceMaterials_, d.numFaces);
  return ok ? qlx::kOk : qlx::kOutOfMemory;
}

// Each failure, a null description included, empties the mesh, so no half-resized arrays remain.
// Unlike Allocate, success keeps the contents that still fit.
QLXRESULT CIAuthorMesh::Reallocate(const IAuthorMeshDesc* desc) {
  if (!desc) {
    Deallocate();
    return qlx::kNullPointer;
  }
  if (desc->numFaces == 0 || desc->numPositions == 0) {
    Deallocate();
    return qlx::kOutOfRange;
  }
  if (qlxFailed(resizeArrays(*desc))) {
    Deallocate();
    return qlx::kOutOfMemory;
  }
  max_ = *desc;
  // The room for normals is what the array holds now, which a smaller count has shrunk.
  normalCapacity_ = uint32_t(normals_.size());
  return qlx::kOk;
}

// Copies field by field, so a new member of the class has to be added here by hand. The lock is
// not carried over, and `out` is written only after every array has been copied.
QLXRESULT CIAuthorMesh::Clone(Ref<CIAuthorMesh>* out) const {
  if (!out) return qlx::kNullPointer;
  Ref<CIAuthorMesh> copy(new (std::nothrow) CIAuthorMesh);
  if (!copy) return qlx::kOutOfMemory;
  try {
    copy->current_ = current_, copy->max_ = max_, copy->normalCapacity_ = normalCapacity_;
    copy->positionFaces_ = positionFaces_, copy->normalFaces_ = normalFaces_;
    copy->diffuseFaces_ = diffuseFaces_, copy->specularFaces_ = specularFaces_;
    copy->texFaces_ = texFaces_, copy->hasTexFaces_ = hasTexFaces_;
    copy->faceMaterials_ = faceMaterials_, copy->baseVertices_ = baseVertices_;
    copy->positions_ = positions_, copy->normals_ = normals_;
    copy->diffuse_ = diffuse_, copy->specular_ = specular_, copy->texCoords_ = texCoords_;
    copy->updates_ = updates_, copy->materials_ = materials_;
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  copy->minResolution_ = minResolution_, copy->maxResolution_ = maxResolution_;
  copy->finalMaxResolution_ = finalMaxResolution_;
  *out = copy;
  return qlx::kOk;
}

// Compares sizes only, against `max_`; the indices stored inside the faces are not looked at. The
// faces of normals and colours count only where the mesh has such elements, and those of a texture
// layer only where the layer exists. Larger arrays than described are accepted.
bool CIAuthorMesh::ArraysCoverDescription() const {
  const IAuthorMeshDesc& d = max_;
  auto faceArray = [&](const std::vector<IAuthorFace>& faces, uint32_t elements) {
    return elements == 0 || faces.size() >= d.numFaces;
  };
  bool covered = positionFaces_.size() >= d.numFaces && faceMaterials_.size() >= d.numFaces &&
                 faceArray(normalFaces_, d.numNormals) && faceArray(diffuseFaces_, d.numDiffuseColors) &&
                 faceArray(specularFaces_, d.numSpecularColors) && positions_.size() >= d.numPositions &&
                 updates_.size() >= d.numPositions && normals_.size() >= d.numNormals &&
                 diffuse_.size() >= d.numDiffuseColors && specular_.size() >= d.numSpecularColors &&
                 texCoords_.size() >= d.numTexCoords && materials_.size() >= d.numMaterials &&
                 baseVertices_.size() >= d.numBaseVertices;
  for (uint32_t layer = 0; layer < kQlxAuthorTexLayers; ++layer) {
    if (hasTexFaces_[layer]) covered = covered && texFaces_[layer].size() >= d.numFaces;
  }
  return covered;
}

// Mode 0 removes the normals, 1 gives each face a flat normal of its own, 2 gives each position
// one smooth normal, and 3 leaves what is there. It is refused under the lock because resizing can
// move arrays whose addresses a caller holds.
QLXRESULT CIAuthorMesh::GenerateNormals(uint32_t mode) {
  if (locked_) return qlx::kGeometryRefused;
  const uint32_t faces = max_.numFaces;
  // A face the position-face array does not hold counts as degenerate.
  static const IAuthorFace kMissingFace{};
  auto positionFace = [&](uint32_t f) -> const IAuthorFace& {
    return f < positionFaces_.size() ? positionFaces_[f] : kMissingFace;
  };
  auto faceNormal = [&](uint32_t f) {
    const IAuthorFace& face = positionFace(f);
    // A corner that names no position is read as the origin, so a bad index cannot reach outside
    // the array.
    auto at = [&](uint32_t c) { return face[c] < positions_.size() ? positions_[face[c]] : QLXVector3{}; };
    return qlxAuthorFaceNormal(at(0), at(1), at(2));
  };
  switch (mode) {
    case 0:
      normals_.clear(), normalFaces_.clear();
      max_.numNormals = current_.numNormals = normalCapacity_ = 0;
      return qlx::kOk;
    case 1:
      if (!resized(normals_, faces) || !resized(normalFaces_, faces)) return qlx::kOutOfMemory;
      for (uint32_t f = 0; f < faces; ++f) {
        // Normal f belongs to face f, so its three corners share one index.
        normalFaces_[f] = {{f, f, f}};
        normals_[f] = faceNormal(f);
      }
      max_.numNormals = normalCapacity_ = faces;
      current_.numNormals = std::min(current_.numFaces, faces);
      return qlx::kOk;
    case 2: {
      const uint32_t count = max_.numPositions;
      if (!resized(normals_, count) || !resized(normalFaces_, faces)) return qlx::kOutOfMemory;
      std::fill(normals_.begin(), normals_.end(), QLXVector3{});
      for (uint32_t f = 0; f < faces; ++f) {
        const IAuthorFace& face = positionFace(f);
        // Normals are numbered like positions here, so a position face serves unchanged as the
        // normal face.
        normalFaces_[f] = face;
        // Unit normals are summed, so each face weighs the same whatever its area. A degenerate
        // face adds the +z that qlxAuthorFaceNormal gives it.
        const QLXVector3 n = faceNormal(f);
        for (uint32_t c = 0; c < 3; ++c) {
          if (face[c] < count) normals_[face[c]] = normals_[face[c]] + n;
        }
      }
      for (QLXVector3& n : normals_) {
        // A position that no face uses, or whose face normals cancel out, keeps a zero normal
        // rather than being divided by a zero length.
        if (n.lengthSquared() > 0) n = n.normalized();
      }
      max_.numNormals = normalCapacity_ = count;
      current_.numNormals = std::min(current_.numNormals, count);
      return qlx::kOk;
    }
    case 3: return qlx::kOk;
    default: return qlx::kUnknownMode;
  }
}

// Changes only the counts in use and moves no data. Each count must fit within `max_`, and the
// number of materials must equal it.
QLXRESULT CIAuthorMesh::SetMeshDesc(const IAuthorMeshDesc* desc) {
  if (!desc) return qlx::kNullPointer;
  const IAuthorMeshDesc& d = *desc;
  const bool within = d.numFaces <= max_.numFaces && d.numPositions <= max_.numPositions &&
                      d.numNormals <= max_.numNormals && d.numDiffuseColors <= max_.numDiffuseColors &&
                      d.numSpecularColors <= max_.numSpecularColors && d.numTexCoords <= max_.numTexCoords &&
                      d.numMaterials == max_.numMaterials && d.numBaseVertices <= max_.numBaseVertices;
  if (!within) return qlx::kOutOfRange;
  current_ = d;
  return qlx::kOk;
}

// Counts the layers that exist, which need not be consecutive: with layers 0 and 2 present the
// answer is 2, not 3.
QLXRESULT CIAuthorMesh::GetNumTexFaceLayers(uint32_t* out) const {
  if (!out) return qlx::kNullPointer;
  *out = uint32_t(std::count(hasTexFaces_.begin(), hasTexFaces_.end(), true));
  return qlx::kOk;
}

// The lock is a single flag and does not nest: a second Lock is refused, and one Unlock releases
// it.
QLXRESULT CIAuthorMesh::Lock() {
  if (locked_) return qlx::kGeometryRefused;
  locked_ = true;
  return qlx::kOk;
}

QLXRESULT CIAuthorMesh::Unlock() {
  if (!locked_) return qlx::kGeometryUnbound;
  locked_ = false;
  return qlx::kOk;
}

QLXRESULT CIAuthorMesh::GetMaterials(QLXAuthorMaterial** out) { return bulk(locked_, materials_, out, false, 0); }
QLXRESULT CIAuthorMesh::GetPositionFaces(IAuthorFace** out) { return bulk(locked_, positionFaces_, out, false, 0); }
// For faces of an attribute the count handed to `bulk` is that of the attribute's elements, not of
// the faces, so a mesh without normals refuses its normal faces with kOutOfRange.
QLXRESULT CIAuthorMesh::GetNormalFaces(IAuthorFace** out) {
  return bulk(locked_, normalFaces_, out, true, max_.numNormals);
}
QLXRESULT CIAuthorMesh::GetDiffuseFaces(IAuthorFace** out) {
  return bulk(locked_, diffuseFaces_, out, true, max_.numDiffuseColors);
}
QLXRESULT CIAuthorMesh::GetSpecularFaces(IAuthorFace** out) {
  return bulk(locked_, specularFaces_, out, true, max_.numSpecularColors);
}
QLXRESULT CIAuthorMesh::GetFaceMaterials(uint32_t** out) {
  return bulk(locked_, faceMaterials_, out, true, max_.numFaces);
}
QLXRESULT CIAuthorMesh::GetBaseVertices(uint32_t** out) {
  return bulk(locked_, baseVertices_, out, true, max_.numBaseVertices);
}
QLXRESULT CIAuthorMesh::GetPositions(QLXVector3** out) {
  return bulk(locked_, positions_, out, true, max_.numPositions);
}
QLXRESULT CIAuthorMesh::GetNormals(QLXVector3** out) { return bulk(locked_, normals_, out, true, max_.numNormals); }
QLXRESULT CIAuthorMesh::GetDiffuseColors(QLXVec4** out) {
  return bulk(locked_, diffuse_, out, true, max_.numDiffuseColors);
}
QLXRESULT CIAuthorMesh::GetSpecularColors(QLXVec4** out) {
  return bulk(locked_, specular_, out, true, max_.numSpecularColors);
}
QLXRESULT CIAuthorMesh::GetTexCoords(QLXVec4** out) { return bulk(locked_, texCoords_, out, true, max_.numTexCoords); }
QLXRESULT CIAuthorMesh::GetVertexUpdates(IAuthorVertexUpdate** out) { return bulk(locked_, updates_, out, false, 0); }

// Creates the layer on first request, so even reading through GetTexFace or GetTexFaces adds one
// to GetNumTexFaceLayers. The flag is set only after the resize succeeds, so a failed attempt does
// not leave a layer marked as present. Without texture coordinates no layer is made.
QLXRESULT CIAuthorMesh::texLayer(uint32_t layer, std::vector<IAuthorFace>** out) {
  if (layer >= kQlxAuthorTexLayers || max_.numTexCoords == 0) return qlx::kOutOfRange;
  if (!hasTexFaces_[layer]) {
    if (!resized(texFaces_[layer], max_.numFaces)) return qlx::kOutOfMemory;
    hasTexFaces_[layer] = true;
  }
  *out = &texFaces_[layer];
  return qlx::kOk;
}

QLXRESULT CIAuthorMesh::GetTexFaces(uint32_t layer, IAuthorFace** out) {
  if (!locked_) return qlx::kGeometryUnbound;
  if (!out) return qlx::kNullPointer;
  std::vector<IAuthorFace>* faces = nullptr;
  if (const QLXRESULT r = texLayer(layer, &faces); qlxFailed(r)) return r;
  *out = faces->data();
  return qlx::kOk;
}

QLXRESULT CIAuthorMesh::faceRecord(const std::vector<IAuthorFace>& faces, uint32_t face, IAuthorFace* out) const {
  return element(faces, face, max_.numFaces, out);
}

QLXRESULT CIAuthorMesh::setFaceRecord(std::vector<IAuthorFace>& faces, uint32_t face, const IAuthorFace* value) {
  return setElement(faces, face, max_.numFaces, value);
}

// The indexed accessors from here on need no lock. They are bounded by `max_` and not by
// `current_`, so they also reach elements that the present resolution leaves out.
QLXRESULT CIAuthorMesh::GetMaterial(uint32_t i, QLXAuthorMaterial* out) const {
  return element(materials_, i, max_.numMaterials, out);
}
QLXRESULT CIAuthorMesh::SetMaterial(uint32_t i, const QLXAuthorMaterial* material) {
  return setElement(materials_, i, max_.numMaterials, material);
}
QLXRESULT CIAuthorMesh::GetPositionFace(uint32_t face, IAuthorFace* out) const {
  return faceRecord(positionFaces_, face, out);
}
QLXRESULT CIAuthorMesh::SetPositionFace(uint32_t face, const IAuthorFace* value) {
  return setFaceRecord(positionFaces_, face, value);
}
QLXRESULT CIAuthorMesh::GetNormalFace(uint32_t face, IAuthorFace* out) const {
  return faceRecord(normalFaces_, face, out);
}
QLXRESULT CIAuthorMesh::SetNormalFace(uint32_t face, const IAuthorFace* value) {
  return setFaceRecord(normalFaces_, face, value);
}
QLXRESULT CIAuthorMesh::GetDiffuseFace(uint32_t face, IAuthorFace* out) const {
  return faceRecord(diffuseFaces_, face, out);
}
QLXRESULT CIAuthorMesh::SetDiffuseFace(uint32_t face, const IAuthorFace* value) {
  return setFaceRecord(diffuseFaces_, face, value);
}
QLXRESULT CIAuthorMesh::GetSpecularFace(uint32_t face, IAuthorFace* out) const {
  return faceRecord(specularFaces_, face, out);
}
QLXRESULT CIAuthorMesh::SetSpecularFace(uint32_t face, const IAuthorFace* value) {
  return setFaceRecord(specularFaces_, face, value);
}
QLXRESULT CIAuthorMesh::GetTexFace(uint32_t layer, uint32_t face, IAuthorFace* out) {
  std::vector<IAuthorFace>* faces = nullptr;
  if (const QLXRESULT r = texLayer(layer, &faces); qlxFailed(r)) return r;
  return faceRecord(*faces, face, out);
}
QLXRESULT CIAuthorMesh::SetTexFace(uint32_t layer, uint32_t face, const IAuthorFace* value) {
  std::vector<IAuthorFace>* faces = nullptr;
  if (const QLXRESULT r = texLayer(layer, &faces); qlxFailed(r)) return r;
  return setFaceRecord(*faces, face, value);
}
QLXRESULT CIAuthorMesh::GetFaceMaterial(uint32_t face, uint32_t* out) const {
  return element(faceMaterials_, face, max_.numFaces, out);
}
// The value arrives by copy, so its address is never null and only the face index can be refused.
// The material index itself is not checked.
QLXRESULT CIAuthorMesh::SetFaceMaterial(uint32_t face, uint32_t material) {
  return setElement(faceMaterials_, face, max_.numFaces, &material);
}
QLXRESULT CIAuthorMesh::GetBaseVertex(uint32_t i, uint32_t* out) const {
  return element(baseVertices_, i, max_.numBaseVertices, out);
}
QLXRESULT CIAuthorMesh::SetBaseVertex(uint32_t i, uint32_t position) {
  return setElement(baseVertices_, i, max_.numBaseVertices, &position);
}
QLXRESULT CIAuthorMesh::GetPosition(uint32_t i, QLXVector3* out) const {
  return element(positions_, i, max_.numPositions, out);
}
QLXRESULT CIAuthorMesh::SetPosition(uint32_t i, const QLXVector3* value) {
  return setElement(positions_, i, max_.numPositions, value);
}
QLXRESULT CIAuthorMesh::GetNormal(uint32_t i, QLXVector3* out) const {
  return element(normals_, i, max_.numNormals, out);
}

// Unlike the other indexed setters, this one makes room for an index past the end. Growth can move
// the array, so a pointer from GetNormals has to be fetched again afterwards.
QLXRESULT CIAuthorMesh::SetNormal(uint32_t i, const QLXVector3* value) {
  if (!value) return qlx::kNullPointer;
  if (i >= normalCapacity_) {
    // Rounds i + 1 down to a whole block and adds one block, which always leaves room beyond i: 5
    // gives 1024, and 1023 gives 2048. The sum is taken in 64 bits, so the largest index does not
    // wrap to zero but fails the limit below.
    const uint64_t capacity = (uint64_t(i + 1ull) & ~uint64_t(kNormalBlock - 1)) + kNormalBlock;
    if (capacity > kMaxElements || !resized(normals_, uint32_t(capacity))) return qlx::kOutOfMemory;
    normalCapacity_ = uint32_t(capacity);
  }
  // Once there are normals, every described face needs a normal face, which a mesh allocated
  // without normals does not have.
  if (normalFaces_.size() < max_.numFaces && !resized(normalFaces_, max_.numFaces)) return qlx::kOutOfMemory;
  // The count covers all indices up to i: setting normal 9 of a mesh with 4 makes it 10, and
  // normals 4 to 8 count with whatever the array holds.
  max_.numNormals = std::max(max_.numNormals, i + 1);
  normals_[i] = *value;
  return qlx::kOk;
}

QLXRESULT CIAuthorMesh::GetDiffuseColor(uint32_t i, QLXVec4* out) const {
  return element(diffuse_, i, max_.numDiffuseColors, out);
}
QLXRESULT CIAuthorMesh::SetDiffuseColor(uint32_t i, const QLXVec4* value) {
  return setElement(diffuse_, i, max_.numDiffuseColors, value);
}
QLXRESULT CIAuthorMesh::GetSpecularColor(uint32_t i, QLXVec4* out) const {
  return element(specular_, i, max_.numSpecularColors, out);
}
QLXRESULT CIAuthorMesh::SetSpecularColor(uint32_t i, const QLXVec4* value) {
  return setElement(specular_, i, max_.numSpecularColors, value);
}
QLXRESULT CIAuthorMesh::GetTexCoord(uint32_t i, QLXVec4* out) const {
  return element(texCoords_, i, max_.numTexCoords, out);
}
QLXRESULT CIAuthorMesh::SetTexCoord(uint32_t i, const QLXVec4* value) {
  return setElement(texCoords_, i, max_.numTexCoords, value);
}

// Returns the centre and then the radius, or all zeros when no face or position is in use. The
// centre is that of the bounding box, so the sphere encloses the positions but need not be the
// smallest: (0,0,0), (2,0,0), (1,1,0) give centre (1, 0.5, 0) and radius 1.118, where 1 would do.
std::array<float, 4> CIAuthorMesh::CalcBoundingSphere() const {
  const uint32_t count = std::min<uint32_t>(current_.numPositions, uint32_t(positions_.size()));
  if (current_.numFaces == 0 || count == 0) return {0, 0, 0, 0};
  QLXVector3 low = positions_[0], high = positions_[0];
  for (uint32_t i = 1; i < count; ++i) {
    const QLXVector3& p = positions_[i];
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const QLXVector3 centre = (low + high) * 0.5f;
  float radius = 0;
  for (uint32_t i = 0; i < count; ++i) radius = std::max(radius, (positions_[i] - centre).length());
  return {centre.x, centre.y, centre.z, radius};
}

QLXRESULT CIAuthorMesh::SetVertexUpdates(std::vector<IAuthorVertexUpdate> updates) {
  updates_ = std::move(updates);
  return qlx::kOk;
}

// Hands out the stored update itself, not a copy, so changes through the pointer take effect. It
// is valid until the updates are resized or replaced.
QLXRESULT CIAuthorMesh::GetVertexUpdate(uint32_t i, IAuthorVertexUpdate** out) {
  if (!out) return qlx::kNullPointer;
  if (i >= max_.numPositions || i >= updates_.size()) return qlx::kOutOfRange;
  *out = &updates_[i];
  return qlx::kOk;
}

// All checks come before the first write, so a refused update leaves the stored one as it was. The
// counts are taken unchecked; SetResolution limits them when it applies them.
QLXRESULT CIAuthorMesh::SetVertexUpdate(uint32_t i, const IAuthorVertexUpdate* update) {
  if (!update) return qlx::kNullPointer;
  if (i >= max_.numPositions || i >= updates_.size()) return qlx::kOutOfRange;
  if (update->faceUpdates.size() > kMaxFaceUpdates) return qlx::kOutOfRange;
  IAuthorVertexUpdate& target = updates_[i];
  target.numNewFaces = update->numNewFaces;
  target.numNewNormals = update->numNewNormals;
  target.numNewDiffuseColors = update->numNewDiffuseColors;
  target.numNewSpecularColors = update->numNewSpecularColors;
  target.numNewTexCoords = update->numNewTexCoords;
  target.faceUpdates = update->faceUpdates;  // none given leaves none
  return qlx::kOk;
}

// Fewer than three positions cannot form a face, so 1 and 2 become 0. The result never exceeds the
// maximum: 50 with a maximum of 40 gives 40. The present resolution does not move.
uint32_t CIAuthorMesh::SetMinResolution(uint32_t r) {
  if (r < 3) r = 0;
  minResolution_ = std::min(r, maxResolution_);
  return minResolution_;
}

// Gives null for an unknown attribute or an absent texture layer, which applyUpdate takes as a
// sign to skip the record. Unlike texLayer it never creates a layer.
std::vector<IAuthorFace>* CIAuthorMesh::faceArrayOf(uint32_t attribute) {
  using namespace author_attribute;
  switch (attribute) {
    case kPosition: return &positionFaces_;
    case kNormal: return &normalFaces_;
    case kDiffuse: return &diffuseFaces_;
    case kSpecular: return &specularFaces_;
    default:
      if (attribute >= kTexLayer0 && attribute < kTexLayer0 + kQlxAuthorTexLayers &&
          hasTexFaces_[attribute - kTexLayer0])
        return &texFaces_[attribute - kTexLayer0];
      return nullptr;
  }
}

// Writes one side of each record, `refine` on the way up and `coarsen` on the way down. The list
// is walked from its end both ways, so where two records name the same corner, the one listed
// first has the last word. Records that point outside the arrays are skipped.
void CIAuthorMesh::applyUpdate(const IAuthorVertexUpdate& update, bool refine) {
  for (auto u = update.faceUpdates.rbegin(); u != update.faceUpdates.rend(); ++u) {
    std::vector<IAuthorFace>* faces = faceArrayOf(u->attribute);
    if (!faces || u->face >= faces->size() || u->corner > 2) continue;
    (*faces)[u->face][u->corner] = refine ? u->refine : u->coarsen;
  }
}

// The resolution is the number of positions in use. Update n belongs to position n: going from 10
// to 12 applies updates 10 and 11, and going back undoes 11 and then 10. The order matters, since
// each update assumes the faces as its neighbour left them. Returns the resolution reached, which
// can differ from the one asked for.
uint32_t CIAuthorMesh::SetResolution(uint32_t r) {
  if (locked_ || updates_.empty()) return GetResolution();
  // The inner minimum keeps the lower bound from passing the upper, for which std::clamp is
  // undefined.
  const uint32_t target = std::clamp(r, std::min(minResolution_, maxResolution_), maxResolution_);
  IAuthorMeshDesc& d = current_;
  while (d.numPositions < target && d.numPositions < updates_.size()) {
    const IAuthorVertexUpdate& update = updates_[d.numPositions];
    // The limits keep the counts within the described arrays, whatever an update claims to add.
    d.numFaces = addCount(d.numFaces, update.numNewFaces, max_.numFaces);
    d.numNormals = addCount(d.numNormals, update.numNewNormals, max_.numNormals);
    d.numDiffuseColors = addCount(d.numDiffuseColors, update.numNewDiffuseColors, max_.numDiffuseColors);
    d.numSpecularColors = addCount(d.numSpecularColors, update.numNewSpecularColors, max_.numSpecularColors);
    d.numTexCoords = addCount(d.numTexCoords, update.numNewTexCoords, max_.numTexCoords);
    applyUpdate(update, true);
    ++d.numPositions;
  }
  while (d.numPositions > target) {
    // The count drops first, so that it names the position being removed, the same index that the
    // loop above used to add it.
    --d.numPositions;
    // A position without an update is only counted off; no face changes with it.
    if (d.numPositions >= updates_.size()) continue;
    const IAuthorVertexUpdate& update = updates_[d.numPositions];
    d.numFaces = subtractCount(d.numFaces, update.numNewFaces);
    d.numNormals = subtractCount(d.numNormals, update.numNewNormals);
    d.numDiffuseColors = subtractCount(d.numDiffuseColors, update.numNewDiffuseColors);
    d.numSpecularColors = subtractCount(d.numSpecularColors, update.numNewSpecularColors);
    d.numTexCoords = subtractCount(d.numTexCoords, update.numNewTexCoords);
    applyUpdate(update, false);
  }
  return d.numPositions;
}

// The whole-array setters for positions and the other elements also set the matching count in
// `max_`, but not the counts in use. The size is read first, because the vector is empty or
// unspecified once moved from. The vertex updates are not resized along with the positions and
// come through SetVertexUpdates.
QLXRESULT CIAuthorMesh::SetPositionArray(std::vector<QLXVector3> positions) {
  max_.numPositions = uint32_t(positions.size());
  positions_ = std::move(positions);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetNormalArray(std::vector<QLXVector3> normals) {
  // The capacity follows the array as well, or SetNormal would misjudge when it has to grow.
  max_.numNormals = normalCapacity_ = uint32_t(normals.size());
  normals_ = std::move(normals);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetDiffuseColorArray(std::vector<QLXVec4> colors) {
  max_.numDiffuseColors = uint32_t(colors.size());
  diffuse_ = std::move(colors);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetSpecularColorArray(std::vector<QLXVec4> colors) {
  max_.numSpecularColors = uint32_t(colors.size());
  specular_ = std::move(colors);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetTexCoordArray(std::vector<QLXVec4> coords) {
  max_.numTexCoords = uint32_t(coords.size());
  texCoords_ = std::move(coords);
  return qlx::kOk;
}
// The face setters leave the face count alone, since several arrays share it; SetMaxNumFaces sets
// it once for all of them.
QLXRESULT CIAuthorMesh::SetPositionFaces(std::vector<IAuthorFace> faces) {
  positionFaces_ = std::move(faces);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetNormalFaces(std::vector<IAuthorFace> faces) {
  normalFaces_ = std::move(faces);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetDiffuseFaces(std::vector<IAuthorFace> faces) {
  diffuseFaces_ = std::move(faces);
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetSpecularFaces(std::vector<IAuthorFace> faces) {
  specularFaces_ = std::move(faces);
  return qlx::kOk;
}
// Marks the layer as present even when the mesh has no texture coordinates yet, so layers and
// coordinates can be set in either order.
QLXRESULT CIAuthorMesh::SetTexFaces(uint32_t layer, std::vector<IAuthorFace> faces) {
  if (layer >= kQlxAuthorTexLayers) return qlx::kOutOfRange;
  texFaces_[layer] = std::move(faces);
  hasTexFaces_[layer] = true;
  return qlx::kOk;
}
QLXRESULT CIAuthorMesh::SetFaceMaterials(std::vector<uint32_t> materials) {
  faceMaterials_ = std::move(materials);
  return qlx::kOk;
}
// Changes the number only. Until the face arrays match it, the indexed accessors are still held to
// the real array sizes.
QLXRESULT CIAuthorMesh::SetMaxNumFaces(uint32_t count) {
  max_.numFaces = count;
  return qlx::kOk;
}

}  // namespace ruvi
