// Containers: the value classes that hold other values, and so can form cycles that only the collector frees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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

// Where the first pair of each symbol key lies, in a list of more than a few pairs. It covers the pairs that it has
// seen, and takes in those appended since as it next answers; any other change of the keys must drop it.
class SymbolKeyIndex {
 public:
  static constexpr size_t kFewestPairs = 9;

  // The place of the first pair whose key is `key`, or the count of pairs when none is. Nothing when the index
  // cannot tell: a short list, or a key of another kind (a string may match the symbol) before the answer.
  std::optional<size_t> find(const std::vector<PropPair>& pairs, Symbol key);
  void drop();

 private:
  struct Slot {
    int32_t symbol;
    uint32_t place;  // kEmpty in a free slot
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  void cover(const std::vector<PropPair>& pairs);
  void add(Symbol key, size_t place);
  Slot& slotOf(Symbol key);

  std::vector<Slot> slots_;  // open addressing; a power of two long, at most half full
  size_t covered_ = 0;
  size_t used_ = 0;
  size_t firstOtherKey_ = SIZE_MAX;
};

// The storage of property lists. While its kind is PropList the interpreter finds symbol keys itself.
class PropListStorage : public ContainerObject {
 public:
  void visitChildren(const ChildVisitor& visit) const override;
  void releaseChildren() override;

  // The first pair with that key in an unsorted list, as SymbolKeyIndex::find answers.
  std::optional<size_t> findSymbolKey(Symbol key) const { return sorted ? std::nullopt : index_.find(pairs, key); }
  // Whoever changes, removes or inserts keys in `pairs`, other than by appending, calls this.
  void keysChanged() { index_.drop(); }

  std::vector<PropPair> pairs;
  bool sorted = false;

 protected:
  using ContainerObject::ContainerObject;

 private:
  mutable SymbolKeyIndex index_;
};

}  // namespace ruvi
