// The compiler's entry: source text to a script in the current script context.
#pragma once

#include "platform/base/ref.h"
#include "script/compiler/lexer.h"
#include "script/core/script_block.h"

namespace ruvi {

struct CompileState;

struct CompileOptions {
  // The word that starts a handler, besides `on`. With kNoSymbol the whole text is one handler without a name.
  Symbol handlerKeyword = sym::on;
  uint32_t flags = 0;  // the script's flags
  int32_t valueE = 0;
  int32_t precedence = 0;
  std::string_view fileName;  // where the source was read from, for a script that no member holds
  // Text that a script gives while the movie plays is read with the dot and the backslash that joins lines, whatever
  // the movie's version, which decides only how its own scripts were written and how its numbers become integers.
  bool givenAtRunTime = false;
};

struct CompileResult {
  Ref<ScriptBlock> script;  // null after an error
  CompileError error = CompileError::None;
};

// Lines end with a carriage return.
CompileResult ocmp_Compile(VmContext& vm, std::string_view source, const CompileOptions& options);

// Between these two, emitted code belongs to a new handler; kNoSymbol leaves it without a name.
void ocmp_BeginHandler(CompileState& state, Symbol name);
void ocmp_EndHandler(CompileState& state);

}  // namespace ruvi
