#include "3d/scene/models/model.h"

#include <algorithm>
#include <cmath>

#include "3d/base/exact_cast.h"
#include "3d/mesh/group/mesh_group.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/modifier.h"
#include "3d/scene/modifiers/modifier_param.h"
#include "3d/scene/nodes/debug_drawing.h"

namespace ruvi {

namespace {
bool missing(QLXRESULT result) { return result == qlx::kOutOfRange || result == qlx::kPaletteEntryEmpty; }

// How far the linear part of `world` stretches a vector at most, squared: the largest eigenvalue of its columns'
// dot products, in closed form for a symmetric 3 by 3 matrix. Without shear this is the longest column's square;
// under a parent's uneven scale a turned child's matrix stretches a diagonal further than any column.
double largestStretch2(const QLXSGMatrix& world) {
  double g[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const QLXSGVector a = world.column(i), b = world.column(j);
      g[i][j] = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    }
  }
  const double off = g[0][1] * g[0][1] + g[0][2] * g[0][2] + g[1][2] * g[1][2];
  if (off == 0) return std::max({g[0][0], g[1][1], g[2][2]});
  const double mean = (g[0][0] + g[1][1] + g[2][2]) / 3;
  const double spread2 = (g[0][0] - mean) * (g[0][0] - mean) + (g[1][1] - mean) * (g[1][1] - mean) +
                         (g[2][2] - mean) * (g[2][2] - mean) + 2 * off;
  const double spread = std::sqrt(spread2 / 6);
  if (!(spread > 0)) return mean;
  double b[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) b[i][j] = (g[i][j] - (i == j ? mean : 0)) / spread;
  }
  const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                     b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                     b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
  const double angle = std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3;
  return mean + 2 * spread * std::cos(angle);
}
}  // namespace

Ref<QLXModifier> CQLXModel::resource(uint32_t id) {
  if (layerPlane_) return qlxQuery<QLXModifier>(layerPlane_);
  Ref<QLXPalette> palette;
  Ref<QLXModifier> head;
  if (id != kNoResource && sceneGraph() &&
      qlxSucceeded(sceneGraph()->GetPalette(QLXPaletteType::ModelResources, &palette))) {
    palette->GetResourcePtr(id, &head);
  }
  return head;
}

Ref<QLXModifier> CQLXModel::GetResource() { return resource(resourceId_); }

Ref<QLXModelData> CQLXModel::dataOf(uint32_t id) {
  const auto head = resource(id);
  return head ? head->GetInput() : nullptr;
}

QLXRESULT CQLXModel::markReferences(QLXRESULT marked) {
  if (qlxFailed(marked)) return marked;
  // A layer item's plane is its view's, never written.
  if (layerPlane_) return qlx::kOk;
  Ref<QLXPalette> palette;
  if (const QLXRESULT result = sceneGraph()->GetPalette(QLXPaletteType::ModelResources, &palette); qlxFailed(result)) {
    return result;
  }
  Ref<QLXUnknown> entry;
  const QLXRESULT result = palette->GetResourcePtr(resourceId_, &entry);
  if (missing(result)) return qlx::kOk;
  if (qlxFailed(result)) return result;
  // Every model of a world passes here, and their resources are of few classes.
  QLXMarker* head = qlxRememberedCast<QLXMarker>(entry.get());
  if (!head) return qlx::kNotSupported;
  // A resource shared by many models keeps a shader list for each: the model marks the shaders of its own.
  uint32_t list = kNoResource;
  auto* modifier = qlxRememberedCast<CQLXModifier>(entry.get());
  if (modifier && qlxSucceeded(GetShaderListId(&list)) && list != kNoResource) return modifier->MarkForShaderList(list);
  return head->Mark();
}

bool CQLXModel::enterForPriority(uint32_t priority, bool recursive, bool promoteOnly) {
  if (!sceneGraph()) return false;
  return CQLXNode::enterForPriority(priority, recursive, promoteOnly);
}

void CQLXModel::leaveForPriority(uint32_t priority, bool) {
  if (const auto head = resource(resourceId_)) head->SetPriority(priority, true, true);
}

CQLXNode::ViewWalk CQLXModel::enterForView(ViewWalk how, QLXViewLink* view, QLXRESULT* result) {
  UpdateWorldMatrix(true);
  if (how == ViewWalk::CollectAll) {
    *result = view ? view->AddVisibleInstance(asModel()) : qlx::kOk;
    return how;
  }
  switch (view ? view->TestSphere(sphere()) : QLXSphereTest::Outside) {
    case QLXSphereTest::Inside: *result = view->AddVisibleInstance(asModel()); return ViewWalk::CollectAll;
    case QLXSphereTest::Partly:
      // The node's sphere holds the children's too; the model itself is drawn only when its own sphere shows.
      if (!firstChild() || view->TestSphere(worldSphere_) != QLXSphereTest::Outside) {
        *result = view->AddVisibleInstance(asModel());
      }
      return ViewWalk::Cull;
    case QLXSphereTest::Outside: break;
  }
  return ViewWalk::Skip;
}

