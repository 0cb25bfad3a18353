// Script values as plain data. A value of the wrong kind gives that kind's code, and leaves the output as it was.
#pragma once

#include "graphics/color/color_record.h"
#include "host/support/module_call.h"

namespace ruvi {

ZunResult fromValue(VmContext& vm, const ScriptValue& value, int64_t& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, double& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, Symbol& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, std::string_view& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, GfxPoint& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, GfxRect& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, ColorRecord& out);
ZunResult fromValue(VmContext& vm, const ScriptValue& value, MovieMemberRef& out);
inline ZunResult fromValue(VmContext&, const ScriptValue& value, ScriptValue& out) { return out = value, kOk; }

// In the interpreter of the call.
template <class T>
ZunResult fromValue(const ScriptValue& value, T& out) {
  return withCallingVm([&](VmContext& vm) { return fromValue(vm, value, out); });
}

// Keeps the value for a later error report, and passes the code on.
ZunResult refuseValue(const ScriptValue& value, ZunResult code);

// A built-in palette gives its symbol.
ScriptValue memberRefValue(MovieMemberRef member);

}  // namespace ruvi
