// A script object as JavaScript sees it: its properties and methods are the script object's own.
#include <js/Array.h>
#include <js/PropertyAndElement.h>
#include <js/String.h>
#include <js/Symbol.h>
#include <optional>

#include "player/javascript/crossing.h"
#include "player/javascript/open_object.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/core/conversions.h"
#include "script/core/script_call.h"
#include "script/modules/module_value.h"
#include "script/values/color.h"
#include "script/values/vector.h"

namespace ruvi {
namespace {

ValueObject* objectIn(const JS::Value& held) { return static_cast<ValueObject*>(held.toPrivate()); }

// The values whose components a chain of names sets in Ormel.
bool isPartValue(const ScriptValue& value) {
  return val_ToVector(value) || isModuleTransform(value) || val_ToColorRecord(value);
}

// Clears an error that a question raised, one that only tells the answer.
void forgetFailure(VmContext& vm) {
  if (vm.failed() && vm.error != ScriptError::Interrupted) {
    zvq_ClearError(vm);
    vm.runState = vm.savedRunState;
  }
}

// A vector, transform or colour that JavaScript read from a property which a chain of names reaches in Ormel as a part
// of its owner, such as a node's transform.position, a 3D member's cameraPosition, a camera's fog.color or a shader's
// textureTransformList[2]. JavaScript reads a name at a time and cannot tell a chain from a value that it keeps, so
// this object stands for the property itself, as JavaScript's own objects do: it reads as the property reads now, and
// a component set or a method that changes it goes through the owner's part, which sets the property whole again and
// is refused as that set is.
class PropertyView final : public ValueObject {
 public:
  PropertyView(ValueObject& owner, Symbol name, std::vector<ScriptValue> indexes = {})
      : owner_(&owner), name_(name), indexes_(std::move(indexes)) {}

  ValueObject& owner() const { return *owner_; }
  Symbol name() const { return name_; }
  // A transform's scale is its property and its method both, so what stands for it may be called; its other parts
  // are values alone, and read as objects.
  bool callable(VmContext& vm) const {
    static const Symbol kPartsThatAreMethods[] = {sym_NameStoreFind("scale")};
    return indexes_.empty() && std::ranges::find(kPartsThatAreMethods, name_) != std::end(kPartsThatAreMethods) &&
           isModuleTransform(genericValue(vm, *owner_));
  }

  ScriptValue value(VmContext& vm) const {
    ScriptValue out = kVoid;
    if (indexes_.empty()) return owner_->getProperty(vm, name_, out) && !out.isNone() ? out : kVoid;
    return askIndexed(vm, sym::getProp, out) ? out : kVoid;
  }

  Symbol ilk(VmContext& vm) const override { return val_IlkSymbol(vm, value(vm)); }
  void writeText(VmContext& vm, std::string& out) const override { out += val_ToString(vm, value(vm)); }
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    const ScriptValue now = value(vm);
    return now.isObject() && now.object()->getProperty(vm, name, out);
  }
  bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    const ScriptValue target = part(vm);
    return target.isObject() && target.object()->getDotProperty(vm, name, out);
  }
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    const ScriptValue target = part(vm);
    return target.isObject() && target.object()->setProperty(vm, name, value);
  }
  // The part answers what it can, a vector's method that changes it in place setting the property again; the rest, and
  // the value's kind, are asked of the value.
  bool handleMessage(ScriptCall& call) override {
    // v[1] = 5 is the owner's bracketed set, owner.name[1] = 5.
    if (call.message == sym::setAt && call.count() == 3 && indexes_.empty()) {
      const ScriptValue arguments[] = {owner_.get(), name_, call[2], call[3]};
      return zvq_SendNested(call.vm, *owner_, sym::setProp, arguments, &call.result);
    }
    const ScriptValue first = call.message == sym::ilk ? kVoid : part(call.vm);
    for (const ScriptValue& target : {first, value(call.vm)}) {
      if (!target.isObject()) continue;
      call.replaceArgument(1, target);
      if (call.forward(*target.object(), call.message)) return true;
      if (call.failed()) return false;
    }
    return false;
  }

 private:
  ScriptValue part(VmContext& vm) const {
    ScriptValue out = kVoid;
    if (indexes_.empty()) return owner_->getDotProperty(vm, name_, out) ? out : kVoid;
    return askIndexed(vm, sym::getPropRef, out) ? out : kVoid;
  }

  // Ormel's owner.name[i], read as a value or as the place that the next step of a chain goes into.
  bool askIndexed(VmContext& vm, Symbol message, ScriptValue& out) const {
    std::vector<ScriptValue> arguments = {owner_.get(), name_};
    arguments.insert(arguments.end(), indexes_.begin(), indexes_.end());
    return zvq_SendNested(vm, *owner_, message, arguments, &out) && !out.isNone();
  }

  Ref<ValueObject> owner_;
  Symbol name_;
  std::vector<ScriptValue> indexes_;
};

