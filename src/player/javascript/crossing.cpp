#include "player/javascript/crossing.h"

#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/MapAndSet.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include "platform/text/text.h"
#include "player/javascript/host_objects.h"
#include "script/collections/list.h"
#include "script/core/vocabulary.h"

namespace ruvi {
namespace {

// Larger integers are floats to JavaScript, and come back as such.
constexpr int64_t kLargestInteger = 0x3FFFFFFF;

constexpr JSClass kSymbolClass = {"_symbol", JSCLASS_HAS_RESERVED_SLOTS(1)};

bool jsb_NewSymbolObject(JSContext* cx, Symbol symbol, JS::MutableHandleValue out) {
  JsEngineState& engine = engineOf(cx);
  if (const auto known = engine.symbolObjects.find(symbol); known != engine.symbolObjects.end()) {
    out.setObjectOrNull(known->second->object());
    if (out.isObject()) return true;
  }
  JSObject* object = JS_NewObjectWithGivenProto(cx, &kSymbolClass, engine.symbolPrototype);
  if (object) JS::SetReservedSlot(object, 0, JS::Int32Value(symbolNumber(symbol)));
  out.setObjectOrNull(object);
  if (object) engine.symbolObjects[symbol] = std::make_unique<JsRoot>(engine, out);
  return object != nullptr;
}

// `new _symbol()` makes one that holds none.
Symbol symbolIn(const JS::Value& value) {
  if (!value.isObject() || JS::GetClass(&value.toObject()) != &kSymbolClass) return kNoSymbol;
  const JS::Value held = JS::GetReservedSlot(&value.toObject(), 0);
  return held.isInt32() ? Symbol{held.toInt32()} : kNoSymbol;
}

bool symbolMethod(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  const Symbol method = jsb_FunctionSymbol(call);
  const Symbol self = symbolIn(call.thisv());
  call.rval().setUndefined();
  if (self == kNoSymbol) return true;
  if (method == sym::ilk) return jsb_NewSymbolObject(cx, sym::symbol, call.rval());
  const std::string name(sym_GetName(self));
  return setText(cx, method == sym::toString ? "#" + name : "<symbol(\"" + name + "\")>", call.rval());
}

// Any object of the engine that is not one of ours.
class JsObjectRef final : public JsBackedObject {
 public:
  using JsBackedObject::JsBackedObject;

  Symbol ilk(VmContext&) const override { return sym::jobject; }

  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    if (!object()) return false;
    const JsEntry entry(call.vm);
    if (!entry) return false;
    const JS::RootedObject self(entry.cx(), object());
    if (call.message == sym::getAt || call.message == sym::setAt) return accessElement(entry, self, call);
    // The movie's own handlers appear on the movie object; a message for the receiver alone, an event that the movie
    // has heard already, is not theirs again.
    if (call.receiverAlone && isHandlerObject(*self)) return false;

    JS::RootedId name(entry.cx());
    JS::RootedValue method(entry.cx());
    if (!idOfName(entry.cx(), sym_GetName(call.message == sym::new_ ? sym::birth : call.message), &name) ||
        !JS_GetPropertyById(entry.cx(), self, name, &method)) {
      entry.fail();
      return true;
    }
    if (!method.isObject() || !JS::IsCallable(&method.toObject())) return false;
    return finishMessage(call, callFunction(entry, self, method, call.arguments(2)));
  }

 private:
  static bool accessElement(const JsEntry& entry, JS::HandleObject self, ScriptCall& call) {
    const bool writing = call.message == sym::setAt;
    if (!call[2].isInteger()) return false;
    if (writing && call.count() != 3) {
      call.fail(ScriptError::WrongAddArguments);
      return false;
    }
    JSContext* cx = entry.cx();
    JS::RootedValue element(cx, JS::NumberValue(call[2].integer()));
    JS::RootedId index(cx);
    const bool done = JS_ValueToId(cx, element, &index) &&
                      (writing ? jsb_ToJsValue(cx, call[3], &element) && JS_SetPropertyById(cx, self, index, element)
                               : JS_GetPropertyById(cx, self, index, &element));
    if (!done) entry.fail();
    return call.answer(done && !writing ? jsb_ToScriptValue(cx, element) : kVoid);
  }
};

// A whole number that the engine keeps as a double is an integer to the player, as the engine's own integers are; a
// negative zero is none of them, and stays a float.
ScriptValue fromNumber(double number) {
  const bool whole =
      std::fabs(number) <= kLargestInteger && number == std::trunc(number) && (number != 0 || !std::signbit(number));
  return whole ? ScriptValue(static_cast<int64_t>(number)) : ScriptValue(number);
}

}  // namespace

