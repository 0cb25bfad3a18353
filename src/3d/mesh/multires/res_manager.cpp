/*
 * Walks progressive meshes up and down their step lists by rewriting face corners in place and
 * adjusting the counts in use. The group manager turns a group resolution into a step count for
 * each mesh and passes the difference to that mesh's manager, which fetches the mesh and its step
 * data through its owner. Two counters per mesh, steps applied and face updates applied, must move
 * together. Binding sets them without touching the mesh, so the mesh must already stand where they
 * say.
 */
#include "3d/mesh/multires/res_manager.h"

#include <algorithm>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

namespace {

// Writes the vertex a face update gives a corner, unless the update names something outside the mesh.
void moveCorner(QLXMesh& mesh, QLXFaceIter& faces, const QLXFaceUpdate& update, uint32_t vertex) {
  // Both vertices are tested whichever one is written, so an update passed over on the way up is
  // passed over on the way down too. The bound is the capacity, not the count in use, because a
  // step's updates may name vertices whose count is raised only after the loop.
  if (update.corner > 2 || update.newVertex >= mesh.GetMaxNumVertices() || update.oldVertex >= mesh.GetMaxNumVertices())
    return;
  if (QLXMeshFace* face = faces.Index(update.face)) (*face)[update.corner] = uint16_t(vertex);
}

}  // namespace

QLXRESULT QLXResManager::Initialize(QLXMultiResManager* owner, uint32_t meshIndex) {
  owner_ = owner;
  meshIndex_ = meshIndex;
  const QLXUpdates* updates = GetUpdates();
  resolution_ = updates ? uint32_t(updates->changes.size()) : 0;
  // The cursor stands just past the last update applied. With two steps of 4 and 6 updates it
  // becomes 10, and the first undo reads entry 9.
  cursor_ = updates ? uint32_t(updates->faceUpdates.size()) : 0;
  return qlx::kOk;
}

QLXRESULT QLXResManager::InitializeAtZero(QLXMultiResManager* owner, uint32_t meshIndex) {
  owner_ = owner;
  meshIndex_ = meshIndex;
  resolution_ = cursor_ = 0;
  return qlx::kOk;
}

QLXRESULT QLXResManager::GetMesh(QLXMesh* expected, QLXMesh** out) {
  if (!out) return qlx::kNullPointer;
  QLXMesh* mesh = boundMesh();
  // The counters describe the mesh bound before, so another mesh needs them set afresh; the mesh
  // itself is not altered here.
  if (mesh != expected) {
    const QLXRESULT result = Initialize(owner_, meshIndex_);
    if (qlxFailed(result)) return result;
  }
  *out = mesh;
  return qlx::kOk;
}

const QLXUpdates* QLXResManager::GetUpdates() const {
  const QLXUpdatesGroup* updates = owner_ ? owner_->GetUpdatesGroup() : nullptr;
  return updates ? updates->GetUpdates(meshIndex_) : nullptr;
}

uint32_t QLXResManager::GetMaxResolution() const {
  const QLXUpdates* updates = GetUpdates();
  return updates ? uint32_t(updates->changes.size()) : 0;
}

void QLXResManager::SetResolution(uint32_t r) {
  if (r > resolution_)
    IncreaseResolution(r - resolution_);
  else if (r < resolution_)
    DecreaseResolution(resolution_ - r);
}

QLXMesh* QLXResManager::boundMesh() const {
  QLXMeshGroup* group = owner_ ? owner_->GetBoundGroup() : nullptr;
  return group ? group->GetMesh(meshIndex_) : nullptr;
}

uint32_t QLXResManager::IncreaseResolution(uint32_t steps) {
  QLXMesh* mesh = boundMesh();
  const QLXUpdates* updates = GetUpdates();
  if (!mesh || !updates) return 0;
  uint32_t faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
  QLXFaceIter faceIter;
  mesh->GetFaceIter(faceIter);
  uint32_t done = 0;
  for (; done < steps && resolution_ < updates->changes.size(); ++done) {
    const QLXResolutionChange& change = updates->changes[resolution_];
    // The limits are tested before any corner moves, so a step is applied whole or not at all. The
    // sums are widened to 64 bits because a wrapped 32-bit sum could pass as small.
    if (change.numFaceUpdates > updates->faceUpdates.size() - cursor_ ||
        uint64_t(vertices) + change.numVertices > mesh->GetMaxNumVertices() ||
        uint64_t(faces) + change.numFaces > mesh->GetMaxNumFaces())
      break;
    for (uint32_t i = 0; i < change.numFaceUpdates; ++i) {
      const QLXFaceUpdate& update = updates->faceUpdates[cursor_ + i];
      moveCorner(*mesh, faceIter, update, update.newVertex);
    }
    cursor_ += change.numFaceUpdates;
    ++resolution_;
    vertices += change.numVertices;
    faces += change.numFaces;
  }
  // Written once after the loop, so the steps that completed are counted even when a later one
  // broke off.
  mesh->SetNumFaces(faces);
  mesh->SetNumVertices(vertices);
  return done;
}

