// The step data of a progressive mesh group. Each resolution step of a mesh appends vertices and faces at the end of
// its buffers and moves some corners of faces it already has; the buffers hold the full resolution from the start.
// The geometry decoder fills this while a file streams in; the resolution managers apply and undo it.
#pragma once

#include <cstdint>
#include <vector>

namespace ruvi {

struct QLXResolutionChange {
  uint32_t numVertices = 0;  // added by the step
  uint32_t numFaces = 0;     // added by the step
  uint32_t numFaceUpdates = 0;
};

// A corner of a face that takes `newVertex` when the step is applied and `oldVertex` when it is undone.
struct QLXFaceUpdate {
  uint32_t face = 0;
  uint32_t corner = 0;
  uint32_t newVertex = 0;
  uint32_t oldVertex = 0;
};

// The steps of one mesh, and their face updates in step order: those of step k follow those of step k - 1, so the
// number of updates applied so far finds the next and the last.
struct QLXUpdates {
  std::vector<QLXResolutionChange> changes;
  std::vector<QLXFaceUpdate> faceUpdates;
};

struct QLXUpdatesGroup {
  static constexpr uint32_t kNever = 0xFFFFFFFF;

  std::vector<QLXUpdates> meshes;
  // Per mesh, one entry per step, non-decreasing: step k of the mesh is applied while the group rises to a target
  // above entry k, and undone while it falls to a target at or below it.
  std::vector<std::vector<uint32_t>> sync;
  // The highest group resolution whose data is present (it grows while a file streams in).
  uint32_t availableResolution = 0;
  // The group resolution once all the data is present; level-of-detail fractions are taken of it.
  uint32_t finalResolution = 0;

  uint32_t GetNumMeshes() const { return uint32_t(meshes.size()); }
  const QLXUpdates* GetUpdates(uint32_t mesh) const { return mesh < meshes.size() ? &meshes[mesh] : nullptr; }
  // Entry `step` of the mesh's table; kNever where the table has none, so that such a step is never applied.
  uint32_t SyncAt(uint32_t mesh, uint32_t step) const {
    return mesh < sync.size() && step < sync[mesh].size() ? sync[mesh][step] : kNever;
  }
};

}  // namespace ruvi
