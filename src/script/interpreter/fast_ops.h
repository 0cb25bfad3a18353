// The fast forms of the instructions. Each does its whole work and answers true, or changes nothing and answers false.
//
// None of them checks that its operands are on the stack as long as it tests their tags: beneath a frame's temporaries
// lies a guard slot that holds none, which no such test accepts.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/text/text.h"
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
  // Drops the values above `base`. Releasing is rare, and a loop that may call out keeps the registers in memory.
  RUVI_FAST void dropTo(ScriptValue* base) {
    if (std::any_of(base, top, [](const ScriptValue& value) { return value.isCounted(); })) [[unlikely]] {
      while (top > base) drop();
    }
    top = base;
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

// An instruction that no fast form takes. A form that has called native code which left the run state changed points
// the loop at it, and the loop leaves without carrying out anything more.
inline const Instruction kCallEnded;

// Calls a built-in as a call opcode does once it has found the built-in, the frame going on `length` instructions on.
// The call cannot be taken back, so it ends in success or at kCallEnded.
RUVI_FAST bool callBuiltin(Registers& r, int length, int32_t builtinIndex, int count, bool wantsResult,
                           bool asProperty) {
  r.frame->next = r.at + length;
  r.vm.stack.top = r.top;
  callBoundBuiltin(r.vm, r.at[length - 1].constant.symbol(), builtinIndex, count, wantsResult, asProperty);
  if (r.vm.runState != RunState::Running || isStepping(r.vm)) [[unlikely]] {
    r.at = &kCallEnded;
    return false;
  }
  r.load();
  return true;
}

// A built-in's quick form, when it has one, takes the call whole: the arguments go and the result takes their place.
RUVI_FAST bool callQuickly(Registers& r, int32_t builtinIndex, int count, bool wantsResult) {
  const QuickBuiltin quick = r.vm.globals.builtins[builtinIndex].quick;
  ScriptValue* const first = r.top - count;
  ScriptValue result;
  if (!quick || !wantsResult || !quick(first, count, result)) return false;
  r.dropTo(first);
  r.push(std::move(result));
  return true;
}

// The built-in that the running script's name entry binds, or -1.
RUVI_FAST int32_t boundBuiltin(const Registers& r, int32_t name) {
  const ScriptContextSlot* slot = r.frame->script->slot;
  if (!slot || static_cast<uint32_t>(name) >= slot->names.size()) return -1;
  const ScriptNameEntry& entry = slot->names[name];
  return entry.binding == NameBinding::Builtin ? entry.index : -1;
}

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
  r.dropTo(r.top - count);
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
  constexpr size_t kMaxQuickJoin = 1 << 16;  // longer strings may run out of memory, which is an error
  ScriptValue& left = r.top[-2];
  const ScriptValue& right = r.top[-1];
  if (!left.isString() || !(right.isString() || right.isInteger())) return false;
  std::array<char, 24> digits;  // an integer joins as its decimal form
  const std::string_view tail =
      right.isString()
          ? right.text()
          : std::string_view(digits.data(),
                             std::to_chars(digits.data(), digits.data() + digits.size(), right.integer()).ptr);
  if (left.text().size() + tail.size() > kMaxQuickJoin) return false;
  left.append(tail);
  r.drop();
  return r.advance(1);
}

RUVI_FAST bool doStringsEqual(Registers& r) {
  if (!r.top[-1].isString() || !r.top[-2].isString()) return false;
  const bool equal = txt_EqualNoCaseAscii(r.top[-2].text(), r.top[-1].text());
  r.drop();
  r.store(r.top[-1], equal == (r.at->opcode == Opcode::Eq));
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

}  // namespace ruvi::fast
