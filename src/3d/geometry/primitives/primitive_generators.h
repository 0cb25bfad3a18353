// The sphere, cylinder, plane and box generators: modifiers at the head of a model's chain that make its geometry
// from a handful of parameters. Each keeps one shape description and hands what the tessellator builds to its
// model data; a parameter change marks it dirty, and the next update builds it again.
#pragma once

#include <cstdint>

#include "3d/base/sg_matrix.h"
#include "3d/geometry/primitives/primitive_shape.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"

namespace ruvi {

class QLXPrimitive : public virtual QLXUnknown {
 public:
  // Stored as given; a value above 2 builds the outward side only.
  virtual QLXRESULT SetFacing(uint8_t facing) = 0;
  virtual QLXRESULT GetFacing(uint32_t* out) = 0;
  virtual uint32_t GetPrimitiveOrientation() = 0;
  // Takes effect at the next build.
  virtual QLXRESULT SetPrimitiveOrientation(uint32_t orientation) = 0;
};

// The cylinder's angle getters convert by a factor of their own, which differs from the engine's in its last digit.
inline constexpr float kQlxCylinderRadiansToDegrees = 57.295776f;

// The degrees that the angle setters turn into exactly these radians, or the nearest when none does: what a file
// keeps of a sweep, which the cylinder's own getters would answer a rounding away from.
float settableDegrees(float radians);

template <class Shape>
class CQLXPrimitiveModifier : public CQLXModifier, public QLXPrimitive {
 public:
  QLXRESULT SetSceneGraph(QLXSceneGraph* graph) override;
  Ref<QLXModelData> GetInput() override;
  QLXRESULT Update(QLXModel* model, QLXModifierParam* params) override;
  QLXRESULT Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params, uint32_t lightCount,
                   QLXLight** lights, QLXViewLink* view) override;

  QLXRESULT SetFacing(uint8_t facing) override;
  QLXRESULT GetFacing(uint32_t* out) override;
  uint32_t GetPrimitiveOrientation() override { return shape_.primitiveOrientation; }
  QLXRESULT SetPrimitiveOrientation(uint32_t orientation) override;

  bool dirty() const { return dirty_; }
  const Shape& shape() const { return shape_; }
  // Builds the geometry of the settings now and answers whether they could be built; settings that cannot keep the
  // geometry built before.
  QLXRESULT Build();
  // Puts back the segments of the sweep and of the profile as a refused count found them. Setting the old count
  // again derives them anew, and the sphere's resolution derives other counts than those it is made with.
  void restoreSegments(uint32_t sweep, uint32_t profile) {
    if (shape_.sweepSegments == sweep && shape_.profileSegments == profile) return;
    shape_.sweepSegments = sweep;
    shape_.profileSegments = profile;
    changed();
  }

 protected:
  CQLXPrimitiveModifier();
  // Marks the generator dirty and tells the model data, when the value differs.
  template <class T, class U>
  QLXRESULT change(T& field, U value) {
    if (field == T(value)) return qlx::kOk;
    field = T(value);
    changed();
    return qlx::kOk;
  }
  void changed();
  // Builds the geometry again and hands it to the model data.
  QLXRESULT regenerate();
  // Called once attached, before the first build.
  virtual void attached() {}

  Shape shape_;

 private:
  bool dirty_ = true;
  Ref<CQLXPrimitiveGenerator> tessellator_;
};

class CQLXSphereGenerator final : public CQLXPrimitiveModifier<CQLXSpherePrimitive> {
 public:
  CQLXSphereGenerator();
  float GetRadius() const { return shape_.radius; }
  QLXRESULT SetRadius(float radius) { return change(shape_.radius, radius); }
  float GetStartAngle() const { return shape_.startAngle * kQlxRadiansToDegrees; }
  QLXRESULT SetStartAngle(float degrees);
  float GetEndAngle() const { return shape_.endAngle * kQlxRadiansToDegrees; }
  QLXRESULT SetEndAngle(float degrees);
  uint32_t GetResolution() const { return resolution_; }
  QLXRESULT SetResolution(uint32_t resolution);

 private:
  uint32_t resolution_ = 20;
};

