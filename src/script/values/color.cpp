/*
 * Implements the colour value of scripts, a ColorObject around one ColorRecord, and the built-ins
 * that make it from arguments. A record is either rgb or a palette index, and the index sits in
 * the red field, so code that walks channelsOf handles both kinds. Property access goes through
 * kColorProperties and operators through applyOperator; both convert between the kinds where they
 * need to. Operators answer with new objects, while setting a property changes the object in
 * place.
 */
#include "script/values/color.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "script/collections/compare.h"
#include "script/streams/value_writer.h"
#include "script/values/class_support.h"
#include "script/values/upcalls.h"

namespace ruvi {
namespace {

constexpr int kOldIndexFormat = 2260;
constexpr int kOldRgbFormat = 2261;
constexpr int kIndexFormat = 2273;
constexpr int kRgbFormat = 2274;

using Channel = uint8_t ColorRecord::*;
// Red has to stay first: channelsOf takes only the first entry for a palette index.
constexpr Channel kChannels[] = {&ColorRecord::red, &ColorRecord::green, &ColorRecord::blue};

class ColorObject final : public ValueObject {
 public:
  explicit ColorObject(ColorRecord record) : color(record) {}

  Symbol ilk(VmContext&) const override { return sym::color; }
  bool handleMessage(ScriptCall& call) override;
  bool getProperty(VmContext& vm, Symbol name, ScriptValue& out) override;
  bool setProperty(VmContext& vm, Symbol name, const ScriptValue& value) override;
  std::optional<ScriptValue> applyOperator(VmContext& vm, Opcode op, const ScriptValue& left,
                                           const ScriptValue& right) override;
  void writeText(VmContext& vm, std::string& out) const override;
  StreamOutcome writeToStream(ValueStreamContext& writer) override;