bool jsb_ToJsValue(JSContext* cx, const ScriptValue& value, JS::MutableHandleValue out) {
  switch (value.tag()) {
    case ValueTag::Void: out.setUndefined(); return true;
    case ValueTag::Integer:
      if (const int64_t number = value.integer(); number == static_cast<int32_t>(number)) {
        out.setInt32(static_cast<int32_t>(number));
        return true;
      }
      [[fallthrough]];
    case ValueTag::Float: out.setNumber(JS::CanonicalizeNaN(value.number())); return true;
    case ValueTag::String: return setText(cx, value.text(), out);
    case ValueTag::Symbol: return jsb_NewSymbolObject(cx, value.symbol(), out);
    case ValueTag::Object: break;
    default: out.setNull(); return true;
  }
  if (const auto* held = value.as<JsObjectRef>()) {
    out.set(held->object() ? JS::ObjectValue(*held->object()) : JS::UndefinedValue());
    return true;
  }
  out.setObjectOrNull(jsb_NewGenericObject(cx, value.object()));
  return out.isObject();
}

ScriptValue jsb_ToScriptValue(JSContext* cx, JS::HandleValue value) {
  if (value.isInt32() && value.toInt32() >= -kLargestInteger && value.toInt32() <= kLargestInteger) {
    return int64_t{value.toInt32()};
  }
  if (value.isNumber()) return fromNumber(value.toNumber());
  if (value.isBoolean()) return value.toBoolean();
  if (value.isString()) return textOf(cx, value.toString());
  if (!value.isObject()) return kVoid;
  if (const Symbol symbol = symbolIn(value); symbol != kNoSymbol) return symbol;
  if (ValueObject* object = unwrapGenericObject(&value.toObject())) return genericValue(crossToOwner(cx), *object);
  return makeRef<JsObjectRef>(engineOf(cx), value.toObject());
}

namespace {

// Arrays within arrays deeper than this stay arrays, so that a chain of arrays that a loop built cannot take the
// conversion, or the lists it makes, to the end of the stack.
constexpr size_t kDeepestArray = 100;

// What a value given to the player has made so far: the arrays on the way down to the one being read, and the lists
// that the arrays read whole have become, by a map from each array to its list's place here.
struct Giving {
  explicit Giving(JSContext* cx) : within(cx), made(cx) {}
  JS::RootedObjectVector within;
  JS::RootedObject made;
  std::vector<ScriptValue> lists;
  bool stopped = false;  // reading an array threw, or the script was stopped
};

// The list that the array has already become, if it has.
std::optional<ScriptValue> madeBefore(JSContext* cx, Giving& giving, JS::HandleValue array) {
  JS::RootedValue place(cx);
  if (!giving.made || !JS::MapGet(cx, giving.made, array, &place) || !place.isInt32()) return std::nullopt;
  return giving.lists[static_cast<size_t>(place.toInt32())];
}

// An array, and the arrays within it, as a list; an array held in two places becomes one list held in both, as
// Ormel holds one list twice. An array within itself stays the array there, and so does one that cannot be read
// whole or is longer than any list.
ScriptValue givenValue(JSContext* cx, JS::HandleValue value, Giving& giving) {
  bool isArray = false;
  if (!value.isObject()) return jsb_ToScriptValue(cx, value);
  if (!JS::IsArrayObject(cx, value, &isArray)) JS_ClearPendingException(cx);
  const JS::RootedObject array(cx, &value.toObject());
  auto& within = giving.within;
  if (!isArray || within.length() >= kDeepestArray || std::ranges::find(within, array.get()) != within.end()) {
    return jsb_ToScriptValue(cx, value);
  }
  if (auto list = madeBefore(cx, giving, value)) return *std::move(list);
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) {
    giving.stopped = true;
    return kVoid;
  }
  bool whole = length < kListLengthLimit;
  std::vector<ScriptValue> items;
  try {
    if (whole) items.reserve(length);
  } catch (const std::bad_alloc&) {
    whole = false;
  }
  if (!whole || !within.append(array)) {
    JS_ClearPendingException(cx);
    return jsb_ToScriptValue(cx, value);
  }
  JS::RootedValue item(cx);
  for (uint32_t i = 0; !giving.stopped && i < length; ++i) {
    // An item whose getter throws fails the call, as reading that item in JavaScript would.
    giving.stopped = !JS_GetElement(cx, array, i, &item);
    if (!giving.stopped) items.push_back(givenValue(cx, item, giving));
  }
  within.popBack();
  if (giving.stopped) return kVoid;
  ScriptValue list = val_NewList(crossToOwner(cx), std::move(items));
  if (!giving.made) giving.made = JS::NewMapObject(cx);
  const JS::RootedValue place(cx, JS::Int32Value(static_cast<int32_t>(giving.lists.size())));
  if (giving.made && JS::MapSet(cx, giving.made, value, place)) {
    giving.lists.push_back(list);
  }
  JS_ClearPendingException(cx);
  return list;
}

