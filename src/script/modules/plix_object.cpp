/*
 * Delivers script messages to the IZunMmXScript objects behind modules. A module object creates
 * one for each `new` and another, shared, for calls without an instance. Modules and instances
 * alike look a message up in the module's table, check the arguments and call the script in the
 * stage context; a few messages outside the table may go to the script's property or value
 * interface instead.
 */
#include "script/modules/plix_object.h"

#include <algorithm>

#include "registry/registry.h"
#include "script/interpreter/frames.h"
#include "script/modules/module_value.h"
#include "script/modules/upcalls.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"

namespace ruvi {
namespace {

constexpr int kInstanceFormat = 2245;
constexpr int kModuleFormat = 2246;

constexpr Symbol kValueMessages[] = {sym::getPropRef, sym::getProp, sym::setProp, sym::count};

// A `*` in the method's line passes any arguments after those declared before it.
[[gnu::always_inline]] inline bool checkArguments(VmContext& vm, std::span<const ScriptValue> given,
                                                  const ModuleMethod& method) {
  const size_t declared = method.arguments.size(), checked = std::min<size_t>(method.typedEnd, given.size());
  // Starts at 1 when the first value is an object and the method does not type its receiver, else
  // at 0. With three typed arguments declared and two values given, the loop ends after those two,
  // so a wrong type is reported ahead of a wrong count.
  for (size_t i = !given.empty() && given[0].isObject() && !method.typedReceiver; i < checked; ++i) {
    const ArgumentCheck& check = method.arguments[i];
    if (check.tag != ValueTag::None && given[i].tag() != check.tag) [[unlikely]] {
      if (!vm.failed()) zvq_SetError(vm, check.error, given[i]);
      return false;
    }
  }
  // The count includes the receiver. With two declared, two values pass, five pass only when the
  // method takes more, and one fails either way.
  if (given.size() == declared || (method.takesMore && given.size() > declared)) return true;
  if (!vm.failed()) zvq_SetError(vm, ScriptError::WrongArgumentCount, {});
  return false;
}

[[gnu::always_inline]] inline ScriptValue plix_CallMethod(VmContext& vm, Symbol message,
                                                          std::span<const ScriptValue> given, IZunMmXScript& script,
                                                          const ModuleMethod& method) {
  if (!checkArguments(vm, given, method)) return {};
  ZunMmCallInfo info{.method = message, .methodIndex = method.index, .args = given, .result = kVoid};
  // Once a call has found itself in its stage's entry, the next ones see at once whether anything changed since.
  const ZunResult result =
      vm.inStageEntry() ? script.Call(info) : ctx_RunInStageContext(vm, [&] { return script.Call(info); });
  if (failed(result)) [[unlikely]] {
    raiseModuleFailure(vm, result, message);
    // The module may name what it refused, in its own words.
    if (!info.failure.empty()) zvq_SetErrorText(vm, std::move(info.failure));
  }
  return std::move(info.result);
}

[[gnu::always_inline]] inline ScriptValue plix_CallMethod(ScriptCall& call, IZunMmXScript& script,
                                                          const ModuleMethod& method) {
  return plix_CallMethod(call.vm, call.message, call.arguments(), script, method);
}

// A property reference is preferred to a value when the script offers both; null when it offers
// neither.
Ref<IZunMmPropertyAccess> valueInterfaceOf(IZunMmXScript& script) {
  if (auto reference = query<IZunMmPropertyReference>(script)) return reference;
  return query<IZunMmXValue>(script);
}

// The script is null for a module until a call without an instance has made one; until then only
// `ilk` is answered here.
bool handleUnlistedMessage(ScriptCall& call, IZunMmXScript* script) {
  if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
  auto access = script && std::ranges::count(kValueMessages, call.message) ? valueInterfaceOf(*script) : nullptr;
  return access && val_SendToModuleObject(call, std::move(access));
}

}  // namespace

// Pairs one script object with the module whose table describes it. Both references last as long
// as the instance, so the destructor can still call the script.
class PlixInstanceObject final : public ValueObject {
 public:
  PlixInstanceObject(Ref<PlixModuleObject> module, Ref<IZunMmXScript> script, bool forgotten = false)
      : ValueObject(ObjectKind::ModuleInstance),
        module_(std::move(module)),
        script_(std::move(script)),
        forgotten_(forgotten) {
    ++module_->instanceCount_;
  }

  // `forget` takes the instance as its argument. This one can no longer be handed out, so a twin stands in.
  ~PlixInstanceObject() override {
    --module_->instanceCount_;
    const ModuleMethod* forget = module_->table.find(sym::forget);
    // The twin stops here when it dies; without the flag each twin's destructor would make another
    // without end.
    if (!forget || forgotten_) return;
    // The twin counts as an instance while `forget` runs: a count of 1 goes to 0, back to 1, and
    // to 0 again once the twin is released.
    const ScriptValue twin[] = {makeRef<PlixInstanceObject>(module_, script_, true)};
    ZunMmCallInfo call{.method = sym::forget, .methodIndex = forget->index, .args = twin};
    script_->Call(call);
  }

  Symbol ilk(VmContext&) const override { return sym::instance; }

  bool handleMessage(ScriptCall& call) override {
    // The table comes first, so a module that lists `ilk` or `count` answers it itself.
    const ModuleMethod* method = module_->table.find(call.message);
    return method ? call.answer(plix_CallMethod(call, *script_, *method)) : handleUnlistedMessage(call, script_.get());
  }

