#include "3d/scene/views/prepared_scene.h"

#include "3d/scene/lights/light.h"
#include "3d/scene/views/view.h"

namespace ruvi {
namespace {

KeptOrder& keptOrderFor(PreparedScene& scene, const QLXNode* root) {
  for (KeptOrder& kept : scene.orders) {
    if (kept.order.root() == root) return kept;
  }
  KeptOrder& kept = scene.orders[scene.nextOrder];
  scene.nextOrder = (scene.nextOrder + 1) % kKeptOrders;
  return kept;
}

}  // namespace

PreparedScene& preparedScene() {
  static PreparedScene scene;
  return scene;
}

void CQLXView::ForgetPreparedScene() {
  PreparedScene& scene = preparedScene();
  scene.root = nullptr;
  scene.lights.clear();
}

void CQLXView::gatherScene() {
  PreparedScene& scene = preparedScene();
  if (scene.root == sceneRoot_) return;
  scene.root = sceneRoot_;
  KeptOrder& kept = keptOrderFor(scene, sceneRoot_);
  // Bounding asks every node below the root for its world matrix, parents first; asked over the flat order
  // first, the bounding walk finds them all up to date.
  kept.order.updateWorldMatrices(sceneRoot_);
  sceneRoot_->UpdateBounds(nullptr);
  const auto chain = kept.order.chain(sceneRoot_);
  if (kept.lightsFrom != kept.order.made()) {
    kept.lightsFrom = kept.order.made();
    kept.lights.clear();
    for (QLXNode* node : chain) {
      if (auto* light = dynamic_cast<QLXLight*>(node)) kept.lights.push_back(light);
    }
  }
  scene.lights.assign(kept.lights.begin(), kept.lights.end());
}

}  // namespace ruvi
