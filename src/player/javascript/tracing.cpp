// Tells the interpreter's line hook of each line that JavaScript runs, except in the calls of a line that the hook
// steps over. The library reports steps only to a debugger, which is itself a script in a realm of its own.
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Debug.h>
#include <js/SourceText.h>

#include "player/javascript/crossing.h"
#include "script/trace/upcalls.h"

namespace ruvi {
namespace {

// `report` answers whether the calls made on that line are to run without reports. What a hook answers tells the
// library how to go on, so each answers nothing.
constexpr std::string_view kTracer = R"((() => {
  const tracer = new Debugger();
  let over = false;
  return (traced, report) => {
    const watch = frame => {
      if (!frame.callee) return;
      frame.onStep = () => {
        const line = frame.script.getOffsetLocation(frame.offset).lineNumber;
        if (line !== frame.line) over = report(+frame.script.url, frame.callee?.name ?? "", frame.line = line);
      };
    };
    tracer.removeAllDebuggees();
    over = false;
    if (!report) return;
    tracer.addDebuggee(traced);
    tracer.onEnterFrame = frame => {
      if (!over) watch(frame);
    };
    for (let frame = tracer.getNewestFrame(); frame; frame = frame.older) watch(frame);
  };
})())";

constexpr JSClass kTracerClass = {"tracer", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

bool jsb_LineHook(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = *engine.owner;
  const ScriptValue serial = jsb_ToScriptValue(cx, call.get(0));
  const auto script = engine.scripts.find(serial.isInteger() ? serial.integer() : 0);
  RunState answer = RunState::Running;
  // A script that is being compiled has no handlers yet, and must not be asked for them.
  ScriptBlock* block = script != engine.scripts.end() ? script->second->block : nullptr;
  if (vm.lineHook && block && !block->handlers.empty() && call.get(2).isNumber()) {
    const int handler = zvq_HandlerIndex(*block, jsb_NameToSymbol(jsb_ToScriptValue(cx, call.get(1)).text(), false));
    answer = vm.lineHook(vm, RunState::Running, *block, handler, static_cast<int>(call[2].toNumber()) - 1);
  }
  call.rval().setBoolean(answer == RunState::DebugOver || answer == RunState::StepOver);
  return true;
}

JSObject* newTracer(JSContext* cx) {
  const JS::RootedObject global(
      cx, JS_NewGlobalObject(cx, &kTracerClass, nullptr, JS::FireOnNewGlobalHook, JS::RealmOptions()));
  if (!global) return nullptr;
  const JSAutoRealm realm(cx, global);
  JS::SourceText<mozilla::Utf8Unit> text;
  JS::RootedValue tracer(cx);
  const bool made = JS_DefineDebuggerObject(cx, global) &&
                    text.init(cx, kTracer.data(), kTracer.size(), JS::SourceOwnership::Borrowed) &&
                    JS::Evaluate(cx, JS::CompileOptions(cx), text, &tracer);
  return made ? &tracer.toObject() : nullptr;
}

}  // namespace

void setDebugHooks(VmContext& vm, bool on) {
  if (!on && !vm.globals.javaScript->tracer) return;
  const JsEntry entry(vm);
  if (!entry) return;
  JSContext* cx = entry.cx();
  JsEngineState& engine = entry.engine();
  if (!engine.tracer) engine.tracer = newTracer(cx);

  JS::RootedValue tracer(cx, JS::ObjectOrNullValue(engine.tracer));
  JS::RootedValueArray<2> arguments(cx);
  arguments[0].setObject(*engine.global);
  arguments[1].setObjectOrNull(on ? jsb_NewHostFunction(cx, jsb_LineHook, kNoSymbol) : nullptr);
  if (!JS_WrapValue(cx, &tracer) || !JS_CallFunctionValue(cx, nullptr, tracer, arguments, &tracer))
    JS_ClearPendingException(cx);
}

}  // namespace ruvi
