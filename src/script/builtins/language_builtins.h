// The language's own functions, commands and `the` properties.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/system/system_info.h"
#include "script/core/script_call.h"

namespace ruvi {

// The player registers its own afterwards, and so can replace any of these.
void bi_RegisterLanguageBuiltins(VmGlobals& globals);

// Its parts, one to a subject.
void registerNumberBuiltins(VmGlobals& globals);
void registerTextBuiltins(VmGlobals& globals);
void registerTypeBuiltins(VmGlobals& globals);
void registerControlBuiltins(VmGlobals& globals);
void registerSystemBuiltins(VmGlobals& globals);

// Compiles statements, or with kScriptExpression an expression, that see the variables of the running handler, and
// makes them the continuation of the call. A failure raises a script error unless it was an expression.
bool zvq_CompileAndEnter(ScriptCall& call, uint32_t flags, std::string_view text);

// Reads or writes a property that is named by a symbol alone; those that are not the language's go to the player.
void bi_VmProperty(VmContext& vm, bool isSet, Symbol property, ScriptValue& value);

inline ScriptValue bi_TimeText(DateForm form) { return clk_TimeText(form); }
inline ScriptValue bi_DateText(DateForm form) { return clk_DateText(form); }

}  // namespace ruvi
