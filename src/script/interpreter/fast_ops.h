// The fast forms of the instructions. Each does its whole work and answers true, or changes nothing and answers false.
//
// None of them checks that its operands are on the stack as long as it tests their tags: beneath a frame's temporaries
// lies a guard slot that holds none, which no such test accepts.
#pragma once

#include <cmath>

#include "script/core/conversions.h"
#include "script/core/operators.h"
#include "script/interpreter/frames.h"

#define RUVI_FAST [[gnu::always_inline]] inline

namespace ruvi::fast {

// The state that the loop keeps in processor registers.
struct Registers {
  VmContext& vm;
  CallFrame* frame = nullptr;
  const Instruction* at = nullptr;
  ScriptValue* top = nullptr;
  ScriptValue* variables = nullptr;

  RUVI_FAST void load() {
    frame = &vm.frames.back();
    at = frame->next;
    top = vm.stack.top;
    variables = frame->variables;
  }
  RUVI_FAST bool holds(int64_t count) const { return top - frame->temporaries >= count; }
  RUVI_FAST ScriptValue& variable(int ahead) const {
    return *reinterpret_cast<ScriptValue*>(reinterpret_cast<char*>(variables) + at[ahead].link);
  }
  template <class Value>
  RUVI_FAST void push(Value&& value) {
    new (top++) ScriptValue(std::forward<Value>(value));
  }
  // Takes over a slot's reference and gives it up. A destructor may run scripts, which must find the stack in order.
  RUVI_FAST void release(ValueObject* object) const {
    vm.stack.top = top;
    object->Release();
  }
  RUVI_FAST void drop() {
    if ((--top)->isCounted()) release(top->counted());
  }
  RUVI_FAST void store(ScriptValue& slot, ScriptValue value) const {
    ValueObject* const old = slot.isCounted() ? slot.counted() : nullptr;
    new (&slot) ScriptValue(std::move(value));
    if (old) [[unlikely]]
      release(old);
  }
  RUVI_FAST ScriptValue pop() { return std::move(*--top); }
  RUVI_FAST bool advance(int count) {
    at += count;
    return true;
  }
  RUVI_FAST bool jump(int ahead) {
    at = at[ahead].target();
    return true;
  }
  RUVI_FAST bool mayLoop() const { return --vm.interruptBudget > 0 && !holds(kMaxLoopTemporaries); }
};

// Constants and variables

RUVI_FAST bool doGeneral(Registers&) { return false; }

RUVI_FAST bool doPushConstant(Registers& r) {
  r.push(r.at->constant);
  return r.advance(1);
}

RUVI_FAST bool doGetVariable(Registers& r) {
  r.push(r.variable(0));
  return r.advance(1);
}

RUVI_FAST bool doSetVariable(Registers& r) {
  if (r.top[-1].isNone()) return false;
  r.store(r.variable(0), r.pop());
  return r.advance(1);
}

RUVI_FAST bool doCopyVariable(Registers& r) {
  r.store(r.variable(1), r.variable(0));
  return r.advance(2);
}

RUVI_FAST bool doStoreConstant(Registers& r) {
  r.store(r.variable(1), r.at->constant);
  return r.advance(2);
}

RUVI_FAST ScriptValue* findIn(ScriptInstance* table, const Instruction& named) {
  return table ? table->properties.find(named.constant.symbol(), named.hint) : nullptr;
}

RUVI_FAST bool getFrom(Registers& r, ScriptInstance* table) {
  const ScriptValue* slot = findIn(table, *r.at);
  if (!slot) return false;
  r.push(*slot);
  return r.advance(1);
}

RUVI_FAST bool setIn(Registers& r, ScriptInstance* table) {
  ScriptValue* slot = findIn(table, *r.at);
  if (!slot || r.top[-1].isNone()) return false;
  r.store(*slot, r.pop());
  return r.advance(1);
}

RUVI_FAST bool doGetGlobal(Registers& r) { return getFrom(r, r.vm.globals.variables.get()); }
RUVI_FAST bool doSetGlobal(Registers& r) { return setIn(r, r.vm.globals.variables.get()); }
RUVI_FAST bool doGetProperty(Registers& r) { return getFrom(r, r.frame->receiver.get()); }
RUVI_FAST bool doSetProperty(Registers& r) { return setIn(r, r.frame->receiver.get()); }

RUVI_FAST bool doPeek(Registers& r) {
  const int64_t depth = static_cast<uint32_t>(r.at->operand);
  if (!r.holds(depth + 1)) return false;
  r.push(r.top[-1 - depth]);
  return r.advance(1);
}

RUVI_FAST bool doPop(Registers& r) {
  const int64_t count = static_cast<uint32_t>(r.at->operand);
  if (!r.holds(count)) return false;
  for (int64_t i = 0; i < count; ++i) r.drop();
  return r.advance(1);
}

// Operators

template <Opcode op>
RUVI_FAST int64_t integerResult(int64_t a, int64_t b) {
  using enum Opcode;
  const auto x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
  if constexpr (op == Div || op == Mod) {
    if ((x | y) >> 32 == 0) [[likely]] {  // a much quicker division on many processors
      return op == Div ? static_cast<uint32_t>(x) / static_cast<uint32_t>(y)
                       : static_cast<uint32_t>(x) % static_cast<uint32_t>(y);
    }
    return op == Div ? integerQuotient(a, b) : integerRemainder(a, b);
  }
  switch (op) {
    case Mul: return static_cast<int64_t>(x * y);
    case Add: return static_cast<int64_t>(x + y);
    case Sub: return static_cast<int64_t>(x - y);
    case Lt: return a < b;
    case LtEq: return a <= b;
    case NtEq: return a != b;
    case Eq: return a == b;
    case Gt: return a > b;
    case GtEq: return a >= b;
    case And: return (a != 0) & (b != 0);
    default: return (a | b) != 0;
  }
}

template <Opcode op>
RUVI_FAST auto floatResult(double a, double b) {
  using enum Opcode;
  if constexpr (op <= Div) {
    return op == Mul ? a * b : op == Add ? a + b : op == Sub ? a - b : a / b;
  } else {
    return floatsCompare(op, a, b);
  }
}

template <Sources sources, Sink sink, class Result>
RUVI_FAST bool deliver(Registers& r, Result result) {
  constexpr int kPopped = sources == Sources::SS ? 2 : sources <= Sources::SK ? 1 : 0;
  constexpr int kLength = 3 - kPopped;  // of the operands' instructions and the operator
  r.top -= kPopped;
  if constexpr (sink == Sink::Push) {
    r.push(result);
    return r.advance(kLength);
  } else if constexpr (sink == Sink::Store) {
    r.store(r.variable(kLength), result);
    return r.advance(kLength + 1);
  } else {
    return result ? r.advance(kLength + 1) : r.jump(kLength);
  }
}

template <Opcode op, Sources sources, Sink sink>
RUVI_FAST bool doOperator(Registers& r) {
  using enum Sources;
  using enum Opcode;
  const ScriptValue& right = sources == SS   ? r.top[-1]
                             : sources == SV ? r.variable(0)
                             : sources == SK ? r.at[0].constant
                             : sources == VK ? r.at[1].constant
                                             : r.variable(1);
  const ScriptValue& left = sources == SS   ? r.top[-2]
                            : sources <= SK ? r.top[-1]
                            : sources == KV ? r.at[0].constant
                                            : r.variable(0);
  if (right.isInteger() && left.isInteger()) [[likely]] {
    if ((op == Div || op == Mod) && right.integer() == 0) return false;
    return deliver<sources, sink>(r, integerResult<op>(left.integer(), right.integer()));
  }
  if constexpr (op != Mod && op != And && op != Or) {
    if (right.isNumber() && left.isNumber()) {
      if (op == Div && right.number() == 0) return false;
      return deliver<sources, sink>(r, floatResult<op>(left.number(), right.number()));
    }
  }
  if constexpr (op == Eq || op == NtEq) {
    if (right.isSymbol() && left.isSymbol()) return deliver<sources, sink>(r, left.identical(right) == (op == Eq));
  }
  return false;
}

RUVI_FAST bool doNot(Registers& r) {
  if (!r.top[-1].isInteger()) return false;
  r.push((--r.top)->integer() == 0);
  return r.advance(1);
}

RUVI_FAST bool doNegate(Registers& r) {
  ScriptValue& operand = r.top[-1];
  if (!operand.isNumber()) return false;
  operand = operand.isFloat() ? ScriptValue(-operand.floating()) : ScriptValue(wrappingNegate(operand.integer()));
  return r.advance(1);
}

RUVI_FAST bool doJoin(Registers& r) {
  if (!r.top[-1].isString() || !r.top[-2].isString()) return false;
  if (r.top[-2].text().size() + r.top[-1].text().size() > kMaxStringLength) return false;
  r.top[-2] = r.top[-2].joined(r.top[-1].text());
  r.drop();
  return r.advance(1);
}

// Jumps and loops

RUVI_FAST bool doJump(Registers& r) { return r.jump(0); }

RUVI_FAST bool doJumpIfZero(Registers& r) {
  if (!r.top[-1].isInteger()) return false;
  return (--r.top)->integer() ? r.advance(1) : r.jump(0);
}

RUVI_FAST bool doLoop(Registers& r) { return r.mayLoop() && r.jump(0); }

RUVI_FAST bool stepAndLoop(Registers& r, ScriptValue& counter, int jump) {
  if (!counter.isInteger() || !r.mayLoop()) return false;
  new (&counter) ScriptValue(integerResult<Opcode::Add>(counter.integer(), r.at->constant.integer()));
  return r.jump(jump);
}

RUVI_FAST bool doCountAndLoop(Registers& r) { return stepAndLoop(r, r.variable(1), 4); }
RUVI_FAST bool doAdvanceAndLoop(Registers& r) { return stepAndLoop(r, r.top[-1], 2); }

// Lists and properties of objects

template <class T>
RUVI_FAST T* objectOfKind(const ScriptValue& value, ObjectKind kind) {
  return value.isObject() && value.counted()->kind() == kind ? static_cast<T*>(value.counted()) : nullptr;
}

RUVI_FAST ListStorage* plainList(const ScriptValue& value) {
  return objectOfKind<ListStorage>(value, ObjectKind::PlainList);
}

RUVI_FAST ScriptValue* valueOfKey(const ScriptValue& object, Symbol key) {
  auto* list = objectOfKind<PropListStorage>(object, ObjectKind::PropList);
  if (!list || list->sorted) return nullptr;
  for (PropPair& pair : list->pairs) {
    if (!pair.key.isSymbol()) break;  // a string may match the symbol too
    if (pair.key.symbol() == key) return &pair.value;
  }
  return nullptr;
}

// `container[index]`, when it exists. Writing into a sorted list unsorts it, which is left to the list.
template <bool writing>
RUVI_FAST ScriptValue* elementOf(const ScriptValue& container, const ScriptValue& index) {
  if (!index.isInteger()) [[unlikely]]
    return index.isSymbol() ? valueOfKey(container, index.symbol()) : nullptr;
  ListStorage* list = plainList(container);
  const uint64_t position = static_cast<uint64_t>(index.integer()) - 1;
  return list && position < list->elements.size() && !(writing && list->sorted) ? &list->elements[position] : nullptr;
}

// Replaces the object on top of the stack by a value that it may own.
RUVI_FAST void replaceTop(Registers& r, const ScriptValue& value) { r.store(r.top[-1], value); }

RUVI_FAST bool doGetAt(Registers& r) {
  const ScriptValue* element = elementOf<false>(r.top[-2], r.top[-1]);
  if (!element) return false;
  --r.top;
  replaceTop(r, *element);
  return r.advance(2);
}

RUVI_FAST bool doGetAtVariables(Registers& r) {
  const ScriptValue* element = elementOf<false>(r.variable(0), r.variable(1));
  if (!element) return false;
  r.push(*element);
  return r.advance(4);
}

// The list methods answer 0, which a command leaves in `the result`.
RUVI_FAST bool endListCommand(Registers& r, int length) {
  r.store(r.vm.result, 0);
  return r.advance(length);
}

RUVI_FAST bool doSetAt(Registers& r) {
  ScriptValue* element = r.top[-1].isNone() ? nullptr : elementOf<true>(r.top[-3], r.top[-2]);
  if (!element) return false;
  r.store(*element, r.pop());
  --r.top;
  r.drop();
  return endListCommand(r, 2);
}

RUVI_FAST bool doSetAtVariables(Registers& r) {
  ScriptValue* element = elementOf<true>(r.variable(0), r.variable(1));
  if (!element) return false;
  const bool fromVariable = r.at[2].opcode == Opcode::GetLocal || r.at[2].opcode == Opcode::GetParam;
  r.store(*element, fromVariable ? r.variable(2) : r.at[2].constant);
  return endListCommand(r, 5);
}

RUVI_FAST bool doAppend(Registers& r) {
  ListStorage* list = r.top[-1].isNone() ? nullptr : plainList(r.top[-2]);
  if (!list || list->sorted || list->elements.size() == list->elements.capacity()) return false;
  list->elements.push_back(r.pop());
  r.drop();
  return endListCommand(r, 2);
}

RUVI_FAST bool doCount(Registers& r) {
  const ListStorage* list = plainList(r.top[-1]);
  if (!list) return false;
  replaceTop(r, list->elements.size());
  return r.advance(2);
}

// The head of `repeat with x in list`, whose list, count and position are on the stack.
RUVI_FAST bool doNextElement(Registers& r) {
  const ScriptValue& position = r.top[-1];
  if (!position.isInteger() || !r.top[-2].isInteger()) return false;
  if (position.integer() > r.top[-2].integer()) return r.jump(3);
  const ScriptValue* element = elementOf<false>(r.top[-3], position);
  if (!element) return false;
  r.store(r.variable(8), *element);
  return r.advance(9);
}

RUVI_FAST ScriptValue* propertyOf(const ScriptValue& object, const Instruction& named) {
  if (auto* instance = objectOfKind<ScriptInstance>(object, ObjectKind::Instance)) return findIn(instance, named);
  return valueOfKey(object, named.constant.symbol());
}

// A string read as `fileName` goes through the player first.
RUVI_FAST const ScriptValue* readableProperty(const ScriptValue& object, const Instruction& named) {
  return named.constant.symbol() == sym::fileName ? nullptr : propertyOf(object, named);
}

RUVI_FAST bool doGetObjectProperty(Registers& r) {
  if (const ScriptValue* value = readableProperty(r.top[-1], *r.at)) {
    replaceTop(r, *value);
  } else if (const ListStorage* list = plainList(r.top[-1]); list && r.at->constant.symbol() == sym::count) {
    replaceTop(r, list->elements.size());
  } else {
    return false;
  }
  return r.advance(1);
}

RUVI_FAST bool doGetVariableProperty(Registers& r) {
  const ScriptValue* value = readableProperty(r.variable(0), r.at[1]);
  if (!value) return false;
  r.push(*value);
  return r.advance(2);
}

RUVI_FAST bool doSetObjectProperty(Registers& r) {
  ScriptValue* slot = r.top[-1].isNone() ? nullptr : propertyOf(r.top[-2], *r.at);
  if (!slot) return false;
  r.store(*slot, r.pop());
  r.drop();
  return r.advance(1);
}

// Calls. Each covers the argument count and the call opcode.

RUVI_FAST bool enter(Registers& r, ScriptBlock& script, const HandlerRecord& handler, ScriptInstance* receiver) {
  VmContext& vm = r.vm;
  const FastCode* code = handler.fastCode.get();
  const int32_t count = r.at->operand;
  if (!code || static_cast<size_t>(count) > code->argumentCount || --vm.interruptBudget <= 0) return false;
  if (code->stackNeed > static_cast<size_t>(vm.stack.limit - r.top) || vm.frames.size() == vm.frames.capacity())
    return false;

  r.frame->next = r.at + 2;
  r.variables = r.top - count;
  while (r.top < r.variables + code->variableCount) r.push(kVoid);
  r.push(ScriptValue());
  r.frame = &vm.frames.emplace_back(Ref<ScriptBlock>(&script), &handler, Ref<ScriptInstance>(receiver), nullptr,
                                    r.variables, r.variables, r.top, count, r.at->opcode == Opcode::PushArgc);
  r.at = code->instructions.data();
  return true;
}

// An instance that has a handler of the name takes the call.
RUVI_FAST bool enterMethod(Registers& r, const ScriptValue& first, Symbol name) {
  auto* instance = objectOfKind<ScriptInstance>(first, ObjectKind::Instance);
  ScriptBlock* script = instance ? instance->script() : nullptr;
  if (!script || !script->slot) return false;
  uint32_t& index = r.at[1].hint;
  if (index >= script->handlers.size() || script->slot->symbolAt(script->handlers[index].name) != name) [[unlikely]] {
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
  if (const ScriptValue* first = possibleReceiver(r, name)) return enterMethod(r, *first, name);
  return enter(r, script, script.handlers[index], r.frame->receiver.get());
}

RUVI_FAST bool doCallName(Registers& r) {
  const ScriptContextSlot* slot = r.frame->script->slot;
  if (!slot || !r.holds(r.at->operand)) return false;
  const ScriptNameEntry& entry = slot->names[r.at[1].operand];
  if (const ScriptValue* first = possibleReceiver(r, entry.symbol)) return enterMethod(r, *first, entry.symbol);
  return entry.binding == NameBinding::MovieHandler &&
         enter(r, *entry.script, entry.script->handlers[entry.index], nullptr);
}

RUVI_FAST bool doCallMethod(Registers& r) {
  const int32_t count = r.at->operand;
  return count > 0 && r.holds(count) && enterMethod(r, r.top[-count], r.at[1].constant.symbol());
}

RUVI_FAST bool mayLeave(const Registers& r) { return !r.frame->enteredFromOutside && r.vm.tells.empty(); }

RUVI_FAST bool leave(Registers& r, ScriptValue value) {
  while (r.top > r.frame->base) r.drop();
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
