// The simplification engine of the progressive-mesh generator. Every vertex carries a quadric error built from the
// planes of its faces (and of its boundary edges); every edge is a pair in a heap ordered by the error of
// contracting it onto one of its two ends. The cheapest acceptable pair is contracted again and again until none is
// left: one end is removed and its faces are redirected to the other, which does not move. Each contraction is
// handed to a recorder, which writes the update that undoes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/vector.h"
#include "3d/geometry/simplify/fast_heap.h"
#include "3d/geometry/simplify/progressive_mesh.h"

namespace ruvi {

// What a contraction tells its recorder. Faces and vertices are named by their indices in the author mesh.
class QLXContractionRecorder {
 public:
  virtual ~QLXContractionRecorder() = default;
  // `removed` goes onto `kept`; `pairFaces` vanish with it and `remaining` are the other faces around `removed`,
  // whose corners the recorder moves to `kept`. A vertex with nothing left is recorded removed onto itself.
  virtual QLXRESULT RecordContraction(uint32_t kept, uint32_t removed, const std::vector<uint32_t>& pairFaces,
                                      const std::vector<uint32_t>& remaining) = 0;
  virtual QLXRESULT FinishContraction(uint32_t kept, const std::vector<uint32_t>& remaining) = 0;
};

class VertexPairContractor {
 public:
  using Quadric = std::array<float, 16>;

  static constexpr float kMinFaceArea = 1.4210855e-10f;
  static constexpr float kForbidden = 1.7014117e38f;  // the cost of removing a base vertex
  static constexpr float kPostponed = 8.5070587e37f;  // at least the cost of a pair whose contraction flips a face
  static constexpr float kShortEdge = 5.9604645e-7f;

  struct Vertex;
  struct ContractorFace;

  // Up to two faces inline, more in an array.
  class FacePtrSet {
   public:
    uint32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    ContractorFace* operator[](uint32_t i) const { return i < 2 ? inline_[i] : more_[i - 2]; }
    void add(ContractorFace* face);
    void remove(ContractorFace* face);
    bool contains(const ContractorFace* face) const;

   private:
    uint32_t count_ = 0;
    ContractorFace* inline_[2] = {nullptr, nullptr};
    std::vector<ContractorFace*> more_;
  };

  struct Pair {
    FacePtrSet faces;
    Vertex* end[2] = {nullptr, nullptr};  // the one of lower index first
    QLXFastHeap<float, Pair*>::Handle handle = 0;
    float keptEnd = 0;  // 0 keeps end[0], 1 keeps end[1]
    float cost = 0;
    bool materialSeam = false;
    bool alive = true;
    std::unique_ptr<Quadric> boundary;
    Vertex* other(const Vertex* v) const { return end[0] == v ? end[1] : end[0]; }
  };

  // All but the quadric in the first cache line.
  struct Vertex {
    static constexpr uint32_t kBoundary = 1, kBase = 2, kSeam = 4;
    std::vector<Pair*> pairs;
    // While pairs are merged: the kept vertex's pair to this one, valid where `mark` is the current stamp.
    Pair* markedPair = nullptr;
    uint32_t mark = 0;
    uint32_t index = 0;
    uint32_t flags = 0;
    bool recorded = false;
    QLXVector3 position;
    Quadric quadric{};
    bool is(uint32_t flag) const { return (flags & flag) != 0; }
  };

  // What the walks around a vertex read comes first, in one cache line.
  struct ContractorFace {
    Pair* pairs[3] = {nullptr, nullptr, nullptr};
    uint32_t face = 0;
    uint32_t mark = 0;
    bool alive = true;
    float plane[4] = {0, 0, 0, 0};
    // The unit normal of the corners `normalOf`, as the flip test last found it; `usable` is false where an edge
    // was too short to give one. Positions never move, so it holds until the face's corners change.
    bool normalKnown = false, usable = false;
    uint32_t normalOf[3] = {0, 0, 0};
    QLXVector3 normal;
  };

  struct Setup {
    CIAuthorMesh* mesh = nullptr;  // locked for the whole run
    float flipAngle = 89.9f;       // degrees
  };

  // Loads the mesh's positions and position faces and builds the pairs and the heap. kOutOfMemory when that cannot
  // be made.
  QLXRESULT Initialize(const Setup& setup, QLXContractionRecorder* recorder);
  // One contraction; false once nothing is left (or the recorder failed: see Status).
  bool ContractStep();
  // Contracts until nothing is left; false when the recorder failed.
  bool Run();
  QLXRESULT Status() const { return status_; }

  // The live faces around a vertex (their author face indices), at most `limit`.
  void FacesAround(uint32_t vertex, std::vector<uint32_t>& out, uint32_t limit);
  float FlipThreshold() const { return flipThreshold_; }

 private:
  Pair* findOrMakePair(Vertex* a, Vertex* b);
  void computeQuadric(Vertex& v);
  const Quadric& boundaryQuadric(Pair& pair);
  void classify(Pair& pair);
  void evaluate(Pair& pair);
  // Collects the live faces around `v` that are not in `skip` (by mark).
  void collectFaces(Vertex& v, std::vector<ContractorFace*>& out);
  bool acceptable(const Vertex& removed, const Vertex& kept, const std::vector<ContractorFace*>& remaining);
  // The face's unit normal as it stands, false where it has none.
  bool currentNormal(ContractorFace& face, QLXVector3& out);
  // `remaining` are the live faces around the removed end that are not the pair's.
  QLXRESULT contract(Pair* pair, const std::vector<ContractorFace*>& remaining);
  QLXRESULT recordAlone(Vertex& v);
  bool touchesFace(const Vertex& v) const;
  void detach(Vertex& v, Pair* pair);
  QLXVector3 corner(const ContractorFace& face, uint32_t c) const;
  uint32_t cornerIndex(const ContractorFace& face, uint32_t c) const;

  CIAuthorMesh* mesh_ = nullptr;
  QLXContractionRecorder* recorder_ = nullptr;
  const IAuthorFace* positionFaces_ = nullptr;  // the mesh's, which the recorder rewrites
  std::vector<Vertex> vertices_;
  std::deque<Pair> pairs_;
  std::deque<ContractorFace> faces_;
  std::vector<ContractorFace*> faceByIndex_;
  QLXFastHeap<float, Pair*> heap_;
  float flipThreshold_ = 0;
  uint32_t mark_ = 0;
  uint32_t rejections_ = 0;
  Vertex* lastKept_ = nullptr;
  QLXRESULT status_ = qlx::kOk;
  // Reused from one contraction to the next.
  std::vector<ContractorFace*> scratch_, remaining_;
  std::vector<uint32_t> pairFaceIndices_, remainingIndices_;
};

}  // namespace ruvi