uint32_t QLXResManager::DecreaseResolution(uint32_t steps) {
  QLXMesh* mesh = boundMesh();
  const QLXUpdates* updates = GetUpdates();
  if (!mesh || !updates) return 0;
  uint32_t faces = mesh->GetNumFaces(), vertices = mesh->GetNumVertices();
  QLXFaceIter faceIter;
  mesh->GetFaceIter(faceIter);
  uint32_t done = 0;
  for (; done < steps && resolution_ > 0 && resolution_ <= updates->changes.size(); ++done) {
    const QLXResolutionChange& change = updates->changes[resolution_ - 1];
    if (change.numFaceUpdates > cursor_ || cursor_ > updates->faceUpdates.size() || change.numVertices > vertices ||
        change.numFaces > faces)
      break;
    for (uint32_t i = 1; i <= change.numFaceUpdates; ++i) {
      // Updates are undone last to first. If one step moves a corner from 5 to 7 and then from 7
      // to 9, going backwards restores 7 and then 5; going forwards would leave 7.
      const QLXFaceUpdate& update = updates->faceUpdates[cursor_ - i];
      moveCorner(*mesh, faceIter, update, update.oldVertex);
    }
    cursor_ -= change.numFaceUpdates;
    --resolution_;
    vertices -= change.numVertices;
    faces -= change.numFaces;
  }
  mesh->SetNumFaces(faces);
  mesh->SetNumVertices(vertices);
  return done;
}

std::unique_ptr<QLXMultiResManager> QLXMultiResManager::Create() { return std::make_unique<QLXMultiResManager>(); }

QLXRESULT QLXMultiResManager::bind(QLXMeshGroup* group, QLXUpdatesGroup* updates, bool atZero) {
  if (!group || !updates) return qlx::kNullPointer;
  // Meshes and step data are paired by index, so their counts must agree.
  if (group->GetNumMeshes() != updates->GetNumMeshes()) return qlx::kFailed;
  group_ = group;
  updates_ = updates;
  resolution_ = atZero ? 0 : updates->availableResolution;
  maxResolution_ = updates->finalResolution;
  managers_.clear();
  const uint32_t count = group->GetNumMeshes();
  if (count >= kMaxMeshes || !qlxAllocated([&] { managers_.resize(count); })) {
    managers_.clear();
    return qlx::kOutOfMemory;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const QLXRESULT result = atZero ? managers_[i].InitializeAtZero(this, i) : managers_[i].Initialize(this, i);
    if (qlxFailed(result)) return result;
  }
  return qlx::kOk;
}

QLXRESULT QLXMultiResManager::Initialize(QLXMeshGroup* group, QLXUpdatesGroup* updates) {
  return bind(group, updates, false);
}

QLXRESULT QLXMultiResManager::InitializeAtZero(QLXMeshGroup* group, QLXUpdatesGroup* updates) {
  return bind(group, updates, true);
}

QLXRESULT QLXMultiResManager::GetMeshGroup(QLXMeshGroup* expected, QLXMeshGroup** out) {
  if (!out) return qlx::kNullPointer;
  // A null `expected` while a group is bound fails before bind changes anything, so the old
  // binding stays.
  if (expected != group_) {
    const QLXRESULT result = Initialize(expected, updates_);
    if (qlxFailed(result)) return result;
  }
  *out = group_;
  return qlx::kOk;
}

uint32_t QLXMultiResManager::SetResolution(uint32_t r) {
  const uint32_t target = updates_ ? std::min(r, updates_->availableResolution) : 0;
  // Recorded even when the target equals the current resolution; a revert after such a call moves
  // nothing.
  previous_ = resolution_;
  if (resolution_ < target) {
    for (uint32_t i = 0; i < managers_.size(); ++i) {
      QLXResManager& mesh = managers_[i];
      const uint32_t cur = mesh.GetResolution(), max = mesh.GetMaxResolution();
      // Counts the further steps whose entry lies below the target. With entries 2, 2, 5 and
      // target 3, a mesh at its base goes to step 2.
      uint32_t j = cur;
      while (j < max && updates_->SyncAt(i, j) < target) ++j;
      if (j > cur) mesh.IncreaseResolution(j - cur);
    }
  } else if (target < resolution_) {
    for (uint32_t i = 0; i < managers_.size(); ++i) {
      QLXResManager& mesh = managers_[i];
      const uint32_t cur = mesh.GetResolution();
      // The mirror of the rise: with entries 2, 2, 5 and target 2, a mesh at step 3 drops to 0,
      // since an entry equal to the target is undone.
      uint32_t j = cur;
      while (j > 0 && updates_->SyncAt(i, j - 1) >= target) --j;
      if (j < cur) mesh.DecreaseResolution(cur - j);
    }
  }
  resolution_ = target;
  return target;
}

}  // namespace ruvi
