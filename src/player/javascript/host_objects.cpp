/*
 * Puts the player's top-level objects on the JavaScript global object and carries out what scripts
 * do with them. Installation walks the table `kJsHostObjects` and furnishes an object for each row
 * with functions, getters and setters, and objects that are indexed with []. Nearly all of them
 * share a few native functions, which learn from the symbol stored in the called function which
 * built-in or property is meant. Arguments are converted on the way in, the built-in runs in the
 * owner's context, and a host failure becomes a JavaScript exception before the result is
 * converted back.
 */
#include "player/javascript/host_objects.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

#include "movie/cast/cast_lib.h"
#include "movie/cast/cast_table.h"
#include "platform/base/clock.h"
#include "player/javascript/crossing.h"
#include "player/javascript/host_vocabulary.h"
#include "player/javascript/open_object.h"
#include "player/records/script_env.h"
#include "script/builtins/language_builtins.h"
#include "script/collections/list.h"
#include "script/interpreter/invoke.h"
#include "script/trace/format_out.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// Scripts can neither overwrite nor delete what is defined with these, and do not meet it when
// they enumerate the object.
constexpr unsigned kFixed = JSPROP_READONLY | JSPROP_PERMANENT;

// The function is a template argument, so each one gets a plain JSNative of its own and no pointer
// has to be looked up when it is called.
template <bool (*function)(JSContext*, const JS::CallArgs&)>
bool native(JSContext* cx, unsigned count, JS::Value* values) {
  return function(cx, JS::CallArgsFromVp(count, values));
}

// Answers nothing when the host failed, with the failure already handed to JavaScript, so callers
// just return false. A built-in that leaves no result answers VOID.
std::optional<ScriptValue> callBuiltin(JSContext* cx, Symbol name, Arguments arguments) {
  ScriptValue result;
  zvq_CallBuiltinNested(crossToOwner(cx), name, arguments, &result);
  if (!jsb_ThrowHostError(cx)) return std::nullopt;
  return result.isNone() ? kVoid : result;
}

// `new plix("name", more)` finds the object by its first argument and sends it `new` with the rest.
bool construct(JSContext* cx, Symbol name, const JS::CallArgs& call) {
  // How many arguments go to the built-in that finds the object: none for `timeout` and `window`,
  // else the first if there is one. `new plix("a", 5)` calls plix("a") and sends `new` with 5,
  // while `new window("a")` calls window() and sends `new` with "a".
  const unsigned naming = name == sym::timeout || name == sym::window ? 0 : std::min(call.length(), 1u);
  std::vector<ScriptValue> arguments;
  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
  const auto maker = callBuiltin(cx, name, Arguments(arguments).first(naming));
  if (!maker) return false;
  // The receiver of a message is its first argument, so ["a", 5] becomes [5] and then [maker, 5].
  arguments.erase(arguments.begin(), arguments.begin() + naming);
  arguments.insert(arguments.begin(), *maker);
  // Only an object can be sent `new`. Any other answer of the built-in is itself the result, and
  // the remaining arguments go unused.
  if (!(maker->isObject() ? jsb_SendMessage(cx, sym::new_, arguments, call.rval())
                          : jsb_ToJsValue(cx, *maker, call.rval()))) {
    return false;
  }
  // A constructor must answer an object.
  call.rval().setObjectOrNull(call.rval().isNullOrUndefined() ? JS_NewPlainObject(cx) : JS::ToObject(cx, call.rval()));
  // Null here means that making or converting the object failed. Null and undefined were replaced
  // by an empty object above, and a primitive such as 5 by its wrapper.
  return call.rval().isObject();
}

// Stands behind each function word of the vocabulary, and behind the getters of words that end in
// (), which arrive here with no arguments.
bool jsb_CallNative(JSContext* cx, const JS::CallArgs& call) {
  const Symbol name = jsb_FunctionSymbol(call);
  if (call.isConstructing()) return construct(cx, name, call);
  std::vector<ScriptValue> arguments;
  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
  const auto result = callBuiltin(cx, name, arguments);
  return result && jsb_ToJsValue(cx, *result, call.rval());
}

