/*
 * Serves callers that know a script context only by its number: it finds the slot and hands the
 * work to the compiler, the context file code or the run loop. Compiling and loading both set the
 * dot and continuation characters in the VM, so the later of the two decides how source text is
 * read afterwards. Initial properties take a quick path that reads literals straight from the
 * lexer, and fall back to compiling and running the text as an expression. That fallback gets its
 * answer through vm.result, not from the run itself.
 */
#include "script/interpreter/script_services.h"

#include "platform/base/scoped_value.h"
#include "script/collections/prop_list.h"
#include "script/compiler/compile.h"
#include "script/core/conversions.h"
#include "script/interpreter/invoke.h"
#include "script/interpreter/run.h"
#include "script/stored/context_file.h"
#include "script/upcalls.h"

namespace ruvi {
namespace {

// Both are lower bounds: version 0x750 turns the dot on but leaves the backslash off, and 0x800
// turns on both.
constexpr int kFirstVersionWithDot = 0x700;
constexpr int kFirstVersionWithBackslash = 0x800;

// Gives the base options that zvq_CompileText then adds to. Member, Plain and Parent take the
// default: `on` handlers and no flags. Statements and Message have no handler keyword, and differ
// in how a free name is resolved.
CompileOptions optionsOf(CompileKind kind) {
  switch (kind) {
    case CompileKind::Statements: return {kNoSymbol, kScriptUnsaved | kScriptFreeNamesAreGlobal | kScriptKeepsSource};
    case CompileKind::Score: return {sym::on, kScriptLeadingHandler | kScriptOneHandler | kScriptFreeNamesAreGlobal};
    case CompileKind::Movie: return {sym::on, kScriptMovie};
    // Not quiet: the start-up script's errors are reported like any other script's.
    case CompileKind::Startup: return {sym::on, kScriptMovie | kScriptKeepsSource};
    case CompileKind::Message: return {kNoSymbol, kScriptUnsaved | kScriptFreeNamesByName | kScriptKeepsSource};
    default: return {sym::on, 0};
  }
}

// Undoes the + 1 of zvq_AddScriptContext. Callers must test for null, which is how a number
// without a context shows.
ScriptContextSlot* contextOf(VmContext& vm, int contextNumber) { return vm.globals.slotAt(contextNumber - 1); }

// A string, a number or #symbol; anything else needs the compiler.
std::optional<ScriptValue> readLiteral(LexerState& lexer) {
  // Tokens stay consumed when this fails, so the lexer cannot be used to try again;
  // evt_ApplyInitializerText goes back to the whole text instead.
  const Token token = ocmp_NextToken(lexer);
  if (token.isNumber() || token.kind == Token::Kind::String) return tokenValue(token);
  if (!token.is(sym::opHash)) return std::nullopt;
  const Token name = ocmp_NextToken(lexer);
  return name.isSymbol() ? std::optional<ScriptValue>(name.symbol) : std::nullopt;
}

// The pairs of a property list that holds only literals, read after its opening bracket.
std::optional<std::vector<PropPair>> readLiteralPairs(LexerState& lexer) {
  std::vector<PropPair> pairs;
  for (;;) {
    Token key = ocmp_NextToken(lexer);
    // Also accepts an empty list, a comma before the closing bracket, and text that ends without
    // one. `[:]` is not caught here: its colon is taken as the key, no second colon follows, and
    // the text goes to the compiler.
    if (key.isEnd() || key.is(sym::opCloseBracket)) return pairs;
    // The hash is dropped, so `#width: 10` and `width: 10` give the same key.
    if (key.is(sym::opHash)) key = ocmp_NextToken(lexer);
    const auto value = ocmp_NextToken(lexer).is(sym::opColon) ? readLiteral(lexer) : std::nullopt;
    if (!value) return std::nullopt;
    pairs.push_back({tokenValue(key), *value});
    const Token separator = ocmp_NextToken(lexer);
    if (separator.isEnd() || separator.is(sym::opCloseBracket)) return pairs;
    if (!separator.is(sym::opComma)) return std::nullopt;
  }
}

}  // namespace

Ref<ScriptBlock> zvq_CompileText(VmContext& vm, int contextNumber, std::string_view text, CompileMode mode,
                                 int32_t memberWord) {
  if (!contextOf(vm, contextNumber)) return nullptr;
  // Text compiled here has both characters on, even if the context loaded last was of a version
  // that turned them off. They stay on after the return.
  vm.dotCharacter = '.';
  vm.continuationCharacter = '\\';
  CompileOptions options = optionsOf(mode.kind);
  // Flags are only added: for Statements, Startup and Message the source is kept even when
  // keepSource is false.
  if (mode.keepSource) options.flags |= kScriptKeepsSource;
  if (mode.javaScript) options.flags |= kScriptJavaScript;
  options.valueE = static_cast<int32_t>(mode.kind);
  options.precedence = memberWord;
  options.fileName = mode.fileName;
  const CastLibScope scope(vm, contextNumber - 1);
  return ocmp_Compile(vm, text, options).script;
}

void zvq_ReleaseScript(ScriptBlock* script) {
  if (!script || !script->slot) return;
  // The movie handlers go first, while the script is still known to have its slot.
  if (script->hasFlag(kScriptMovie)) zvq_RemoveMovieHandlers(*script);
  zvq_MarkScriptUnsaved(*script);
}

int zvq_AddScriptContext(VmContext& vm) { return zvq_NewContextSlot(vm.globals).index + 1; }

void zvq_FreeScriptContext(VmContext& vm, int contextNumber) {
  if (ScriptContextSlot* slot = contextOf(vm, contextNumber)) zvq_CloseContextSlot(vm, *slot, true);
}

void zvq_ForgetScriptContext(VmContext& vm, int contextNumber) {
  if (ScriptContextSlot* slot = contextOf(vm, contextNumber)) zvq_CloseContextSlot(vm, *slot, false);
}

int zvq_LoadScriptContext(VmContext& vm, ChunkFile& file, int32_t castLibId, int32_t contextChunk, int& contextNumber,
                          int version) {
  int slotIndex = -1;
  // On an error neither contextNumber nor the dialect characters have been touched.
  if (const int error = lcontext_FileRead(vm, file, castLibId, contextChunk, slotIndex, version)) return error;
  contextNumber = slotIndex + 1;
  vm.dotCharacter = version >= kFirstVersionWithDot ? '.' : kCharacterDisabled;
  vm.continuationCharacter = version >= kFirstVersionWithBackslash ? '\\' : kCharacterDisabled;
  return 0;
}

bool zvq_ScriptNamesCut(VmContext& vm, int contextNumber) {
  const ScriptContextSlot* slot = contextOf(vm, contextNumber);
  return slot && slot->namesCut;
}

void zvq_AssignScriptContextChunks(VmContext& vm, int contextNumber, ChunkFile& file, ScriptSaveMode mode) {
  if (ScriptContextSlot* slot = contextOf(vm, contextNumber)) lcontext_AssignChunks(*slot, file, mode);
}

// A number without a context gives 0 and writes nothing.
int zvq_SaveScriptContext(VmContext& vm, int contextNumber, ChunkFile& file, int32_t contextChunk,
                          ScriptSaveMode mode) {
  const ScriptContextSlot* slot = contextOf(vm, contextNumber);
  return slot ? lcontext_SaveContext(*slot, file, contextChunk, mode) : 0;
}

void zvq_ClearScriptContextMarks(VmContext& vm, int contextNumber, ScriptSaveMode mode, bool forget) {
  if (ScriptContextSlot* slot = contextOf(vm, contextNumber)) lcontext_ClearWriteMarks(*slot, mode, forget);
}

// Script numbers count from 1, as zvq_ScriptNumber gives them: number 1 is index 0 in the context.
ScriptBlock* zvq_GetContextScript(VmContext& vm, int contextNumber, int scriptNumber) {
  const ScriptContextSlot* slot = contextOf(vm, contextNumber);
  return slot ? zvq_ContextScriptAt(*slot, scriptNumber - 1) : nullptr;
}

ScriptValue zvq_EvaluatePropListText(VmContext& vm, std::string_view text) {
  const CastLibScope scope(vm, firstCastLibContext(vm).index);
  // kScriptQuiet lets the run absorb an ordinary error at this script's frame, so that it does not
  // end the handlers that led here.
  const uint32_t flags = kScriptQuiet | kScriptUnsaved | kScriptExpression | kScriptFreeNamesAreGlobal;
  const Ref<ScriptBlock> script =
      ocmp_Compile(vm, text, {.handlerKeyword = kNoSymbol, .flags = flags, .givenAtRunTime = true}).script;
  if (!script) return kVoid;
  // Cleared first, so that a run that fails before it sets a result reads as VOID and not as an
  // older value.
  vm.result = kVoid;
  // The entered form puts the caller's run state back, which allows a call from within a running
  // handler.
  zvq_RunEntered(vm, vm.startState, script.get(), 0);
  const ScriptValue value = std::exchange(vm.result, kVoid);
  return val_IsPropList(value) ? value : kVoid;
}

ScriptValue evt_GetPropertyDescriptions(VmContext& vm, ValueObject& instance) {
  ScriptValue descriptions;
  evt_SendMessageToInstance(vm, &instance, sym::getPropertyDescriptionList, {}, &descriptions);
  return descriptions;
}

ScriptValue evt_GetPropertyDefaults(VmContext& vm, ValueObject& instance) {
  zvq_ClearError(vm);
  const ScriptValue descriptions = evt_GetPropertyDescriptions(vm, instance);
  if (!val_IsPropList(descriptions)) return kVoid;
  std::vector<PropPair> defaults;
  // Loops over a copy of the pairs, so the loop does not depend on the list staying as it is. With
  // `[#width: [#default: 10], #name: [#comment: "x"]]` only #width gets an entry, as #name has no
  // default.
  for (const auto& [key, description] : std::vector(val_AsPropList(descriptions)->pairs)) {
    const auto name = val_ToSymbol(vm, key);
    if (!name || !val_IsPropList(description)) continue;
    if (const ScriptValue* value = val_PropListFind(vm, *val_AsPropList(description), sym::default_))
      defaults.push_back({*name, *value});
  }
  return val_NewPropList(vm, std::move(defaults));
}

// Nothing is set until the whole list has been read, so text that fails changes no property. In
// `[#w: 3, #h: 4 + 1]` the plus sign stands where a comma or bracket must be, so the literal
// reader gives up and the whole text, #w included, is evaluated.
void evt_ApplyInitializerText(VmContext& vm, ValueObject& target, std::string_view text, PropertySetter set) {
  LexerState lexer = ocmp_OpenSourceText(text, lexerOptionsOf(vm));
  // Text that does not open with a bracket is ignored without a report.
  if (!ocmp_NextToken(lexer).is(sym::opOpenBracket)) return;
  auto pairs = readLiteralPairs(lexer);
  if (!pairs) {
    const ScriptValue list = zvq_EvaluatePropListText(vm, text);
    // VOID covers a compile error, a failed run and a value that is no property list alike.
    if (list.isVoid()) {
      // The text was compiled, but what fails is a script's stored values, so the report is a script error's.
      const ScopedValue failing(vm.runState, RunState::Error);
      zvq_ReportError(
          vm, {.number = static_cast<int>(ScriptError::BadInitializer), .sourceText = text, .additionalText = ""});
      return;
    }
    // Copied, because `list` ends with this block while the pairs are still needed below.
    pairs = val_AsPropList(list)->pairs;
  }
  for (const auto& [key, value] : *pairs) {
    // A key that cannot become a symbol is skipped, and the pairs after it are still applied.
    const auto name = val_ToSymbol(vm, key);
    if (name && set) set(vm, target, *name, value);
    if (name && !set) target.setProperty(vm, *name, value);
  }
}

}  // namespace ruvi
