/*
 * Reads script values into C++ types and reports failure as a result code. Apart from the string
 * reader, the typed readers pass their conversion, directly or through another reader, to one of
 * two take helpers, which store a success or hand the offending value to val_ErrorAndResult.
 * Arguments of a call are found by position and then go through the same readers. The rest maps
 * values to type codes, and dates to and from seconds.
 */
#include "script/services/value_services.h"

#include <algorithm>

#include "script/core/conversions.h"
#include "script/interpreter/frames.h"
#include "script/interpreter/invoke.h"
#include "script/modules/module_value.h"
#include "script/values/color.h"
#include "script/values/date.h"
#include "script/values/media.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// In the order of the type codes.
constexpr Symbol kValueTypes[] = {
    sym::void_,  sym::integer, sym::symbol,   sym::string, sym::object,  sym::picture, sym::float_,   sym::list,
    sym::point,  sym::rect,    sym::propList, sym::member, sym::castLib, sym::script,  sym::instance, sym::plix,
    sym::sprite, sym::sound,   sym::color,    sym::date,   sym::media,   kNoSymbol,    sym::vector,   sym::transform,
};

// On failure `out` keeps its former value.
template <class T>
ZunResult take(VmContext& vm, const ScriptValue& value, const std::optional<T>& converted, T& out,
               ZunResult otherwise) {
  if (!converted) return val_ErrorAndResult(vm, otherwise, value);
  out = *converted;
  return kOk;
}

// Unlike the form above, this one overwrites `out` even on failure: a null `found` releases what
// the reference held.
template <class T>
ZunResult take(VmContext& vm, const ScriptValue& value, T* found, Ref<T>& out, ZunResult otherwise) {
  out = found;
  return found ? kOk : val_ErrorAndResult(vm, otherwise, value);
}

// Positions count from 1, and a missing argument's position is added to the error code: with two
// arguments, position 2 reads args[1], while position 3 gives kErrArgumentCount + 3. Position 0
// wraps to the largest size_t and so counts as missing too.
template <class T>
ZunResult readArgument(VmContext& vm, const ZunMmCallInfo& call, size_t position, T& out,
                       ZunResult (*read)(VmContext&, const ScriptValue&, T&)) {
  return position - 1 < call.args.size() ? read(vm, call.args[position - 1], out) : kErrArgumentCount + position;
}

}  // namespace

MmValueType val_ValueTypeCode(VmContext& vm, const ScriptValue& value) {
  const Symbol type = val_IlkSymbol(vm, value);
  // The code is the index in kValueTypes, so a list gives 7. An actor is coded as void.
  auto found = std::ranges::find(kValueTypes, type == sym::actor ? sym::void_ : type);
  // A type that the table lacks takes the index of the kNoSymbol entry, 21, so the result is a
  // valid index in every case.
  if (found == std::end(kValueTypes)) found = std::ranges::find(kValueTypes, kNoSymbol);
  return static_cast<MmValueType>(found - kValueTypes);
}

ZunResult val_GetInteger(VmContext& vm, const ScriptValue& value, int64_t& out) {
  return take(vm, value, val_ToInteger(vm, value), out, kErrIntegerExpected);
}

ZunResult val_GetFloat(VmContext& vm, const ScriptValue& value, double& out) {
  return take(vm, value, val_ToFloat(vm, value), out, kErrFloatExpected);
}

ZunResult val_GetSymbol(VmContext& vm, const ScriptValue& value, Symbol& out) {
  return take(vm, value, value.isSymbol() ? std::optional(value.symbol()) : std::nullopt, out, kErrSymbolExpected);
}

ZunResult val_GetString(VmContext& vm, const ScriptValue& value, std::string_view& out) {
  // A view owns nothing, so it must not outlive the text it points to. It is set before the type
  // is tested and counts only when the result is kOk.
  out = value.text();
  return value.isString() ? kOk : val_ErrorAndResult(vm, kErrStringExpected, value);
}

ZunResult val_GetPoint(VmContext& vm, const ScriptValue& value, ScriptPoint& out) {
  return take(vm, value, val_ToPoint(vm, value), out, kErrPointExpected);
}

ZunResult val_GetRect(VmContext& vm, const ScriptValue& value, ScriptRect& out) {
  return take(vm, value, val_ToRect(vm, value), out, kErrRectExpected);
}

ZunResult val_GetColor(VmContext& vm, const ScriptValue& value, ColorRecord& out) {
  return take(vm, value, val_ToColorRecord(value), out, kErrColorExpected);
}

ZunResult val_GetIndexColor(VmContext& vm, const ScriptValue& value, ColorRecord& out) {
  int64_t index = 0;
  const ZunResult result = val_GetInteger(vm, value, index);
  // The cast keeps the low eight bits: 255 stays 255, and 256 becomes 0.
  if (succeeded(result)) out = ColorRecord::fromIndex(static_cast<uint8_t>(index));
  return result;
}

ZunResult val_GetPicture(VmContext& vm, const ScriptValue& value, Ref<MemHandle>& out) {
  return take(vm, value, val_ToPictureHandle(value), out, kErrPictureExpected);
}

ZunResult val_GetMedia(VmContext& vm, const ScriptValue& value, Ref<MemHandle>& out) {
  return take(vm, value, val_ToMediaObject(value), out, kErrMediaExpected);
}

ZunResult val_ModToInstance(VmContext& vm, const ScriptValue& value, Ref<IZunMmPropertyAccess>& out) {
  return take(vm, value, val_ToModuleInstance(value), out, kErrModuleValueExpected);
}

ZunResult val_ModToModuleValue(VmContext& vm, const ScriptValue& value, Ref<IZunMmXValue>& out) {
  return take(vm, value, val_ToModuleValue(value), out, kErrWrongObjectKind);
}

ZunResult val_DateToSeconds(VmContext& vm, const ScriptValue& value, int64_t& seconds) {
  DateRecord date;
  if (const ZunResult result = take(vm, value, val_ToDateRecord(value), date, kErrFailed); failed(result))
    return result;
  // Day 2 with 10 seconds gives 2 * 86400 + 10 = 172810. On overflow `seconds` holds a wrapped
  // value that must not be used.
  const bool overflows = __builtin_mul_overflow(date.day, kSecondsPerDay, &seconds) ||
                         __builtin_add_overflow(seconds, date.seconds, &seconds);
  return overflows ? kErrOutOfRange : kOk;
}

ScriptValue val_DateFromSeconds(int64_t seconds) {
  // Division truncates toward zero, so a negative remainder moves the day back by one: -1 becomes
  // day -1 with 86399 seconds, which val_DateToSeconds turns into -1 again.
  const int64_t rest = seconds % kSecondsPerDay;
  return val_NewDateObject({seconds / kSecondsPerDay - (rest < 0), rest < 0 ? rest + kSecondsPerDay : rest});
}

ZunResult val_CallArgInteger(VmContext& vm, const ZunMmCallInfo& call, size_t position, int64_t& out) {
  return readArgument(vm, call, position, out, val_GetInteger);
}

ZunResult val_CallArgPoint(VmContext& vm, const ZunMmCallInfo& call, size_t position, ScriptPoint& out) {
  return readArgument(vm, call, position, out, val_GetPoint);
}

ZunResult val_CallArgRect(VmContext& vm, const ZunMmCallInfo& call, size_t position, ScriptRect& out) {
  return readArgument(vm, call, position, out, val_GetRect);
}

}  // namespace ruvi
