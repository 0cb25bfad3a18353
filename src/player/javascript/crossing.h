// Values on their way between the two languages, and the wrappers that let an object of one live in the other.
#pragma once

#include "player/javascript/engine.h"
#include "script/interpreter/invoke.h"

namespace ruvi {

bool jsb_ToJsValue(JSContext* cx, const ScriptValue& value, JS::MutableHandleValue out);
ScriptValue jsb_ToScriptValue(JSContext* cx, JS::HandleValue value);
// A value that JavaScript gives the player, as an argument or a property's new value: an array is a list there, as
// the player's commands and properties take one. What JavaScript keeps, as a global, stays the array. Nothing when
// reading an array failed, as when a getter of its items threw: the exception is then pending.
std::optional<ScriptValue> jsb_ToGivenValue(JSContext* cx, JS::HandleValue value);
// Appends the arguments of a native call as given values; false when one could not be read.
[[nodiscard]] bool appendArguments(JSContext* cx, const JS::CallArgs& call, std::vector<ScriptValue>& arguments);
// While it lasts, the arrays among this call's arguments that appendArguments makes lists are known, so that a
// JavaScript function that the call reaches, as a behaviour's handler that a method of a sprite or an instance calls,
// takes such a list as the array it was given as. A call without one of its own keeps nothing.
class ArraysGiven {
 public:
  ArraysGiven(JSContext* cx, const JS::CallArgs& call);
  ArraysGiven(const ArraysGiven&) = delete;
  ArraysGiven& operator=(const ArraysGiven&) = delete;
  ~ArraysGiven();

 private:
  JsEngineState& engine_;
  size_t kept_;
  const JS::Value* before_;
};

std::string wellFormed(std::string_view text);
std::string textOf(JSContext* cx, JSString* string);
bool setText(JSContext* cx, std::string_view text, JS::MutableHandleValue out);
bool idOfName(JSContext* cx, std::string_view name, JS::MutableHandleId out);
// kNoSymbol unless the name is an Ormel identifier; without `create` also when no such symbol exists yet.
Symbol jsb_NameToSymbol(std::string_view name, bool create = true);
Symbol jsb_NameToSymbol(JSContext* cx, JS::HandleId id, bool create = true);
Symbol jsb_NameToSymbol(JSContext* cx, JsEngineState& engine, JS::HandleId id, bool create = true);

// A native function that knows which symbol it stands for.
JSObject* jsb_NewHostFunction(JSContext* cx, JSNative native, Symbol symbol, const char* name = nullptr,
                              unsigned flags = 0);
Symbol jsb_FunctionSymbol(const JS::CallArgs& call);

// Sends a message, whose arguments start with the receiver, and hands its answer or its error to JavaScript.
bool jsb_SendMessage(JSContext* cx, Symbol message, Arguments arguments, JS::MutableHandleValue result);
// Calls a function for the owner. Nothing when it failed, which is then dealt with. `ownFrames` are the handlers that
// run the function itself, as a movie script's function runs in a handler of its own.
std::optional<ScriptValue> callFunction(const JsEntry& entry, JS::HandleObject self, JS::HandleValue function,
                                        Arguments arguments, ScriptBlock* script = nullptr, size_t ownFrames = 0);

// A script object as JavaScript sees it, and back; the second answers null for any other object, and for the empty
// one that a null object makes.
JSObject* jsb_NewGenericObject(JSContext* cx, ValueObject* object);
ValueObject* unwrapGenericObject(JSObject* object);
// What a wrapped object is when it is passed on: one that stands for a property is the property's value now.
ScriptValue genericValue(VmContext& vm, ValueObject& object);
// The classes `_generic` and `_symbol`, with constructors that make empty objects, and `access`, which has none.
bool installHostClasses(JSContext* cx);

// A script value that stands for an object of the engine, whose properties are its own.
class JsBackedObject : public ValueObject {
 public:
  JsBackedObject(JsEngineState& engine, JSObject& object) : root_(engine, JS::ObjectValue(object)) {}

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  JSObject* object() const { return root_.object(); }

 protected:
  // On the object or its prototypes, or on the object alone.
  bool hasProperty(VmContext& vm, Symbol name, bool own = false) const;
  // Ends a message with the outcome of `callFunction`. After `pass` it goes on to the next receiver.
  static bool finishMessage(ScriptCall& call, const std::optional<ScriptValue>& result);

 private:
  JsRoot root_;
};

}  // namespace ruvi
