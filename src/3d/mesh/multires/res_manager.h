// Moving a progressive mesh group between resolutions. One `QLXResManager` per mesh applies and undoes that mesh's
// steps, rewriting 16-bit corners and the mesh's counts in use; one `QLXMultiResManager` per group maps a group
// resolution onto every mesh's step count through the synchronisation tables. Nothing is allocated while the
// resolution changes.
//
// Step data from a file is checked as it is used: a face update naming a face, corner or vertex outside its mesh is
// passed over both ways, and a step whose updates run out or whose additions would overflow the mesh's buffers is
// not begun, so a mesh always stands at a whole number of steps with counts within its buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/mesh/multires/updates_group.h"

namespace ruvi {

class QLXMesh;
class QLXMeshGroup;
class QLXMultiResManager;

class QLXResManager {
 public:
  // Binds to a mesh of the owner's group at full resolution: every step of its data applied.
  QLXRESULT Initialize(QLXMultiResManager* owner, uint32_t meshIndex);
  // Binds to a mesh standing at its base.
  QLXRESULT InitializeAtZero(QLXMultiResManager* owner, uint32_t meshIndex);
  // The group's mesh at the bound index; rebinds at full resolution first when it is not `expected`.
  QLXRESULT GetMesh(QLXMesh* expected, QLXMesh** out);
  // Raises or lowers to r steps (the caller keeps r within GetMaxResolution).
  void SetResolution(uint32_t r);
  uint32_t GetResolution() const { return resolution_; }
  uint32_t GetMaxResolution() const;
  const QLXUpdates* GetUpdates() const;
  uint32_t GetFaceUpdateCursor() const { return cursor_; }
  // Apply or undo up to `steps` steps; answer how many were.
  uint32_t IncreaseResolution(uint32_t steps);
  uint32_t DecreaseResolution(uint32_t steps);

 private:
  QLXMesh* boundMesh() const;

  QLXMultiResManager* owner_ = nullptr;
  uint32_t meshIndex_ = 0;
  uint32_t resolution_ = 0;
  uint32_t cursor_ = 0;  // face updates now applied
};

class QLXMultiResManager {
 public:
  static constexpr uint32_t kMaxMeshes = 1u << 27;

  // A manager bound to nothing, unusable until initialised.
  static std::unique_ptr<QLXMultiResManager> Create();

  // For a group whose meshes stand at the available resolution of the updates.
  QLXRESULT Initialize(QLXMeshGroup* group, QLXUpdatesGroup* updates);
  // For a group whose meshes stand at their base.
  QLXRESULT InitializeAtZero(QLXMeshGroup* group, QLXUpdatesGroup* updates);
  // The bound group; rebinds to `expected` at full resolution first when it differs.
  QLXRESULT GetMeshGroup(QLXMeshGroup* expected, QLXMeshGroup** out);
  // Back to the resolution before the last change; twice in a row returns to where it was.
  uint32_t RevertResolution() { return SetResolution(previous_); }
  // Moves every mesh to the steps of group resolution r (at most the available resolution); answers the
  // resolution reached.
  uint32_t SetResolution(uint32_t r);
  uint32_t GetResolution() const { return resolution_; }
  uint32_t GetMaxResolution() const { return maxResolution_; }
  // The manager of mesh i, null beyond the count.
  QLXResManager* GetResManager(uint32_t i) { return i < managers_.size() ? &managers_[i] : nullptr; }
  QLXUpdatesGroup* GetUpdatesGroup() const { return updates_; }
  QLXMeshGroup* GetBoundGroup() const { return group_; }

 private:
  QLXRESULT bind(QLXMeshGroup* group, QLXUpdatesGroup* updates, bool atZero);

  QLXMeshGroup* group_ = nullptr;
  QLXUpdatesGroup* updates_ = nullptr;
  std::vector<QLXResManager> managers_;
  uint32_t previous_ = 0;
  uint32_t resolution_ = 0;
  uint32_t maxResolution_ = 0;
};

}  // namespace ruvi
