// Paths that particles follow, evaluated by fractions of their length.
#include <gtest/gtest.h>

#include "3d/mesh/path/particle_path.h"

namespace ruvi {
namespace {

TEST(ParticlePath, StraightPathsGoByLength) {
  QLXParticlePath path;
  QLXVector3 at;
  EXPECT_EQ(path.Evaluate(0.5f, &at), qlx::kNotInitialised);
  EXPECT_EQ(path.SetPoints(2, nullptr), qlx::kNullPointer);
  // Segments of length 1 and 3: a quarter of the way is the end of the first.
  const QLXVector3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}};
  ASSERT_EQ(path.SetPoints(3, points), qlx::kOk);
  for (const auto& [t, expected] : {std::pair{0.25f, QLXVector3{1, 0, 0}},
                                    {0.5f, QLXVector3{1, 1, 0}},
                                    {0.0f, QLXVector3{0, 0, 0}},
                                    {2.0f, QLXVector3{1, 3, 0}},
                                    {-1.0f, QLXVector3{0, 0, 0}}}) {
    ASSERT_EQ(path.Evaluate(t, &at), qlx::kOk);
    EXPECT_FLOAT_EQ(at.x, expected.x) << t;
    EXPECT_FLOAT_EQ(at.y, expected.y) << t;
  }
  ASSERT_EQ(path.SetPoints(1, points + 2), qlx::kOk);
  path.Evaluate(0.3f, &at);
  EXPECT_EQ(at, points[2]);
}

TEST(ParticlePath, SmoothPathsPassThroughThePointsAndCloseOnThemselves) {
  QLXParticlePath path;
  path.SetMode(QLXParticlePath::kSmooth);
  const QLXVector3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  ASSERT_EQ(path.SetPoints(4, square), qlx::kOk);
  QLXVector3 at;
  path.Evaluate(1.0f / 3, &at);
  EXPECT_NEAR(at.x, 1, 1e-6);
  EXPECT_NEAR(at.y, 0, 1e-6);
  // Halfway along the last segment the curve bends towards the first point, which follows the last:
  // (-p1 + 9 p2 + 9 p3 - p0) / 16 with p0 the first point.
  path.Evaluate(5.0f / 6, &at);
  EXPECT_NEAR(at.x, (-1 + 9 * 1 + 9 * 0 - 0) / 16.0f, 1e-6);
  EXPECT_NEAR(at.y, (-0 + 9 * 1 + 9 * 1 - 0) / 16.0f, 1e-6);
}

}  // namespace
}  // namespace ruvi
