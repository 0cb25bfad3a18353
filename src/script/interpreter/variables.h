// Finding variables: globals by symbol, the variables that byte code refers to, and a frame's for the debugger.
#pragma once

#include <vector>

#include "script/core/opcodes.h"
#include "script/core/vm_context.h"

namespace ruvi {

ScriptValue zvq_GetGlobal(VmContext& vm, Symbol name);  // VOID when unset
void zvq_SetGlobal(VmContext& vm, Symbol name, const ScriptValue& value);

Symbol zvq_NameSymbol(VmContext& vm, NameIndex name);  // in the running script's name table

// A variable of the running handler; the reference is a name index, or a slot for arguments and locals. Null when there
// is none. The pointer is good until more script code runs or another variable is created.
ScriptValue* zvq_VarSlot(VmContext& vm, VarKind kind, int64_t reference, bool create);
NameIndex zvq_VarRefToSymRef(VmContext& vm, VarKind kind, int64_t reference);

struct FrameVariable {
  Symbol name;
  VarKind kind;
  ScriptValue value;
};

// `depth` counts frames down from the running one. Arguments come first, then locals, globals and properties.
std::vector<FrameVariable> zvq_GetFrameVars(VmContext& vm, int depth);
Symbol zvq_GetFrameHandlerName(VmContext& vm, int depth);

}  // namespace ruvi
