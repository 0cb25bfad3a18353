/*
 * Drives the level of detail of progressive geometry from the head of a modifier chain. SetInput
 * and SetInputWithManagers install the model data with its resolution manager and an optional
 * adjacency controller, and note the geometry generation these stand for. On a draw, Render takes
 * the level-of-detail parameters off the chain, chooseLevel turns size on screen into a level, and
 * SetLODLevel turns that level into a resolution step; then the next modifier or the base class
 * draws. The step belongs to the shared meshes, not to a model, so it is chosen again before each
 * draw.
 */
#include "3d/scene/models/model_resource.h"

#include <algorithm>

#include "3d/mesh/group/mesh_group.h"
#include "3d/mesh/multires/neighbor_res_controller.h"
#include "3d/mesh/multires/res_manager.h"
#include "3d/scene/core/engine_factory.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/style.h"
#include "3d/scene/modifiers/lod_param.h"
#include "3d/scene/nodes/view_link.h"

namespace ruvi {

namespace {
constexpr uint32_t kOrthographic = 1;
constexpr float kOrthographicScale = 500;
constexpr float kPerspectiveScale = 2000;

// The level-of-detail parameters at the head of a parameter chain, which this resource takes; `rest` receives what
// the next modifier is given.
Ref<QLXMRMGeneratorParam> takeLodParam(QLXModifierParam* params, Ref<QLXModifierParam>* rest) {
  auto lod = qlxQuery<QLXMRMGeneratorParam>(params);
  *rest = lod ? params->GetNext() : Ref<QLXModifierParam>(params);
  return lod;
}
}  // namespace

CQLXModelResource::CQLXModelResource() { setFlag(1); }
CQLXModelResource::~CQLXModelResource() = default;

QLXRESULT CQLXModelResource::SetSceneGraph(QLXSceneGraph* graph) {
  // The base must hold the graph first, because SetInput below passes sceneGraph() on to the new
  // data.
  const QLXRESULT result = CQLXMarker::SetSceneGraph(graph);
  if (qlxFailed(result)) return result;
  controller_.reset();
  manager_.reset();
  auto data = makeRef<CQLXModelData>();
  // The qualified call bypasses this class's SetInput, which would look for meshes to manage; the
  // chain is therefore registered with the data here.
  CQLXModifier::SetInput(data.get());
  data->SetModifierChain(this);
  return qlx::kOk;
}

void CQLXModelResource::SetInput(QLXModelData* data) {
  // Managers of the data before would name meshes that may go with it.
  controller_.reset();
  manager_.reset();
  CQLXModifier::SetInput(data);
  if (!data) return;
  data->SetModifierChain(this);
  QLXMeshGroup* group = nullptr;
  QLXUpdatesGroup* updates = nullptr;
  data->GetMeshGroup(&group);
  data->GetUpdatesGroup(&updates);
  if (!group || !updates) return;
  auto manager = QLXMultiResManager::Create();
  // Without a manager the resource still works: the data stays set and SetLODLevel just stores the
  // level.
  if (!manager || qlxFailed(manager->InitializeAtZero(group, updates))) return;
  manager_ = std::move(manager);
  // liveManager compares this number with the data's to tell whether the managers still fit.
  managedGeneration_ = data->GetGeometryGeneration();
  // The controller is optional. If it cannot be initialised, the manager is kept and the
  // resolution changes without it.
  if (QLXNeighborMesh* neighbors = group->GetNeighborMesh()) {
    auto controller = std::make_unique<QLXNeighborResController>();
    if (qlxSucceeded(controller->Initialize(neighbors, updates))) controller_ = std::move(controller);
  }
}

// The data becomes the input even when the call returns kNullPointer for a missing manager; a
// controller passed without a manager is then destroyed with the argument.
QLXRESULT CQLXModelResource::SetInputWithManagers(QLXModelData* data, std::unique_ptr<QLXMultiResManager> manager,
                                                  std::unique_ptr<QLXNeighborResController> controller) {
  // Managers of the data before would name meshes that may go with it.
  controller_.reset();
  manager_.reset();
  CQLXModifier::SetInput(data);
  if (data) data->SetModifierChain(this);
  if (!data || !manager) return qlx::kNullPointer;
  manager_ = std::move(manager);
  controller_ = std::move(controller);
  managedGeneration_ = data->GetGeometryGeneration();
  data->InvalidateBounds();
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::Update(QLXModel* model, QLXModifierParam* params) {
  Ref<QLXModifierParam> rest;
  takeLodParam(params, &rest);
  if (const auto next = GetNextModifier()) {
    // SetInput does not tell the next modifier of new data, so the input is handed over on each
    // pass.
    next->SetInput(GetInput().get());
    return next->Update(model, rest.get());
  }
  return CQLXModifier::Update(model, rest.get());
}

QLXRESULT CQLXModelResource::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                    uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  if (!model || !view) return qlx::kNullPointer;
  Ref<QLXModifierParam> rest;
  const auto lod = takeLodParam(params, &rest);
  // This comes before the rest of the chain runs, since it changes the meshes that the chain
  // draws.
  chooseLevel(model, lod.get(), view);
  if (const auto next = GetNextModifier()) {
    next->SetInput(GetInput().get());
    return next->Render(layer, model, rest.get(), lightCount, lights, view);
  }
  return CQLXModifier::Render(layer, model, rest.get(), lightCount, lights, view);
}

// A call may destroy both managers, so callers ask here before they touch manager_ or controller_
// and keep no earlier pointer across it.
QLXMultiResManager* CQLXModelResource::liveManager() {
  if (!manager_) return nullptr;
  // Geometry given to the data behind the resource's back leaves the managers naming meshes that went.
  const auto data = GetInput();
  if (data && data->GetGeometryGeneration() == managedGeneration_) return manager_.get();
  controller_.reset();
  manager_.reset();
  return nullptr;
}

void CQLXModelResource::chooseLevel(QLXModel* model, QLXModifierParam* lodParam, QLXViewLink* view) {
  QLXSphere sphere;
  // A maximum of 0 has to stop here, as the level is found by dividing by it.
  if (!liveManager() || manager_->GetMaxResolution() == 0 || qlxFailed(model->GetWorldBoundingSphere(&sphere))) return;
  auto* lod = dynamic_cast<QLXMRMGeneratorParam*>(lodParam);
  bool automatic = autoLOD_ != 0;
  float bias = bias_;
  float level = level_;
  // A model's parameters replace the resource's mode, and then either the bias or the level,
  // whichever that mode uses.
  if (lod) {
    lod->GetAuto(&automatic);
    if (automatic) {
      lod->GetBias(&bias);
    } else {
      lod->GetLevel(&level);
    }
  }
  if (automatic) {
    int32_t width = 0, height = 0;
    view->GetViewportSize(&width, &height);
    const float* own = model->GetWorldPositionPtr();
    QLXVector3 eye;
    if (const auto node = qlxQuery<QLXNode>(view)) {
      const float* at = node->GetWorldPositionPtr();
      eye = {at[0], at[1], at[2]};
    }
    const float distance = (QLXVector3{own[0], own[1], own[2]} - eye).length();
    float quality = 1;
    qlxEngineFactory().GetFrameRateQuality(&quality);
    const float size = sphere.radius * static_cast<float>(height) * quality * bias;
    uint32_t mode = 0;
    // If the projection mode cannot be read, the size stays 0 and the coarsest level is chosen.
    float onScreen = 0;
    if (qlxSucceeded(view->GetProjectionMode(&mode))) {
      // Perspective size falls with distance. A camera exactly at the model's position gives
      // infinity for a positive size, which the minimum below cuts to full detail.
      onScreen = mode == kOrthographic ? size * kOrthographicScale / view->GetOrthoHeight()
                                       : size * kPerspectiveScale / (distance * view->GetFieldOfView());
    }
    const auto maximum = static_cast<float>(manager_->GetMaxResolution());
    // The size counts as a number of resolution steps. In perspective, a size of 2000 at distance
    // 1000 with a field of view of 1 gives 4000; of a maximum of 8000 that is level 0.5.
    level = std::clamp(std::min(onScreen, maximum) / maximum, 0.0f, 1.0f);
    // Written back so that the model's parameters report the level chosen for them.
    if (lod) lod->SetLevel(level);
  }
  // SetLODLevel overwrites level_, so the resource's own value is saved. Only the number is put
  // back afterwards: the meshes stay at the step just set until another is chosen.
  const float own = level_;
  SetLODLevel(level);
  // A model's own parameters choose for that model's draw only.
  if (lod) level_ = own;
}

QLXRESULT CQLXModelResource::GetAutoLOD(uint8_t* out) {
  if (!out) return qlx::kNullPointer;
  *out = autoLOD_;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::SetAutoLOD(uint8_t automatic) {
  autoLOD_ = automatic;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetLODBias(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = bias_;
  return qlx::kOk;
}

// A bias of 0 is accepted and brings the automatic on-screen size to 0.
QLXRESULT CQLXModelResource::SetLODBias(float bias) {
  if (bias < 0) return qlx::kOutOfRange;
  bias_ = bias;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetMaxResolution(uint32_t* out) {
  if (!out) return qlx::kNullPointer;
  if (!liveManager()) return qlx::kNotInitialised;
  *out = manager_->GetMaxResolution();
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetNeighborResController(QLXNeighborResController** out) {
  if (!out) return qlx::kNullPointer;
  // liveManager runs first because it may drop controller_ too.
  if (!liveManager() || !controller_) return qlx::kNotInitialised;
  *out = controller_.get();
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetMultiResManager(QLXMultiResManager** out) {
  if (!out) return qlx::kNullPointer;
  if (!liveManager()) return qlx::kNotInitialised;
  *out = manager_.get();
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetLODLevel(float* out) {
  if (!out) return qlx::kNullPointer;
  *out = level_;
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::SetLODLevel(float level) {
  // Written as a negation so that a NaN, for which both comparisons are false, is refused as well.
  if (!(level >= 0 && level <= 1)) return qlx::kOutOfRange;
  const auto data = GetInput();
  if (!data) return qlx::kNotInitialised;
  // Stored before the manager is looked for, so a resource without progressive geometry remembers
  // its level and reports success.
  level_ = level;
  if (!liveManager()) return qlx::kOk;
  // In single precision a count of steps near 2^32 rounds up past itself: full detail is the last step.
  const uint32_t maximum = manager_->GetMaxResolution();
  const float scaled = static_cast<float>(maximum) * level;
  // The fraction is cut off: a maximum of 1000 at level 0.9999 gives step 999, and only a product
  // that reaches the maximum gives 1000.
  const uint32_t target = scaled >= static_cast<float>(maximum) ? maximum : static_cast<uint32_t>(scaled);
  // An unchanged step leaves the meshes alone and raises no change bits.
  if (target != manager_->GetResolution()) {
    data->AddChangeBits(qlx_change::kMeshStructure);
    manager_->SetResolution(target);
  }
  // The adjacency follows, so that what walks it finds the faces the meshes now hold.
  if (controller_) controller_->SetResolution(manager_->GetResolution());
  return qlx::kOk;
}

QLXRESULT CQLXModelResource::GetShaderListPalette(Ref<QLXPalette>* out) {
  if (!out) return qlx::kNullPointer;
  const auto data = GetInput();
  return data ? data->GetShaderListPalette(out) : qlx::kNotInitialised;
}

QLXRESULT CQLXModelResource::GetShaderList(uint32_t id, Ref<QLXStyle>* out) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  const auto data = GetInput();
  return data ? data->GetShaderList(id, out) : qlx::kNotInitialised;
}

}  // namespace ruvi
