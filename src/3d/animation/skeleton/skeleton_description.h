// A skeleton as the world file describes it: bones one record at a time, and each mesh's vertex weights packed
// vertex by vertex. Reads walk a per-mesh cursor forward, so reading a mesh's vertices in order is cheap; a read
// behind the cursor rewinds it.
//
// Meshes may still be arriving when their weights are packed, so a packed vertex's rest position and normal are
// taken from the mesh only once the mesh is complete (RefreshRestPositions), never at the moment of packing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "3d/base/quaternion.h"
#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXCharacter;

struct QLXBoneInfo {
  enum Flags : uint32_t {
    kActiveX = 1u << 0,   // rotation active about x, y, z: bits 0-2
    kLimitedX = 1u << 3,  // rotation limited about x, y, z: bits 3-5
    kNoAutoLink = 1u << 6,
    kNoJointFitting = 1u << 7,
    kIsLink = 1u << 8,
  };

  std::string name;
  int32_t parent = -1;  // negative: hangs from the character
  float length = 0;
  QLXVector3 displacement;
  QLXQuaternion rotation;
  uint32_t flags = kActiveX | (kActiveX << 1) | (kActiveX << 2);
  float maximum[3] = {0, 0, 0};
  float minimum[3] = {0, 0, 0};
  // Start joint centre, start joint scale, end joint centre, end joint scale; two values each, which are the y
  // and z of the vector (the joint's cross-section), the parts weight generation reads.
  float joints[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  // A world file carries no link target: a link bone read from one names bone 0.
  int32_t linkTarget = 0;
};

// Result of a bone that names a missing parent or link bone, or itself as parent.
inline constexpr QLXRESULT kQlxMissingBone = QLXRESULT(0x8000000Au);

class QLXSkeletonDescription {
 public:
  explicit QLXSkeletonDescription(QLXCharacter* character = nullptr) : character_(character) {}
  void SetCharacter(QLXCharacter* character);

  // Creates the bone at the index, or updates the one there (keeping its place in the tree).
  QLXRESULT SetBoneInfo(uint32_t boneIndex, const QLXBoneInfo& info);
  // The bone's reference pose, limits, flags and joints; kOutOfRange for an index without a bone.
  QLXRESULT GetBoneInfo(uint32_t boneIndex, QLXBoneInfo* out) const;

  // Room for the mesh's packed vertices and weights; kWrongState when the mesh already holds packed vertices.
  QLXRESULT AllocateVertexWeights(uint32_t meshIndex, uint32_t vertexCount, uint32_t weightCount);
  QLXRESULT GetWeightCount(uint32_t meshIndex, uint32_t* out) const;
  // Appends one packed vertex; count 0 does nothing. kOutOfRange for a mesh without room, a full buffer or a
  // bone outside the table; kWrongState for a vertex not after the last one packed.
  QLXRESULT SetVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count, const uint32_t* bones,
                             const float* weights);
  // 0 when the vertex is not packed.
  QLXRESULT GetVertexWeightCount(uint32_t vertexIndex, uint32_t meshIndex, uint32_t* out);
  QLXRESULT GetVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count, uint32_t* bones, float* weights);
  // Overwrites the weights of a vertex already packed, keeping their count.
  QLXRESULT ReplaceVertexWeights(uint32_t vertexIndex, uint32_t meshIndex, uint32_t count, const uint32_t* bones,
                                 const float* weights);

  // The packed vertices packed since the last refresh take their rest position and normal from the skin's input.
  void RefreshRestPositions();

 private:
  struct Cursor {
    uint32_t weightCount = 0;
    bool allocated = false;
    uint32_t lastVertex = 0;
    size_t next = 0;  // the packed vertex the next step reads
    long current = -1;
    size_t refreshed = 0;  // packed vertices whose rest position has been taken
  };

  // Leaves the cursor on the vertex or the next higher one.
  QLXRESULT seek(uint32_t meshIndex, uint32_t vertexIndex);

  QLXCharacter* character_;
  std::vector<Cursor> cursors_ = std::vector<Cursor>(4);
};

}  // namespace ruvi
