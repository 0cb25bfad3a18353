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

  // Numbers compare as the 16 bits that a sprite, touch or sound channel number has; a class may widen them.
  using Compared = int16_t;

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
    if (!a || !b || !isComparison(op)) return std::nullopt;
    using Compared = typename Self::Compared;
    const auto first = static_cast<Compared>(a->number), second = static_cast<Compared>(b->number);
    return comparisonResult(op, (first > second) - (first < second));
  }

  const int number;
};

inline constexpr int kSpriteTextFormat = 2249;

}  // namespace ruvi
