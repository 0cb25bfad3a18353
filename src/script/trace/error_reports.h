// How compile errors and run-time errors reach the player, with the line of source that they concern.
#pragma once

#include <string>

#include "script/compiler/lexer.h"

namespace ruvi {

class ScriptBlock;

// The lexer stands where the error was noticed. False lets the compiler drop the statement and go on.
bool zvq_ReportCompileError(VmContext& vm, ScriptBlock& script, const LexerState& lexer, CompileError error);

void zvq_ReportRunError(VmContext& vm);

// A line, from 0, of the text kept with a script or of its cast member; empty when there is none.
std::string scriptSourceLine(VmContext& vm, const ScriptBlock& script, int line);

}  // namespace ruvi
