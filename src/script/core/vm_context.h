// The interpreter's state for one script environment: its stack, call frames, run state and error state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/engine_lock.h"
#include "platform/base/stack_room.h"
#include "script/core/script_error.h"
#include "script/core/vm_globals.h"

namespace ruvi {

struct Instruction;
struct JsMovieObject;
struct MovieScriptEnv;
struct PlayStack;
struct ScriptEnvLink;

enum class RunState : int32_t {
  Running = 0,
  Return = 1,     // the current handler returns
  Call = 2,       // a call is prepared
  Suspended = 3,  // the run ends and its frames stay for a later Resume
  Debug = 4,      // every line goes to the line hook
  DebugOver = 5,  // the same, except in called handlers
  Resume = 7,
  Error = 8,
  Stop = 9,
  Pass = 10,    // as Stop, and the event goes on to the next script
  AtLine = 13,  // suspended by a step; 12 to 17 all suspend
  StepInto = 18,
  StepOver = 19,
  ContinueAfterStep = 20,  // start states only
  StopAfterStep = 21,
};

// The values of the running handlers. It never moves, so references to arguments survive nested calls.
class ValueStack {
 public:
  ValueStack();
  ValueStack(const ValueStack&) = delete;
  ValueStack& operator=(const ValueStack&) = delete;
  ~ValueStack();

  bool hasRoom(size_t count) const { return count <= static_cast<size_t>(limit - top); }
  void push(ScriptValue value) { new (top++) ScriptValue(std::move(value)); }  // the caller has checked for room
  ScriptValue pop() { return std::move(*--top); }
  void popTo(ScriptValue* mark) {
    while (top > mark) (--top)->~ScriptValue();
  }

  ScriptValue* const base;
  ScriptValue* const limit;
  ScriptValue* top;  // the first free slot; slots from here on hold nothing
};

using FramePosition = int64_t;  // names a suspended frame
inline constexpr FramePosition kNoFrame = -1;

// One running handler. Its stack is: arguments, locals, a guard slot, temporaries. When more arguments were passed than
// declared, the declared ones are moved above the rest, so that `variables` always holds arguments and locals in a row.
struct CallFrame {
  ScriptValue& argument(size_t index) const {
    return index < handler->arguments.size() ? variables[index] : base[index];
  }
  ScriptValue& local(size_t index) const { return variables[handler->arguments.size() + index]; }

  Ref<ScriptBlock> script;
  const HandlerRecord* handler;
  Ref<ScriptInstance> receiver;  // whose properties the handler sees; may be null
  const Instruction* next;       // while the frame is not in the fast loop
  ScriptValue* base;
  ScriptValue* variables;
  ScriptValue* temporaries;
  int32_t argumentCount;  // as passed
  bool wantsResult;
  bool enteredFromOutside = false;  // leaving this frame ends the run
  FramePosition position = kNoFrame;
};

struct PreparedCall {
  Ref<ScriptBlock> script;
  int handlerIndex = 0;
  Ref<ScriptInstance> receiver;
};

struct TellBlock {
  Ref<ValueObject> target;
  void* token;
  ScriptValue* mark;     // the stack top inside the block
  ScriptEnvLink* outer;  // the movie whose statements the block holds
};

// A jump that the player makes once the interpreter has stopped.
struct PendingRequest {
  std::optional<std::string> movie;
  int64_t frame = -1;
};

// Ties a movie's script environment to its interpreter.
struct ScriptEnvLink {
  VmGlobals* globals = nullptr;
  MovieScriptEnv* env = nullptr;
  std::shared_ptr<JsMovieObject> jsMovieObject;
  std::unique_ptr<VmContext> vm;
};

// Called before each new line, on errors (state Error) and on returns (state Return, line -1).
using LineHook = RunState (*)(VmContext& vm, RunState state, ScriptBlock& script, int handlerIndex, int line);

inline constexpr int kCharacterDisabled = -1;

class VmContext {
 public:
  explicit VmContext(ScriptEnvLink& ownLink);  // the link's globals are set and outlive the context
  VmContext(const VmContext&) = delete;
  VmContext& operator=(const VmContext&) = delete;
  ~VmContext();

