// The opcodes that call something, and those that read and write the properties of objects.

#include "script/chunks/chunk_ref.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/opcode_handlers.h"
#include "script/interpreter/run.h"
#include "script/interpreter/variables.h"
#include "script/upcalls.h"

namespace ruvi::opcodes {
namespace {

// Takes the argument count off the stack, lets `perform` make the call, and finishes it.
template <class Perform>
void makeCall(VmContext& vm, Symbol name, Perform perform) {
  const ScriptValue word = vm.stack.pop();
  const auto count = static_cast<int32_t>(word.integer());
  if (!word.isInteger()) return raiseCorruptCode(vm);
  if (!hasOperands(vm, count)) return;
  ScriptCall call(vm, name, count, (word.integer() & kResultWanted) != 0);
  perform(call);
  finishCall(call);
}

bool takenByFirstArgument(ScriptCall& call) { return !call.vm.noObjectDispatch && offerToFirstArgument(call); }

// `object.name[i]` and `object.name.count` arrive as messages to the object. When it has no such method they become
// messages to the value of the property.
bool chainThroughProperty(ScriptCall& call) {
  const Symbol message = call.message;
  const bool reads = (message == sym::getPropRef || message == sym::getProp) && call.count() == 3;
  const bool writes = message == sym::setProp && call.count() == 4;
  const bool counts = message == sym::count && call.count() == 2;
  ScriptValue property;
  if (!(reads || writes || counts) || !call[1].isObject() || !call[2].isSymbol()) return false;
  ValueObject& object = *call[1].object();
  const Symbol name = call[2].symbol();
  // A list's own method read as a property is the method called, as `[[1, 2]].getLast` is: its answer is the value.
  const auto method = [&] {
    const ScriptValue self = call[1];
    return (val_AsList(self) || val_AsPropList(self)) && object.respondsTo(call.vm, name) &&
           zvq_SendNested(call.vm, object, name, {&self, 1}, &property);
  };
  if (!(object.getProperty(call.vm, name, property) || (!call.failed() && method())) || call.failed()) {
    // What went wrong is the property that the object lacks, not the message that `object.name[i]` became.
    call.fail(ScriptError::NoSuchProperty, call[2]);
    return false;
  }
  call.replaceArgument(1, std::move(property));
  call.removeArgument(2);
  call.message = reads ? sym::getAt : writes ? sym::setAt : sym::count;
  return true;
}

void sendToReceiver(ScriptCall& call) {
  if (call.message == kNoSymbol) return zvq_RaiseError(call.vm, ScriptError::MessageNotAccepted);
  if (!call.has(1)) return zvq_RaiseError(call.vm, ScriptError::ObjectExpected);
  call.vm.interruptBudget -= kBudgetOfMessage;
  do {
    if (call[1].isString()) call.replaceArgument(1, chunk_NewRef(call[1]));
    if (!call[1].isObject() || call.forward(*call[1].object(), call.message)) return;
  } while (!call.failed() && chainThroughProperty(call));
  call.fail(ScriptError::MessageNotAccepted, call.message);
}

// `receiverName(method, ...)`, the call of old movies: the receiver is the variable that the first argument names.
void sendToNamedReceiver(ScriptCall& call, NameIndex name) {
  VmContext& vm = call.vm;
  ScriptBlock& script = *vm.runningScript();
  const Symbol receiverName = call.symbol(1);
  if (call.message == kNoSymbol || !script.slot) call.fail(ScriptError::CorruptCode);
  if (call.failed()) return;
  const bool byName = script.hasFlag(kScriptFreeNamesByName);
  const NameIndex index = zvq_NameIndexCreate(*script.slot, receiverName);
  const ScriptValue* receiver = zvq_VarSlot(vm, byName ? VarKind::ByName : VarKind::Global, index, !byName);
  if (!receiver) return zvq_SetError(vm, ScriptError::ReceiverNotFound, receiverName);
  call.replaceArgument(1, *receiver);
  if (!offerToFirstArgument(call)) callNameEntry(call, name);
}

}  // namespace

void localCall(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), [&](ScriptCall& call) {
    const CallFrame& frame = vm.frames.back();
    if (!takenByFirstArgument(call)) call.enter(*frame.script, instruction.operand, frame.receiver.get());
  });
}

void externalCall(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), [&](ScriptCall& call) {
    if (call.message == kNoSymbol) {
      call.fail(ScriptError::CommandNotDefined);
    } else if (!takenByFirstArgument(call)) {
      callNameEntry(call, instruction.operand);
    }
  });
}

void tellCall(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), [&](ScriptCall& call) {
    if (offerToFirstArgument(call)) return;
    const Ref<ValueObject> target = vm.tells.empty() ? nullptr : vm.tells.back().target;
    if (!target || !target->tellMessage(call)) call.fail(ScriptError::HandlerNotDefined, call.message);
  });
}

void builtinCall(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), [](ScriptCall& call) {
    if (!callBuiltinNamed(call)) call.fail(ScriptError::HandlerNotDefined, call.message);
  });
}

void objectCall(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), sendToReceiver);
}

void variableCall(VmContext& vm, const Instruction& instruction) {
  const VarKind kind = varKindOf(instruction);
  const int64_t reference = popVariableReference(vm);
  const ScriptValue* variable = zvq_VarSlot(vm, kind, reference, false);
  const bool native = variable && variable->isNative();  // there is nothing behind a native word to call
  const NameIndex name = zvq_VarRefToSymRef(vm, kind, reference);
  makeCall(vm, zvq_NameSymbol(vm, name), [&](ScriptCall& call) {
    if (!native) sendToNamedReceiver(call, name);
  });
}

