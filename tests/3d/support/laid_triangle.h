// The resource "tri" of a world file laid out field by field: one mesh of 3 vertices and a face, which the resolution
// stream brings in one step. The vertices' own fields are each file's to write, between the stream's opening and end.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "3d/worldfile/hand_laid_world.h"

namespace ruvi::laid_triangle {

// The resource's declaration, its vertices holding `attributes`, and the sync table of its one step. Bone weights
// after a vertex's first are counted in steps of `weightStep`.
inline void declare(CQLXBitStream& declaration, CQLXBitStream& sync, uint32_t attributes, float weightStep = 1) {
  declaration.WriteString("tri");
  // No flags, one mesh: 3 vertices, 1 face, no face updates, 1 resolution change, volume 0.
  for (const uint32_t value : {0u, 1u, 3u, 1u, 0u, 1u}) declaration.WriteU32(value);
  declaration.WriteF32(0);
  declaration.WriteU32(attributes);
  declaration.WriteU32(0);                                                         // no shader lists
  for (const float value : {1.0f, 1.0f, 0.0f, 1.5f}) declaration.WriteF32(value);  // bounding sphere
  for (int i = 0; i < 5; ++i) declaration.WriteF32(1);  // level-of-detail bias and the first four steps
  declaration.WriteF32(weightStep);
  declaration.WriteU32(1);
  sync.WriteString("tri");
  sync.WriteCompressedU32(1, 0);
}

// The stream's opening, before its 3 vertices.
inline void beginStream(CQLXBitStream& stream) {
  stream.WriteString("tri");
  stream.WriteU32(1);
  for (const auto& [context, value] : {std::pair{1u, 3u}, {3u, 0u}, {2u, 1u}, {4u, 0u}}) {
    stream.WriteCompressedU32(context, value);  // new vertices, face updates, new faces, touched faces
  }
}

// Three vertices of one texture layer, whose places are the stream's steps 0, 1 and 2 along x, their coordinates
// `uSteps` steps along u from (0.5, 0.5), and no bone weights.
inline void writePlainVertices(CQLXBitStream& stream, const std::array<uint32_t, 3>& uSteps = {}) {
  const uint32_t at[3][3] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  for (uint32_t v = 0; v < 3; ++v) {
    stream.WriteCompressedU8(6, 4);
    stream.WriteCompressedU8(7, 0);
    for (const uint32_t d : at[v]) stream.WriteCompressedU32(8, d);
    stream.WriteCompressedU8(14, 4);
    stream.WriteCompressedU8(16, 0);
    stream.WriteCompressedU32(17, uSteps[v]);
    stream.WriteCompressedU32(17, 0);
    stream.WriteCompressedU32(18, 0);
  }
}

// After the vertices: the face of vertices 0, 1 and 2, and the stream's end.
inline void endStream(CQLXBitStream& stream) {
  for (uint32_t c = 0; c < 3; ++c) {
    stream.WriteCompressedU8(25, 1);
    stream.WriteCompressedU32(26, c);
  }
  stream.WriteU32(0);
}

}  // namespace ruvi::laid_triangle
