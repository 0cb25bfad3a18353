// A model takes part in collisions while a collision parameter object is attached to it. The object holds the
// model's settings (enabled, resolve, immovable, the test mode) and two transforms: the committed one, where the
// model was after the last collision step, and the working one, where it wants to be now. Its owner is the
// resource whose geometry the tests use. It is the model's collision companion, which the collision manager asks
// whether the model may move.
#pragma once

#include <cstdint>

#include "3d/base/sg_matrix.h"
#include "3d/base/vector.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/schedule/model_pair.h"

namespace ruvi {

class QLXModel;
class QLXModelData;
class QLXBoundTree;

namespace collision {
// How a model is tested: by its bounding sphere, its root box, or its triangles.
enum Mode : uint32_t { kSphere = 0, kBox = 1, kMesh = 2 };
}  // namespace collision

class QLXPhysicsModifierParam : public virtual QLXModifierParam, public virtual QLXCollisionCompanion {
 public:
  virtual QLXRESULT AttachModel(QLXModel* model) = 0;
  virtual QLXModel* GetAttachedModel() = 0;
  // Reads the attached model's world matrix into both transforms.
  virtual QLXRESULT CaptureTransform() = 0;
  virtual uint32_t GetValue() = 0;
  virtual void SetValue(uint32_t value) = 0;
  // The centre and radius of the model's local vertex bounds.
  virtual QLXRESULT ComputeBoundingSphere() = 0;
  virtual QLXRESULT GetSphereCentre(QLXVector3* out) = 0;
  virtual QLXRESULT GetWorkingMatrix(QLXSGMatrix* out) = 0;
  virtual QLXRESULT GetCommittedMatrix(QLXSGMatrix* out) = 0;
  virtual QLXRESULT SetWorkingMatrix(const QLXSGMatrix* in) = 0;
  virtual QLXRESULT SetCommittedMatrix(const QLXSGMatrix* in) = 0;
  // Rotation by the shorter arc and translation by the factor, keeping the scale of `from`.
  virtual QLXRESULT InterpolateTransform(const QLXSGMatrix& from, const QLXSGMatrix& to, QLXSGMatrix* out,
                                         float factor) = 0;
  // The model data whose geometry the tests use: the owner's input, else that of the model's resource.
  virtual Ref<QLXModelData> GetGeometry() = 0;
  virtual uint32_t GetMode() = 0;
  virtual void SetMode(uint32_t mode) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool GetImmovable() = 0;
  virtual void SetImmovable(bool immovable) = 0;
  virtual bool GetResolve() = 0;
  virtual void SetResolve(bool resolve) = 0;
  virtual bool GetSphereValid() = 0;
  virtual void SetSphereValid(bool valid) = 0;
};

class CQLXPhysicsModifierParam final : public CQLXModifierParam, public QLXPhysicsModifierParam {
 public:
  ~CQLXPhysicsModifierParam() override;

  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  QLXRESULT IsFixed(bool* out) override;

  QLXRESULT AttachModel(QLXModel* model) override;
  // The attached model is not counted: once the pointer that names it is cleared, as when the model leaves its world,
  // this object lets go of it, so that nothing reaches a model that may be gone.
  QLXRESULT SetUserPointer(void* pointer) override;
  QLXModel* GetAttachedModel() override { return model_; }
  QLXRESULT CaptureTransform() override;
  uint32_t GetValue() override { return value_; }
  void SetValue(uint32_t value) override { value_ = value; }
  QLXRESULT ComputeBoundingSphere() override;
  QLXRESULT GetSphereCentre(QLXVector3* out) override;
  QLXRESULT GetWorkingMatrix(QLXSGMatrix* out) override;
  QLXRESULT GetCommittedMatrix(QLXSGMatrix* out) override;
  QLXRESULT SetWorkingMatrix(const QLXSGMatrix* in) override;
  QLXRESULT SetCommittedMatrix(const QLXSGMatrix* in) override;
  QLXRESULT InterpolateTransform(const QLXSGMatrix& from, const QLXSGMatrix& to, QLXSGMatrix* out,
                                 float factor) override;
  Ref<QLXModelData> GetGeometry() override;
  uint32_t GetMode() override { return mode_; }
  void SetMode(uint32_t mode) override { mode_ = mode; }
  bool GetEnabled() override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool GetImmovable() override { return immovable_; }
  void SetImmovable(bool immovable) override { immovable_ = immovable; }
  bool GetResolve() override { return resolve_; }
  void SetResolve(bool resolve) override { resolve_ = resolve; }
  bool GetSphereValid() override { return sphereValid_; }
  void SetSphereValid(bool valid) override { sphereValid_ = valid; }

  float GetBoundsRadius() const { return boundsRadius_; }

 private:
  uint32_t value_ = 0;
  QLXSGMatrix committed_;
  QLXSGMatrix working_;
  QLXVector3 boundsCentre_{};
  float boundsRadius_ = 0;
  QLXVector3 sphereCentre_{};
  bool enabled_ = true;
  bool resolve_ = true;
  bool immovable_ = false;
  bool sphereValid_ = false;
  // The centre has been worked out here. A sphere that counts as valid without it, as one whose validity a world file
  // carried, is worked out from the geometry when its centre is first asked for.
  bool centreKnown_ = false;
  uint32_t mode_ = collision::kSphere;
  QLXModel* model_ = nullptr;  // not counted: the model holds this object
};

// The collision parameters attached to a model, or null.
QLXPhysicsModifierParam* paramsOf(QLXModel* model);

}  // namespace ruvi
