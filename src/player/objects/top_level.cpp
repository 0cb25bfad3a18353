/*
 * Gives scripts their top-level objects and routes the messages and properties sent to them. A row
 * of kClasses holds what sets one object apart: its property handler, its built-ins, its indexed
 * collections and a function for other messages. TopLevelObject is one class that acts on
 * whichever row it was made from. plr_CreateTopLevelObjects stores the objects in row order and
 * topLevelObject finds them by row position, so nothing is found before creation or after release.
 * Constructor objects are separate: they pass `new` on to zvq_NewObjectByType.
 */
#include "player/objects/top_level.h"

#include "platform/input/input_state.h"
#include "player/javascript/bindings.h"
#include "player/members/cast_lib_object.h"
#include "player/members/member_lookup.h"
#include "player/members/member_object.h"
#include "player/members/script_members.h"
#include "player/objects/top_level_properties.h"
#include "player/objects/touch_object.h"
#include "player/sprites/sprite_object.h"
#include "player/windows/window_list.h"
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/core/conversions.h"
#include "script/interpreter/frames.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/run.h"
#include "script/interpreter/variables.h"
#include "script/modules/plix_modules.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"
#include "script/values/class_support.h"
#include "script/values/menu.h"
#include "script/values/timeout.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

constexpr int kObjectFormat = 2272;

// The methods that are the built-in of the same name.
// clang-format off
constexpr Symbol kPlayerBuiltins[] = {
    sym::installMenu, sym::quit, sym::updateStage, sym::alert, sym::open, sym::cursor, sym::windowPresent, sym::setPref,
    sym::getPref, sym::externalParamName, sym::externalParamValue, sym::appMinimize, sym::flushInputEvents};
// A name listed here is taken before movieMessage sees it, so such a call does not go through
// obj_ForwardToMovieHandler.
constexpr Symbol kMovieBuiltins[] = {
    sym::go, sym::goLoop, sym::goNext, sym::goPrevious, sym::halt, sym::abort, sym::pass, sym::call, sym::callAncestor,
    sym::marker, sym::rollover, sym::constrainH, sym::constrainV, sym::delay, sym::printFrom, sym::startTimer,
    sym::updateStage, sym::puppetSprite, sym::puppetTempo, sym::puppetTransition, sym::puppetPalette, sym::preload,
    sym::unload, sym::preloadMovie, sym::unloadMovie, sym::preloadMember, sym::unloadMember, sym::ramNeeded,
    sym::saveMovie, sym::getNthFileNameInFolder, sym::beginRecording, sym::endRecording, sym::clearFrame,
    sym::updateFrame, sym::duplicateFrame, sym::deleteFrame, sym::insertFrame, sym::finishIdleLoad, sym::cancelIdleLoad,
    sym::idleLoadDone, sym::stopEvent, sym::sendSprite, sym::sendAllSprites, sym::frameReady};
constexpr Symbol kKeyBuiltins[] = {sym::keyPressed};
constexpr Symbol kSoundBuiltins[] = {sym::beep, sym::puppetSound, sym::soundBusy};
constexpr Symbol kSystemBuiltins[] = {
    sym::time, sym::date, sym::ticks, sym::restart, sym::shutDown, sym::getInstalledCharSets, sym::getSystemCharSet,
    sym::isCharSetInstalled};
constexpr Symbol kGlobalBuiltins[] = {sym::showGlobals, sym::clearGlobals};

// A call offers itself to its first argument. These are about the object, and no calls of movie handlers.
constexpr Symbol kLanguageMessages[] = {
    sym::string, sym::integerp, sym::vectorp, sym::objectp, sym::floatp, sym::picturep, sym::return_, sym::put,
    sym::symbolp, sym::voidp, sym::listp, sym::list, sym::trace, sym::getProp, sym::getPropRef, sym::setProp,
    sym::count};
// clang-format on

