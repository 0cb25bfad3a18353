/*
 * Rewrites a stored handler's instructions in place and works out how deep its stack can get. One
 * pass takes each instruction through slot conversion, opcode renaming and then depth counting,
 * which depends on the renamed opcode. The depth comes from a table of stack effects built at
 * compile time, together with the last argument count seen. Code that ends inside an instruction
 * or leaves the stack unbalanced yields no result, though its bytes may already have changed.
 */
#include "script/stored/code_upgrade.h"

#include <algorithm>
#include <array>
#include <limits>

#include "script/core/opcodes.h"
#include "script/stored/stored_versions.h"

namespace ruvi {
namespace {

constexpr uint8_t kOperationMask = 0x3F;
constexpr uint32_t kVariableKindMask = 0x0F;
constexpr uint32_t kPutModeMask = 0x30;

enum class Rule : uint8_t {
  Fixed,
  CommandCount,   // an argument count that its call removes too
  FunctionCount,  // an argument count that its call replaces by the result
  Call,           // removes what the last count says
  Target,         // removes one more when the target is a field, for its cast library
  Unknown,
};

// `delta` is the net change known from the opcode alone; `rule` adds what depends on an operand or
// on an earlier count.
struct StackEffect {
  int delta = 0;
  Rule rule = Rule::Fixed;
};

struct StackEffectRow {
  Opcode first;
  Opcode last;
  StackEffect effect;
};

// Ranges include both ends, and an opcode in no row keeps the default of no change. Two arguments
// and PushArgc 2 bring the depth to 3, and the ExtCall that follows removes 2, leaving the result;
// after PushArgcNoRet 2 it removes 3, leaving nothing.
constexpr StackEffectRow kStackEffectRows[] = {
    {Opcode::PushZero, Opcode::PushZero, {1}},
    {Opcode::Mul, Opcode::Mod, {-1}},
    {Opcode::JoinStr, Opcode::Or, {-1}},
    {Opcode::ContainsStr, Opcode::StartsStr, {-1}},
    {Opcode::GetChunk, Opcode::GetChunk, {-8}},
    {Opcode::HiliteChunk, Opcode::HiliteChunk, {-10}},
    {Opcode::OntoSpr, Opcode::GetField, {-1}},
    {Opcode::TellBegin, Opcode::TellBegin, {2}},
    {Opcode::TellEnd, Opcode::TellEnd, {-3}},
    {Opcode::PushList, Opcode::PushPropList, {0, Rule::Call}},
    {Opcode::HiliteChunk1, Opcode::HiliteChunk1, {-9}},
    {Opcode::PushInt8, Opcode::PushInt8, {1}},
    {Opcode::PushArgcNoRet, Opcode::PushArgcNoRet, {1, Rule::CommandCount}},
    {Opcode::PushArgc, Opcode::PushArgc, {1, Rule::FunctionCount}},
    {Opcode::PushLit, Opcode::GetLocal, {1}},
    {Opcode::SetVar, Opcode::SetLocal, {-1}},
    {Opcode::JmpIfZ, Opcode::JmpIfZ, {-1}},
    {Opcode::LocalCall, Opcode::ExtCall, {0, Rule::Call}},
    {Opcode::ObjCallV, Opcode::ObjCallV, {-1, Rule::Call}},
    {Opcode::Put, Opcode::Put, {-2, Rule::Target}},
    {Opcode::PutChunk, Opcode::PutChunk, {-10, Rule::Target}},
    {Opcode::DeleteChunk, Opcode::DeleteChunk, {-9, Rule::Target}},
    {Opcode::TheGet, Opcode::TheSet, {0, Rule::Unknown}},
    {Opcode::GetMovieProp, Opcode::GetMovieProp, {1}},
    {Opcode::SetMovieProp, Opcode::SetMovieProp, {-1}},
    {Opcode::SetObjProp, Opcode::SetObjProp, {-2}},
    {Opcode::TellCall, Opcode::TellCall, {0, Rule::Call}},
    {Opcode::Peek, Opcode::Peek, {1}},
    {Opcode::Pop, Opcode::Pop, {0, Rule::Unknown}},
    {Opcode::TheBuiltin, Opcode::TheBuiltin, {0, Rule::Call}},
    {Opcode::ObjCall, Opcode::ObjCall, {0, Rule::Unknown}},
    {Opcode::Put1, Opcode::Put1, {-2}},
    {Opcode::PutChunk1, Opcode::PutChunk1, {-10}},
    {Opcode::DeleteChunk1, Opcode::DeleteChunk1, {-9}},
    {Opcode::TheGet1, Opcode::TheSet1, {0, Rule::Unknown}},
    {Opcode::PushInt16, Opcode::PushInt32, {1}},
};

// By opcode, those with an operand in their one-byte form.
using StackEffectTable = std::array<StackEffect, kFirstOperandOpcode + kWideOperand>;

constexpr StackEffectTable lcontext_BuildStackEffects() {
  StackEffectTable table{};
  for (const auto& [first, last, effect] : kStackEffectRows) {
    // Evaluated by the compiler, so a row reaching past the table fails the build.
    for (auto opcode = static_cast<size_t>(first); opcode <= static_cast<size_t>(last); ++opcode)
      table[opcode] = effect;
  }
  return table;
}

constexpr StackEffectTable kStackEffects = lcontext_BuildStackEffects();

// A view of one instruction's bytes.
class StoredInstruction {
 public:
  explicit StoredInstruction(std::span<uint8_t> bytes) : bytes_(bytes) {}

