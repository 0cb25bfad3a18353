/*
 * Moves the edge rings of a mesh group between resolutions by relinking them in place. Going down,
 * each stepping mesh takes faces out of their rings through spliceFace, and then a crack list
 * joins rings that no removed face connects; going up undoes this in the reverse order. A face
 * taken out keeps its own links, and through these it finds its place again. Builder works out the
 * crack lists and collapse corners by stepping the whole group down to 0 and back up.
 */
#include "3d/mesh/multires/neighbor_res_controller.h"

#include <algorithm>
#include <unordered_map>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/mesh/neighbor/neighbor_mesh.h"
#include "3d/mesh/neighbor/position_map.h"
#include "3d/mesh/support/allocation.h"

namespace ruvi {

namespace {

constexpr uint32_t next(uint32_t c) { return (c + 1) % 3; }
constexpr uint32_t prev(uint32_t c) { return (c + 2) % 3; }

bool sameFace(const QLXRingPosition& a, uint32_t mesh, uint32_t face) { return a.mesh == mesh && a.face == face; }

}  // namespace

QLXNeighborResController::QLXNeighborResController() = default;
QLXNeighborResController::~QLXNeighborResController() = default;

uint32_t QLXNeighborResController::syncAt(uint32_t mesh, uint32_t step) const {
  return updates_ ? updates_->SyncAt(mesh, step) : QLXUpdatesGroup::kNever;
}

uint32_t QLXNeighborResController::stepCount(uint32_t mesh) const {
  const QLXUpdates* updates = updates_ ? updates_->GetUpdates(mesh) : nullptr;
  return updates ? uint32_t(updates->changes.size()) : 0;
}

uint32_t QLXNeighborResController::walkLimit() const { return neighbors_ ? neighbors_->GetTotalFaces() : 0; }

bool QLXNeighborResController::valid(const QLXRingPosition& at) const {
  // The record is dereferenced unchecked in linkOf and setLink, so a position read from a link has
  // to pass this test before it is followed.
  return neighbors_ && at.corner < 3 && neighbors_->GetFace(at.mesh, at.face);
}

QLXRingPosition QLXNeighborResController::linkOf(const QLXRingPosition& at) const {
  const QLXNeighborFace& record = *neighbors_->GetFace(at.mesh, at.face);
  return {record.mesh[at.corner], record.face[at.corner], record.nextEdge(at.corner)};
}

void QLXNeighborResController::setLink(const QLXRingPosition& at, const QLXRingPosition& to) {
  neighbors_->GetFace(at.mesh, at.face)->link(at.corner, to.mesh, to.face, to.corner);
}

uint8_t& QLXNeighborResController::faceFlags(uint32_t mesh, uint32_t face) {
  return neighbors_->GetFace(mesh, face)->faceFlags;
}

bool QLXNeighborResController::predecessor(const QLXRingPosition& from, const QLXRingPosition& target,
                                           QLXRingPosition& found) const {
  // Rings are linked one way, so the position before target is found by going round. Starting at
  // target itself works too: a ring of one position answers with that position.
  QLXRingPosition at = from;
  for (uint32_t step = 0; step <= walkLimit(); ++step) {
    if (!valid(at)) return false;
    const QLXRingPosition link = linkOf(at);
    if (link == target) {
      found = at;
      return true;
    }
    at = link;
  }
  return false;
}

QLXRESULT QLXNeighborResController::Initialize(QLXNeighborMesh* neighbors, QLXUpdatesGroup* updates) {
  if (!neighbors || !updates) return qlx::kNullPointer;
  neighbors_ = neighbors;
  updates_ = updates;
  meshCount_ = neighbors->GetNumMeshes();
  resolution_ = 0;
  maxResolution_ = updates->finalResolution;
  // The crack lists come with the resolutions that name them, as a streaming group's arrive.
  crackLists_.clear();
  state_.clear();
  // A failure leaves state_ empty while meshCount_ is not 0, and that pair makes SetResolution and
  // DecreaseResolution do nothing.
  if (!qlxAllocated([&] { state_.assign(meshCount_, MeshState{}); })) {
    state_.clear();
    return qlx::kOutOfMemory;
  }
  return qlx::kOk;
}

QLXCrackRecord* QLXNeighborResController::GetCrackList(uint32_t r) const {
  return r < crackLists_.size() ? crackLists_[r] : nullptr;
}

void QLXNeighborResController::SetCrackList(uint32_t r, QLXCrackRecord* head) {
  if (r > maxResolution_) return;
  if (r >= crackLists_.size() && !qlxAllocated([&] { crackLists_.resize(size_t(r) + 1, nullptr); })) return;
  crackLists_[r] = head;
}

QLXCrackRecord* QLXNeighborResController::NewCrackRecord() {
  QLXCrackRecord* record = nullptr;
  // A deque keeps its elements in place when it grows at the end, so the record pointers in the
  // crack lists stay good.
  qlxAllocated([&] { record = &records_.emplace_back(); });
  return record;
}

void QLXNeighborResController::Splice(const QLXCrackRecord& record) {
  if (!valid(record.first) || !valid(record.second)) return;
  // Both successors are read before either link is written. If p leads to x and q to y, p then
  // leads to y and q to x; a second call puts both back, so one list serves both directions.
  const QLXRingPosition s1 = linkOf(record.first), s2 = linkOf(record.second);
  setLink(record.first, s2);
  setLink(record.second, s1);
}

void QLXNeighborResController::spliceList(uint32_t r) {
  // A list is walked no further than the records there are, should its links run in a circle.
  size_t count = 0;
  for (QLXCrackRecord* record = GetCrackList(r); record && count <= records_.size(); record = record->next, ++count)
    Splice(*record);
}

void QLXNeighborResController::SetResolution(uint32_t r) {
  if (state_.empty() && meshCount_ != 0) return;
  const uint32_t target = updates_ ? std::min(r, updates_->availableResolution) : 0;
  while (resolution_ < target) IncreaseResolution();
  while (resolution_ > target) DecreaseResolution();
}

void QLXNeighborResController::addMeshStep(uint32_t mesh) {
  MeshState& state = state_[mesh];
  const QLXUpdates& updates = *updates_->GetUpdates(mesh);
  const QLXResolutionChange& change = updates.changes[state.resolution];
  if (change.numFaceUpdates > updates.faceUpdates.size()) return;
  ++state.resolution;
  state.cursor += change.numFaceUpdates;
  const uint32_t first = state.faceCount;
  state.faceCount += change.numFaces;
  // Faces come back in ascending order, the opposite of their removal, so each one meets its rings
  // as they were just after it left.
  for (uint32_t f = first; f < state.faceCount; ++f) {
    if (!neighbors_->GetFace(mesh, f)) break;
    const uint32_t corner = faceFlags(mesh, f) & kCollapseMask;
    if (corner != kNoCollapse) spliceFace(mesh, f, corner, true);
  }
}

void QLXNeighborResController::IncreaseResolution() {
  const uint32_t r = resolution_;
  // The list goes first and the meshes follow from last to first, because DecreaseResolution takes
  // the meshes from first to last and the list at the end.
  spliceList(r);
  resolution_ = r + 1;
  if (!updates_) return;
  // A mesh takes at most one step here. A step with sync 4 is applied on the way from 4 to 5, as 4
  // < 5, and undone on the way from 5 to 4, as 4 is not below 4.
  for (uint32_t m = uint32_t(state_.size()); m-- > 0;)
    if (state_[m].resolution < stepCount(m) && syncAt(m, state_[m].resolution) < r + 1) addMeshStep(m);
}

void QLXNeighborResController::DecreaseResolution() {
  if (resolution_ == 0 || (state_.empty() && meshCount_ != 0)) return;
  const uint32_t r = resolution_ - 1;
  resolution_ = r;
  for (uint32_t m = 0; m < state_.size(); ++m) {
    MeshState& state = state_[m];
    if (state.resolution == 0 || state.resolution > stepCount(m) || syncAt(m, state.resolution - 1) < r) continue;
    const QLXResolutionChange& change = updates_->GetUpdates(m)->changes[state.resolution - 1];
    // A step with more faces than are linked would wrap the unsigned faceCount.
    if (change.numFaces > state.faceCount) continue;
    --state.resolution;
    state.cursor -= std::min(state.cursor, change.numFaceUpdates);
    const uint32_t last = state.faceCount;
    state.faceCount -= change.numFaces;
    for (uint32_t f = last; f-- > state.faceCount;) {
      if (!neighbors_->GetFace(m, f)) continue;
      const uint32_t corner = faceFlags(m, f) & kCollapseMask;
      if (corner != kNoCollapse) spliceFace(m, f, corner, false);
    }
  }
  spliceList(r);
}

void QLXNeighborResController::spliceFace(uint32_t mesh, uint32_t face, uint32_t d, bool inserting) {
  // The edge opposite d is the one that collapses, so the two edges that meet at d become one.
  // These are the face's places in the rings of those two.
  const QLXRingPosition own1{mesh, face, next(d)}, own2{mesh, face, prev(d)};
  const QLXRingPosition s1 = linkOf(own1), s2 = linkOf(own2);
  // Taken out, the face's corners are passed over: what led to them leads on to what follows them. Put back, what
  // leads to their followers leads to them again.
  const QLXRingPosition to1 = inserting ? own1 : s1, to2 = inserting ? own2 : s2;
  QLXRingPosition p1, p2;
  // Both predecessors are found before any link is written, so a broken ring skips the face
  // without leaving the other ring half changed.
  if (!predecessor(s1, inserting ? s1 : own1, p1) || !predecessor(s2, inserting ? s2 : own2, p2)) return;
  // For a pinned face each ring is closed on its own and the two are not joined. The pin comes
  // from assignCollapseCorners, for a face that shares two edges with a leaving one.
  if (faceFlags(mesh, face) & kPinned) {
    setLink(p1, to1);
    setLink(p2, to2);
    return;
  }
  // A ring that leads straight back to this face has no other face to join, so at most the other
  // ring needs relinking.
  const bool alone1 = sameFace(s1, mesh, face), alone2 = sameFace(s2, mesh, face);
  if (alone1 && alone2) return;
  if (alone2) {
    setLink(p1, to1);
  } else if (alone1) {
    setLink(p2, to2);
  } else {
    // The crossed links close both gaps and join the rings. With rings F A B and F C, taking F out
    // makes B lead to C and C to A, leaving A B C; going back in, the same crossing makes C and B
    // lead to F again, each in its own ring.
    setLink(p1, to2);
    setLink(p2, to1);
  }
}

// The work of Build: an edge map of the faces now linked, kept up to date while the group is stepped down.
class QLXNeighborResController::Builder {
 public:
  Builder(QLXNeighborResController& controller, const QLXPositionMap& welded) : c_(controller), welded_(welded) {}