// The items of a list and of each list within it, each list once, however many places hold it.
std::vector<std::pair<ScriptValue, std::vector<ScriptValue>>> itemsOfLists(const ScriptValue& list) {
  std::vector<std::pair<ScriptValue, std::vector<ScriptValue>>> items;
  std::unordered_set<const ListObject*> seen;
  std::vector<const ScriptValue*> next = {&list};
  while (!next.empty()) {
    const ScriptValue& value = *next.back();
    next.pop_back();
    const ListObject* inner = val_AsList(value);
    if (!inner || !seen.insert(inner).second) continue;
    items.emplace_back(value, inner->elements);
    for (const ScriptValue& item : inner->elements) next.push_back(&item);
  }
  return items;
}

}  // namespace

std::optional<ScriptValue> jsb_ToGivenValue(JSContext* cx, JS::HandleValue value) {
  Giving giving(cx);
  ScriptValue given = givenValue(cx, value, giving);
  if (giving.stopped) return std::nullopt;
  return given;
}

bool appendArguments(JSContext* cx, const JS::CallArgs& call, std::vector<ScriptValue>& arguments) {
  JsEngineState& engine = engineOf(cx);
  for (unsigned i = 0; i < call.length(); ++i) {
    std::optional<ScriptValue> argument = jsb_ToGivenValue(cx, call[i]);
    if (!argument) return false;
    arguments.push_back(*std::move(argument));
    if (engine.givingArguments == call.array() && call[i].isObject() && val_AsList(arguments.back())) {
      VmContext& vm = crossToOwner(cx);
      engine.givenArrays.push_back(
          {arguments.back().object(), call[i].address(), &vm, vm.frames.size(), itemsOfLists(arguments.back())});
    }
  }
  return true;
}

ArraysGiven::ArraysGiven(JSContext* cx, const JS::CallArgs& call)
    : engine_(engineOf(cx)), kept_(engine_.givenArrays.size()), before_(engine_.givingArguments) {
  engine_.givingArguments = call.array();
}

ArraysGiven::~ArraysGiven() {
  engine_.givingArguments = before_;
  engine_.givenArrays.resize(kept_);
}

std::string wellFormed(std::string_view text) { return txt_RepairUtf8(text); }

std::string textOf(JSContext* cx, JSString* string) {
  JSLinearString* linear = JS_EnsureLinearString(cx, string);
  if (!linear) return "";
  std::string text(JS::GetDeflatedUTF8StringLength(linear), '\0');
  JS::DeflateStringToUTF8Buffer(linear, mozilla::Span(text.data(), text.size()));
  return text;
}

bool setText(JSContext* cx, std::string_view text, JS::MutableHandleValue out) {
  const std::string valid = wellFormed(text);
  JSString* string = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(valid.data(), valid.size()));
  if (string) out.setString(string);
  return string != nullptr;
}

bool idOfName(JSContext* cx, std::string_view name, JS::MutableHandleId out) {
  JS::RootedValue text(cx);
  return setText(cx, name, &text) && JS_ValueToId(cx, text, out);
}

Symbol jsb_NameToSymbol(std::string_view name, bool create) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto inWord = [&](char c) {
    return isDigit(c) || c == '_' || (c & 0x80) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  };
  return !name.empty() && !isDigit(name[0]) && std::ranges::all_of(name, inWord) ? sym_NameStoreFind(name, create)
                                                                                 : kNoSymbol;
}

Symbol jsb_NameToSymbol(JSContext* cx, JS::HandleId id, bool create) {
  return id.isString() ? jsb_NameToSymbol(cx, engineOf(cx), id, create) : kNoSymbol;
}

Symbol jsb_NameToSymbol(JSContext* cx, JsEngineState& engine, JS::HandleId id, bool create) {
  if (!id.isString()) return kNoSymbol;
  constexpr uint64_t kSpread = 0x9E3779B97F4A7C15;  // takes the bits that differ from id to id to the top
  const size_t slot = (id.asRawBits() * kSpread) >> (64 - std::bit_width(JsEngineState::kNameSlots - 1));
  if (slot < engine.nameIds.length() && engine.nameIds[slot] == id) return engine.nameSymbols[slot];
  const Symbol symbol = jsb_NameToSymbol(textOf(cx, id.toString()), create);
  // A name once found keeps its symbol; one not found may be made later.
  if (symbol != kNoSymbol && slot < engine.nameIds.length()) {
    engine.nameIds[slot].set(id);
    engine.nameSymbols[slot] = symbol;
  }
  return symbol;
}