constexpr std::pair<Symbol, EventType> kGestures[] = {
    {sym::swipeRightGesture, EventType::SwipeRight},
    {sym::swipeLeftGesture, EventType::SwipeLeft},
    {sym::swipeUpGesture, EventType::SwipeUp},
    {sym::swipeDownGesture, EventType::SwipeDown},
    {sym::tapGesture, EventType::Tap},
    {sym::doubleTapGesture, EventType::DoubleTap},
    {sym::longPressGesture, EventType::LongPress},
    {sym::rotateGesture, EventType::Rotation},
    {sym::pinchGesture, EventType::Pinch},
};

// `object.name[key]` is the built-in `name(key)`, or the element `key` of the property where that is an accessor with
// rules of its own, and `object.name.count` is counted here.
struct Collection {
  // This is matched against the second argument of the message, and is also the built-in that gets
  // the key when `accessor` is null.
  Symbol name;
  int64_t (*count)(VmContext&);  // null leaves it to the value of the property
  ScriptValue (*accessor)() = nullptr;
};

int64_t channelCount(VmContext& vm) { return plr_ChannelCount(vm); }

// The window list is asked for only when there is a script environment; without one the count is
// 0.
constexpr Collection kPlayerCollections[] = {
    {sym::sound, [](VmContext&) -> int64_t { return 0; }},
    {sym::window, [](VmContext& vm) { return envOf(vm) ? val_ListCount(*val_AsList(windowList(vm))) : 0; }},
    {sym::plix, [](VmContext& vm) -> int64_t { return std::ssize(plixModules(vm)); }},
};
// `_movie.member.count` counts the members of cast library 1 alone. `script` has no counter, so
// collectionMessage declines its `count`; movieMessage declines it too, because `count` is in
// kLanguageMessages.
constexpr Collection kMovieCollections[] = {
    {sym::sprite, &channelCount, [] { return obj_NewSpriteObject(kAccessorNumber); }},
    {sym::channel, &channelCount, [] { return obj_NewChannelObject(kAccessorNumber); }},
    {sym::member, [](VmContext& vm) -> int64_t { return plr_MemberCountOfCastLib(vm, 1); }, &obj_NewMemberAccessor},
    {sym::castLib, [](VmContext& vm) -> int64_t { return plr_CastLibCount(vm); }, &obj_NewCastLibAccessor},
    {sym::script, nullptr},
};
// With three touches of which one has moved, the counts are 3 and 1. Neither row has an accessor,
// so an index goes to the built-in of the same name.
constexpr Collection kTouchCollections[] = {
    {sym::alltouches, [](VmContext&) -> int64_t { return std::ssize(touch_List()); }},
    {sym::lastMoved, [](VmContext&) -> int64_t { return std::ranges::count_if(touch_List(), &TouchRecord::moved); }},
};

// Removes the first argument `count` times, the rest moving down each time, and stops early when
// none are left. With a count of 2, (_player, #window, "a") becomes ("a").
void obj_DropLeadingArgs(ScriptCall& call, int count) {
  for (; count > 0 && call.has(1); --count) call.removeArgument(1);
}

// A function that a module declares global comes before the built-in.
bool obj_ForwardToBuiltin(ScriptCall& call, Symbol name, int dropped) {
  // `dropped` is how many leading arguments belong to the object syntax and not to the built-in: 1
  // for `object.name(...)`, 2 for `object.name[key]`.
  VmGlobals& globals = call.vm.globals;
  const ScriptValue* found = globals.methodObjects.find(name);
  const Ref<ValueObject> module = found ? found->object() : nullptr;
  // This must come before any argument is dropped, so that a call refused here can still be
  // offered elsewhere as it arrived.
  if (!module && !globals.builtinIndexes.contains(name)) return false;
  obj_DropLeadingArgs(call, dropped);
  // A module that declines without an error lets the built-in have the call. An error counts as
  // handled, so that the built-in does not run after it.
  if (module && (call.forward(*module, name) || call.failed())) return true;
  // The call may have come in under another message, such as getProp or newMember, and the
  // built-in is chosen by the message.
  call.message = name;
  if (!callBuiltinNamed(call)) call.fail(ScriptError::HandlerNotDefined, name);
  return true;
}

