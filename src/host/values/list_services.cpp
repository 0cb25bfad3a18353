// Lists for modules. Every operation is a script's, so that both see the same behaviour.

#include "host/support/host_classes.h"
#include "host/support/module_call.h"
#include "interfaces/host/lists.h"

namespace ruvi {
namespace {

class ListServices final : public Service<IZunMmList> {
 public:
  ZunResult NewList(ScriptValue& list) override { return callByName(sym::list, {}, &list, {.builtinsOnly = true}); }
  ZunResult NewPropList(ScriptValue& list) override {
    return callByName(sym::propList, {}, &list, {.builtinsOnly = true});
  }

  int32_t Count(const ScriptValue& list) override {
    ScriptValue count;
    return succeeded(callByName(sym::count, {list}, &count)) && count.isInteger()
               ? static_cast<int32_t>(count.integer())
               : -1;
  }
  ZunResult Append(const ScriptValue& list, const ScriptValue& value) override {
    return callByName(sym::append, {list, value});
  }
  ZunResult GetAt(const ScriptValue& list, int64_t index, ScriptValue& value) override {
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