// A list that a module's object reads as an entry by its index, where the index also reaches a place that Ormel's
// owner.name[i].more goes on from: a mesh deform modifier's mesh[1].face[2] reads the face's corners, and the
// neighbor[1] after it is the face's. It reads as the list; a name that the list lacks is the place's.
class ListAndPlace final : public ValueObject {
 public:
  ListAndPlace(const ScriptValue& list, const ScriptValue& place) : list_(list), place_(place) {}

  ValueObject& list() const { return *list_.object(); }
  ValueObject& place() const { return *place_.object(); }
  const ScriptValue& value() const { return list_; }
  bool listAnswers(VmContext& vm, Symbol name) const {
    return name == kNoSymbol || name == sym::count || list().respondsTo(vm, name);
  }

  Symbol ilk(VmContext& vm) const override { return list().ilk(vm); }
  void writeText(VmContext& vm, std::string& out) const override { list().writeText(vm, out); }
  bool respondsTo(VmContext& vm, Symbol message) const override {
    return list().respondsTo(vm, message) || place().respondsTo(vm, message);
  }
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override { return list().getProperty(vm, name, out); }
  bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return list().getDotProperty(vm, name, out);
  }
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    return list().setProperty(vm, name, value);
  }
  bool handleMessage(ScriptCall& call) override {
    // An item set in the list is set where the list lives too, as Ormel's owner.name[i][j] = v sets it there: a
    // mesh's textureCoordinateList[2][1] = 0.9. A place that takes no such item leaves it to the list alone.
    if (call.message == sym::setAt && call.count() == 3) {
      const ScriptValue arguments[] = {place_, call[2], call[3]};
      ScriptValue ignored;
      const bool taken = zvq_SendNested(call.vm, place(), sym::setAt, arguments, &ignored) && !call.vm.failed();
      if (!taken && call.vm.failed() && !missingMessage(call.vm.error)) return false;
      if (!taken) forgetFailure(call.vm);
    }
    ValueObject& target = listAnswers(call.vm, call.message) ? list() : place();
    call.replaceArgument(1, &target);
    return call.forward(target, call.message);
  }

 private:
  static bool missingMessage(ScriptError error) {
    return error == ScriptError::HandlerNotDefined || error == ScriptError::MessageNotAccepted ||
           error == ScriptError::AccessNotSupported || error == ScriptError::ModuleNotImplemented;
  }

  ScriptValue list_;
  ScriptValue place_;
};

// A value that a property of an object reads, where Ormel's owner.name(...) is a call of the owner's method of that
// name: a 3D member's model(1) or model("box") beside its model[1] and model.count, or a 3D sprite's camera(2) beside
// its camera. JavaScript reads the name before it calls, so the value read is the value and the method both. Called,
// it sends the method to the owner; anything else is asked of the value, and it crosses back as the value. With no
// value it stands for a name that a module's object answers only with an index or a count, as an XML node's
// child[1] and child.count.
class ValueOrMethod final : public ValueObject {
 public:
  ValueOrMethod(ValueObject& owner, Symbol name, const ScriptValue& value)
      : owner_(&owner), name_(name), value_(value) {}

