// Picking through a view: the ray from the camera through a point of the view, and the models it meets under the
// scene root, nearest first.
#include "3d/mesh/pick/pick_object.h"
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/simple_list.h"
#include "3d/scene/views/view.h"

namespace ruvi {

QLXRay CQLXView::pickRay(float x, float y) {
  UpdateWorldMatrix(true);
  QLXVector3 p;
  projection_.ViewPointToCamera(x, y, &p);
  const QLXVector3 through = (camera_ * QLXSGVector(p, 1)).xyz();
  const QLXVector3 origin = projection_.mode == projection::kPerspective
                                ? camera_.column(3).xyz()
                                : (camera_ * QLXSGVector(p.x, p.y, 0, 1)).xyz();
  return {origin, through - origin};
}

QLXRESULT CQLXView::PickAll(QLXSimpleList* models, Ref<QLXSimpleList>* picks, float x, float y, float maximumDistance) {
  const QLXRay ray = pickRay(x, y);
  if (!sceneRoot_) return qlx::kOk;
  return sceneRoot_->Pick(models, picks, ray, maximumDistance);
}

// The model of the first pick, which is the nearest.
QLXRESULT CQLXView::PickFirst(QLXNode** out, float x, float y) {
  if (!out) return qlx::kNullPointer;
  *out = nullptr;
  Ref<QLXSimpleList> picks;
  const QLXRESULT result = PickAll(nullptr, &picks, x, y, 0);
  if (qlxFailed(result) || !picks) return result;
  uint32_t count = 0;
  picks->GetCount(&count);
  if (count == 0) return result;
  Ref<QLXUnknown> first;
  picks->Get(0, &first);
  if (const auto pick = qlxQuery<QLXPickObject>(first)) *out = pick->GetModel();
  return result;
}

QLXRESULT CQLXView::PickNodeAt(float x, float y, Ref<QLXUnknown>* out) {
  if (!out) return qlx::kNullPointer;
  QLXNode* node = nullptr;
  const QLXRESULT result = PickFirst(&node, x, y);
  *out = node;
  return result;
}

}  // namespace ruvi
