// What nodes, models and modifier chains ask of the view they are culled and drawn for. The view's own interface,
// `QLXView`, derives from this one, so that the node tree needs nothing else of views.
#pragma once

#include <cstdint>

#include "3d/base/result.h"
#include "3d/base/unknown.h"

namespace ruvi {

class QLXModel;
class QLXShader;
class QLXView;
struct QLXSphere;

// What a sphere test answers.
enum class QLXSphereTest : uint32_t { Outside = 0, Partly = 1, Inside = 2 };

class QLXViewLink : virtual public QLXUnknown {
 public:
  // Enters a model that passed culling into the view's drawing lists.
  virtual QLXRESULT AddVisibleInstance(QLXModel* model) = 0;
  // Tests a world-space sphere against the view's frustum.
  virtual QLXSphereTest TestSphere(const QLXSphere& sphere) = 0;
  // The shader that draws every mesh in place of the models' own, or null.
  virtual QLXShader* GetOverrideShader() = 0;
  virtual QLXRESULT GetViewportSize(int32_t* width, int32_t* height) = 0;
  // 0 perspective, 1 orthographic.
  virtual QLXRESULT GetProjectionMode(uint32_t* out) = 0;
  // The full vertical angle, in degrees.
  virtual float GetFieldOfView() = 0;
  virtual float GetOrthoHeight() = 0;
  // This view as the interface that shaders are drawn for.
  virtual QLXView* AsView() = 0;
};

}  // namespace ruvi
