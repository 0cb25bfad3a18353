// What 3D script values carry and what the engine keeps, one into the other: colours as floats, the components of
// vectors, colours and rectangles by name or by place, and lists of numbers.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "graphics/color/color_record.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/host/values.h"
#include "interfaces/module/script_object.h"
#include "interfaces/script_value.h"
#include "platform/base/result.h"
#include "platform/base/saturating.h"
#include "registry/callback.h"

namespace ruvi {

// A script number as a whole number of type Int, truncated toward zero; numbers beyond its range answer its limit and
// what is no number answers 0, so an index or a count from a script is never converted out of range.
template <class Int>
Int WholeNumber(const ScriptValue& value) {
  using Limits = std::numeric_limits<Int>;
  if (value.isInteger()) {
    if constexpr (Limits::is_signed)
      return static_cast<Int>(std::clamp<int64_t>(value.integer(), Limits::min(), Limits::max()));
    else
      return value.integer() < 0 ? 0 : static_cast<Int>(std::min<uint64_t>(value.integer(), Limits::max()));
  }
  const double number = value.isFloat() ? value.floating() : 0;
  if (std::isnan(number)) return 0;
  if (number >= static_cast<double>(Limits::max()) + 1.0) return Limits::max();
  if (number <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<Int>(number);
}

// A script's number in the engine's single precision, when it is finite there. NaN, the infinities and numbers
// beyond the float range are no position, rotation, scale, size, time or rate that the engine can draw, so every
// setter refuses them where they enter, as out of range, and nothing already in the world is harmed.
inline std::optional<float> FiniteFloat(double number) {
  if (!(std::fabs(number) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(number);
}
inline bool IsFiniteVector(const MmVector& vector) {
  return std::isfinite(vector[0]) && std::isfinite(vector[1]) && std::isfinite(vector[2]);
}
// A number read as a float: what is no number answers the conversion's error, what is not finite kErrOutOfRange.
ZunResult ReadFiniteFloat(IZunMmUtils& utils, const ScriptValue& value, float& out);
// The same number kept in double precision, for settings that scale it (a percent into a fraction) before the engine
// takes it: refused as ReadFiniteFloat refuses it.
ZunResult ReadFiniteNumber(IZunMmUtils& utils, const ScriptValue& value, double& out);
// A vector value whose x, y and z are finite: what is no vector answers kErrVectorExpected.
ZunResult ReadFiniteVector(IZunMmVectorServices& vectors, const ScriptValue& value, MmVector& out);

// Engine seconds as the milliseconds a script reads, through the one saturating conversion of script times.
inline int64_t ScriptMilliseconds(float seconds) { return truncateToInt32(seconds * 1000.0f); }

// Red, green and blue from 0 to 1; an index colour is looked up in the player's colour table.
std::array<float, 3> ColorToFloats(IZunCallback& callback, const ColorRecord& color);

// Channels count from 1 (red) to 3 (blue); a channel is set from an integer, held to 0..255.
ZunResult GetColorChannel(const ColorRecord& color, int32_t channel, ScriptValue& out);
ZunResult SetColorChannel(const ScriptValue& value, int32_t channel, ColorRecord& color);
// #red, #green, #blue.
ZunResult ColorChannelOfSymbol(Symbol name, int32_t& channel);
// A property of a colour that a chain reaches, read as the same colour in a variable reads it: a channel, its
// #colorType, or its #paletteIndex in the stage's palette; any other name answers kErrNoSuchProperty.
ZunResult GetColorProperty(IZunCallback& callback, Symbol name, const ColorRecord& color, ScriptValue& out);

// Components of a vector by #x, #y, #z; #length and #magnitude read its length and cannot be set.
ZunResult GetVectorComponent(Symbol name, const std::array<float, 4>& vector, ScriptValue& out);
ZunResult SetVectorComponent(Symbol name, const ScriptValue& value, std::array<float, 4>& vector);
// By place: exactly one index, 1 to 3.
ZunResult VectorComponentIndex(std::span<const ScriptValue> indexes, int32_t& component);
// A vector method called on a copy of the vector, whose receiver the call names; `vector` comes back as the method
// left the copy (normalize changes it in place).
ZunResult CallVectorMethod(IZunCallback& callback, ZunMmCallInfo& call, std::array<float, 4>& vector);
// A method called on a value that a chain of steps reaches, as on the same value kept in a variable.
ZunResult CallValueMethod(IZunCallback& callback, ZunMmCallInfo& call, const ScriptValue& value);

// The integers of a rectangle in the order top, left, bottom, right, by their names.
ZunResult GetRectComponent(Symbol name, const std::array<int64_t, 4>& rect, ScriptValue& out);
ZunResult SetRectComponent(Symbol name, const ScriptValue& value, std::array<int64_t, 4>& rect);

ZunResult FloatsToList(IZunCallback& callback, std::span<const float> values, ScriptValue& out);
ZunResult IntegersToList(IZunCallback& callback, std::span<const int64_t> values, ScriptValue& out);

}  // namespace ruvi
