// Operators on lists and property lists work element by element; comparisons then fold to one answer.
#pragma once

#include "script/collections/list.h"
#include "script/collections/prop_list.h"

namespace ruvi {

// The receiver is one of the two operands.
ScriptValue val_ListOperator(VmContext& vm, ListObject& receiver, Opcode op, const ScriptValue& left,
                             const ScriptValue& right);
ScriptValue val_PropListOperator(VmContext& vm, PropListObject& receiver, Opcode op, const ScriptValue& left,
                                 const ScriptValue& right);

}  // namespace ruvi
