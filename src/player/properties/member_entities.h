// The older form of access to members and fields: `the textFont of word 2 of field 1 of castLib 3`.
#pragma once

#include "script/core/vm_context.h"

namespace ruvi {

// One read into `value`, or write from it. The operands are still on the stack.
struct EntityAccess {
  VmContext& vm;
  int code;
  bool isSet;
  ScriptValue& value;
  bool namesCastLib;  // the code of old movies has no such operand
};

// 0 when none is named.
int16_t popCastLib(const EntityAccess& access);
void memberEntityProperty(const EntityAccess& access, int kind);

}  // namespace ruvi
