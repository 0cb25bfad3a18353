// The simplification engine of the progressive-mesh generator. Every vertex carries a quadric error built from the
// planes of its faces (and of its boundary edges); every edge is a pair in a heap ordered by the error of
// contracting it onto one of its two ends. The cheapest acceptable pair is contracted again and again until none is
// left: one end is removed and its faces are redirected to the other, which does not move. Each contraction is
// handed to a recorder, which writes the update that undoes it.
//
// Vertices, pairs and faces live in flat arrays and name each other by index; a vertex's pairs are a run of one
// shared pool. Every list keeps a fixed order (a vertex's pairs as they came, a removed face's place taken by the
// last), since the order of the walks decides which of two equal pairs goes first, and so what a saved mesh holds.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "3d/base/result.h"
#include "3d/base/vector.h"
#include "3d/geometry/simplify/fast_heap.h"
#include "3d/geometry/simplify/large_pages.h"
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
  static constexpr float kMinFaceArea = 1.4210855e-10f;
  static constexpr float kForbidden = 1.7014117e38f;  // the cost of removing a base vertex
  static constexpr float kPostponed = 8.5070587e37f;  // at least the cost of a pair whose contraction flips a face
  static constexpr float kShortEdge = 5.9604645e-7f;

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
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  using Lanes = float __attribute__((vector_size(16)));

  // What the walks and the costs read of a vertex, in one cache line. Every quadric is a sum of outer products, so
  // it is symmetric to the bit and its upper triangle says all: rows 00 01 02 03, 11 12 13, 22 23, 33.
  struct alignas(64) Vertex {
    static constexpr uint8_t kBoundary = 1, kBase = 2, kSeam = 4, kRecorded = 8;
    float quadric[10] = {};
    QLXVector3 position;
    // While pairs are merged: the kept vertex's pair to this one, valid where `mark` is the current stamp.
    uint32_t mark = 0, markedPair = kNone;
    uint8_t flags = 0;
  };

  // A vertex's pairs: a run of `pairPool_`.
  struct PairRun {
    uint32_t at = 0, count = 0, room = 0;
  };

  // A pair's faces: the first two inline, and the rest, rarely any, in `moreFaces_` under the pair's index.
  struct FacePtrSet {
    uint32_t first[2] = {kNone, kNone};
    uint32_t count = 0;
  };

  // An edge; its id in the heap is its index.
  struct alignas(32) Pair {
    uint32_t end[2] = {kNone, kNone};  // the one of lower index first
    FacePtrSet faces;
    float cost = 0;
    uint8_t keptEnd = 0;  // 0 keeps end[0], 1 keeps end[1]
    // The end that is not `v`, which must be one of them; without a branch, since which it is is a coin toss.
    uint32_t other(uint32_t v) const { return end[0] ^ end[1] ^ v; }
  };

  // One for each face of the author mesh, named by its index; faces too small to take part have no pairs.
  struct ContractorFace {
    uint32_t pairs[3] = {kNone, kNone, kNone};
    uint32_t mark = 0;
    // The unit normal as the flip test last found it; `usable` is false where an edge was too short to give one.
    // Positions never move, so it holds until the face's corners change.
    QLXVector3 normal;
    bool normalKnown = false, usable = false;
  };

  bool is(uint32_t v, uint8_t flag) const { return (vertices_[v].flags & flag) != 0; }

  // A vertex's pairs, in order.
  const uint32_t* pairsOf(uint32_t v) const { return pairPool_.data() + runs_[v].at; }
  void appendPair(uint32_t v, uint32_t pair);
  void growRun(uint32_t v);
  void detach(uint32_t v, uint32_t pair);

  // A pair's faces: the hole a removal leaves is filled with the last.
  uint32_t faceOf(uint32_t pair, uint32_t i) const {
    return i < 2 ? pairs_[pair].faces.first[i] : moreFaces_.find(pair)->second[i - 2];
  }
  void addFace(uint32_t pair, uint32_t face);
  void removeFace(uint32_t pair, uint32_t face);
  bool hasFace(uint32_t pair, uint32_t face) const;

  uint32_t findOrMakePair(uint32_t a, uint32_t b);
  void computeQuadric(uint32_t v, const std::vector<Lanes>& planes);
  void classify(uint32_t pair);
  void evaluate(uint32_t pair);
  // Collects the live faces around `v`, each once.
  void collectFaces(uint32_t v, std::vector<uint32_t>& out);
  bool acceptable(uint32_t removed, uint32_t kept, const std::vector<uint32_t>& remaining);
  // The face's unit normal as it stands, false where it has none.
  bool currentNormal(uint32_t face, QLXVector3& out);
  // `remaining` are the live faces around the removed end that are not the pair's.
  QLXRESULT contract(uint32_t pair, const std::vector<uint32_t>& remaining);
  QLXRESULT recordAlone(uint32_t v);
  bool touchesFace(uint32_t v) const;

  CIAuthorMesh* mesh_ = nullptr;
  QLXContractionRecorder* recorder_ = nullptr;
  const IAuthorFace* positionFaces_ = nullptr;  // the mesh's, which the recorder rewrites
  const uint32_t* faceMaterials_ = nullptr;
  template <class T>
  using Array = std::vector<T, QLXLargePageAllocator<T>>;
  Array<Vertex> vertices_;
  std::vector<PairRun> runs_;  // per vertex
  Array<uint32_t> pairPool_;
  Array<Pair> pairs_;
  std::unordered_map<uint32_t, std::vector<uint32_t>> moreFaces_;  // by pair, its faces past the second
  Array<ContractorFace> faces_;
  QLXFastHeap<float> heap_;  // pairs by cost
  float flipThreshold_ = 0;
  uint32_t mark_ = 0;
  uint32_t rejections_ = 0;
  uint32_t lastKept_ = kNone;
  QLXRESULT status_ = qlx::kOk;
  // Reused from one contraction to the next.
  std::vector<uint32_t> scratch_, remaining_, pairFaces_;
  // The normals the flip test found for the first of the remaining faces, their corners moved.
  struct Turned {
    QLXVector3 normal;
    bool usable = false;
  };
  std::vector<Turned> turned_;
};

}  // namespace ruvi
