// Scripts and their instances as script values: messages, properties and ancestors.
#include "script/core/script_instance.h"

#include <fmt/core.h>

#include "script/collections/list.h"
#include "script/core/vocabulary.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// Who a message is addressed to. A script that is addressed itself makes its static instance only when it needs one.
struct Addressee {
  // At least one of the two must be set before properties() is called. The instance is null for a
  // script that has not needed its static instance yet.
  ScriptBlock* script;
  ScriptInstance* instance;

  SymbolTable& properties(VmContext& vm) {
    // The new instance is remembered in the addressee, so later steps of the same dispatch, which
    // share it by reference, see it as well.
    if (!instance) instance = &script->staticInstance(vm);
    return instance->properties;
  }
};

SymbolTable::Entry* entryAt(SymbolTable& properties, int64_t position, ScriptCall& call) {
  // Scripts count from 1 and the table from 0: with three properties, positions 1 to 3 reach
  // entries 0 to 2, while 0 and 4 raise IndexOutOfRange.
  if (position >= 1 && position <= std::ssize(properties)) return &properties.entryAt(position - 1);
  call.fail(ScriptError::IndexOutOfRange, position);
  return nullptr;
}

ScriptValue val_InstanceGetProp(Addressee& self, ScriptCall& call) {
  // The addressee is argument 1, so a count of 2 means one real argument.
  if (call.count() != 2) return call.decline();
  SymbolTable& properties = self.properties(call.vm);
  // An integer is taken as a place and anything else as a name. A bad place is an error, but an
  // unknown name just gives VOID, and the ancestor is not asked.
  if (const auto position = val_ToInteger(call.vm, call[2])) {
    const auto* entry = entryAt(properties, *position, call);
    return entry ? entry->value : ScriptValue();
  }
  const ScriptValue* value = properties.find(call.symbol(2));
  return value ? *value : kVoid;
}

// An ancestor given by name or by place may bring handlers for events, as one set as a property does.
ScriptValue val_InstanceSetProp(Addressee& self, ScriptCall& call) {
  if (call.count() != 3) return call.decline();
  SymbolTable& properties = self.properties(call.vm);
  if (const auto position = val_ToInteger(call.vm, call[2])) {
    auto* entry = entryAt(properties, *position, call);
    if (!entry) return 0;
    // `self.instance` is set by now, because properties() above made it if it was missing. The
    // player is told before the value changes.
    if (entry->symbol == sym::ancestor) plr_NoteAncestorChange(call.vm, *self.instance);
    entry->value = call[3];
  } else if (const Symbol name = call.symbol(2); !call.failed()) {
    if (name == sym::ancestor) plr_NoteAncestorChange(call.vm, *self.instance);
    properties[name] = call[3];
  }
  return 0;
}

ScriptValue propertyNameAt(Addressee& self, ScriptCall& call) {
  const auto* entry = entryAt(self.properties(call.vm), call.integer(2), call);
  return entry ? entry->symbol : ScriptValue();
}

ScriptValue countProperties(Addressee& self, ScriptCall& call) {
  return call.count() == 1 ? self.properties(call.vm).size() : call.decline();
}

ScriptValue hasHandler(Addressee& self, ScriptCall& call) {
  if (call.count() != 2) return {};
  const Symbol name = call.symbol(2);
  // Only the script's own handlers count; those of an ancestor are not reported.
  return self.script && zvq_HandlerIndex(*self.script, name) >= 0;
}

ScriptValue listHandlers(Addressee& self, ScriptCall& call) {
  std::vector<ScriptValue> names;
  for (size_t i = 0; self.script && i < self.script->handlers.size(); ++i) {
    const Symbol name = self.script->nameSymbol(self.script->handlers[i].name);
    if (name != kNoSymbol) names.emplace_back(name);
  }
  return val_NewList(call.vm, std::move(names));
}

// These are answered by the addressee itself, before its ancestor sees the message. An ancestor's
// handler called `count` therefore does not replace the child's own count.
constexpr MethodRow<Addressee> kMethodsBeforeAncestor[] = {
    {sym::getaProp, &val_InstanceGetProp}, {sym::setaProp, &val_InstanceSetProp}, {sym::getPropAt, &propertyNameAt},
    {sym::count, &countProperties},        {sym::handler, &hasHandler},           {sym::handlers, &listHandlers},
};