JSObject* jsb_NewHostFunction(JSContext* cx, JSNative native, Symbol symbol, const char* name, unsigned flags) {
  JSFunction* function = js::NewFunctionWithReserved(cx, native, 0, flags, name);
  JSObject* object = function ? JS_GetFunctionObject(function) : nullptr;
  if (object) js::SetFunctionNativeReserved(object, 0, JS::Int32Value(symbolNumber(symbol)));
  return object;
}

Symbol jsb_FunctionSymbol(const JS::CallArgs& call) {
  return Symbol{js::GetFunctionNativeReserved(&call.callee(), 0).toInt32()};
}

bool jsb_SendMessage(JSContext* cx, Symbol message, Arguments arguments, JS::MutableHandleValue result) {
  VmContext& vm = crossToOwner(cx);
  ScriptValue answer;
  const bool handled = zvq_SendNested(vm, *arguments[0].object(), message, arguments, &answer);
  if (!handled && vm.runState == vm.savedRunState) zvq_SetError(vm, ScriptError::HandlerNotDefined, message);
  return jsb_ThrowHostError(cx) && jsb_ToJsValue(cx, answer.isNone() ? kVoid : answer, result);
}

namespace {

// Whether the lists hold the items they held.
bool holdsAsMade(const std::vector<std::pair<ScriptValue, std::vector<ScriptValue>>>& made) {
  return std::ranges::all_of(made, [](const auto& list) {
    return std::ranges::equal(val_AsList(list.first)->elements, list.second,
                              [](const ScriptValue& a, const ScriptValue& b) { return a.identical(b); });
  });
}

// Whether two lists hold the same items, texts by their bytes and lists within them alike.
bool sameItems(VmContext& vm, const ListObject& a, const ListObject& b) {
  return std::ranges::equal(a.elements, b.elements, [&](const ScriptValue& x, const ScriptValue& y) {
    const ListObject* inner = val_AsList(x);
    const ListObject* other = val_AsList(y);
    if (inner || other) return inner && other && sameItems(vm, *inner, *other);
    return x.tag() == y.tag() && val_CompareRaw(vm, x, y) == 0;
  });
}

// A list that a function was given as its array takes in what the function did to the array, so that a handler after
// it, as a sprite's next behaviour, finds the items that the array holds now.
void followArrays(JSContext* cx, Arguments arguments, std::span<const size_t> handedBack) {
  auto& given = engineOf(cx).givenArrays;
  VmContext& vm = crossToOwner(cx);
  const auto entryOf = [&](const ScriptValue& list) {
    return std::ranges::find(given, list.object(), &JsEngineState::GivenArray::list);
  };
  for (const size_t i : handedBack) {
    ListObject* list = val_AsList(arguments[i]);
    if (!list || entryOf(arguments[i]) == given.end()) continue;
    const JS::RootedValue array(cx, *entryOf(arguments[i])->array);
    const std::optional<ScriptValue> now = jsb_ToGivenValue(cx, array);
    const ListObject* items = now ? val_AsList(*now) : nullptr;
    if (!items) JS_ClearPendingException(cx);
    if (!items || sameItems(vm, *list, *items) || entryOf(arguments[i]) == given.end()) continue;
    list->elements = items->elements;
    list->sorted = false;
    entryOf(arguments[i])->made = itemsOfLists(arguments[i]);
  }
}

}  // namespace

std::optional<ScriptValue> callFunction(const JsEntry& entry, JS::HandleObject self, JS::HandleValue function,
                                        Arguments arguments, ScriptBlock* script, size_t ownFrames) {
  JSContext* cx = entry.cx();
  JS::RootedValueVector converted(cx);
  bool ok = converted.resize(arguments.size());
  // A list is its array again only where no handler of a script is running that was not when it was made, but the
  // function's own, and where it holds what it held then: a handler of Ormel's that ran before, as a sprite's other
  // behaviour, may have changed it.
  const auto& given = entry.engine().givenArrays;
  const VmContext& vm = crossToOwner(cx);
  std::vector<size_t> handedBack;
  for (size_t i = 0; ok && i < arguments.size(); ++i) {
    const auto array = std::ranges::find(given, arguments[i].object(), &JsEngineState::GivenArray::list);
    if (arguments[i].isObject() && array != given.end() && array->vm == &vm &&
        array->frames + ownFrames == vm.frames.size() && holdsAsMade(array->made)) {
      converted[i].set(*array->array);
      handedBack.push_back(i);
    } else {
      ok = jsb_ToJsValue(cx, arguments[i], converted[i]);
    }
  }
  JS::RootedValue result(cx);
  if (ok && JS_CallFunctionValue(cx, self, function, converted, &result)) {
    followArrays(cx, arguments, handedBack);
    return jsb_ToScriptValue(cx, result);
  }
  entry.fail(script);
  return std::nullopt;
}