void CQLXModel::addOwnModel(std::vector<QLXModel*>& models, bool collidable) {
  if (!collidable || companion_) models.push_back(asModel());
}

void CQLXModel::CountOwn(uint32_t kind, uint32_t* total) {
  if (kind != kCountFaces || !total || !sceneGraph()) return;
  const auto data = dataOf(resourceId_);
  QLXMeshGroup* group = nullptr;
  if (!data || qlxFailed(data->GetMeshGroup(&group)) || !group) return;
  for (uint32_t mesh = 0; mesh < group->GetNumMeshes(); ++mesh) {
    if (const QLXMesh* m = group->GetMesh(mesh)) *total += m->GetNumFaces();
  }
}

QLXRESULT CQLXModel::GetBoundingSphere(QLXSphere* out) {
  if (!out) return qlx::kNullPointer;
  if (sphere().radius < 0) UpdateBounds(nullptr);
  *out = sphere();
  return qlx::kOk;
}

QLXRESULT CQLXModel::Render(QLXRenderLayer2* layer, uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (!sceneGraph()) return qlx::kNotInitialised;
  QLXRESULT result = qlx::kOutOfRange;
  if (const auto head = resource(resourceId_)) {
    const auto params = GetModifierParams();
    result = head->Render(layer, asModel(), params.get(), lightCount, lights, view);
  }
  uint32_t flags = 0;
  sceneGraph()->GetDebugFlags(&flags);
  if (layer && (debugDisplay_ || (flags & qlx_debug::kModelSphere))) qlxDrawDebugSphere(layer, worldSphere_);
  if (layer && (flags & qlx_debug::kNodeSpheres)) qlxDrawDebugSphere(layer, sphere());
  if (layer && (debugDisplay_ || (flags & qlx_debug::kModelAxes))) {
    QLXSGMatrix world;
    GetWorldMatrix(&world);
    qlxDrawDebugAxes(layer, world);
  }
  return missing(result) ? qlx::kOk : result;
}

bool CQLXModel::enterForBounds() {
  // A model out of its world neither bounds what lies below it nor adds to its parent's bounds.
  if (!sceneGraph()) return false;
  const auto head = resource(resourceId_);
  UpdateWorldMatrix(true);
  sphere().radius = -1;
  if (head) {
    const auto params = GetModifierParams();
    if (qlxSucceeded(head->Update(asModel(), params.get()))) {
      const auto data = head->GetInput();
      if (data && qlxSucceeded(ComputeWorldBounds(data.get())) && qlxFiniteSphere(worldSphere_)) {
        sphere() = worldSphere_;
      }
    }
  }
  return true;
}

QLXRESULT CQLXModel::ComputeWorldBounds(QLXModelData* data) {
  if (!data) return qlx::kNullPointer;
  UpdateWorldMatrix(true);
  QLXSphere local;
  if (const QLXRESULT result = data->GetBoundingSphere(&local); qlxFailed(result)) return result;
  const QLXSGMatrix& world = heldWorldMatrix();
  const QLXSGVector centre = world * QLXSGVector{local.x, local.y, local.z, 1};
  float largest = 0;
  for (int axis = 0; axis < 3; ++axis) largest = std::max(largest, world.column(axis).dot(world.column(axis)));
  // A sheared matrix stretches beyond its longest axis, and a sphere scaled by that axis alone leaves corners of
  // the model outside it, where a ray or the view would pass the model by. Rounding of an unsheared matrix's
  // columns never raises the stretch past the longest axis by this much, so such models keep their radius exactly.
  constexpr double kShearMargin = 1e-5;
  if (const double stretch2 = largestStretch2(world); stretch2 > double(largest) * (1 + kShearMargin)) {
    largest = static_cast<float>(stretch2);
  }
  worldSphere_ = {centre.x, centre.y, centre.z, local.radius * std::sqrt(largest)};
  if (std::isfinite(worldSphere_.radius) || !std::isfinite(local.radius)) return qlx::kOk;
  // An axis longer than 1.8e19 squares beyond single precision: its length is taken in double precision.
  double longest = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const QLXSGVector column = world.column(axis);
    const double x = column.x, y = column.y, z = column.z;
    longest = std::max(longest, x * x + y * y + z * z);
  }
  worldSphere_.radius = static_cast<float>(local.radius * std::sqrt(longest));
  return qlx::kOk;
}

QLXRESULT CQLXModel::GetWorldBoundingSphere(QLXSphere* out) {
  if (!out) return qlx::kNullPointer;
  *out = worldSphere_;
  return qlx::kOk;
}

QLXRESULT CQLXModel::GetResourceId(uint32_t* out) {
  if (!out) return qlx::kFailed;
  *out = resourceId_;
  return qlx::kOk;
}