  QLXRESULT run();

 private:
  // The smaller vertex goes in the high half, so (7, 3) and (3, 7) give the same key.
  static uint64_t key(uint32_t a, uint32_t b) { return uint64_t(std::min(a, b)) << 32 | std::max(a, b); }
  uint32_t weldedCorner(uint32_t mesh, uint32_t face, uint32_t corner) const;
  const QLXRingPosition* find(uint32_t a, uint32_t b) const {
    const auto it = edges_.find(key(a, b));
    return it == edges_.end() ? nullptr : &it->second;
  }
  // Calls visit(position) for every position of the ring through `start`, start included; false, having stopped,
  // when visit answers false or the ring leads outside or never closes.
  template <class Visit>
  bool walkRing(const QLXRingPosition& start, Visit&& visit) const;
  void setMarks(const QLXRingPosition& start, bool on, const QLXRingPosition* except = nullptr);
  bool edgesDisjoint(uint32_t v, uint32_t x, uint32_t a);
  const QLXFaceUpdate* stepUpdates(uint32_t mesh, uint32_t& count) const;
  QLXRESULT findCracks(uint32_t mesh, uint32_t i);
  void assignCollapseCorners(uint32_t mesh);
  void updateEdgeMap(uint32_t mesh);
  // For a mesh that takes no step previousFaceCount is 0, which makes the range empty.
  bool leaving(uint32_t mesh, uint32_t face) const {
    return mesh < c_.state_.size() && face >= c_.state_[mesh].faceCount && face < c_.state_[mesh].previousFaceCount;
  }

