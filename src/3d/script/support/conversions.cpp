/*
 * Turns script values into checked numbers, vectors and colour channels, and engine values back
 * into script values. The readers convert into a local and write their output only once every
 * check has passed, so a refused value leaves the caller's data as it was. Names are resolved
 * through the vocabulary's constants and property indexes, whose consecutive order gives the
 * channel or array position. Lists, palettes and method calls go through services queried from the
 * callback, and most helpers fail with kErrNoInterface when one is absent.
 */
#include "3d/script/support/conversions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3d/script/support/results.h"
#include "3d/script/vocabulary/vocabulary.h"
#include "interfaces/host/lists.h"
#include "interfaces/host/player.h"
#include "interfaces/host/results.h"
#include "interfaces/host/rich_values.h"
#include "interfaces/symbol.h"

namespace ruvi {
namespace {

// Stricter than WholeNumber, which turns what is no number into 0: here that is an error, as are
// NaN and the infinities. A finite float is truncated, so 2.7 gives 2 and -2.7 gives -2, and one
// beyond 64 bits gives the limit.
ZunResult readInteger(const ScriptValue& value, int64_t& out) {
  if (value.isInteger()) return out = value.integer(), kOk;
  if (value.isFloat() && std::isfinite(value.floating())) return out = WholeNumber<int64_t>(value), kOk;
  return kErrIntegerExpected;
}

// Returns a reference so that the same choice serves reading and writing. Anything but 1 or 2
// lands on blue, so callers check for 1 to 3 first.
uint8_t& channelOf(ColorRecord& color, int32_t channel) {
  return channel == 1 ? color.red : channel == 2 ? color.green : color.blue;
}

template <class Value>
ZunResult listOf(IZunCallback& callback, std::span<const Value> values, ScriptValue& out) {
  const auto lists = query<IZunMmList>(callback);
  if (!lists) return kErrNoInterface;
  if (const ZunResult result = lists->NewList(out); failed(result)) return result;
  for (const Value value : values) {
    // A failed append ends the work with the earlier items already in the list, so out is only
    // meaningful on success.
    if (const ZunResult result = lists->Append(out, value); failed(result)) return result;
  }
  return kOk;
}

}  // namespace

ZunResult ReadFiniteFloat(IZunMmUtils& utils, const ScriptValue& value, float& out) {
  double number = 0;
  if (const ZunResult result = utils.ValueToFloat(value, number); failed(result)) return result;
  // Checked after the conversion, because a valid double can still be too large for a float: 1e39
  // is refused as out of range.
  const auto finite = FiniteFloat(number);
  if (!finite) return kErrOutOfRange;
  out = *finite;
  return kOk;
}

ZunResult ReadFiniteNumber(IZunMmUtils& utils, const ScriptValue& value, double& out) {
  double number = 0;
  if (const ZunResult result = utils.ValueToFloat(value, number); failed(result)) return result;
  // The float is made only as a test of range and then dropped; the caller gets the double with
  // its full precision.
  if (!FiniteFloat(number)) return kErrOutOfRange;
  out = number;
  return kOk;
}

ZunResult ReadFiniteVector(IZunMmVectorServices& vectors, const ScriptValue& value, MmVector& out) {
  // Asked first, so that a value of another type answers kErrVectorExpected and not whatever the
  // conversion would say.
  if (!vectors.IsVector(value)) return kErrVectorExpected;
  MmVector read{};
  if (const ZunResult result = vectors.ValueToVector(value, read); failed(result)) return result;
  if (!IsFiniteVector(read)) return kErrOutOfRange;
  out = read;
  return kOk;
}

std::array<float, 3> ColorToFloats(IZunCallback& callback, const ColorRecord& color) {
  RgbTriple rgb{color.red, color.green, color.blue};
  if (!color.isRgb()) {
    // An index colour starts from black and stays black when the player offers no colour service.
    rgb = {};
    if (const auto colors = query<IZunMmColor>(callback)) colors->IndexToRGB(color.index(), rgb);
  }
  return {static_cast<float>(rgb.red / 255.0), static_cast<float>(rgb.green / 255.0),
          static_cast<float>(rgb.blue / 255.0)};
}

ZunResult GetColorChannel(const ColorRecord& color, int32_t channel, ScriptValue& out) {
  if (channel < 1 || channel > 3) return kErr3dBadIndex;
  // channelOf needs a colour it may change, so a const one is read through a copy.
  ColorRecord copy = color;
  out = int64_t{channelOf(copy, channel)};
  return kOk;
}

ZunResult SetColorChannel(const ScriptValue& value, int32_t channel, ColorRecord& color) {
  if (channel < 1 || channel > 3) return kErr3dBadIndex;
  int64_t level = 0;
  if (const ZunResult result = readInteger(value, level); failed(result)) return result;
  // Held to the byte range before narrowing, which would otherwise wrap: 300 becomes 255 and not
  // 44, and -5 becomes 0.
  channelOf(color, channel) = static_cast<uint8_t>(std::clamp<int64_t>(level, 0, 255));
  return kOk;
}

ZunResult ColorChannelOfSymbol(Symbol name, int32_t& channel) {
  const int32_t constant = LookupConstant(name);
  if (constant < constant3d::kRed || constant > constant3d::kBlue) return kErrNoSuchProperty;
  // Relies on red, green and blue being consecutive constants: red gives 1 and blue gives 3.
  channel = constant - constant3d::kRed + 1;
  return kOk;
}

ZunResult GetColorProperty(IZunCallback& callback, Symbol name, const ColorRecord& color, ScriptValue& out) {
  // Channels are tried first; a name that is none of them is no error yet and goes on to the two
  // remaining properties.
  if (int32_t channel = 0; !failed(ColorChannelOfSymbol(name, channel))) return GetColorChannel(color, channel, out);
  if (name == sym_NameStoreFind("colorType")) {
    out = sym_NameStoreFind(color.isRgb() ? "rgb" : "paletteIndex");
    return kOk;
  }
  if (name != sym_NameStoreFind("paletteIndex")) return kErrNoSuchProperty;
  // An index colour answers its own index; only an RGB colour needs the palette service to find
  // one.
  uint8_t index = color.index();
  if (color.isRgb()) {
    const auto colors = query<IZunMmColor>(callback);
    if (!colors) return kErrNoInterface;
    if (const ZunResult result = colors->RGBToIndex({color.red, color.green, color.blue}, index); failed(result)) {
      return result;
    }
  }
  out = int64_t{index};
  return kOk;
}

ZunResult GetVectorComponent(Symbol name, const std::array<float, 4>& vector, ScriptValue& out) {
  switch (LookupConstant(name)) {
    case constant3d::kX: out = static_cast<double>(vector[0]); return kOk;
    case constant3d::kY: out = static_cast<double>(vector[1]); return kOk;
    case constant3d::kZ: out = static_cast<double>(vector[2]); return kOk;
    case constant3d::kLength:
    case constant3d::kMagnitude: {
      // The fourth element takes no part: 3, 4, 0 gives 5 whatever follows.
      const float length = std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
      out = static_cast<double>(length);
      return kOk;
    }
    default: return kErrNoSuchProperty;
  }
}

ZunResult SetVectorComponent(Symbol name, const ScriptValue& value, std::array<float, 4>& vector) {
  const int32_t constant = LookupConstant(name);
  // The length is a known name that cannot be set, so it gets a different error from an unknown
  // name.
  if (constant == constant3d::kLength || constant == constant3d::kMagnitude) return kErrAccessNotSupported;
  if (constant < constant3d::kX || constant > constant3d::kZ) return kErrNoSuchProperty;
  if (!value.isNumber()) return kErrFloatExpected;
  const auto number = FiniteFloat(value.number());
  if (!number) return kErrOutOfRange;
  // The constants for x, y and z are consecutive, so the difference is the array position, 0 to 2;
  // the range test above keeps it inside the array.
  vector[constant - constant3d::kX] = *number;
  return kOk;
}

ZunResult VectorComponentIndex(std::span<const ScriptValue> indexes, int32_t& component) {
  int64_t place = 0;
  // Places count from 1 and the array from 0: place 2 gives component 1, and so does 2.9, since a
  // float is truncated first.
  if (indexes.size() != 1 || failed(readInteger(indexes[0], place)) || place < 1 || place > 3) return kErr3dBadIndex;
  component = static_cast<int32_t>(place) - 1;
  return kOk;
}

ZunResult GetRectComponent(Symbol name, const std::array<int64_t, 4>& rect, ScriptValue& out) {
  // The property index of the name is used directly as the array position, so the vocabulary's
  // order and the array's must agree.
  const int32_t index = LookupPropertyIndex(Kind3d::Rect, name);
  if (index < 0 || index > 3) return kErrNoSuchProperty;
  out = rect[index];
  return kOk;
}

ZunResult SetRectComponent(Symbol name, const ScriptValue& value, std::array<int64_t, 4>& rect) {
  int64_t number = 0;
  // The value is read before the name is looked up, so a value that is no number answers
  // kErrIntegerExpected even for an unknown name.
  if (const ZunResult result = readInteger(value, number); failed(result)) return result;
  const int32_t index = LookupPropertyIndex(Kind3d::Rect, name);
  if (index < 0 || index > 3) return kErrNoSuchProperty;
  rect[index] = number;
  return kOk;
}

ZunResult FloatsToList(IZunCallback& callback, std::span<const float> values, ScriptValue& out) {
  // Widened into a vector of its own because listOf appends elements of the type that it is given.
  std::vector<double> wide(values.begin(), values.end());
  return listOf<double>(callback, wide, out);
}

ZunResult CallVectorMethod(IZunCallback& callback, ZunMmCallInfo& call, std::array<float, 4>& vector) {
  const auto vectors = query<IZunMmVectorServices>(callback);
  const auto player = query<IZunVtPlayer>(callback);
  if (!vectors || !player) return kErrNoInterface;
  std::vector<ScriptValue> arguments(call.args.begin(), call.args.end());
  if (arguments.empty()) return kErrNoSuchMethod;
  // The first argument is the receiver. It is replaced by a value made from the vector, and the
  // remaining arguments pass through unchanged.
  if (const ZunResult result = vectors->VectorToValue(vector, arguments[0]); failed(result)) return result;
  if (const ZunResult result = player->SendToValue(call.method, arguments, &call.result); failed(result)) {
    return result == kErrHandlerNotFound ? kErrNoSuchMethod : result;
  }
  MmVector after{};
  // The receiver may have been changed by the method, so it is read back after a successful call.
  // If it no longer converts to a vector, the caller's vector stays as it was and the call still
  // succeeds.
  if (succeeded(vectors->ValueToVector(arguments[0], after))) vector = after;
  return kOk;
}

ZunResult CallValueMethod(IZunCallback& callback, ZunMmCallInfo& call, const ScriptValue& value) {
  const auto player = query<IZunVtPlayer>(callback);
  if (!player) return kErrNoInterface;
  std::vector<ScriptValue> arguments(call.args.begin(), call.args.end());
  if (arguments.empty()) return kErrNoSuchMethod;
  // The value takes the receiver's place; unlike in CallVectorMethod, nothing is read back from it
  // afterwards.
  arguments[0] = value;
  // A method that the value lacks is no failure of ours: the script is told of it as for the value in a variable.
  const ZunResult result = player->SendToValue(call.method, arguments, &call.result);
  return result == kErrHandlerNotFound ? kErrNoSuchMethod : result;
}

ZunResult IntegersToList(IZunCallback& callback, std::span<const int64_t> values, ScriptValue& out) {
  return listOf<int64_t>(callback, values, out);
}

}  // namespace ruvi