QLXRESULT CQLXModel::SetResourceId(uint32_t id) {
  if (id == resourceId_) return qlx::kOk;
  SetModifierParams(nullptr);
  companion_.reset();
  resolveShaderList(resourceId_ == kNoResource ? nullptr : dataOf(resourceId_).get(), id);
  resourceId_ = id;
  return qlx::kOk;
}

void CQLXModel::ResourceReplaced(QLXModelData& old) { resolveShaderList(&old, resourceId_); }

QLXRESULT CQLXModel::GetCollisionCompanion(QLXCollisionCompanion** out) {
  if (!out) return qlx::kNullPointer;
  *out = companion_.get();
  return qlx::kOk;
}

QLXRESULT CQLXModel::GetCollisionCompanion(Ref<QLXCollisionCompanion>* out) {
  if (!out) return qlx::kNullPointer;
  *out = companion_;
  return companion_ ? qlx::kOk : qlx::kNotInitialised;
}

// Finds or makes this model's shader list in the new resource's model data, carrying the shader ids of its list in
// the old data over by mesh index; any failure leaves the id unresolved.
void CQLXModel::resolveShaderList(QLXModelData* oldData, uint32_t newResource) {
  if (shaderListName_.empty()) {
    shaderListId_ = kNoResource;
    if (!sceneGraph()) return;
    Ref<QLXPalette> nodes;
    uint32_t id = 0;
    if (qlxFailed(sceneGraph()->GetPalette(QLXPaletteType::Nodes, &nodes)) ||
        qlxFailed(nodes->FindByResourcePtr(static_cast<QLXNode*>(this), &id)) ||
        qlxFailed(nodes->GetName(id, &shaderListName_))) {
      return;
    }
  }
  Ref<QLXStyle> old;
  if (oldData && shaderListId_ != kNoResource) oldData->GetShaderList(shaderListId_, &old);
  shaderListId_ = kNoResource;
  if (newResource == kNoResource) return;
  const auto data = dataOf(newResource);
  Ref<QLXPalette> styles;
  if (!data || qlxFailed(data->GetShaderListPalette(&styles))) return;
  uint32_t found = 0;
  if (qlxSucceeded(styles->Find(shaderListName_, &found))) {
    shaderListId_ = found;
    return;
  }
  QLXMeshGroup* group = nullptr;
  data->GetMeshGroup(&group);
  const uint32_t meshes = group ? group->GetNumMeshes() : 0;
  if (meshes == 0) return;
  auto style = makeRef<CQLXStyle>();
  uint32_t id = 0;
  if (qlxFailed(styles->Add(shaderListName_, &id)) || qlxFailed(styles->SetResourcePtr(id, style.get())) ||
      qlxFailed(style->SetShaderCount(meshes, sceneGraph()))) {
    return;
  }
  // Each mesh starts with the shader it was made for, or the default one, unless the old list carries another over:
  // the default shader, which names no choice, leaves the mesh its own.
  const uint32_t kept = old ? std::min(old->GetShaderCount(), meshes) : 0;
  const std::vector<uint32_t>& made = data->GetMeshShaders();
  for (uint32_t mesh = 0; mesh < meshes; ++mesh) {
    uint32_t shader = mesh < made.size() ? made[mesh] : 0;
    uint32_t carried = 0;
    if (mesh < kept && qlxSucceeded(old->GetShaderId(mesh, &carried)) && carried != 0) shader = carried;
    style->SetShaderId(mesh, shader);
  }
  shaderListId_ = id;
}

QLXRESULT CQLXModel::GetShaderListId(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (shaderListId_ == kNoResource) resolveShaderList(dataOf(resourceId_).get(), resourceId_);
  *out = shaderListId_;
  return qlx::kOk;
}

QLXRESULT CQLXModel::SetShaderListId(uint32_t id) {
  shaderListId_ = kNoResource;
  const auto data = dataOf(resourceId_);
  Ref<QLXPalette> styles;
  std::string name;
  if (data && qlxSucceeded(data->GetShaderListPalette(&styles)) && qlxSucceeded(styles->GetName(id, &name))) {
    shaderListName_ = name;
    shaderListId_ = id;
  }
  return qlx::kOk;
}

QLXRESULT CQLXModel::GetShaderListName(std::string* out) {
  if (!out) return qlx::kNullPointer;
  if (shaderListName_.empty()) resolveShaderList(dataOf(resourceId_).get(), resourceId_);
  *out = shaderListName_;
  return qlx::kOk;
}

QLXRESULT CQLXModel::SetShaderListName(const std::string& name) {
  if (name == shaderListName_) return qlx::kOk;
  shaderListName_ = name;
  resolveShaderList(dataOf(resourceId_).get(), resourceId_);
  return qlx::kOk;
}

}  // namespace ruvi
