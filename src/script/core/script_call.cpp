/*
 * Reads and checks the arguments of a native call, raises its errors, and passes the call on to
 * another object or to a script handler. The arguments stay on the VM stack and are read in place.
 * Failure is a state of the VM, not of this object, and each reader still returns a usable value
 * after it, so callers can test once at the end.
 */
#include "script/core/script_call.h"

#include <algorithm>

#include "script/core/conversions.h"
#include "script/core/vocabulary.h"
#include "script/modules/module_value.h"

namespace ruvi {

ScriptValue ScriptCall::fail(ScriptError error, const ScriptValue& offender) {
  if (!failed()) zvq_SetError(vm, error, offender);
  return {};
}

void ScriptCall::mismatch(int position, ValueTag wanted) {
  if (!failed()) zvq_WrongTypeError(vm, wanted, (*this)[position]);
}

bool ScriptCall::expectCount(int count) {
  if (count_ != count) fail(argumentCountError(count));
  return count_ == count;
}

const ScriptValue& ScriptCall::value(int position) {
  // A missing argument reports a count error and yields the void value. The typed readers then
  // find the wrong type too, but their mismatch is dropped because the call has already failed.
  if (!has(position)) fail(argumentCountError(position));
  return (*this)[position];
}

int64_t ScriptCall::integer(int position) {
  const auto converted = val_ToInteger(vm, value(position));
  if (!converted) mismatch(position, ValueTag::Integer);
  return converted.value_or(0);
}

int64_t ScriptCall::integerOr(int position, int64_t absent) { return has(position) ? integer(position) : absent; }

double ScriptCall::number(int position) {
  const ScriptValue& argument = value(position);
  if (argument.isNumber()) return argument.number();
  mismatch(position, ValueTag::Float);
  return 0;
}

Symbol ScriptCall::symbol(int position) {
  // A symbol is answered directly; anything else, a missing argument included, goes through the
  // conversion.
  if ((*this)[position].isSymbol()) return (*this)[position].symbol();
  const auto converted = val_ToSymbol(vm, value(position));
  if (!converted) mismatch(position, ValueTag::Symbol);
  return converted.value_or(kNoSymbol);
}

std::string_view ScriptCall::text(int position) {
  if (!value(position).isString()) mismatch(position, ValueTag::String);
  return (*this)[position].text();
}

ValueObject* ScriptCall::object(int position) {
  if (!value(position).isObject()) mismatch(position, ValueTag::Object);
  return (*this)[position].object();
}

void ScriptCall::removeArgument(int position) {
  // Closes the gap and then shortens the stack. With four arguments and position 2, arguments 3
  // and 4 become 2 and 3, and the stack top drops to just after the third. The arguments must
  // still be the topmost values, or popTo would discard what lies above them.
  std::move(arguments_ + position, arguments_ + count_, arguments_ + position - 1);
  vm.stack.popTo(arguments_ + --count_);
}

bool ScriptCall::forward(ValueObject& target, Symbol name) {
  const NestingGuard nesting(vm);
  // Too deep a nesting counts as handled, so the caller does not go on to offer the message
  // elsewhere.
  if (!nesting) return true;
  // Keeps the target alive should its own handler drop the last other reference to it.
  const Ref<ValueObject> held(&target);
  const Symbol original = std::exchange(message, name);
  const bool handled = target.handleMessage(*this);
  message = original;
  return handled;
}

void ScriptCall::enter(ScriptBlock& script, int handlerIndex, ScriptInstance* receiver) {
  // Only records the continuation; no script code runs here. The references in it hold the script
  // and receiver until then.
  vm.prepared = {Ref<ScriptBlock>(&script), handlerIndex, Ref<ScriptInstance>(receiver)};
  vm.runState = RunState::Call;
}

// The kinds that a value's tag names are answered without asking the value, so an object that can no longer tell
// its own kind, as a 3D object deleted from its world, is still an object.
ScriptValue bi_Ilk(ScriptCall& call) {
  const ScriptValue& value = call.value(1);
  if (call.count() < 2) return val_IlkSymbol(call.vm, value);
  const Symbol asked = call.symbol(2);
  if ((asked == sym::object && value.isObject()) || (asked == sym::number && value.isNumber())) return 1;
  // Nor need an object know its kind to say whether it is of one.
  if (const std::optional<bool> answer = val_ModuleValueIsIlk(call.vm, value, asked)) return *answer;
  return asked == val_IlkSymbol(call.vm, value);
}

}  // namespace ruvi
