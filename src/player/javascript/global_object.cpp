// The global object has no hook for a variable that is set. So each Ormel global appears on it as an accessor when it
// is first asked for, and a variable that JavaScript adds becomes one at the next crossing.
#include <js/PropertyAndElement.h>
#include <js/PropertyDescriptor.h>

#include "platform/base/scoped_value.h"
#include "player/javascript/crossing.h"
#include "player/javascript/host_objects.h"
#include "script/interpreter/variables.h"

namespace ruvi {
namespace {

// Set while we, or the library's own classes, add to the global object.
bool defining = false;

// True only for a variable that exists, is not sym::version and does not hold a native value.
// Names that fail this test are neither resolved nor enumerated for JavaScript.
bool isShared(VmContext& vm, Symbol name) {
  const ScriptValue* value = vm.globals.variables->properties.find(name);
  return value && name != sym::version && !value->isNative();
}

// Pairs a global's script value with the JavaScript value that stands for it, rooted so the
// collector keeps it. The old pair lives in the local until return, so it is destroyed only once
// the map holds the new one.
void remember(JsEngineState& engine, Symbol name, const ScriptValue& value, JS::HandleValue seen) {
  const auto replaced = std::exchange(engine.sharedGlobals[name], {value, std::make_unique<JsRoot>(engine, seen)});
}

bool getGlobal(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  JsEngineState& engine = engineOf(cx);
  const Symbol name = jsb_FunctionSymbol(call);
  const ScriptValue value = zvq_GetGlobal(*engine.owner, name);
  // The remembered JavaScript value is returned only while the variable still holds the identical
  // script value. After JavaScript runs x = obj, reading x yields that same obj rather than a
  // fresh conversion, until other code assigns x.
  if (const auto known = engine.sharedGlobals.find(name);
      known != engine.sharedGlobals.end() && known->second.value.identical(value)) {
    call.rval().set(known->second.seen->value());
    return true;
  }
  if (!jsb_ToJsValue(cx, value, call.rval())) return false;
  remember(engine, name, value, call.rval());
  return true;
}

void jsb_SetGlobalFromJs(JSContext* cx, Symbol name, JS::HandleValue value) {
  const ScriptValue converted = jsb_ToScriptValue(cx, value);
  // Remembered before the variable is set, so a read made during the set already finds the
  // matching pair.
  remember(engineOf(cx), name, converted, value);
  zvq_SetGlobal(*engineOf(cx).owner, name, converted);
}

bool jsb_GlobalSetProperty(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  jsb_SetGlobalFromJs(cx, jsb_FunctionSymbol(call), call.get(0));
  call.rval().setUndefined();
  return true;
}

// One getter and one setter serve every global, because each function object carries the symbol it
// was made for. A null from either creation makes this return false.
bool defineAccessor(JSContext* cx, JS::HandleObject global, JS::HandleId id, Symbol name) {
  const ScopedValue ours(defining, true);
  const JS::RootedObject getter(cx, jsb_NewHostFunction(cx, getGlobal, name));
  const JS::RootedObject setter(cx, jsb_NewHostFunction(cx, jsb_GlobalSetProperty, name));
  return getter && setter && JS_DefinePropertyById(cx, global, id, getter, setter, JSPROP_ENUMERATE | JSPROP_RESOLVING);
}

bool noteAdded(JSContext* cx, JS::HandleObject, JS::HandleId id, JS::HandleValue) {
  // Keeps the text rather than the id, so nothing in the list needs rooting. Symbol and integer
  // keys are skipped.
  if (!defining && id.isString()) engineOf(cx).newGlobals.push_back(textOf(cx, id.toString()));
  return true;
}

bool resolve(JSContext* cx, JS::HandleObject global, JS::HandleId id, bool* resolved) {
  const ScopedValue ours(defining, true);
  // Standard classes come first, so a variable named like one of them does not replace it.
  if (!JS_ResolveStandardClass(cx, global, id, resolved)) return false;
  VmContext* owner = engineOf(cx).owner;
  const Symbol name = *resolved || !owner ? kNoSymbol : jsb_NameToSymbol(cx, id, false);
  if (name == kNoSymbol || !isShared(*owner, name)) return true;
  *resolved = true;
  return defineAccessor(cx, global, id, name);
}

// Lists names without defining anything; the accessor is made when a listed name is looked up and
// reaches resolve.
bool enumerate(JSContext* cx, JS::HandleObject, JS::MutableHandleIdVector names, bool) {
  VmContext& vm = *engineOf(cx).owner;
  JS::RootedId id(cx);
  for (const auto& [name, value] : vm.globals.variables->properties) {
    if (isShared(vm, name) && !(idOfName(cx, sym_GetName(name), &id) && names.append(id))) return false;
  }
  return true;
}

constexpr JSClassOps kGlobalHooks = {
    .addProperty = noteAdded, .newEnumerate = enumerate, .resolve = resolve, .trace = JS_GlobalObjectTraceHook};
constexpr JSClass kGlobalClass = {"_global", JSCLASS_GLOBAL_FLAGS, &kGlobalHooks};

bool adopt(JSContext* cx, JS::HandleObject global, const std::string& text) {
  JS::RootedId id(cx);
  JS::Rooted<mozilla::Maybe<JS::PropertyDescriptor>> found(cx);
  if (!idOfName(cx, text, &id) || !JS_GetOwnPropertyDescriptorById(cx, global, id, &found)) return false;
  // A non-configurable property cannot be turned into an accessor, and one already converted has
  // no data value to take. A plain x = 5 on an undeclared name passes all the tests; a property
  // deleted since it was noted fails the first.
  const bool isVariable = found.isSome() && found->isDataDescriptor() && found->enumerable() && found->configurable();
  const Symbol name = isVariable ? jsb_NameToSymbol(text) : kNoSymbol;
  if (name == kNoSymbol) return true;
  const JS::RootedValue value(cx, found->value());
  // The value must reach the variable before the accessor replaces the data property that held it.
  jsb_SetGlobalFromJs(cx, name, value);
  return defineAccessor(cx, global, id, name);
}

}  // namespace

bool jsb_CreateGlobal(JsEngineState& engine) {
  JS::RealmOptions options;
  options.creationOptions().setToSourceEnabled(true);
  engine.global = JS_NewGlobalObject(engine.cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options);
  // The realm keeps a bare pointer, so the engine state must outlive it.
  if (engine.global) JS::SetRealmPrivate(JS::GetObjectRealmOrNull(engine.global), &engine);
  return engine.global != nullptr;
}

void adoptNewGlobals(JSContext* cx) {
  JsEngineState& engine = engineOf(cx);
  // Sets aside an exception already pending, so adoption starts without one, and puts it back on
  // return.
  const JS::AutoSaveExceptionState unwinding(cx);
  // The list is emptied first, so names noted during the loop wait for the next call. If it holds
  // x twice, the second pass finds an accessor and does nothing.
  for (const std::string& name : std::exchange(engine.newGlobals, {})) {
    // A failure costs only that one name; the rest are still adopted.
    if (!adopt(cx, engine.global, name)) JS_ClearPendingException(cx);
  }
}

}  // namespace ruvi
