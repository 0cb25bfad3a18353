// A script in JavaScript syntax looks like any other to the player: each of its top-level functions is a handler whose
// whole body calls that function. What is stored is the source, never the engine's own code, which could not be
// checked.
//
// Literal 0 holds the source behind `kJsSourceMark`; literal 1 stands for the scope, and literal 2 + n for function n.
#include <fmt/core.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/SourceText.h>

#include "platform/resources/resources.h"
#include "player/javascript/crossing.h"
#include "player/javascript/host_objects.h"
#include "player/javascript/javascript_module.h"
#include "script/compiler/compile.h"
#include "script/compiler/emitter.h"
#include "script/core/vocabulary.h"
#include "script/trace/upcalls.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

using LoadedScript = JsEngineState::LoadedScript;

constexpr int kScopeLiteral = 1;
constexpr int kFirstFunctionLiteral = 2;

std::shared_ptr<LoadedScript> loadedScriptOf(VmContext& vm, const ScriptBlock* block) {
  const auto& engine = vm.globals.javaScript;
  if (!engine || !block) return nullptr;
  const auto found = engine->scripts.find(block->serial());
  return found == engine->scripts.end() ? nullptr : found->second;
}

// ---- The movie's handlers

const ScriptNameEntry* findMovieHandler(VmContext& vm, Symbol name) {
  for (int position = 1; position <= plr_CastLibCount(vm); ++position) {
    const ScriptContextSlot* slot = vm.globals.slotAt(plr_CastLibNumberAt(vm, position) - 1);
    const NameIndex index = slot ? zvq_NameIndex(*slot, name) : -1;
    if (index >= 0 && slot->names[index].binding == NameBinding::MovieHandler) return &slot->names[index];
  }
  return nullptr;
}

bool jsb_CallHandlerNative(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  std::vector<ScriptValue> arguments;
  const ArraysGiven given(cx, call);
  if (!appendArguments(cx, call, arguments)) return false;
  ScriptValue result;
  zvq_CallNested(crossToOwner(cx), jsb_FunctionSymbol(call), arguments, &result);
  return jsb_ThrowHostError(cx) && jsb_ToJsValue(cx, result.isNone() ? kVoid : result, call.rval());
}

// Looks the handler up at every use, so that it follows the movie's scripts as they come and go.
bool getHandler(JSContext* cx, unsigned count, JS::Value* values) {
  const JS::CallArgs call = JS::CallArgsFromVp(count, values);
  VmContext& vm = *engineOf(cx).owner;
  const Symbol name = jsb_FunctionSymbol(call);
  const ScriptNameEntry* handler = findMovieHandler(vm, name);
  call.rval().setUndefined();
  if (const auto script = loadedScriptOf(vm, handler ? handler->script : nullptr)) {
    if (handler->index < std::ssize(script->functions)) call.rval().set(script->functions[handler->index].value());
  } else if (handler || vm.globals.methodObjects.find(name)) {
    call.rval().setObjectOrNull(jsb_NewHostFunction(cx, jsb_CallHandlerNative, name));
  }
  return !call.rval().isNull();
}

// Ormel ignores case, but a handler `date` must not hide `Date`, nor a built-in's namesake the built-in's variable.
bool resolveHandler(JSContext* cx, JS::HandleObject object, JS::HandleId id, bool* resolved) {
  JsEngineState& engine = engineOf(cx);
  const Symbol name = jsb_NameToSymbol(cx, id, false);
  if (name == kNoSymbol || !(findMovieHandler(*engine.owner, name) || engine.owner->globals.methodObjects.find(name)))
    return true;
  bool hides = false;
  if (textOf(cx, id.toString()) != sym_GetName(name) && !JS_HasPropertyById(cx, engine.global, id, &hides))
    return false;
  if (hides) return true;
  const JS::RootedObject getter(cx, jsb_NewHostFunction(cx, getHandler, name));
  *resolved = true;
  return getter && JS_DefinePropertyById(cx, object, id, getter, nullptr, JSPROP_RESOLVING);
}