  ValueObject& owner() const { return *owner_; }
  Symbol name() const { return name_; }
  const ScriptValue& value() const { return value_; }
  bool holdsList() const { return value_.as<ListObject>() != nullptr; }
  bool indexedOnly() const { return !value_.isObject(); }

  Symbol ilk(VmContext& vm) const override { return indexedOnly() ? sym::list : value_.object()->ilk(vm); }
  void writeText(VmContext& vm, std::string& out) const override {
    if (!indexedOnly()) return value_.object()->writeText(vm, out);
    out += val_ToString(vm, owner_.get());
    out += '.';
    out += sym_GetName(name_);
  }
  bool respondsTo(VmContext& vm, Symbol message) const override {
    return !indexedOnly() && value_.object()->respondsTo(vm, message);
  }
  // The count of a list that the owner reads is asked of the owner first, as Ormel's owner.name.count is: a 3D
  // member counts the models of its world, whose model reads as an empty list. An owner that counts no such name
  // leaves it to the list.
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    if (name == sym::count && (indexedOnly() || holdsList())) {
      const ScriptValue arguments[] = {owner_.get(), name_};
      if (indexedOnly()) return zvq_SendNested(vm, *owner_, sym::count, arguments, &out);
      ScriptValue count;
      if (zvq_SendNested(vm, *owner_, sym::count, arguments, &count) && !vm.failed() && count.isInteger()) {
        out = count;
        return true;
      }
      forgetFailure(vm);
    }
    if (!indexedOnly()) return value_.object()->getProperty(vm, name, out);
    return false;
  }
  bool getDotProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return !indexedOnly() && value_.object()->getDotProperty(vm, name, out);
  }
  // A rect that the owner reaches as a part, as a camera's rect, takes a component there, as Ormel's
  // owner.name.right = v sets it, and the rect read is read again, so that it reads as the property does even when
  // the property was set whole since.
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    if (indexedOnly()) return false;
    if (holdsList()) {
      if (const ScriptValue part = listPlace(vm); part.isObject()) {
        if (!part.object()->setProperty(vm, name, value)) return false;
        ScriptValue now;
        if (owner_->getProperty(vm, name_, now) && !vm.failed() && now.as<ListObject>()) return value_ = now, true;
      }
    }
    return value_.object()->setProperty(vm, name, value);
  }
  bool handleMessage(ScriptCall& call) override {
    // list[i] and list[i] = v are Ormel's owner.name[i] and owner.name[i] = v, which the owner answers before its list
    // does: a 3D member's model[2] past the last model reads VOID, and its places cannot be set.
    const bool reads = call.message == sym::getAt && call.count() == 2;
    const bool writes = call.message == sym::setAt && call.count() == 3;
    if ((holdsList() || indexedOnly()) && (reads || writes)) {
      std::vector<ScriptValue> arguments = {owner_.get(), name_};
      for (int i = 2; i <= call.count(); ++i) arguments.push_back(call[i]);
      // What is read by index alone is a place that the next step goes into, as Ormel's owner.name[i].more reads it.
      const Symbol message = writes ? sym::setProp : indexedOnly() ? sym::getPropRef : sym::getProp;
      if (zvq_SendNested(call.vm, *owner_, message, arguments, &call.result)) {
        if (reads && !indexedOnly() && (isPartValue(call.result) || call.result.as<ListObject>()))
          standForItem(call.vm, arguments, call.result);
        return true;
      }
      if (call.failed()) return false;
      // As Ormel's owner.name[i], which has no list to fall back on.
      if (indexedOnly()) return call.fail(ScriptError::MessageNotAccepted, message), false;
    }
    if (indexedOnly()) {
      // Any other message is Ormel's owner.name.message(), sent to the place that the name reaches without an index.
      const ScriptValue target = place(call.vm);
      if (!target.isObject()) return false;
      call.replaceArgument(1, target);
      return call.forward(*target.object(), call.message);
    }
    call.replaceArgument(1, value_);
    return call.forward(*value_.object(), call.message);
  }

  // Where Ormel's owner.name.more goes on to from a list that the owner reads, as a model's shaderList reaches its
  // slots' shaders and a camera's rect the camera's; VOID when the owner reaches no place but the list.
  ScriptValue listPlace(VmContext& vm) const {
    ScriptValue part;
    const bool reached =
        owner_->getDotProperty(vm, name_, part) && !vm.failed() && part.isObject() && !part.as<ListObject>();
    forgetFailure(vm);
    return reached ? part : kVoid;
  }

  // Where Ormel's owner.name goes on to without an index, as a mesh deform modifier's mesh[1].textureLayer reaches
  // its first layer; VOID when the owner reaches no such place.
  ScriptValue place(VmContext& vm) const {
    const ScriptValue arguments[] = {owner_.get(), name_};
    ScriptValue out;
    const bool reached = zvq_SendNested(vm, *owner_, sym::getPropRef, arguments, &out) && !vm.failed() &&
                         out.isObject() && !out.as<ListObject>();
    forgetFailure(vm);
    return reached ? out : kVoid;
  }

 private:
  // An item that the owner reaches as a part, as a shader's textureTransformList[2], stands for that place, as the
  // property itself does; a list item whose index reaches a module's place, as a mesh's face[2], stands for the list
  // and the place both.
  void standForItem(VmContext& vm, const std::vector<ScriptValue>& arguments, ScriptValue& item) const {
    ScriptValue part;
    const bool reached = zvq_SendNested(vm, *owner_, sym::getPropRef, arguments, &part) && !vm.failed() &&
                         part.isObject() && part.object() != item.object() && !isPartValue(part);
    forgetFailure(vm);
    if (!reached) return;
    if (item.as<ListObject>()) {
      if (val_IsModuleValue(part) && !part.as<ListObject>()) item = makeRef<ListAndPlace>(item, part).get();
      return;
    }
    item = makeRef<PropertyView>(*owner_, name_, std::vector(arguments.begin() + 2, arguments.end())).get();
  }

  Ref<ValueObject> owner_;
  Symbol name_;
  ScriptValue value_;
};