// The object is removed so that the handler gets only the arguments the script wrote. Once
// forwarded, the call counts as handled, whatever became of it.
bool obj_ForwardToMovieHandler(ScriptCall& call) {
  if (call.receiverAlone || std::ranges::count(kLanguageMessages, call.message)) return false;
  obj_DropLeadingArgs(call, 1);
  zvq_CallBySymbolNoObject(call);
  return true;
}

// `_movie.sprite[3]` arrives as getProp with the arguments (_movie, #sprite, 3), and
// `_movie.sprite.count` as count with (_movie, #sprite). False leaves the message to the row's
// otherMessage.
bool collectionMessage(std::span<const Collection> collections, ScriptCall& call) {
  const bool indexes = call.message == sym::getProp || call.message == sym::getPropRef;
  if (collections.empty() || !(indexes || (call.message == sym::count && call.has(2)))) return false;
  if (indexes && !call.has(3)) return call.answer(call.fail(ScriptError::WrongArgumentCount));
  const Collection* collection = findRow(collections, call.symbol(2));
  // An unknown name is left to others, unless reading the second argument as a symbol has already
  // failed.
  if (!collection) return call.failed();
  // The accessor is asked only for a single key. With more arguments the call goes to the
  // built-in, which gets them all.
  if (indexes && collection->accessor && call.count() == 3) {
    const ScriptValue accessor = collection->accessor();
    const ScriptValue arguments[] = {accessor, call[3]};
    ScriptValue element;
    zvq_SendNested(call.vm, *accessor.object(), sym::getAt, arguments, &element);
    // If getAt gave no element, the script still gets an answer, void.
    return call.answer(element.isNone() ? kVoid : element);
  }
  if (indexes) return obj_ForwardToBuiltin(call, collection->name, 2);
  // Without a counter this is false, which leaves counting to the value of the property.
  return collection->count && call.answer(collection->count(call.vm));
}

// `newMember` is the built-in `new` without the object: `_movie.newMember(#bitmap)` becomes
// `new(#bitmap)`. Other messages are offered to the movie's handlers.
bool movieMessage(ScriptCall& call) {
  return call.message == sym::newMember ? obj_ForwardToBuiltin(call, sym::new_, 1) : obj_ForwardToMovieHandler(call);
}

// `_sound.channel(2)` becomes `sound(2)`.
bool soundMessage(ScriptCall& call) {
  return call.message == sym::channel && obj_ForwardToBuiltin(call, sym::sound, 1);
}

// Unloading when JavaScript is not loaded does nothing and still answers void, so a script may ask
// twice.
bool systemMessage(ScriptCall& call) {
  if (call.message != sym::jsunload) return false;
  if (call.vm.globals.javaScript) jsb_Shutdown(call.vm);
  return call.answer(kVoid);
}

// registerGesture takes a property list from gesture name to handler name, such as [#tapGesture:
// #onTap]. An argument that is no property list registers nothing and raises no error here.
bool touchesMessage(ScriptCall& call) {
  if (call.message != sym::registerGesture) return obj_ForwardToMovieHandler(call);
  const PropListObject* handlers = val_AsPropList(call[2]);
  if (!handlers) return call.answer(kVoid);
  for (const PropPair& pair : handlers->pairs) {
    const auto name = val_ToSymbol(call.vm, pair.key);
    const auto handler = val_ToSymbol(call.vm, pair.value);
    for (const auto& [gesture, type] : kGestures) {
      // A pair with an unknown gesture, or a value that gives no symbol, is passed over and the
      // pairs after it are still registered.
      if (name == gesture && handler) gesture_Register(type, symbolNumber(*handler));
    }
  }
  return call.answer(kVoid);
}

