#include "3d/geometry/collision/collision_param.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "3d/base/exact_cast.h"
#include "3d/base/matrix.h"
#include "3d/base/quaternion.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/interleaved/mesh.h"
#include "3d/scene/core/services.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

CQLXPhysicsModifierParam::~CQLXPhysicsModifierParam() = default;

QLXPhysicsModifierParam* paramsOf(QLXModel* model) {
  QLXCollisionCompanion* companion = nullptr;
  if (model) model->GetCollisionCompanion(&companion);
  // Each collision step asks this of every model, whose companion is nearly always the engine's own parameters.
  if (CQLXPhysicsModifierParam* own = qlxExactCast<CQLXPhysicsModifierParam>(companion)) return own;
  return dynamic_cast<QLXPhysicsModifierParam*>(companion);
}

QLXRESULT CQLXPhysicsModifierParam::SetSceneGraph(QLXSceneGraph* graph) {
  const QLXRESULT result = CQLXModifierParam::SetSceneGraph(graph);
  if (qlxFailed(result)) return result;
  // Without a model there is nothing to capture yet; attaching one later captures it.
  if (model_) CaptureTransform();
  return result;
}

QLXRESULT CQLXPhysicsModifierParam::IsFixed(bool* out) {
  if (!out) return qlx::kNullPointer;
  *out = immovable_;
  return qlx::kOk;
}

namespace {

// The handlers that scripts registered for a model's collisions go with its collision parameters.
void dropCollisionHandlers(QLXModel* model) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXCoreServices> services;
  Ref<QLXScheduler> scheduler;
  Ref<QLXCollisionManager> collisions;
  if (qlxFailed(model->GetSceneGraph(&graph)) || !graph || qlxFailed(graph->GetCoreServices(&services)) || !services ||
      qlxFailed(services->GetScheduler(&scheduler)) || qlxFailed(scheduler->GetCollisionManager(&collisions)) ||
      !collisions)
    return;
  collisions->UnregisterCollisionHandlersOf(Ref<QLXUnknown>(model).get());
}

}  // namespace