// A top-level property that fails does not stop the script.
ScriptValue accessProperty(JSContext* cx, bool isSet, Symbol name, ScriptValue value) {
  VmContext& vm = crossToOwner(cx);
  bi_VmProperty(vm, isSet, name, value);
  // The failure is thrown and then reported on the spot, so the caller carries on with whatever
  // `value` holds.
  if (vm.failed() && !jsb_ThrowHostError(cx)) jsb_ReportError(cx, nullptr, false);
  return value;
}

// A read starts from 0, which is what the script sees if the property leaves the value untouched.
// The last check throws a host failure that still stands after the conversion.
bool jsb_GetMappedProperty(JSContext* cx, const JS::CallArgs& call) {
  return jsb_ToJsValue(cx, accessProperty(cx, false, jsb_FunctionSymbol(call), 0), call.rval()) &&
         jsb_ThrowHostError(cx);
}

bool jsb_SetMappedProperty(JSContext* cx, const JS::CallArgs& call) {
  // `get(0)` gives undefined when the setter is called without an argument. A value that cannot be
  // converted ends the call before the property is touched.
  const std::optional<ScriptValue> given = jsb_ToGivenValue(cx, call.get(0));
  if (!given) return false;
  accessProperty(cx, true, jsb_FunctionSymbol(call), *given);
  call.rval().setUndefined();
  return jsb_ThrowHostError(cx);
}

// The setter of writable words that end in (). Without a setter, an assignment in strict mode
// would throw a TypeError.
bool ignoreWrite(JSContext*, const JS::CallArgs& call) {
  call.rval().setUndefined();
  return true;
}

// Answers nothing for a kind that has no count here, and the caller then treats "count" as an
// ordinary key.
std::optional<int64_t> countOfIndexed(JSContext* cx, Symbol kind) {
  VmContext& vm = crossToOwner(cx);
  const auto lengthOf = [&](Symbol property) {
    const ScriptValue list = accessProperty(cx, false, property, kVoid);
    // A property that is not a list counts as empty.
    return val_AsList(list) ? val_ListCount(*val_AsList(list)) : 0;
  };
  const CastLibRecord* firstCast = envOf(vm) ? mov_GetCastLib(*envOf(vm)->movie, 1) : nullptr;
  switch (kind) {
    case sym::sprite:
    case sym::channel: return plr_ChannelCount(vm);
    case sym::member: return firstCast ? cast_GetLastMemberNumber(*firstCast) : 0;
    case sym::castLib: return plr_CastLibCount(vm);
    case sym::window: return lengthOf(sym::windowList);
    case sym::plix: return lengthOf(sym::plixList);
    case sym::sound: return 0;
    default: return std::nullopt;
  }
}

// Turns `_movie.member[3]` into member(3) and `_movie.member.intro` into member("intro"). `held`
// is the symbol number that `furnish` gave the object, and tells which built-in to call.
bool jsb_AccessGetProperty(JSContext* cx, const JS::Value& held, JS::HandleId id, JS::MutableHandleValue out) {
  const Symbol kind{held.toInt32()};
  out.setUndefined();
  // The engine itself asks for symbols, as when it converts the object to a primitive. They read
  // as undefined and never reach the built-in.
  if (id.isSymbol()) return true;
  if (!JS_IdToValue(cx, id, out)) return false;
  // `out` is already rooted, so it carries the key until the result takes its place.
  const ScriptValue key[] = {jsb_ToScriptValue(cx, out)};
  if (const auto count = key[0].text() == "count" ? countOfIndexed(cx, kind) : std::nullopt)
    return jsb_ToJsValue(cx, *count, out);
  const auto element = callBuiltin(cx, kind, key);
  return element && jsb_ToJsValue(cx, *element, out);
}

