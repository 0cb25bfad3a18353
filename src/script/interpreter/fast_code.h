// The form in which handlers run: byte code decoded and checked once, one Instruction for each opcode.
//
// Every instruction can be carried out three ways, each falling back on the next:
//   fast     the longest run of instructions starting here that the fast loop does in one step, for the usual operands
//   single   this instruction alone, for the usual operands
//   opcode   the general case, through the opcode table
// A fast form changes nothing unless it succeeds, and only the general case raises errors. So a jump may land anywhere,
// and errors and traces name the exact line.
#pragma once

#include <vector>

#include "script/core/opcodes.h"
#include "script/core/script_block.h"

namespace ruvi {

// Where the two operands of an operator come from: the Stack, a Variable (argument or local) or a Konstant.
enum class Sources : uint8_t { SS, SV, SK, VV, VK, KV };
// Where its result goes: to the stack, into a variable, or to a conditional jump.
enum class Sink : uint8_t { Push, Store, Branch };

// clang-format off
#define RUVI_SIMPLE_FAST_OPS(X)                                                                               \
  X(General) X(PushConstant) X(GetVariable) X(SetVariable) X(CopyVariable) X(StoreConstant)                   \
  X(GetGlobal) X(SetGlobal) X(GetProperty) X(SetProperty) X(Peek) X(Pop) X(Not) X(Negate) X(Join)             \
  X(StringsEqual) X(GetPropertyAt) X(SetPropertyAt) X(CountProperty)                                          \
  X(Jump) X(JumpIfZero) X(Loop) X(CountAndLoop) X(NextElement) X(AdvanceAndLoop)                              \
  X(CallLocal) X(CallName) X(CallMethod) X(Return) X(ReturnValue)                                             \
  X(GetAt) X(GetAtVariables) X(SetAt) X(SetAtVariables) X(Append) X(Count)                                    \
  X(GetObjectProperty) X(GetVariableProperty) X(SetObjectProperty)

// X(operator, sources, sink) for each form, in the order that operatorFastOp counts them.
#define RUVI_OPERATOR_SOURCES(X, op, sink) \
  X(op, SS, sink) X(op, SV, sink) X(op, SK, sink) X(op, VV, sink) X(op, VK, sink) X(op, KV, sink)
#define RUVI_ARITHMETIC_FORMS(X, op) RUVI_OPERATOR_SOURCES(X, op, Push) RUVI_OPERATOR_SOURCES(X, op, Store)
#define RUVI_TEST_FORMS(X, op) RUVI_OPERATOR_SOURCES(X, op, Push) RUVI_OPERATOR_SOURCES(X, op, Branch)
#define RUVI_OPERATOR_FAST_OPS(X)                                                                             \
  RUVI_ARITHMETIC_FORMS(X, Mul) RUVI_ARITHMETIC_FORMS(X, Add) RUVI_ARITHMETIC_FORMS(X, Sub)                   \
  RUVI_ARITHMETIC_FORMS(X, Div) RUVI_ARITHMETIC_FORMS(X, Mod)                                                 \
  RUVI_TEST_FORMS(X, Lt) RUVI_TEST_FORMS(X, LtEq) RUVI_TEST_FORMS(X, NtEq) RUVI_TEST_FORMS(X, Eq)             \
  RUVI_TEST_FORMS(X, Gt) RUVI_TEST_FORMS(X, GtEq) RUVI_TEST_FORMS(X, And) RUVI_TEST_FORMS(X, Or)

enum class FastOp : uint8_t {
#define SIMPLE(name) name,
#define OPERATOR(op, sources, sink) op##sources##sink,
  RUVI_SIMPLE_FAST_OPS(SIMPLE)
  RUVI_OPERATOR_FAST_OPS(OPERATOR)
#undef SIMPLE
#undef OPERATOR
};
// clang-format on

// What is wrong with an instruction. It is found at load and raised if the instruction is reached.
enum class Flaw : uint8_t {
  None,
  BadOperand,    // a jump, name or literal that does not exist: an error
  Corrupt,       // an error that also makes the context fatal
  Undefined,     // corrupt, but only an error while stepping
  SteppingOnly,  // corrupt, but carried out while stepping
};

struct Instruction {
  FastOp fast = FastOp::General;
  FastOp single = FastOp::General;
  Opcode opcode = Opcode::Nop;
  Flaw flaw = Flaw::None;
  int32_t operand = 0;
  int32_t link = 0;           // in bytes: to the target of a jump, or from the first variable to this one
  mutable uint32_t hint = 0;  // where the name was found last time
  ScriptValue constant;       // what the instruction pushes, or the symbol of its name

  const Instruction* target() const {
    return reinterpret_cast<const Instruction*>(reinterpret_cast<const char*>(this) + link);
  }
};

struct FastCode {
  std::vector<Instruction> instructions;  // the last stands for running off the end
  std::vector<uint32_t> offsets;          // of each in the byte code
  size_t argumentCount;
  size_t variableCount;  // arguments and locals
  size_t stackNeed;      // the most slots that a call can use, so that pushes need no check
};

// Temporaries that may be alive at a backward jump. More means that the loop leaks values.
inline constexpr ptrdiff_t kMaxLoopTemporaries = 1024;

// The argument count that precedes a call carries this bit when the caller wants a result.
inline constexpr int64_t kResultWanted = INT64_MIN;

constexpr bool isJump(Opcode opcode) { return opcode >= Opcode::Jmp && opcode <= Opcode::JmpIfZ; }

// Distances count from the jump's own opcode.
inline int64_t jumpOffset(const Instruction& jump, int64_t ownOffset) {
  const int64_t distance = static_cast<uint32_t>(jump.operand);
  return ownOffset + (jump.opcode == Opcode::EndRepeat ? -distance : distance);
}

Instruction decodeInstruction(const ScriptBlock& script, const HandlerRecord& handler, uint8_t byte, size_t offset);
const FastCode& translate(const ScriptBlock& script, const HandlerRecord& handler);  // and keeps it in the handler
void chooseFastOps(std::vector<Instruction>& instructions);

}  // namespace ruvi
