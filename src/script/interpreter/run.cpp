#include "script/interpreter/run.h"

#include <algorithm>

#include "script/interpreter/frames.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

using enum RunState;

constexpr int kNestingCostOfRun = 4;
constexpr FramePosition kBeyondAllFrames = INT64_MAX;

// The handler that a run inside the one holding it asked to resume is the caller's, beneath the run that asked.
bool waitsToResume(const VmContext& vm) {
  return vm.resumeAt != kNoFrame && !vm.frames.empty() && vm.frames.back().position == vm.resumeAt;
}

auto frameAt(VmContext& vm, FramePosition position) {
  return position == kNoFrame ? vm.frames.end() : std::ranges::find(vm.frames, position, &CallFrame::position);
}

// A handler asked to be resumed is still on the stack, beneath the runs that could not resume it.
bool holdsResume(VmContext& vm) { return frameAt(vm, vm.resumeAt) != vm.frames.end(); }

// A mark that a newer one came in front of is back once that one is taken: a handler that `play done` resumed, and
// that played again as it ran, has the handler it was asked for resumed first, then the earlier one. Marks whose
// handlers have ended meanwhile are passed over.
void takeResumeMark(VmContext& vm) {
  vm.resumeAt = kNoFrame;
  while (vm.resumeAt == kNoFrame && !vm.resumeLater.empty()) {
    vm.resumeAt = vm.resumeLater.back();
    vm.resumeLater.pop_back();
    if (!holdsResume(vm)) vm.resumeAt = kNoFrame;
  }
}

bool isDebugging(RunState state) {
  return state == Debug || state == DebugOver || state == StepInto || state == StepOver;
}

bool suspends(RunState state) {
  const int number = static_cast<int>(state);
  return state == Suspended || (number >= 12 && number <= 17);
}

size_t offsetOf(const CallFrame& frame, const Instruction* instruction) {
  const FastCode& code = *frame.handler->fastCode;
  return code.offsets[std::max<ptrdiff_t>(instruction - code.instructions.data(), 0)];
}

RunState callLineHook(VmContext& vm, RunState state, int line) {
  return vm.lineHook(vm, state, *vm.runningScript(), zvq_CurrentHandlerIndex(vm), line);
}

// Takes the frames up to vm.dropThrough, and that frame itself, out of the stack. Nothing may be running.
void dropOuterFrames(VmContext& vm) {
  const FramePosition position = std::exchange(vm.dropThrough, kNoFrame);
  const auto through = frameAt(vm, position);
  if (position != kBeyondAllFrames && through == vm.frames.end()) return;
  const auto kept = through == vm.frames.end() ? through : std::next(through);
  if (kept == vm.frames.end()) {
    while (!vm.frames.empty()) zvq_stk_PopFrame(vm);
    return;
  }

  ScriptValue* const bottom = vm.frames.front().base;
  ScriptValue* const keptBase = kept->base;
  const ptrdiff_t shift = keptBase - bottom;
  std::erase_if(vm.tells, [&](const TellBlock& block) { return block.mark <= keptBase; });
  for (TellBlock& block : vm.tells) block.mark -= shift;
  for (CallFrame& frame : std::ranges::subrange(kept, vm.frames.end())) {
    for (ScriptValue** pointer : {&frame.base, &frame.variables, &frame.temporaries}) *pointer -= shift;
  }
  kept->enteredFromOutside = true;
  kept->wantsResult = false;
  const std::vector<CallFrame> dropped(vm.frames.begin(), kept);  // released once the stack is whole again
  vm.frames.erase(vm.frames.begin(), kept);
  std::rotate(bottom, keptBase, vm.stack.top);
  vm.stack.popTo(vm.stack.top - shift);
}

class Run {
 public:
  Run(VmContext& vm, bool maySuspend) : vm_(vm), maySuspend_(maySuspend), selection_(vm), stepDepth_(vm.frames.size()) {
    vm.selectedSlot = -1;
  }

