/*
 * Turns script values into plain data for the host and a member reference back into a script
 * value. Each overload makes one conversion that gives an optional, and hands it to `take`, which
 * alone stores the result or reports the value. An overload therefore differs only in its
 * conversion and in the code for a wrong kind.
 */
#include "host/support/from_value.h"

#include "player/members/member_object.h"
#include "player/members/value_conversions.h"
#include "script/core/conversions.h"
#include "script/core/script_error.h"
#include "script/values/color.h"
#include "script/values/rect_point.h"

namespace ruvi {
namespace {

template <class T, class Out>
ZunResult take(VmContext& vm, const ScriptValue& value, const std::optional<T>& converted, Out& out,
               ZunResult otherwise) {
  if (!converted) return val_ErrorAndResult(vm, otherwise, value);
  // A converted type that offers narrowed() is stored in that form, and others are assigned as
  // they are.
  if constexpr (requires { converted->narrowed(); }) {
    out = converted->narrowed();
  } else {
    out = *converted;
  }
  return kOk;
}

}  // namespace

ZunResult fromValue(VmContext& vm, const ScriptValue& value, int64_t& out) {
  return take(vm, value, val_ToInteger(vm, value), out, kErrIntegerExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, double& out) {
  return take(vm, value, val_ToFloat(vm, value), out, kErrFloatExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, Symbol& out) {
  // Nothing is converted here: a string is refused even if it spells a symbol's name.
  return take(vm, value, value.isSymbol() ? std::optional(value.symbol()) : std::nullopt, out, kErrSymbolExpected);
}

// The view owns no text, so `out` must not be used after the value it came from is gone.
ZunResult fromValue(VmContext& vm, const ScriptValue& value, std::string_view& out) {
  return take(vm, value, value.isString() ? std::optional(value.text()) : std::nullopt, out, kErrStringExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, GfxPoint& out) {
  return take(vm, value, val_ToPoint(vm, value), out, kErrPointExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, GfxRect& out) {
  return take(vm, value, val_ToRect(vm, value), out, kErrRectExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, ColorRecord& out) {
  return take(vm, value, val_ToColorRecord(value), out, kErrColorExpected);
}

ZunResult fromValue(VmContext& vm, const ScriptValue& value, MovieMemberRef& out) {
  const std::optional<MovieMemberRef> member = obj_IsMemberObject(value);
  // A built-in palette is refused before `take`, with its own code and no report of the value.
  // memberRefValue gives such a reference as a symbol instead.
  if (member && member->castLib == kBuiltInCastLib) return kErrBadParam;
  return take(vm, value, member, out, kErrMemberExpected);
}

ZunResult refuseValue(const ScriptValue& value, ZunResult code) {
  VmContext* vm = callingVm();
  // Without an interpreter there is nowhere to keep the value, so the code is passed on alone.
  return vm ? val_ErrorAndResult(*vm, code, value) : code;
}

ScriptValue memberRefValue(MovieMemberRef member) {
  if (member.castLib == kBuiltInCastLib) return val_PaletteSymbolFromId(member.member);
  return obj_NewMemberObject(member);
}

}  // namespace ruvi
