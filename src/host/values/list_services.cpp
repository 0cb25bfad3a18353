// Lists for modules. Every operation is a script's, so that both see the same behaviour. A module walks a list an
// element at a time, so a plain list answers its count, its elements and an append that needs no new room straight
// from its storage, as the interpreter's own fast forms do; every other case is a call by name.

#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/lists.h"
#include "platform/base/engine_lock.h"
#include "script/core/container.h"

namespace ruvi {
namespace {

// The storage of a list whose kind leaves these operations to the interpreter, or null.
ListStorage* plainList(const ScriptValue& value) {
  ValueObject* object = value.object();
  return object && object->kind() == ObjectKind::PlainList ? static_cast<ListStorage*>(object) : nullptr;
}

class ListServices final : public Service<IZunMmList> {
 public:
  ZunResult NewList(ScriptValue& list) override { return callByName(sym::list, {}, &list, {.builtinsOnly = true}); }
  ZunResult NewPropList(ScriptValue& list) override {
    return callByName(sym::propList, {}, &list, {.builtinsOnly = true});
  }

  int32_t Count(const ScriptValue& list) override {
    if (const ListStorage* plain = plainList(list)) {
      const EngineLock lock;
      if (plain->elements.size() <= INT32_MAX) return static_cast<int32_t>(plain->elements.size());
    }
    ScriptValue count;
    return succeeded(callByName(sym::count, {list}, &count)) && count.isInteger()
               ? static_cast<int32_t>(count.integer())
               : -1;
  }
  ZunResult Append(const ScriptValue& list, const ScriptValue& value) override {
    if (ListStorage* plain = plainList(list); plain && !value.isNone()) {
      const EngineLock lock;
      // A sorted list stops being sorted, and growing the storage may fail: both are the list's own to do.
      if (!plain->sorted && plain->elements.size() < plain->elements.capacity()) {
        plain->elements.push_back(value);
        return kOk;
      }
    }
    return callByName(sym::append, {list, value});
  }
  ZunResult GetAt(const ScriptValue& list, int64_t index, ScriptValue& value) override {
    if (const ListStorage* plain = plainList(list)) {
      const EngineLock lock;
      if (index < 1 || static_cast<uint64_t>(index) > plain->elements.size()) return kErrOutOfRange;
      const ScriptValue& element = plain->elements[index - 1];
      value = element.isNone() ? kVoid : element;
      return kOk;
    }
    return holds(list, index) ? callByName(sym::getAt, {list, index}, &value) : kErrOutOfRange;
  }
  ZunResult SetAt(const ScriptValue& list, int64_t index, const ScriptValue& value) override {
    return index >= 1 ? callByName(sym::setAt, {list, index, value}) : kErrOutOfRange;
  }
  ZunResult AddProp(const ScriptValue& list, const ScriptValue& property, const ScriptValue& value) override {
    return callByName(sym::addProp, {list, property, value});
  }
  ZunResult GetProp(const ScriptValue& list, const ScriptValue& property, ScriptValue& value) override {
    return callByName(sym::getProp, {list, property}, &value);
  }
  ZunResult SetProp(const ScriptValue& list, const ScriptValue& property, const ScriptValue& value) override {
    return callByName(sym::setProp, {list, property, value});
  }
  ZunResult GetPropAt(const ScriptValue& list, int64_t index, ScriptValue& property) override {
    return holds(list, index) ? callByName(sym::getPropAt, {list, index}, &property) : kErrOutOfRange;
  }

 private:
  bool holds(const ScriptValue& list, int64_t index) { return index >= 1 && index <= Count(list); }
};

}  // namespace

void* queryListServices(const ZunID& id, Ref<IZunUnknown>& holder) { return queryAmong<ListServices>(id, holder); }

}  // namespace ruvi