  size_t operandSize() const { return bytes_.size() - 1; }
  Opcode opcode() const { return opcodeOf(bytes_[0]); }
  void setOpcode(Opcode opcode) {
    bytes_[0] = static_cast<uint8_t>((bytes_[0] & ~kOperationMask) | (static_cast<uint8_t>(opcode) & kOperationMask));
  }

  uint32_t operand() const {
    uint32_t value = 0;
    // The high byte comes first and the value is unsigned: 01 2C gives 300. An instruction without
    // an operand gives 0.
    for (const uint8_t byte : bytes_.subspan(1)) value = value << 8 | byte;
    return value;
  }

  // Turns a byte offset into a slot number.
  void divideOperand(uint32_t slotSize) {
    if (operandSize() > 2) return;
    uint32_t value = operand() / slotSize;
    // Written back from the last byte at the same width: 00 18 divided by 8 becomes 00 03.
    for (size_t i = operandSize(); i > 0; --i, value >>= 8) bytes_[i] = static_cast<uint8_t>(value);
  }

 private:
  std::span<uint8_t> bytes_;
};

class DepthCounter {
 public:
  void add(const StoredInstruction& instruction) {
    const auto [delta, rule] = kStackEffects[static_cast<size_t>(instruction.opcode())];
    depth_ += delta;
    // Widened before adding, since the largest 32-bit operand plus 1 would wrap to 0.
    if (rule == Rule::CommandCount) callValues_ = int64_t{instruction.operand()} + 1;
    if (rule == Rule::FunctionCount) callValues_ = instruction.operand();
    if (rule == Rule::Call) depth_ -= callValues_;
    if (rule == Rule::Target && (instruction.operand() & kVariableKindMask) == static_cast<uint32_t>(VarKind::Field))
      --depth_;
    // One such instruction makes the whole count inexact: a final depth of 2 is then accepted,
    // where an exact count of 2 is refused.
    if (rule == Rule::Unknown) exact_ = false;
    maximum_ = std::max(maximum_, depth_);
  }

  // What is not known removes values, so the count can only be too high.
  bool balanced() const { return depth_ == 0 || (!exact_ && depth_ > 0); }
  int maximum() const { return static_cast<int>(std::min<int64_t>(maximum_, std::numeric_limits<int>::max())); }

 private:
  int64_t depth_ = 0;
  int64_t maximum_ = 0;
  int64_t callValues_ = 0;
  bool exact_ = true;
};

// Before there were several cast libraries, a field was named by its member alone.
Opcode withoutCastLib(Opcode opcode) {
  switch (opcode) {
    case Opcode::HiliteChunk: return Opcode::HiliteChunk1;
    case Opcode::GetField: return Opcode::GetField1;
    case Opcode::Put: return Opcode::Put1;
    case Opcode::PutChunk: return Opcode::PutChunk1;
    case Opcode::DeleteChunk: return Opcode::DeleteChunk1;
    case Opcode::TheGet: return Opcode::TheGet1;
    case Opcode::TheSet: return Opcode::TheSet1;
    default: return opcode;
  }
}

// These carry the slot in their own operand; for the targets in takesPushedSlot it is pushed
// beforehand.
bool hasSlotOperand(Opcode opcode) {
  return opcode == Opcode::PushLit || opcode == Opcode::GetParam || opcode == Opcode::GetLocal ||
         opcode == Opcode::SetParam || opcode == Opcode::SetLocal;
}

// Whether the instruction's target is an argument or a local, whose slot the instruction before it pushes.
bool takesPushedSlot(const StoredInstruction& instruction) {
  // Relies on the order of the opcodes: a new one placed between these two would be treated as
  // having a target.
  if (instruction.opcode() < Opcode::ObjCallV || instruction.opcode() > Opcode::DeleteChunk) return false;
  // The put mode bits are removed first: an operand of 0x25 is compared as 0x05.
  const auto kind = static_cast<VarKind>(instruction.operand() & ~kPutModeMask);
  return kind == VarKind::Argument || kind == VarKind::Local;
}

bool pushesInteger(const StoredInstruction& instruction) {
  return instruction.opcode() == Opcode::PushInt8 || instruction.opcode() == Opcode::PushInt16;
}

}  // namespace

// May run only once on a handler, as a second pass would divide the slots again.
std::optional<int> upgradeHandlerCode(std::span<uint8_t> code, int version) {
  const bool oldest = version < kScriptVersionCastLibs;
  // An offset of 24 is slot 4 in the oldest code and slot 3 in later code.
  const uint32_t slotSize = oldest ? 6 : 8;
  DepthCounter depth;
  std::optional<StoredInstruction> previous;
  while (!code.empty()) {
    const size_t size = 1 + operandSize(code[0]);
    if (size > code.size()) return std::nullopt;
    StoredInstruction instruction(code.first(size));
    code = code.subspan(size);

    if (hasSlotOperand(instruction.opcode())) instruction.divideOperand(slotSize);
    // The slot's push has already been passed when the instruction using it turns up, hence the
    // look back. By then a two-byte PushInt8 has become a PushInt16, so pushesInteger accepts
    // both.
    if (takesPushedSlot(instruction) && previous && pushesInteger(*previous)) previous->divideOperand(slotSize);
    if (instruction.opcode() == Opcode::PushInt8 && instruction.operandSize() == 2)
      instruction.setOpcode(Opcode::PushInt16);
    // Done before counting, because Put removes one value more for a field and Put1 does not.
    if (oldest) instruction.setOpcode(withoutCastLib(instruction.opcode()));
    depth.add(instruction);
    // Copies the view, not the bytes, so dividing through it still changes the code.
    previous = instruction;
  }
  // An empty handler is balanced and gives 0.
  return depth.balanced() ? std::optional(depth.maximum()) : std::nullopt;
}

}  // namespace ruvi
