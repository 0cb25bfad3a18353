// The interpreter's own workings: frames, the opcode table, and the two loops that carry out instructions.
#pragma once

#include "script/core/script_call.h"
#include "script/interpreter/fast_code.h"

namespace ruvi {

inline constexpr size_t kMaxCallDepth = 50'000;

// The player is asked whether to stop after this many loop turns and calls. A turn that calls into the player uses up
// the whole budget, since such a loop may be waiting for input.
inline constexpr int kInterruptInterval = 4096;
// A message to an object of the player may be what a loop is waiting on.
inline constexpr int kBudgetOfMessage = 64;

bool zvq_StackReserve(VmContext& vm, size_t slots);
// Whether the running handler has pushed that many values. When not, the code is corrupt and the context fatal.
bool hasOperands(VmContext& vm, int64_t count);
void raiseCorruptCode(VmContext& vm);
bool checkInterrupt(VmContext& vm);  // whether to go on

// Enters the prepared call, whose arguments are on the stack. On failure they are dropped and an error is raised.
bool zvq_PushFrame(VmContext& vm, int argumentCount, bool wantsResult);
void zvq_stk_PopFrame(VmContext& vm);  // with its values and its open tell blocks
inline void popFrameRecord(VmContext& vm) {
  // These go last: their destructors may run scripts, which push frames.
  const auto script = std::move(vm.frames.back().script);
  const auto receiver = std::move(vm.frames.back().receiver);
  vm.frames.pop_back();
}
void endTellBlock(VmContext& vm);

// Hands a call's value to its caller: on the stack when it is wanted, otherwise as `the result`.
void deliverResult(VmContext& vm, ScriptValue value, bool wanted);
// Ends a call made by an opcode: enters the handler that it prepared, or delivers its result.
void finishCall(ScriptCall& call);

// Who takes a call. Each answers whether someone did; the handler found is entered, not yet run.
bool offerToFirstArgument(ScriptCall& call);
bool callBuiltinNamed(ScriptCall& call);
bool zvq_CallMovieHandlerBySymbol(ScriptCall& call, const ScriptContextSlot& slot);
// These two raise an error when nobody does. The caller's own context is not searched again, and remembers a built-in.
bool zvq_FindHandler(ScriptCall& call, ScriptContextSlot* caller);
// What may answer a property that an object lacks, with the object as argument: a list's own method, a movie handler,
// a module's method, or a function of the language that takes a value (ilk, count, string). The player's built-ins, and
// those that take no argument, would take the object for something else: `channel(3).member` is not member 3, nor
// `_system.ticks` a call of ticks.
bool zvq_AnswerMissingProperty(ScriptCall& call);
bool callNameEntry(ScriptCall& call, NameIndex name);
// What a call opcode does once it has found that its name is bound to a built-in and that no object among the arguments
// is to be offered the call first: the arguments are the top `count` values, and the result goes where it is wanted.
// `asProperty` calls it for a property of a value that is no object, whose missing handler is a missing property.
void callBoundBuiltin(VmContext& vm, Symbol name, int32_t builtinIndex, int count, bool wantsResult,
                      bool asProperty = false);

bool jumpIsTaken(VmContext& vm, Opcode opcode);
void executeInstruction(VmContext& vm, const Instruction& instruction);
// For the fast loop: the chain of reads that starts at `first`, offered to the object on top of the stack, whose
// frame points past `first`. Answers false, having changed nothing, when the object takes no step.
bool readPropertyChain(VmContext& vm, const Instruction& first);
// Runs until the run state changes or stepping is asked for.
void runFastLoop(VmContext& vm);

// Runs the top frame, and what it calls, until the frame entered from outside is left. Only the outermost run, on whose
// frames no native code is waiting, `maySuspend`.
ScriptValue runFrames(VmContext& vm, bool maySuspend);

ScriptValue runPreparedCall(VmContext& vm, int argumentCount, bool wantsResult, bool maySuspend);
void runPendingRequest(VmContext& vm);

class ActiveRun {
 public:
  explicit ActiveRun(VmContext& vm) : vm_(vm) { ++vm.activeRuns; }
  ActiveRun(const ActiveRun&) = delete;
  ~ActiveRun() { --vm_.activeRuns; }

 private:
  VmContext& vm_;
};

// Gives an entry from the player a clean run state, and gives back the one that it interrupted.
class EntryState {
 public:
  explicit EntryState(VmContext& vm);
  ~EntryState();
  bool outermost() const { return outermost_; }

 private:
  VmContext& vm_;
  const CastLibScope selection_;
  const bool outermost_;
  const RunState state_;
  const ScriptError error_;
  const bool errorReported_;
};

constexpr bool isListMethod(Symbol name) { return name >= sym::add && name <= sym::duplicate; }

inline bool isStepping(const VmContext& vm) {
  return vm.lineHook || vm.trace || vm.noObjectDispatch || vm.savedRunState >= RunState::StepInto;
}

}  // namespace ruvi