  ScriptValue finish() {
    while (!finished_) handleState();
    return std::move(result_);
  }

 private:
  void handleState() {
    const RunState state = vm_.runState;
    if (state == Running) return isStepping(vm_) ? step() : runFastLoop(vm_);
    if (isDebugging(state)) return changeMode(state);
    if (state == Resume) return resume();
    if (suspends(state) && maySuspend_) {
      finished_ = true;
    } else if (state == Error || state == Stop || state == Pass || suspends(state)) {
      abort();
    } else {
      vm_.runState = Running;
      leaveFrame(std::move(vm_.returnValue));
    }
  }

  void changeMode(RunState mode) {
    if (mode != vm_.savedRunState) stepDepth_ = vm_.frames.size();
    vm_.savedRunState = mode;
    vm_.runState = Running;
  }

  // One instruction through the opcode table, unless arriving at its line changes the state.
  void step() {
    CallFrame& frame = vm_.frames.back();
    const RunState mode = vm_.savedRunState;
    const bool inSkippedCall = (mode == DebugOver || mode == StepOver) && vm_.frames.size() > stepDepth_;
    const int line = zvq_LineOfOffset(*frame.handler, offsetOf(frame, frame.next));
    if (!inSkippedCall && std::exchange(vm_.lastLine, line) != line) {
      if (mode >= StepInto && maySuspend_) {
        vm_.runState = AtLine;
      } else if (vm_.lineHook) {
        vm_.runState = callLineHook(vm_, isDebugging(mode) ? mode : Debug, line);
        if (vm_.runState == Running) vm_.savedRunState = Running;
      }
      if (isDebugging(vm_.runState)) changeMode(vm_.runState);
      if (vm_.runState != Running) return;
    }
    executeInstruction(vm_, *frame.next++);
  }

  // A run inside the one that holds the frame cannot resume it: it stops, and leaves the frame to be resumed once the
  // run that holds it has control again (see ~EntryState). A frame that is still running goes on.
  void resume() {
    const auto target = frameAt(vm_, vm_.resumeAt);
    const bool running = target != vm_.frames.end() && std::next(target) == vm_.frames.end();
    if (target == vm_.frames.end() || (!maySuspend_ && !running)) {
      if (target == vm_.frames.end()) takeResumeMark(vm_);
      vm_.runState = Stop;
      return;
    }
    takeResumeMark(vm_);
    while (&vm_.frames.back() != &*target) zvq_stk_PopFrame(vm_);
    target->position = kNoFrame;
    vm_.runState = Running;
  }

  // Ends the top frame for an error, `abort` or `pass`. The state stays and so ends the callers too, unless absorbed.
  void abort() {
    if (suspends(vm_.runState)) vm_.runState = Stop;
    const bool failed = vm_.failed();
    if (failed && !vm_.errorReported) report();
    const CallFrame& frame = vm_.frames.back();
    const bool quiet = frame.script->hasFlag(kScriptQuiet) && (failed || unwinding_);
    const bool damaged = failed && vm_.error == ScriptError::CorruptCode && !frame.enteredFromOutside;
    const bool interrupted = failed && vm_.error == ScriptError::Interrupted;
    unwinding_ = vm_.fatal || interrupted || !(quiet || damaged);
    if (!unwinding_) {
      vm_.error = ScriptError::General;
      vm_.runState = Running;
    }
    leaveFrame({});
  }

  void report() {
    const ScriptError error = vm_.error;
    if (vm_.lineHook) callLineHook(vm_, Error, vm_.lastLine);
    if (vm_.globals.reportRunError) vm_.globals.reportRunError(vm_);
    vm_.error = error;  // reporting may clear it, or run scripts
    vm_.errorReported = true;
    vm_.runState = Error;
  }

