// A view's projection settings and the frustum it culls with: defaults, refused values, the round trip between view
// points and camera space, and spheres inside, across and outside the planes of both projections.
#include <gtest/gtest.h>

#include "3d/scene/views/view_frustum.h"
#include "3d/scene/views/view_projection.h"

namespace ruvi {
namespace {

TEST(ViewProjection, StartsWithTheDefaultsAndRefusesValuesOutOfRange) {
  ViewProjection view;
  EXPECT_EQ(view.fieldOfView(), 30);
  EXPECT_EQ(view.orthoHeight, 200);
  EXPECT_EQ(view.nearClip, 1);
  EXPECT_EQ(view.farClip, kLargestFloat);
  EXPECT_EQ(view.SetFieldOfView(181), qlx::kOutOfRange);
  // Zero is accepted although its tangent is zero too: the distances derived from it are held at
  // the largest float instead of becoming infinite.
  EXPECT_EQ(view.SetFieldOfView(0), qlx::kOk);
  EXPECT_EQ(view.focalLength, kLargestFloat);
  EXPECT_EQ(view.projectionDistance, kLargestFloat);
  EXPECT_EQ(view.SetNearClip(0.5f), qlx::kOutOfRange);
  // A far distance equal to the default near distance of 1 is still accepted.
  EXPECT_EQ(view.SetFarClip(1), qlx::kOk);
  EXPECT_EQ(view.SetOrthoHeight(0), qlx::kOutOfRange);
  bool changed = true;
  EXPECT_EQ(view.SetViewportSize(0, 10, &changed), qlx::kOutOfRange);
  EXPECT_EQ(view.SetReferenceSize(-1, 10, &changed), qlx::kOutOfRange);
}

TEST(ViewProjection, AFirstViewportSizeAlsoSetsTheReferenceSize) {
  ViewProjection view;
  bool changed = false;
  ASSERT_EQ(view.SetViewportSize(320, 240, &changed), qlx::kOk);
  EXPECT_TRUE(changed);
  EXPECT_EQ(view.referenceWidth, 320);
  EXPECT_EQ(view.referenceHeight, 240);
  // Half of 240 over tan(15 degrees).
  EXPECT_NEAR(view.focalLength, 447.846f, 1e-3f);
  // Both heights are 240 here, so the viewport and the reference size lead to the same distance.
  EXPECT_NEAR(view.projectionDistance, 447.846f, 1e-3f);
  view.SetViewportSize(640, 480, &changed);
  // Only the first viewport size is copied to the reference size; a later one leaves it at 320.
  EXPECT_EQ(view.referenceWidth, 320);
  EXPECT_EQ(view.viewportAspect, 640.0f / 480.0f);
}

TEST(ViewProjection, ViewPointsGoToCameraSpaceAndBack) {
  for (const uint32_t mode : {projection::kPerspective, projection::kOrthographic}) {
    ViewProjection view;
    view.SetViewportSize(320, 240, nullptr);
    view.mode = mode;
    // The corners are the first and last whole view points, so 319 and 239 rather than the size
    // itself.
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}, {17, 200}}) {
      QLXVector3 point;
      ASSERT_EQ(view.ViewPointToCamera(float(x), float(y), &point), qlx::kOk);
      // The camera looks down -z, so this puts the point 10 ahead, beyond the near distance of 1
      // that the way back insists on. Depth does not shift x or y in an orthographic picture.
      if (mode == projection::kOrthographic) point.z = -10;
      // No tested point has a coordinate of -1, so a result that was never written would show.
      int32_t backX = -1, backY = -1;
      ASSERT_EQ(view.CameraToViewPoint(point, &backX, &backY), qlx::kOk);
      EXPECT_EQ(backX, x);
      EXPECT_EQ(backY, y);
    }
  }
}

TEST(ViewProjection, CameraPointsOutsideThePictureHaveNoViewPoint) {
  ViewProjection view;
  view.SetViewportSize(320, 240, nullptr);
  int32_t x = -1, y = -1;
  EXPECT_EQ(view.CameraToViewPoint({0, 0, -0.5f}, &x, &y), qlx::kTargetAtEye);   // before the near plane
  EXPECT_EQ(view.CameraToViewPoint({0, 0, 1}, &x, &y), qlx::kTargetAtEye);       // behind the camera
  // At depth 10 the picture reaches only about 3.6 to each side: 10 * tan(15 degrees) * 320 / 240.
  EXPECT_EQ(view.CameraToViewPoint({1000, 0, -10}, &x, &y), qlx::kTargetAtEye);  // beside the picture
  // Refused points leave the outputs as they were.
  EXPECT_EQ(x, -1);
}

