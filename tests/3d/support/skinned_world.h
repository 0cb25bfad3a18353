// World files laid out field by field, as another writer may lay them, that hold a small skeleton: a triangle whose
// vertices hang from its bones, and motions that move one of its bones.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "3d/mesh/layout/vertex_layout.h"
#include "3d/support/laid_triangle.h"
#include "3d/worldfile/hand_laid_world.h"

namespace ruvi::skinned_world {

// A bone as a file describes it, at rest along its parent: no turn, no limits, its joints fitted to the skin.
struct LaidBone {
  std::string name;
  int32_t parent = -1;
  float length = 1;
  float displacement[3] = {0, 0, 0};
  uint32_t flags = 0;
  // What the flags bring, in the file's order: a link count and length, eight joint values, each limited axis's
  // maximum and minimum.
  std::vector<float> extra = {};
};

// A bone's share of a vertex beyond its first bone's, in quarters; the first bone takes what the others leave.
struct SharedWeight {
  uint32_t bone;
  uint32_t quarters;
};

// The bones block's skeleton of the resource "tri": each bone's name, parent, length, displacement, a rotation of
// none, its flags and what they bring.
inline void writeBones(CQLXBitStream& skeleton, const std::vector<LaidBone>& bones) {
  skeleton.WriteString("tri");
  skeleton.WriteU32(uint32_t(bones.size()));
  for (const LaidBone& bone : bones) {
    skeleton.WriteString(bone.name);
    skeleton.WriteI32(bone.parent);
    // Length, displacement, rotation w, x, y, z.
    for (const float value :
         {bone.length, bone.displacement[0], bone.displacement[1], bone.displacement[2], 1.0f, 0.0f, 0.0f, 0.0f}) {
      skeleton.WriteF32(value);
    }
    skeleton.WriteU32(bone.flags);
    for (size_t k = 0; k < bone.extra.size(); ++k) {
      // The link count is a whole number, the first of what the flags bring.
      if (k == 0 && (bone.flags & 0x40)) {
        skeleton.WriteU32(uint32_t(bone.extra[k]));
      } else {
        skeleton.WriteF32(bone.extra[k]);
      }
    }
  }
}

// The resource "tri": one mesh of 3 vertices and a face, which the resolution stream brings in one step: the
// triangle (0, 1, 0), (1, 1, 0), (2, 1, 0), each vertex weighted to its bone in `weights`, and to the bones that
// `shared` gives it, if any, by their shares, counted in steps of `shareStep` (a quarter unless given).
inline std::string skinnedTriangle(
    const std::vector<LaidBone>& bones, const uint32_t (&weights)[3],
    const std::array<std::array<uint32_t, 3>, 3>& at = {{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}},
    const std::array<std::vector<SharedWeight>, 3>& shared = {}, float shareStep = 0.25f) {
  CQLXBitStream declaration, sync, skeleton, stream;
  const bool sharing = !shared[0].empty() || !shared[1].empty() || !shared[2].empty();
  laid_triangle::declare(declaration, sync, vertex::kPositions, sharing ? shareStep : 1.0f);
  writeBones(skeleton, bones);
  skeleton.WriteU32(uint32_t(3 + shared[0].size() + shared[1].size() + shared[2].size()));  // the mesh's weights
  laid_triangle::beginStream(stream);
  for (uint32_t v = 0; v < 3; ++v) {
    stream.WriteCompressedU8(6, 4);  // predicted from the origin
    stream.WriteCompressedU8(7, 0);
    for (const uint32_t d : at[v]) stream.WriteCompressedU32(8, d);
    stream.WriteCompressedU32(18, uint32_t(1 + shared[v].size()));
    stream.WriteCompressedU32(19, weights[v]);
    for (const SharedWeight& weight : shared[v]) {
      stream.WriteCompressedU32(19, weight.bone);
      stream.WriteCompressedU32(20, weight.quarters);
    }
  }
  laid_triangle::endStream(stream);
  return worldFile({{&declaration, block::kModelDeclaration},
                    {&sync, block::kSyncTables},
                    {&skeleton, block::kBones},
                    {&stream, block::kResolutionStream}});
}

// A vertex of a skinned mesh: its place in whole position steps of 1, and the one bone that carries it.
struct LaidVertex {
  std::array<int32_t, 3> at;
  uint32_t bone;
};

// The resource "tri" as one mesh of any vertices and faces, which the resolution stream brings in one step, each
// vertex wholly its bone's; a face's corners are vertex indices, counter-clockwise as seen from +z.
inline std::string skinnedMesh(const std::vector<LaidBone>& bones, const std::vector<LaidVertex>& vertices,
                               const std::vector<std::array<uint32_t, 3>>& faces) {
  CQLXBitStream declaration, sync, skeleton, stream;
  declaration.WriteString("tri");
  // No flags, one mesh: its vertices and faces, no face updates, 1 resolution change, volume 0.
  for (const uint32_t value : {0u, 1u, uint32_t(vertices.size()), uint32_t(faces.size()), 0u, 1u}) {
    declaration.WriteU32(value);
  }
  declaration.WriteF32(0);
  declaration.WriteU32(vertex::kPositions);
  declaration.WriteU32(0);  // no shader lists
  float reach = 0;
  for (const LaidVertex& v : vertices) {
    reach = std::max(reach, float(std::abs(v.at[0]) + std::abs(v.at[1]) + std::abs(v.at[2])));
  }
  for (const float value : {0.0f, 0.0f, 0.0f, reach}) declaration.WriteF32(value);  // bounding sphere
  for (int i = 0; i < 6; ++i) declaration.WriteF32(1);  // level-of-detail bias, the first four steps, weights
  declaration.WriteU32(1);
  sync.WriteString("tri");
  sync.WriteCompressedU32(1, 0);
  writeBones(skeleton, bones);
  skeleton.WriteU32(uint32_t(vertices.size()));
  stream.WriteString("tri");
  stream.WriteU32(1);
  for (const auto& [context, value] :
       {std::pair{1u, uint32_t(vertices.size())}, {3u, 0u}, {2u, uint32_t(faces.size())}, {4u, 0u}}) {
    stream.WriteCompressedU32(context, value);  // new vertices, face updates, new faces, touched faces
  }
  for (const LaidVertex& v : vertices) {
    stream.WriteCompressedU8(6, 4);  // predicted from the origin
    uint8_t signs = 0;
    for (int a = 0; a < 3; ++a)
      if (v.at[a] < 0) signs |= uint8_t(1 << a);
    stream.WriteCompressedU8(7, signs);
    for (const int32_t d : v.at) stream.WriteCompressedU32(8, uint32_t(std::abs(d)));
    stream.WriteCompressedU32(18, 1);
    stream.WriteCompressedU32(19, v.bone);
  }
  for (const auto& face : faces) {
    for (const uint32_t corner : face) {
      stream.WriteCompressedU8(25, 1);  // one of this step's new vertices
      stream.WriteCompressedU32(26, corner);
    }
  }
  stream.WriteU32(0);
  return worldFile({{&declaration, block::kModelDeclaration},
                    {&sync, block::kSyncTables},
                    {&skeleton, block::kBones},
                    {&stream, block::kResolutionStream}});
}

// A motion, "lift" unless named, whose track `track` moves from rest by `rise` along one axis (0 x, 1 y, 2 z) in a
// second: two keys a second apart, the first in plain values, the second coded at a position step of 1.
inline std::string liftMotion(const std::string& track, uint32_t rise, const std::string& name = "lift",
                              uint32_t axis = 1) {
  CQLXBitStream motion;
  motion.WriteString(name);
  motion.WriteU32(1);
  motion.WriteF32(0.5f);
  motion.WriteF32(1.0f / 256);
  motion.WriteString(track);
  motion.WriteU32(2);
  motion.WriteF32(1);
  motion.WriteF32(1.0f / 32);
  for (const float value : {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) motion.WriteF32(value);
  motion.WriteF32(1);
  motion.WriteCompressedU8(3, 0);
  for (uint32_t a = 0; a < 3; ++a) motion.WriteCompressedU32(4, a == axis ? rise : 0);
  motion.WriteCompressedU8(5, 0);
  for (int axis = 0; axis < 3; ++axis) motion.WriteCompressedU32(6, 0);
  motion.WriteCompressedU8(7, 0);
  for (int axis = 0; axis < 3; ++axis) motion.WriteCompressedU32(8, 0);
  motion.WriteU32(0);
  return worldFile({{&motion, block::kMotionMixer}});
}

// A motion `name` whose tracks each hold their bone at one place, with no turn, for a second.
inline std::string heldMotion(const std::string& name,
                              const std::vector<std::pair<std::string, std::array<float, 3>>>& places) {
  CQLXBitStream motion;
  motion.WriteString(name);
  motion.WriteU32(uint32_t(places.size()));
  motion.WriteF32(0.25f);
  motion.WriteF32(1.0f / 256);
  for (const auto& [track, at] : places) {
    motion.WriteString(track);
    motion.WriteU32(2);
    motion.WriteF32(0.25f);
    motion.WriteF32(1.0f / 32);
    for (const float value : {0.0f, at[0], at[1], at[2], 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) {
      motion.WriteF32(value);
    }
    motion.WriteF32(1);
    for (uint32_t context = 3; context <= 7; context += 2) {
      motion.WriteCompressedU8(context, 0);
      for (int axis = 0; axis < 3; ++axis) motion.WriteCompressedU32(context + 1, 0);
    }
  }
  motion.WriteU32(0);
  return worldFile({{&motion, block::kMotionMixer}});
}

// A key of a motion's track as a file codes it after the first: the time since the key before in time steps, the
// position's change in position steps and the turn from the key before as a quaternion whose x, y and z are counted
// in rotation steps, w following from them; each count signed, as the file gives its sign apart.
struct CodedKey {
  int32_t time = 0;
  std::array<int32_t, 3> move = {0, 0, 0};
  std::array<int32_t, 3> turn = {0, 0, 0};
};

// A motion `name` of one track, whose first key stands at `first` at time 0, turned by `firstTurn` (w, x, y, z) and
// scaled by 1 + `firstGrow`, and whose later keys follow as coded, keeping that scale; the last key's time is plain
// seconds, `lastSeconds` after the key before it.
inline std::string keyedMotion(const std::string& name, const std::string& track, std::array<float, 3> first,
                               const std::vector<CodedKey>& later, float lastSeconds, float timeStep = 0.25f,
                               float rotationStep = 1.0f / 256, float positionStep = 0.25f,
                               std::array<float, 4> firstTurn = {1, 0, 0, 0}, std::array<float, 3> firstGrow = {}) {
  const auto signs = [](const std::array<int32_t, 3>& v, uint8_t firstBit) {
    uint8_t bits = 0;
    for (int a = 0; a < 3; ++a)
      if (v[a] < 0) bits |= uint8_t(firstBit << a);
    return bits;
  };
  CQLXBitStream motion;
  motion.WriteString(name);
  motion.WriteU32(1);
  motion.WriteF32(timeStep);
  motion.WriteF32(rotationStep);
  motion.WriteString(track);
  motion.WriteU32(uint32_t(later.size() + 1));
  motion.WriteF32(positionStep);
  motion.WriteF32(1.0f / 32);
  // Time, position, rotation w x y z, scale as deltas from 1.
  for (const float value : {0.0f, first[0], first[1], first[2], firstTurn[0], firstTurn[1], firstTurn[2], firstTurn[3],
                            firstGrow[0], firstGrow[1], firstGrow[2]}) {
    motion.WriteF32(value);
  }
  for (size_t k = 0; k < later.size(); ++k) {
    const CodedKey& key = later[k];
    if (k + 1 == later.size()) {
      motion.WriteF32(lastSeconds);
    } else {
      motion.WriteCompressedU8(1, key.time < 0 ? 1 : 0);
      motion.WriteCompressedU32(2, uint32_t(std::abs(key.time)));
    }
    motion.WriteCompressedU8(3, signs(key.move, 1));
    for (const int32_t d : key.move) motion.WriteCompressedU32(4, uint32_t(std::abs(d)));
    // The turn's w is positive; its x, y and z signs are bits 1, 2 and 3.
    motion.WriteCompressedU8(5, signs(key.turn, 2));
    for (const int32_t d : key.turn) motion.WriteCompressedU32(6, uint32_t(std::abs(d)));
    motion.WriteCompressedU8(7, 0);
    for (int axis = 0; axis < 3; ++axis) motion.WriteCompressedU32(8, 0);
  }
  motion.WriteU32(0);
  return worldFile({{&motion, block::kMotionMixer}});
}

}  // namespace ruvi::skinned_world
