// The strided cursors through which geometry and animation code reads and writes a mesh in place. A mesh fills them
// over its whole capacity; each only steps a pointer, so producers write vertices without a call per element.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "3d/base/vector.h"
#include "3d/mesh/layout/vertex_layout.h"

namespace ruvi {

// One triangle: three 16-bit vertex indices, so a mesh addresses at most 65,536 vertices.
struct QLXMeshFace {
  uint16_t v[3] = {0, 0, 0};

  uint16_t& operator[](uint32_t corner) { return v[corner]; }
  uint16_t operator[](uint32_t corner) const { return v[corner]; }
  friend bool operator==(const QLXMeshFace&, const QLXMeshFace&) = default;
};
static_assert(sizeof(QLXMeshFace) == 6);

// Elements of `T` lying `stride` bytes apart. `Next` answers the current element and steps on, null at the end.
template <class T>
struct QLXStrideIter {
  uint32_t stride = 0;
  uint8_t* current = nullptr;
  int32_t remaining = 0;

  T* Next() {
    if (!current || remaining <= 0) return nullptr;
    T* element = reinterpret_cast<T*>(current);
    current += stride;
    --remaining;
    return element;
  }
  // The element i strides on from the current one, null beyond the count.
  T* Index(uint32_t i) const {
    if (!current || remaining <= 0 || i >= uint32_t(remaining)) return nullptr;
    return reinterpret_cast<T*>(current + size_t(i) * stride);
  }
  uint32_t Count() const { return remaining > 0 ? uint32_t(remaining) : 0; }
};

struct QLXVector2 {
  float u = 0, v = 0;
  friend bool operator==(const QLXVector2&, const QLXVector2&) = default;
};

using QLXFaceIter = QLXStrideIter<QLXMeshFace>;
using QLXVector3Iter = QLXStrideIter<QLXVector3>;
using QLXVector2Iter = QLXStrideIter<QLXVector2>;
using QLXU32Iter = QLXStrideIter<uint32_t>;

// Where each element of a vertex lies, in bytes from its start; kAbsent for an element the layout lacks.
struct QLXElementOffsets {
  static constexpr uint32_t kAbsent = 0xFFFFFFFF;
  uint32_t position = 0, normal = 0, diffuse = 0, specular = 0, texture = 0, vertexSize = 0;
};

// Where an element of that meaning and usage lies in a vertex, or kAbsent when the layout lacks it: it must be
// flagged in the layout word and, with a declaration, declared with the size that the accessors hand out.
uint32_t qlxElementOffset(const QLXVertexAttributesEx& layout, const QLXElementOffsets& offsets, uint32_t semantic,
                          uint32_t usage);

// Walks the vertices of a mesh and answers pointers to the elements of the current one, null where the layout has
// no such element (with a declaration, the element must be declared with its expected size as well as flagged).
class QLXVertexIter {
 public:
  QLXVertexIter() = default;
  QLXVertexIter(uint8_t* data, int32_t count, const QLXElementOffsets& offsets, const QLXVertexAttributesEx& layout);

  // Steps to the next vertex while any remain.
  void Next() {
    if (current_ && remaining_ > 0) {
      current_ += stride_;
      --remaining_;
    }
  }
  // Steps `count` vertices on at once, as that many calls of Next would.
  void Skip(uint32_t count) {
    if (!current_ || remaining_ <= 0) return;
    const int32_t steps = count < static_cast<uint32_t>(remaining_) ? static_cast<int32_t>(count) : remaining_;
    current_ += static_cast<size_t>(stride_) * static_cast<size_t>(steps);
    remaining_ -= steps;
  }
  uint8_t* Current() const { return current_ && remaining_ > 0 ? current_ : nullptr; }
  uint32_t Stride() const { return stride_; }
  int32_t Remaining() const { return remaining_; }

  QLXVector3* GetPosition() const { return at<QLXVector3>(position_); }
  QLXVector3* GetNormal() const { return at<QLXVector3>(normal_); }
  uint32_t* GetDiffuseColor() const { return at<uint32_t>(diffuse_); }
  QLXVector2* GetTexCoord(uint32_t layer) const {
    return layer < vertex::kMaxLayers ? at<QLXVector2>(layers_[layer]) : nullptr;
  }
  // The element of that meaning and usage of vertex n counted from the current one; null beyond the count.
  uint8_t* GetVertAttribPtrAt(uint32_t n, uint32_t semantic, uint32_t usage) const;

 private:
  template <class T>
  T* at(uint32_t offset) const {
    return current_ && remaining_ > 0 && offset != QLXElementOffsets::kAbsent ? reinterpret_cast<T*>(current_ + offset)
                                                                              : nullptr;
  }

  uint32_t stride_ = 0;
  uint8_t* current_ = nullptr;
  int32_t remaining_ = 0;
  const QLXVertexAttributesEx* layout_ = nullptr;
  QLXElementOffsets offsets_;
  uint32_t position_ = QLXElementOffsets::kAbsent, normal_ = QLXElementOffsets::kAbsent,
           diffuse_ = QLXElementOffsets::kAbsent;
  std::array<uint32_t, vertex::kMaxLayers> layers_{};
};

}  // namespace ruvi
