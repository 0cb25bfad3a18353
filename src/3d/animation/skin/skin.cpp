/*
 * Deforms a character's meshes by blending bone matrices, and keeps the weights behind that in two
 * forms: a flat list of records for editing and one packed block per mesh for blending. The usual
 * path is to sort the records, cache the rest vertices into them, pack them, and then deform each
 * frame from the blocks. Packing reads the mesh offsets that sorting rebuilds, so changed records
 * reach the output only after both steps. The vertex map tables tie together the copies of one
 * authored vertex, and the hooks and progress callback are shared by all skins in the process.
 */
#include "3d/animation/skin/skin.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "3d/animation/character/character.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/group/vertex_map.h"
#include "3d/mesh/interleaved/mesh_iterators.h"

namespace ruvi {

namespace {

// Packed blocks take at most this much room ahead of their weights.
constexpr uint32_t kMostReserved = 1u << 16;

QLXVector3 toVector(const float v[3]) { return {v[0], v[1], v[2]}; }

void fromVector(float out[3], QLXVector3 v) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

struct MeshAccess {
  QLXVector3Iter positions;
  QLXVector3Iter normals;
  uint32_t inUse = 0;
  uint32_t capacity = 0;
  bool ok = false;
};

// A missing group or mesh gives ok = false, which callers test before touching the iterators.
MeshAccess access(QLXMeshGroup* group, uint32_t m) {
  MeshAccess out;
  QLXMesh* mesh = group ? group->GetMesh(m) : nullptr;
  if (!mesh) return out;
  mesh->GetPositionIter(out.positions);
  mesh->GetNormalIter(out.normals);
  out.inUse = mesh->GetNumVertices();
  out.capacity = mesh->GetMaxNumVertices();
  out.ok = true;
  return out;
}

// The static inside the function is built on first use, so it can be set or called during start-up
// whatever the order of static initialisation. An empty function means no reports.
std::function<void(const char*)>& progressCallback() {
  static std::function<void(const char*)> callback;
  return callback;
}

std::function<void(QLXCharacter&, uint32_t, bool)>& stageHook() {
  static std::function<void(QLXCharacter&, uint32_t, bool)> hook;
  return hook;
}

// Calls the stage hook before and after a phase.
class Stage {
 public:
  Stage(QLXCharacter& character, uint32_t stage) : character_(character), stage_(stage) {
    if (stageHook()) stageHook()(character_, stage_, true);
  }
  ~Stage() {
    if (stageHook()) stageHook()(character_, stage_, false);
  }

