// Between the player and its JavaScript module: the shared object that holds everything here that links the
// JavaScript engine, loaded when a movie first compiles or loads a script in JavaScript (player/bridge/). Both sides
// are built from this header, so that they agree on its class; the module's one C entry point hands out its factory.
#pragma once

#include <string_view>

#include "script/core/vm_context.h"

namespace ruvi {

struct CompileState;

inline constexpr char kJsModuleFile[] = "ruvi-javascript.so";
inline constexpr char kJsModuleEntry[] = "ruvi_javascript_module";
inline constexpr int kJsModuleVersion = 3;
// Before the source in literal 0 of every script in JavaScript that the module compiles, and so stores.
inline constexpr std::string_view kJsSourceMark = "JSrc";

// The entries of bindings.h and of the script upcalls that begin with `jsb_`, as the module carries them out.
class JsModule {
 public:
  virtual void compileScript(CompileState& state) = 0;
  virtual void loadCompiledScript(VmContext& vm, ScriptBlock& script, int version) = 0;
  virtual void unloadScript(VmContext& vm, ScriptBlock& script) = 0;
  virtual ScriptValue callFunctionOp(VmContext& vm, const ScriptValue& scope, const ScriptValue& function) = 0;
  virtual ScriptValue newScriptInstance(VmContext& vm, ScriptBlock& script) = 0;
  virtual void addInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value) = 0;
  virtual ScriptBlock* instanceScript(ValueObject& object) = 0;
  virtual void setDebugHooks(VmContext& vm, bool on) = 0;
  virtual void dropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie) = 0;
  virtual void dropContext(VmContext& vm) = 0;
  virtual void shutdown(VmContext& vm) = 0;
  virtual void collectGarbage(VmContext& vm) = 0;

 protected:
  ~JsModule() = default;
};

}  // namespace ruvi

// Null unless the module was built from the same version of this header.
extern "C" ruvi::JsModule* ruvi_javascript_module(int version);