// Writes switch on kNoSymbol and so always reach obj_HandleMovieProp. Only reads give the
// accessors, which carry no number of their own and wait for an index.
bool movieProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  switch (isSet ? kNoSymbol : name) {
    case sym::sprite: value = obj_NewSpriteObject(kAccessorNumber); return true;
    case sym::channel: value = obj_NewChannelObject(kAccessorNumber); return true;
    case sym::member: value = obj_NewMemberAccessor(); return true;
    case sym::castLib: value = obj_NewCastLibAccessor(); return true;
    default: return obj_HandleMovieProp(vm, isSet, name, value);
  }
}

// As in movieProperty, a write skips the special names. Any name not handled here falls back to
// the properties of the movie.
bool touchesProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  switch (isSet ? kNoSymbol : name) {
    case sym::count: value = touch_List().size(); return true;
    case sym::alltouches: value = obj_NewTouchObject(kAccessorNumber, TouchKind::All); return true;
    case sym::lastMoved: value = obj_NewTouchObject(kAccessorNumber, TouchKind::Moved); return true;
    default: return obj_HandleMovieProp(vm, isSet, name, value);
  }
}

// Every property of the menu bar is read-only, the names of its menus as much as its count.
bool menuProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  if (isSet) {
    zvq_SetError(vm, ScriptError::CannotSetProperty, name);
  } else {
    // The handler is not told which object it serves, so it looks up the menu bar again. That
    // relies on plr_CreateTopLevelObjects having run.
    value = menuBarProperty(vm, *topLevelObject(vm, sym::_menuBar).object(), name);
  }
  return true;
}

// Every name is accepted, for reading and writing, so `_global` never reports a property as
// missing.
bool globalProperty(VmContext& vm, bool isSet, Symbol name, ScriptValue& value) {
  if (isSet) {
    zvq_SetGlobal(vm, name, value);
  } else {
    value = zvq_GetGlobal(vm, name);
  }
  return true;
}

// The defaults let a row stop after the property handler: an empty span matches no message, and a
// null otherMessage is not called.
struct TopLevelClass {
  Symbol name;
  bool (*property)(VmContext&, bool isSet, Symbol, ScriptValue&);
  std::span<const Symbol> builtins = {};
  std::span<const Collection> collections = {};
  bool (*otherMessage)(ScriptCall&) = nullptr;
};

// The position of a row is also the index of its object in `topLevelObjects`. The rows must
// outlive the objects, which keep a reference to theirs.
constexpr TopLevelClass kClasses[] = {
    {sym::_player, &obj_HandlePlayerProp, kPlayerBuiltins, kPlayerCollections},
    {sym::_movie, &movieProperty, kMovieBuiltins, kMovieCollections, &movieMessage},
    {sym::_key, &obj_HandleKeyProp, kKeyBuiltins},
    {sym::_mouse, &obj_HandleMouseProp},
    {sym::_sound, &obj_HandleSoundProp, kSoundBuiltins, {}, &soundMessage},
    {sym::_system, &obj_HandleSystemProp, kSystemBuiltins, {}, &systemMessage},
    {sym::_menuBar, &menuProperty, {}, {}, &menuBarMessage},
    {sym::_global, &globalProperty, kGlobalBuiltins},
    {sym::_accelerometer, &obj_HandleAccelerometerProp},
    {sym::_touches, &touchesProperty, {}, kTouchCollections, &touchesMessage},
    {sym::_gyroscope, &obj_HandleGyroscopeProp},
};

class TopLevelObject final : public ValueObject {
 public:
  explicit TopLevelObject(const TopLevelClass& row) : class_(row) {}

  Symbol ilk(VmContext&) const override { return class_.name; }
  void writeText(VmContext& vm, std::string& out) const override { obj_TopLevelWriteText(vm, *this, out); }

