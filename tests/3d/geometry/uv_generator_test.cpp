// Generated texture coordinates: the projections' ranges, a mesh given more layers, the authored coordinates kept
// and restored, and the refusals of what cannot be mapped.
#include <gtest/gtest.h>

#include <cmath>

#include "3d/geometry/mapping/uv_generator.h"
#include "3d/geometry/primitives/primitive_shape.h"

namespace ruvi {
namespace {

// A plane of 2 by 2 vertices, 4 by 2 across, outward side only.
std::unique_ptr<QLXMeshGroup> plane(uint32_t vertices = 2) {
  // The width is 4 and the length 2, while `vertices` counts along both sides, so 3 gives 9
  // vertices. The group is taken out of the shape before the shape goes out of scope, and the
  // caller owns it.
  CQLXPlanePrimitive shape;
  shape.meshFactory = &QLXMeshInterleavedFactory::Shared();
  shape.facing = kFacingFront;
  shape.width = 4, shape.length = 2, shape.lengthVertices = shape.widthVertices = vertices;
  CQLXPrimitiveGenerator generator;
  generator.Generate(&shape);
  return shape.TakeMeshGroup();
}

// Copies the coordinates out by value, so a result stays usable after the generator has put
// another mesh into the group. When the iterator cannot be had the result is empty, so callers
// that index it rely on the layer being there.
std::vector<QLXVector2> layer(QLXMesh& mesh, uint32_t index) {
  QLXVector2Iter it;
  std::vector<QLXVector2> out;
  if (qlxFailed(mesh.GetTexCoordIter(it, index))) return out;
  for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) out.push_back(*it.Next());
  return out;
}

TEST(UVGenerator, PlanarMappingSpansItsMargins) {
  auto group = plane();
  std::vector<QLXRenderRecord> records(1);
  CQLXUVGenerator generator;
  QLXUVMapSettings settings;
  ASSERT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kOk);
  // The limits start the wrong way round, lows at 1 and highs at 0, so coordinates within 0 to 1
  // pull them to the real ends. With no coordinates at all they would stay there and fail the
  // checks below.
  float lowU = 1, highU = 0, lowV = 1, highV = 0;
  for (const QLXVector2 t : layer(*group->GetMesh(0), 0)) {
    lowU = std::min(lowU, t.u), highU = std::max(highU, t.u), lowV = std::min(lowV, t.v), highV = std::max(highV, t.v);
  }
  EXPECT_FLOAT_EQ(lowU, 0.01f);
  EXPECT_FLOAT_EQ(highU, 0.99f);
  EXPECT_FLOAT_EQ(lowV, 0.01f);
  EXPECT_FLOAT_EQ(highV, 0.99f);
  ASSERT_FALSE(records[0].authoredCoordinates.empty());
  const float authored = records[0].authoredCoordinates[0];
  // The shader that drives the generator notes what it mapped; then mode 6 puts the authored layer back.
  records[0].state.coordinateModes[0] = kUVPlanar;
  settings.mode = kUVNone;
  ASSERT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kOk);
  // The comparison is exact, with no float tolerance, because the layer has to come back from the
  // stored values rather than be computed again.
  EXPECT_EQ(layer(*group->GetMesh(0), 0)[0].u, authored);
}

TEST(UVGenerator, AHigherLayerGivesTheMeshMoreLayers) {
  auto group = plane();
  // Kept only to compare addresses. It must not be read after Generate, which puts a different
  // mesh in its place.
  QLXMesh* before = group->GetMesh(0);
  std::vector<QLXRenderRecord> records(1);
  CQLXUVGenerator generator;
  QLXUVMapSettings settings;
  settings.layer = 2;
  ASSERT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kOk);
  QLXMesh& after = *group->GetMesh(0);
  EXPECT_NE(&after, before);
  EXPECT_EQ(vertex::layerCount(after.GetAttributes()), 3u);
  // Asking for layer 2 takes three layers, 0 to 2. The one in between receives layer 0's
  // coordinates, and only layer 2 holds the new mapping.
  EXPECT_EQ(layer(after, 1)[3], layer(after, 0)[3]);
  EXPECT_NE(layer(after, 2)[3], layer(after, 0)[3]);
  // The record has to follow the replacement, or it would go on naming the mesh that left the
  // group.
  EXPECT_EQ(static_cast<QLXMesh*>(records[0].mesh), &after);
  settings.layer = 8;
  EXPECT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kOutOfRange);
}

TEST(UVGenerator, ProjectionsStayFiniteAndLightMapsNeedTheirInputs) {
  for (const uint32_t mode : {kUVSpherical, kUVCylindrical}) {
    auto group = plane(3);  // the middle vertex sits at the centre of the ranges
    std::vector<QLXRenderRecord> records(1);
    CQLXUVGenerator generator;
    QLXUVMapSettings settings;
    settings.mode = mode;
    ASSERT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kOk);
    // A projection that divides by the distance from the centre would meet a zero there and yield
    // NaN or infinity, which this check catches.
    for (const QLXVector2 t : layer(*group->GetMesh(0), 0)) EXPECT_TRUE(std::isfinite(t.u) && std::isfinite(t.v));
  }
  for (const uint32_t mode : {kUVReflection, kUVDiffuse, kUVSpecular}) {
    auto group = plane();
    std::vector<QLXRenderRecord> records(1);
    CQLXUVGenerator generator;
    QLXUVMapSettings settings;
    settings.mode = mode;
    EXPECT_EQ(generator.Generate(group.get(), &settings, &records), qlx::kNotSupported) << mode;
  }
  QLXUVMapSettings unknown;
  unknown.mode = 9;
  auto group = plane();
  // The mode is refused even though no records are passed.
  EXPECT_EQ(CQLXUVGenerator().Generate(group.get(), &unknown, nullptr), qlx::kNotSupported);
}

TEST(UVGenerator, TheModifierReadsBackWhatItWasGiven) {
  CQLXModifierUVGenerator modifier;
  std::array<float, 16> rows;
  // Sixteen different values, so a swapped or dropped entry shows up.
  for (int i = 0; i < 16; ++i) rows[i] = float(i);
  modifier.SetTextureTransform(rows);
  EXPECT_EQ(modifier.GetTextureTransform(), rows);
}

}  // namespace
}  // namespace ruvi
