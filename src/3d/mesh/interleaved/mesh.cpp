/*
 * Stores a mesh as one byte buffer of equal-sized vertices and an array of triangles with 16-bit
 * indices. A layout, given by flags or by a declaration, is first turned into byte offsets, which
 * the allocation and the element iterators then use. Capacities and counts in use are kept apart:
 * iterators and colour swaps span the capacity, while depth sorting goes by the count. Methods
 * that may alter the contents draw a new stamp, by which a holder of a copy can tell that it is
 * stale. A second face array, made on demand, holds the depth-sorted order and leaves the original
 * order alone.
 */
#include "3d/mesh/interleaved/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>
#include <vector>

namespace ruvi {

namespace {

constexpr uint32_t kAbsent = QLXElementOffsets::kAbsent;

// Relaxed order is enough, since the ids only have to differ and say nothing about what other
// threads have done.
uint32_t nextMeshId() {
  static std::atomic<uint32_t> next = 1;
  return next.fetch_add(1, std::memory_order_relaxed);
}

// One count for every mesh, so that a mesh made where another was freed never shows a stamp that the other had.
uint64_t nextStamp() {
  static std::atomic<uint64_t> next = 1;
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Cleared arrays, or null when the allocation fails.
template <class T>
std::unique_ptr<T[]> clearedArray(size_t count) {
  // The empty parentheses zero the elements; without them new vertex bytes would have
  // indeterminate contents.
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// Flags decide only when neither layout has a declaration; otherwise a declared layout is compared
// by its declaration, whatever its flags say.
bool sameLayout(const QLXVertexAttributesEx& a, const QLXVertexAttributesEx& b) {
  if (!a.HasDeclaration()) return !b.HasDeclaration() && a.flags == b.flags;
  return QLXVertexElementDecl::Compare(a.declaration, b.declaration);
}

}  // namespace

std::unique_ptr<QLXMesh> QLXMeshInterleavedFactory::CreateMesh() {
  auto mesh = std::make_unique<QLXMeshInterleaved>();
  mesh->SetFactory(this);
  return mesh;
}

QLXMeshInterleavedFactory& QLXMeshInterleavedFactory::Shared() {
  static QLXMeshInterleavedFactory factory;
  return factory;
}

// Without positions there is no format, and without normals only exactly one texture layer has
// one. Positions with two layers give 0, while positions and normals with two layers give 3.
uint32_t qlxRenderFormatOf(QLXVertexAttributes flags) {
  if (!(flags & vertex::kPositions)) return 0;
  const uint32_t layers = vertex::layerCount(flags);
  if (flags & vertex::kNormals) return layers == 0 ? 1 : 3;
  return layers == 1 ? 2 : 0;
}

QLXMeshInterleaved::QLXMeshInterleaved() : id_(nextMeshId()), stamp_(nextStamp()) {}

void QLXMeshInterleaved::changed() const { stamp_ = nextStamp(); }

QLXMeshInterleaved::~QLXMeshInterleaved() = default;

void QLXMeshInterleaved::SetNumFaces(uint32_t count) {
  changed();
  // The sorted copy is a permutation of the old count's faces, so a prefix of it is the wrong set.
  // With three faces sorted as 2, 0, 1, lowering the count to 2 would leave faces 2 and 0 in front
  // instead of 0 and 1.
  sortedFaces_.reset();
  numFaces_ = count;
}

void QLXMeshInterleaved::SetNumVertices(uint32_t count) {
  changed();
  sortedFaces_.reset();
  numVertices_ = count;
}

QLXRESULT QLXMeshInterleaved::GetFaceIter(QLXFaceIter& iter) {
  // The iterator gives write access, so the stamp moves when it is handed out and not at each
  // write. Take a new iterator for each round of changes, and do not keep one across a call that
  // replaces the buffers.
  changed();
  iter = {sizeof(QLXMeshFace), reinterpret_cast<uint8_t*>(faces_.get()), faces_ ? int32_t(maxFaces_) : 0};
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::GetVertexIter(QLXVertexIter& iter) {
  changed();
  iter = QLXVertexIter(vertices_.get(), int32_t(maxVertices_), offsets_, layout_);
  return qlx::kOk;
}

namespace {

template <class T>
QLXStrideIter<T> elementIter(uint8_t* vertices, uint32_t count, uint32_t stride, uint32_t offset) {
  // An element that the layout lacks yields an iterator over nothing, so a loop on it simply does
  // not run.
  if (!vertices || offset == kAbsent) return {stride, nullptr, 0};
  return {stride, vertices + offset, int32_t(count)};
}

}  // namespace

QLXRESULT QLXMeshInterleaved::GetPositionIter(QLXVector3Iter& iter) {
  changed();
  iter = elementIter<QLXVector3>(vertices_.get(), maxVertices_, offsets_.vertexSize,
                                 qlxElementOffset(layout_, offsets_, kSemPosition, 0));
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::GetNormalIter(QLXVector3Iter& iter) {
  changed();
  iter = elementIter<QLXVector3>(vertices_.get(), maxVertices_, offsets_.vertexSize,
                                 qlxElementOffset(layout_, offsets_, kSemNormal, 0));
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::GetDiffuseColorIter(QLXU32Iter& iter) {
  changed();
  iter = elementIter<uint32_t>(vertices_.get(), maxVertices_, offsets_.vertexSize,
                               qlxElementOffset(layout_, offsets_, kSemColor, 0));
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::GetTexCoordIter(QLXVector2Iter& iter, uint32_t layer) {
  changed();
  const uint32_t offset = qlxElementOffset(layout_, offsets_, kSemTexCoord, layer);
  iter = elementIter<QLXVector2>(vertices_.get(), maxVertices_, offsets_.vertexSize, offset);
  // Unlike the other element iterators, which return kOk with an empty range, a missing layer is
  // reported as an error as well.
  return offset == kAbsent ? qlx::kOutOfRange : qlx::kOk;
}

void QLXMeshInterleaved::computeOffsets() {
  const QLXVertexAttributes flags = layout_.flags;
  offsets_ = {};
  if (!layout_.HasDeclaration()) {
    // An absent element adds no bytes, yet its offset still gets a number: with positions and one
    // texture layer, normal, diffuse, specular and texture all lie right after the position. The
    // offsets alone therefore do not tell whether an element is there.
    offsets_.normal = flags & vertex::kPositions ? vertex::kPositionSize : 0;
    offsets_.diffuse =
        (flags & vertex::kPositions ? vertex::kPositionSize : 0) + (flags & vertex::kNormals ? vertex::kNormalSize : 0);
    offsets_.specular = offsets_.diffuse + (flags & vertex::kDiffuse ? vertex::kColorSize : 0);
    offsets_.texture = offsets_.specular + (flags & vertex::kSpecular ? vertex::kColorSize : 0);
    offsets_.vertexSize = offsets_.texture + vertex::kTexCoordSize * vertex::layerCount(flags);
    return;
  }
  uint32_t sum = 0;
  const QLXVertexDecl& declaration = layout_.declaration;
  // The declaration ends at the first element whose index is not its own position: indices 0, 1, 5
  // give a vertex of two elements. Elements of other kinds get no offset here but still add their
  // size, which keeps the later ones in place.
  for (size_t i = 0; i < declaration.size() && declaration[i].index == i; ++i) {
    const QLXVertexElementDecl& element = declaration[i];
    if (element.usage == 0 && element.semantic == kSemPosition) offsets_.position = sum;
    if (element.usage == 0 && element.semantic == kSemNormal) offsets_.normal = sum;
    if (element.usage == 0 && element.semantic == kSemTexCoord) offsets_.texture = sum;
    if (element.semantic == kSemColor && element.usage == 0) offsets_.diffuse = sum;
    if (element.semantic == kSemColor && element.usage == 1) offsets_.specular = sum;
    sum += element.size();
  }
  offsets_.vertexSize = sum;
}

// The offsets and the render format derive from the layout and must change with it. Existing
// vertex bytes are not converted, so this is for a mesh that is about to get new buffers.
void QLXMeshInterleaved::takeLayout(const QLXVertexAttributesEx& layout) {
  changed();
  layout_ = layout;
  computeOffsets();
  renderFormat_ = qlxRenderFormatOf(layout_.flags);
}

void QLXMeshInterleaved::clear() {
  changed();
  vertices_.reset();
  faces_.reset();
  sortedFaces_.reset();
  numVertices_ = maxVertices_ = numFaces_ = maxFaces_ = 0;
}

// Needs the offsets of the new layout, so the layout has to be taken first. The old contents are
// dropped before the limits are checked, so a refused size also leaves the mesh empty.
QLXRESULT QLXMeshInterleaved::allocateBuffers(uint32_t maxVertices, uint32_t maxFaces) {
  clear();
  // The product is formed in 64 bits so that it cannot wrap round to a small size and pass the
  // checks.
  const uint64_t vertexBytes = uint64_t(maxVertices) * offsets_.vertexSize;
  // Faces hold 16-bit indices, so a larger mesh would lose its far vertices.
  if (maxVertices == 0 || maxVertices > kMaxVertices || vertexBytes == 0 || maxFaces == 0 || maxFaces > kMaxFaces)
    return qlx::kOutOfMemory;
  vertices_ = clearedArray<uint8_t>(vertexBytes);
  faces_ = clearedArray<QLXMeshFace>(maxFaces);
  if (!vertices_ || !faces_) {
    clear();
    return qlx::kOutOfMemory;
  }
  // The whole capacity counts as in use at first; a caller that fills less lowers the counts
  // afterwards.
  numVertices_ = maxVertices_ = maxVertices;
  numFaces_ = maxFaces_ = maxFaces;
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::Allocate(QLXVertexAttributes flags, uint32_t maxVertices, uint32_t maxFaces) {
  takeLayout({flags, {}});
  return allocateBuffers(maxVertices, maxFaces);
}

QLXRESULT QLXMeshInterleaved::AllocateEx(const QLXVertexAttributesEx* layout, uint32_t maxVertices, uint32_t maxFaces) {
  if (!layout) return qlx::kNullPointer;
  if (!layout->HasDeclaration()) return Allocate(layout->flags, maxVertices, maxFaces);
  takeLayout(*layout);
  return allocateBuffers(maxVertices, maxFaces);
}

// Faces come first here, the reverse of Allocate. Buffers only grow, the added part is zeroed, and
// the counts in use stay as they are. The two buffers grow one after the other, so when the
// vertices fail the faces may already be larger.
QLXRESULT QLXMeshInterleaved::IncreaseSize(uint32_t maxFaces, uint32_t maxVertices) {
  changed();
  if (maxFaces_ < maxFaces) {
    if (maxFaces > kMaxFaces) return qlx::kOutOfMemory;
    auto grown = clearedArray<QLXMeshFace>(maxFaces);
    if (!grown) return qlx::kOutOfMemory;
    if (faces_) std::copy_n(faces_.get(), maxFaces_, grown.get());
    faces_ = std::move(grown);
    maxFaces_ = maxFaces;
    // The sorted copy has the old capacity, and a sort over a larger count would run past its end.
    sortedFaces_.reset();
  }
  if (maxVertices_ < maxVertices) {
    const uint32_t size = offsets_.vertexSize;
    if (maxVertices > kMaxVertices || size == 0) return qlx::kOutOfMemory;
    auto grown = clearedArray<uint8_t>(size_t(maxVertices) * size);
    if (!grown) return qlx::kOutOfMemory;
    if (vertices_) std::memcpy(grown.get(), vertices_.get(), size_t(maxVertices_) * size);
    vertices_ = std::move(grown);
    maxVertices_ = maxVertices;
  }
  return qlx::kOk;
}

// Copies the elements that both layouts have: positions, normals, diffuse colours, and the texture
// coordinates of the layers both have. Other declared elements and specular colours are left.
void QLXMeshInterleaved::copyCommonElements(QLXMeshInterleaved& source, uint32_t first, uint32_t last) {
  const uint32_t layers = std::min(vertex::layerCount(layout_.flags), vertex::layerCount(source.layout_.flags));
  struct Element {
    uint32_t semantic, usage, size;
  };
  std::vector<Element> elements = {{kSemPosition, 0, vertex::kPositionSize},
                                   {kSemNormal, 0, vertex::kNormalSize},
                                   {kSemColor, 0, vertex::kColorSize}};
  for (uint32_t layer = 0; layer < layers; ++layer) elements.push_back({kSemTexCoord, layer, vertex::kTexCoordSize});
  for (const Element& e : elements) {
    const uint32_t to = qlxElementOffset(layout_, offsets_, e.semantic, e.usage);
    const uint32_t from = qlxElementOffset(source.layout_, source.offsets_, e.semantic, e.usage);
    // An element that only one side has is skipped, so the target keeps the bytes it had there.
    if (to == kAbsent || from == kAbsent) continue;
    for (uint32_t v = first; v <= last; ++v)
      std::memcpy(vertices_.get() + size_t(v) * offsets_.vertexSize + to,
                  source.vertices_.get() + size_t(v) * source.offsets_.vertexSize + from, e.size);
  }
}

QLXRESULT QLXMeshInterleaved::CopyRange(QLXMesh& sourceMesh, uint32_t firstVertex, uint32_t lastVertex,
                                        uint32_t firstFace, uint32_t lastFace) {
  changed();
  // Both ranges are inclusive, and only when both are empty is there nothing to do. To copy
  // vertices alone, pass a last face below the first, such as 1 and 0. Elements land at the same
  // indices they had in the source, and the face indices are not shifted.
  if (lastVertex < firstVertex && lastFace < firstFace) return qlx::kOk;
  QLXMeshInterleaved* source = nullptr;
  if (qlxFailed(sourceMesh.QueryImplementation(kInterleavedId, reinterpret_cast<void**>(&source))) || !source)
    return qlx::kFailed;
  // A mesh without vertices takes over the source's layout, so in an assembly from pieces the
  // first piece decides it and later ones are fitted to it.
  if (!vertices_) {
    takeLayout(source->layout_);
    factory_ = source->factory_;
    diffuseSwizzled_ = source->diffuseSwizzled_;
    specularSwizzled_ = source->specularSwizzled_;
  }
  // The first test also ensures that the source's capacity is not zero, without which the
  // subtraction would wrap. A last index past the end is cut back, so 0xFFFFFFFF means up to the
  // end.
  const bool useVertices = firstVertex < source->maxVertices_ && source->vertices_ &&
                           std::min(lastVertex, source->maxVertices_ - 1) >= firstVertex;
  const bool useFaces =
      firstFace < source->maxFaces_ && source->faces_ && std::min(lastFace, source->maxFaces_ - 1) >= firstFace;
  if (useVertices) lastVertex = std::min(lastVertex, source->maxVertices_ - 1);
  if (useFaces) lastFace = std::min(lastFace, source->maxFaces_ - 1);
  // A failure to grow is reported: a caller that assembles a mesh from pieces must not take a cut mesh as whole.
  const QLXRESULT grown = IncreaseSize(useFaces ? lastFace + 1 : 0, useVertices ? lastVertex + 1 : 0);
  if (qlxFailed(grown)) return grown;
  if (useFaces)
    std::copy(source->faces_.get() + firstFace, source->faces_.get() + lastFace + 1, faces_.get() + firstFace);
  if (!useVertices) return qlx::kOk;
  // With equal layouts the range goes over as one block, which also carries specular colours and
  // any other declared elements that the element-wise copy leaves out.
  if (sameLayout(layout_, source->layout_) && offsets_.vertexSize == source->offsets_.vertexSize) {
    const size_t size = offsets_.vertexSize;
    std::memcpy(vertices_.get() + firstVertex * size, source->vertices_.get() + firstVertex * size,
                (size_t(lastVertex) - firstVertex + 1) * size);
  } else {
    copyCommonElements(*source, firstVertex, lastVertex);
  }
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::Copy(QLXMesh& sourceMesh) {
  changed();
  QLXMeshInterleaved* source = nullptr;
  if (qlxFailed(sourceMesh.QueryImplementation(kInterleavedId, reinterpret_cast<void**>(&source))) || !source)
    return qlx::kFailed;
  // Copying onto itself must stop here, since the steps below would hand the same memory to memcpy
  // as source and target.
  if (source == this) return qlx::kOk;
  const bool sameShape = maxVertices_ == source->maxVertices_ && maxFaces_ == source->maxFaces_ &&
                         sameLayout(layout_, source->layout_) && offsets_.vertexSize == source->offsets_.vertexSize;
  if (vertices_ && faces_ && sameShape) {
    computeOffsets();
    renderFormat_ = source->renderFormat_;
    std::memcpy(vertices_.get(), source->vertices_.get(), size_t(maxVertices_) * offsets_.vertexSize);
    std::copy_n(source->faces_.get(), maxFaces_, faces_.get());
    return qlx::kOk;
  }
  // Lacking either buffer, this mesh becomes a full copy with the source's layout and capacities.
  // The offsets must be computed before allocateBuffers, which takes the vertex size from them.
  if (!vertices_ || !faces_) {
    if (!source->vertices_ || !source->faces_) return qlx::kNullPointer;
    layout_ = source->layout_;
    computeOffsets();
    renderFormat_ = source->renderFormat_;
    const QLXRESULT result = allocateBuffers(source->maxVertices_, source->maxFaces_);
    if (qlxFailed(result)) return result;
    // allocateBuffers has set the counts to the capacities, so the source's counts can only be put
    // in after it.
    numVertices_ = source->numVertices_;
    numFaces_ = source->numFaces_;
    std::memcpy(vertices_.get(), source->vertices_.get(), size_t(maxVertices_) * offsets_.vertexSize);
    std::copy_n(source->faces_.get(), maxFaces_, faces_.get());
    return qlx::kOk;
  }
  // Another shape: as much as fits, and counts that never exceed what this mesh holds.
  sortedFaces_.reset();
  numVertices_ = std::min(source->numVertices_, maxVertices_);
  numFaces_ = std::min(source->numFaces_, maxFaces_);
  if (source->faces_) std::copy_n(source->faces_.get(), std::min(maxFaces_, source->maxFaces_), faces_.get());
  if (numVertices_ < source->numVertices_) {
    // The faces in use that name a vertex left behind are left out too, the others closing up in their order, so
    // that no face in use names a vertex beyond the count (nor, drawn, one beyond the buffer).
    const uint32_t vertices = numVertices_;
    QLXMeshFace* const first = faces_.get();
    // With room for 3 vertices, the faces (0,1,2), (1,2,3), (2,1,0) lose the middle one: the last
    // moves up to second place, the freed third place is reset, and the count becomes 2.
    QLXMeshFace* const kept = std::remove_if(first, first + numFaces_, [vertices](const QLXMeshFace& face) {
      return face[0] >= vertices || face[1] >= vertices || face[2] >= vertices;
    });
    std::fill(kept, first + numFaces_, QLXMeshFace{});
    numFaces_ = uint32_t(kept - first);
  }
  const uint32_t count = std::min(maxVertices_, source->maxVertices_);
  if (!source->vertices_ || count == 0) return qlx::kOk;
  // When both sides are declared, elements are matched by declaration, each read and written at
  // its own layout's offset, so kinds that copyCommonElements does not know are carried over too.
  if (layout_.HasDeclaration() && source->layout_.HasDeclaration()) {
    for (const QLXVertexElementDecl& e :
         QLXVertexElementDecl::GetInterSection(layout_.declaration, source->layout_.declaration)) {
      const uint32_t to = layout_.GetOffset(e.semantic, e.usage);
      const uint32_t from = source->layout_.GetOffset(e.semantic, e.usage);
      const uint32_t size = e.size();
      if (to + size > offsets_.vertexSize || from + size > source->offsets_.vertexSize) continue;
      for (uint32_t v = 0; v < count; ++v)
        std::memcpy(vertices_.get() + size_t(v) * offsets_.vertexSize + to,
                    source->vertices_.get() + size_t(v) * source->offsets_.vertexSize + from, size);
    }
  } else {
    // The diffuse colours come along too: a texture layer's mapper copies a mesh into a layout with one more layer,
    // and a copy without them would draw every vertex black.
    copyCommonElements(*source, 0, count - 1);
  }
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::QueryImplementation(uint32_t id, void** out) {
  // The result points to this very object and passes no ownership. It is stored as a
  // QLXMeshInterleaved pointer, so a caller must cast it back to exactly that type. An unknown id
  // sets the result to null and fails.
  if (!out) return qlx::kNullPointer;
  *out = id == kInterleavedId ? this : nullptr;
  return *out ? qlx::kOk : qlx::kFailed;
}

void QLXMeshInterleaved::swizzle(uint32_t offset, bool& flag) {
  changed();
  if (!vertices_ || offset == kAbsent) return;
  // Every vertex up to the capacity is swapped, so that one flag holds for the whole buffer,
  // including vertices brought into use later. The bytes 11 22 33 44 become 33 22 11 44, and a
  // second call restores them.
  for (uint32_t v = 0; v < maxVertices_; ++v) {
    uint8_t* color = vertices_.get() + size_t(v) * offsets_.vertexSize + offset;
    std::swap(color[0], color[2]);
  }
  flag = !flag;
}

QLXRESULT QLXMeshInterleaved::SwizzleDiffuseColors() {
  swizzle(qlxElementOffset(layout_, offsets_, kSemColor, 0), diffuseSwizzled_);
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::SwizzleSpecularColors() {
  swizzle(qlxElementOffset(layout_, offsets_, kSemColor, 1), specularSwizzled_);
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::SortFacesByDistance(const QLXVector3& point) {
  if (!faces_) return qlx::kOk;
  // The copy is kept between calls, so each sort starts from the previous order, and faces at
  // equal distance keep the places they had.
  if (!sortedFaces_) {
    if (maxFaces_ > kMaxFaces) return qlx::kOutOfMemory;
    sortedFaces_ = clearedArray<QLXMeshFace>(maxFaces_);
    if (!sortedFaces_) return qlx::kOutOfMemory;
    std::copy_n(faces_.get(), maxFaces_, sortedFaces_.get());
  }
  // Reading the positions changes nothing that a copy of the mesh holds, so the stamp stays.
  const auto positions = elementIter<QLXVector3>(vertices_.get(), maxVertices_, offsets_.vertexSize,
                                                 qlxElementOffset(layout_, offsets_, kSemPosition, 0));
  // SetNumFaces accepts any number, so the count is held to what the buffer has.
  const uint32_t count = std::min(numFaces_, maxFaces_);
  std::vector<float> keys(count);
  for (uint32_t f = 0; f < count; ++f) {
    QLXVector3 sum;
    for (uint16_t v : sortedFaces_[f].v)
      if (const QLXVector3* p = positions.Index(v)) sum = sum + *p;
    // The key is the distance from the point to the triangle's centre. Corners (0,0,0), (3,0,0),
    // (0,3,0) add up to (3,3,0), so the centre is (1,1,0), and from (1,1,5) the key is 5.
    keys[f] = (sum * 0.33333334f - point).length();
  }
  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  // The greatest distance comes first, which gives a back-to-front order in which nearer faces are
  // drawn over farther ones.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
  std::vector<QLXMeshFace> sorted(count);
  // The order refers to places in the sorted copy, not in the original array, and it is gathered
  // into a separate array because writing in place would overwrite faces still to be read.
  for (uint32_t f = 0; f < count; ++f) sorted[f] = sortedFaces_[order[f]];
  std::copy(sorted.begin(), sorted.end(), sortedFaces_.get());
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::SetPositionsAndNormals(const float* positions, const float* normals, uint32_t newCount) {
  changed();
  if (!vertices_ || !positions) return qlx::kNotInitialised;
  const uint32_t count = std::min(numVertices_, maxVertices_);
  const uint32_t size = offsets_.vertexSize;
  if (!normals) {
    std::memcpy(vertices_.get(), positions, std::min(size_t(count) * 12, size_t(maxVertices_) * size));
    return qlx::kOk;
  }
  const uint32_t at = qlxElementOffset(layout_, offsets_, kSemPosition, 0);
  const uint32_t normalAt = qlxElementOffset(layout_, offsets_, kSemNormal, 0);
  // Both inputs are tightly packed, three floats a vertex, so vertex 2 reads from float 6 on. An
  // element that the layout lacks is passed over.
  for (uint32_t v = 0; v < count; ++v) {
    uint8_t* vertex = vertices_.get() + size_t(v) * size;
    if (at != kAbsent) std::memcpy(vertex + at, positions + 3 * size_t(v), 12);
    if (normalAt != kAbsent) std::memcpy(vertex + normalAt, normals + 3 * size_t(v), 12);
  }
  numVertices_ = newCount;
  return qlx::kOk;
}

QLXRESULT QLXMeshInterleaved::SetFaceIndices(const uint16_t* indices, uint32_t count) {
  changed();
  if (!indices || !faces_) return qlx::kNotInitialised;
  const size_t room = size_t(maxFaces_) * 3;
  const size_t n = std::min<size_t>(count, room);
  // The flat list fills the faces corner by corner: index 7 goes to face 2, corner 1. Indices
  // beyond the face capacity are dropped, and the number of faces in use stays as it was.
  for (size_t i = 0; i < n; ++i) faces_[i / 3][uint32_t(i % 3)] = indices[i];
  // The sorted copy still holds the old indices, so it is dropped and made again at the next sort.
  sortedFaces_.reset();
  return qlx::kOk;
}

}  // namespace ruvi
