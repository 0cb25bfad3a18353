// Which models a ray hits, nearest first. Spheres reject models cheaply; the others are tested against their
// triangles through the model data's tree of boxes, at full resolution, with the bounds of the moment.
#include <cmath>
#include <vector>

#include "3d/mesh/pick/bound_tree.h"
#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/simple_list.h"

namespace ruvi {

namespace {
// Whether the ray's line passes within the sphere and the sphere lies ahead of the origin or holds it; in double
// precision, where the squares of distances and radii beyond 1.8e19 still hold.
bool raySphere(const QLXRay& ray, const QLXVector3& direction, const QLXSphere& sphere, float maximumDistance) {
  const double x = double(sphere.x) - ray.origin.x, y = double(sphere.y) - ray.origin.y,
               z = double(sphere.z) - ray.origin.z;
  const double squared = x * x + y * y + z * z;
  if (maximumDistance > 0 && std::sqrt(squared) - sphere.radius > maximumDistance) return false;
  const double along = x * direction.x + y * direction.y + z * direction.z;
  const double r2 = double(sphere.radius) * sphere.radius;
  return (along >= 0 || squared <= r2) && squared - along * along <= r2;
}

// Empties the node's pick list for another pick, or makes one with room for every model.
QLXRESULT preparePickList(Ref<QLXSimpleList>& picks, uint32_t models) {
  if (picks) {
    uint32_t count = 0;
    picks->GetCount(&count);
    while (count > 0 && qlxSucceeded(picks->Delete(count - 1))) --count;
    auto* plain = dynamic_cast<CQLXSimpleList*>(picks.get());
    if (!plain || plain->capacity() < models) picks.reset();
  }
  if (picks) return qlx::kOk;
  auto list = makeRef<CQLXSimpleList>();
  if (const QLXRESULT result = list->Initialize(models); qlxFailed(result)) return result;
  picks = Ref<QLXSimpleList>(list.get());
  return qlx::kOk;
}

// The sides of its triangles that a model draws, which the ray meets: by its visibility, front, back or both (a
// model drawn without depth test or colour writes keeps its sides; one not drawn is met on its front), each turned
// over when a mirrored model's geometry asks for mirrors to be drawn corrected.
uint32_t drawnSides(QLXModel& model, QLXModelData& data, const QLXSGMatrix& world) {
  constexpr uint32_t kBoth = QLXBoundTree::kFrontSides | QLXBoundTree::kBackSides;
  constexpr uint32_t kNoDepthTest = 3, kNoColourWrites = 6;
  uint32_t sides = model.GetVisibility();
  if (sides > kNoColourWrites && sides <= kNoColourWrites + kBoth) {
    sides -= kNoColourWrites;
  } else if (sides > kNoDepthTest && sides <= kNoDepthTest + kBoth) {
    sides -= kNoDepthTest;
  }
  if (sides == 0 || sides > kBoth) sides = QLXBoundTree::kFrontSides;
  if (data.GetMirrorCorrection() && world.toMatrix4x4().Determinant3x3() < 0 && sides != kBoth) sides ^= kBoth;
  return sides;
}
}  // namespace

QLXRESULT CQLXNode::Pick(QLXSimpleList* models, Ref<QLXSimpleList>* picks, const QLXRay& ray, float maximumDistance) {
  if (!picks) return qlx::kNullPointer;
  Ref<QLXPalette> resources;
  if (!sceneGraph() || qlxFailed(sceneGraph()->GetPalette(QLXPaletteType::ModelResources, &resources))) {
    return qlx::kNotInitialised;
  }
  const QLXVector3 direction = ray.direction.normalized();

  // The models to test, held for the pick: a handler run meanwhile may take them out of the world.
  std::vector<Ref<QLXModel>> listed;
  if (models) {
    uint32_t count = 0;
    models->GetCount(&count);
    for (uint32_t at = 0; at < count; ++at) {
      if (auto model = models->GetAs<QLXModel>(at)) listed.push_back(std::move(model));
    }
  } else {
    std::vector<QLXModel*> below;
    collectChildModels(below, false);
    listed.assign(below.begin(), below.end());
  }
  if (listed.empty()) return qlx::kOk;
  if (const QLXRESULT result = preparePickList(picks_, static_cast<uint32_t>(listed.size())); qlxFailed(result)) {
    return result;
  }

  uint32_t hits = 0;
  for (const Ref<QLXModel>& model : listed) {
    QLXSGMatrix world;
    uint32_t id = kNoResource;
    if (qlxFailed(model->GetWorldMatrix(&world)) || qlxFailed(model->GetResourceId(&id)) || id == kNoResource) {
      continue;
    }
    Ref<QLXModifier> head;
    if (qlxFailed(resources->GetResourcePtr(id, &head))) continue;
    // A model whose geometry cannot be made (a mesh never built, or whose build was refused) has nothing for the
    // ray to meet, and the others are tested all the same.
    const Ref<QLXModelData> data = head->GetInput();
    if (!data) continue;

    // Full resolution for the test, and the model's bounds and shape as they are now, not as last drawn.
    const auto resource = qlxQuery<QLXModelResource>(head);
    float level = 1;
    if (resource) {
      resource->GetLODLevel(&level);
      resource->SetLODLevel(1);
    }
    const auto params = model->GetModifierParams();
    QLXRESULT result = head->Update(model.get(), params.get());
    if (auto* chain = dynamic_cast<CQLXModifier*>(head.get()); chain && qlxSucceeded(result)) {
      chain->ShapeFor(model.get(), params.get());
    }
    QLXSphere sphere;
    if (qlxSucceeded(result)) result = model->ComputeWorldBounds(data.get());
    if (qlxSucceeded(result)) result = model->GetWorldBoundingSphere(&sphere);
    if (qlxSucceeded(result) && raySphere(ray, direction, sphere, maximumDistance)) {
      QLXBoundTree* tree = nullptr;
      result = data->GetBoundTree(&tree);
      if (qlxSucceeded(result) && !tree) result = qlx::kNotInitialised;
      QLXFaceHit* nearest = nullptr;
      if (qlxSucceeded(result)) result = tree->SetWorldTransform(0, &world);
      if (qlxSucceeded(result)) {
        tree->SetPickedSides(drawnSides(*model, *data, world));
        result = tree->PickRay(&ray.origin, &direction, &nearest);
        tree->SetPickedSides(QLXBoundTree::kFrontSides);
      }
      if (qlxSucceeded(result) && nearest) {
        result = qlx::kOk;
        // Sorted by distance: the farther picks move up one place.
        uint32_t place = hits;
        for (uint32_t j = hits; j-- > 0;) {
          const auto entry = picks_->GetAs<QLXPickObject>(j);
          if (!entry || !(nearest->distance < entry->GetDistance())) break;
          picks_->Set(place, entry.get());
          place = j;
        }
        auto pick = makeRef<CQLXPickObject>();
        pick->SetHitParameters(nearest->u, nearest->v, nearest->distance);
        pick->SetMeshAndFace(nearest->meshIndex, nearest->faceIndex);
        pick->SetModel(model.get());
        const QLXVector3 corners[3] = {nearest->vertex[0].xyz(), nearest->vertex[1].xyz(), nearest->vertex[2].xyz()};
        pick->SetVertices(&corners[0], &corners[1], &corners[2]);
        if (qlxSucceeded(picks_->Set(place, pick.get()))) ++hits;
      }
    }
    if (resource) resource->SetLODLevel(level);
  }
  if (hits > 0) *picks = picks_;
  return qlx::kOk;
}

}  // namespace ruvi