 private:
  QLXCharacter& character_;
  uint32_t stage_;
};

}  // namespace

void qlxSetSkinStageHook(std::function<void(QLXCharacter&, uint32_t, bool)> hook) { stageHook() = std::move(hook); }

void qlxSetSkinProgressCallback(std::function<void(const char*)> callback) { progressCallback() = std::move(callback); }

void qlxReportSkinProgress(const char* stage) {
  if (progressCallback()) progressCallback()(stage);
}

// Fills offsets so that mesh m owns the records from offsets[m] up to offsets[m + 1]. It notes
// just the first record that reaches a new highest mesh, so the records must be sorted by mesh.
// Meshes 0, 0, 2 give 0, 2, 2, 3: mesh 1 is empty, and the last value closes mesh 2. Records with
// a negative mesh sort to the front and belong to no range.
void QLXVertexWeights::RebuildMeshOffsets() {
  offsets.clear();
  std::vector<bool> filled;
  for (size_t i = 0; i < size(); ++i) {
    const int32_t mesh = (*this)[i].meshIndex;
    if (mesh < 0) continue;
    if (size_t(mesh) + 1 > offsets.size()) {
      offsets.resize(size_t(mesh) + 1, 0);
      filled.resize(size_t(mesh) + 1, false);
      offsets[size_t(mesh)] = long(i);
      filled[size_t(mesh)] = true;
    }
  }
  offsets.push_back(long(size()));
  // A mesh without records starts and ends where the next one starts.
  for (size_t m = filled.size(); m-- > 0;) {
    if (!filled[m]) offsets[m] = offsets[m + 1];
  }
}

void QLXPackWeights::Allocate(uint32_t vertexCount, uint32_t weightCount) {
  vertices_.clear();
  influences_.clear();
  // The counts come from files: room is checked against them, but memory is taken as the weights arrive.
  vertices_.reserve(std::min(vertexCount, kMostReserved));
  influences_.reserve(std::min(weightCount, kMostReserved));
  vertexCapacity_ = vertexCount;
  weightCapacity_ = weightCount;
  ready_ = true;
}

// The checks come before the first push, so a refused vertex leaves the block as it was. Allocate
// must have set the capacities.
QLXRESULT QLXPackWeights::Append(uint32_t vertex, QLXVector3 position, QLXVector3 normal, uint32_t count,
                                 const uint32_t* bones, const float* weights) {
  if (count == 0 || !bones || !weights) return qlx::kOutOfRange;
  if (vertices_.size() >= vertexCapacity_ || influences_.size() + count > weightCapacity_) return qlx::kOutOfRange;
  // Vertex numbers must rise strictly, because DeformMesh stops at the first one past its limit
  // and would lose any lower number behind it.
  if (!vertices_.empty() && vertex <= vertices_.back().vertex) return qlx::kWrongState;
  vertices_.push_back({vertex, position, normal, uint32_t(influences_.size()), count});
  for (uint32_t i = 0; i < count; ++i) influences_.push_back({weights[i], bones[i]});
  return qlx::kOk;
}

QLXSkin::QLXSkin() {
  // Entry 0 would be a division by zero; as 0 it turns vanishing normals into zero vectors.
  normalTable_[0] = 0;
  for (int i = 1; i < kNormalTableSize; ++i) normalTable_[i] = 1 / std::sqrt(float(i) / kNormalScale);
}

// The table index is cut down to a whole number, so the factor is that of the step at or below the
// real length and normals come out at unit length or slightly over.
float QLXSkin::normalFactor(float lengthSquared) const {
  const float scaled = lengthSquared * kNormalScale;
  // Written as a negation so that NaN is caught too.
  if (!(scaled >= 0)) return 0;
  // Beyond the table (scaled bones) the factor is computed, so that such normals still come out unit length.
  if (scaled >= float(kNormalTableSize)) return 1 / std::sqrt(lengthSquared);
  return normalTable_[int(scaled)];
}

// Writes the present pose into the output meshes. Blending reads the packed blocks alone, and a
// block whose output mesh is missing is skipped.
void QLXSkin::DeformMesh(bool renormalize, bool inUseOnly) {
  if (!output || output->GetNumMeshes() == 0 || (weights.empty() && packed.empty()) || !character) return;
  std::optional<Stage> stage;
  stage.emplace(*character, kCacheStage);
  const auto& bones = character->bones();
  boneCache.resize(bones.size());
  for (size_t b = 0; b < bones.size(); ++b) {
    QLXBoneNode* bone = bones[b];
    if (!bone) continue;
    // Carries a rest vertex into the bone's frame and out again at its present pose. A bone
    // standing at its reference transform gives the identity, so its vertices stay where they were
    // cached.
    const QLXMatrix4x4 skinning = bone->transform.matrix() * bone->share().referenceTransform.inverse();
    float* rows = boneCache[b].m;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) rows[row * 4 + column] = skinning.at(row, column);
    }
  }
  // emplace destroys the old Stage before building the new one, so the hook hears the end of
  // caching before the start of blending.
  stage.emplace(*character, kBlendStage);
  const size_t boneCount = boneCache.size();
  const uint32_t meshes = std::min<uint32_t>(output->GetNumMeshes(), uint32_t(packed.size()));
  for (uint32_t m = 0; m < meshes; ++m) {
    MeshAccess mesh = access(output, m);
    if (!mesh.ok) continue;
    // The limit is either the vertices in use or all the mesh has room for.
    const uint32_t limit = inUseOnly ? mesh.inUse : mesh.capacity;
    const QLXPackWeights& block = packed[m];
    const QLXInfluence* influences = block.influences().data();
    const size_t influenceCount = block.influences().size();
    bool first = true;
    for (const QLXPackVertex& vertex : block.vertices()) {
      // The first vertex of a block is always written.
      if (!first && vertex.vertex >= limit) break;
      first = false;
      const QLXVector3 p = vertex.position;
      const QLXVector3 n = vertex.normal;
      float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
      const size_t end = std::min<size_t>(size_t(vertex.first) + vertex.count, influenceCount);
      for (size_t i = vertex.first; i < end; ++i) {
        const QLXInfluence& influence = influences[i];
        // An influence on a bone outside the table is dropped and its weight is not shared out
        // among the others.
        if (influence.bone >= boneCount) continue;
        const float* c = boneCache[influence.bone].m;
        const float w = influence.weight;
        // The sum is not divided by the total weight, so a vertex's weights must add up to 1; at
        // 0.9 it would be drawn a tenth of the way to the origin. Normals skip the fourth column,
        // because translation must not move a direction.
        px += w * (c[0] * p.x + c[1] * p.y + c[2] * p.z + c[3]);
        py += w * (c[4] * p.x + c[5] * p.y + c[6] * p.z + c[7]);
        pz += w * (c[8] * p.x + c[9] * p.y + c[10] * p.z + c[11]);
        nx += w * (c[0] * n.x + c[1] * n.y + c[2] * n.z);
        ny += w * (c[4] * n.x + c[5] * n.y + c[6] * n.z);
        nz += w * (c[8] * n.x + c[9] * n.y + c[10] * n.z);
      }
      if (QLXVector3* out = mesh.positions.Index(vertex.vertex)) *out = {px, py, pz};
      if (QLXVector3* out = mesh.normals.Index(vertex.vertex)) *out = {nx, ny, nz};
    }
  }
  // Ends the blend stage here, before the early return and before the normal stage begins.
  stage.reset();
  if (!renormalize) return;
  const Stage normals(*character, kNormalStage);
  // Covers the vertices in use of every output mesh, including meshes that have no packed block.
  for (uint32_t m = 0; m < output->GetNumMeshes(); ++m) {
    MeshAccess mesh = access(output, m);
    if (!mesh.ok) continue;
    for (uint32_t v = 0; v < mesh.inUse; ++v) {
      if (QLXVector3* normal = mesh.normals.Index(v)) *normal = *normal * normalFactor(normal->lengthSquared());
    }
  }
}

