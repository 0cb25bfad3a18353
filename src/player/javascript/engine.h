// The JavaScript engine of one player: its global object, the objects that script values keep alive, and the bracket
// around every entry into it. It starts with the first script that needs it.
#pragma once

#include <jsapi.h>

#include <array>
#include <deque>
#include <map>
#include <memory>

#include "script/core/vm_context.h"

namespace ruvi {

struct CompileState;
class JsProcessContext;

// Keeps an object of the engine alive. The collector moves objects, so this holds a place in the engine's table.
class JsRoot {
 public:
  JsRoot(JsEngineState& engine, const JS::Value& value);
  JsRoot(const JsRoot&) = delete;
  JsRoot& operator=(const JsRoot&) = delete;
  ~JsRoot();

  // Undefined, and null, once that engine has been torn down.
  JS::Value value() const;
  JSObject* object() const { return value().isObject() ? &value().toObject() : nullptr; }

 private:
  std::weak_ptr<JsEngineState> engine_;
  size_t index_;
};

// What all scripts of a movie see between their own scope and the global object: the movie's handlers.
struct JsMovieObject : JsRoot {
  using JsRoot::JsRoot;
};

struct JsEngineState : std::enable_shared_from_this<JsEngineState> {
  // A script's top-level functions and variables are the properties of its scope.
  struct LoadedScript {
    ScriptBlock* block;
    std::unique_ptr<JsRoot> scope;
    std::deque<JsRoot> functions;  // by handler
  };
  // A global as JavaScript last saw it, which keeps `true` from coming back as 1.
  struct SharedGlobal {
    ScriptValue value;
    std::unique_ptr<JsRoot> seen;
  };
  // An error of the player that is on its way through JavaScript as an exception.
  struct HostError {
    ScriptError code;
    std::string detail;
    std::string exceptionText;
    std::string words;  // the failure's own words, in place of its error's text; empty for that text
  };

  explicit JsEngineState(std::shared_ptr<JsProcessContext> process);
  ~JsEngineState();

  std::shared_ptr<JsProcessContext> process;
  JSContext* cx;
  JS::PersistentRootedObject global;
  // Of the script objects, symbols and indexed built-ins that JavaScript sees.
  JS::PersistentRootedObject genericPrototype;
  JS::PersistentRootedObject symbolPrototype;
  JS::PersistentRootedObject accessPrototype;
  JS::PersistentRootedObject tracer;
  JS::PersistentRootedVector<JS::Value> roots;
  std::vector<size_t> freeRoots;

  VmContext* owner = nullptr;  // on whose behalf JavaScript runs
  int depth = 0;
  bool shutdownRequested = false;
  int32_t languageVersion = 150;
  size_t bytesAfterCollection = 0;

  std::map<uint64_t, std::shared_ptr<LoadedScript>> scripts;  // by the block's serial, which is also its file name
  std::unordered_map<Symbol, SharedGlobal> sharedGlobals;
  // One object for each symbol, so that JavaScript's == and === tell symbols apart as Ormel's = does.
  std::unordered_map<Symbol, std::unique_ptr<JsRoot>> symbolObjects;
  std::vector<std::string> newGlobals;  // that JavaScript made, and Ormel does not know yet
  std::optional<HostError> hostError;
  // The arrays that the native calls under way gave the player as lists: each list, its array's place among the
  // call's arguments, which the engine keeps alive and moves with the array, the interpreter and its number of
  // handlers running when the list was made, and the items that the list and each list within it held then.
  struct GivenArray {
    const ValueObject* list;
    const JS::Value* array;
    const VmContext* vm;
    size_t frames;
    std::vector<std::pair<ScriptValue, std::vector<ScriptValue>>> made;
  };
  std::vector<GivenArray> givenArrays;
  const JS::Value* givingArguments = nullptr;  // of the native call whose arrays are kept now

