// A script object as JavaScript sees it: its properties and methods are the script object's own.
#include <js/Symbol.h>

#include "player/javascript/crossing.h"
#include "player/javascript/open_object.h"
#include "script/core/conversions.h"

namespace ruvi {
namespace {

ValueObject* objectIn(const JS::Value& held) { return static_cast<ValueObject*>(held.toPrivate()); }

bool takesPropertyName(Symbol message) {
  return message == sym::getPropRef || message == sym::getProp || message == sym::setProp || message == sym::count;
}

bool jsb_MethodNative(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  const Symbol name = jsb_FunctionSymbol(call);
  std::vector<ScriptValue> arguments = {call.thisv().isObject() ? unwrapGenericObject(&call.thisv().toObject())
                                                                : nullptr};
  call.rval().setUndefined();
  if (!arguments[0].isObject()) return true;
  if (name == sym::toString || name == sym::toSource) {
    const std::string text = val_ToString(crossToOwner(cx), arguments[0]);
    return jsb_ThrowHostError(cx) && setText(cx, "<" + text + ">", call.rval());
  }

  appendArguments(cx, call, arguments);
  if (const Symbol property = takesPropertyName(name) && count > 0 ? jsb_NameToSymbol(arguments[1].text()) : kNoSymbol;
      property != kNoSymbol) {
    arguments[1] = property;
  }
  // JavaScript reserves the two words.
  const Symbol message = name == sym_NameStoreFind("_new") ? sym::new_ : name == sym_NameStoreFind("_interface") ? sym::interface : name;
  return jsb_SendMessage(cx, message, arguments, call.rval());
}

bool getMethod(JSContext* cx, Symbol name, JS::MutableHandleValue out) {
  out.setObjectOrNull(jsb_NewHostFunction(cx, jsb_MethodNative, name));
  return out.isObject();
}

ScriptValue keyOf(JSContext* cx, JS::HandleId id) {
  JS::RootedValue key(cx);
  return JS_IdToValue(cx, id, &key) ? jsb_ToScriptValue(cx, key) : kVoid;
}

// The objects of an embedded movie answer any name with another object; they are asked whether it is a method.
bool isEmbeddedMethod(VmContext& vm, const ScriptValue& value, Symbol name) {
  if (!value.isObject() || value.object()->ilk(vm) != sym::vimboObject) return false;
  const ScriptValue arguments[] = {value, name};
  ScriptValue answer;
  return zvq_SendNested(vm, *value.object(), sym::handler, arguments, &answer) && answer.isInteger() &&
         answer.isTruthy();
}

bool jsb_GenericGetProperty(JSContext* cx, const JS::Value& held, JS::HandleId id, JS::MutableHandleValue out) {
  out.setUndefined();
  if (!objectIn(held)) return true;
  if (id.isSymbol()) return !id.isWellKnownSymbol(JS::SymbolCode::toPrimitive) || getMethod(cx, sym::toString, out);
  if (id.isString() && JS_LinearStringEqualsLiteral(id.toLinearString(), "constructor")) return true;
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = crossToOwner(cx, engine);
  ValueObject& object = *objectIn(held);
  const Symbol name = jsb_NameToSymbol(cx, engine, id);
  if (name == sym::toString || name == sym::toSource) return getMethod(cx, name, out);
  if (name == kNoSymbol || (name != sym::count && !object.respondsTo(vm, kNoSymbol))) {
    const ScriptValue arguments[] = {&object, keyOf(cx, id)};
    return jsb_SendMessage(cx, sym::getAt, arguments, out);
  }

  ScriptValue value = 0;
  if (object.getProperty(vm, name, value) && !vm.failed()) {
    return isEmbeddedMethod(vm, value, name) ? getMethod(cx, name, out)
                                             : jsb_ThrowHostError(cx, vm) && jsb_ToJsValue(cx, value, out);
  }
  const auto forget = [&] {
    if (vm.failed() && vm.error != ScriptError::Interrupted) {
      zvq_ClearError(vm);
      vm.runState = vm.savedRunState;
    }
  };
  forget();
  // A part that is no value on its own, as a 3D camera's fog or a particle system's emitter, is read as the object
  // that a chain of names reaches it through, so that its own properties are read and set there.
  if (object.getDotProperty(vm, name, value) && !vm.failed() && value.isObject() && value.object() != &object) {
    return jsb_ToJsValue(cx, value, out);
  }
  forget();
  return jsb_ThrowHostError(cx, vm) && object.respondsTo(vm, name) && getMethod(cx, name, out);
}

bool jsb_GenericSetProperty(JSContext* cx, const JS::Value& held, JS::HandleId id, JS::HandleValue value) {
  if (!objectIn(held)) return true;
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = crossToOwner(cx, engine);
  const Symbol name = jsb_NameToSymbol(cx, engine, id);
  if (name == kNoSymbol) {
    const ScriptValue arguments[] = {objectIn(held), keyOf(cx, id), jsb_ToScriptValue(cx, value)};
    JS::RootedValue ignored(cx);
    return jsb_SendMessage(cx, sym::setAt, arguments, &ignored);
  }
  if (!objectIn(held)->setProperty(vm, name, jsb_ToScriptValue(cx, value)) && !vm.failed()) {
    zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  }
  return jsb_ThrowHostError(cx, vm);
}

void jsb_GenericFinalize(const JS::Value& held) {
  if (objectIn(held)) releaseAfterCollection(objectIn(held));
}

constexpr OpenObjectHooks kGenericHooks = {jsb_GenericGetProperty, jsb_GenericSetProperty, jsb_GenericFinalize};

}  // namespace

JSObject* jsb_NewGenericObject(JSContext* cx, ValueObject* object) {
  JSObject* wrapper = newOpenObject(cx, kGenericHooks, JS::PrivateValue(object), engineOf(cx).genericPrototype);
  if (wrapper && object) object->AddRef();
  return wrapper;
}

ValueObject* unwrapGenericObject(JSObject* object) {
  const JS::Value held = heldBy(object, kGenericHooks);
  return held.isUndefined() ? nullptr : objectIn(held);
}

}  // namespace ruvi