struct Sphere {
  QLXVector3 centre;
  float radius;
  uint32_t expected;
};

void expectTests(const ViewFrustum& frustum, std::initializer_list<Sphere> spheres) {
  for (const Sphere& s : spheres) {
    // Names the sphere in a failure, since all of them share the one expectation below.
    SCOPED_TRACE(testing::Message() << s.centre.x << " " << s.centre.y << " " << s.centre.z << " r " << s.radius);
    EXPECT_EQ(frustum.TestSphere(s.centre, s.radius), s.expected);
  }
}

TEST(ViewFrustum, PerspectiveSpheresAreInsideAcrossOrOutside) {
  ViewProjection view;
  view.SetViewportSize(100, 100, nullptr);
  view.SetFieldOfView(90);  // planes at 45 degrees on every side
  ViewFrustum frustum;
  frustum.Build(QLXSGMatrix::identityMatrix(), view);
  using namespace spheretest;
  // With planes at 45 degrees the half width equals the depth. At depth 10 a centre at x = 10 lies
  // on the side plane, while one at x = 20 is 10 / sqrt(2), about 7.07, beyond it, more than its
  // radius of 1. The last sphere spans depths 0.9 to 1.3 and so crosses the near distance of 1.
  expectTests(frustum, {{{0, 0, -10}, 1, kInside},
                        {{10, 0, -10}, 1, kPartly},
                        {{20, 0, -10}, 1, kOutside},
                        {{0, -20, -10}, 1, kOutside},
                        {{0, 0, 10}, 1, kOutside},        // behind
                        {{0, 0, -0.5f}, 0.2f, kOutside},  // before the near distance
                        {{0, 0, -1.1f}, 0.2f, kPartly}});

  // The same tests from a camera at (5, 0, 0) turned to look down -x.
  QLXSGMatrix camera;
  // The turn has to come before the move. In the other order the offset of 5 along x would be
  // turned as well, and the camera would end up on the z axis.
  camera.preRotateY(kQlxPi / 2);
  camera.preTranslate(5, 0, 0);
  frustum.Build(camera, view);
  EXPECT_NEAR(frustum.direction.x, -1, 1e-6f);
  // Seen from x = 5, a centre at x = -5 is again 10 ahead, and z now runs sideways, so 0, 10 and
  // 20 repeat the inside, across and outside cases above.
  expectTests(frustum, {{{-5, 0, 0}, 1, kInside}, {{-5, 0, 10}, 1, kPartly}, {{-5, 0, 20}, 1, kOutside}});
}

TEST(ViewFrustum, OrthographicSpheresAreTestedAgainstTheBox) {
  ViewProjection view;
  view.SetViewportSize(100, 100, nullptr);
  view.mode = projection::kOrthographic;  // 200 high, 200 wide
  ViewFrustum frustum;
  frustum.Build(QLXSGMatrix::identityMatrix(), view);
  using namespace spheretest;
  // The box ends at 100 on each side. The tops and bottoms decide: 99 + 0.5 stays within, 100.2 -
  // 0.5 = 99.7 still reaches in, and 101 - 0.5 = 100.5 does not.
  expectTests(frustum, {{{0, 99, -10}, 0.5f, kInside},
                        {{0, 100.2f, -10}, 0.5f, kPartly},
                        {{0, 101, -10}, 0.5f, kOutside},
                        {{-101, 0, -10}, 0.5f, kOutside}});
  uint32_t code = 0;
  frustum.TestSphere({0, 100.2f, -10}, 0.5f, &code);
  // The sphere crosses the plane at y = 100 and is well within the one at y = -100: the crossed
  // plane's bit is clear, the other's set. The mask keeps the remaining planes out of the
  // comparison.
  EXPECT_EQ(code & (outcode::kUpper | outcode::kLower), outcode::kLower);
  frustum.TestSphere({0, 101, -10}, 0.5f, &code);
  // For a sphere wholly outside, the entire code is compared, without a mask.
  EXPECT_EQ(code, outcode::kOutside);
}

}  // namespace
}  // namespace ruvi