void newObject(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, instruction.constant.symbol(), [](ScriptCall& call) { call.result = zvq_NewObjectByType(call); });
}

void pushList(VmContext& vm, const Instruction& instruction) {
  makeCall(vm, sym::list, [&](ScriptCall& call) {
    call.result = instruction.opcode == Opcode::PushList ? zvq_BuildList(call) : zvq_BuildPropList(call);
  });
}

namespace {

// A value that is no object may be the argument of any handler or built-in of the name; an object's missing property
// may be answered by a handler or function that takes it.
void answerMissingProperty(VmContext& vm, const Instruction& instruction, bool isObject) {
  const Symbol name = instruction.constant.symbol();
  ScriptCall call(vm, name, 1, true);
  if (!isObject) {
    callNameEntry(call, instruction.operand);
  } else if (!zvq_AnswerMissingProperty(call)) {
    call.fail(ScriptError::NoSuchProperty, name);
  }
  if (vm.failed() && vm.error == ScriptError::HandlerNotDefined) zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  finishCall(call);
}

// `a.b.c.d` read from an object that takes several steps at once: the dot steps that follow and the property read
// that may end them, as the translator counted them, which the frame then passes over. Answers whether the object
// dealt with the first step; if not, nothing has changed.
[[gnu::always_inline]] inline bool offerChain(VmContext& vm, const Instruction& first, ValueObject& object) {
  // The instruction is one of the frame's own, whose steps the translator wrote down beside them.
  const FastCode& code = *vm.frames.back().handler->fastCode;
  const auto at = static_cast<size_t>(&first - code.instructions.data());
  const auto steps = std::span(code.steps).subspan(at, static_cast<size_t>(first.link));
  ScriptValue value;
  const ChainProgress progress = object.getPropertyChain(vm, steps, value);
  if (progress.taken == 0 && !progress.unanswered) return false;
  const size_t passed = progress.taken + (progress.unanswered ? 1 : 0);
  vm.interruptBudget -= kBudgetOfMessage * static_cast<int>(passed);
  vm.frames.back().next = &first + passed;
  if (progress.taken > 0) vm.stack.top[-1] = value.isNone() ? kVoid : std::move(value);
  if (progress.unanswered && !vm.failed()) answerMissingProperty(vm, (&first)[progress.taken], true);
  return true;
}

// While stepping, and for a copy of an instruction, each step goes alone.
bool readChain(VmContext& vm, const Instruction& first, ValueObject* object) {
  if (first.link < 2 || !object || &first + 1 != vm.frames.back().next || isStepping(vm)) return false;
  return offerChain(vm, first, *object);
}

}  // namespace

void getObjectProperty(VmContext& vm, const Instruction& instruction) {
  const Symbol name = instruction.constant.symbol();
  const bool dotted = instruction.opcode == Opcode::GetDotProp;
  ScriptValue& receiver = vm.stack.top[-1];
  if (name == kNoSymbol) {
    receiver = 0;
    return;
  }
  if (dotted && !receiver.isObject()) return zvq_SetError(vm, ScriptError::ObjectExpected, receiver);
  ValueObject* object = receiver.object();
  if (dotted && readChain(vm, instruction, object)) return;
  vm.interruptBudget -= kBudgetOfMessage;

  ScriptValue value;
  if (object && (dotted ? object->getDotProperty(vm, name, value) : object->getProperty(vm, name, value))) {
    if (!dotted && name == sym::fileName && value.isString()) value = plr_ResolveFileName(vm, value.text());
    receiver = value.isNone() ? kVoid : std::move(value);
  } else if (!vm.failed()) {
    answerMissingProperty(vm, instruction, object != nullptr);
  }
}

void setObjectProperty(VmContext& vm, const Instruction& instruction) {
  const Symbol name = instruction.constant.symbol();
  const ScriptValue value = vm.stack.pop();
  const ScriptValue receiver = vm.stack.pop();
  if (name == kNoSymbol || (receiver.isObject() && receiver.object()->setProperty(vm, name, value))) return;
  if (!vm.failed()) zvq_SetError(vm, ScriptError::NoSuchProperty, name);
}

}  // namespace ruvi::opcodes

namespace ruvi {

bool readPropertyChain(VmContext& vm, const Instruction& first) {
  try {
    return opcodes::offerChain(vm, first, *vm.stack.top[-1].object());
  } catch (const std::bad_alloc&) {
    zvq_RaiseError(vm, ScriptError::OutOfMemory);
    return true;
  }
}

void callBoundBuiltin(VmContext& vm, Symbol name, int32_t builtinIndex, int count, bool wantsResult, bool asProperty) {
  try {
    ScriptCall call(vm, name, count, wantsResult);
    zvq_CallBuiltin(call, builtinIndex);
    if (asProperty && vm.failed() && vm.error == ScriptError::HandlerNotDefined)
      zvq_SetError(vm, ScriptError::NoSuchProperty, name);
    finishCall(call);
  } catch (const std::bad_alloc&) {
    zvq_RaiseError(vm, ScriptError::OutOfMemory);
  }
}

}  // namespace ruvi
