// The base of the script values that name something by a number, and look it up again at every use.
#pragma once

#include "player/sprites/sprite_object.h"
#include "script/core/opcodes.h"
#include "script/core/vocabulary.h"
#include "script/values/class_support.h"

namespace ruvi {

template <class Self, Symbol kIlk, int kTextFormat>
class NumberedObject : public ValueObject {
 public:
  explicit NumberedObject(int value) : number(value) {}

  static std::optional<int16_t> numberOf(const ScriptValue& value) {
    const Self* object = value.as<Self>();
    return object ? std::optional(static_cast<int16_t>(object->number)) : std::nullopt;
  }

  Symbol ilk(VmContext&) const override { return kIlk; }
  void writeText(VmContext& vm, std::string& out) const override { appendResourceText(vm, out, kTextFormat, number); }
  std::optional<int64_t> toInteger(VmContext&) const override { return number; }
  bool respondsTo(VmContext&, Symbol message) const override { return message != kNoSymbol || number > 0; }

  OperatorResult applyOperator(VmContext&, Opcode op, const ScriptValue& left, const ScriptValue& right) override {
    const Self* a = left.as<Self>();
    const Self* b = right.as<Self>();
    const bool compares = op == Opcode::Eq || op == Opcode::NtEq || op == Opcode::Compare || op == Opcode::Compare2;
    if (!a || !b || !compares) return std::nullopt;
    return comparisonResult(op, (a->number > b->number) - (a->number < b->number));
  }

  const int number;
};

inline constexpr int kSpriteTextFormat = 2249;

}  // namespace ruvi
