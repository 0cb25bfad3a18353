#include "3d/geometry/collision/model_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "3d/mesh/pick/bound_tree.h"
#include "3d/scene/graph/scene_graph.h"
#include "3d/scene/models/model.h"
#include "3d/scene/models/model_data.h"
#include "3d/scene/models/model_resource.h"
#include "3d/scene/palette/palette.h"
#include "3d/scene/schedule/collision_manager.h"
#include "3d/scene/schedule/scheduler.h"

namespace ruvi {

namespace {

constexpr float kSmallestRadius = 1.1754944e-38f;

float distance2(const QLXSGVector& a, const QLXSGVector& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

// How two models in contact are tested and resolved, by their collision modes: a sphere meeting a sphere or a mesh
// touches it once their spheres meet; a sphere and a box by how near the box's tree comes to the sphere; a box and a
// box or a mesh by the overlap of their boxes; two meshes by their faces.
enum class Resolution : uint8_t { Spheres, ProximityI, ProximityJ, Boxes, Meshes };

Resolution resolutionOf(uint32_t first, uint32_t second) {
  const bool sphere = first == collision::kSphere, box = first == collision::kBox;
  if ((sphere && (second == collision::kSphere || second == collision::kMesh)) ||
      (first == collision::kMesh && second == collision::kSphere)) {
    return Resolution::Spheres;
  }
  if (sphere) return Resolution::ProximityI;
  if (box && second != collision::kBox && second != collision::kMesh) return Resolution::ProximityJ;
  if (box || second == collision::kBox) return Resolution::Boxes;
  return Resolution::Meshes;
}

QLXSGVector translationOf(const QLXSGMatrix& m) {
  const QLXSGVector& t = m.column(3);
  return {t.x, t.y, t.z, 1};
}

// Brings progressive geometry to its full resolution, so that the trees are built over every face; a resource
// without levels is left as it is. Each resource is brought there once, however many models share it.
void fullResolution(const std::vector<Ref<QLXModel>>& models) {
  Ref<QLXSceneGraph> graph;
  Ref<QLXPalette> palette;
  std::vector<uint32_t> done;
  for (const Ref<QLXModel>& model : models) {
    Ref<QLXSceneGraph> own;
    uint32_t id = kNoResource;
    if (qlxFailed(model->GetSceneGraph(&own)) || !own || qlxFailed(model->GetResourceId(&id))) continue;
    if (own != graph) {
      graph = own;
      done.clear();
      palette = nullptr;
      if (qlxFailed(graph->GetPalette(QLXPaletteType::ModelResources, &palette))) continue;
    }
    if (!palette || std::find(done.begin(), done.end(), id) != done.end()) continue;
    if (done.size() < 16) done.push_back(id);
    Ref<QLXModelResource> resource;
    if (qlxSucceeded(palette->GetResourcePtr(id, &resource)) && resource) resource->SetLODLevel(1);
  }
}

}  // namespace

QLXRESULT CQLXModelGroup::SetModels(std::vector<Ref<QLXModel>> models) {
  models_ = std::move(models);
  return qlx::kOk;
}

QLXRESULT CQLXModelGroup::Prepare() { return models_.empty() ? qlx::kNothingToStep : qlx::kOk; }

uint32_t CQLXModelGroup::CountEnabled() {
  uint32_t count = 0;
  for (const Ref<QLXModel>& model : models_)
    if (QLXPhysicsModifierParam* p = paramsOf(model.get()); p && p->GetEnabled()) ++count;
  return count;
}

QLXRESULT CQLXModelGroup::ReadTransforms() {
  // Each model's parameters are found once for the sweep, before any handler can change them, and what it brings to
  // its pairs is read in the same pass, while the model is at hand.
  const size_t count = models_.size();
  stepParams_.assign(count, nullptr);
  bodies_.assign(count, {});
  hot_.assign(count, {});
  for (size_t i = count; i-- > 0;) {
    QLXPhysicsModifierParam* p = paramsOf(models_[i].get());
    stepParams_[i] = p;
    if (!p) return qlx::kNotInitialised;
    QLXSGMatrix world;
    if (const QLXRESULT read = models_[i]->GetWorldMatrix(&world); qlxFailed(read)) return read;
    p->SetWorkingMatrix(&world);
    gather(i);
  }
  return qlx::kOk;
}

// What a model brings to its pairs; trees are fetched only for a narrow test. The cheap rejection runs over a compact
// copy: models that cannot pair, both immovable, or single-step spheres that do not meet at the working transforms.
void CQLXModelGroup::gather(size_t i) {
  Body& body = bodies_[i];
  Hot& hot = hot_[i];
  body.model = models_[i].get();
  body.params = stepParams_[i];
  // The sphere that the last drawing left is where the model stood then: a script may have moved or scaled it since.
  body.model->UpdateBounds(nullptr);
  QLXSphere sphere;
  body.model->GetBoundingSphere(&sphere);
  body.radius = hot.radius = sphere.radius;
  // Models with too small a sphere go the long way, which answers for them.
  if (body.radius < kSmallestRadius) return;
  body.usable = body.params->GetEnabled() && body.params->GetSphereValid();
  if (!body.usable) {
    hot.skip = true;
    return;
  }
  body.mode = body.params->GetMode();
  QLXSGMatrix committed, working;
  body.params->GetCommittedMatrix(&committed);
  body.params->GetWorkingMatrix(&working);
  QLXVector3 centre;
  body.params->GetSphereCentre(&centre);
  body.centre = {centre.x, centre.y, centre.z, 1};
  const QLXSGVector a = translationOf(committed), b = translationOf(working);
  body.displacement2 = QLXVector3{b.x - a.x, b.y - a.y, b.z - a.z}.lengthSquared();
  body.steps = SubStepsFor(body.displacement2, body.radius);
  body.workingCentre = working * body.centre;
  hot.x = body.workingCentre.x, hot.y = body.workingCentre.y, hot.z = body.workingCentre.z;
  hot.immovable = body.params->GetImmovable();
  hot.single = body.steps == 1;
}

uint32_t CQLXModelGroup::SubStepsFor(float displacement2, float radius) {
  const float diameter2 = 4 * radius * radius;
  if (!(diameter2 > 0)) return 1;
  const float steps = std::ceil(displacement2 / diameter2);
  if (!(steps > 1)) return 1;
  return steps >= float(kMaxSubSteps) ? kMaxSubSteps : uint32_t(steps);
}

QLXRESULT CQLXModelGroup::Step(const QLXModelGroupStep& step) {
  if (models_.empty()) return qlx::kOk;
  // The step's models and their parameters stay alive while handlers run scripts.
  const std::vector<Ref<QLXModel>> held = models_;
  Ref<QLXSceneGraph> graph;
  if (qlxFailed(held[0]->GetSceneGraph(&graph)) || !graph) return qlx::kNotInitialised;
  uint32_t start = step.simulationTime;
  if (step.scheduler) step.scheduler->GetSimulationTime(&start);
  const uint32_t end = step.simulationTime;
  if (!pairs_) {
    pairs_ = makeRef<CQLXModelPairList>();
    pairs_->Initialize(kPairCapacity);
  }
  fullResolution(held);
  QLXRESULT result = ReadTransforms();
  if (qlxSucceeded(result) && held.size() > 1) result = DetectAndResolve(pairs_.get(), float(start), float(end));
  stepParams_.clear();
  const uint32_t count = pairs_->SortByContactTime();
  const uint32_t slots = pairs_->GetCapacity();
  beforeHandlers_.clear();
  if (count > 0 && step.collisionManager) {
    beforeHandlers_.resize(held.size());
    for (size_t i = 0; i < held.size(); ++i) held[i]->GetLocalMatrix(&beforeHandlers_[i]);
  }
  for (uint32_t i = 0; i < slots && qlxSucceeded(result); ++i) {
    CQLXModelPair* pair = nullptr;
    pairs_->GetPair(i, &pair);
    if (!pair) continue;
    uint32_t time = end;
    pair->GetContactTime(&time);
    const Ref<CQLXModelPair> keep(pair);
    if (step.collisionManager) result = step.collisionManager->HandleCollision(time, pair);
  }
  for (uint32_t i = 0; i < slots; ++i) pairs_->RemovePair(i);
  (void)count;
  if (qlxFailed(result)) return result;
  if (qlxFailed(result = WriteBack())) return result;
  return step.collisionManager ? step.collisionManager->HandleCollision(end, nullptr) : qlx::kOk;
}

QLXRESULT CQLXModelGroup::DetectAndResolve(CQLXModelPairList* list, float startTime, float endTime) {
  if (!list) return qlx::kNullPointer;
  const uint32_t n = uint32_t(models_.size());
  // A pair goes to the narrow test unless one of its models cannot pair, both are immovable, or both are single-step
  // spheres apart. Those that meet are found by a sweep along one axis over their extents; a model that moves in
  // sub-steps pairs with every other. The pairs are tested in the order of a test of all of them.
  candidates_.clear();
  sweep_.clear();
  // The sweep runs along the axis over which the centres spread the most, so that few share a place on it.
  float lowest[3] = {INFINITY, INFINITY, INFINITY}, highest[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (const Hot& hot : hot_) {
    const float at[3] = {hot.x, hot.y, hot.z};
    for (int axis = 0; axis < 3; ++axis) {
      lowest[axis] = std::min(lowest[axis], at[axis]);
      highest[axis] = std::max(highest[axis], at[axis]);
    }
  }
  int axis = 0;
  for (int other = 1; other < 3; ++other) {
    if (highest[other] - lowest[other] > highest[axis] - lowest[axis]) axis = other;
  }
  const auto along = [&](const Hot& hot) { return axis == 0 ? hot.x : axis == 1 ? hot.y : hot.z; };
  std::vector<uint32_t> stepped;
  for (uint32_t i = 0; i < n; ++i) {
    const Hot& hot = hot_[i];
    if (hot.skip) continue;
    if (!hot.single) {
      stepped.push_back(i);
      continue;
    }
    // The extents are widened a little, so that rounding cannot drop a pair that the exact test below would keep.
    const float at = along(hot);
    const float low = at - std::fabs(hot.radius) * 1.001f - std::fabs(at) * 1e-5f;
    const float high = at + std::fabs(hot.radius) * 1.001f + std::fabs(at) * 1e-5f;
    // A sphere of no number meets no other.
    if (!std::isnan(low) && !std::isnan(high))
      sweep_.push_back({low, high, hot.x, hot.y, hot.z, hot.radius, i, hot.immovable});
  }
  const auto meets = [&](uint32_t i, uint32_t j) {
    const Hot &a = hot_[i], &b = hot_[j];
    if (a.immovable && b.immovable) return false;
    if (!a.single || !b.single) return true;
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, reach = a.radius + b.radius;
    return reach * reach > dx * dx + dy * dy + dz * dz;
  };
  for (const uint32_t i : stepped) {
    for (uint32_t j = 0; j < n; ++j) {
      // A pair of two such models is entered once, from the first of them.
      if (j == i || hot_[j].skip || (!hot_[j].single && j < i)) continue;
      if (meets(i, j)) candidates_.push_back({std::min(i, j), std::max(i, j)});
    }
  }
  // The sweep reads only its own compact entries, in order along the axis: the test of two single-step spheres.
  std::sort(sweep_.begin(), sweep_.end(), [](const Extent& a, const Extent& b) { return a.low < b.low; });
  const Extent* const entries = sweep_.data();
  const size_t count = sweep_.size();
  for (size_t at = 0; at < count; ++at) {
    const Extent& a = entries[at];
    for (size_t next = at + 1; next < count && entries[next].low <= a.high; ++next) {
      const Extent& b = entries[next];
      if (a.immovable && b.immovable) continue;
      const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, reach = a.radius + b.radius;
      if (reach * reach > dx * dx + dy * dy + dz * dz)
        candidates_.push_back({std::min(a.index, b.index), std::max(a.index, b.index)});
    }
  }
  std::sort(candidates_.begin(), candidates_.end());
  transforms_.clear();
  for (const auto& [i, j] : candidates_) {
    readTransforms(bodies_[i]);
    readTransforms(bodies_[j]);
  }
  for (const auto& [i, j] : candidates_) {
    if (const QLXRESULT result = testPair(list, i, j, startTime, endTime); qlxFailed(result)) return result;
  }
  return qlx::kOk;
}

void CQLXModelGroup::readTransforms(Body& body) {
  if (body.transforms != kUnread || !body.usable) return;
  body.transforms = static_cast<uint32_t>(transforms_.size());
  Transforms& read = transforms_.emplace_back();
  body.params->GetCommittedMatrix(&read.committed);
  body.params->GetWorkingMatrix(&read.working);
}

QLXRESULT CQLXModelGroup::testPair(CQLXModelPairList* list, uint32_t i, uint32_t j, float start, float end) {
  Body* body[2] = {&bodies_[i], &bodies_[j]};
  for (Body* b : body) {
    if (b->radius < kSmallestRadius) return qlx::kOk;
    if (!b->params) return qlx::kNotInitialised;
    if (!b->usable) return qlx::kOk;
  }
  QLXModel* models[2] = {body[0]->model, body[1]->model};
  QLXPhysicsModifierParam* p[2] = {body[0]->params, body[1]->params};
  if (p[0]->GetImmovable() && p[1]->GetImmovable()) return qlx::kOk;
  const uint32_t mode[2] = {body[0]->mode, body[1]->mode};
  if (mode[0] > collision::kMesh) return qlx::kOk;
  const float radius[2] = {body[0]->radius, body[1]->radius};
  const uint32_t steps = std::max(body[0]->steps, body[1]->steps);
  // One test at the working transforms: far apart spheres end the pair here.
  if (steps == 1) {
    const float reach = (radius[0] + radius[1]) * (radius[0] + radius[1]);
    if (!(reach > distance2(body[0]->workingCentre, body[1]->workingCentre))) return qlx::kOk;
  }
  QLXBoundTree* tree[2];
  for (int k = 0; k < 2; ++k) {
    if (!body[k]->tree) {
      const Ref<QLXModelData> data = p[k]->GetGeometry();
      if (!data || qlxFailed(data->GetBoundTree(&body[k]->tree)) || !body[k]->tree) return qlx::kNotInitialised;
    }
    tree[k] = body[k]->tree;
  }
  const Transforms& first = transforms_[body[0]->transforms];
  const Transforms& second = transforms_[body[1]->transforms];
  const QLXSGMatrix committed[2] = {first.committed, second.committed};
  const QLXSGMatrix working[2] = {first.working, second.working};
  const QLXSGVector centre[2] = {body[0]->centre, body[1]->centre};
  const float displacement2[2] = {body[0]->displacement2, body[1]->displacement2};
  const float reach = (radius[0] + radius[1]) * (radius[0] + radius[1]);
  QLXSGMatrix prev[2] = {committed[0], committed[1]};
  const Resolution resolution = resolutionOf(mode[0], mode[1]);
  // The tree of the model whose proximity is measured takes the other slot.
  const uint32_t treeSlot[2] = {resolution == Resolution::ProximityI ? 1u : 0u,
                                resolution == Resolution::ProximityI ? 0u : 1u};
  // Sub-step k tests the models at k/n of the way, the last at the working transforms, each within the step's span.
  for (uint32_t k = 1; k <= steps; ++k) {
    QLXSGMatrix cur[2];
    for (int m = 0; m < 2; ++m) {
      if (k == steps)
        cur[m] = working[m];
      else
        p[m]->InterpolateTransform(committed[m], working[m], &cur[m], float(k) / float(steps));
    }
    const float subStart = start + (end - start) * float(k - 1) / float(steps);
    const float subEnd = k == steps ? end : start + (end - start) * float(k) / float(steps);
    const float apart2 = distance2(cur[0] * centre[0], cur[1] * centre[1]);
    if (reach > apart2) {
      bool contact = resolution == Resolution::Spheres;
      QLXSGVector boxMin[2], boxMax[2];
      if (!contact) {
        tree[0]->SetWorldTransform(treeSlot[0], &cur[0]);
        tree[1]->SetWorldTransform(treeSlot[1], &cur[1]);
        float near2 = 0;
        QLXRESULT tested = qlx::kOk;
        switch (resolution) {
          case Resolution::ProximityI:
            tested = tree[1]->TestRootProximity(tree[0], &near2, radius[0] * radius[0]);
            break;
          case Resolution::ProximityJ:
            tested = tree[0]->TestRootProximity(tree[1], &near2, radius[1] * radius[1]);
            break;
          case Resolution::Boxes: tested = tree[0]->TestRootBoxes(tree[1], boxMin, boxMax); break;
          default: tested = tree[0]->CollideTrees(tree[1]); break;
        }
        contact = tested == 1 || (resolution == Resolution::Meshes && qlxSucceeded(tested) && tested != 0);
      }
      if (contact) {
        CQLXModelPair* pair = nullptr;
        QLXRESULT made = list->AddPair(models[0], models[1], &pair, subStart, subEnd);
        if (qlxSucceeded(made)) {
          switch (resolution) {
            case Resolution::Spheres: made = pair->ResolveBySpheres(prev, cur, displacement2, radius, apart2); break;
            case Resolution::ProximityI: made = pair->ResolveByProximity(prev, cur, displacement2, 0, radius[0]); break;
            case Resolution::ProximityJ: made = pair->ResolveByProximity(prev, cur, displacement2, 1, radius[1]); break;
            case Resolution::Boxes: made = pair->ResolveByBoxes(prev, cur, boxMin, boxMax); break;
            case Resolution::Meshes: made = pair->ResolveByMeshes(prev, cur); break;
          }
          if (qlxSucceeded(made)) return qlx::kOk;
        }
        // A failed test or pair leaves the sweep to the next sub-step.
      }
    }
    prev[0] = cur[0];
    prev[1] = cur[1];
  }
  return qlx::kOk;
}

QLXRESULT CQLXModelGroup::WriteBack() {
  // Models mostly share a parent, whose inverse is found once while its world matrix stays the same, bit for bit.
  // Copied whole, where assignment would set w.
  std::optional<QLXSGMatrix> lastParentWorld, lastInverse;
  for (size_t i = models_.size(); i-- > 0;) {
    QLXModel* model = models_[i].get();
    QLXPhysicsModifierParam* p = paramsOf(model);
    if (!p) return qlx::kNotInitialised;
    QLXNode* parent = nullptr;
    QLXSGMatrix local;
    if (i < beforeHandlers_.size() && qlxSucceeded(model->GetLocalMatrix(&local)) &&
        std::memcmp(&local, &beforeHandlers_[i], sizeof local) != 0) {
      // A handler placed the model: that is where it is now, and where its next step starts.
      QLXSGMatrix world;
      model->GetWorldMatrix(&world);
      p->SetWorkingMatrix(&world);
      p->SetCommittedMatrix(&world);
    } else if (qlxSucceeded(model->GetParent(&parent)) && parent) {
      QLXSGMatrix working, parentWorld;
      p->GetWorkingMatrix(&working);
      p->SetCommittedMatrix(&working);
      parent->GetWorldMatrix(&parentWorld);
      if (!lastParentWorld || std::memcmp(&parentWorld, &*lastParentWorld, sizeof parentWorld) != 0) {
        lastParentWorld.emplace(parentWorld);
        lastInverse.emplace(parentWorld.inverse());
      }
      local = *lastInverse * working;
      model->SetLocalMatrix(&local);
    }
    if (!p->GetSphereValid() && qlxSucceeded(p->ComputeBoundingSphere())) p->SetSphereValid(true);
  }
  beforeHandlers_.clear();
  return qlx::kOk;
}

}  // namespace ruvi
