/*
 * Holds an editable mesh as separate pools of positions, normals, colours, texture coordinates,
 * attributes and weights, with faces as packed records whose shape depends on the description.
 * `Allocate` must come first: it checks the total size, drops the old contents, computes the face
 * layout and sizes the pools. Accessors then check their index against what was really allocated
 * and answer with an error code, null, false or 0 when it is out of range. Bone weights take a
 * second step, since each position's list starts empty and is sized on its own.
 */
#include "3d/geometry/authoring/author_mesh.h"

#include <new>
#include <unordered_set>

namespace ruvi {

namespace {

// The largest counts whose byte sizes fit 32 bits.
constexpr uint64_t kMaxVectors = 357913941;
constexpr uint64_t kMaxColors = 0x0FFFFFFF;
constexpr uint64_t kMaxTexCoords = 0x1FFFFFFF;
constexpr uint64_t kMaxWeightLists = 0x0FFFFFFF;
constexpr uint32_t kMaxWeights = 0x20000000;
constexpr uint32_t kMaxGroupMeshes = 1u << 29;

// Packs the parts that are present one after another, in bytes, with 4 bytes for each corner's
// entry. Triangles with positions, normals and one texture layer put these at 0, 12 and 24, the
// material at 36, and give a size of 40. A part that is absent keeps the layout's default offset.
// The material is present in every layout, so the size is never just the corner data.
QLXAuthorFaceLayout layoutOf(const QLXAuthorMeshDesc& d) {
  QLXAuthorFaceLayout layout;
  int32_t offset = 0;
  const int32_t corners = 4 * d.cornersPerFace;
  if (d.numPositions > 0) layout.positions = offset, offset += corners;
  if (d.numNormals > 0) layout.normals = offset, offset += corners;
  for (uint32_t set = 0; set < d.numColorSets && set < kQlxAuthorSets; ++set)
    layout.colors[set] = offset, offset += corners;
  for (uint32_t layer = 0; layer < d.numTexLayers && layer < kQlxAuthorSets; ++layer) {
    layout.texCoords[layer] = offset, offset += corners;
  }
  layout.material = offset, offset += 4;
  if (d.numCornerAttribs > 0) layout.cornerAttribs = offset, offset += corners;
  if (d.numFaceAttribs > 0) layout.faceAttrib = offset, offset += 4;
  layout.size = offset;
  return layout;
}

template <class T>
QLXRESULT sized(std::vector<T>& buffer, uint64_t count, uint64_t limit) {
  // Checked before the allocation, so an excessive count fails without trying to reserve memory.
  // Both ways of failing give the same code.
  if (count > limit) return qlx::kOutOfMemory;
  try {
    buffer.assign(count, T{});
  } catch (const std::bad_alloc&) {
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

}  // namespace

// Leaves `desc_` and `layout_` as they were; the zeroed counts and empty buffers are what make
// later accesses fail.
QLXRESULT CQLXAuthorMesh::Deallocate() {
  faces_.clear(), positions_.clear(), normals_.clear(), cornerAttribs_.clear(), faceAttribs_.clear();
  for (auto& set : colors_) set.clear();
  for (auto& layer : texCoords_) layer.clear();
  weights_.clear();
  marks_.clear();
  hasWeights_ = false;
  numFaces_ = numPositions_ = numNormals_ = numCornerAttribs_ = numFaceAttribs_ = 0;
  numColors_.fill(0), numTexCoords_.fill(0);
  return qlx::kOk;
}

// Adds up in 64 bits what a description would need, before anything is allocated. It sees the
// caller's unclamped description, so its loops limit the set and layer counts themselves.
bool CQLXAuthorMesh::Fits(const QLXAuthorMeshDesc& d) {
  const uint64_t vector = sizeof(QLXVector3);
  uint64_t bytes = uint64_t(layoutOf(d).size) * d.numFaces + vector * (uint64_t{d.numPositions} + d.numNormals);
  for (uint32_t set = 0; set < d.numColorSets && set < kQlxAuthorSets; ++set) {
    bytes += sizeof(QLXColor4) * uint64_t{d.numColors[set]};
  }
  for (uint32_t layer = 0; layer < d.numTexLayers && layer < kQlxAuthorSets; ++layer) {
    bytes += sizeof(QLXTexCoord2) * uint64_t{d.numTexCoords[layer]};
  }
  bytes += uint64_t{d.numCornerAttribs} * d.cornerAttribSize + uint64_t{d.numFaceAttribs} * d.faceAttribSize;
  // Weights, marks or both are charged once, at the size of two vectors a position: 24 bytes, or
  // 24000 for 1000 positions.
  if (d.hasWeights || d.hasPositionMarks) bytes += 2 * vector * d.numPositions;
  return bytes <= kMostBytes;
}

QLXRESULT CQLXAuthorMesh::Allocate(const QLXAuthorMeshDesc* desc) {
  if (!desc) return qlx::kNullPointer;
  // Tested before `Deallocate`, so a description that is too large leaves the present mesh intact.
  if (!Fits(*desc)) return qlx::kOutOfRange;
  Deallocate();
  desc_ = *desc;
  // Later code indexes fixed arrays with these counts, so the stored copy is clamped; the caller's
  // description is not changed.
  desc_.numColorSets = std::min<uint8_t>(desc_.numColorSets, kQlxAuthorSets);
  desc_.numTexLayers = std::min<uint8_t>(desc_.numTexLayers, kQlxAuthorSets);
  layout_ = layoutOf(desc_);
  // Faces are kept as 4-byte words, so a 40-byte layout takes 10 words a face, and the limit keeps
  // the byte size within 32 bits.
  if (const QLXRESULT r = sized(faces_, uint64_t(layout_.size / 4) * desc_.numFaces, UINT32_MAX / 4); qlxFailed(r)) {
    return r;
  }
  // Each count is set only after its buffer exists. If a later step fails, the counts still match
  // the buffers made so far, which stay until `Deallocate` or the next `Allocate`.
  numFaces_ = desc_.numFaces;
  if (const QLXRESULT r = sized(positions_, desc_.numPositions, kMaxVectors); qlxFailed(r)) return r;
  numPositions_ = desc_.numPositions;
  if (const QLXRESULT r = sized(normals_, desc_.numNormals, kMaxVectors); qlxFailed(r)) return r;
  numNormals_ = desc_.numNormals;
  for (uint32_t set = 0; set < desc_.numColorSets; ++set) {
    if (const QLXRESULT r = sized(colors_[set], desc_.numColors[set], kMaxColors); qlxFailed(r)) return r;
    numColors_[set] = desc_.numColors[set];
  }
  for (uint32_t layer = 0; layer < desc_.numTexLayers; ++layer) {
    if (const QLXRESULT r = sized(texCoords_[layer], desc_.numTexCoords[layer], kMaxTexCoords); qlxFailed(r)) return r;
    numTexCoords_[layer] = desc_.numTexCoords[layer];
  }
  // Both the count and the entry size must be above 0; otherwise the count stays 0 and the lookups
  // return null.
  if (desc_.numCornerAttribs > 0 && desc_.cornerAttribSize > 0) {
    const uint64_t bytes = uint64_t(desc_.numCornerAttribs) * desc_.cornerAttribSize;
    if (const QLXRESULT r = sized(cornerAttribs_, bytes, UINT32_MAX); qlxFailed(r)) return r;
    numCornerAttribs_ = desc_.numCornerAttribs;
  }
  if (desc_.numFaceAttribs > 0 && desc_.faceAttribSize > 0) {
    const uint64_t bytes = uint64_t(desc_.numFaceAttribs) * desc_.faceAttribSize;
    if (const QLXRESULT r = sized(faceAttribs_, bytes, UINT32_MAX); qlxFailed(r)) return r;
    numFaceAttribs_ = desc_.numFaceAttribs;
  }
  if (desc_.hasWeights) {
    if (const QLXRESULT r = sized(weights_, desc_.numPositions, kMaxWeightLists); qlxFailed(r)) return r;
    hasWeights_ = true;
  }
  if (desc_.hasPositionMarks) {
    if (const QLXRESULT r = sized(marks_, desc_.numPositions, kMaxVectors); qlxFailed(r)) return r;
  }
  return qlx::kOk;
}

// Gives a face built on pointers into this mesh's buffer, layout and description, not a copy of
// the record. Don't use one across an `Allocate` or `Deallocate`. With 10 words a face, face 3
// starts at word 30.
QLXRESULT CQLXAuthorMesh::GetFace(uint32_t i, QLXAuthorFace* out) {
  if (!out) return qlx::kNullPointer;
  if (i >= numFaces_) return qlx::kOutOfRange;
  if (faces_.empty() || uint64_t(i + 1) * (layout_.size / 4) > faces_.size()) return qlx::kNotInitialised;
  *out = QLXAuthorFace(faces_.data() + size_t(i) * (layout_.size / 4), &layout_, &desc_);
  return qlx::kOk;
}

uint32_t CQLXAuthorMesh::CountUsedMaterials() {
  // Any material number a file or a script gives counts, not only those below a fixed bound.
  std::unordered_set<uint32_t> seen;
  // Starts without data; `GetFace` replaces it before its material is read.
  QLXAuthorFace face(nullptr, &layout_, &desc_);
  for (uint32_t i = 0; i < numFaces_; ++i) {
    if (qlxSucceeded(GetFace(i, &face))) seen.insert(face.material());
  }
  return uint32_t(seen.size());
}

QLXColor4* CQLXAuthorMesh::GetColor(uint32_t i, uint32_t set) {
  return set < kQlxAuthorSets && i < colors_[set].size() ? &colors_[set][i] : nullptr;
}

QLXTexCoord2* CQLXAuthorMesh::GetTexCoord(uint32_t i, uint32_t layer) {
  return layer < kQlxAuthorSets && i < texCoords_[layer].size() ? &texCoords_[layer][i] : nullptr;
}

uint8_t* CQLXAuthorMesh::GetCornerAttrib(uint32_t i) {
  // The index counts entries while the buffer counts bytes: entry 3 of 8 bytes starts at byte 24.
  // The product is taken in 64 bits so that a large index cannot wrap round into the buffer.
  const uint64_t at = uint64_t(i) * desc_.cornerAttribSize;
  return at < cornerAttribs_.size() ? &cornerAttribs_[at] : nullptr;
}

uint8_t* CQLXAuthorMesh::GetFaceAttrib(uint32_t i) {
  const uint64_t at = uint64_t(i) * desc_.faceAttribSize;
  return at < faceAttribs_.size() ? &faceAttribs_[at] : nullptr;
}

QLXRESULT CQLXAuthorMesh::SetPositionMark(uint32_t position, uint8_t value) {
  // Without marks in the description the buffer is empty, so every position is refused here; a
  // position past the end gets the same code.
  if (position >= marks_.size()) return qlx::kNotInitialised;
  marks_[position] = value;
  return qlx::kOk;
}

bool CQLXAuthorMesh::GetPositionMark(uint32_t position) const {
  return position < marks_.size() && marks_[position] != 0;
}

// Adds the stored values, not the number of marked positions: marks of 1, 0 and 2 give 3.
uint32_t CQLXAuthorMesh::SumPositionMarks() const {
  uint32_t sum = 0;
  for (const uint8_t mark : marks_) sum += mark;
  return sum;
}

QLXRESULT CQLXAuthorMesh::AllocateWeights(uint32_t position, uint32_t count) {
  if (!hasWeights_) return qlx::kNotInitialised;
  if (position >= weights_.size()) return qlx::kOutOfRange;
  // Replaces any earlier list with cleared entries, so weights set before are lost. A count at or
  // above the limit leaves an empty list and still returns kOk.
  weights_[position].assign(count < kMaxWeights ? count : 0, QLXBoneWeight{});
  return qlx::kOk;
}

QLXRESULT CQLXAuthorMesh::SetWeight(uint32_t position, uint32_t entry, int32_t bone, float weight) {
  if (!hasWeights_) return qlx::kNotInitialised;
  // Lists are empty until `AllocateWeights` sizes them, so calling this first gives kOutOfRange
  // for every entry.
  if (position >= weights_.size() || entry >= weights_[position].size()) return qlx::kOutOfRange;
  weights_[position][entry] = {bone, weight};
  return qlx::kOk;
}

uint32_t CQLXAuthorMesh::GetNumWeights(uint32_t position) const {
  return position < weights_.size() ? uint32_t(weights_[position].size()) : 0;
}

// Fills two parallel arrays, with bones[i] belonging to weights[i]. The capacity must cover the
// whole list, as `GetNumWeights` reports it: 3 for a list of 4 is refused and nothing is written.
QLXRESULT CQLXAuthorMesh::GetWeights(uint32_t position, uint32_t capacity, int32_t* bones, float* weights) const {
  if (position >= weights_.size() || capacity < weights_[position].size()) return qlx::kOutOfRange;
  if (!bones || !weights) return qlx::kNullPointer;
  for (size_t i = 0; i < weights_[position].size(); ++i) {
    bones[i] = weights_[position][i].bone, weights[i] = weights_[position][i].weight;
  }
  return qlx::kOk;
}

QLXRESULT CQLXAuthorMeshGroup::Allocate(uint32_t count) {
  // Runs before the count is checked, so a refused count also leaves the group empty.
  Deallocate();
  if (count >= kMaxGroupMeshes) return qlx::kOutOfMemory;
  meshes_.resize(count);
  return qlx::kOk;
}

QLXRESULT CQLXAuthorMeshGroup::Deallocate() {
  meshes_.clear();
  return qlx::kOk;
}

}  // namespace ruvi