bool newValueOrMethod(JSContext* cx, ValueOrMethod* view, JS::MutableHandleValue out);
bool newCallableView(JSContext* cx, PropertyView* view, JS::MutableHandleValue out);

// A list that an object reads, or a module's object that another kind of object reads, as a 3D sprite's camera, may
// be the method of that name as well; a list's own lists and a module's object's parts are values alone.
bool readsAsMethodToo(ValueObject& owner, const ScriptValue& value) {
  if (dynamic_cast<ListStorage*>(&owner)) return false;
  const auto* view = dynamic_cast<ValueOrMethod*>(&owner);
  if (value.as<ListObject>()) return !view || !view->holdsList();
  return val_IsModuleValue(value) && !isModuleTransform(value) && !val_IsModuleValue(view ? view->value() : &owner);
}

// A module's object that reads no value for a name but counts it, as an XML node counts its child, answers the name
// with an index alone.
bool answersOnlyByIndex(VmContext& vm, ValueObject& object, Symbol name) {
  const ScriptValue owner = &object;
  const bool module =
      object.kind() == ObjectKind::ModuleInstance || val_ToModuleInstance(owner) || val_IsModuleValue(owner);
  if (!module) return false;
  const ScriptValue arguments[] = {owner, name};
  ScriptValue count;
  const bool counted = zvq_SendNested(vm, object, sym::count, arguments, &count) && !vm.failed() && count.isInteger();
  if (vm.failed() && vm.error != ScriptError::Interrupted) {
    zvq_ClearError(vm);
    vm.runState = vm.savedRunState;
  }
  return counted;
}