  bool failed() const { return runState == RunState::Error; }
  bool dotSyntax() const { return dotCharacter != kCharacterDisabled; }  // false in movies before version 7
  CallFrame* frame() { return frames.empty() ? nullptr : &frames.back(); }
  ScriptBlock* runningScript() { return frames.empty() ? nullptr : frames.back().script.get(); }
  // The castLib context that names are resolved and scripts compiled in: the running script's, unless one is selected.
  ScriptContextSlot& castLib();

  VmGlobals& globals;
  ScriptEnvLink* const home;  // the link that owns the context
  ScriptEnvLink* link;        // a tell block points it at another movie's

  RunState runState = RunState::Running;
  RunState savedRunState = RunState::Running;  // Running, or one of the debugging states
  RunState startState = RunState::Running;     // how handlers are entered: Running or Debug
  ScriptError error = ScriptError::General;    // of the last failure; it outlasts the run
  ScriptValue errorValue;
  std::string errorText;  // the failure's own words, in place of its error's text; empty for that text
  bool errorReported = false;
  bool fatal = false;          // corrupt code was met: nothing more runs
  ScriptValue result = kVoid;  // `the result`

  int dotCharacter = '.';
  int continuationCharacter = '\\';
  bool noObjectDispatch = false;
  bool trace = false;
  bool debuggerActive = false;
  LineHook lineHook = nullptr;
  int lastLine = -1;
  int channelCount = 0;
  PendingRequest pendingRequest;
  std::shared_ptr<PlayStack> playStack;

  // The rest is the interpreter's own.
  ValueStack stack;
  std::vector<CallFrame> frames;  // never reallocated
  std::vector<TellBlock> tells;
  PreparedCall prepared;
  ScriptValue returnValue;
  int selectedSlot = -1;  // -1: follow the running script
  int activeRuns = 0;
  int nesting = 0;
  int interruptBudget = 0;  // loop turns left until the player is asked whether to stop
  FramePosition nextPosition = 0;
  FramePosition resumeAt = kNoFrame;
  std::vector<FramePosition> resumeLater;  // marks that a newer one came in front of, oldest first
  FramePosition dropThrough = kNoFrame;    // a suspended frame to be dropped with the frames below it

  // Set when a module call found the thread already in an entry on behalf of its stage: the entry serial and the link
  // of that moment. While both still hold, so does the finding, and a call need not look again.
  uint64_t stageEntrySerial = ~uint64_t{0};
  const ScriptEnvLink* stageEntryLink = nullptr;
  bool inStageEntry() const { return stageEntrySerial == lock_EntrySerial() && stageEntryLink == link; }

  // While a script's send offers its message: an error that stopped the delivery before any handler ran, so that no
  // run told of it, is kept for the send to raise again, where the sender's own line tells it, or JavaScript catches
  // it.
  bool sendingFromScript = false;
  struct UntoldError {
    ScriptError error;
    ScriptValue value;
    std::string text;
  };
  std::optional<UntoldError> untoldBySend;
};

// Bounds native recursion (nested runs, nested lists, ancestor chains). When it is false, the error has been raised.
// The stack left is judged too: a handler that sends itself a message goes through far more of it a level than a
// nested list does, and more again in a build without optimisation or with checks, so a count alone would let a
// deep enough chain of sends run off the end of the stack.
class NestingGuard {
 public:
  explicit NestingGuard(VmContext& vm, int cost = 1)
      : vm_(vm), cost_(cost), fits_((vm.nesting += cost) <= kMaxNesting && sys_StackLeft() >= kStackKept) {
    if (!fits_) [[unlikely]]
      tooDeep();
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { vm_.nesting -= cost_; }
  explicit operator bool() const { return fits_; }

 private:
  static constexpr int kMaxNesting = 1000;
  // Enough for the deepest level beneath a guard, and for reporting the error, in any build.
  static constexpr size_t kStackKept = 1024 * 1024;
  void tooDeep() const;  // raises the error unless one is already raised

  VmContext& vm_;
  int cost_;
  bool fits_;
};

// For opcodes that the player carries out. Popping more than the handler has pushed raises an error and gives none.
bool zvq_Push(VmContext& vm, ScriptValue value);
ScriptValue zvq_Pop(VmContext& vm);

}  // namespace ruvi