// These are reached only when the ancestor has not taken the message, so an ancestor's `getAt`
// handler wins over the built-in one.
constexpr MethodRow<Addressee> kMethodsAfterAncestor[] = {
    {sym::getAt, &val_InstanceGetProp},
    {sym::getProp, &val_InstanceGetProp},
    {sym::setAt, &val_InstanceSetProp},
    {sym::setProp, &val_InstanceSetProp},
};

bool dispatchWithoutHandlers(ScriptCall& call, Addressee self) {
  // An empty addressee, as when no handler is running, must stop here: the methods below would
  // reach through a null script.
  if (!self.script && !self.instance) return false;
  if (callMethod(kMethodsBeforeAncestor, self, call)) return true;
  ValueObject* ancestor = self.instance ? self.instance->ancestor() : nullptr;
  if (ancestor && call.forward(*ancestor, call.message)) return true;
  return callMethod(kMethodsAfterAncestor, self, call);
}

bool val_ScriptDispatch(ScriptCall& call, Addressee self) {
  const int handler = self.script ? zvq_HandlerIndex(*self.script, call.message) : -1;
  if (handler < 0) return dispatchWithoutHandlers(call, self);
  // Called for its side effect: it makes the static instance, so that a handler of a script with
  // declared properties gets a receiver that holds them. Without declared properties the receiver
  // may stay null.
  if (!self.script->properties.empty()) self.properties(call.vm);
  call.enter(*self.script, handler, self.instance);
  return true;
}

Addressee runningAddressee(VmContext& vm) {
  const CallFrame* frame = vm.frame();
  return frame ? Addressee{frame->script.get(), frame->receiver.get()} : Addressee{};
}

}  // namespace

void ScriptBlock::writeText(VmContext& vm, std::string& out) const {
  out += fmt::format("script(\"{}\")", win_LocateScriptInMovies(vm, *this).memberName);
}

bool ScriptBlock::handleMessage(ScriptCall& call) {
  switch (call.message) {
    case sym::new_:
    case sym::birth: {
      const ScriptValue instance = jsb_NewScriptInstance(call.vm, *this);
      if (!instance.isObject()) return call.answer(instance);
      // The first argument was the script itself. The handler has to receive the new instance in
      // its place.
      if (call.has(1)) call.replaceArgument(1, instance);
      // The instance dispatches the message through its script's handlers, not through this
      // switch, so it does not create another instance. If nothing takes the message, the bare
      // instance is the answer.
      return instance.object()->handleMessage(call) || call.answer(instance);
    }
    // Makes the instance without sending it any message, so no `new` handler runs.
    case sym::rawNew: return call.answer(jsb_NewScriptInstance(call.vm, *this));
    case sym::ilk: return call.answer(bi_Ilk(call));
    default: return val_ScriptDispatch(call, {this, staticInstance_.get()});
  }
}

bool ScriptBlock::handleMessageInScript(ScriptCall& call) {
  // The addressee comes from the running frame, not from this script, and its own handlers are
  // skipped.
  return dispatchWithoutHandlers(call, runningAddressee(call.vm));
}

bool ScriptBlock::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (name == sym::text) {
    // The player's text for the member comes first, then the source kept here. The name counts as
    // known even when neither exists.
    auto text = plr_GetScriptMemberText(vm, precedence);
    if (!text) text = source;
    out = text ? *text : ScriptValue();
    return true;
  }
  if ((name == sym::size || name == sym::version) && plr_ScriptMemberProperty(vm, *this, name, out)) return true;
  return staticInstance(vm).getProperty(vm, name, out);
}

bool ScriptBlock::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  if (name != sym::text) return staticInstance(vm).setProperty(vm, name, value);
  // The text is read-only. True says that the name was dealt with, although an error was raised.
  zvq_SetError(vm, ScriptError::CannotSetProperty, name);
  return true;
}

ScriptInstance::ScriptInstance(ObjectList& list) : ContainerObject(list, ObjectKind::Instance) {}

