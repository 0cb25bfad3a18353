// Chooses each instruction's fast forms by looking at the instructions that follow it.
#include <array>
#include <span>

#include "script/interpreter/fast_code.h"

namespace ruvi {
namespace {

using enum Opcode;

// The instructions from some point on. Flawed ones, and those past the end, match nothing.
class Window {
 public:
  explicit Window(std::span<const Instruction> rest) : rest_(rest) {}

  // Unchecked, so an index may be used only after opcode(i) has matched something there, or for 0,
  // which chooseFastOps keeps in range.
  const Instruction& operator[](size_t i) const { return rest_[i]; }
  Opcode opcode(size_t i) const { return i < rest_.size() && rest_[i].flaw == Flaw::None ? rest_[i].opcode : Nop; }
  bool is(size_t i, Opcode wanted) const { return opcode(i) == wanted; }
  bool is(size_t i, Opcode wanted, int32_t operand) const { return is(i, wanted) && rest_[i].operand == operand; }

  // `link` is the variable's byte offset from the frame's first variable, which the fast forms add
  // without checking it, so a negative one must match no form.
  bool reads(size_t i) const { return (is(i, GetParam) || is(i, GetLocal)) && rest_[i].link >= 0; }
  bool writes(size_t i) const { return (is(i, SetParam) || is(i, SetLocal)) && rest_[i].link >= 0; }
  bool isCount(size_t i) const { return (is(i, PushArgc) || is(i, PushArgcNoRet)) && rest_[i].operand >= 0; }
  bool isInteger(size_t i) const { return isConstant(i) && rest_[i].constant.isInteger(); }
  bool isConstant(size_t i) const {
    const Opcode op = opcode(i);
    return op == PushZero || (op >= PushInt8 && op <= PushVarRef) || op == PushInt16 || op == PushInt32 ||
           op == PushFloat32;
  }
  // A count and a call of the method, in dot syntax or as a function of its receiver.
  bool sends(size_t i, Opcode countOpcode, int32_t count, Symbol method) const {
    return is(i, countOpcode, count) && (is(i + 1, ObjCall) || is(i + 1, ExtCall)) &&
           rest_[i + 1].constant.symbol() == method;
  }

