/*
 * Refines the mesh of its input model data and hands the result down the modifier chain in the
 * input's place. Render does the work: it gathers the input's change bits, creates or updates the
 * subdivision manager, fetches the refined group into output_ and passes that to the next modifier
 * or to the base class. Until a manager exists the setters only store pending values, which
 * create() replays. The manager writes into a group that output_ owns, so the two are made and
 * dropped together, while the metric outlives them and keeps its tolerance.
 */
#include "3d/geometry/subdivision/subdiv_modifier.h"

#include <algorithm>
#include <cmath>

#include "3d/base/sg_matrix.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/views/view.h"

namespace ruvi {

namespace {

// This bit in a change mask makes Render build a new manager; other bits only refresh the base
// vertices.
constexpr uint32_t kStructureChanged = 0x20;
constexpr uint32_t kAllChanged = 0xFFFFFFFF;
constexpr float kPercent = 0.01f;
constexpr float kErrorScale = 0.2f;

QLXMeshGroup* groupOf(QLXModelData* data) {
  QLXMeshGroup* group = nullptr;
  if (data) data->GetMeshGroup(&group);
  return group;
}

}  // namespace

CQLXSubdivModifier::~CQLXSubdivModifier() { dropManager(); }

void CQLXSubdivModifier::dropManager() {
  // The manager goes first because it still refers to the group that output_ owns. The group is
  // then taken out of output_ explicitly, as others may hold a reference to that data.
  manager_.reset();
  if (output_) {
    output_->SetMeshGroup(nullptr, sceneGraph());
    output_ = nullptr;
  }
}

QLXRESULT CQLXSubdivModifier::SetSceneGraph(QLXSceneGraph* graph) {
  const QLXRESULT r = CQLXModifier::SetSceneGraph(graph);
  // create() fails without this factory, and Render then switches the modifier off.
  QLXMeshInterleavedFactory* factory = nullptr;
  if (graph && qlxSucceeded(graph->GetMeshFactory(&factory))) factory_ = factory;
  return r;
}

void CQLXSubdivModifier::SetInput(QLXModelData* data) {
  CQLXModifier::SetInput(data);
  if (output_ && data) {
    QLXModifier* producer = nullptr;
    data->GetModifierChain(&producer);
    output_->SetModifierChain(producer);
  }
}

QLXRESULT CQLXSubdivModifier::Update(QLXModel* model, QLXModifierParam* params) {
  return passInputOn(model, params, accumulated_);
}

// The deepest level the budgets allow, assuming four times the faces a level. With both budgets at
// 10,000, 1,000 faces and 500 vertices reach 4,000 faces at level 1 and would reach 16,000 at
// level 2, so the answer is 1. No group, or a mesh still within budget after level 4, gives
// kDepthCap; a mesh whose doubled vertex count already reaches the budget gives 0.
uint32_t CQLXSubdivModifier::MaxDepth() {
  QLXMeshGroup* group = groupOf(GetInput().get());
  if (!group) return kDepthCap;
  // The sums are 64-bit so that the repeated multiplication below cannot wrap before it is
  // compared.
  uint64_t faces = 0, vertices = 0;
  for (uint32_t m = 0; m < group->GetNumMeshes(); ++m) {
    if (const QLXMesh* mesh = group->GetMesh(m)) faces += mesh->GetNumFaces(), vertices += mesh->GetNumVertices();
  }
  uint32_t triangleBudget = kTriangleBudget, vertexBudget = kVertexBudget;
  if (manager_) {
    manager_->GetInteger(subdiv::kTriangleBudget, &triangleBudget);
    manager_->GetInteger(subdiv::kVertexBudget, &vertexBudget);
  }
  uint64_t doubled = 2 * vertices;
  if (vertexBudget <= doubled) return 0;
  for (uint32_t level = 0;;) {
    faces *= 4;
    if (triangleBudget <= faces) return level;
    if (++level > 4) return kDepthCap;
    doubled *= 1 + level;
    if (vertexBudget <= doubled) return level;
  }
}

QLXRESULT CQLXSubdivModifier::GetEnabled(bool* out) const {
  if (!out) return qlx::kNotInitialised;
  *out = enabled_;
  return qlx::kOk;
}

QLXRESULT CQLXSubdivModifier::SetEnabled(bool enabled) {
  enabled_ = enabled;
  return qlx::kOk;
}

QLXRESULT CQLXSubdivModifier::GetDepth(uint32_t* out) const {
  if (!out) return qlx::kNotInitialised;
  if (!manager_) {
    *out = pendingDepth_;
    return qlx::kOk;
  }
  return manager_->GetInteger(subdiv::kDepth, out);
}

QLXRESULT CQLXSubdivModifier::SetDepth(uint32_t depth) {
  if (!manager_) {
    // Stored without a limit, since the clamp depends on the mesh; create() sends it through this
    // method again once there is a manager.
    pendingDepth_ = depth;
    pending_ = true;
    return qlx::kOk;
  }
  depth = std::min(depth, MaxDepth());
  uint32_t current = 0;
  manager_->GetInteger(subdiv::kDepth, &current);
  // Levels are undone from the deepest up: going from 4 to 2 collapses 4, then 3. The stored depth
  // changes only after each collapse has succeeded.
  for (; current > depth; --current) {
    if (const QLXRESULT r = manager_->CollapseLevel(current); qlxFailed(r)) return r;
  }
  QLXRESULT r = manager_->SetInteger(subdiv::kDepth, depth);
  if (qlxSucceeded(r)) r = manager_->SetInteger(subdiv::kMaxDepth, depth);
  return r;
}

QLXRESULT CQLXSubdivModifier::GetTension(float* out) const {
  if (!out) return qlx::kNotInitialised;
  if (!manager_) {
    *out = pendingTension_;
    return qlx::kOk;
  }
  // The manager holds tension as a fraction and callers see a percentage, so 0.65 reads as 65.
  float tension = 0;
  const QLXRESULT r = manager_->GetFloat(subdiv::kTension, &tension);
  *out = tension * 100;
  return r;
}

QLXRESULT CQLXSubdivModifier::SetTension(float percent) {
  // No number passes the clamp to 0..1, and would make every midpoint none.
  if (std::isnan(percent)) return qlx::kOutOfRange;
  if (!manager_) {
    pendingTension_ = percent;
    pending_ = true;
    return qlx::kOk;
  }
  float tension = 0;
  manager_->GetFloat(subdiv::kTension, &tension);
  // An unchanged tension returns early and saves the rebuild of the whole refined mesh.
  if (percent * kPercent == tension) return qlx::kOk;
  const QLXRESULT r = manager_->SetFloat(subdiv::kTension, percent * kPercent);
  if (qlxFailed(r)) return r;
  return manager_->Rebuild();
}

QLXRESULT CQLXSubdivModifier::GetError(float* out) const {
  if (!out) return qlx::kNotInitialised;
  *out = manager_ && metric_ ? error_ : pendingError_;
  return qlx::kOk;
}

QLXRESULT CQLXSubdivModifier::SetError(float percent) {
  if (!manager_ || !metric_) {
    pendingError_ = percent;
    pending_ = true;
    return qlx::kOk;
  }
  // Negative errors (and NaN) mean 0, as the tolerance they give.
  error_ = percent >= 0 ? std::min(percent, 100.0f) : 0.0f;
  // A higher error gives the metric a smaller tolerance and so a coarser mesh: 0 gives 20 squared,
  // 400, while 50 gives 10 squared, 100.
  const float scale = (100 - error_) * kErrorScale;
  metric_->SetTolerance(scale * scale);
  return qlx::kOk;
}

QLXRESULT CQLXSubdivModifier::GetAdaptive(bool* out) const {
  if (!out) return qlx::kNotInitialised;
  if (!manager_) {
    *out = pendingAdaptive_;
    return qlx::kOk;
  }
  return manager_->GetBool(subdiv::kAdaptive, out);
}

QLXRESULT CQLXSubdivModifier::SetAdaptive(bool adaptive) {
  if (!manager_) {
    pendingAdaptive_ = adaptive;
    pending_ = true;
    return qlx::kOk;
  }
  return manager_->SetBool(subdiv::kAdaptive, adaptive);
}

// Starts over with a new manager at depth 1. On failure it may leave a half-prepared manager
// behind, which Render drops.
QLXRESULT CQLXSubdivModifier::create() {
  dropManager();
  manager_ = std::make_unique<QLXSubdivisionManager>();
  manager_->SetInteger(subdiv::kTriangleBudget, kTriangleBudget);
  manager_->SetInteger(subdiv::kVertexBudget, kVertexBudget);
  manager_->SetInteger(subdiv::kDepth, 1);
  manager_->SetInteger(subdiv::kMaxDepth, 1);
  // An existing metric is reused, so the error set earlier carries over to the new manager.
  if (!metric_) metric_ = std::make_unique<QLXScreenSpaceMetric>();
  manager_->SetAdaptiveMetric(metric_.get());
  if (!factory_) return qlx::kNotInitialised;
  manager_->SetMeshFactory(factory_);
  const Ref<QLXModelData> input = GetInput();
  if (QLXMeshGroup* group = groupOf(input.get())) {
    if (const QLXRESULT r = manager_->InitMesh(group); qlxFailed(r)) return r;
  }
  output_ = makeRef<CQLXModelData>();
  output_->SetSceneGraph(sceneGraph());
  if (input) {
    QLXModifier* producer = nullptr;
    input->GetModifierChain(&producer);
    output_->SetModifierChain(producer);
  }
  // The output data owns the refined group; the manager goes on writing into it.
  if (std::unique_ptr<QLXMeshGroup> group = manager_->TakeOutputGroup()) {
    output_->SetMeshGroup(std::move(group), sceneGraph());
  }
  // Replayed only now, because the setters would merely store the values again without a manager
  // and a metric, and the depth clamp reads the input mesh. An earlier failure leaves them pending
  // for the next attempt.
  if (pending_) {
    SetDepth(pendingDepth_);
    SetTension(pendingTension_);
    SetError(pendingError_);
    SetAdaptive(pendingAdaptive_);
    pendingDepth_ = 1, pendingError_ = 0, pendingTension_ = 65, pendingAdaptive_ = false;
    pending_ = false;
  }
  return qlx::kOk;
}

// Gives the metric the camera in the model's own space. SetFieldOfView comes before SetCamera,
// which overwrites the stored angle but leaves the threshold, so the threshold keeps the doubled
// angle.
void CQLXSubdivModifier::updateCamera(QLXModel* model, QLXViewLink* view) {
  if (!metric_ || !view) return;
  const float fieldOfView = view->GetFieldOfView();
  // The threshold is taken over twice the view's angle; the camera planes use the angle itself.
  metric_->SetFieldOfView(2 * fieldOfView);
  QLXSGMatrix viewWorld, modelWorld;
  float aspect = 1;
  if (QLXView* camera = view->AsView()) {
    camera->GetWorldMatrix(&viewWorld);
    aspect = camera->GetViewportAspect();
  } else {
    int32_t width = 0, height = 0;
    // Without a usable viewport height the aspect stays 1, which also avoids dividing by zero.
    if (qlxSucceeded(view->GetViewportSize(&width, &height)) && height > 0) aspect = float(width) / float(height);
  }
  if (model) model->GetWorldMatrix(&modelWorld);
  // Takes the view's axes and eye from world space into model space, where the triangle positions
  // are; columns 0 to 2 are the axes and column 3 is the eye.
  const QLXSGMatrix local = modelWorld.inverse() * viewWorld;
  metric_->SetCamera(aspect, fieldOfView, local.column(0).xyz(), local.column(1).xyz(), local.column(2).xyz(),
                     local.column(3).xyz());
}

QLXRESULT CQLXSubdivModifier::Render(QLXRenderLayer2* layer, QLXModel* model, QLXModifierParam* params,
                                     uint32_t lightCount, QLXLight** lights, QLXViewLink* view) {
  const Ref<QLXModelData> input = GetInput();
  QLXMeshGroup* group = groupOf(input.get());
  Ref<QLXModelData> shown = input;
  if (input && enabled_) {
    QLXNeighborMesh* neighbors = nullptr;
    input->GetNeighborMesh(&neighbors);
    // Bits are added to those already gathered and cleared only after a render with the modifier
    // enabled.
    accumulated_ |= input->GetChangeMask();
    QLXRESULT r = qlx::kOk;
    // A new structure, or an output whose group was replaced behind our back, needs a new manager.
    const bool replaced = manager_ && output_ && groupOf(output_.get()) != manager_->GetOutputGroup();
    if (!manager_) {
      r = create();
    } else if ((accumulated_ & kStructureChanged) || replaced) {
      // The settings are read before create() destroys the old manager. The error is not among
      // them, as it lives on in the metric.
      uint32_t depth = 1;
      float tension = 0.65f;
      bool adaptive = false;
      manager_->GetInteger(subdiv::kDepth, &depth);
      manager_->GetFloat(subdiv::kTension, &tension);
      manager_->GetBool(subdiv::kAdaptive, &adaptive);
      r = create();
      if (qlxSucceeded(r)) {
        manager_->SetFloat(subdiv::kTension, tension);
        manager_->SetBool(subdiv::kAdaptive, adaptive);
        // Goes through the clamp again, since the new mesh may allow fewer levels than the old
        // one.
        SetDepth(depth);
        manager_->Rebuild();
      }
    }
    if (qlxFailed(r)) {
      // Switching off keeps a failing setup from being retried on each render; the unrefined input
      // is shown instead.
      enabled_ = false;
      dropManager();
    } else {
      bool adaptive = false;
      manager_->GetBool(subdiv::kAdaptive, &adaptive);
      if (adaptive) updateCamera(model, view);
      // Same structure but changed data: the base vertices are read again and the refinement
      // recomputed without a new manager.
      if (accumulated_ != 0 && !(accumulated_ & kStructureChanged) && group) {
        manager_->UpdateBaseVertices(group);
        manager_->Rebuild();
      }
      QLXMeshGroup* refined = nullptr;
      bool changed = false;
      if (qlxSucceeded(manager_->GetOutput(&refined, &changed)) && output_) {
        if (changed) {
          Ref<QLXPalette> palette;
          if (qlxSucceeded(input->GetShaderListPalette(&palette))) output_->SetShaderListPalette(palette.get());
          // Seated again, so that everything that follows the group hears of the change.
          output_->SetMeshGroup(output_->DetachMeshGroup(), sceneGraph());
          output_->SetChangeMask(kAllChanged);
          output_->SetTreeDirty(true);
        } else {
          // An empty mask tells those further down the chain that the refined data is the same as
          // last time.
          output_->SetChangeMask(0);
        }
        shown = output_;
      }
    }
  }
  QLXRESULT result;
  if (const Ref<QLXModifier> next = GetNextModifier()) {
    next->SetInput(shown.get());
    result = next->Render(layer, model, params, lightCount, lights, view);
  } else {
    // The last modifier draws through the base class, which works on its own input, so the refined
    // data is lent to it and the real input put back afterwards; otherwise the next Render would
    // refine its own output. The qualified calls bypass this class's SetInput, which would also
    // touch output_'s chain.
    CQLXModifier::SetInput(shown.get());
    result = CQLXModifier::Render(layer, model, params, lightCount, lights, view);
    CQLXModifier::SetInput(input.get());
  }
  // When disabled, including by a failure above, the input's change bits are left standing, so
  // they are still there when the modifier is enabled again.
  if (input && enabled_) {
    accumulated_ = 0;
    input->SetChangeMask(0);
  }
  return result;
}

}  // namespace ruvi
