#include "player/commands/play_stack.h"

#include <deque>

#include "player/facade/go_to.h"
#include "player/facade/script_paths.h"
#include "script/interpreter/run.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {

struct PlayStack {
  struct ReturnPoint {
    PendingRequest target;
    FramePosition handler = kNoFrame;
  };
  std::deque<ReturnPoint> points;  // oldest first
};

namespace {

constexpr size_t kMostReturnPoints = 31;

std::deque<PlayStack::ReturnPoint>& returnPointsOf(VmContext& vm) {
  if (!vm.playStack) vm.playStack = std::make_shared<PlayStack>();
  return vm.playStack->points;
}

}  // namespace

void play_Push(VmContext& vm, bool withMovie, bool suspend) {
  // A handler that was resumed has not gone back yet; where it would go is where it stands.
  PendingRequest target = std::exchange(vm.pendingRequest, {});
  if (target.frame <= 0) target.frame = plr_CurrentFrame(vm);
  if (envOf(vm) && envOf(vm)->inExitFrame) ++target.frame;
  if (!target.movie && withMovie) target.movie = plr_GetMoviePath(vm);

  auto& points = returnPointsOf(vm);
  // The oldest point goes, and with it the handler that it kept and that handler's callers. The callers of the next
  // point's handler stay, to go on when it returns.
  if (points.size() == kMostReturnPoints) {
    const FramePosition oldest = points.front().handler;
    points.pop_front();
    if (oldest != kNoFrame) zvq_DropFramesThrough(vm, oldest);
  }
  points.push_back({std::move(target), suspend ? zvq_SuspendAtFrame(vm) : kNoFrame});
}

void dropReturnPoint(VmContext& vm) {
  if (auto& points = returnPointsOf(vm); !points.empty()) points.pop_back();
}

void withdrawReturnPoint(VmContext& vm, PendingRequest pending) {
  auto& points = returnPointsOf(vm);
  if (points.empty()) return;
  const bool suspended = points.back().handler != kNoFrame;
  points.pop_back();
  vm.pendingRequest = std::move(pending);
  if (!suspended) return;
  vm.frame()->position = kNoFrame;
  vm.runState = RunState::Running;
}

namespace {

// Answers whether a handler is to be resumed.
bool returnToNewestPoint(VmContext& vm) {
  auto& points = returnPointsOf(vm);
  vm.runState = RunState::Stop;
  // The module that called into the script is waiting for its answer.
  if (vm.globals.outsideCalls > 0) return false;
  if (points.empty()) {
    vm.pendingRequest.frame = 1;
    zvq_UnwindToFrame(vm, kNoFrame);
    return false;
  }
  const PlayStack::ReturnPoint point = std::move(points.back());
  points.pop_back();
  vm.pendingRequest = point.target;
  // A handler that played from a frame that another play was entering has ended: the return is made as for a play that
  // kept no handler, and the handlers that older points keep stay for their own `play done`.
  if (point.handler == kNoFrame || std::ranges::find(vm.frames, point.handler, &CallFrame::position) == vm.frames.end())
    return false;
  zvq_UnwindToFrame(vm, point.handler);
  return true;
}

}  // namespace

void play_Done(VmContext& vm) { returnToNewestPoint(vm); }

bool play_DoneIfAny(VmContext& vm, bool resume) {
  if (returnPointsOf(vm).empty()) return false;
  const RunState before = vm.runState;
  const bool resumes = returnToNewestPoint(vm);
  if (!resume) return true;
  vm.runState = before;
  // Without a handler to resume, the frames left suspended belong to older points.
  if (resumes) {
    zvq_RunEntered(vm, RunState::Resume);
  } else {
    play_GoPending(vm);
  }
  return true;
}

void handOverPlayStack(VmContext& from, VmContext& to) {
  to.playStack = std::move(from.playStack);
  for (auto& point : returnPointsOf(to)) point.handler = kNoFrame;
}

void play_GoPending(VmContext& vm) {
  PendingRequest request = std::exchange(vm.pendingRequest, {});
  if (request.movie || request.frame > 0)
    plr_GoToFrame(vm, {.movie = std::move(request.movie), .frame = request.frame});
}

// Only a debugger could tell which instruction the breakpoint stands for, and this player has none.
void dbg_BreakOpcode(VmContext& vm) { zvq_RaiseError(vm, ScriptError::NoReplacedInstruction); }

}  // namespace ruvi