// There is no `set` hook, so writes are accepted and dropped. Each object keeps the address of
// these hooks, which therefore have to live as long as the program.
constexpr OpenObjectHooks kAccessHooks = {jsb_AccessGetProperty};

// The global object's ilk(x) is Ormel's, as a script calls it: an object is asked first, so a property list is a
// #list as well.
bool jsb_Ilk(JSContext* cx, const JS::CallArgs& call) {
  const Symbol host = jsb_FunctionSymbol(call);
  // Without arguments each object answers its own name, such as "_movie". With arguments, only the
  // one on `_global` goes on.
  if (call.length() == 0) return setText(cx, sym_GetName(host), call.rval());
  if (host != sym_NameStoreFind("_global")) return false;
  std::vector<ScriptValue> arguments;
  if (!appendArguments(cx, call, arguments)) return false;
  ScriptValue answer;
  if (arguments[0].isObject() &&
      zvq_SendNested(crossToOwner(cx), *arguments[0].object(), sym::ilk, arguments, &answer)) {
    return jsb_ThrowHostError(cx) && jsb_ToJsValue(cx, answer.isNone() ? kVoid : answer, call.rval());
  }
  // An object may fail without having answered the message. That failure has to be thrown before
  // the built-in runs.
  if (!jsb_ThrowHostError(cx)) return false;
  const auto result = callBuiltin(cx, sym::ilk, arguments);
  return result && jsb_ToJsValue(cx, *result, call.rval());
}

bool answer(const JS::CallArgs& call, double number) {
  call.rval().setNumber(number);
  return true;
}

// trace("a", 1) writes "// a 1 ", with a space after each argument.
bool trace(JSContext* cx, const JS::CallArgs& call) {
  std::string line = "// ";
  for (unsigned i = 0; i < call.length(); ++i) {
    JSString* text = JS::ToString(cx, call[i]);
    // A conversion that throws only leaves its argument out, and the exception is cleared below.
    // Failure with no exception pending means that the script is being ended, which has to be
    // passed on.
    if (!text && !JS_IsExceptionPending(cx)) return false;
    if (text) line += textOf(cx, text) + ' ';
    JS_ClearPendingException(cx);
  }
  // The line is an argument and not the format, so a percent sign in it is written as it stands.
  zvq_TraceOut(&crossToOwner(cx), "%s\n", line);
  call.rval().setUndefined();
  return jsb_ThrowHostError(cx);
}

// Returning false with no exception pending ends the script in a way that its own `catch` cannot
// stop. The run state tells the player how to go on.
template <RunState state>
bool stopWith(JSContext* cx, const JS::CallArgs&) {
  crossToOwner(cx).runState = state;
  return false;
}

bool ticks(JSContext*, const JS::CallArgs& call) { return answer(call, time_Ticks()); }

// The library has one version of the language, whatever a script asks for.
bool version(JSContext* cx, const JS::CallArgs& call) {
  int32_t& current = engineOf(cx).languageVersion;
  // Given an integer, it stores that and answers the number it replaces, so version(170) answers
  // the old number and the next version() answers 170.
  return answer(call, call.get(0).isInt32() ? std::exchange(current, call[0].toInt32()) : current);
}

// A double, so that differences of two readings can go below zero instead of wrapping as unsigned
// numbers would.
double bytesInUse(JSContext* cx) { return JS_GetGCParameter(cx, JSGC_BYTES); }

bool gc(JSContext* cx, const JS::CallArgs& call) {
  const double before = bytesInUse(cx);
  collectGarbage(cx);
  return answer(call, before - bytesInUse(cx));
}