  // The symbols of property names met lately, by the engine's own id of the name, which the table keeps alive so that
  // no other name takes its place. A slot holds the last name whose id fell to it.
  static constexpr size_t kNameSlots = 64;
  JS::PersistentRootedIdVector nameIds;
  std::array<Symbol, kNameSlots> nameSymbols{};
  // What promises of this engine's scripts do next, run when its scripts have returned, and for each the movie whose
  // script made it.
  JS::PersistentRootedObjectVector jobs;
  std::vector<const ScriptEnvLink*> jobMovies;
  JS::PersistentRootedObjectVector rejected;  // promises rejected with no script to hear it yet
  bool runningJobs = false;
  const ScriptEnvLink* outerLink = nullptr;  // the movie that the outermost entry's script sees
};

// Makes an interpreter the engine's owner for its lifetime. False when there can be no engine, or calls nest too
// deeply.
class JsEntry {
 public:
  explicit JsEntry(VmContext& vm);
  JsEntry(const JsEntry&) = delete;
  JsEntry& operator=(const JsEntry&) = delete;
  ~JsEntry();

  explicit operator bool() const { return realm_.has_value(); }
  JsEngineState& engine() const { return *engine_; }
  JSContext* cx() const { return engine_->cx; }

  // After a call into JavaScript failed: reports the exception, if any, as a script error, which ends the calling
  // handlers; without one (the script was stopped), stops them.
  void fail(ScriptBlock* script = nullptr) const;

 private:
  VmContext& vm_;
  const NestingGuard nesting_;
  std::shared_ptr<JsEngineState> engine_;
  VmContext* previousOwner_ = nullptr;
  const ScriptEnvLink* link_ = nullptr;  // the movie that the script sees
  size_t firstJob_ = 0;                  // of the engine's jobs, the first that this entry's script may make
  std::optional<JSAutoRealm> realm_;
};

// These are for native functions.
JsEngineState& engineOf(JSContext* cx);
// The owner, with what JavaScript did to the globals made known to it.
VmContext& crossToOwner(JSContext* cx);
VmContext& crossToOwner(JSContext* cx, JsEngineState& engine);
// Whether JavaScript goes on after the owner ran. An error becomes an exception; `abort`, `pass`, an interruption and
// an error that was reported already end the JavaScript without one.
bool jsb_ThrowHostError(JSContext* cx);
// The same for a caller that holds the owner, which answers in line where the owner left no error.
inline bool jsb_ThrowHostError(JSContext* cx, const VmContext& owner) {
  if (owner.failed()) return jsb_ThrowHostError(cx);
  return owner.runState != RunState::Stop && owner.runState != RunState::Pass && owner.runState != RunState::Resume;
}

// Reports the pending exception, and answers whether there was one.
bool jsb_ReportError(JSContext* cx, ScriptBlock* script, bool compiling);

// A finalizer must not run destructors, which may run scripts.
void releaseAfterCollection(ValueObject* object);
void collectGarbage(JSContext* cx);

// What the module does for the player (javascript_module.h), each as the entry of the same name there.
void compileScript(CompileState& state);
void loadCompiledScript(VmContext& vm, ScriptBlock& script, int version);
void unloadScript(VmContext& vm, ScriptBlock& script);
ScriptValue callFunctionOp(VmContext& vm, const ScriptValue& scope, const ScriptValue& function);
ScriptValue newScriptInstance(VmContext& vm, ScriptBlock& script);
void addInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value);
ScriptBlock* instanceScript(ValueObject& object);
void setDebugHooks(VmContext& vm, bool on);
// As the movie of `movie` is left for another: what its promises had still to do is dropped, as when its scripts are
// stopped, rather than run once the handler that went returns, in the movie that has come. Other movies' stay.
void dropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie);
// Once a script context leaves the engine: ends it when nothing uses it any more.
void dropContext(VmContext& vm);
// Ends the engine once no JavaScript is running. Its scripts stay unloaded until they are compiled or loaded again.
void shutdownEngine(VmContext& vm);
void collectGarbage(VmContext& vm);

}  // namespace ruvi
