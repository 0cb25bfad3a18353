// The module's factory: the one object through which the player reaches what is here.
#include "player/javascript/engine.h"
#include "player/javascript/javascript_module.h"

namespace ruvi {
namespace {

// Hands each call on to the free function that does the work. The `ruvi::` in front is needed
// where both have the same name: without it the name would find the member itself, which would
// then call itself without end.
class EngineModule final : public JsModule {
 public:
  void compileScript(CompileState& state) override { ruvi::compileScript(state); }
  void loadCompiledScript(VmContext& vm, ScriptBlock& script, int version) override {
    ruvi::loadCompiledScript(vm, script, version);
  }
  void unloadScript(VmContext& vm, ScriptBlock& script) override { ruvi::unloadScript(vm, script); }
  ScriptValue callFunctionOp(VmContext& vm, const ScriptValue& scope, const ScriptValue& function) override {
    return ruvi::callFunctionOp(vm, scope, function);
  }
  ScriptValue newScriptInstance(VmContext& vm, ScriptBlock& script) override {
    return ruvi::newScriptInstance(vm, script);
  }
  void addInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value) override {
    ruvi::addInstanceProperty(vm, object, name, value);
  }
  ScriptBlock* instanceScript(ValueObject& object) override { return ruvi::instanceScript(object); }
  void setDebugHooks(VmContext& vm, bool on) override { ruvi::setDebugHooks(vm, on); }
  void dropPromiseJobs(VmContext& vm, const ScriptEnvLink& movie) override { ruvi::dropPromiseJobs(vm, movie); }
  void dropContext(VmContext& vm) override { ruvi::dropContext(vm); }
  void shutdown(VmContext& vm) override { shutdownEngine(vm); }
  void collectGarbage(VmContext& vm) override { ruvi::collectGarbage(vm); }
};

}  // namespace
}  // namespace ruvi

// A caller built with another version gets null before it can make a virtual call, since its idea
// of the class might not fit this one.
extern "C" ruvi::JsModule* ruvi_javascript_module(int version) {
  // One stateless object for the life of the module. Callers never delete it, and the protected
  // destructor of `JsModule` keeps them from doing so.
  static ruvi::EngineModule module;
  return version == ruvi::kJsModuleVersion ? &module : nullptr;
}