bool isMissingName(ScriptError error) {
  constexpr ScriptError kMissing[] = {ScriptError::HandlerNotDefined,   ScriptError::MessageNotAccepted,
                                      ScriptError::NoSuchProperty,      ScriptError::AccessNotSupported,
                                      ScriptError::NotDefinedForList,   ScriptError::NotDefinedForPropList,
                                      ScriptError::ModuleNotImplemented};
  return std::ranges::find(kMissing, error) != std::end(kMissing);
}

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

  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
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

// The player object that a method of the language's own is called on, with its value; with none, the call gives
// undefined.
struct CalledOn {
  ValueObject& object;
  VmContext& vm;
  ScriptValue value;
};

std::optional<CalledOn> calledOn(JSContext* cx, const JS::CallArgs& call) {
  call.rval().setUndefined();
  ValueObject* object = call.thisv().isObject() ? unwrapGenericObject(&call.thisv().toObject()) : nullptr;
  if (!object) return std::nullopt;
  VmContext& vm = crossToOwner(cx);
  return CalledOn{*object, vm, genericValue(vm, *object)};
}

// What the object's value is to JavaScript's JSON: a list is an array of its items, a property list an object of its
// keys' names, each value in turn as JSON takes it.
bool jsonNative(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  const std::optional<CalledOn> on = calledOn(cx, call);
  if (!on) return true;
  VmContext& vm = on->vm;
  const ScriptValue& value = on->value;
  JS::RootedValue item(cx);
  if (const ListObject* list = val_AsList(value)) {
    const JS::RootedObject array(cx, JS::NewArrayObject(cx, list->elements.size()));
    if (!array) return false;
    for (size_t i = 0; i < list->elements.size(); ++i) {
      if (!jsb_ToJsValue(cx, list->elements[i], &item) || !JS_SetElement(cx, array, static_cast<uint32_t>(i), item)) {
        return false;
      }
    }
    call.rval().setObject(*array);
    return true;
  }
  const PropListObject* props = val_AsPropList(value);
  const JS::RootedObject keyed(cx, JS_NewPlainObject(cx));
  if (!props || !keyed) return keyed != nullptr;
  for (const PropPair& pair : props->pairs) {
    JS::RootedId key(cx);
    if (!idOfName(cx, val_ToString(vm, pair.key), &key) || !jsb_ToJsValue(cx, pair.value, &item) ||
        !JS_SetPropertyById(cx, keyed, key, item)) {
      return false;
    }
  }
  call.rval().setObject(*keyed);
  return true;
}

// A colour compared by <, <=, > or >= is ordered as Ormel orders colours, red first, then green, then blue, or by its
// palette index: the comparison asks for a number. Anything else, as + or a text, takes the object's text.
bool primitiveNative(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  const std::optional<CalledOn> on = calledOn(cx, call);
  if (!on) return true;
  VmContext& vm = on->vm;
  const ScriptValue& value = on->value;
  bool asNumber = false;
  if (call.get(0).isString() && !JS_StringEqualsLiteral(cx, call[0].toString(), "number", &asNumber)) return false;
  if (const auto color = val_ToColorRecord(value); asNumber && color) {
    call.rval().setInt32(color->isRgb() ? color->red << 16 | color->green << 8 | color->blue : color->index());
    return true;
  }
  const std::string text = val_ToString(vm, &on->object);
  return jsb_ThrowHostError(cx) && setText(cx, "<" + text + ">", call.rval());
}

