// Which models a ray hits, nearest first.
#include "3d/scene/models/model.h"
#include "3d/scene/nodes/node.h"
#include "3d/scene/nodes/simple_list.h"

namespace ruvi {

QLXRESULT CQLXNode::Pick(QLXSimpleList*, Ref<QLXSimpleList>* picks, const QLXRay&, float) {
  if (!picks) return qlx::kNullPointer;
  return qlx::kOk;
}

}  // namespace ruvi
