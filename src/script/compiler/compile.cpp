#include "script/compiler/compile.h"

#include "script/compiler/statements.h"
#include "script/compiler/upcalls.h"
#include "script/core/script_context.h"
#include "script/core/vm_context.h"
#include "script/interpreter/invoke.h"

namespace ruvi {
namespace {

std::vector<NameIndex> nameIndexesOf(CompileState& state, const NameList& list) {
  std::vector<NameIndex> indexes;
  for (const Symbol name : list.names()) indexes.push_back(nameIndexOf(state, name));
  return indexes;
}

void declare(CompileState& state, NameList& list) {
  if (!list.add(requireName(state, CompileError::NameExpected))) failCompile(state, CompileError::RepeatedDeclaration);
}

// ---- Handlers

void parseParameters(CompileState& state) {
  ocmp_ExpectSymbol(state, sym::opOpenParen);
  const Token first = peekToken(state);
  if (first.isEnd() || first.is(sym::opCloseParen)) return;
  do {
    declare(state, state.handler.arguments);
  } while (ocmp_ExpectSymbol(state, sym::opComma));
}

void beginNamedHandler(CompileState& state) {
  ocmp_BeginHandler(state, requireName(state, CompileError::NameExpectedAfterKeyword));
  parseParameters(state);
  ocmp_SkipLine(state.lexer);
  state.handler.record.firstLine = state.handler.lineMark.line = state.lexer.line;
}

// Leaves the `end` or `on` that ends the handler unread.
void ocmp_CompileHandler(CompileState& state, bool named) {
  if (named) {
    beginNamedHandler(state);
  } else {
    ocmp_BeginHandler(state, kNoSymbol);
  }
  if (state.script.flags & kScriptExpression) {
    ocmp_ParseExpression(state);
    emitCall(state, sym::return_, 1, CallResult::Dropped);
  } else {
    while (ocmp_ParseStatementLine(state)) {
    }
  }
  ocmp_EmitReturn(state);
  ocmp_EndHandler(state);
}

// ---- The script

// Numbers the handlers before any is compiled, so that one can call another further down.
void findHandlers(CompileState& state, Symbol keyword) {
  const LexerState start = state.lexer;
  if (state.script.flags & kScriptLeadingHandler) state.handlerNames.add(kNoSymbol);
  for (; !ocmp_AtEnd(state.lexer); ocmp_SkipLine(state.lexer)) {
    if (!isOneOf(ocmp_NextToken(state.lexer), {keyword, sym::on})) continue;
    const Symbol name = requireName(state, CompileError::NameExpectedAfterKeyword);
    if (!state.handlerNames.add(name)) failCompile(state, CompileError::RepeatedHandler);
  }
  state.lexer = start;
}

void parseDeclarations(CompileState& state, NameList& list) {
  while (!peekToken(state).isEnd()) {
    declare(state, list);
    ocmp_ExpectSymbol(state, sym::opComma);
  }
}

void parseScript(CompileState& state, Symbol keyword) {
  findHandlers(state, keyword);
  if (state.script.flags & kScriptLeadingHandler) {
    ocmp_CompileHandler(state, false);
    state.script.flags &= ~kScriptMovie;
  }
  while (!ocmp_AtEnd(state.lexer)) {
    const Token first = ocmp_GetToken(state);
    if (isOneOf(first, {keyword, sym::on})) {
      ocmp_CompileHandler(state, true);
      continue;
    }
    if (first.is(sym::property)) {
      parseDeclarations(state, state.properties);
    } else if (first.is(sym::global)) {
      parseDeclarations(state, state.globals);
    } else if (!first.isEnd() && !first.is(sym::end)) {
      failCompile(state, CompileError::OutsideHandler);
    }
    ocmp_SkipLine(state.lexer);
  }
}

void assignEvent(ScriptBlock& script, int slot, int handler) {
  if (std::ssize(script.eventHandlers) <= slot) script.eventHandlers.resize(slot + 1, -1);
  script.eventHandlers[slot] = handler;
  script.eventMask |= uint32_t{1} << slot;
}

void ocmp_FinishScript(CompileState& state) {
  ScriptBlock& script = state.script;
  if (script.flags & kScriptOneHandler) {
    assignEvent(script, evt_EventSlot(sym::mouseUp), 0);
    assignEvent(script, evt_EventSlot(sym::exitFrame), 0);
  }
  for (int index = static_cast<int>(script.handlers.size()); index-- > 0;) {
    const int slot = script.handlers[index].eventSlot;
    if (slot >= 0) assignEvent(script, slot, index);
  }
  script.properties = nameIndexesOf(state, state.properties);
  script.globals = nameIndexesOf(state, state.globals);
  if (script.flags & kScriptMovie) zvq_EnterMovieHandlers(script);
}

void parseSource(CompileState& state, Symbol keyword) {
  try {
    if (keyword == kNoSymbol) {
      ocmp_CompileHandler(state, false);
    } else {
      parseScript(state, keyword);
    }
  } catch (const CompileFailure&) {
    // The state holds the error.
  }
}

}  // namespace

void ocmp_BeginHandler(CompileState& state, Symbol name) {
  state.handler = {};
  HandlerRecord& record = state.handler.record;
  record.name = name == kNoSymbol ? -1 : nameIndexOf(state, name);
  record.eventSlot = evt_EventSlot(name);
  record.sourcePosition = static_cast<int32_t>(state.lexer.position);
  record.firstLine = state.handler.lineMark.line = state.lexer.line;
}

void ocmp_EndHandler(CompileState& state) {
  finishLineTable(state);
  HandlerState& handler = state.handler;
  handler.record.arguments = nameIndexesOf(state, handler.arguments);
  handler.record.locals = nameIndexesOf(state, handler.locals);
  handler.record.globals = nameIndexesOf(state, handler.globals);
  state.script.handlers.push_back(std::move(handler.record));
}

CompileResult ocmp_Compile(VmContext& vm, std::string_view source, const CompileOptions& options) {
  const Ref<ScriptBlock> script = makeRef<ScriptBlock>(vm);
  script->flags = options.flags;
  script->valueE = options.valueE;
  script->precedence = options.precedence;
  script->fileName = options.fileName;
  if (options.flags & kScriptKeepsSource) script->source = source;
  zvq_AddScriptToContext(vm.castLib(), *script);

  CompileState state{vm, ocmp_OpenSourceText(source, lexerOptionsOf(vm)), *script};
  state.lexer.options.lineEndsInStrings = options.flags & kScriptQuiet;
  if (options.givenAtRunTime) state.lexer.options.dotSyntax = state.lexer.options.backslashContinuation = true;
  if (options.flags & kScriptJavaScript) {
    jsb_CompileScript(state);
  } else {
    parseSource(state, options.handlerKeyword);
  }
  if (state.error != CompileError::None) {
    script->flags &= ~kScriptMovie;  // its handlers were never entered
    zvq_MarkScriptUnsaved(*script);
    return {nullptr, state.error};
  }
  ocmp_FinishScript(state);
  return {script};
}

}  // namespace ruvi
