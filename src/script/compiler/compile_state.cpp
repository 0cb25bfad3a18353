#include "script/compiler/compile_state.h"

#include "script/core/script_context.h"
#include "script/core/vm_context.h"

namespace ruvi {
namespace {

constexpr int kMaxNesting = 600;

constexpr Symbol kTopLevelNames[] = {sym::_player,        sym::_movie,   sym::_key,      sym::_mouse,
                                     sym::_sound,         sym::_system,  sym::_menuBar,  sym::_global,
                                     sym::_accelerometer, sym::_touches, sym::_gyroscope};

}  // namespace

void ocmp_SetError(CompileState& state, CompileError error) {
  if (state.error != CompileError::None) return;
  state.error = error;
  const auto hook = state.vm.globals.reportCompileError;
  const bool offered = hook && error != CompileError::OutOfMemory && !(state.script.flags & kScriptExpression);
  state.dropFailedStatement = offered && !hook(state.vm, state.script, state.lexer, error);
}

void failCompile(CompileState& state, CompileError error) {
  ocmp_SetError(state, error);
  throw CompileFailure{};
}

ParserNesting::ParserNesting(CompileState& state) : state_(state) {
  if (state.nesting == kMaxNesting) failCompile(state, CompileError::NestedTooDeeply);
  ++state.nesting;
}

Token ocmp_GetToken(CompileState& state) {
  Token token = ocmp_NextToken(state.lexer);
  if (token.kind == Token::Kind::Invalid) failCompile(state, token.error);
  return token;
}

LexerState lexerAfter(const CompileState& state, int count) {
  LexerState lexer = state.lexer;
  for (int i = 0; i < count; ++i) ocmp_NextToken(lexer);
  return lexer;
}

Token peekToken(const CompileState& state, int skipped) {
  LexerState lexer = lexerAfter(state, skipped);
  return ocmp_NextToken(lexer);
}

bool ocmp_ExpectSymbol(CompileState& state, Symbol word) {
  const Token token = ocmp_GetToken(state);
  if (!token.is(word)) ocmp_UngetToken(state, token);
  return token.is(word);
}

void requireSymbol(CompileState& state, Symbol word, CompileError otherwise) {
  if (!ocmp_GetToken(state).is(word)) failCompile(state, otherwise);
}

Symbol requireName(CompileState& state, CompileError otherwise) {
  const Token token = ocmp_GetToken(state);
  if (!token.isName()) failCompile(state, otherwise);
  return token.symbol;
}

void ocmp_ExpectAssign(CompileState& state, CompileError otherwise) {
  if (!isOneOf(ocmp_GetToken(state), {sym::opEqual, sym::to})) failCompile(state, otherwise);
}

bool ocmp_PeekOfOrIn(const CompileState& state) { return isOneOf(peekToken(state), {sym::of, sym::in}); }

bool atArgumentList(const CompileState& state) {
  LexerState lexer = state.lexer;
  return ocmp_NextToken(lexer).is(sym::opOpenParen) && opensArgumentList(lexer);
}

Token peekPastCall(const CompileState& state) { return ocmp_PeekPastParens(lexerAfter(state, 2)); }

NameIndex nameIndexOf(CompileState& state, Symbol name) { return zvq_NameIndexCreate(*state.script.slot, name); }

bool plr_IsTopLevelName(Symbol name) { return std::ranges::find(kTopLevelNames, name) != std::end(kTopLevelNames); }

bool isDeclaredGlobal(const CompileState& state, Symbol name) {
  return state.handler.globals.find(name) || state.globals.find(name);
}

bool isDeclared(const CompileState& state, Symbol name) {
  return state.properties.find(name) || isDeclaredGlobal(state, name) || state.handler.arguments.find(name) ||
         state.handler.locals.find(name);
}

bool allowsUndeclared(const CompileState& state) {
  return state.script.flags & (kScriptFreeNamesAreGlobal | kScriptFreeNamesByName);
}

Variable ocmp_ResolveVariable(CompileState& state, Symbol name, Access access) {
  const auto named = [&](VarKind kind) { return Variable{kind, nameIndexOf(state, name)}; };
  if (state.properties.find(name)) return named(VarKind::Property);
  if (isDeclaredGlobal(state, name)) return named(VarKind::Global);
  if (const auto slot = state.handler.arguments.find(name)) return {VarKind::Argument, *slot};
  if (const auto slot = state.handler.locals.find(name)) return {VarKind::Local, *slot};
  if (state.script.flags & kScriptFreeNamesAreGlobal) return named(VarKind::GlobalOrMethod);
  if (state.script.flags & kScriptFreeNamesByName) return named(VarKind::ByName);
  if (access == Access::Read) failCompile(state, CompileError::UndeclaredVariable);
  state.handler.locals.add(name);
  return {VarKind::Local, *state.handler.locals.find(name)};
}

}  // namespace ruvi
