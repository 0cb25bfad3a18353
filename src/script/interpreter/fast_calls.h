// The fast forms of calls and returns. Each covers the argument count and the call opcode.
#pragma once

#include "script/interpreter/fast_objects.h"
#include "script/modules/plix_object.h"

namespace ruvi::fast {

// Carries out calls and returns without leaving the fast loop. enter turns the arguments already
// on the stack into the first variables of a new frame and points the registers at the callee's
// first instruction; leave undoes this and hands over the result. The call forms first settle who
// takes the call, trying a possible receiver before a handler or built-in of the name. A return of
// false passes the call to the general path, so enter makes its checks before it touches the stack
// or the frames.
RUVI_FAST bool enter(Registers& r, ScriptBlock& script, const HandlerRecord& handler, ScriptInstance* receiver) {
  VmContext& vm = r.vm;
  const FastCode* code = handler.fastCode.get();
  const int32_t count = r.at->operand;
  // The cast turns a negative count into a huge one, so it is refused together with a count above
  // the declared arguments.
  if (!code || static_cast<size_t>(count) > code->argumentCount || --vm.interruptBudget <= 0) return false;
  // A full frame vector is refused because growing it would move the records, and r.frame points
  // into them.
  if (code->stackNeed > static_cast<size_t>(vm.stack.limit - r.top) || vm.frames.size() == vm.frames.capacity())
    return false;

  r.frame->next = r.at + 2;
  // The arguments stay where the caller pushed them. With 2 passed, 3 declared and 1 local, the
  // loop below adds two voids to reach 4 variables.
  r.variables = r.top - count;
  while (r.top < r.variables + code->variableCount) r.push(kVoid);
  // An empty value parts the variables from the temporaries. doReturnValue tests for it, so a
  // return with nothing on the stack does not take a variable for its value.
  r.push(ScriptValue());
  // The frame takes copies: were the registers' addresses handed on, the compiler would keep them in memory throughout.
  ScriptValue* const variables = r.variables;
  ScriptValue* const temporaries = r.top;
  r.frame = &vm.frames.emplace_back(Ref<ScriptBlock>(&script), &handler, Ref<ScriptInstance>(receiver), nullptr,
                                    variables, variables, temporaries, count, r.at->opcode == Opcode::PushArgc);
  // Must follow the frame's creation, which still reads the caller's opcode through r.at.
  r.at = code->instructions.data();
  return true;
}

// An instance that has a handler of the name takes the call.
RUVI_FAST bool enterMethod(Registers& r, const ScriptValue& first, Symbol name) {
  auto* instance = objectOfKind<ScriptInstance>(first, ObjectKind::Instance);
  ScriptBlock* script = instance ? instance->script() : nullptr;
  if (!script || !script->slot) return false;
  // The index found last time is only a guess, since instances of different scripts can pass
  // through the same call. It is used only if it is in range and the name there matches.
  uint32_t& index = r.at[1].hint;
  if (index >= script->handlers.size() || script->slot->symbolAt(script->handlers[index].name) != name) [[unlikely]] {
    // A negative answer for a missing handler becomes a huge unsigned index, which fails the range
    // test here and again at the next call.
    index = zvq_HandlerIndex(*script, name);
    if (index >= script->handlers.size()) return false;
  }
  return enter(r, *script, script->handlers[index], instance);
}

// The first argument, when it is an object that might take a call of this name for itself.
RUVI_FAST const ScriptValue* possibleReceiver(const Registers& r, Symbol name) {
  const ScriptValue& first = r.top[-r.at->operand];
  if (r.at->operand == 0 || !first.isObject()) return nullptr;
  const ObjectKind kind = first.counted()->kind();
  return (kind == ObjectKind::PlainList || kind == ObjectKind::PropList) && !isListMethod(name) ? nullptr : &first;
}

RUVI_FAST bool doCallLocal(Registers& r) {
  ScriptBlock& script = *r.frame->script;
  const auto index = static_cast<uint32_t>(r.at[1].operand);
  if (!r.holds(r.at->operand)) return false;
  const Symbol name = r.at[1].constant.symbol();
  // Once there is a possible receiver, the local handler is not tried here: if enterMethod
  // declines, the general path decides.
  if (const ScriptValue* first = possibleReceiver(r, name)) return enterMethod(r, *first, name);
  return enter(r, script, script.handlers[index], r.frame->receiver.get());
}

RUVI_FAST bool doCallName(Registers& r) {
  const ScriptContextSlot* slot = r.frame->script->slot;
  if (!slot || !r.holds(r.at->operand)) return false;
  const ScriptNameEntry& entry = slot->names[r.at[1].operand];
  if (const ScriptValue* first = possibleReceiver(r, entry.symbol)) return enterMethod(r, *first, entry.symbol);
  if (entry.binding == NameBinding::Builtin) {
    const int32_t count = r.at->operand;
    const bool wanted = r.at->opcode == Opcode::PushArgc;
    if (count > 0 && r.top[-count].isObject()) return false;
    return callQuickly(r, entry.index, count, wanted) ? r.advance(2)
                                                      : callBuiltin(r, 2, entry.index, count, wanted, false);
  }
  return entry.binding == NameBinding::MovieHandler &&
         enter(r, *entry.script, entry.script->handlers[entry.index], nullptr);
}

// A method that a module instance's table lists, called and finished as the general path would.
RUVI_FAST bool callModuleMethod(Registers& r, Symbol name) {
  VmContext& vm = r.vm;
  if (name == kNoSymbol) return false;
  // The registers are copies, so the return position and stack top are written back before code
  // outside the loop runs. load fetches them again afterwards.
  r.frame->next = r.at + 2;
  vm.stack.top = r.top;
  vm.interruptBudget -= kBudgetOfMessage;
  switch (plix_CallListedMethod(vm, name, r.at->operand, r.at->opcode == Opcode::PushArgc, r.at[1].hint)) {
    case ListedCall::Made: r.load(); return true;
    // The general branch of runFastLoop recognises this address, skips executeInstruction and goes
    // straight to its check of the run state.
    case ListedCall::Ended: r.at = &kCallEnded; return false;
    case ListedCall::NotListed: break;
  }
  vm.interruptBudget += kBudgetOfMessage;  // the general path counts the message
  return false;
}

RUVI_FAST bool doCallMethod(Registers& r) {
  const int32_t count = r.at->operand;
  if (count <= 0 || !r.holds(count)) return false;
  const ScriptValue& first = r.top[-count];
  const Symbol name = r.at[1].constant.symbol();
  if (objectOfKind<ValueObject>(first, ObjectKind::ModuleInstance)) return callModuleMethod(r, name);
  return enterMethod(r, first, name);
}

RUVI_FAST bool mayLeave(const Registers& r) { return !r.frame->enteredFromOutside && r.vm.tells.empty(); }

// Replaces all the callee's slots, arguments included, by at most one value: a wanted result is
// pushed, with void standing in for none, while an unwanted one goes to vm.result, which a return
// without a value leaves as it was. wantsResult must be read before the frame record is popped.
RUVI_FAST bool leave(Registers& r, ScriptValue value) {
  r.dropTo(r.frame->base);
  const bool wanted = r.frame->wantsResult;
  r.vm.stack.top = r.top;
  popFrameRecord(r.vm);
  --r.frame;
  r.at = r.frame->next;
  r.variables = r.frame->variables;
  if (wanted) {
    r.push(value.isNone() ? ScriptValue::makeVoid() : std::move(value));
  } else if (!value.isNone()) {
    r.store(r.vm.result, std::move(value));
  }
  return true;
}

RUVI_FAST bool doReturn(Registers& r) { return mayLeave(r) && leave(r, {}); }
RUVI_FAST bool doReturnValue(Registers& r) { return mayLeave(r) && !r.top[-1].isNone() && leave(r, r.pop()); }

}  // namespace ruvi::fast
