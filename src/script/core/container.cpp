#include "script/core/container.h"

#include "script/core/vm_context.h"

namespace ruvi {
namespace {

void unlink(ObjectLinks& links) {
  links.previous->next = links.next;
  links.next->previous = links.previous;
  links.previous = links.next = &links;
}

void linkAfter(ObjectLinks& position, ObjectLinks& links) {
  links.previous = &position;
  links.next = position.next;
  position.next->previous = &links;
  position.next = &links;
}

}  // namespace

ObjectList::~ObjectList() {
  while (anchor_.next != &anchor_) unlink(*anchor_.next);
}

void ObjectList::pushFront(ContainerObject& object) {
  unlink(object);
  linkAfter(anchor_, object);
}

void ObjectList::pushBack(ContainerObject& object) {
  unlink(object);
  linkAfter(*anchor_.previous, object);
}

std::vector<Ref<ContainerObject>> ObjectList::snapshot() const {
  std::vector<Ref<ContainerObject>> objects;
  for (ObjectLinks* links = anchor_.next; links != &anchor_; links = links->next) {
    objects.emplace_back(static_cast<ContainerObject*>(links));
  }
  return objects;
}

ContainerObject::ContainerObject(VmContext& vm, ObjectKind kind) : ContainerObject(vm.globals.references, kind) {}

ContainerObject::ContainerObject(ObjectList& list, ObjectKind kind) : ValueObject(kind) { list.pushBack(*this); }

ContainerObject::~ContainerObject() { unlink(*this); }

void val_MoveToRoots(VmContext& vm, const ScriptValue& value) {
  if (auto* container = value.as<ContainerObject>()) vm.globals.roots.pushFront(*container);
}

void ListStorage::visitChildren(const ChildVisitor& visit) const {
  for (const ScriptValue& element : elements) visitValue(element, visit);
}

void ListStorage::releaseChildren() { std::exchange(elements, {}); }

void PropListStorage::visitChildren(const ChildVisitor& visit) const {
  for (const PropPair& pair : pairs) {
    visitValue(pair.key, visit);
    visitValue(pair.value, visit);
  }
}

void PropListStorage::releaseChildren() { std::exchange(pairs, {}); }

}  // namespace ruvi
