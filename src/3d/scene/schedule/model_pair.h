// What the collision manager needs of a pair of colliding models, which the scene's collision detection reports,
// and of a model's collision companion.
#pragma once

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXModelPair : public virtual QLXUnknown {
 public:
  // Index 0 or 1; while the pair is presented swapped, 0 answers the second model and 1 the first.
  virtual QLXRESULT GetModel(uint32_t index, Ref<QLXUnknown>* out) = 0;
  virtual QLXRESULT PresentSwapped(bool swapped) = 0;
  // Whether that side is to be resolved.
  virtual QLXRESULT GetSideFlag(uint32_t side, bool* out) = 0;
  virtual QLXRESULT SetSideFlag(uint32_t side, bool resolve) = 0;
  virtual QLXRESULT ResolveBoth() = 0;
  virtual QLXRESULT ResolveSide(uint32_t side) = 0;
};

// The collision side of a model: a fixed model never moves when it collides.
class QLXCollisionCompanion : public virtual QLXUnknown {
 public:
  virtual QLXRESULT IsFixed(bool* out) = 0;
};

// What a model answers for its collision companion.
class QLXCollisionCompanionSource : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetCollisionCompanion(Ref<QLXCollisionCompanion>* out) = 0;
};

}  // namespace ruvi