  ColorRecord color;
};

// The span views the static table, not the record passed in, so it outlives the call.
std::span<const Channel> channelsOf(ColorRecord color) { return std::span(kChannels).first(color.isRgb() ? 3 : 1); }

// Fractions are cut off and the ends are held: 127.9 gives 127, 300 gives 255, and -5 or NaN gives
// 0.
uint8_t clampedByte(double number) {
  return number > 0 ? static_cast<uint8_t>(std::min<double>(number, UINT8_MAX)) : 0;
}

// Works on its own copy. The caller's colour changes only if the result is assigned back to it.
ColorRecord converted(VmContext& vm, ColorRecord color, ColorKind kind) {
  if (color.isRgb() != (kind == ColorKind::Rgb)) val_ConvertColorKind(vm, color, kind);
  return color;
}

std::optional<ColorKind> kindNamed(Symbol name) {
  if (name == sym::rgb) return ColorKind::Rgb;
  return name == sym::paletteIndex ? std::optional(ColorKind::Index) : std::nullopt;
}

template <ColorKind kind, Channel channel>
ScriptValue getChannel(VmContext& vm, ColorRecord& color) {
  // Reading `red` of a palette colour converts a copy, so the object keeps its kind.
  return converted(vm, color, kind).*channel;
}

template <Channel channel>
void setChannel(VmContext& vm, ColorRecord& color, const ScriptValue& value) {
  const auto level = val_ToIntegerOrError(vm, value);
  if (!level) return;
  // Writing one channel turns a palette colour into rgb for good, with the other two channels
  // taken from the conversion. This comes after the number is checked, so that a bad value leaves
  // the colour as it was.
  color = converted(vm, color, ColorKind::Rgb);
  color.*channel = clampedByte(*level);
}

void setPaletteIndex(VmContext& vm, ColorRecord& color, const ScriptValue& value) {
  if (const auto index = val_ToIntegerOrError(vm, value)) {
    // Sets the kind directly, with no conversion of the old colour. The cast keeps the low eight
    // bits, so 257 gives index 1.
    color = {static_cast<uint8_t>(*index), color.green, color.blue, ColorKind::Index};
  }
}

ScriptValue getColorType(VmContext&, ColorRecord& color) { return color.isRgb() ? sym::rgb : sym::paletteIndex; }

void setColorType(VmContext& vm, ColorRecord& color, const ScriptValue& value) {
  // A value that is no symbol becomes kNoSymbol, which names no kind, and so ends in the same
  // error as an unknown symbol.
  if (const auto kind = kindNamed(val_ToSymbol(vm, value).value_or(kNoSymbol))) {
    color = converted(vm, color, *kind);
  } else {
    zvq_SetError(vm, ScriptError::ValueNotAllowed, value);
  }
}

// The paletteIndex getter reads the red field after conversion to Index, since that is where the
// index is kept.
constexpr PropertyRow<ColorRecord> kColorProperties[] = {
    {sym::red, getChannel<ColorKind::Rgb, &ColorRecord::red>, setChannel<&ColorRecord::red>},
    {sym::green, getChannel<ColorKind::Rgb, &ColorRecord::green>, setChannel<&ColorRecord::green>},
    {sym::blue, getChannel<ColorKind::Rgb, &ColorRecord::blue>, setChannel<&ColorRecord::blue>},
    {sym::paletteIndex, getChannel<ColorKind::Index, &ColorRecord::red>, setPaletteIndex},
    {sym::colorType, getColorType, setColorType},
};

// `operandsOf` gives a channel's left and right operand; the result is a colour of the same kind as `color`.
template <typename OperandsOf>
OperatorResult channelArithmetic(VmContext& vm, Opcode op, ColorRecord color, OperandsOf operandsOf) {
  // Relies on Mul, Add, Sub and Div being neighbours in Opcode, with Mul first and Div last.
  // Whatever is not one of the first three is divided below.
  if (op < Opcode::Mul || op > Opcode::Div) return std::nullopt;
  for (const Channel channel : channelsOf(color)) {
    const auto [a, b] = operandsOf(channel);
    // One zero divisor ends the whole operation: rgb(10, 20, 30) / rgb(1, 0, 1) stops at green,
    // and the red already computed is dropped with the local copy.
    if (op == Opcode::Div && b == 0) return divisionByZero(vm);
    // Computed in double and clamped afterwards, so sums do not wrap: rgb(200, 100, 50) + rgb(100,
    // 100, 100) is rgb(255, 200, 150).
    color.*channel = clampedByte(op == Opcode::Mul   ? a * b
                                 : op == Opcode::Add ? a + b
                                 : op == Opcode::Sub ? a - b
                                                     : a / b);
  }
  return val_ColorToValue(color);
}

OperatorResult val_ColorArith(VmContext& vm, ColorRecord a, Opcode op, ColorRecord b) {
  if (op == Opcode::Eq || op == Opcode::NtEq) return comparisonResult(op, clr_EqualColor(a, b) ? 0 : 1);
  if (op == Opcode::Compare || op == Opcode::Compare2) {
    const auto channels = channelsOf(a);
    // The first differing channel decides, in the order red, green, blue. For rgb(10, 20, 30) and
    // rgb(10, 25, 0) that is green, 20 against 25, and blue does not count.
    const auto differing = std::ranges::find_if(channels, [&](Channel channel) { return a.*channel != b.*channel; });
    // `differing` points at a table entry that is itself a member pointer, hence the two steps in
    // `.**`.
    return differing == channels.end() ? 0 : threeWay(a.**differing, b.**differing);
  }
  // The left operand sets the kind of the result, so an index plus an rgb colour is an index.
  b = converted(vm, b, a.kind);
  return channelArithmetic(vm, op, a,
                           [&](Channel channel) { return std::pair<double, double>(a.*channel, b.*channel); });
}

bool ColorObject::handleMessage(ScriptCall& call) {
  if (call.message == sym::ilk) return call.answer(bi_Ilk(call));
  if (call.message == sym::duplicate) return call.count() == 1 && call.answer(val_ColorToValue(color));
  if (call.message != sym::hexString) return false;
  const ColorRecord rgb = converted(call.vm, color, ColorKind::Rgb);
  // Two digits are written even for small levels: rgb(255, 128, 0) gives "#FF8000".
  return call.answer(fmt::format("#{:02X}{:02X}{:02X}", rgb.red, rgb.green, rgb.blue));
}

bool ColorObject::getProperty(VmContext& vm, Symbol name, ScriptValue& out) {
  return readProperty(kColorProperties, color, vm, name, out);
}

bool ColorObject::setProperty(VmContext& vm, Symbol name, const ScriptValue& value) {
  return writeProperty(kColorProperties, color, vm, name, value);
}

OperatorResult ColorObject::applyOperator(VmContext& vm, Opcode op, const ScriptValue& left, const ScriptValue& right) {
  const auto a = val_ToColorRecord(left), b = val_ToColorRecord(right);
  if (a && b) return val_ColorArith(vm, *a, op, *b);
  // With only one colour among the operands, the other one must pass as a number; if it does not,
  // only Eq and NtEq get an answer.
  const auto number = val_ToFloat(vm, a ? right : left);
  if (!number) return unrelatedResult(op);
  // The number keeps its side, which matters for Sub and Div. For rgb(100, 50, 10), colour * 2 is
  // rgb(200, 100, 20) and 255 - colour is rgb(155, 205, 245).
  return channelArithmetic(vm, op, color, [&](Channel channel) {
    const double level = color.*channel;
    return a ? std::pair(level, *number) : std::pair(*number, level);
  });
}

void ColorObject::writeText(VmContext& vm, std::string& out) const {
  // Movies with an old execution style get their own pair of text formats.
  const bool current = hasCurrentExecutionStyle(vm);
  if (!color.isRgb()) return appendResourceText(vm, out, current ? kIndexFormat : kOldIndexFormat, color.index(), 0, 0);
  appendResourceText(vm, out, current ? kRgbFormat : kOldRgbFormat, color.red, color.green, color.blue);
}

StreamOutcome ColorObject::writeToStream(ValueStreamContext& writer) {
  if (!color.isRgb()) return outcomeOf(writer.writeIntegerRecord(*this, StreamObjectType::Color, {color.index()}));
  // Blue comes before green in a stream.
  return outcomeOf(writer.writeIntegerRecord(*this, StreamObjectType::Color, {color.red, color.blue, color.green}));
}

ColorRecord colorFromHex(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  uint64_t number = 0;
  // Reading stops at the first character that is no hex digit. If there is none to read, the
  // number stays 0.
  std::from_chars(text.data(), text.data() + text.size(), number, 16);
  return ColorRecord::fromPixel32(static_cast<uint32_t>(number));
}

ScriptValue colorFromArguments(ScriptCall& call, ColorKind kind, int first) {
  ColorRecord color{.kind = kind};
  // The kind set above decides how many arguments are read: three for rgb and one for an index,
  // starting at `first`.
  for (const Channel channel : channelsOf(color)) color.*channel = clampedByte(call.integer(first++));
  return val_ColorToValue(color);
}

}  // namespace

ScriptValue val_ColorToValue(ColorRecord color) { return makeRef<ColorObject>(color); }

std::optional<ColorRecord> val_ToColorRecord(const ScriptValue& value) {
  const auto* object = value.as<ColorObject>();
  return object ? std::optional(object->color) : std::nullopt;
}

ScriptValue bi_Rgb(ScriptCall& call) {
  // A single string is read as hex digits. A single argument of another type goes on to the count
  // check and fails there.
  if (call.count() == 1 && call[1].isString()) return val_ColorToValue(colorFromHex(call[1].text()));
  return call.expectCount(3) ? colorFromArguments(call, ColorKind::Rgb, 1) : ScriptValue();
}

ScriptValue bi_PaletteIndex(ScriptCall& call) { return colorFromArguments(call, ColorKind::Index, 1); }

// One or three numbers, after an optional symbol that names their kind.
ScriptValue bi_Color(ScriptCall& call) {
  if (call.count() < 1 || call.count() > 4) return call.fail(ScriptError::WrongArgumentCount);
  // The count settles the kind: one number, or a symbol and one number, is an index; three
  // numbers, with or without a symbol, are rgb.
  const ColorKind kind = call.count() > 2 ? ColorKind::Rgb : ColorKind::Index;
  // An odd count, 1 or 3, has no leading symbol.
  if (call.count() % 2 != 0) return colorFromArguments(call, kind, 1);
  // The symbol must agree with the count, so color(#rgb, 5) is refused: two arguments mean an
  // index.
  if (kindNamed(call.symbol(1)) == kind) return colorFromArguments(call, kind, 2);
  // If reading the symbol has already failed, that error stands and no other is set.
  return call.failed() ? ScriptValue() : call.fail(ScriptError::ValueNotAllowed, call[1]);
}

}  // namespace ruvi