// Scripts count in bytes and the engine's threshold in megabytes. 5000000 / 1048576 is cut to 4,
// and anything under one megabyte, or negative, becomes 1. The answer is the threshold from before
// the change, made a double before multiplying so that large values do not overflow.
bool gcMaxBytes(JSContext* cx, const JS::CallArgs& call) {
  constexpr int32_t kMegabyte = 1 << 20;
  const double threshold = static_cast<double>(JS_GetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD)) * kMegabyte;
  if (call.get(0).isInt32())
    JS_SetGCParameter(cx, JSGC_ALLOCATION_THRESHOLD, std::max(call[0].toInt32() / kMegabyte, 1));
  return answer(call, threshold);
}

bool gcBytes(JSContext* cx, const JS::CallArgs& call) { return answer(call, bytesInUse(cx)); }
bool gcLastBytes(JSContext* cx, const JS::CallArgs& call) { return answer(call, engineOf(cx).bytesAfterCollection); }
bool gcNumber(JSContext* cx, const JS::CallArgs& call) { return answer(call, JS_GetGCParameter(cx, JSGC_NUMBER)); }
bool gcMallocBytes(JSContext* cx, const JS::CallArgs& call) {
  // What has been added since the recorded collection: 3000 now against 1000 then gives 2000, and
  // 800 against 1000 gives 0.
  return answer(call, std::max(0.0, bytesInUse(cx) - engineOf(cx).bytesAfterCollection));
}

// A function carried out here rather than by an Ormel built-in. `object` has to match the name of
// a row in `kJsHostObjects`, or the function is never defined.
struct NativeRow {
  std::string_view object;
  const char* name;
  JSNative function;
};

constexpr NativeRow kNatives[] = {
    {"_global", "ticks", native<ticks>},
    {"_global", "trace", native<trace>},
    {"_global", "put", native<trace>},
    {"_global", "pass", native<stopWith<RunState::Pass>>},
    {"_global", "abort", native<stopWith<RunState::Stop>>},
    {"_system", "version", native<version>},
    {"_system", "gc", native<gc>},
    {"_system", "gcMaxBytes", native<gcMaxBytes>},
    {"_system", "gcMallocBytes", native<gcMallocBytes>},
    {"_system", "gcBytes", native<gcBytes>},
    {"_system", "gcLastBytes", native<gcLastBytes>},
    {"_system", "gcNumber", native<gcNumber>},
};

struct Word {
  std::string name;
  Symbol symbol;
  bool isCall;
};

// Reads "markerList=markerlist()" as the name `markerList`, the symbol `markerlist` and a call.
// One space parts two words, since a second one would yield an empty word.
std::vector<Word> wordsOf(std::string_view list) {
  std::vector<Word> words;
  while (!list.empty()) {
    std::string_view word = list.substr(0, list.find(' '));
    list.remove_prefix(std::min(list.size(), word.size() + 1));
    const bool isCall = word.ends_with("()");
    word = word.substr(0, word.find('('));
    const size_t equals = word.find('=');
    // Without an equals sign `equals` is npos, the largest value, and adding 1 wraps it to 0, so
    // the whole word serves as both name and symbol.
    words.push_back({std::string(word.substr(0, equals)), sym_NameStoreFind(word.substr(equals + 1)), isCall});
  }
  return words;
}

// Defines one thing after another on an object, and remembers whether all went well.
class Definer {
 public:
  // Belongs on the stack, because it roots the object. A null object counts as a failure from the
  // start, and after any failure nothing more is defined.
  Definer(JSContext* cx, JSObject* object) : cx_(cx), object_(cx, object), ok_(object != nullptr) {}