// The names that the language reads of any object to learn how to take it, which no player object has: JSON's
// toJSON, answered for lists and property lists, and then, which a promise and await read.
bool readsLanguageName(JSContext* cx, ValueObject& object, JS::HandleId id, JS::MutableHandleValue out) {
  if (!id.isString()) return false;
  const bool then = JS_LinearStringEqualsLiteral(id.toLinearString(), "then");
  if (!then && !JS_LinearStringEqualsLiteral(id.toLinearString(), "toJSON")) return false;
  VmContext& vm = crossToOwner(cx);
  const ScriptValue value = genericValue(vm, object);
  // A property list's own key of the name is read as its other keys are.
  const PropListObject* keyed = val_AsPropList(value);
  if (keyed && val_PropListFind(vm, *keyed, jsb_NameToSymbol(then ? "then" : "toJSON"))) return false;
  if (!then && (keyed || val_AsList(value))) out.setObjectOrNull(jsb_NewHostFunction(cx, jsonNative, kNoSymbol));
  return true;
}

// A symbol given as an index, as p[symbol("d")], reaches the engine as its text "#d", which stands for the symbol.
ScriptValue keyOf(JSContext* cx, JS::HandleId id) {
  JS::RootedValue key(cx);
  if (!JS_IdToValue(cx, id, &key)) return kVoid;
  ScriptValue value = jsb_ToScriptValue(cx, key);
  if (value.isString() && value.text().starts_with('#')) {
    if (const Symbol symbol = jsb_NameToSymbol(value.text().substr(1)); symbol != kNoSymbol) return symbol;
  }
  return value;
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
  if (id.isSymbol()) {
    if (id.isWellKnownSymbol(JS::SymbolCode::toPrimitive)) {
      out.setObjectOrNull(jsb_NewHostFunction(cx, primitiveNative, kNoSymbol));
      return out.isObject();
    }
    return true;
  }
  if (id.isString() && JS_LinearStringEqualsLiteral(id.toLinearString(), "constructor")) return true;
  if (readsLanguageName(cx, *objectIn(held), id, out)) return !out.isNull();
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = crossToOwner(cx, engine);
  ValueObject& object = *objectIn(held);
  const Symbol name = jsb_NameToSymbol(cx, engine, id);
  if (name == sym::toString || name == sym::toSource) return getMethod(cx, name, out);
  // A list that is a place too is read as the list where the list has the name, else as the place.
  if (const auto* both = dynamic_cast<ListAndPlace*>(&object)) {
    ValueObject& reader = both->listAnswers(vm, name) ? both->list() : both->place();
    return jsb_GenericGetProperty(cx, JS::PrivateValue(&reader), id, out);
  }
  if (name == kNoSymbol || (name != sym::count && !object.respondsTo(vm, kNoSymbol))) {
    const ScriptValue arguments[] = {&object, keyOf(cx, id)};
    // A name that is no index of what a module's object reaches by index alone is Ormel's owner.name.more, read at
    // the place that the name reaches without an index, as in a mesh deform modifier's mesh[1].textureLayer.add().
    const auto* view = dynamic_cast<ValueOrMethod*>(&object);
    if (!view || !view->indexedOnly() || name == kNoSymbol) return jsb_SendMessage(cx, sym::getAt, arguments, out);
    ScriptValue item;
    const bool handled = zvq_SendNested(vm, object, sym::getAt, arguments, &item);
    if (handled && !vm.failed()) return jsb_ToJsValue(cx, item.isNone() ? kVoid : item, out);
    if (!vm.failed()) zvq_SetError(vm, ScriptError::HandlerNotDefined, sym::getAt);
    if (vm.error == ScriptError::Interrupted) return jsb_ThrowHostError(cx, vm);
    const ScriptError error = vm.error;
    const ScriptValue offender = vm.errorValue;
    const std::string words = vm.errorText;
    forgetFailure(vm);
    const ScriptValue place = view->place(vm);
    if (place.isObject()) return jsb_GenericGetProperty(cx, JS::PrivateValue(place.object()), id, out);
    // Nowhere to go on: the index's own failure stands.
    zvq_SetError(vm, error, offender);
    if (!words.empty()) zvq_SetErrorText(vm, words);
    return jsb_ThrowHostError(cx, vm);
  }

  const auto forget = [&] { forgetFailure(vm); };
  ScriptValue value = 0;
  if (object.getProperty(vm, name, value) && !vm.failed()) {
    if (isEmbeddedMethod(vm, value, name)) return getMethod(cx, name, out);
    if (readsAsMethodToo(object, value)) {
      return jsb_ThrowHostError(cx, vm) && newValueOrMethod(cx, makeRef<ValueOrMethod>(object, name, value).get(), out);
    }
    if (!jsb_ThrowHostError(cx, vm)) return false;
    // A vector, transform or colour that the owner reaches as a part, one that is no plain value, stands for the
    // property.
    ScriptValue part;
    const bool reached = isPartValue(value) && object.getDotProperty(vm, name, part) && !vm.failed() &&
                         part.isObject() && part.object() != value.object() && !isPartValue(part);
    forget();
    if (reached) {
      const Ref<PropertyView> view = makeRef<PropertyView>(object, name);
      if (view->callable(vm)) return newCallableView(cx, view.get(), out);
      value = view.get();
    }
    return jsb_ToJsValue(cx, value, out);
  }
  // A name that the object has, but cannot read now, as the name of a model deleted from its world, fails as in Ormel;
  // only one that it lacks may be a part or a method. A 3D object whose world let go of it refuses to read any name,
  // yet answers whether it is void: voidP stays the method that Ormel's a.voidP() sends it.
  if (vm.failed() && !isMissingName(vm.error)) {
    if (name != sym::voidp) return jsb_ThrowHostError(cx, vm);
    forget();
    return getMethod(cx, name, out);
  }
  forget();
  // Any other name of a list that the owner reads is read where Ormel's owner.name.more goes on to when that place
  // reads it, as a model's shaderList.blend in its slots' shaders, and set there too; any other is Ormel's
  // owner.name["key"], which the owner answers.
  if (const auto* view = dynamic_cast<ValueOrMethod*>(&object);
      view && view->holdsList() && !object.respondsTo(vm, name)) {
    if (const ScriptValue place = view->listPlace(vm); place.isObject()) {
      ScriptValue there;
      const bool reads = place.object()->getProperty(vm, name, there) && !vm.failed();
      forget();
      if (reads) return jsb_GenericGetProperty(cx, JS::PrivateValue(place.object()), id, out);
    }
    const ScriptValue arguments[] = {&object, keyOf(cx, id)};
    return jsb_SendMessage(cx, sym::getAt, arguments, out);
  }
  // What a module's object counts it reaches by index alone, as a mesh deform modifier's mesh[1] or a mesh's face[1].
  if (answersOnlyByIndex(vm, object, name)) {
    return newValueOrMethod(cx, makeRef<ValueOrMethod>(object, name, kVoid).get(), out);
  }
  // A part that is no value on its own, as a 3D camera's fog or a particle system's emitter, is read as the object
  // that a chain of names reaches it through, so that its own properties are read and set there.
  const auto* view = dynamic_cast<ValueOrMethod*>(&object);
  const ValueObject* self = view && !view->indexedOnly() ? view->value().object() : &object;
  if (object.getDotProperty(vm, name, value) && !vm.failed() && value.isObject() && value.object() != self) {
    return jsb_ToJsValue(cx, value, out);
  }
  forget();
  if (!jsb_ThrowHostError(cx, vm)) return false;
  if (object.respondsTo(vm, name)) return getMethod(cx, name, out);
  // A name that the object neither reads nor answers is an error that the script can catch, as in Ormel; a read that
  // failed without one would end every script and handler under it without a word.
  zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  return jsb_ThrowHostError(cx, vm);
}

