/*
 * Turns a few numbers such as radii, angles and vertex counts into a model's geometry. A typical
 * setter stores its value in shape_ and calls changed(), which marks the generator dirty without
 * building. The next GetInput or Update then runs Build, which has the tessellator fill the shape
 * and hands the resulting mesh group to the model data. SetSceneGraph has to come first, since it
 * supplies the mesh factory and creates the model data; without that data Build answers
 * kNotInitialised.
 */
#include "3d/geometry/primitives/primitive_generators.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"

namespace ruvi {

namespace {

// What a parameter change and a build tell the model data.
constexpr uint32_t kParameterChanged = 0x1;
constexpr uint32_t kGeometryBuilt = 0x6B;
constexpr uint32_t kMirroredOrientation = 3;
constexpr uint32_t kMirroredBoxVertices = 4;
// Given as bits so that the end angle of a new sphere or cylinder equals exactly the constant that
// sweepProfile compares it with when it closes a full turn.
const float kFullTurn = std::bit_cast<float>(0x40C90FDBu);
const float kLargestAngle = 360 * kQlxDegreesToRadians;

// Resolutions far beyond what a mesh can hold are kept from wrapping; the build refuses them.
uint32_t plus(uint32_t value, uint32_t add) { return uint32_t(std::min<uint64_t>(uint64_t{value} + add, UINT32_MAX)); }

}  // namespace

template <class Shape>
CQLXPrimitiveModifier<Shape>::CQLXPrimitiveModifier() : tessellator_(makeRef<CQLXPrimitiveGenerator>()) {}

template <class Shape>
void CQLXPrimitiveModifier<Shape>::changed() {
  dirty_ = true;
  // Before a scene graph is attached there is no model data to tell, and the flag alone remains.
  // The base class's GetInput is named because the override would see the flag just set and build
  // at once, for each setter called.
  if (const Ref<QLXModelData> data = CQLXModifier::GetInput()) data->AddChangeBits(kParameterChanged);
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::SetFacing(uint8_t facing) {
  // Marks the generator dirty even when the value is the one it already holds.
  shape_.facing = facing;
  changed();
  return qlx::kOk;
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::GetFacing(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = shape_.facing;
  return qlx::kOk;
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::SetPrimitiveOrientation(uint32_t orientation) {
  // Without a call to changed() this brings no rebuild by itself; the value waits for one that
  // another setting or a direct Build causes.
  shape_.primitiveOrientation = orientation;
  return qlx::kOk;
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::SetSceneGraph(QLXSceneGraph* graph) {
  if (const QLXRESULT attached = CQLXModifier::SetSceneGraph(graph); qlxFailed(attached)) return attached;
  if (!graph) return qlx::kNullPointer;
  shape_.meshFactory = &QLXMeshInterleavedFactory::Shared();
  // This model data becomes the modifier's own input. Its presence is what changed(), GetInput,
  // Update and Build test to learn whether the generator is attached.
  const auto data = makeRef<CQLXModelData>();
  data->SetModifierChain(this);
  CQLXModifier::SetInput(data.get());
  Ref<QLXCoreServices> services;
  if (const QLXRESULT found = graph->GetCoreServices(&services); qlxFailed(found)) return found;
  // Starts from the shape's own orientation, which stays in force when there are no services or
  // the option cannot be read.
  uint32_t orientation = shape_.primitiveOrientation;
  if (services && qlxSucceeded(services->GetOptionValue(&orientation))) shape_.primitiveOrientation = orientation;
  // The hook runs after the orientation is settled, because the box's version tests it, and before
  // the first build, so that the counts it sets are part of that build.
  attached();
  return regenerate();
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::Build() {
  // The override of GetInput would call regenerate() while dirty_ is still set and so come back
  // here without end; the base version just returns the data.
  const Ref<QLXModelData> data = CQLXModifier::GetInput();
  if (!data) return qlx::kNotInitialised;
  const QLXRESULT generated = tessellator_->Generate(&shape_);
  if (qlxSucceeded(generated)) {
    // A successful build can still give no group, as for a box with all six sides off. The model
    // data is then handed null, which removes the old geometry, and a box leaves its bounds as
    // they were.
    std::unique_ptr<QLXMeshGroup> group = shape_.TakeMeshGroup();
    const bool built = group != nullptr;
    data->SetMeshGroup(std::move(group), sceneGraph());
    data->AddChangeBits(kGeometryBuilt);
    if (built || shape_.type != QLXShapeType::Box) data->InvalidateBounds();
  }
  // Cleared after a failure too, so settings that cannot be built are tried once and not again at
  // each update, until a setter calls changed().
  dirty_ = false;
  return generated;
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::regenerate() {
  // A build that fails keeps the geometry the model had.
  const QLXRESULT built = Build();
  return built == qlx::kNotInitialised ? built : qlx::kOk;
}

template <class Shape>
Ref<QLXModelData> CQLXPrimitiveModifier<Shape>::GetInput() {
  // Whoever asks for the model data gets geometry that matches the latest settings, without
  // waiting for an update.
  if (dirty_ && CQLXModifier::GetInput()) regenerate();
  return CQLXModifier::GetInput();
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::Update(QLXModel* model, QLXModifierParam* params) {
  if (dirty_ && CQLXModifier::GetInput()) regenerate();
  return updateNext(model, params);
}

template <class Shape>
QLXRESULT CQLXPrimitiveModifier<Shape>::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                               uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  return renderNext(layer, model, params, lightCount, lights, view);
}

// The template's members are defined in this source file, so each shape must be instantiated here
// for other files to link against it; a new shape needs its own line.
template class CQLXPrimitiveModifier<CQLXSpherePrimitive>;
template class CQLXPrimitiveModifier<CQLXCylinderPrimitive>;
template class CQLXPrimitiveModifier<CQLXPlanePrimitive>;
template class CQLXPrimitiveModifier<CQLXBoxPrimitive>;

namespace {

// Converts degrees and checks them against the range and the other end of the sweep.
QLXRESULT angleFromDegrees(float degrees, float* radians) {
  *radians = degrees * kQlxDegreesToRadians;
  return *radians < 0 || *radians > kLargestAngle ? qlx::kOutOfRange : qlx::kOk;
}

}  // namespace

float settableDegrees(float radians) {
  // The conversion is monotonic, so the degrees sought lie a few units in the last place from the quotient.
  constexpr int kMostSteps = 8;
  // The multiplication rounds, so this quotient may not convert back to the same radians. The loop
  // tries the quotient itself, then one float further below and above at each step, up to seven
  // away on either side, and falls back on the quotient.
  const float guess = radians * kQlxRadiansToDegrees;
  if (!std::isfinite(guess)) return guess;
  float below = guess, above = guess;
  for (int step = 0; step < kMostSteps; ++step) {
    if (below * kQlxDegreesToRadians == radians) return below;
    if (above * kQlxDegreesToRadians == radians) return above;
    below = std::nextafter(below, -INFINITY);
    above = std::nextafter(above, INFINITY);
  }
  return guess;
}

CQLXSphereGenerator::CQLXSphereGenerator() {
  shape_.radius = 25;
  // These counts go with resolution 20 but are not what SetResolution derives from it, which would
  // be 23 and 15. Setting 20 on a new sphere returns early and keeps the 20 profile segments.
  shape_.sweepSegments = 23;
  shape_.profileSegments = 20;
  shape_.endAngle = kFullTurn;
}

QLXRESULT CQLXSphereGenerator::SetStartAngle(float degrees) {
  float radians;
  // The two ends may meet but not cross, so the order of calls matters: to move a sweep of 0 to 90
  // degrees to 120 to 180, the end must be set first, since a start of 120 is refused while the
  // end is 90.
  if (qlxFailed(angleFromDegrees(degrees, &radians)) || radians > shape_.endAngle) return qlx::kOutOfRange;
  return change(shape_.startAngle, radians);
}

QLXRESULT CQLXSphereGenerator::SetEndAngle(float degrees) {
  float radians;
  if (qlxFailed(angleFromDegrees(degrees, &radians)) || radians < shape_.startAngle) return qlx::kOutOfRange;
  shape_.endAngle = radians;
  changed();
  return qlx::kOk;
}

QLXRESULT CQLXSphereGenerator::SetResolution(uint32_t resolution) {
  if (resolution < 1) return qlx::kOutOfRange;
  if (resolution == resolution_) return qlx::kOk;
  resolution_ = resolution;
  shape_.sweepSegments = plus(resolution, 3);
  // Two thirds of the sweep, rounded down: resolution 30 gives 33 sweep and 22 profile segments.
  // The product is taken in 64 bits because the sweep count may be as large as UINT32_MAX.
  shape_.profileSegments = uint32_t(uint64_t{2} * shape_.sweepSegments / 3);
  changed();
  return qlx::kOk;
}

CQLXCylinderGenerator::CQLXCylinderGenerator() {
  shape_.topRadius = shape_.bottomRadius = 25;
  shape_.height = 50;
  shape_.startCap = shape_.endCap = 1;
  shape_.profileSegments = 2;
  shape_.sweepSegments = 22;
  shape_.endAngle = kFullTurn;
}

QLXRESULT CQLXCylinderGenerator::SetStartAngle(float degrees) {
  float radians;
  if (qlxFailed(angleFromDegrees(degrees, &radians)) || radians > shape_.endAngle) return qlx::kOutOfRange;
  return change(shape_.startAngle, radians);
}

QLXRESULT CQLXCylinderGenerator::SetEndAngle(float degrees) {
  float radians;
  if (qlxFailed(angleFromDegrees(degrees, &radians)) || radians < shape_.startAngle) return qlx::kOutOfRange;
  return change(shape_.endAngle, radians);
}

QLXRESULT CQLXCylinderGenerator::SetNumSegments(uint32_t segments) {
  if (segments < 1) return qlx::kOutOfRange;
  return change(shape_.profileSegments, segments);
}

QLXRESULT CQLXCylinderGenerator::SetResolution(uint32_t resolution) {
  if (resolution < 1) return qlx::kOutOfRange;
  if (resolution == resolution_) return qlx::kOk;
  resolution_ = resolution;
  // Resolution 20 gives the 22 segments that the constructor sets, so here the default and the
  // derived count agree.
  shape_.sweepSegments = plus(resolution, 2);
  changed();
  return qlx::kOk;
}

CQLXPlaneGenerator::CQLXPlaneGenerator() {
  shape_.length = shape_.width = 1;
  // Two vertices each way is the smallest grid that BuildPlaneGrid accepts: one cell of two
  // triangles.
  shape_.lengthVertices = shape_.widthVertices = 2;
}

CQLXBoxGenerator::CQLXBoxGenerator() { shape_.width = shape_.height = shape_.length = 50; }

QLXRESULT CQLXBoxGenerator::SetWidthVertices(uint32_t count) {
  // A grid needs two vertices along an edge to have a cell between them.
  return count < 2 ? qlx::kOutOfRange : change(shape_.widthVertices, count);
}

QLXRESULT CQLXBoxGenerator::SetHeightVertices(uint32_t count) {
  return count < 2 ? qlx::kOutOfRange : change(shape_.heightVertices, count);
}

QLXRESULT CQLXBoxGenerator::SetLengthVertices(uint32_t count) {
  return count < 2 ? qlx::kOutOfRange : change(shape_.lengthVertices, count);
}

void CQLXBoxGenerator::attached() {
  // Runs when the scene graph is attached, so a later change to this orientation leaves the counts
  // alone. Four vertices an edge make each side 3 by 3 cells, or 18 triangles.
  if (shape_.primitiveOrientation != kMirroredOrientation) return;
  SetWidthVertices(kMirroredBoxVertices);
  SetHeightVertices(kMirroredBoxVertices);
  SetLengthVertices(kMirroredBoxVertices);
}

QLXRESULT qlxMakeDefaultModelGenerator(QLXSceneGraph* graph, Ref<QLXMarker>* out) {
  if (!out) return qlx::kNullPointer;
  const auto plane = makeRef<CQLXPlaneGenerator>();
  // Attaching also builds the first geometry. On failure the plane is released and the caller's
  // reference is left as it was.
  if (const QLXRESULT attached = plane->SetSceneGraph(graph); qlxFailed(attached)) return attached;
  *out = Ref<QLXMarker>(plane.get());
  return qlx::kOk;
}

}  // namespace ruvi
