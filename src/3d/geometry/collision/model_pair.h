// One collision found by a model group's sweep: the two models and their bounding trees, a contact point and a
// normal for each side, the time of contact, and the transforms at which the two no longer touch (or touch least).
// Each resolution, one per pair of test modes, steps the models back from the tested configuration towards where
// they started, at most five times, until the contact is gone. Collision handlers read the pair and may clear a
// side's resolve flag; the collision manager then commits the backed-off transforms of the sides that may move.
// The pair list keeps the pairs of one step, a reference on each.
#pragma once

#include <cstdint>
#include <vector>

#include "3d/base/sg_matrix.h"
#include "3d/geometry/collision/collision_param.h"
#include "3d/scene/models/model.h"
#include "3d/scene/schedule/model_pair.h"

namespace ruvi {

class QLXModel;
class QLXBoundTree;

class CQLXModelPair final : public QLXModelPair {
 public:
  static constexpr int32_t kNoContactTime = -1;

  // QLXModelPair, as the collision manager asks it.
  QLXRESULT GetModel(uint32_t index, Ref<QLXUnknown>* out) override;
  QLXRESULT PresentSwapped(bool swapped) override;
  QLXRESULT GetSideFlag(uint32_t side, bool* out) override;
  QLXRESULT SetSideFlag(uint32_t side, bool resolve) override;
  QLXRESULT ResolveBoth() override { return CommitTransforms(); }
  QLXRESULT ResolveSide(uint32_t side) override { return CommitTransform(side); }

  QLXRESULT ComputeContactFromHits(uint32_t flags, QLXSGVector motions[2], const QLXSGMatrix matrices[4]);
  QLXRESULT GetContactPoint(QLXSGVector* out);
  // Model B's side, or A's while presented swapped.
  QLXRESULT GetContactNormal(QLXSGVector* out);
  QLXRESULT GetModel(uint32_t index, QLXModel** out);
  QLXRESULT GetModels(QLXModel** outA, QLXModel** outB);
  QLXRESULT CommitTransforms();
  QLXRESULT CommitTransform(uint32_t index);
  QLXRESULT ResolveByBoxes(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], QLXSGVector boxMin[2],
                           QLXSGVector boxMax[2]);
  QLXRESULT ResolveByProximity(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], const float displacement2[2],
                               uint32_t sphereIndex, float radius);
  QLXRESULT ResolveByMeshes(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2]);
  QLXRESULT ResolveBySpheres(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], const float displacement2[2],
                             const float radius[2], float centreDistance2);
  QLXRESULT SetModels(QLXModel* a, QLXModel* b);
  void SetTimes(float start, float end) { startTime_ = start, endTime_ = end; }
  QLXRESULT SetResolveFlag(uint32_t index, bool value);
  QLXRESULT GetResolveFlag(uint32_t index, bool* out);
  QLXRESULT GetContactTime(uint32_t* out);
  void* GetUserPointer() { return userPointer_; }
  void SetUserPointer(void* pointer) { userPointer_ = pointer; }
  void SetSwapped(bool swapped) { swapped_ = swapped; }
  bool IsSwapped() const { return swapped_; }

  const QLXSGMatrix& GetMatrix(uint32_t index) const { return matrix_[index & 1]; }
  const QLXSGVector& GetNormal(uint32_t index) const { return normal_[index & 1]; }

 private:
  // Both models' parameters, kNotInitialised when either lacks them.
  QLXRESULT params(QLXPhysicsModifierParam* out[2]);
  // The case where neither model moved: the pair stays where it was tested.
  bool unchanged(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2]);
  void keepUnchanged(const QLXSGMatrix cur[2]);
  // Places both models at factor f between prev and cur and sets the contact time.
  QLXRESULT placeAt(QLXPhysicsModifierParam* p[2], const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], float f);
  // Each model's way from prev to cur is its sphere's, and the normals lie along the ways of the models that moved,
  // by their origins' squared displacements.
  void motionNormals(const QLXSGMatrix prev[2], const QLXSGMatrix cur[2], const float displacement2[2],
                     const QLXVector3 centre[2]);

  void* userPointer_ = nullptr;
  QLXBoundTree* tree_[2] = {nullptr, nullptr};
  QLXSGVector contactPoint_{0, 0, 0, 1};
  QLXSGVector normal_[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
  QLXSGMatrix matrix_[2];
  Ref<QLXModel> model_[2];
  bool swapped_ = false;
  bool resolve_[2] = {true, true};
  float startTime_ = 0, endTime_ = 0;
  int32_t contactTime_ = kNoContactTime;
};

class CQLXModelPairList final : public QLXUnknown {
 public:
  static constexpr uint32_t kGrowth = 64;

  QLXRESULT Initialize(uint32_t capacity);
  // The pair with the smallest contact time; 1 when there is one, 0 for an empty list. Pairs whose time cannot be
  // read are removed on the way.
  QLXRESULT GetEarliest(CQLXModelPair** out);
  QLXRESULT GetPair(uint32_t index, CQLXModelPair** out);
  QLXRESULT AddPair(QLXModel* a, QLXModel* b, CQLXModelPair** out, float start, float end);
  QLXRESULT RemovePair(uint32_t index);
  // Earliest contact first; answers the count.
  uint32_t SortByContactTime();
  uint32_t GetCapacity() const { return uint32_t(pairs_.size()); }
  uint32_t GetCount() const { return count_; }

 private:
  std::vector<Ref<CQLXModelPair>> pairs_;
  uint32_t count_ = 0;
  bool initialised_ = false;
};

}  // namespace ruvi
