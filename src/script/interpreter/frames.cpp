/*
 * Builds and tears down the frames in which handlers run, and moves arguments and results between
 * callers and the value stack. A call that found a handler leaves it in `vm.prepared` with its
 * arguments on the stack; finishCall then enters a frame for it or, when none was prepared,
 * delivers the result at once. A failure is raised on the context, with the arguments already
 * dropped.
 */
#include "script/interpreter/frames.h"

#include "script/trace/script_env.h"

namespace ruvi {

bool zvq_StackReserve(VmContext& vm, size_t slots) {
  if (vm.stack.hasRoom(slots)) return true;
  zvq_RaiseError(vm, ScriptError::NestingTooDeep);
  return false;
}

void raiseCorruptCode(VmContext& vm) {
  zvq_RaiseError(vm, ScriptError::CorruptCode);
  vm.fatal = true;
}

bool hasOperands(VmContext& vm, int64_t count) {
  const CallFrame* frame = vm.frame();
  if (frame && count >= 0 && count <= vm.stack.top - frame->temporaries) return true;
  raiseCorruptCode(vm);
  return false;
}

bool checkInterrupt(VmContext& vm) {
  if (--vm.interruptBudget > 0) return true;
  vm.interruptBudget = kInterruptInterval;
  return !zvq_CheckAbort(vm);
}

bool zvq_PushFrame(VmContext& vm, int argumentCount, bool wantsResult) {
  PreparedCall call = std::exchange(vm.prepared, {});
  ValueStack& stack = vm.stack;
  ScriptValue* const base = stack.top - argumentCount;
  vm.runState = RunState::Running;

  const HandlerRecord* handler = call.script ? zvq_HandlerRecordAt(*call.script, call.handlerIndex) : nullptr;
  const FastCode* code = !handler            ? nullptr
                         : handler->fastCode ? handler->fastCode.get()
                                             : &translate(*call.script, *handler);
  if (!code) {
    zvq_RaiseError(vm, ScriptError::CorruptCode);
  } else if (vm.frames.size() == kMaxCallDepth || !stack.hasRoom(code->stackNeed)) {
    zvq_RaiseError(vm, ScriptError::NestingTooDeep);
  }
  if (vm.failed() || !checkInterrupt(vm)) {
    stack.popTo(base);
    return false;
  }

  // The variables must lie in one run: declared arguments, then locals. With 3 arguments for a
  // handler that declares 2, the first two move above the third, while `base` still marks all
  // three for removal. Missing arguments become void in the loop below.
  ScriptValue* variables = base;
  if (static_cast<size_t>(argumentCount) > code->argumentCount) {
    variables = stack.top;
    for (size_t i = 0; i < code->argumentCount; ++i) stack.push(std::move(base[i]));
  }
  while (stack.top < variables + code->variableCount) stack.push(kVoid);
  stack.push({});
  vm.frames.push_back({std::move(call.script), handler, std::move(call.receiver), code->instructions.data(), base,
                       variables, stack.top, argumentCount, wantsResult});
  vm.lastLine = -1;
  return true;
}

void zvq_stk_PopFrame(VmContext& vm) {
  ScriptValue* const base = vm.frames.back().base;
  while (!vm.tells.empty() && vm.tells.back().mark > base) endTellBlock(vm);
  vm.stack.popTo(base);
  popFrameRecord(vm);
}

void endTellBlock(VmContext& vm) {
  // The block leaves the list before its target is told, so nothing that tellEnd runs can end it
  // twice.
  const TellBlock block = std::move(vm.tells.back());
  vm.tells.pop_back();
  block.target->tellEnd(vm, block.token);
}

void deliverResult(VmContext& vm, ScriptValue value, bool wanted) {
  if (wanted) {
    vm.stack.push(value.isNone() ? kVoid : std::move(value));
  } else if (!value.isNone()) {
    vm.result = std::move(value);
  }
}

void finishCall(ScriptCall& call) {
  VmContext& vm = call.vm;
  if (vm.runState != RunState::Call) {
    vm.stack.popTo(vm.stack.top - call.count());
  } else if (zvq_PushFrame(vm, call.count(), call.wantsResult)) {
    return;
  }
  // After a failed entry the arguments are gone already. A wanted result still pushes void, so the
  // caller finds the stack at the height it expects.
  deliverResult(vm, vm.failed() ? ScriptValue() : std::move(call.result), call.wantsResult);
}

}  // namespace ruvi
