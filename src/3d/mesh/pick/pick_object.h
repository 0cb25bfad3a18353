// One hit of a ray pick as the scene hands it out: the model, the mesh and face hit, where along the ray, and the
// triangle with its barycentric coordinates.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"
#include "3d/base/vector.h"

namespace ruvi {

class QLXModel;

class QLXPickObject : public virtual QLXUnknown {
 public:
  virtual QLXRESULT GetNormal(QLXVector3* out) const = 0;
  // The hit point (1 - u - v) v0 + u v1 + v v2, which the object also keeps.
  virtual QLXRESULT GetPosition(QLXVector3* out) = 0;
  virtual QLXRESULT GetVertices(QLXVector3* v0, QLXVector3* v1, QLXVector3* v2) const = 0;
  virtual QLXRESULT SetModel(QLXModel* model) = 0;
  // Keeps the triangle and its unit normal.
  virtual QLXRESULT SetVertices(const QLXVector3* v0, const QLXVector3* v1, const QLXVector3* v2) = 0;
  virtual QLXRESULT SetMeshAndFace(uint32_t mesh, uint32_t face) = 0;
  virtual QLXRESULT SetHitParameters(float u, float v, float distance) = 0;
  virtual QLXModel* GetModel() const = 0;
  virtual float GetDistance() const = 0;
  virtual float GetU() const = 0;
  virtual float GetV() const = 0;
  virtual uint32_t GetMeshIndex() const = 0;
  virtual uint32_t GetFaceIndex() const = 0;
};

class CQLXPickObject final : public QLXPickObject {
 public:
  QLXRESULT GetNormal(QLXVector3* out) const override;
  QLXRESULT GetPosition(QLXVector3* out) override;
  QLXRESULT GetVertices(QLXVector3* v0, QLXVector3* v1, QLXVector3* v2) const override;
  QLXRESULT SetModel(QLXModel* model) override;
  QLXRESULT SetVertices(const QLXVector3* v0, const QLXVector3* v1, const QLXVector3* v2) override;
  QLXRESULT SetMeshAndFace(uint32_t mesh, uint32_t face) override;
  QLXRESULT SetHitParameters(float u, float v, float distance) override;
  QLXModel* GetModel() const override { return model_; }
  float GetDistance() const override { return distance_; }
  float GetU() const override { return u_; }
  float GetV() const override { return v_; }
  uint32_t GetMeshIndex() const override { return mesh_; }
  uint32_t GetFaceIndex() const override { return face_; }

 private:
  QLXSGVector position_, normal_, vertices_[3];
  QLXModel* model_ = nullptr;  // not counted: the pick lists live shorter than the scene
  uint32_t mesh_ = 0, face_ = 0;
  float u_ = 0, v_ = 0, distance_ = 0;
};

}  // namespace ruvi
