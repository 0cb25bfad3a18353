/*
 * Keeps a singly linked chain of parameter objects: binding to a scene graph runs from the called
 * object to the end, and appending goes behind the last link.
 */
#include "3d/scene/modifiers/modifier_param.h"

namespace ruvi {

QLXRESULT CQLXModifierParam::SetSceneGraph(QLXSceneGraph* graph) {
  QLXRESULT result = CQLXMarker::SetSceneGraph(graph);
  // The rest of the chain follows, one object after another.
  for (Ref<QLXModifierParam> next = next_; qlxSucceeded(result) && next; next = next->GetNext()) {
    // Each link binds only itself through the base version, since its own override would walk the
    // rest again; a link of another class gets its override, which ends the loop.
    auto* plain = dynamic_cast<CQLXModifierParam*>(next.get());
    result = plain ? plain->CQLXMarker::SetSceneGraph(graph) : next->SetSceneGraph(graph);
    if (!plain) break;
  }
  return result;
}

QLXRESULT CQLXModifierParam::Append(QLXModifierParam* param) {
  if (!param) return qlx::kNullPointer;
  Ref<QLXModifierParam> last(this);
  for (Ref<QLXModifierParam> next = last->GetNext(); next; next = next->GetNext()) last = next;
  last->SetNext(param);
  return qlx::kOk;
}

QLXRESULT CQLXModifierParam::SetOwner(QLXUnknown* owner) {
  if (owner_.get() != owner) owner_ = owner;
  return qlx::kOk;
}

QLXRESULT CQLXModifierParam::SetUserPointer(void* pointer) {
  userPointer_ = pointer;
  return qlx::kOk;
}

QLXRESULT CQLXModifierParam::SetKind(uint32_t kind) {
  kind_ = kind;
  return qlx::kOk;
}

}  // namespace ruvi