// Rebuilds every block from the records. Neighbouring records of one vertex merge into one packed
// vertex, which takes its rest position and normal from the first of them, so unsorted records
// would split a vertex into several.
void QLXSkin::PackWeights() {
  packed.clear();
  const uint32_t meshCount = input ? input->GetNumMeshes() : 0;
  packed.resize(meshCount);
  const auto& offsets = weights.offsets;
  const size_t k = offsets.size();
  for (uint32_t m = 0; m < meshCount; ++m) {
    size_t first = 0, end = 0;
    // Offsets are held inside the record list, and a mesh past the last offset gets an empty
    // range: with offsets 0, 2, 2, 3, mesh 5 reads the last one for both ends. Without offsets
    // every block stays empty.
    if (k > 0) {
      first = size_t(std::clamp<long>(offsets[std::min<size_t>(m, k - 1)], 0, long(weights.size())));
      end = size_t(std::clamp<long>(offsets[std::min<size_t>(m + 1, k - 1)], 0, long(weights.size())));
    }
    if (end < first) end = first;
    QLXMesh* mesh = input->GetMesh(m);
    QLXPackWeights& block = packed[m];
    block.Allocate(mesh ? mesh->GetMaxNumVertices() : 0, uint32_t(end - first));
    auto& vertices = block.vertices();
    auto& influences = block.influences();
    for (size_t i = first; i < end; ++i) {
      const QLXVertexWeight& record = weights[i];
      if (record.vertexIndex < 0 || record.boneIndex < 0) continue;
      if (vertices.empty() || vertices.back().vertex != uint32_t(record.vertexIndex)) {
        vertices.push_back({uint32_t(record.vertexIndex), toVector(record.offset), toVector(record.normalOffset),
                            uint32_t(influences.size()), 0});
      }
      influences.push_back({record.weight, uint32_t(record.boneIndex)});
      ++vertices.back().count;
    }
  }
}

// Replaces the records with one per packed influence, repeating the vertex's rest position and
// normal in each. The mesh offsets are not rebuilt here, so SortWeights must follow before the
// records are packed again.
void QLXSkin::UnpackWeights() {
  weights.clear();
  for (size_t m = 0; m < packed.size(); ++m) {
    const QLXPackWeights& block = packed[m];
    for (const QLXPackVertex& vertex : block.vertices()) {
      const size_t end = std::min<size_t>(size_t(vertex.first) + vertex.count, block.influences().size());
      for (size_t i = vertex.first; i < end; ++i) {
        QLXVertexWeight record;
        record.meshIndex = int32_t(m);
        record.boneIndex = int32_t(block.influences()[i].bone);
        record.vertexIndex = int32_t(vertex.vertex);
        record.weight = block.influences()[i].weight;
        fromVector(record.offset, vertex.position);
        fromVector(record.normalOffset, vertex.normal);
        weights.push_back(record);
      }
    }
  }
}

void QLXSkin::SortWeights() {
  // Higher bone numbers come first within a vertex, and the stable sort keeps records that tie on
  // all three keys in their present order.
  std::stable_sort(weights.begin(), weights.end(), [](const QLXVertexWeight& a, const QLXVertexWeight& b) {
    if (a.meshIndex != b.meshIndex) return a.meshIndex < b.meshIndex;
    if (a.vertexIndex != b.vertexIndex) return a.vertexIndex < b.vertexIndex;
    return a.boneIndex > b.boneIndex;
  });
  weights.RebuildMeshOffsets();
}

// Takes the records without their mesh offsets. The source must be a different list from the
// target, since assign may not read from the vector it is filling.
void QLXSkin::CopyWeights(std::vector<QLXVertexWeight>& target, const QLXVertexWeights& source) {
  target.assign(source.begin(), source.end());
}