 private:
  std::span<const Instruction> rest_;
};

// The operator forms by opcode, sources and sink; General where an opcode has no such form.
constexpr auto kOperatorFormIndex = [] {
  // Entries that no form fills are value-initialised to zero, so FastOp::General has to be the
  // zero enumerator.
  std::array<std::array<std::array<FastOp, 3>, 6>, 256> index{};
  for (const OperatorForm& form : kOperatorForms) {
    index[static_cast<size_t>(form.opcode)][static_cast<size_t>(form.sources)][static_cast<size_t>(form.sink)] =
        form.fast;
  }
  return index;
}();

std::optional<FastOp> operatorFastOp(Opcode op, Sources sources, Sink sink) {
  const FastOp fast =
      kOperatorFormIndex[static_cast<size_t>(op)][static_cast<size_t>(sources)][static_cast<size_t>(sink)];
  if (fast == FastOp::General) return std::nullopt;
  return fast;
}

// Tries the operand pairs that cover the most instructions first. The letters name the left and
// the right operand: V a variable, K a constant, S the stack. A read of a local, an integer push,
// Add and a write of a local become VK with Sink::Store, four instructions in one; if that sink
// has no form, the same pair with Sink::Push covers three and the write is left to itself.
std::optional<FastOp> operatorForm(const Window& code) {
  const auto form = [&](size_t at, Sources sources) -> std::optional<FastOp> {
    const Opcode op = code.opcode(at);
    const Sink sink = code.writes(at + 1) ? Sink::Store : code.is(at + 1, JmpIfZ) ? Sink::Branch : Sink::Push;
    if (auto fast = operatorFastOp(op, sources, sink)) return fast;
    return operatorFastOp(op, sources, Sink::Push);
  };
  if (code.reads(0) && code.reads(1)) return form(2, Sources::VV);
  if (code.reads(0) && code.isConstant(1)) return form(2, Sources::VK);
  if (code.isConstant(0) && code.reads(1)) return form(2, Sources::KV);
  if (code.reads(0)) return form(1, Sources::SV);
  if (code.isConstant(0)) return form(1, Sources::SK);
  return form(0, Sources::SS);
}

// The heads and tails of `repeat with` loops.
std::optional<FastOp> loopForm(const Window& code) {
  // The read and the write must name the same variable, as the form updates it in place, and the
  // step must be an integer constant, as stepAndLoop reads it unchecked.
  if (code.isInteger(0) && code.reads(1) && code.is(2, Add) && code.writes(3) && code[1].link == code[3].link &&
      code.is(4, EndRepeat)) {
    return FastOp::CountAndLoop;
  }
  if (code.isInteger(0) && code.is(1, Add) && code.is(2, EndRepeat)) return FastOp::AdvanceAndLoop;
  // The stack holds the list, its count and the counter, the last on top. Peek 0 copies the
  // counter, which moves the count to depth 2, so LtEq tests counter <= count. Once the jump has
  // popped the answer, Peek 2 copies the list and Peek 1 the counter, the two arguments of getAt.
  if (code.is(0, Peek, 0) && code.is(1, Peek, 2) && code.is(2, LtEq) && code.is(3, JmpIfZ) && code.is(4, Peek, 2) &&
      code.is(5, Peek, 1) && code.sends(6, PushArgc, 2, sym::getAt) && code.writes(8)) {
    return FastOp::NextElement;
  }
  return std::nullopt;
}

// The counts include the receiver: getAt with 2 is a list and an index, and setAt with 3 adds the
// value. The named methods are tested before CallMethod and CallName, which would otherwise take
// the same pair.
std::optional<FastOp> callForm(const Window& code) {
  if (!code.isCount(0)) return std::nullopt;
  if (code.sends(0, PushArgc, 2, sym::getAt)) return FastOp::GetAt;
  if (code.sends(0, PushArgcNoRet, 3, sym::setAt)) return FastOp::SetAt;
  if (code.sends(0, PushArgcNoRet, 2, sym::append) || code.sends(0, PushArgcNoRet, 2, sym::add)) return FastOp::Append;
  if (code.sends(0, PushArgc, 1, sym::count)) return FastOp::Count;
  if (code.is(1, ObjCall)) {
    if (code.sends(0, PushArgc, 3, sym::getProp) || code.sends(0, PushArgc, 3, sym::getPropRef))
      return FastOp::GetPropertyAt;
    if (code.sends(0, PushArgcNoRet, 4, sym::setProp)) return FastOp::SetPropertyAt;
    if (code.sends(0, PushArgc, 2, sym::count)) return FastOp::CountProperty;
  }
  if (code.is(1, LocalCall)) return FastOp::CallLocal;
  if (code.is(1, ObjCall)) return FastOp::CallMethod;
  if (!code.is(1, ExtCall) || code[1].constant.symbol() == kNoSymbol) return std::nullopt;
  if (code[1].constant.symbol() != sym::return_) return FastOp::CallName;
  if (code[0].operand > 1) return std::nullopt;
  return code[0].operand == 1 ? FastOp::ReturnValue : FastOp::Return;
}

std::optional<FastOp> variableForm(const Window& code) {
  if (code.isConstant(0) && code.writes(1)) return FastOp::StoreConstant;
  if (!code.reads(0)) return std::nullopt;
  if (code.writes(1)) return FastOp::CopyVariable;
  if (code.is(1, GetObjProp) || code.is(1, GetDotProp)) return FastOp::GetVariableProperty;
  if (code.reads(1) && code.sends(2, PushArgc, 2, sym::getAt)) return FastOp::GetAtVariables;
  if (code.reads(1) && (code.reads(2) || code.isConstant(2)) && code.sends(3, PushArgcNoRet, 3, sym::setAt)) {
    return FastOp::SetAtVariables;
  }
  return std::nullopt;
}

// The reads of `a.b.c.d` from here on: the dot reads and the plain read that may end them. A name without a symbol,
// and a plain read of `fileName`, which the player resolves, are never steps of a chain.
int32_t chainLength(const Window& code) {
  // For `.b.c.d` read by two dot reads and a plain one, this gives 3 at the first and 2 at the
  // second. kMaxChainSteps cuts a longer chain short.
  size_t count = 0;
  while (count < kMaxChainSteps) {
    const bool dotted = code.is(count, GetDotProp);
    if (!dotted && !code.is(count, GetObjProp)) break;
    const Symbol name = code[count].constant.symbol();
    if (name == kNoSymbol || (!dotted && name == sym::fileName)) break;
    ++count;
    if (!dotted) break;
  }
  return static_cast<int32_t>(count);
}

FastOp singleForm(const Window& code) {
  if (code.isConstant(0)) return FastOp::PushConstant;
  if (code.reads(0)) return FastOp::GetVariable;
  if (code.writes(0)) return FastOp::SetVariable;
  const bool namesAncestor = code[0].constant.identical(sym::ancestor);  // writing it concerns the player
  switch (code.opcode(0)) {
    case Ret: return FastOp::Return;
    case Not: return FastOp::Not;
    case Inv: return FastOp::Negate;
    // The operator forms compare numbers and symbols; this one takes two strings, and tells Eq
    // from NtEq by reading the opcode when it runs.
    case Eq:
    case NtEq: return FastOp::StringsEqual;
    case JoinStr: return FastOp::Join;
    case GetGlobal:
    case GetGlobal2: return FastOp::GetGlobal;
    case SetGlobal:
    case SetGlobal2: return FastOp::SetGlobal;
    case GetProp: return FastOp::GetProperty;
    case SetProp: return namesAncestor ? FastOp::General : FastOp::SetProperty;
    case GetObjProp:
    case GetDotProp: return FastOp::GetObjectProperty;
    case SetObjProp: return namesAncestor ? FastOp::General : FastOp::SetObjectProperty;
    case Peek: return FastOp::Peek;
    case Pop: return FastOp::Pop;
    case Jmp: return FastOp::Jump;
    case JmpIfZ: return FastOp::JumpIfZero;
    case EndRepeat: return FastOp::Loop;
    default: return FastOp::General;
  }
}

}  // namespace

// Each instruction gets its own choice, even one in the middle of a sequence that an earlier
// instruction fuses, so execution may start at any of them. `fast` is the first form that matches;
// `single` is the form for this instruction alone, or General when `fast` is already that.
void chooseFastOps(std::vector<Instruction>& instructions) {
  for (size_t i = 0; i < instructions.size(); ++i) {
    const Window code{std::span(instructions).subspan(i)};
    Instruction& instruction = instructions[i];
    std::optional<FastOp> fused;
    // A dot read addresses no variable, so its `link` carries the chain length instead.
    if (code.is(0, GetDotProp)) instruction.link = chainLength(code);
    // The order decides ties: an integer, a read, Add and a write before EndRepeat would also
    // match operatorForm, which would leave the jump back as a separate instruction.
    for (const auto form : {&loopForm, &callForm, &operatorForm, &variableForm}) {
      if (!fused) fused = form(code);
    }
    instruction.fast = fused.value_or(singleForm(code));
    instruction.single = fused ? singleForm(code) : FastOp::General;
  }
}

}  // namespace ruvi
