// What a name means when it is called: a movie handler, a method object or a built-in.
#include "script/collections/list.h"
#include "script/collections/prop_list.h"
#include "script/core/conversions.h"
#include "script/interpreter/frames.h"
#include "script/interpreter/run.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// Walks the type letters that follow the count in a signature, one per argument, and stops at the
// first argument that was not given, so trailing ones may be left out. Letters other than `o` and
// `d` are not checked.
void checkUnpackedArguments(ScriptCall& call, std::string_view types) {
  for (int position = 1; position <= std::ssize(types) && call.has(position); ++position) {
    const ScriptValue& argument = call[position];
    const char type = types[position - 1];
    if (type == 'o' && !argument.isNative()) call.fail(ScriptError::ObjectExpected, argument);
    if (type == 'd' && !argument.isNumber()) call.fail(ScriptError::IntegerExpected, argument);
    // A float is replaced in the call itself, so the built-in finds an integer there: 3.7 arrives
    // as 3.
    if (type == 'd' && argument.isFloat()) call.replaceArgument(position, truncateToInt32(argument.floating()));
  }
}

// Reads a signature as kind, count digit, type letters. `d2do` needs a result to be wanted, passes
// 2 to expectCount, then wants a number and an object. An empty signature counts as `*` and checks
// nothing. The letters are looked at only for the kinds `d` and `o`, and only once the count has
// passed.
bool matchesSignature(ScriptCall& call, std::string_view signature) {
  const char kind = signature.empty() ? '*' : signature[0];
  if (kind != '-' && kind != '*' && !call.wantsResult) {
    call.fail(ScriptError::CommandNotDefined, call.message);
  } else if (signature.size() > 1 && signature[1] >= '0' && signature[1] <= '9' &&
             call.expectCount(signature[1] - '0')) {
    if (kind == 'd' || kind == 'o') checkUnpackedArguments(call, signature.substr(2));
  }
  return !call.failed();
}

// Reached when nothing took the name. A list method gets an error that speaks of lists, and the
// four that work with keys one that speaks of property lists.
ScriptError undefinedNameError(Symbol name) {
  if (!isListMethod(name)) return ScriptError::HandlerNotDefined;
  const bool needsKeys = name == sym::addProp || name == sym::getProp || name == sym::getPropAt || name == sym::setProp;
  return needsKeys ? ScriptError::NotDefinedForPropList : ScriptError::NotDefinedForList;
}

// Asks the castLibs in the order of their positions, and the first with a movie handler of that
// name wins. `skipped` is a slot whose own entry the caller has already seen not to be a movie
// handler.
bool callAnyMovieHandler(ScriptCall& call, const ScriptContextSlot* skipped) {
  VmContext& vm = call.vm;
  const int count = plr_CastLibCount(vm);
  for (int position = 1; position <= count; ++position) {
    const ScriptContextSlot* slot = vm.globals.slotAt(plr_CastLibNumberAt(vm, position) - 1);
    if (slot && slot != skipped && zvq_CallMovieHandlerBySymbol(call, *slot)) return true;
  }
  // Without a movie there is still the context that scripts are compiled into.
  return count == 0 && zvq_CallMovieHandlerBySymbol(call, vm.castLib());
}

}  // namespace

// If the signature does not match, the function is not run and the result stays as it was; the
// error is left in the call.
void zvq_CallBuiltin(ScriptCall& call, int builtinIndex) {
  const BuiltinRecord& builtin = call.vm.globals.builtins[builtinIndex];
  if (builtinIndex >= call.vm.globals.languageBuiltinCount) call.vm.interruptBudget = 0;
  call.subcode = builtin.subcode;
  if (matchesSignature(call, builtin.signature)) call.result = builtin.function(call);
}

// The answer tells whether the name is a built-in, not whether it succeeded; for that the caller
// must look at the call.
bool callBuiltinNamed(ScriptCall& call) {
  const auto& indexes = call.vm.globals.builtinIndexes;
  const auto found = indexes.find(call.message);
  if (found != indexes.end()) zvq_CallBuiltin(call, found->second);
  return found != indexes.end();
}

