// Keeps the rings of a progressive group's adjacency in step with its resolution. Going down one group resolution
// it unlinks the faces that the step removes and splices together the rings of the edges that the step collapses
// into one; going up it does the exact inverse. The splices of each resolution (crack records) and each face's
// collapse corner (in its adjacency record) are either read from a file or computed by Build.
//
// Links and ring positions from a file are checked before they are followed, and every walk around a ring stops
// after as many steps as the adjacency has faces, so bad links cost a skipped change, never a crash or a hang.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "3d/base/result.h"

namespace ruvi {

class QLXMeshGroup;
class QLXMultiResManager;
class QLXNeighborMesh;
class QLXVertexMapGroup;
struct QLXUpdatesGroup;

// A face of the adjacency and the corner opposite one of its edges: where that edge's ring passes the face.
struct QLXRingPosition {
  uint32_t mesh = 0, face = 0, corner = 0;
  friend bool operator==(const QLXRingPosition&, const QLXRingPosition&) = default;
};

// Two ring positions whose successors are exchanged: two rings become one, or one ring containing both becomes two.
struct QLXCrackRecord {
  uint32_t vertex = 0;  // the welded vertex the two edges share; only the build reads it
  QLXRingPosition first, second;
  QLXCrackRecord* next = nullptr;
};

class QLXNeighborResController {
 public:
  // The face flags that the controller keeps in each adjacency record.
  static constexpr uint8_t kCollapseMask = 0x03;  // the collapse corner, kNoCollapse for none
  static constexpr uint8_t kNoCollapse = 3;
  static constexpr uint8_t kPinned = 0x04;
  static constexpr uint8_t kMarked = 0x40;  // only while building

  QLXNeighborResController();
  ~QLXNeighborResController();

  // Computes the crack lists and collapse corners of a group whose meshes and rings stand at the updates'
  // available resolution, and leaves everything there.
  QLXRESULT Build(QLXMeshGroup* group, QLXMultiResManager* manager, QLXNeighborMesh* neighbors,
                  QLXUpdatesGroup* updates, QLXVertexMapGroup* maps);
  // Prepares for crack lists given from outside, at resolution 0 with every mesh at its first step.
  QLXRESULT Initialize(QLXNeighborMesh* neighbors, QLXUpdatesGroup* updates);

  // The head of list r, null when there is none or r lies beyond the last.
  QLXCrackRecord* GetCrackList(uint32_t r) const;
  // Ignored for an r beyond the last list.
  void SetCrackList(uint32_t r, QLXCrackRecord* head);
  // A record that the controller frees with itself.
  QLXCrackRecord* NewCrackRecord();

  // Steps up or down to r, at most the available resolution.
  void SetResolution(uint32_t r);
  void IncreaseResolution();
  void DecreaseResolution();
  uint32_t GetResolution() const { return resolution_; }
  uint32_t GetMaxResolution() const { return maxResolution_; }

  // Exchanges the successors of the record's two positions; a record with a position outside is passed over.
  void Splice(const QLXCrackRecord& record);

 private:
  struct MeshState {
    uint32_t resolution = 0;  // steps applied
    uint32_t cursor = 0;      // face updates applied, while building
    uint32_t previousFaceCount = 0;
    uint32_t faceCount = 0;  // faces linked into rings; [faceCount, previousFaceCount) leave in the step undone
  };
  class Builder;

  bool valid(const QLXRingPosition& at) const;
  QLXRingPosition linkOf(const QLXRingPosition& at) const;
  void setLink(const QLXRingPosition& at, const QLXRingPosition& to);
  uint8_t& faceFlags(uint32_t mesh, uint32_t face);
  // The position whose link leads to `target`, walking from `from`; false when the walk does not get there.
  bool predecessor(const QLXRingPosition& from, const QLXRingPosition& target, QLXRingPosition& found) const;
  void spliceList(uint32_t r);
  void addMeshStep(uint32_t mesh);
  // A face that collapses at `corner` leaves the rings of its two other edges, or, `inserting`, comes back into them.
  void spliceFace(uint32_t mesh, uint32_t face, uint32_t corner, bool inserting);
  uint32_t syncAt(uint32_t mesh, uint32_t step) const;
  uint32_t stepCount(uint32_t mesh) const;
  // No ring is longer than all the faces there are, however many have arrived.
  uint32_t walkLimit() const;

  std::vector<QLXCrackRecord*> crackLists_;
  std::deque<QLXCrackRecord> records_;
  QLXMeshGroup* group_ = nullptr;
  QLXMultiResManager* manager_ = nullptr;
  QLXNeighborMesh* neighbors_ = nullptr;
  QLXUpdatesGroup* updates_ = nullptr;
  uint32_t resolution_ = 0;
  uint32_t maxResolution_ = 0;
  uint32_t meshCount_ = 0;
  std::vector<MeshState> state_;
};

}  // namespace ruvi