bool jsb_GenericSetProperty(JSContext* cx, const JS::Value& held, JS::HandleId id, JS::HandleValue value) {
  if (!objectIn(held)) return true;
  JsEngineState& engine = engineOf(cx);
  VmContext& vm = crossToOwner(cx, engine);
  const Symbol name = jsb_NameToSymbol(cx, engine, id);
  const std::optional<ScriptValue> given = jsb_ToGivenValue(cx, value);
  if (!given) return false;
  if (name == kNoSymbol) {
    const ScriptValue arguments[] = {objectIn(held), keyOf(cx, id), *given};
    JS::RootedValue ignored(cx);
    return jsb_SendMessage(cx, sym::setAt, arguments, &ignored);
  }
  if (!objectIn(held)->setProperty(vm, name, *given) && !vm.failed()) {
    zvq_SetError(vm, ScriptError::NoSuchProperty, name);
  }
  return jsb_ThrowHostError(cx, vm);
}

void jsb_GenericFinalize(const JS::Value& held) {
  if (objectIn(held)) releaseAfterCollection(objectIn(held));
}

constexpr OpenObjectHooks kGenericHooks = {jsb_GenericGetProperty, jsb_GenericSetProperty, jsb_GenericFinalize};

bool callValueOrMethod(JSContext* cx, const JS::Value& held, const JS::CallArgs& call) {
  const auto& view = *static_cast<const ValueOrMethod*>(objectIn(held));
  std::vector<ScriptValue> arguments = {&view.owner()};
  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
  call.rval().setUndefined();
  return jsb_SendMessage(cx, view.name(), arguments, call.rval());
}