  void leaveFrame(ScriptValue value) {
    vm_.lastLine = -1;
    if (vm_.lineHook) callLineHook(vm_, Return, -1);
    const bool wanted = vm_.frames.back().wantsResult;
    finished_ = vm_.frames.back().enteredFromOutside;
    zvq_stk_PopFrame(vm_);
    if (finished_ && wanted) {
      result_ = value.isNone() ? kVoid : std::move(value);
    } else {
      deliverResult(vm_, std::move(value), wanted);
    }
  }

  VmContext& vm_;
  const bool maySuspend_;
  const CastLibScope selection_;
  const ActiveRun active_{vm_};
  size_t stepDepth_;  // deeper frames are stepped over
  bool unwinding_ = false;
  bool finished_ = false;
  ScriptValue result_;
};

// Sets the states for going on with frames that an earlier run left. False when there is nothing to go on with.
bool prepareToResume(VmContext& vm, RunState start, bool outermost) {
  if (!outermost || vm.frames.empty()) {
    vm.runState = Stop;
    return false;
  }
  vm.savedRunState = isDebugging(start) ? start : Running;
  vm.runState = start == StopAfterStep ? Stop : start == Resume && vm.resumeAt != kNoFrame ? Resume : Running;
  return true;
}

}  // namespace

ScriptValue runFrames(VmContext& vm, bool maySuspend) {
  const NestingGuard nesting(vm, kNestingCostOfRun);
  ScriptValue result = Run(vm, maySuspend).finish();
  // A run that stopped because it could not resume a handler held beneath it passes the request on to its caller; a
  // run that may resume it does so once the handler that it entered has ended, as after a message that sendAllSprites
  // sent from it reached a handler that asked for it.
  if (holdsResume(vm) && !vm.failed() && (vm.runState == Stop || maySuspend)) {
    vm.runState = Resume;
    if (maySuspend) Run(vm, true).finish();
  }
  if (maySuspend) {
    if (vm.savedRunState >= StepInto && vm.runState != AtLine) vm.savedRunState = Running;
    dropOuterFrames(vm);
  }
  return result;
}

ScriptValue runPreparedCall(VmContext& vm, int argumentCount, bool wantsResult, bool maySuspend) {
  if (vm.fatal) {
    vm.prepared = {};
    vm.stack.popTo(vm.stack.top - argumentCount);
    vm.runState = Stop;
    return kVoid;
  }
  if (!zvq_PushFrame(vm, argumentCount, wantsResult)) return kVoid;
  vm.frames.back().enteredFromOutside = true;
  return runFrames(vm, maySuspend);
}

void ScriptCall::complete(bool maySuspend) {
  if (vm.runState == Call) result = runPreparedCall(vm, std::exchange(count_, 0), wantsResult, maySuspend);
}

bool zvq_Run(VmContext& vm, RunState start, ScriptBlock* script, int handlerIndex) {
  if (vm.fatal) return false;
  const bool outermost = vm.activeRuns == 0;
  vm.error = ScriptError::General;
  if (script) {
    if (outermost) vm.savedRunState = isDebugging(start) ? start : Running;
    vm.prepared = {script, handlerIndex, nullptr};
    runPreparedCall(vm, 0, false, outermost);
  } else if (prepareToResume(vm, start, outermost)) {
    runFrames(vm, true);
  }
  return vm.runState != Pass && !vm.fatal;
}

bool zvq_RunEntered(VmContext& vm, RunState start, ScriptBlock* script, int handlerIndex, RunState* endState) {
  const EntryState entry(vm);
  const bool keepGoing = zvq_Run(vm, start, script, handlerIndex);
  if (endState) *endState = vm.runState;
  runPendingRequest(vm);
  return keepGoing;
}

EntryState::EntryState(VmContext& vm)
    : vm_(vm),
      selection_(vm),
      outermost_(vm.activeRuns == 0),
      state_(std::exchange(vm.runState, Running)),
      error_(vm.error),
      errorReported_(vm.errorReported) {
  vm.channelCount = plr_ChannelCount(vm);
}