QLXRESULT CQLXPhysicsModifierParam::AttachModel(QLXModel* model) {
  if (model_ && model_ != model) {
    QLXCollisionCompanion* held = nullptr;
    model_->GetCollisionCompanion(&held);
    if (held == static_cast<QLXCollisionCompanion*>(this)) {
      // Kept alive while the model lets go of it.
      const Ref<QLXCollisionCompanion> self(this);
      model_->SetCollisionCompanion(nullptr);
      if (!model) dropCollisionHandlers(model_);
    }
  }
  model_ = model;
  SetUserPointer(model);
  if (model) {
    model->SetCollisionCompanion(this);
    CaptureTransform();
  }
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::SetUserPointer(void* pointer) {
  if (!pointer) model_ = nullptr;
  return CQLXModifierParam::SetUserPointer(pointer);
}

QLXRESULT CQLXPhysicsModifierParam::CaptureTransform() {
  if (!model_) return qlx::kNotInitialised;
  QLXSGMatrix world;
  const QLXRESULT result = model_->GetWorldMatrix(&world);
  if (qlxFailed(result)) return result;
  committed_ = world;
  working_ = world;
  return qlx::kOk;
}

Ref<QLXModelData> CQLXPhysicsModifierParam::GetGeometry() {
  // The owner may be any modifier that heads a chain (a primitive, a physics mesh): its input is the geometry.
  if (const auto owner = qlxQuery<QLXModifier>(GetOwner()))
    if (Ref<QLXModelData> data = owner->GetInput()) return data;
  if (!model_) return nullptr;
  Ref<QLXSceneGraph> graph;
  model_->GetSceneGraph(&graph);
  uint32_t id = kNoResource;
  if (!graph || qlxFailed(model_->GetResourceId(&id)) || id == kNoResource) return nullptr;
  Ref<QLXPalette> palette;
  Ref<QLXModifier> head;
  if (qlxFailed(graph->GetPalette(QLXPaletteType::ModelResources, &palette)) ||
      qlxFailed(palette->GetResourcePtr(id, &head)) || !head)
    return nullptr;
  return head->GetInput();
}

QLXRESULT CQLXPhysicsModifierParam::ComputeBoundingSphere() {
  const Ref<QLXModelData> data = GetGeometry();
  if (!data) return qlx::kNotInitialised;
  QLXMeshGroup* group = nullptr;
  if (qlxFailed(data->GetMeshGroup(&group)) || !group) return qlx::kFailed;
  constexpr float kLargest = std::numeric_limits<float>::max();
  QLXVector3 low{kLargest, kLargest, kLargest}, high{-kLargest, -kLargest, -kLargest};
  bool any = false;
  auto eachVertex = [&](auto&& visit) {
    for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
      QLXMesh* mesh = group->GetMesh(m);
      if (!mesh) continue;
      QLXVector3Iter positions;
      mesh->GetPositionIter(positions);
      for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v)
        if (const QLXVector3* p = positions.Index(v)) visit(*p);
    }
  };
  eachVertex([&](const QLXVector3& p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    any = true;
  });
  if (!any) return qlx::kFailed;
  const QLXVector3 centre = (low + high) * 0.5f;
  float largest = 0;
  eachVertex([&](const QLXVector3& p) { largest = std::max(largest, (p - centre).lengthSquared()); });
  boundsCentre_ = centre;
  boundsRadius_ = std::sqrt(largest);
  sphereCentre_ = centre;
  centreKnown_ = true;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::GetSphereCentre(QLXVector3* out) {
  if (!out) return qlx::kNullPointer;
  // Geometry that is not there yet leaves the centre at the origin until it is.
  if (sphereValid_ && !centreKnown_) ComputeBoundingSphere();
  *out = sphereCentre_;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::GetWorkingMatrix(QLXSGMatrix* out) {
  if (!out) return qlx::kNullPointer;
  *out = working_;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::GetCommittedMatrix(QLXSGMatrix* out) {
  if (!out) return qlx::kNullPointer;
  *out = committed_;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::SetWorkingMatrix(const QLXSGMatrix* in) {
  if (!in) return qlx::kNullPointer;
  working_ = *in;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::SetCommittedMatrix(const QLXSGMatrix* in) {
  if (!in) return qlx::kNullPointer;
  committed_ = *in;
  return qlx::kOk;
}

QLXRESULT CQLXPhysicsModifierParam::InterpolateTransform(const QLXSGMatrix& from, const QLXSGMatrix& to,
                                                         QLXSGMatrix* out, float factor) {
  if (!out) return qlx::kNullPointer;
  const float f = std::clamp(factor, 0.0f, 1.0f);
  float sx = 1, sy = 1, sz = 1;
  from.getScale(sx, sy, sz);
  QLXSGMatrix unscaledFrom = from, unscaledTo = to;
  unscaledFrom.removeScale();
  unscaledTo.removeScale();
  QLXQuaternion a, b, turned;
  a.SetFromMatrix(unscaledFrom.toMatrix4x4());
  b.SetFromMatrix(unscaledTo.toMatrix4x4());
  turned.Interpolate(a, b, f);
  QLXMatrix4x4 rotation = QLXMatrix4x4::identity();
  rotation.SetRotation(turned);
  QLXSGMatrix result = QLXSGMatrix::fromMatrix4x4(rotation);
  const QLXSGVector& t0 = from.column(3);
  const QLXSGVector& t1 = to.column(3);
  result.setTranslation((1 - f) * t0.x + f * t1.x, (1 - f) * t0.y + f * t1.y, (1 - f) * t0.z + f * t1.z);
  // The start's own scale goes back on the turn as it was read: the checked edit refuses scales below 1e-4, which
  // would leave a very small model at scale 1 wherever a collision moved it.
  result.postScaleUnchecked(sx, sy, sz);
  *out = result;
  return qlx::kOk;
}

}  // namespace ruvi