  void constant(const char* name, JSObject* value) {
    const JS::RootedObject rooted(cx_, value);
    // JSPROP_RESOLVING keeps the engine from asking the object's resolve hook about the name being
    // defined. That matters for `_movie`, whose hook would look for a handler of the movie.
    ok_ = ok_ && value && JS_DefineProperty(cx_, object_, name, rooted, kFixed | JSPROP_RESOLVING);
  }
  void property(const Word& word, bool writable) {
    const JSNative read = word.isCall ? native<jsb_CallNative> : native<jsb_GetMappedProperty>;
    // Rooted before the setter is made, since making another function may start a collection.
    const JS::RootedObject getter(cx_, jsb_NewHostFunction(cx_, read, word.symbol));
    const JSNative write = word.isCall ? native<ignoreWrite> : native<jsb_SetMappedProperty>;
    const JS::RootedObject setter(cx_, writable ? jsb_NewHostFunction(cx_, write, word.symbol) : nullptr);
    ok_ = ok_ && getter &&
          JS_DefineProperty(cx_, object_, word.name.c_str(), getter, setter,
                            JSPROP_ENUMERATE | JSPROP_PERMANENT | JSPROP_RESOLVING);
  }
  // Null after any failure. Passed as the value of an outer `constant`, as the installer does, it
  // makes the outer Definer fail too.
  JSObject* finished() const { return ok_ ? object_.get() : nullptr; }

 private:
  JSContext* cx_;
  JS::RootedObject object_;
  bool ok_;
};

JSObject* furnish(JSContext* cx, JSObject* object, const JsHostObjectRow& row) {
  Definer define(cx, object);
  define.constant("ilk", jsb_NewHostFunction(cx, native<jsb_Ilk>, sym_NameStoreFind(row.name), "ilk"));
  for (const NativeRow& each : kNatives) {
    if (each.object == row.name)
      define.constant(each.name, jsb_NewHostFunction(cx, each.function, kNoSymbol, each.name));
  }
  for (const Word& word : wordsOf(row.functions)) {
    const char* name = word.name.c_str();
    // JSFUN_CONSTRUCTOR is what lets a script write `new` before the function, which leads to
    // `construct`.
    define.constant(name, jsb_NewHostFunction(cx, native<jsb_CallNative>, word.symbol, name, JSFUN_CONSTRUCTOR));
  }
  for (const Word& word : wordsOf(row.readOnly)) define.property(word, false);
  for (const Word& word : wordsOf(row.writable)) define.property(word, true);
  for (const Word& word : wordsOf(row.indexed)) {
    // The symbol travels as a number, because an open object holds only a number or a private
    // pointer. `jsb_AccessGetProperty` turns it back.
    define.constant(word.name.c_str(), newOpenObject(cx, kAccessHooks, JS::Int32Value(symbolNumber(word.symbol)),
                                                     engineOf(cx).accessPrototype));
  }
  return define.finished();
}

}  // namespace

bool jsb_InstallHostObjects(JSContext* cx) {
  JsEngineState& engine = engineOf(cx);
  if (!installHostClasses(cx)) return false;
  Definer define(cx, engine.global);
  for (const JsHostObjectRow& row : kJsHostObjects) {
    const std::string_view name = row.name;
    // `_global` is the global object itself, which so gets a property that refers to itself:
    // member(1) and _global.member(1) reach the same function. `_movie` needs the class that
    // resolves the movie's handlers.
    JSObject* object = name == "_global"  ? engine.global.get()
                       : name == "_movie" ? newHandlerObject(cx)
                                          : JS_NewPlainObject(cx);
    define.constant(row.name, furnish(cx, object, row));
  }
  const ScriptValue menuBar = zvq_PushTopLevelObject(*engine.owner, sym_NameStoreFind("_menuBar"));
  // Not in the table, because the host makes it. If the host answers no object, scripts simply
  // find no `_menuBar`.
  if (menuBar.isObject()) define.constant("_menuBar", jsb_NewGenericObject(cx, menuBar.object()));
  // Whatever was listed while the global object was being furnished is forgotten, so that it is
  // not adopted as a script's variable.
  engine.newGlobals.clear();
  // Endless recursion is reported with this class, when there is no stack left to set it up.
  bool found = false;
  // Only the lookup counts, since it makes the engine set the class up. `found` is not read.
  return define.finished() && JS_HasProperty(cx, engine.global, "InternalError", &found);
}

}  // namespace ruvi
