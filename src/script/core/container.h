// Containers: the value classes that hold other values, and so can form cycles that only the collector frees.
#pragma once

#include <functional>
#include <vector>

#include "interfaces/script_value.h"

namespace ruvi {

class ContainerObject;

struct ObjectLinks {
  ObjectLinks* previous = this;
  ObjectLinks* next = this;
};

// A list of containers that does not own them.
class ObjectList {
 public:
  ObjectList() = default;
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;
  ~ObjectList();

  void pushFront(ContainerObject& object);  // both take the object off the list it is on
  void pushBack(ContainerObject& object);
  std::vector<Ref<ContainerObject>> snapshot() const;

 private:
  ObjectLinks anchor_;
};

class ContainerObject : public ValueObject, private ObjectLinks {
 public:
  using ChildVisitor = std::function<void(ValueObject&)>;

  // Visits each object that this one holds a reference to, once for each reference.
  virtual void visitChildren(const ChildVisitor& visit) const = 0;
  // Drops those references, which breaks every cycle through this object.
  virtual void releaseChildren() = 0;

 protected:
  explicit ContainerObject(VmContext& vm, ObjectKind kind = ObjectKind::Other);  // joins the reference list
  ContainerObject(ObjectList& list, ObjectKind kind);
  ~ContainerObject() override;

  static void visitValue(const ScriptValue& value, const ChildVisitor& visit) {
    if (value.isObject()) visit(*value.object());
  }

 private:
  friend class ObjectList;
};

// Makes a container a root of the collector. Does nothing for other values.
void val_MoveToRoots(VmContext& vm, const ScriptValue& value);

// The storage of every linear list. While its kind is PlainList the interpreter answers `getAt`, `setAt`, `append`,
// `add` and `count` itself in the ordinary cases, so a list with other behaviour must have the kind Other.
class ListStorage : public ContainerObject {
 public:
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  std::vector<ScriptValue> elements;
  bool sorted = false;

 protected:
  using ContainerObject::ContainerObject;
};

struct PropPair {
  ScriptValue key;
  ScriptValue value;
};

// The storage of property lists. While its kind is PropList the interpreter finds symbol keys itself.
class PropListStorage : public ContainerObject {
 public:
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  std::vector<PropPair> pairs;
  bool sorted = false;

 protected:
  using ContainerObject::ContainerObject;
};

}  // namespace ruvi