EntryState::~EntryState() {
  // A handler that was suspending as it sent the message, as `play` does as it enters the frame it goes to, is
  // resumed when a handler that heard the message asked for it: `play done` from that frame's enterFrame. A frame
  // that the caller does not hold is resumed by no one; one held further down waits until the handlers above it have
  // ended, as those of a go from that enterFrame.
  if (outermost_) {
    vm_.resumeAt = kNoFrame;
    vm_.resumeLater.clear();
  } else if (!holdsResume(vm_)) {
    takeResumeMark(vm_);
  }
  const bool callerWaits = !outermost_ && waitsToResume(vm_);
  vm_.runState = outermost_ ? Running : callerWaits && suspends(state_) ? Resume : state_;
  if (!vm_.failed()) return;
  vm_.error = error_;
  vm_.errorReported = errorReported_;
}

// The handler to be resumed goes there once it has ended.
void runPendingRequest(VmContext& vm) {
  if (vm.failed() || (!vm.pendingRequest.movie && vm.pendingRequest.frame <= 0) || holdsResume(vm)) return;
  vm.runState = Running;
  play_GoPending(vm);
}

void zvq_Step(VmContext& vm, uint8_t opcode) {
  CallFrame& frame = vm.frames.back();
  const FastCode& code = *frame.handler->fastCode;
  const size_t offset = offsetOf(frame, frame.next - 1);
  const auto instructionAt = [&](int64_t wanted) -> const Instruction* {
    const auto found = std::ranges::lower_bound(code.offsets, wanted);
    return found != code.offsets.end() && *found == wanted ? &code.instructions[found - code.offsets.begin()] : nullptr;
  };
  Instruction replaced = decodeInstruction(*frame.script, *frame.handler, opcode, offset);
  const Instruction* following = instructionAt(offset + 1 + operandSize(opcode));
  const Instruction* target = isJump(replaced.opcode) ? instructionAt(jumpOffset(replaced, offset)) : following;
  if (!following || !target || replaced.opcode == Opcode::Breakpoint)
    return zvq_RaiseError(vm, ScriptError::CorruptCode);
  frame.next = following;
  if (!isJump(replaced.opcode)) return executeInstruction(vm, replaced);
  if (jumpIsTaken(vm, replaced.opcode)) frame.next = target;
}

int zvq_FrameLine(const CallFrame& frame) { return zvq_LineOfOffset(*frame.handler, offsetOf(frame, frame.next - 1)); }

int zvq_CurrentLine(VmContext& vm) {
  const CallFrame* frame = vm.frame();
  return frame ? zvq_FrameLine(*frame) : -1;
}

int zvq_CurrentHandlerIndex(VmContext& vm) {
  const CallFrame* frame = vm.frame();
  return frame ? static_cast<int>(frame->handler - frame->script->handlers.data()) : -1;
}

void zvq_ReturnFromHandler(VmContext& vm, ScriptValue value) {
  vm.returnValue = std::move(value);
  vm.runState = Return;
}

FramePosition zvq_SuspendAtFrame(VmContext& vm) {
  CallFrame* frame = vm.frame();
  if (!frame || vm.activeRuns == 0) return kNoFrame;
  vm.runState = Suspended;
  return frame->position = vm.nextPosition++;
}

void zvq_UnwindToFrame(VmContext& vm, FramePosition position) {
  const bool exists = frameAt(vm, position) != vm.frames.end();
  if (!exists) {
    vm.resumeLater.clear();
  } else if (position != vm.resumeAt && holdsResume(vm)) {
    vm.resumeLater.push_back(vm.resumeAt);
  }
  vm.resumeAt = exists ? position : kNoFrame;
  vm.runState = exists ? Resume : Stop;
  if (!exists) zvq_DropFramesThrough(vm, kBeyondAllFrames);
}

void zvq_DropFramesThrough(VmContext& vm, FramePosition position) {
  vm.dropThrough = std::max(vm.dropThrough, position);
  if (vm.activeRuns == 0) dropOuterFrames(vm);
}

}  // namespace ruvi