bool newEmptySymbol(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  if (!call.isConstructing()) {
    call.rval().setUndefined();
    return true;
  }
  call.rval().setObjectOrNull(JS_NewObjectWithGivenProto(cx, &kSymbolClass, engineOf(cx).symbolPrototype));
  return call.rval().isObject();
}

bool newEmptyGeneric(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  call.rval().setUndefined();
  if (call.isConstructing()) call.rval().setObjectOrNull(jsb_NewGenericObject(cx, nullptr));
  return !call.isConstructing() || call.rval().isObject();
}

// A class as the global object shows it: a constructor of its prototype's objects, or without one the prototype
// itself.
bool defineClass(JSContext* cx, const char* name, JS::PersistentRootedObject& prototype, JSNative constructor) {
  prototype = JS_NewPlainObject(cx);
  if (!prototype) return false;
  JS::RootedObject shown(cx, prototype);
  if (constructor) {
    shown = jsb_NewHostFunction(cx, constructor, kNoSymbol, name, JSFUN_CONSTRUCTOR);
    if (!shown || !JS_LinkConstructorAndPrototype(cx, shown, prototype)) return false;
  }
  return JS_DefineProperty(cx, engineOf(cx).global, name, shown, JSPROP_RESOLVING);
}

bool installHostClasses(JSContext* cx) {
  JsEngineState& engine = engineOf(cx);
  if (!defineClass(cx, "_generic", engine.genericPrototype, newEmptyGeneric) ||
      !defineClass(cx, "access", engine.accessPrototype, nullptr) ||
      !defineClass(cx, "_symbol", engine.symbolPrototype, newEmptySymbol))
    return false;
  const JS::HandleObject prototype = engine.symbolPrototype;
  return std::ranges::all_of(std::array{sym::ilk, sym::toString, sym::toSource}, [&](Symbol method) {
    const JS::RootedObject function(cx, jsb_NewHostFunction(cx, symbolMethod, method));
    return function &&
           JS_DefineProperty(cx, prototype, sym_GetName(method).data(), function, JSPROP_READONLY | JSPROP_PERMANENT);
  });
}

bool JsBackedObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  if (!object()) return false;
  const JsEntry entry(vm);
  if (!entry) return false;
  const JS::RootedObject self(entry.cx(), object());
  JS::RootedId id(entry.cx());
  JS::RootedValue value(entry.cx());
  if (!idOfName(entry.cx(), sym_GetName(name), &id) || !JS_GetPropertyById(entry.cx(), self, id, &value)) entry.fail();
  if (!value.isUndefined()) out = jsb_ToScriptValue(entry.cx(), value);
  return !value.isUndefined();
}

bool JsBackedObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  if (!object()) return false;
  const JsEntry entry(vm);
  if (!entry) return false;
  JSContext* cx = entry.cx();
  const JS::RootedObject self(cx, object());
  JS::RootedId id(cx);
  JS::RootedValue converted(cx);
  if (!idOfName(cx, sym_GetName(name), &id) || !jsb_ToJsValue(cx, value, &converted) ||
      !JS_SetPropertyById(cx, self, id, converted)) {
    entry.fail();
  }
  return true;
}

bool JsBackedObject::hasProperty(VmContext& vm, Symbol name, bool own) const {
  if (!object()) return false;
  const JsEntry entry(vm);
  if (!entry) return false;
  const JS::RootedObject self(entry.cx(), object());
  JS::RootedId id(entry.cx());
  bool found = false;
  if (!idOfName(entry.cx(), sym_GetName(name), &id) ||
      !(own ? JS_HasOwnPropertyById(entry.cx(), self, id, &found) : JS_HasPropertyById(entry.cx(), self, id, &found))) {
    entry.fail();
  }
  return found;
}

bool JsBackedObject::finishMessage(ScriptCall& call, const std::optional<ScriptValue>& result) {
  if (call.vm.runState != RunState::Pass) return call.answer(result.value_or(kVoid));
  call.vm.runState = call.vm.savedRunState;
  return false;
}

}  // namespace ruvi
