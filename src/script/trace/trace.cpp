/*
 * Writes script lines to the trace output as they run. zvq_SetDebugMode installs zvq_TraceLine as
 * the line hook; for a traced line the hook prints a heading of what has changed, then the line,
 * and then gives an active debugger its turn. Headings and repeated lines are judged against
 * lastTraced, which all interpreters share and which switching trace off does not reset.
 */
#include "script/trace/trace.h"

#include <fmt/format.h>

#include "script/trace/error_reports.h"
#include "script/trace/format_out.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// What was last written, so that only changes are.
struct TraceMemory {
  std::string movie;
  int64_t frame = 0;
  uint64_t script = 0;
  int handler = -1;
  std::string line;
};

TraceMemory lastTraced;

// Remembers `now`, and tells whether it is new.
template <typename T>
bool changed(T& remembered, const T& now) {
  return std::exchange(remembered, now) != now;
}

void traceContext(VmContext& vm, const ScriptBlock& script, int handlerIndex) {
  const ScriptLocation location = win_LocateScriptInMovies(vm, script);
  std::string heading;
  if (changed(lastTraced.movie, location.moviePath)) heading += fmt::format("Movie: {} ", lastTraced.movie);
  if (changed<int64_t>(lastTraced.frame, plr_CurrentFrame(vm))) heading += fmt::format("Frame: {} ", lastTraced.frame);
  // Kept out of the || below, which would skip this call after a handler change and leave the old
  // serial remembered.
  const bool newScript = changed(lastTraced.script, script.serial());
  if (changed(lastTraced.handler, handlerIndex) || newScript) {
    const HandlerRecord* handler = zvq_HandlerRecordAt(script, handlerIndex);
    heading += fmt::format("Script: {} Handler: {} ", location.memberName,
                           sym_GetName(handler ? script.nameSymbol(handler->name) : kNoSymbol));
  }
  if (!heading.empty()) zvq_TraceOut(&vm, "== %p\n", heading);
}

// A tell block runs on one movie's interpreter with another's environment.
VmContext& interpreterOfEnvironment(VmContext& vm) { return vm.link && vm.link->vm ? *vm.link->vm : vm; }

}  // namespace

void zvq_SetDebugMode(VmContext& vm, bool on) {
  VmContext& traced = interpreterOfEnvironment(vm);
  traced.trace = on;
  traced.lineHook = on ? zvq_TraceLine : nullptr;
  traced.startState = traced.savedRunState = on ? RunState::Debug : RunState::Running;
  // A context that is neither Running nor Debug keeps its state, so that switching trace does not
  // override it.
  if (traced.runState == RunState::Running || traced.runState == RunState::Debug) traced.runState = traced.startState;
  if (vm.globals.javaScript) jsb_SetDebugHooks(traced, on);
}

bool zvq_IsTraceOn(VmContext& vm) { return interpreterOfEnvironment(vm).trace; }

RunState zvq_TraceLine(VmContext& vm, RunState state, ScriptBlock& script, int handlerIndex, int line) {
  if (line < 0 || state > RunState::Resume || script.hasFlag(kScriptQuiet)) return state;
  if (vm.trace) {
    const std::string text = scriptSourceLine(vm, script, line);
    if (text.empty()) return state;
    traceContext(vm, script, handlerIndex);
    // A line with the same text as the last one prints a dot: one run three times in a row gives
    // its text and two dots.
    zvq_TraceOut(&vm, changed(lastTraced.line, text) ? "--> %p\n" : ".", text);
  }
  return vm.debuggerActive ? plr_DebuggerLine(vm, state, script, line) : state;
}

}  // namespace ruvi
