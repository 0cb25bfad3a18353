// The built-ins that steer the interpreter: returning, stopping, running text and sending messages.
#include "script/builtins/language_builtins.h"
#include "script/compiler/compile.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/run.h"

namespace ruvi {
namespace {

// Subcode of the table rows whose message goes to the ancestor form of sending.
constexpr int32_t kToAncestor = 1;

// A bare return hands over a default value, so an earlier result is not passed on by mistake.
ScriptValue returnFromHandler(ScriptCall& call) {
  if (call.count() > 1) return call.fail(ScriptError::OneArgumentExpected);
  zvq_ReturnFromHandler(call.vm, call.has(1) ? call[1] : ScriptValue());
  return {};
}

// Only marks the state, which each table row fixes as a template argument; it does not unwind
// anything itself.
template <RunState state>
ScriptValue endRun(ScriptCall& call) {
  call.vm.runState = state;
  return {};
}

ScriptValue runText(ScriptCall& call) {
  const std::string_view text = call.text(1);
  if (!call.failed()) zvq_CompileAndEnter(call, 0, text);
  return {};
}

// Answers the simple cases without compiling: a value that is not a string is its own answer, text
// without tokens is 0, and a lone number such as "12" is that number. Text such as "12 + 1" has
// more tokens, so it is compiled and entered as an expression, and the value returned here is only
// a placeholder. Text that does not compile gives VOID instead of an error.
ScriptValue evaluateText(ScriptCall& call) {
  if (!call[1].isString()) return call[1];
  LexerState lexer = ocmp_OpenSourceText(call[1].text(), {});
  const Token first = ocmp_NextToken(lexer);
  if (first.isEnd()) return 0;
  if (first.isNumber() && ocmp_NextToken(lexer).isEnd()) return tokenValue(first);
  return zvq_CompileAndEnter(call, kScriptExpression | kScriptQuiet, call[1].text()) ? ScriptValue() : kVoid;
}

// Zero without a running handler, which makes the range check in parameter refuse every number
// before it touches the frame.
int argumentsOfHandler(VmContext& vm) { return vm.frame() ? vm.frame()->argumentCount : 0; }

ScriptValue parameter(ScriptCall& call) {
  const int64_t number = call.integer(1);
  if (number < 1 || number > argumentsOfHandler(call.vm)) return 0;
  // Scripts count from 1 and the frame from 0, so param(1) is argument 0.
  return call.vm.frame()->argument(number - 1);
}

// An element of a list or a value of a property list; null beyond the end, and for other objects.
const ScriptValue* elementAt(const ScriptValue& list, size_t index) {
  if (const auto* linear = list.as<ListStorage>())
    return index < linear->elements.size() ? &linear->elements[index] : nullptr;
  const auto* keyed = list.as<PropListStorage>();
  return keyed && index < keyed->pairs.size() ? &keyed->pairs[index].value : nullptr;
}

// A receiver may change the list, so each element is looked up when its turn comes.
ScriptValue sendToElements(ScriptCall& call, Symbol message) {
  // A copy, because slot 0 takes each receiver in turn while call[1] must go on holding the list
  // for elementAt.
  std::vector<ScriptValue> arguments(call.arguments().begin(), call.arguments().end());
  ScriptValue last;
  for (size_t index = 0; call.vm.runState < RunState::Error; ++index) {
    const ScriptValue* element = elementAt(call[1], index);
    if (!element) break;
    if (!element->isObject()) continue;
    arguments[0] = *element;
    ScriptValue result;
    ScriptValue* wanted = call.wantsResult ? &result : nullptr;
    // Only a receiver that handled the message replaces the answer, so of three elements where the
    // third has no handler, the second one's result is returned. The receiver comes from the
    // copied slot, as the element pointer may not outlive a change to the list.
    if (zvq_SendNested(call.vm, *arguments[0].object(), message, arguments, wanted, call.subcode == kToAncestor)) {
      last = std::move(result);
    }
  }
  return last;
}

ScriptValue bi_CallEach(ScriptCall& call) {
  const Symbol message = call.symbol(1);
  ValueObject* target = call.object(2);
  if (call.failed()) return {};
  // Drops the message name, so that arguments (#go, obj, 5) become (obj, 5) and the receiver is
  // the handler's first argument. The target was fetched above under its old number, 2; from here
  // on it is call[1].
  call.removeArgument(1);
  if (call[1].as<ListStorage>() || call[1].as<PropListStorage>()) return sendToElements(call, message);

  call.message = message;
  const bool handled =
      call.subcode == kToAncestor ? target->handleMessageInScript(call) : call.forward(*target, message);
  // Unlike a list, where elements that do not handle the message are passed over, a single target
  // without the handler is a script error.
  return handled ? std::move(call.result) : call.fail(ScriptError::HandlerNotDefined, message);
}

constexpr BuiltinRecord kBuiltins[] = {
    {sym::nothing, [](ScriptCall&) { return ScriptValue(); }, "-0"},
    {sym::return_, returnFromHandler, "-"},
    {sym::abort, endRun<RunState::Stop>, "-0"},
    {sym::pass, endRun<RunState::Pass>, "-0"},
    {sym::do_, runText, "-1"},
    {sym::value, evaluateText, "x1"},
    {sym::result, [](ScriptCall& call) { return call.vm.result; }, "x0"},
    {sym::param, parameter, "x1"},
    {sym::paramCount, [](ScriptCall& call) -> ScriptValue { return argumentsOfHandler(call.vm); }, "d0"},
    {sym::call, bi_CallEach, "*"},
    {sym::send, bi_CallEach, "*"},
    {sym::callAncestor, bi_CallEach, "*", kToAncestor},
    {sym::sendAncestor, bi_CallEach, "*", kToAncestor},
};

}  // namespace

// Entering the block does not run it to its end here: true means only that it compiled and was
// made the continuation. The three flags added below apply to both statements and expressions.
bool zvq_CompileAndEnter(ScriptCall& call, uint32_t flags, std::string_view text) {
  flags |= kScriptUnsaved | kScriptOwnsReceiver | kScriptFreeNamesByName;
  const Ref<ScriptBlock> script =
      ocmp_Compile(call.vm, text, {.handlerKeyword = kNoSymbol, .flags = flags, .givenAtRunTime = true}).script;
  if (script) {
    // An error in it shows its own line, which no member holds.
    if (!script->source) script->source = std::string(text);
    call.enter(*script, 0);
  } else if (!(flags & kScriptExpression)) {
    zvq_RaiseError(call.vm, ScriptError::General);
  }
  return script != nullptr;
}

void registerControlBuiltins(VmGlobals& globals) { bi_Register(globals, kBuiltins); }

}  // namespace ruvi