  [[gnu::always_inline]] ListedCall callListed(VmContext& vm, Symbol message, ScriptValue* first, int count,
                                               bool wantsResult, uint32_t& hint) {
    const ModuleMethod* method = module_->table.find(message, hint);
    if (!method) return ListedCall::NotListed;
    ScriptValue result;
    if (const NestingGuard nesting(vm); nesting) {
      // Keeps this object and its script alive until the method returns, even if the method leads
      // to the other references being dropped.
      const Ref<ValueObject> held(this);
      try {
        result = plix_CallMethod(vm, message, std::span(first, static_cast<size_t>(count)), *script_, *method);
      } catch (const std::bad_alloc&) {
        zvq_RaiseError(vm, ScriptError::OutOfMemory);
      }
    }
    // A changed run state or stepping needs finishCall's general handling, so the call is rebuilt
    // over the values still on the stack.
    if (vm.runState != RunState::Running || isStepping(vm)) [[unlikely]] {
      ScriptCall call(vm, message, count, wantsResult);
      call.result = std::move(result);
      finishCall(call);
      return ListedCall::Ended;
    }
    // As finishCall leaves them: the arguments go, and the value takes their place or becomes the result.
    vm.stack.popTo(vm.stack.top - count);
    if (wantsResult) {
      vm.stack.push(result.isNone() ? kVoid : std::move(result));
    } else if (!result.isNone()) {
      vm.result = std::move(result);
    }
    return ListedCall::Made;
  }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    const auto access = valueInterfaceOf(*script_);
    return access && val_NewModuleInstance(access).object()->getProperty(vm, name, out);
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    const auto access = valueInterfaceOf(*script_);
    return access && val_NewModuleInstance(access).object()->setProperty(vm, name, value);
  }

  void writeText(VmContext& vm, std::string& out) const override {
    appendResourceText(vm, out, kInstanceFormat, module_->table.name, serial());
  }

 private:
  const Ref<PlixModuleObject> module_;
  const Ref<IZunMmXScript> script_;
  const bool forgotten_;
};

ListedCall plix_CallListedMethod(VmContext& vm, Symbol message, int count, bool wantsResult, uint32_t& hint) {
  // `count` includes the receiver, so it is at least 1; with 3, the receiver lies three below the
  // top. The cast on the next line is unchecked and relies on the caller having tested the kind.
  ScriptValue* const first = vm.stack.top - count;
  return static_cast<PlixInstanceObject*>(first->object())->callListed(vm, message, first, count, wantsResult, hint);
}

PlixModuleObject::PlixModuleObject(const ZunID& classId, MessageTable messages)
    : table(std::move(messages)), classId_(classId) {}

Symbol PlixModuleObject::ilk(VmContext&) const { return sym::plix; }

bool PlixModuleObject::handleMessage(ScriptCall& call) {
  if (call.message == sym::mMessageList || call.message == sym::interface) return call.answer(table.shownText);
  if (call.message == sym::new_) return call.answer(plix_NewInstance(call));

  // `ilk` skips the table here, unlike for an instance, so a module answers it through bi_Ilk even
  // when its table lists it.
  const ModuleMethod* method = call.message == sym::ilk ? nullptr : table.find(call.message);
  if (!method) return handleUnlistedMessage(call, script_.get());
  if (!method->onModule) return call.answer(call.fail(ScriptError::InstanceMethodOnModule, call.message));
  // Kept for later calls. If it cannot be made it stays null, and the next such call tries again.
  if (!script_) script_ = newScript(call.vm);
  return call.answer(script_ ? plix_CallMethod(call, *script_, *method)
                             : call.fail(ScriptError::ModuleNotFound, table.name));
}

ScriptValue PlixModuleObject::plix_NewInstance(ScriptCall& call) {
  const Ref<IZunMmXScript> script = call.count() > 0 ? newScript(call.vm) : nullptr;
  if (!script) return kVoid;
  const ScriptValue instance = makeRef<PlixInstanceObject>(this, script);
  call.replaceArgument(1, instance);
  const ModuleMethod* method = table.find(sym::new_);
  const ScriptValue result = method ? plix_CallMethod(call, *script, *method) : kVoid;
  // Whatever else the module's `new` returns replaces the instance; without a `new`, or with one
  // that returns void, the script gets the instance.
  return result.isNone() || result.isVoid() ? instance : result;
}

Ref<IZunMmXScript> PlixModuleObject::newScript(VmContext& vm) const {
  Ref<IZunMmXScript> script;
  // Permission is checked at each creation, not just at loading. The result code is dropped, as a
  // null reference already tells of failure.
  if (vm_IsClassAllowed(vm, classId_)) ctx_RunInStageContext(vm, [&] { return reg_CreateInstance(classId_, script); });
  return script;
}

bool PlixModuleObject::getProperty(VmContext&, Symbol name, ScriptValue& out) {
  if (name == sym::name) out = table.name;
  return name == sym::name;
}

void PlixModuleObject::writeText(VmContext& vm, std::string& out) const {
  appendResourceText(vm, out, kModuleFormat, table.name, instanceCount_, serial());
}

StreamOutcome PlixModuleObject::writeToStream(ValueStreamContext& writer) {
  // After the header only the name is written, without the class id or any state of the script.
  return outcomeOf(writer.writeObjectHeader(*this, StreamObjectType::Module, 1) &&
                   val_WriteToStream(writer, table.name));
}

}  // namespace ruvi
