/*
 * Turns a vertex layout into byte offsets and those into pointers inside an interleaved vertex
 * buffer. The iterator's constructor resolves the position, normal, diffuse and texture offsets
 * once through `qlxElementOffset`, so its typed accessors only add an offset to the current
 * vertex. `GetVertAttribPtrAt` instead works out its offset at each call, from the layout the
 * iterator points to, so that layout must outlive the iterator.
 */
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

namespace {

constexpr uint32_t kAbsent = QLXElementOffsets::kAbsent;

// Whether a declared layout declares the element with the size that the accessors hand out.
bool declares(const QLXVertexAttributesEx& layout, uint32_t semantic, uint32_t usage, uint32_t size) {
  // Without a declaration there is no size to compare, so the caller's flag test alone decides.
  if (!layout.HasDeclaration()) return true;
  const QLXVertexElementDecl* element = layout.Find(semantic, usage);
  // An element of another size counts as absent, because the accessors cast to fixed types and
  // would read or write the wrong bytes.
  return element && element->size() == size;
}

}  // namespace

uint32_t qlxElementOffset(const QLXVertexAttributesEx& layout, const QLXElementOffsets& offsets, uint32_t semantic,
                          uint32_t usage) {
  const QLXVertexAttributes flags = layout.flags;
  switch (semantic) {
    case kSemPosition:
      return usage == 0 && (flags & vertex::kPositions) && declares(layout, semantic, 0, vertex::kPositionSize)
                 ? offsets.position
                 : kAbsent;
    case kSemNormal:
      return usage == 0 && (flags & vertex::kNormals) && declares(layout, semantic, 0, vertex::kNormalSize)
                 ? offsets.normal
                 : kAbsent;
    case kSemColor:
      if (usage == 0 && (flags & vertex::kDiffuse) && declares(layout, semantic, 0, vertex::kColorSize))
        return offsets.diffuse;
      if (usage == 1 && (flags & vertex::kSpecular) && declares(layout, semantic, 1, vertex::kColorSize))
        return offsets.specular;
      return kAbsent;
    case kSemTexCoord:
      // Rejects layers past the count in the layout word, so the packed formula below never
      // reaches beyond the texture block.
      if (usage >= vertex::layerCount(flags)) return kAbsent;
      // A declared layer lies where the declaration puts it, which need not follow the layer before it.
      if (!layout.HasDeclaration()) return offsets.texture + vertex::kTexCoordSize * usage;
      return declares(layout, semantic, usage, vertex::kTexCoordSize) ? layout.GetOffset(semantic, usage) : kAbsent;
    default: return kAbsent;
  }
}

// Null data forces the count to 0. The offsets are copied, but the layout is kept by address.
QLXVertexIter::QLXVertexIter(uint8_t* data, int32_t count, const QLXElementOffsets& offsets,
                             const QLXVertexAttributesEx& layout)
    : stride_(offsets.vertexSize), current_(data), remaining_(data ? count : 0), layout_(&layout), offsets_(offsets) {
  position_ = qlxElementOffset(layout, offsets, kSemPosition, 0);
  normal_ = qlxElementOffset(layout, offsets, kSemNormal, 0);
  diffuse_ = qlxElementOffset(layout, offsets, kSemColor, 0);
  // Fills every slot, since `layers_` starts as zeros and 0 is a valid offset; layers the mesh
  // lacks become kAbsent.
  for (uint32_t layer = 0; layer < vertex::kMaxLayers; ++layer)
    layers_[layer] = qlxElementOffset(layout, offsets, kSemTexCoord, layer);
}

uint8_t* QLXVertexIter::GetVertAttribPtrAt(uint32_t n, uint32_t semantic, uint32_t usage) const {
  // Ruling out counts of 0 or less first keeps the unsigned cast from turning a negative count
  // into a huge one.
  if (!current_ || remaining_ <= 0 || n >= uint32_t(remaining_) || !layout_) return nullptr;
  uint32_t offset = kAbsent;
  const QLXVertexAttributes flags = layout_->flags;
  if (layout_->HasDeclaration()) {
    // Here the declaration alone decides: neither flags nor element size are checked, so the
    // caller must know the element's type.
    offset = layout_->GetOffset(semantic, usage);
  } else if (semantic == kSemPosition && usage == 0 && (flags & vertex::kPositions)) {
    offset = offsets_.position;
  } else if (semantic == kSemNormal && usage == 0 && (flags & vertex::kNormals)) {
    offset = offsets_.normal;
  } else if (semantic == kSemTexCoord && usage < vertex::layerCount(flags)) {
    offset = offsets_.texture + vertex::kTexCoordSize * usage;
  } else if (semantic == kSemColor && usage == 0 && (flags & vertex::kDiffuse)) {
    offset = offsets_.diffuse;
  } else if (semantic == kSemColor && usage == 1 && (flags & vertex::kSpecular)) {
    offset = offsets_.specular;
  }
  // With a stride of 32, vertex 2 and offset 12 give byte 76 from the current vertex.
  return offset == kAbsent ? nullptr : current_ + size_t(n) * stride_ + offset;
}

}  // namespace ruvi