bool zvq_CallMovieHandlerBySymbol(ScriptCall& call, const ScriptContextSlot& slot) {
  const NameIndex name = zvq_NameIndex(slot, call.message);
  if (name < 0 || slot.names[name].binding != NameBinding::MovieHandler) return false;
  call.enter(*slot.names[name].script, slot.names[name].index);
  return true;
}

// Tries movie handlers, then a method object, then the language's own built-ins. False means that
// no one answered, and no error is raised here for that.
bool zvq_AnswerMissingProperty(ScriptCall& call) {
  // A list, a rect or a point answers its own methods, as it does when they are called: [3, 1].max is 3, as max([3, 1])
  // is, where the language's max of one value would be the list.
  const ScriptValue& self = call[1];
  if ((val_AsList(self) || val_AsPropList(self)) && self.object()->respondsTo(call.vm, call.message) &&
      offerToFirstArgument(call))
    return true;
  if (callAnyMovieHandler(call, nullptr)) return true;
  const VmGlobals& globals = call.vm.globals;
  if (const ScriptValue* method = globals.methodObjects.find(call.message); method && method->isObject()) {
    if (call.forward(*method->object(), call.message) || call.failed()) return true;
  }
  const auto found = globals.builtinIndexes.find(call.message);
  // Built-ins from languageBuiltinCount on do not answer for a property.
  if (found == globals.builtinIndexes.end() || found->second >= globals.languageBuiltinCount) return false;
  const std::string_view signature = globals.builtins[found->second].signature;
  // The object is already the first argument, so a built-in with a count of 0 is passed over
  // without being called.
  if (signature.size() > 1 && signature[1] == '0') return false;
  zvq_CallBuiltin(call, found->second);
  return true;
}

// False comes only with the error for an undefined name. True means that something took the call,
// which may still have failed, so callers test that too.
bool zvq_FindHandler(ScriptCall& call, ScriptContextSlot* caller) {
  VmGlobals& globals = call.vm.globals;
  if (callAnyMovieHandler(call, caller)) return true;
  if (const ScriptValue* method = globals.methodObjects.find(call.message); method && method->isObject()) {
    call.vm.interruptBudget = 0;
    // A method object may decline without an error, and the search then goes on. A failure ends
    // it, or a built-in would run with an error pending.
    if (call.forward(*method->object(), call.message) || call.failed()) return true;
  }
  const auto builtin = globals.builtinIndexes.find(call.message);
  if (builtin == globals.builtinIndexes.end()) {
    call.fail(undefinedNameError(call.message), call.message);
    return false;
  }
  // Binds the name in the caller's table, so that callNameEntry goes straight to the built-in next
  // time. This must come after the searches above, since a bound entry skips them.
  if (const NameIndex name = caller ? zvq_NameIndex(*caller, call.message) : -1; name >= 0) {
    caller->names[name] = {call.message, NameBinding::Builtin, nullptr, builtin->second};
  }
  zvq_CallBuiltin(call, builtin->second);
  return true;
}

// Calls through an index into the name table of the running script's slot. Without a slot or a
// symbol there is no entry to bind, so the search runs with no caller.
bool callNameEntry(ScriptCall& call, NameIndex name) {
  ScriptContextSlot* slot = call.vm.runningScript()->slot;
  if (!slot || slot->symbolAt(name) == kNoSymbol) return zvq_FindHandler(call, nullptr);
  const ScriptNameEntry& entry = slot->names[name];
  switch (entry.binding) {
    case NameBinding::MovieHandler: call.enter(*entry.script, entry.index); return true;
    case NameBinding::Builtin: zvq_CallBuiltin(call, entry.index); return true;
    default: return zvq_FindHandler(call, slot);
  }
}

// True also when the object failed, which keeps the callers from looking the name up after an
// error.
bool offerToFirstArgument(ScriptCall& call) {
  // `return` hands an object back; it is no message to it.
  if (!call[1].isObject() || call.message == sym::return_) return false;
  return call.forward(*call[1].object(), call.message) || call.failed();
}

bool zvq_CallBySymbol(ScriptCall& call) {
  return offerToFirstArgument(call) ? !call.failed() : zvq_CallBySymbolNoObject(call);
}

bool zvq_CallBySymbolNoObject(ScriptCall& call) { return zvq_FindHandler(call, nullptr) && !call.failed(); }

}  // namespace ruvi
