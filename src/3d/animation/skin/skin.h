// The skin deforms a model's meshes with its character's bones. Each render vertex has influences (a bone and a
// weight) and a rest position and normal; per frame every bone's skinning matrix (its absolute matrix times the
// inverse of its rest transform) is cached once, and each vertex becomes the weighted sum of its rest position and
// normal under those matrices.
//
// Weights exist in two forms: a flat array of records that weight generation and the tools edit, sorted by mesh
// and vertex, and the packed form that deformation reads, one block per mesh of packed vertices in ascending
// order, each with its run of influences. Loaders fill the packed form through QLXPackWeights::Append, which
// checks the capacity given when the block was allocated; influences name bones by their index in the character's
// bone table, and deformation skips any that names no bone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXCharacter;
class QLXMeshGroup;
class QLXVertexMapGroup;

struct QLXVertexWeight {
  int32_t meshIndex = 0;
  int32_t boneIndex = 0;  // in the character's bone table
  int32_t vertexIndex = 0;
  float weight = 0;
  float offset[3] = {0, 0, 0};  // rest position in mesh space
  float normalOffset[3] = {0, 0, 0};
};

// The records, and after sorting the index of the first record of each mesh, with the record count last: the
// records of mesh m are [offsets[m], offsets[m + 1]).
class QLXVertexWeights : public std::vector<QLXVertexWeight> {
 public:
  void RebuildMeshOffsets();
  void clear() {
    std::vector<QLXVertexWeight>::clear();
    offsets.clear();
  }
  std::vector<long> offsets;
};

struct QLXInfluence {
  float weight = 0;
  uint32_t bone = 0;
};

struct QLXPackVertex {
  uint32_t vertex = 0;
  QLXVector3 position;  // at rest
  QLXVector3 normal;
  uint32_t first = 0;  // its influences in the block's influence array
  uint32_t count = 0;
};

// The packed weights of one mesh.
class QLXPackWeights {
 public:
  // Room for vertexCount packed vertices and weightCount influences in all; what the block held goes.
  void Allocate(uint32_t vertexCount, uint32_t weightCount);
  // Appends a vertex with its influences. kOutOfRange beyond the allocated room or for count 0; kWrongState when
  // the vertex does not come after the last one packed.
  QLXRESULT Append(uint32_t vertex, QLXVector3 position, QLXVector3 normal, uint32_t count, const uint32_t* bones,
                   const float* weights);

  bool ready() const { return ready_; }
  uint32_t vertexCapacity() const { return vertexCapacity_; }
  uint32_t weightCapacity() const { return weightCapacity_; }
  std::vector<QLXPackVertex>& vertices() { return vertices_; }
  const std::vector<QLXPackVertex>& vertices() const { return vertices_; }
  std::vector<QLXInfluence>& influences() { return influences_; }
  const std::vector<QLXInfluence>& influences() const { return influences_; }
  // Null past the end.
  const QLXPackVertex* vertexAt(size_t i) const { return i < vertices_.size() ? &vertices_[i] : nullptr; }

 private:
  std::vector<QLXPackVertex> vertices_;
  std::vector<QLXInfluence> influences_;
  uint32_t vertexCapacity_ = 0;
  uint32_t weightCapacity_ = 0;
  bool ready_ = false;
};

// The upper three rows of a bone's skinning matrix, row by row; the translation is the last of each row.
struct QLXBoneCache {
  float m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};

struct QLXMeshVertex {
  uint32_t mesh = 0;
  uint32_t vertex = 0;
  friend bool operator==(const QLXMeshVertex&, const QLXMeshVertex&) = default;
};

// Skin preparation reports its stages by name, "" when it is done; one callback serves the whole process.
void qlxSetSkinProgressCallback(std::function<void(const char*)> callback);
void qlxReportSkinProgress(const char* stage);

// Deformation times its phases through one process-wide hook, called with the character, the phase (kCacheStage,
// kBlendStage, kNormalStage) and true before and false after it; absent by default.
inline constexpr uint32_t kCacheStage = 9;
inline constexpr uint32_t kBlendStage = 10;
inline constexpr uint32_t kNormalStage = 11;
void qlxSetSkinStageHook(std::function<void(QLXCharacter&, uint32_t stage, bool start)> hook);

class QLXSkin {
 public:
  // 1 / sqrt(i / kNormalScale) for the squared normal length i / kNormalScale.
  static constexpr int kNormalTableSize = 200;
  static constexpr float kNormalScale = 189;

  QLXSkin();

  // Poses the output meshes from the packed weights and the bones' present transforms. With inUseOnly only the
  // vertices a mesh shows are written; with renormalize the normals are brought back to unit length.
  void DeformMesh(bool renormalize, bool inUseOnly);
  // The packed form from the sorted records, one block per input mesh.
  void PackWeights();
  // The records from the packed form.
  void UnpackWeights();
  // By mesh, then vertex ascending, then bone descending; the offsets are rebuilt.
  void SortWeights();
  static void CopyWeights(std::vector<QLXVertexWeight>& target, const QLXVertexWeights& source);
  // The packed vertex takes its rest position and normal from the input mesh.
  void RefreshPackedVertex(uint32_t mesh, QLXPackVertex& vertex) const;
  // Sorts the records, puts the character in its reference pose, and gives every record its vertex's rest
  // position and normal from the input mesh.
  void CacheVertices();
  // Ties the render vertices that come from one author vertex together. kOutOfRange for a map entry outside the
  // meshes.
  QLXRESULT AdoptVertexMap();
  // The first render vertex of the author vertex that the render vertex comes from (itself for a first copy).
  QLXMeshVertex GetPrimaryVertex(uint32_t mesh, uint32_t vertex) const;
  // The largest distance from the origin of any input vertex; 0 without vertices.
  float LargestInputDistance() const;
  // The normal-length factor of a squared length.
  float normalFactor(float lengthSquared) const;

  std::vector<QLXPackWeights> packed;
  QLXVertexWeights weights;
  std::vector<QLXBoneCache> boneCache;
  // Per mesh and vertex: the other render vertices of the same author vertex (only at the first copy), and the
  // first render vertex of its author vertex.
  std::vector<std::vector<std::vector<QLXMeshVertex>>> duplicates;
  std::vector<std::vector<QLXMeshVertex>> primaries;
  // Per mesh and vertex the author mesh and vertex; the vertex is complemented for every copy but the first.
  std::vector<std::vector<QLXMeshVertex>> authorVertices;

  QLXCharacter* character = nullptr;
  // The rest meshes, the meshes drawn (often the same group) and the map from author to render vertices; none
  // is owned.
  QLXMeshGroup* input = nullptr;
  QLXMeshGroup* output = nullptr;
  const QLXVertexMapGroup* vertexMap = nullptr;
  // What draws the skinned meshes, handed over by the bones manager; opaque here.
  void* renderable = nullptr;

 private:
  float normalTable_[kNormalTableSize];
};

}  // namespace ruvi