ScriptInstance::ScriptInstance(VmContext& vm, ScriptBlock& script, Role role)
    : ContainerObject(vm, ObjectKind::Instance),
      script_(&script),
      heldScript_(role == Role::Instance ? &script : nullptr) {
  properties.reserve(script.properties.size());
  for (const NameIndex name : script.properties) {
    // The bare subscript adds the entry as VOID. Declared properties thus exist from the start, in
    // the order of declaration, and setProperty can find them.
    if (const Symbol symbol = script.nameSymbol(name); symbol != kNoSymbol) properties[symbol];
  }
}

ValueObject* ScriptInstance::ancestor() {
  const ScriptValue* value = properties.find(sym::ancestor);
  // An instance that is its own ancestor would pass a message to itself without end. Longer loops
  // are not detected here; property lookups through them are stopped by NestingGuard.
  return value && value->object() != this ? value->object() : nullptr;
}

void ScriptInstance::writeText(VmContext& vm, std::string& out) const {
  out += script_ ? fmt::format("<instance \"{}\" {}>", win_LocateScriptInMovies(vm, *script_).memberName, serial())
                 : "<globals>";
}

bool ScriptInstance::handleMessage(ScriptCall& call) { return val_ScriptDispatch(call, {script_, this}); }

bool ScriptInstance::handleMessageInScript(ScriptCall& call) {
  const Addressee running = runningAddressee(call.vm);
  // When the running script has a handler of this name, its addressee answers by built-in method
  // or ancestor, and the handler is not entered again.
  if (running.script && zvq_HandlerIndex(*running.script, call.message) >= 0)
    return dispatchWithoutHandlers(call, running);
  return script_ && dispatchWithoutHandlers(call, {script_, this});
}

bool ScriptInstance::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  // A declared property that is still VOID is found here too, so it hides the ancestor's property
  // of the same name.
  if (const ScriptValue* value = properties.find(name)) {
    out = *value;
    return true;
  }
  // An instance's own script and count come before its ancestor's, as the count method's do: otherwise a child
  // would report its parent's script and the parent's number of properties.
  if (name == sym::script || name == sym::count) {
    out = name == sym::script ? ScriptValue(script_) : ScriptValue(properties.size());
    return true;
  }
  // The reference keeps the ancestor alive even if the lookup replaces this instance's `ancestor`
  // property.
  const Ref<ValueObject> parent = ancestor();
  if (!parent) return false;
  const NestingGuard nesting(vm);
  // When nesting is too deep the error is already raised. True keeps the caller from taking the
  // name for an unknown property, and `out` is left unset.
  return !nesting || parent->getProperty(vm, name, out);
}

bool ScriptInstance::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  if (name == sym::ancestor) plr_NoteAncestorChange(vm, *this);
  // Nothing is created here: the first object up the chain that has the name gets the value, so
  // setting a parent's property through a child changes the parent. A name found nowhere gives
  // false.
  if (ScriptValue* slot = properties.find(name)) {
    *slot = value;
    return true;
  }
  const Ref<ValueObject> parent = ancestor();
  if (!parent) return false;
  const NestingGuard nesting(vm);
  return !nesting || parent->setProperty(vm, name, value);
}

void ScriptInstance::visitChildren(const ChildVisitor& visit) const {
  // Only the held reference is visited, as a static instance does not own its script.
  if (heldScript_) visit(*heldScript_);
  for (const auto& entry : properties) visitValue(entry.value, visit);
}

void ScriptInstance::releaseChildren() {
  // Releasing values may run code, so the script is still in place while the table empties. The
  // plain pointer is then cleared before the reference that may free the script.
  properties.clear();
  script_ = nullptr;
  heldScript_.reset();
}

Ref<ScriptInstance> val_NewScriptInstance(VmContext& vm, ScriptBlock& script) {
  return makeRef<ScriptInstance>(vm, script);
}

bool val_IsScriptOrInstance(const ScriptValue& value) {
  return value.isObject() &&
         (value.object()->kind() == ObjectKind::Script || value.object()->kind() == ObjectKind::Instance);
}

}  // namespace ruvi