constexpr OpenObjectHooks kValueOrMethodHooks = {jsb_GenericGetProperty, jsb_GenericSetProperty, jsb_GenericFinalize,
                                                 callValueOrMethod};

bool callPropertyView(JSContext* cx, const JS::Value& held, const JS::CallArgs& call) {
  const auto& view = *static_cast<const PropertyView*>(objectIn(held));
  std::vector<ScriptValue> arguments = {&view.owner()};
  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
  call.rval().setUndefined();
  return jsb_SendMessage(cx, view.name(), arguments, call.rval());
}

constexpr OpenObjectHooks kPropertyViewHooks = {jsb_GenericGetProperty, jsb_GenericSetProperty, jsb_GenericFinalize,
                                                callPropertyView};

bool newCallableView(JSContext* cx, PropertyView* view, JS::MutableHandleValue out) {
  out.setObjectOrNull(newOpenObject(cx, kPropertyViewHooks, JS::PrivateValue(view), engineOf(cx).genericPrototype));
  if (!out.isObject()) return false;
  view->AddRef();
  return true;
}

// What a name reaches by index alone is no method: it cannot be called.
bool newValueOrMethod(JSContext* cx, ValueOrMethod* view, JS::MutableHandleValue out) {
  const OpenObjectHooks& hooks = view->indexedOnly() ? kGenericHooks : kValueOrMethodHooks;
  out.setObjectOrNull(newOpenObject(cx, hooks, JS::PrivateValue(view), engineOf(cx).genericPrototype));
  if (!out.isObject()) return false;
  view->AddRef();
  return true;
}

}  // namespace

JSObject* jsb_NewGenericObject(JSContext* cx, ValueObject* object) {
  JSObject* wrapper = newOpenObject(cx, kGenericHooks, JS::PrivateValue(object), engineOf(cx).genericPrototype);
  if (wrapper && object) object->AddRef();
  return wrapper;
}

ValueObject* unwrapGenericObject(JSObject* object) {
  JS::Value held = heldBy(object, kGenericHooks);
  if (held.isUndefined()) held = heldBy(object, kValueOrMethodHooks);
  if (held.isUndefined()) held = heldBy(object, kPropertyViewHooks);
  return held.isUndefined() ? nullptr : objectIn(held);
}

ScriptValue genericValue(VmContext& vm, ValueObject& object) {
  if (const auto* view = dynamic_cast<const ValueOrMethod*>(&object)) return view->value();
  if (const auto* both = dynamic_cast<const ListAndPlace*>(&object)) return both->value();
  const auto* part = dynamic_cast<const PropertyView*>(&object);
  return part ? part->value(vm) : ScriptValue(&object);
}

}  // namespace ruvi