  QLXNeighborResController& c_;
  const QLXPositionMap& welded_;
  std::unordered_map<uint64_t, QLXRingPosition> edges_;
};

uint32_t QLXNeighborResController::Builder::weldedCorner(uint32_t mesh, uint32_t face, uint32_t corner) const {
  QLXMesh* m = c_.group_->GetMesh(mesh);
  if (!m) return QLXPositionMap::kUnwelded;
  QLXFaceIter faces;
  m->GetFaceIter(faces);
  const QLXMeshFace* f = faces.Index(face);
  return f ? welded_.Get(mesh, (*f)[corner]) : QLXPositionMap::kUnwelded;
}

template <class Visit>
bool QLXNeighborResController::Builder::walkRing(const QLXRingPosition& start, Visit&& visit) const {
  QLXRingPosition at = start;
  for (uint32_t step = 0; step <= c_.walkLimit(); ++step) {
    if (!c_.valid(at) || !visit(at)) return false;
    at = c_.linkOf(at);
    if (at == start) return true;
  }
  return false;
}

void QLXNeighborResController::Builder::setMarks(const QLXRingPosition& start, bool on, const QLXRingPosition* except) {
  walkRing(start, [&](const QLXRingPosition& at) {
    if (except && sameFace(at, except->mesh, except->face)) return true;
    uint8_t& flags = c_.faceFlags(at.mesh, at.face);
    flags = on ? flags | kMarked : flags & uint8_t(~kMarked);
    return true;
  });
}

// Tells whether the rings of edges v-x and v-a have no face in common, by marking one and walking
// the other until a marked face turns up. A missing edge or an unclosed second ring answers false,
// so no crack is recorded for it.
bool QLXNeighborResController::Builder::edgesDisjoint(uint32_t v, uint32_t x, uint32_t a) {
  const QLXRingPosition* va = find(v, a);
  const QLXRingPosition* vx = find(v, x);
  if (!va || !vx) return false;
  setMarks(*vx, true);
  const bool apart =
      walkRing(*va, [&](const QLXRingPosition& at) { return !(c_.faceFlags(at.mesh, at.face) & kMarked); });
  // The marks go whatever the answer, as the next test uses the same bit.
  setMarks(*vx, false);
  return apart;
}

const QLXFaceUpdate* QLXNeighborResController::Builder::stepUpdates(uint32_t mesh, uint32_t& count) const {
  const MeshState& state = c_.state_[mesh];
  const QLXUpdates& updates = *c_.updates_->GetUpdates(mesh);
  count = updates.changes[state.resolution - 1].numFaceUpdates;
  // The updates of the last applied step lie just before cursor: with cursor 50 and count 8 they
  // are 42 to 49. A slice that does not fit comes back as null with count 0, and the callers'
  // loops then do nothing.
  if (count > state.cursor || state.cursor > updates.faceUpdates.size()) return count = 0, nullptr;
  return updates.faceUpdates.data() + (state.cursor - count);
}

// Undoing the step moves a face corner from x to a, so edges v-x and v-a become one. Where a face
// lies on both, taking it out can join their rings; where none does, a crack record has to.
QLXRESULT QLXNeighborResController::Builder::findCracks(uint32_t mesh, uint32_t i) {
  uint32_t count = 0;
  const QLXFaceUpdate* updates = stepUpdates(mesh, count);
  for (uint32_t n = 0; n < count; ++n) {
    const QLXFaceUpdate& u = updates[n];
    const uint32_t a = welded_.Get(mesh, u.oldVertex), b = welded_.Get(mesh, u.newVertex);
    if (a == b || a == QLXPositionMap::kUnwelded || b == QLXPositionMap::kUnwelded || u.corner > 2) continue;
    const uint32_t x = weldedCorner(mesh, u.face, u.corner);
    for (uint32_t v : {weldedCorner(mesh, u.face, next(u.corner)), weldedCorner(mesh, u.face, prev(u.corner))}) {
      if (v == QLXPositionMap::kUnwelded || !edgesDisjoint(v, x, a)) continue;
      bool listed = false;
      size_t seen = 0;
      // List i takes one record for each vertex v, however many updates reach it; splicing the
      // same pair of positions twice would part the rings again.
      for (QLXCrackRecord* r = c_.crackLists_[i]; r && seen <= c_.records_.size(); r = r->next, ++seen)
        listed = listed || r->vertex == v;
      if (listed) continue;
      // Both edges were found by edgesDisjoint just before, so the two find calls below cannot
      // give null.
      QLXCrackRecord* record = c_.NewCrackRecord();
      if (!record) return qlx::kOutOfMemory;
      *record = {v, *find(v, x), *find(v, a), c_.crackLists_[i]};
      c_.crackLists_[i] = record;
    }
  }
  return qlx::kOk;
}

// Stores for a leaving face the corner opposite the edge that collapses. It pins other faces that
// share two edges with this one, classes the three edges by what follows the face around them, and
// writes the choice along the chosen ring.
void QLXNeighborResController::Builder::assignCollapseCorners(uint32_t mesh) {
  const MeshState& state = c_.state_[mesh];
  for (uint32_t f = state.faceCount; f < state.previousFaceCount; ++f) {
    if (!c_.neighbors_->GetFace(mesh, f) || (c_.faceFlags(mesh, f) & kPinned)) continue;
    const QLXRingPosition self{mesh, f, 0};
    // Each pair of the face's edges is tried: the ring at k is marked, the one at next(k) is
    // walked, and a marked face met there lies on both.
    for (uint32_t k = 0; k < 3; ++k) {
      setMarks({mesh, f, k}, true, &self);
      walkRing({mesh, f, next(k)}, [&](const QLXRingPosition& at) {
        uint8_t& flags = c_.faceFlags(at.mesh, at.face);
        if ((flags & kMarked) && !sameFace(at, mesh, f)) flags |= kPinned;
        return true;
      });
      setMarks({mesh, f, k}, false);
    }
    uint32_t classes[3];
    // An edge's class is 2 when the walk comes back to this face before meeting an unpinned one, 1
    // when the first unpinned face leaves too, 0 when it stays, and 0xFF when the ring is broken.
    for (uint32_t n = 0; n < 3; ++n) {
      classes[n] = 0xFF;
      walkRing(c_.linkOf({mesh, f, n}), [&](const QLXRingPosition& at) {
        if (sameFace(at, mesh, f)) return classes[n] = 2, false;
        if (c_.faceFlags(at.mesh, at.face) & kPinned) return true;
        classes[n] = leaving(at.mesh, at.face) ? 1 : 0;
        return false;
      });
    }
    // Class 1 is preferred, then class 2, as a collapsing edge takes the faces around it along.
    // Classes 0, 1, 2 choose corner 1; 2, 0, 0 choose corner 0; 0, 0, 0 choose none.
    const uint32_t* chosen = std::find(classes, classes + 3, 1u);
    if (chosen == classes + 3) chosen = std::find(classes, classes + 3, 2u);
    if (chosen == classes + 3) continue;
    walkRing({mesh, f, uint32_t(chosen - classes)}, [&](const QLXRingPosition& at) {
      uint8_t& flags = c_.faceFlags(at.mesh, at.face);
      // Each face gets its own corner on the ring. The walk has checked it to be below 3, so it
      // cannot read as kNoCollapse.
      flags = uint8_t((flags & ~kCollapseMask) | at.corner);
      return true;
    });
  }
}

// Brings the edge map to the coarser resolution while the rings and mesh corners still stand at
// the finer one.
void QLXNeighborResController::Builder::updateEdgeMap(uint32_t mesh) {
  uint32_t count = 0;
  const QLXFaceUpdate* updates = stepUpdates(mesh, count);
  for (uint32_t n = 0; n < count; ++n) {
    const QLXFaceUpdate& u = updates[n];
    const uint32_t a = welded_.Get(mesh, u.oldVertex), b = welded_.Get(mesh, u.newVertex);
    if (a == b || a == QLXPositionMap::kUnwelded || b == QLXPositionMap::kUnwelded || u.corner > 2) continue;
    const uint32_t x = weldedCorner(mesh, u.face, u.corner), y = weldedCorner(mesh, u.face, next(u.corner)),
                   z = weldedCorner(mesh, u.face, prev(u.corner));
    // The face's two edges at the moving corner now end at a instead of x. With corner 0, y is
    // corner 1, and the edge y-a lies opposite corner 2.
    edges_[key(y, a)] = {mesh, u.face, prev(u.corner)};
    edges_[key(z, a)] = {mesh, u.face, next(u.corner)};
    edges_.erase(key(y, x));
    edges_.erase(key(z, x));
  }
  const MeshState& state = c_.state_[mesh];
  for (uint32_t f = state.faceCount; f < state.previousFaceCount; ++f) {
    for (uint32_t k = 0; k < 3; ++k) {
      const auto it = edges_.find(key(weldedCorner(mesh, f, next(k)), weldedCorner(mesh, f, prev(k))));
      if (it == edges_.end()) continue;
      const QLXRingPosition entry = it->second;
      if (entry.mesh >= c_.state_.size() || entry.face < c_.state_[entry.mesh].faceCount) continue;
      QLXRingPosition staying{};
      bool found = false;
      // An entry on a leaving face passes to the first staying face of its ring, and the edge is
      // dropped when there is none.
      walkRing(entry, [&](const QLXRingPosition& at) {
        if (at.mesh < c_.state_.size() && at.face < c_.state_[at.mesh].faceCount)
          return staying = at, found = true, false;
        return true;
      });
      if (found)
        it->second = staying;
      else
        edges_.erase(it);
    }
  }
}

QLXRESULT QLXNeighborResController::Builder::run() {
  // The edges of every face now linked; the first face met keeps an edge.
  for (uint32_t m = 0; m < c_.meshCount_; ++m) {
    const QLXMesh* mesh = c_.group_->GetMesh(m);
    const uint32_t faces = mesh ? std::min(mesh->GetNumFaces(), c_.neighbors_->GetNumFaces(m)) : 0;
    for (uint32_t f = 0; f < faces; ++f) {
      const uint32_t w[3] = {weldedCorner(m, f, 0), weldedCorner(m, f, 1), weldedCorner(m, f, 2)};
      if (std::find(w, w + 3, QLXPositionMap::kUnwelded) != w + 3) continue;
      if (!qlxAllocated([&] {
            // Each edge is filed under the corner opposite it: 0-1 under 2, 1-2 under 0, 2-0 under
            // 1.
            edges_.try_emplace(key(w[0], w[1]), QLXRingPosition{m, f, 2});
            edges_.try_emplace(key(w[1], w[2]), QLXRingPosition{m, f, 0});
            edges_.try_emplace(key(w[2], w[0]), QLXRingPosition{m, f, 1});
          }))
        return qlx::kOutOfMemory;
    }
  }
  for (uint32_t i = c_.maxResolution_; i-- > 0;) {
    std::vector<uint32_t> down;
    for (uint32_t m = 0; m < c_.meshCount_; ++m) {
      MeshState& state = c_.state_[m];
      state.previousFaceCount = 0;
      if (state.resolution == 0 || state.resolution > c_.stepCount(m) || c_.syncAt(m, state.resolution - 1) < i)
        continue;
      const uint32_t added = c_.updates_->GetUpdates(m)->changes[state.resolution - 1].numFaces;
      state.previousFaceCount = state.faceCount;
      // The counts of all stepping meshes are lowered before the passes below, since rings can
      // cross meshes and leaving is asked about faces of other meshes too.
      state.faceCount -= std::min(state.faceCount, added);
      down.push_back(m);
    }
    // The order of the passes matters: cracks are sought in the edge map of the finer resolution,
    // and both the collapse corners and updateEdgeMap walk rings that spliceFace has not changed
    // yet.
    for (uint32_t m : down) {
      const QLXRESULT result = findCracks(m, i);
      if (qlxFailed(result)) return result;
    }
    for (auto m = down.rbegin(); m != down.rend(); ++m) assignCollapseCorners(*m);
    for (uint32_t m : down) updateEdgeMap(m);
    for (uint32_t m : down) {
      MeshState& state = c_.state_[m];
      const QLXUpdates& updates = *c_.updates_->GetUpdates(m);
      // Lowered only now, because stepUpdates looks up the step at resolution - 1.
      --state.resolution;
      const QLXResolutionChange& change = updates.changes[state.resolution];
      if (change.numFaceUpdates > updates.faceUpdates.size()) continue;
      state.cursor -= std::min(state.cursor, change.numFaceUpdates);
      for (uint32_t f = state.previousFaceCount; f-- > state.faceCount;) {
        if (!c_.neighbors_->GetFace(m, f)) continue;
        const uint32_t corner = c_.faceFlags(m, f) & kCollapseMask;
        if (corner != kNoCollapse) c_.spliceFace(m, f, corner, false);
      }
    }
    c_.spliceList(i);
    // Comes last, as weldedCorner reads the group's faces and the passes above need them as they
    // were before this step.
    c_.manager_->SetResolution(i);
  }
  for (uint32_t m = 0; m < c_.meshCount_; ++m) c_.state_[m].previousFaceCount = 0;
  // Climbs back in the order of IncreaseResolution, with the manager alongside. Here r is the
  // resolution reached, hence sync < r.
  for (uint32_t r = 1; r <= c_.maxResolution_; ++r) {
    c_.spliceList(r - 1);
    for (uint32_t m = c_.meshCount_; m-- > 0;)
      if (c_.state_[m].resolution < c_.stepCount(m) && c_.syncAt(m, c_.state_[m].resolution) < r) c_.addMeshStep(m);
    c_.manager_->SetResolution(r);
  }
  return qlx::kOk;
}

QLXRESULT QLXNeighborResController::Build(QLXMeshGroup* group, QLXMultiResManager* manager, QLXNeighborMesh* neighbors,
                                          QLXUpdatesGroup* updates, QLXVertexMapGroup* maps) {
  if (!group || !manager || !neighbors || !updates) return qlx::kNullPointer;
  if (group->GetNumMeshes() != updates->GetNumMeshes() || neighbors->GetNumMeshes() != group->GetNumMeshes())
    return qlx::kFailed;
  group_ = group;
  manager_ = manager;
  neighbors_ = neighbors;
  updates_ = updates;
  meshCount_ = group->GetNumMeshes();
  QLXPositionMap welded;
  QLXRESULT result = maps ? welded.BuildFromVertexMap(*group, *maps) : welded.BuildFromPositions(*group);
  if (qlxFailed(result)) return result;
  resolution_ = maxResolution_ = updates->availableResolution;
  crackLists_.clear();
  state_.clear();
  records_.clear();
  std::vector<MeshState> full;
  if (!qlxAllocated([&] {
        crackLists_.assign(size_t(maxResolution_) + 1, nullptr);
        for (uint32_t m = 0; m < meshCount_; ++m) {
          const QLXUpdates& steps = *updates->GetUpdates(m);
          const QLXMesh* mesh = group->GetMesh(m);
          // The start is the top: all steps and face updates applied, nothing leaving, the mesh's
          // largest face count linked.
          full.push_back({uint32_t(steps.changes.size()), uint32_t(steps.faceUpdates.size()), 0,
                          mesh ? mesh->GetMaxNumFaces() : 0});
        }
      }))
    return qlx::kOutOfMemory;
  state_ = full;
  for (uint32_t m = 0; m < meshCount_; ++m)
    for (uint32_t f = 0; f < neighbors->GetNumFaces(m); ++f) {
      uint8_t& flags = faceFlags(m, f);
      // A pin left by an earlier build would make assignCollapseCorners pass the face over.
      flags = uint8_t((flags & ~(kCollapseMask | kPinned)) | kNoCollapse);
    }
  result = Builder(*this, welded).run();
  // The counters have been moved down and up by run; the saved copy puts them back at the top,
  // also after a failure.
  state_ = full;
  resolution_ = maxResolution_;
  return result;
}

}  // namespace ruvi