constexpr JSClassOps kHandlerHooks = {.resolve = resolveHandler};
constexpr JSClass kHandlerClass = {"_movie", 0, &kHandlerHooks};

JSObject* jsb_MovieObject(VmContext& vm, JSContext* cx) {
  std::shared_ptr<JsMovieObject>& movie = vm.link->jsMovieObject;
  if (movie && movie->object()) return movie->object();
  const JS::RootedObject object(cx, newHandlerObject(cx));
  if (!object || !JS_DefineProperty(cx, object, "_movie_", object, JSPROP_READONLY | JSPROP_PERMANENT)) return nullptr;
  movie = std::make_shared<JsMovieObject>(engineOf(cx), JS::ObjectValue(*object));
  return object;
}

// ---- Compiling and loading

bool runTopLevel(JSContext* cx, JS::HandleObject scope, JS::HandleObject movie, const std::string& source,
                 uint64_t serial) {
  const std::string file = std::to_string(serial);
  JS::CompileOptions options(cx);
  // Compiled whole, so that a function knows its lines without compiling again.
  options.setFileAndLine(file.c_str(), 1).setNonSyntacticScope(true).setNoScriptRval(true).setForceFullParse();
  JS::SourceText<mozilla::Utf8Unit> text;
  if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) return false;
  const JS::RootedScript script(cx, JS::Compile(cx, options, text));
  JS::RootedObjectVector scopes(cx);
  return script && scopes.append(scope) && scopes.append(movie) && JS_ExecuteScript(cx, scopes, script);
}

// A top-level function of a script, and the line (from 0) on which it begins.
struct FoundFunction {
  Symbol name;
  int line;
};

int firstLineOf(JSContext* cx, JS::HandleValue function) {
  JSFunction* code = JS_ValueToFunction(cx, function);
  JSScript* script = code ? JS_GetFunctionScript(cx, JS::RootedFunction(cx, code)) : nullptr;
  if (!script) JS_ClearPendingException(cx);
  return script ? static_cast<int>(JS_GetScriptBaseLineNumber(cx, script)) - 1 : 0;
}

// Of two names that differ only in case, the first is the handler.
bool collectFunctions(JSContext* cx, JS::HandleObject scope, LoadedScript& script, std::vector<FoundFunction>& found) {
  JS::Rooted<JS::IdVector> ids(cx, JS::IdVector(cx));
  if (!JS_Enumerate(cx, scope, &ids)) return false;
  JS::RootedValue value(cx);
  for (size_t i = 0; i < ids.length(); ++i) {
    if (!JS_GetPropertyById(cx, scope, ids[i], &value)) return false;
    if (!ids[i].isString() || !value.isObject() || !JS_ObjectIsFunction(&value.toObject())) continue;
    const Symbol name = sym_NameStoreFind(textOf(cx, ids[i].toString()));
    if (std::ranges::count(found, name, &FoundFunction::name)) continue;
    found.push_back({name, firstLineOf(cx, value)});
    script.functions.emplace_back(engineOf(cx), value);
  }
  return true;
}

constexpr int kEngineCannotStartText = 5409;
constexpr int kEngineErrorNumber = 4;

// Why a script could not be compiled or loaded when the engine could not be entered, or it would be lost unseen: an
// engine that did not start (its library cannot set itself up, as when the process may not reserve the memory it
// needs), or an error raised on the way in, as when too little of the stack is left to enter it, while no handler
// runs whose report would name its line.
void reportUnloaded(VmContext& vm, ScriptBlock& block) {
  if (!vm.globals.javaScript && !vm.failed()) {
    zvq_SetLastErrorNumber(kEngineErrorNumber);
    plr_ReportError(vm, kRunErrorTexts, kEngineErrorNumber);
    plr_ReportErrorText(vm, &block, res_GetString(kEngineCannotStartText), "", "its library failed to start", true,
                        kEngineErrorNumber, -1);
    return;
  }
  if (!vm.failed() || vm.errorReported || vm.runningScript()) return;
  const int number = static_cast<int>(vm.error);
  zvq_SetLastErrorNumber(number);
  plr_ReportError(vm, kRunErrorTexts, number);
  plr_ReportErrorText(vm, &block, res_GetString(kRunErrorTexts + number), "", "", true, number, -1);
  // Told, it ends here: the next script to load meets the engine afresh, and is named in turn when it fails too.
  zvq_ClearError(vm);
  vm.errorReported = false;
}

