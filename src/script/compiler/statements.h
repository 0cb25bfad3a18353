// Statements, one to a line.
#pragma once

#include "script/compiler/expressions.h"

namespace ruvi {

// Compiles one statement, or nothing on an empty line. False, with nothing read, at `on` and `end`.
bool ocmp_ParseStatement(CompileState& state);

// As ocmp_ParseStatement, and moves to the next line. A statement that fails is left out when the error hook says so.
// False also at the end of the source.
bool ocmp_ParseStatementLine(CompileState& state);

// The routines of the statement table. Each starts after its keyword.
void parseIf(CompileState& state);
void parseRepeat(CompileState& state);
void parseCase(CompileState& state);
void parseTell(CompileState& state);
void parseExit(CompileState& state);
void parseNext(CompileState& state);
void parseReturn(CompileState& state);
void parsePut(CompileState& state);
void parseDelete(CompileState& state);

}  // namespace ruvi
