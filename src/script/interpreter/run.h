// The run loop, and what built-ins may ask of it. Native code usually enters through invoke.h instead.
#pragma once

#include "script/core/script_call.h"

namespace ruvi {

// Runs a handler without arguments, or resumes suspended frames (start states Resume and StepInto to StopAfterStep).
// The end state stays in the context. False when the script passed the event on or the context is fatal.
bool zvq_Run(VmContext& vm, RunState start, ScriptBlock* script = nullptr, int handlerIndex = 0);

// zvq_Run for the player: it carries out the request that the run left pending, and restores the run state.
bool zvq_RunEntered(VmContext& vm, RunState start, ScriptBlock* script = nullptr, int handlerIndex = 0,
                    RunState* endState = nullptr);

// Carries out an opcode in place of the breakpoint just met, with the operand that follows in the code.
void zvq_Step(VmContext& vm, uint8_t opcode);

int zvq_CurrentLine(VmContext& vm);          // -1 when no handler runs
int zvq_CurrentHandlerIndex(VmContext& vm);  // likewise
int zvq_FrameLine(const CallFrame& frame);   // the line that the frame's handler is at

// These take effect when the built-in returns. So does setting the run state to Stop (`abort`) or Pass (`pass`).
void zvq_ReturnFromHandler(VmContext& vm, ScriptValue value);
FramePosition zvq_SuspendAtFrame(VmContext& vm);
// Leaves the running handlers and resumes the suspended frame. When that is gone, or is kNoFrame, the run stops.
// Outside a run, follow it with zvq_Run(vm, RunState::Resume).
void zvq_UnwindToFrame(VmContext& vm, FramePosition position);
// Forgets a suspended frame and the frames beneath it, its callers among them. Positions stay as they are.
void zvq_DropFramesThrough(VmContext& vm, FramePosition position);

// Ways to pass a call on; each answers whether no error is pending. A handler that is found is entered, not yet run.
bool zvq_CallBySymbol(ScriptCall& call);          // an object as the first argument is asked first
bool zvq_CallBySymbolNoObject(ScriptCall& call);  // movie handlers, method objects, built-ins
void zvq_CallBuiltin(ScriptCall& call, int builtinIndex);

}  // namespace ruvi