// Runs the source, and answers its functions.
std::optional<std::vector<FoundFunction>> load(VmContext& vm, ScriptBlock& block, std::string_view source) {
  const JsEntry entry(vm);
  if (!entry) {
    reportUnloaded(vm, block);
    return std::nullopt;
  }
  JSContext* cx = entry.cx();
  const JS::RootedObject movie(cx, jsb_MovieObject(vm, cx));
  const JS::RootedObject scope(cx, movie ? JS_NewPlainObject(cx) : nullptr);
  if (!scope) return std::nullopt;
  const auto script = std::make_shared<LoadedScript>(
      LoadedScript{&block, std::make_unique<JsRoot>(entry.engine(), JS::ObjectValue(*scope))});
  entry.engine().scripts[block.serial()] = script;

  const RunState before = vm.runState;
  std::vector<FoundFunction> found;
  if (runTopLevel(cx, scope, movie, wellFormed(source), block.serial()) && collectFunctions(cx, scope, *script, found))
    return found;
  jsb_ReportError(cx, &block, true);
  vm.runState = before;
  entry.engine().scripts.erase(block.serial());
  return std::nullopt;
}

// The whole body stands on the function's first line.
void emitHandler(CompileState& state, const FoundFunction& found) {
  const int function = static_cast<int>(state.script.literals.size());
  state.script.literals.push_back({LiteralType::Integer, function});
  ocmp_BeginHandler(state, found.name);
  ocmp_EmitOp(state, Opcode::PushLit, kScopeLiteral, 1);
  ocmp_EmitOp(state, Opcode::PushLit, function, 1);
  ocmp_EmitByte(state, Opcode::JsCall, -2);
  ocmp_EndHandler(state);
  state.script.handlers.back().firstLine = found.line;
}

std::optional<ScriptValue> callHandler(const JsEntry& entry, const LoadedScript& script, int64_t index, JSObject* self,
                                       Arguments arguments, size_t ownFrames = 0) {
  const JS::RootedObject receiver(entry.cx(), self);
  const JS::RootedValue function(entry.cx(), script.functions[index].value());
  return callFunction(entry, receiver, function, arguments, script.block, ownFrames);
}

// ---- Instances

// Its object inherits the script's functions and variables.
class JsInstance final : public JsBackedObject {
 public:
  JsInstance(JsEngineState& engine, JSObject& object, ScriptBlock& block)
      : JsBackedObject(engine, object), script(&block) {}

  Symbol ilk(VmContext&) const override { return sym::instance; }
  // As an instance of an Ormel script writes itself.
  void writeText(VmContext& vm, std::string& out) const override {
    out += fmt::format("<instance \"{}\" {}>", win_LocateScriptInMovies(vm, *script).memberName, serial());
  }

  bool handleMessage(ScriptCall& call) override {
    if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
    const int index = zvq_HandlerIndex(*script, call.message == sym::new_ ? sym::birth : call.message);
    const auto loaded = loadedScriptOf(call.vm, script.get());
    if (index < 0 || !object() || !loaded || index >= std::ssize(loaded->functions)) return false;
    const JsEntry entry(call.vm);
    if (!entry) return false;
    const auto result = callHandler(entry, *loaded, index, object(), call.arguments());
    const bool bornSilently = call.message == sym::new_ && result && result->isVoid();
    return finishMessage(call, bornSilently ? ScriptValue(this) : result);
  }
  // Its script's functions are its handlers, which are messages to it as an Ormel instance's are, not properties:
  // so sprite(1).bump(2) from JavaScript sends bump to the sprite's behaviours with the instance first.
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override {
    if (zvq_HandlerIndex(*script, name) >= 0 && !hasProperty(vm, name, true)) return false;
    if (JsBackedObject::getProperty(vm, name, out)) return true;
    // A property that it has but that holds nothing, as one the score gave as VOID, reads as VOID, as an Ormel
    // instance's does, rather than as a name it lacks.
    if (vm.failed() || !hasProperty(vm, name)) return false;
    out = kVoid;
    return true;
  }
  // Like an Ormel instance, it has only the properties that its script declares or that it was given.
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override {
    return hasProperty(vm, name) && JsBackedObject::setProperty(vm, name, value);
  }
  void addProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
    JsBackedObject::setProperty(vm, name, value);
  }

  const Ref<ScriptBlock> script;
};

}  // namespace