// Leaves the position or normal as it was where the input mesh has none for this vertex.
void QLXSkin::RefreshPackedVertex(uint32_t mesh, QLXPackVertex& vertex) const {
  MeshAccess rest = access(input, mesh);
  if (!rest.ok) return;
  if (const QLXVector3* p = rest.positions.Index(vertex.vertex)) vertex.position = *p;
  if (const QLXVector3* n = rest.normals.Index(vertex.vertex)) vertex.normal = *n;
}

// Leaves the character in its reference pose, with the transforms stored, so that bones and rest
// vertices agree for joint fitting. The packed blocks keep their old positions until PackWeights
// runs.
void QLXSkin::CacheVertices() {
  SortWeights();
  if (character) {
    character->ResetToReference();
    character->ForEachNodeTransformed(QLXCharacter::kStoreTransforms, {});
  }
  for (QLXVertexWeight& record : weights) {
    if (record.meshIndex < 0 || record.vertexIndex < 0) continue;
    MeshAccess rest = access(input, uint32_t(record.meshIndex));
    if (!rest.ok) continue;
    if (const QLXVector3* p = rest.positions.Index(uint32_t(record.vertexIndex))) fromVector(record.offset, *p);
    if (const QLXVector3* n = rest.normals.Index(uint32_t(record.vertexIndex))) fromVector(record.normalOffset, *n);
  }
}

// Starts with every vertex as its own primary, then links the copies. If an authored vertex 7 has
// entries (0,3), (0,9) and (1,2), then (0,3) is the primary, its duplicates are the other two, and
// both of those point back to it.
QLXRESULT QLXSkin::AdoptVertexMap() {
  const uint32_t meshCount = input ? input->GetNumMeshes() : 0;
  duplicates.assign(meshCount, {});
  primaries.assign(meshCount, {});
  authorVertices.assign(meshCount, {});
  for (uint32_t m = 0; m < meshCount; ++m) {
    QLXMesh* mesh = input->GetMesh(m);
    const uint32_t count = mesh ? mesh->GetMaxNumVertices() : 0;
    duplicates[m].assign(count, {});
    authorVertices[m].assign(count, {});
    primaries[m].resize(count);
    for (uint32_t v = 0; v < count; ++v) primaries[m][v] = {m, v};
  }
  if (!vertexMap) return qlx::kOk;
  for (uint32_t a = 0; a < vertexMap->GetNumMaps(); ++a) {
    const QLXVertexMap* map = vertexMap->GetMap(a);
    for (uint32_t u = 0; u < map->GetNumAuthorVertices(); ++u) {
      const QLXVertexMapEntry* copies = map->GetEntries(u);
      const uint32_t n = map->GetNumEntries(u);
      for (uint32_t c = 0; c < n; ++c) {
        const QLXVertexMapEntry entry = copies[c];
        // Failing here leaves the tables filled up to this entry. The first entry passes this
        // check before later ones index the tables with it.
        if (entry.mesh >= meshCount || entry.vertex >= authorVertices[entry.mesh].size()) return qlx::kOutOfRange;
        if (c == 0) {
          authorVertices[entry.mesh][entry.vertex] = {a, u};
          continue;
        }
        // The complement marks a copy while keeping the author number recoverable: applying ~
        // again gives u.
        authorVertices[entry.mesh][entry.vertex] = {a, ~u};
        duplicates[copies[0].mesh][copies[0].vertex].push_back({entry.mesh, entry.vertex});
        primaries[entry.mesh][entry.vertex] = {copies[0].mesh, copies[0].vertex};
      }
    }
  }
  return qlx::kOk;
}

// A vertex outside the tables, or asked for before AdoptVertexMap has run, counts as its own
// primary.
QLXMeshVertex QLXSkin::GetPrimaryVertex(uint32_t mesh, uint32_t vertex) const {
  if (mesh < primaries.size() && vertex < primaries[mesh].size()) return primaries[mesh][vertex];
  return {mesh, vertex};
}

// Measured from the origin of the mesh coordinates over the vertices in use; 0 when there is no
// input or no vertex.
float QLXSkin::LargestInputDistance() const {
  float largest = 0;
  const uint32_t meshCount = input ? input->GetNumMeshes() : 0;
  for (uint32_t m = 0; m < meshCount; ++m) {
    MeshAccess rest = access(input, m);
    if (!rest.ok) continue;
    for (uint32_t v = 0; v < rest.inUse; ++v) {
      if (const QLXVector3* p = rest.positions.Index(v)) largest = std::max(largest, p->length());
    }
  }
  return largest;
}

}  // namespace ruvi
