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

// Every fast form, in one table. FORM(name) is a form of its own; OPERATOR(opcode, sink) is an operator, which has a
// form for each of the six sources and for each of two sinks, Push and the given one: MulSVStore, LtKVBranch.
// The enum, the fast loop's labels and the table that the translator looks forms up in are all made from it.
// clang-format off
#define RUVI_FAST_OPS(FORM, OPERATOR)                                                                         \
  FORM(General) FORM(PushConstant) FORM(GetVariable) FORM(SetVariable) FORM(CopyVariable)                     \
  FORM(StoreConstant) FORM(GetGlobal) FORM(SetGlobal) FORM(GetProperty) FORM(SetProperty) FORM(Peek)          \
  FORM(Pop) FORM(Not) FORM(Negate) FORM(Join) FORM(StringsEqual) FORM(GetPropertyAt) FORM(SetPropertyAt)      \
  FORM(CountProperty) FORM(Jump) FORM(JumpIfZero) FORM(Loop) FORM(CountAndLoop) FORM(NextElement)             \
  FORM(AdvanceAndLoop) FORM(CallLocal) FORM(CallName) FORM(CallMethod) FORM(Return) FORM(ReturnValue)         \
  FORM(GetAt) FORM(GetAtVariables) FORM(SetAt) FORM(SetAtVariables) FORM(Append) FORM(Count)                  \
  FORM(GetObjectProperty) FORM(GetVariableProperty) FORM(SetObjectProperty)                                   \
  OPERATOR(Mul, Store) OPERATOR(Add, Store) OPERATOR(Sub, Store) OPERATOR(Div, Store) OPERATOR(Mod, Store)    \
  OPERATOR(Lt, Branch) OPERATOR(LtEq, Branch) OPERATOR(NtEq, Branch) OPERATOR(Eq, Branch)                     \
  OPERATOR(Gt, Branch) OPERATOR(GtEq, Branch) OPERATOR(And, Branch) OPERATOR(Or, Branch)

// The twelve forms of one operator: X(opcode, sources, sink).
#define RUVI_OPERATOR_FORMS(X, op, other) \
  X(op, SS, Push) X(op, SV, Push) X(op, SK, Push) X(op, VV, Push) X(op, VK, Push) X(op, KV, Push) \
  X(op, SS, other) X(op, SV, other) X(op, SK, other) X(op, VV, other) X(op, VK, other) X(op, KV, other)

enum class FastOp : uint8_t {
#define FORM(name) name,
#define FORMS(op, sources, sink) op##sources##sink,
#define OPERATOR(op, other) RUVI_OPERATOR_FORMS(FORMS, op, other)
  RUVI_FAST_OPS(FORM, OPERATOR)
#undef FORM
#undef FORMS
#undef OPERATOR
};

// What each operator form does, to find the form for an operator, its sources and its sink.
struct OperatorForm {
  Opcode opcode;
  Sources sources;
  Sink sink;
  FastOp fast;
};

inline constexpr OperatorForm kOperatorForms[] = {
#define FORM(name)
#define FORMS(op, sources, sink) {Opcode::op, Sources::sources, Sink::sink, FastOp::op##sources##sink},
#define OPERATOR(op, other) RUVI_OPERATOR_FORMS(FORMS, op, other)
  RUVI_FAST_OPS(FORM, OPERATOR)
#undef FORM
#undef FORMS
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
  // In bytes: to the target of a jump, or from the first variable to this one. For a dot read, the reads of the
  // chain that starts with it (kMaxChainSteps at most), itself among them.
  int32_t link = 0;
  mutable uint32_t hint = 0;  // where the name was found last time
  ScriptValue constant;       // what the instruction pushes, or the symbol of its name

  const Instruction* target() const {
    return reinterpret_cast<const Instruction*>(reinterpret_cast<const char*>(this) + link);
  }
};

struct FastCode {
  std::vector<Instruction> instructions;  // the last stands for running off the end
  std::vector<uint32_t> offsets;          // of each in the byte code
  std::vector<PropertyStep> steps;        // of each, as a step of a chain of reads where it reads a property
  size_t argumentCount;
  size_t variableCount;  // arguments and locals
  size_t stackNeed;      // the most slots that a call can use, so that pushes need no check
};

// The most reads of a chain `a.b.c.d` that an object is offered at once.
inline constexpr size_t kMaxChainSteps = 8;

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