JSObject* newHandlerObject(JSContext* cx) { return JS_NewObject(cx, &kHandlerClass); }
bool isHandlerObject(JSObject& object) { return JS::GetClass(&object) == &kHandlerClass; }

void compileScript(CompileState& state) {
  ScriptBlock& script = state.script;
  const auto functions = load(state.vm, script, state.lexer.source);
  if (!functions) {
    script.flags &= ~kScriptJavaScript;
    state.error = CompileError::OutsideHandler;
    return;
  }
  script.literals = {{LiteralType::Data, std::string(kJsSourceMark).append(state.lexer.source)},
                     {LiteralType::Integer, kScopeLiteral}};
  for (const FoundFunction& function : *functions) emitHandler(state, function);
  script.flags |= kScriptModernSyntax;
}

void loadCompiledScript(VmContext& vm, ScriptBlock& script, int) {
  const std::string_view stored = script.literals.empty() ? "" : script.literals[0].value.text();
  if (!stored.starts_with(kJsSourceMark) || !load(vm, script, stored.substr(kJsSourceMark.size())))
    script.flags &= ~kScriptJavaScript;
}

void unloadScript(VmContext& vm, ScriptBlock& script) {
  if (vm.globals.javaScript) vm.globals.javaScript->scripts.erase(script.serial());
}

ScriptValue callFunctionOp(VmContext& vm, const ScriptValue&, const ScriptValue& function) {
  const auto script = loadedScriptOf(vm, vm.runningScript());
  const int64_t index = function.isInteger() && function.integer() >= kFirstFunctionLiteral
                            ? function.integer() - kFirstFunctionLiteral
                            : -1;
  if (!script || index < 0 || index >= std::ssize(script->functions)) {
    vm.runState = RunState::Stop;
    return {};
  }
  std::vector<ScriptValue> arguments;
  for (int32_t i = 0; i < vm.frame()->argumentCount; ++i) arguments.push_back(vm.frame()->argument(i));
  // The function runs in the handler that calls it here.
  const JsEntry entry(vm);
  return entry ? callHandler(entry, *script, index, script->scope->object(), arguments, 1).value_or(ScriptValue())
               : ScriptValue();
}

ScriptValue newScriptInstance(VmContext& vm, ScriptBlock& script) {
  const auto loaded = loadedScriptOf(vm, &script);
  if (!loaded) return val_NewScriptInstance(vm, script);
  const JsEntry entry(vm);
  if (!entry) return kVoid;
  const JS::RootedObject scope(entry.cx(), loaded->scope->object());
  JSObject* object = JS_NewObjectWithGivenProto(entry.cx(), nullptr, scope);
  return object ? ScriptValue(makeRef<JsInstance>(entry.engine(), *object, script)) : kVoid;
}

void addInstanceProperty(VmContext& vm, ValueObject& object, Symbol name, const ScriptValue& value) {
  if (auto* instance = dynamic_cast<JsInstance*>(&object)) {
    instance->addProperty(vm, name, value);
  } else {
    object.setProperty(vm, name, value);
  }
}

ScriptBlock* instanceScript(ValueObject& object) {
  const auto* instance = dynamic_cast<JsInstance*>(&object);
  return instance ? instance->script.get() : nullptr;
}

}  // namespace ruvi