class CQLXCylinderGenerator final : public CQLXPrimitiveModifier<CQLXCylinderPrimitive> {
 public:
  CQLXCylinderGenerator();
  float GetTopRadius() const { return shape_.topRadius; }
  QLXRESULT SetTopRadius(float radius) { return change(shape_.topRadius, radius); }
  float GetBottomRadius() const { return shape_.bottomRadius; }
  QLXRESULT SetBottomRadius(float radius) { return change(shape_.bottomRadius, radius); }
  float GetHeight() const { return shape_.height; }
  QLXRESULT SetHeight(float height) { return change(shape_.height, height); }
  float GetStartAngle() const { return shape_.startAngle * kQlxCylinderRadiansToDegrees; }
  QLXRESULT SetStartAngle(float degrees);
  float GetEndAngle() const { return shape_.endAngle * kQlxCylinderRadiansToDegrees; }
  QLXRESULT SetEndAngle(float degrees);
  bool GetTopCap() const { return shape_.startCap; }
  QLXRESULT SetTopCap(bool on) { return change(shape_.startCap, on ? 1 : 0); }
  bool GetBottomCap() const { return shape_.endCap; }
  QLXRESULT SetBottomCap(bool on) { return change(shape_.endCap, on ? 1 : 0); }
  uint32_t GetNumSegments() const { return shape_.profileSegments; }
  QLXRESULT SetNumSegments(uint32_t segments);
  uint32_t GetResolution() const { return resolution_; }
  QLXRESULT SetResolution(uint32_t resolution);

 private:
  uint32_t resolution_ = 20;
};

class CQLXPlaneGenerator final : public CQLXPrimitiveModifier<CQLXPlanePrimitive> {
 public:
  CQLXPlaneGenerator();
  float GetLength() const { return shape_.length; }
  QLXRESULT SetLength(float length) { return change(shape_.length, length); }
  float GetWidth() const { return shape_.width; }
  QLXRESULT SetWidth(float width) { return change(shape_.width, width); }
  uint32_t GetLengthVertices() const { return shape_.lengthVertices; }
  QLXRESULT SetLengthVertices(uint32_t count) { return change(shape_.lengthVertices, count); }
  uint32_t GetWidthVertices() const { return shape_.widthVertices; }
  QLXRESULT SetWidthVertices(uint32_t count) { return change(shape_.widthVertices, count); }
};

class CQLXBoxGenerator final : public CQLXPrimitiveModifier<CQLXBoxPrimitive> {
 public:
  CQLXBoxGenerator();
  bool GetTop() const { return shape_.startCap; }
  QLXRESULT SetTop(bool on) { return change(shape_.startCap, on ? 1 : 0); }
  bool GetBottom() const { return shape_.endCap; }
  QLXRESULT SetBottom(bool on) { return change(shape_.endCap, on ? 1 : 0); }
  bool GetFront() const { return shape_.front; }
  QLXRESULT SetFront(bool on) { return change(shape_.front, on ? 1 : 0); }
  bool GetBack() const { return shape_.back; }
  QLXRESULT SetBack(bool on) { return change(shape_.back, on ? 1 : 0); }
  bool GetLeft() const { return shape_.left; }
  QLXRESULT SetLeft(bool on) { return change(shape_.left, on ? 1 : 0); }
  bool GetRight() const { return shape_.right; }
  QLXRESULT SetRight(bool on) { return change(shape_.right, on ? 1 : 0); }
  float GetWidth() const { return shape_.width; }
  QLXRESULT SetWidth(float width) { return change(shape_.width, width); }
  float GetHeight() const { return shape_.height; }
  QLXRESULT SetHeight(float height) { return change(shape_.height, height); }
  float GetLength() const { return shape_.length; }
  QLXRESULT SetLength(float length) { return change(shape_.length, length); }
  uint32_t GetWidthVertices() const { return shape_.widthVertices; }
  QLXRESULT SetWidthVertices(uint32_t count);
  uint32_t GetHeightVertices() const { return shape_.heightVertices; }
  QLXRESULT SetHeightVertices(uint32_t count);
  uint32_t GetLengthVertices() const { return shape_.lengthVertices; }
  QLXRESULT SetLengthVertices(uint32_t count);

 private:
  void attached() override;
};

// The default model resource of a new world: a plane generator attached to its scene graph.
QLXRESULT qlxMakeDefaultModelGenerator(QLXSceneGraph* graph, Ref<QLXMarker>* out);

}  // namespace ruvi