  // The built-ins come before the collections, and those before otherMessage. A listed built-in
  // ends the search even if it could not be forwarded.
  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    if (std::ranges::count(class_.builtins, call.message)) return obj_ForwardToBuiltin(call, call.message, 1);
    return collectionMessage(class_.collections, call) || (class_.otherMessage && class_.otherMessage(call));
  }

  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    return class_.property(vm, false, name, out);
  }

  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    // The property handlers use one reference for input and output, so they get a copy and the
    // caller's value stays as it was.
    ScriptValue written = value;
    return class_.property(vm, true, name, written);
  }

 private:
  const TopLevelClass& class_;
};

// What `window()` and `timeout()` answer: something to send `new` to.
class Constructor final : public ValueObject {
 public:
  explicit Constructor(Symbol type) : type_(type) {}

  Symbol ilk(VmContext&) const override { return sym::new_; }
  void writeText(VmContext& vm, std::string& out) const override { obj_TopLevelWriteText(vm, *this, out); }

  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    if (call.message != sym::new_) return false;
    // `timeout().new("t", 100)` arrives as `new` with the constructor as first argument. Without
    // it, and with the type as message, the call reads as `timeout("t", 100)`, the form
    // zvq_NewObjectByType expects.
    obj_DropLeadingArgs(call, 1);
    call.message = type_;
    return call.answer(zvq_NewObjectByType(call));
  }

 private:
  const Symbol type_;
};

}  // namespace

// This looks only at the table, so it is true even while the objects themselves do not exist.
bool obj_IsTopLevelSymbol(Symbol name) { return findRow(kClasses, name) != nullptr; }

// The order must stay that of kClasses, because topLevelObject indexes by it.
void plr_CreateTopLevelObjects(VmContext& vm) {
  for (const TopLevelClass& row : kClasses) vm.globals.topLevelObjects.push_back(makeRef<TopLevelObject>(row));
}

void plr_ReleaseTopLevelObjects(VmContext& vm) { vm.globals.topLevelObjects.clear(); }

// `_key` is the third row and so is found at index 2. The size check gives none when the list is
// empty, before creation or after release.
ScriptValue topLevelObject(VmContext& vm, Symbol name) {
  const TopLevelClass* row = findRow(kClasses, name);
  const std::vector<ScriptValue>& objects = vm.globals.topLevelObjects;
  return row && row - kClasses < std::ssize(objects) ? objects[row - kClasses] : ScriptValue();
}

// TopLevelObject and Constructor share this text; the name in it comes from the object's ilk, so a
// constructor shows as `new`.
void obj_TopLevelWriteText(VmContext& vm, const ValueObject& object, std::string& out) {
  appendResourceText(vm, out, kObjectFormat, sym_GetName(object.ilk(vm)), object.refCount(), object.serial());
}

// Only a name outside kClasses is an error. A known name whose object has not been created gives
// none, without an error.
ScriptValue zvq_PushTopLevelObject(VmContext& vm, Symbol name) {
  if (!obj_IsTopLevelSymbol(name)) zvq_RaiseError(vm, ScriptError::General);
  return topLevelObject(vm, name);
}

// Unlike topLevelObject, this makes a new Constructor at each call and does not check the type. A
// type that cannot be made is reported when `new` is sent.
ScriptValue plr_TopLevelObject(VmContext&, Symbol name) { return makeRef<Constructor>(name); }

// The message must already be the type and the arguments those of the new object, as Constructor
// arranges.
ScriptValue zvq_NewObjectByType(ScriptCall& call) {
  switch (call.message) {
    case sym::timeout: return bi_TimeoutLookup(call, {.create = true, .setUp = true});
    case sym::script: return obj_NewScriptInstance(call);
    case sym::window: return findOrMakeWindow(call);
    case sym::plix: return plix_NewByName(call);
    default: return call.fail(ScriptError::HandlerNotDefined, call.message);
  }
}

}  // namespace ruvi
